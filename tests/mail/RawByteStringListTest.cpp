// TRawByteStringList: splitting a text into lines, the CR LF text form, edits and their events.

#include "mail/RawByteStringList.h"

#include <gtest/gtest.h>
#include <QBuffer>

using namespace kivo;

namespace {

// Checks a list of byte lines from three sides: how a text is split, how edits and a stream round
// trip leave the lines, and when the change callbacks run. This helper copies a list out through
// Count and Items, so the tests compare whole contents at once. Each test builds its own lists, so
// no state passes between them.
QList<QByteArray> linesOf(const TRawByteStringList& list) {
    QList<QByteArray> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.append(list.Items(i));
    return lines;
}

TEST(RawByteStringListTest, SplitsAtEveryBreakAndKeepsNul) {
    struct Case {
        QByteArray text;
        QList<QByteArray> lines;
    };
    // CR LF is one break, but LF CR is two with an empty line between. A break at the end opens no
    // further line. The last text passes its length, 8, because the literal holds a NUL where a
    // plain C string would end.
    const Case cases[] = {
        {QByteArray("a\r\nb\rc\n"), {"a", "b", "c"}},
        {QByteArray("a\n\rb"), {"a", "", "b"}},
        {QByteArray("a\r\n"), {"a"}},
        {QByteArray("a\r\n\r\n"), {"a", ""}},
        {QByteArray("\n"), {""}},
        {QByteArray(), {}},
        {QByteArray("a\r\nb\0c\nd", 8), {"a", QByteArray("b\0c", 3), "d"}},
    };
    for (const Case& c : cases) {
        TRawByteStringList list;
        list.SetText(c.text);
        EXPECT_EQ(linesOf(list), c.lines) << c.text.toHex().constData();
        // Text ends every line with CR LF, the last one too: the 7 bytes of the first case come
        // back as 9.
        QByteArray expectedText;
        for (const QByteArray& line : c.lines)
            expectedText += line + "\r\n";
        EXPECT_EQ(list.Text(), expectedText);
        EXPECT_EQ(list.TextSize(), expectedText.size());
    }
}

TEST(RawByteStringListTest, EditsKeepTheOtherLines) {
    TRawByteStringList list;
    list.SetText("one\r\ntwo\r\nthree");
    list.Insert(1, "inserted");
    list.SetItems(0, "first, longer");
    // The insert moved "two" from index 1 to 2, so this removes "two".
    list.Delete(2);
    list.Add("last");
    EXPECT_EQ(linesOf(list), (QList<QByteArray>{"first, longer", "inserted", "three", "last"}));
    EXPECT_EQ(list.Text(1, 2), QByteArray("inserted\r\nthree\r\n"));
    EXPECT_THROW(list.Items(4), std::out_of_range);
    EXPECT_THROW(list.Insert(6, "x"), std::out_of_range);

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    list.SaveToStream(buffer);
    // Saving leaves the buffer positioned at its end; rewind so that loading starts at the first
    // byte.
    buffer.seek(0);
    TRawByteStringList back;
    back.LoadFromStream(buffer);
    EXPECT_EQ(linesOf(back), linesOf(list));
}

TEST(RawByteStringListTest, EventsFireAroundChangesAndOncePerUpdate) {
    TRawByteStringList list;
    QStringList events;
    list.OnChanging = [&] { events.append(QStringLiteral("changing")); };
    list.OnChange = [&] { events.append(QStringLiteral("change")); };
    list.Clear();  // nothing to clear: no event
    list.Add("a");
    EXPECT_EQ(events, (QStringList{"changing", "change"}));
    events.clear();
    // Updates nest: "changing" is reported once for both edits, and "change" waits for the outer
    // EndUpdate.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("b");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(events, QStringList{"changing"});
    list.EndUpdate();
    EXPECT_EQ(events, (QStringList{"changing", "change"}));
    events.clear();
    list.SetText("x\ny\nz");  // one update for the whole text
    EXPECT_EQ(events, (QStringList{"changing", "change"}));
}

}  // namespace
