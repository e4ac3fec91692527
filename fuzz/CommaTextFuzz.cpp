// Comma texts from arbitrary bytes (read as UTF-8): reading never fails, never hangs and never
// gives an item holding a NUL, and the items written read back as the same items.

#include "FuzzCheck.h"
#include "pgp/CommaText.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList items = ReadCommaText(text);
    for (const QString& item : items)
        check(!item.contains(QChar(u'\0')), "no item holds a NUL");
    check(ReadCommaText(WriteCommaText(items)) == items, "the items written read back the same");
    return 0;
}
