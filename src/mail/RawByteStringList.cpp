/*
 * Keeps all lines in one buffer, bytes_, without their line ends, and in ends_ the offset one past
 * each line. A line therefore begins where the one before it ends, and an edit must change the
 * buffer and shift the later ends together. OnChanging fires before a change and OnChange after
 * it; BeginUpdate and EndUpdate fold nested changes into one pair. Files and streams go through
 * SetText and Text.
 */
#include "mail/RawByteStringList.h"

#include "shell/KivoError.h"

#include <QFile>
#include <stdexcept>

namespace kivo {

void TRawByteStringList::check(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("line index out of range");
}

void TRawByteStringList::changing() {
    if (updateCount_ == 0 && OnChanging)
        OnChanging();
}

void TRawByteStringList::changed() {
    if (updateCount_ == 0 && OnChange)
        OnChange();
}

void TRawByteStringList::shiftEnds(int from, qsizetype delta) {
    for (size_t i = size_t(from); i < ends_.size(); ++i)
        ends_[i] += delta;
}

QByteArray TRawByteStringList::Items(int index) const {
    return ItemView(index).toByteArray();
}

QByteArrayView TRawByteStringList::ItemView(int index) const {
    check(index);
    const qsizetype from = start(index);
    return QByteArrayView(bytes_.constData() + from, ends_[size_t(index)] - from);
}

void TRawByteStringList::SetItems(int index, const QByteArray& line) {
    check(index);
    changing();
    const qsizetype from = start(index);
    const qsizetype oldLength = ends_[size_t(index)] - from;
    bytes_.replace(from, oldLength, line);
    shiftEnds(index, line.size() - oldLength);
    changed();
}

void TRawByteStringList::Add(const QByteArray& line) {
    Insert(Count(), line);
}

void TRawByteStringList::Insert(int index, const QByteArray& line) {
    // Unlike check(), this accepts index == Count(), which appends.
    if (index < 0 || index > Count())
        throw std::out_of_range("line index out of range");
    changing();
    const qsizetype at = start(index);
    bytes_.insert(at, line);
    // The new line enters as an empty one and shiftEnds gives it its length: inserting "xy" at 1
    // into ends 2, 5 gives 2, 2, 5 and then 2, 4, 7.
    ends_.insert(ends_.begin() + index, at);
    shiftEnds(index, line.size());
    changed();
}

void TRawByteStringList::Delete(int index) {
    check(index);
    changing();
    const qsizetype from = start(index);
    const qsizetype length = ends_[size_t(index)] - from;
    bytes_.remove(from, length);
    ends_.erase(ends_.begin() + index);
    // With the entry erased, index names the line that followed, the first whose end must move
    // back.
    shiftEnds(index, -length);
    changed();
}

void TRawByteStringList::Clear() {
    if (ends_.empty())
        return;
    changing();
    bytes_.clear();
    ends_.clear();
    changed();
}

qsizetype TRawByteStringList::TextSize() const {
    return bytes_.size() + 2 * qsizetype(ends_.size());
}

QByteArray TRawByteStringList::Text() const {
    return Text(0, Count());
}

QByteArray TRawByteStringList::Text(int first, int count) const {
    QByteArray text;
    // Returning before the checks lets an empty list, or a start at Count() with no lines, give
    // empty text instead of throwing.
    if (count <= 0)
        return text;
    check(first);
    check(first + count - 1);
    text.reserve(ends_[size_t(first + count - 1)] - start(first) + 2 * count);
    for (int i = first; i < first + count; ++i) {
        text.append(ItemView(i));
        text.append("\r\n", 2);
    }
    return text;
}

void TRawByteStringList::SetText(QByteArrayView text) {
    // Holds back the notifications of Clear(), so listeners see one change for the whole load.
    BeginUpdate();
    Clear();
    bytes_.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        bytes_.append(p, lineEnd - p);
        ends_.push_back(bytes_.size());
        p = lineEnd;
        // The p++ passes either break character. "a\r\n\nb" gives "a", an empty line and "b"; a
        // break at the very end adds no further line, so "a" and "a\r\n" load alike.
        if (p < end && *p++ == '\r' && p < end && *p == '\n')
            ++p;  // CR LF is one break
    }
    EndUpdate();
}

void TRawByteStringList::LoadFromStream(QIODevice& device) {
    SetText(device.readAll());
}

void TRawByteStringList::SaveToStream(QIODevice& device) const {
    const QByteArray text = Text();
    // A short write counts as a failure, not only an error result.
    if (device.write(text) != text.size())
        throw EKivoError(QStringLiteral("Cannot write: %1").arg(device.errorString()));
}

void TRawByteStringList::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EKivoError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    LoadFromStream(file);
}

void TRawByteStringList::SaveToFile(const QString& fileName) const {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKivoError(QStringLiteral("Cannot create %1: %2").arg(fileName, file.errorString()));
    SaveToStream(file);
}

void TRawByteStringList::BeginUpdate() {
    if (updateCount_ == 0 && OnChanging)
        OnChanging();
    ++updateCount_;
}

void TRawByteStringList::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count cannot go negative.
    if (updateCount_ == 0)
        return;
    --updateCount_;
    // Closing the outermost update fires OnChange even if nothing was edited in between.
    if (updateCount_ == 0 && OnChange)
        OnChange();
}

}  // namespace kivo
