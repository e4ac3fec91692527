#pragma once
// TRawByteStringList: the lines of a mail source or header block as raw bytes, with no character
// set attached. Its text form ends every line with CR LF, the last one too: that is how header
// and body blocks are stored.
//
// Setting the text splits it into lines at CR, at LF and at CR LF (one break); LF CR is two breaks
// with an empty line between; a break at the very end adds no empty line. A NUL byte is kept as a
// byte of its line (a binary part may hold one), never taken as the end of the text.
//
// The lines live in one byte buffer with their end offsets, so a source of many short lines costs
// little more than its bytes.
//
// Events: every change calls OnChanging before and OnChange after, both held back while an update
// is open (BeginUpdate/EndUpdate nest; the outermost pair calls each once).
//
// Errors: an index outside the list throws std::out_of_range; LoadFromFile/SaveToFile throw
// EKivoError naming the file. Thread: the owner's.

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class QIODevice;

namespace kivo {

class TRawByteStringList {
public:
    using TNotify = std::function<void()>;

    int Count() const { return int(ends_.size()); }
    bool Empty() const { return ends_.empty(); }
    QByteArray Items(int index) const;
    // The line without a copy; valid until the next change.
    QByteArrayView ItemView(int index) const;
    void SetItems(int index, const QByteArray& line);
    void Add(const QByteArray& line);
    void Insert(int index, const QByteArray& line);
    void Delete(int index);
    // Nothing happens (and no event fires) on an empty list.
    void Clear();

    // Every line followed by CR LF.
    QByteArray Text() const;
    // The text of lines [first, first + count).
    QByteArray Text(int first, int count) const;
    void SetText(QByteArrayView text);
    // The byte length of Text() without building it.
    qsizetype TextSize() const;

    // Reads from the device's current position to its end and sets the text.
    void LoadFromStream(QIODevice& device);
    void SaveToStream(QIODevice& device) const;
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    TNotify OnChanging;
    TNotify OnChange;

private:
    qsizetype start(int index) const { return index == 0 ? 0 : ends_[size_t(index - 1)]; }
    void check(int index) const;
    void changing();
    void changed();
    void shiftEnds(int from, qsizetype delta);

    QByteArray bytes_;             // the lines one after the other, without breaks
    std::vector<qsizetype> ends_;  // end offset of each line in bytes_
    int updateCount_ = 0;
};

}  // namespace kivo
