// Character-set decoding from arbitrary bytes: the first byte chooses a set (one of the table, or
// a name outside it), the rest is decoded. Decoding never fails and gives at most two UTF-16
// units a byte; a text that encodes into a table set without the default character decodes back
// to itself; valid
// UTF-8 survives a round trip through the UTF-8 entry. The same bytes as a header value decode
// through the encoded-word path without failing.

#include "FuzzCheck.h"
#include "mail/CharSets.h"
#include "mail/MimeText.h"

using namespace kivo;

namespace {
const char* const kOutside[] = {"shift_jis", "EUC-JP", "windows-1254", "x-unknown", "", "UTF-8//IGNORE", "cp866"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int choice = data[0] % (kCharSetCount + int(std::size(kOutside)));
    const QString name = choice < kCharSetCount ? QString::fromLatin1(CharSetTable()[size_t(choice)].Name)
                                                : QString::fromLatin1(kOutside[choice - kCharSetCount]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const QString text = CharSetDecode(name, bytes);
    check(text.size() <= 2 * bytes.size(), "at most two units a byte");
    // Encoding is limited to the table (other names encode as Windows-1252).
    const TEncoded encoded = CharSetEncode(name, text, '?');
    if (choice < kCharSetCount && !encoded.DefaultUsed)
        check(CharSetDecode(name, encoded.Bytes) == text, "an encoded text decodes back to itself");

    const QString utf8 = QString::fromUtf8(bytes);
    if (utf8.toUtf8() == bytes)
        check(CharSetEncode(QStringLiteral("UTF-8"), CharSetDecode(QStringLiteral("UTF-8"), bytes), '?').Bytes == bytes,
              "valid UTF-8 round trip");

    const QString header = DecodeHeaderText(bytes, name);
    check(header.size() <= 4 * bytes.size() + 16, "a header value decodes to a bounded text");
    return 0;
}
