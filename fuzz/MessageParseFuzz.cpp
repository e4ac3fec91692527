// A message source from arbitrary bytes: the parse never fails, its stored blocks add up to the
// source's text form, the compressed header block inflates back to itself, the address rows are
// distinct, sorted, lower-case and fit their column, and the same bytes read as a damaged
// compressed column give no bytes or the exact stream contents, never more than the cap.

#include "FuzzCheck.h"
#include "mail/CompressedColumn.h"
#include "mail/MessageSource.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView source(reinterpret_cast<const char*>(data), qsizetype(size));
    const TParsedSource parsed = ParseMessageSource(source);
    const qsizetype blocks = parsed.HeaderText.size() + parsed.BodyText.size();
    check(parsed.Size >= blocks && parsed.Size <= blocks + 2, "the blocks add up to the source");
    check(parsed.HeaderText.size() == parsed.Headers.TextSize(), "the header text is the header lines");

    const TInflated back = InflateColumn(CompressColumn(parsed.HeaderText), InflateCap(parsed.Size));
    check(back.ok() && back.Bytes == parsed.HeaderText, "the header column inflates back to itself");

    const QList<TMessageEmail> rows = MessageEmailRows(parsed.Headers, parsed.CharSet);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        check(rows[i].Email == rows[i].Email.toLower(), "addresses are lower-case");
        check(rows[i].Email.toUtf8().size() <= 60, "addresses fit their column");
        check(i == 0 || rows[i - 1].Email < rows[i].Email, "addresses are distinct and sorted");
        check(rows[i].EmailType >= 0 && rows[i].EmailType <= 3, "address types are known");
    }

    const TInflated column = InflateColumn(source, 1 << 16);
    check(column.ok() || column.Bytes.isEmpty(), "a damaged column gives no bytes");
    check(column.Bytes.size() <= (1 << 16), "inflating stops at the cap");
    return 0;
}
