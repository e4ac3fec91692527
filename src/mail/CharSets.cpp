#include "mail/CharSets.h"

#include <iconv.h>
#include <QStringDecoder>
#include <QStringList>
#include <cerrno>

namespace kivo {

namespace {

// iconv names: code page 936 is GBK (the strict GB2312 table refuses GBK characters that mail
// labelled "GB2312" carries); ISO-2022-JP is decoded with the JIS X 0201 katakana extension that
// the same mail uses, and encoded in its plain form.
constexpr std::array<TCharSet, kCharSetCount> kTable = {{
    {"Arabic (ISO-8859-6)", "ISO-8859-6", "ISO-8859-6", "ISO-8859-6", true},
    {"Arabic (Windows-1256)", "Windows-1256", "CP1256", "CP1256", true},
    {"Baltic (Windows-1257)", "Windows-1257", "CP1257", "CP1257", true},
    {"Central European (ISO-8859-2)", "ISO-8859-2", "ISO-8859-2", "ISO-8859-2", true},
    {"Central European (Windows-1250)", "Windows-1250", "CP1250", "CP1250", true},
    {"Chinese Simplified (GB2312)", "GB2312", "CP936", "CP936", false},
    {"Chinese Simplified (GB18030)", "GB18030", "GB18030", "GB18030", false},
    {"Chinese Simplified (GBK)", "GBK", "GBK", "GBK", false},
    {"Chinese Traditional (Big5)", "Big5", "CP950", "CP950", false},
    {"Cyrillic (ISO-8859-5)", "ISO-8859-5", "ISO-8859-5", "ISO-8859-5", true},
    {"Cyrillic (KOI8-R)", "KOI8-R", "KOI8-R", "KOI8-R", true},
    {"Cyrillic (Windows-1251)", "Windows-1251", "CP1251", "CP1251", true},
    {"Cyrillic (Windows-1251)", "CP1251", "CP1251", "CP1251", true},
    {"Cyrillic/Ukranian (KOI8-U)", "KOI8-U", "KOI8-U", "KOI8-U", true},
    {"Greek (ISO-8859-7)", "ISO-8859-7", "ISO-8859-7", "ISO-8859-7", true},
    {"Greek (Windows-1253)", "Windows-1253", "CP1253", "CP1253", true},
    {"Hebrew (Windows-1255)", "Windows-1255", "CP1255", "CP1255", true},
    {"Japanese (ISO-2022-JP)", "ISO-2022-JP", "ISO-2022-JP-3", "ISO-2022-JP", false},
    {"Korean (EUC-KR)", "EUC-KR", "EUC-KR", "EUC-KR", false},
    {"Korean (UHC)", "ks_c_5601-1987", "CP949", "CP949", false},
    {"Thai (TIS-620)", "TIS-620", "TIS-620", "TIS-620", true},
    {"Turkish (ISO-8859-9)", "ISO-8859-9", "ISO-8859-9", "ISO-8859-9", true},
    {"Unicode (UTF-7)", "UTF-7", "UTF-7", "UTF-7", false},
    {"Unicode (UTF-8)", "UTF-8", "UTF-8", "UTF-8", false},
    {"Western (ISO-8859-1)", "ISO-8859-1", "ISO-8859-1", "ISO-8859-1", true},
    {"Western (ISO-8859-15)", "ISO-8859-15", "ISO-8859-15", "ISO-8859-15", true},
    {"Western (Windows-1252)", "Windows-1252", "CP1252", "CP1252", true},
}};
constexpr int kIso2022Jp = 17;
constexpr int kWindows1252 = 26;
constexpr char16_t kEscape = 0x1B;
constexpr int kUtf7 = 22;
constexpr int kUtf8 = 23;

// What an undecodable byte becomes.
enum class BadByte { Question, Replacement, OwnValue };

// The host's UTF-16 (QString's storage), so that iconv writes straight into a QString's form.
constexpr const char* kUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != iconv_t(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

QString decodeWith(iconv_t cd, const QByteArray& bytes, BadByte bad) {
    QString out;
    out.reserve(bytes.size());
    char16_t buffer[2048];
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    // Some converters hold a character back until they know no combining mark follows (Hebrew
    // points in Windows-1255): ending the input, or an illegal byte, must let it out first.
    auto flushHeld = [&] {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(QStringView(buffer, qsizetype((sizeof buffer - outLeft) / sizeof(char16_t))));
    };
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(QStringView(buffer, qsizetype((sizeof buffer - outLeft) / sizeof(char16_t))));
        if (result != size_t(-1) || inLeft == 0)
            break;
        if (error == E2BIG)
            continue;
        // An illegal or incomplete sequence: this byte cannot start a character. It becomes one
        // replacement and decoding goes on with the next byte, from the converter's initial state.
        flushHeld();
        const auto byte = static_cast<unsigned char>(*in);
        switch (bad) {
            case BadByte::Question:
                out.append(byte < 0x80 ? QChar(byte) : QChar(u'?'));
                break;
            case BadByte::Replacement:
                out.append(QChar(QChar::ReplacementCharacter));
                break;
            case BadByte::OwnValue:
                out.append(QChar(byte));
                break;
        }
        ++in;
        --inLeft;
    }
    flushHeld();
    return out;
}

QString decodeTableEntry(int index, const QByteArray& bytes) {
    const TCharSet& set = kTable[size_t(index)];
    Converter converter(kUtf16, set.DecodeIconv);
    if (!converter.valid())
        return RawByteStringToString(bytes);  // not reached with glibc: every entry is known to it
    const BadByte bad = set.SingleByte                       ? BadByte::OwnValue
                        : (index == kUtf8 || index == kUtf7) ? BadByte::Replacement
                                                             : BadByte::Question;
    return decodeWith(converter.get(), bytes, bad);
}

// A name from a message is handed to iconv only when it looks like a character set name.
bool plausibleIconvName(const QString& name) {
    if (name.isEmpty() || name.size() > 40)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                        u == '_' || u == '.' || u == ':' || u == '+' || u == '(' || u == ')';
        if (!ok)
            return false;
    }
    return true;
}

TEncoded encodeWith(iconv_t cd, const QString& text, char defaultChar) {
    TEncoded result;
    result.Bytes.reserve(text.size());
    char buffer[4096];
    char* in = reinterpret_cast<char*>(const_cast<ushort*>(text.utf16()));
    size_t inLeft = size_t(text.size()) * sizeof(char16_t);
    auto flush = [&](char* outPtr) { result.Bytes.append(buffer, outPtr - buffer); };
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        flush(outPtr);
        if (converted != size_t(-1) || inLeft == 0)
            break;
        if (error == E2BIG)
            continue;
        // A character the set cannot hold (or a lone surrogate). A stateful set returns to its
        // initial state first, so that the default character is read as itself.
        outPtr = buffer;
        outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        flush(outPtr);
        result.Bytes.append(defaultChar);
        result.DefaultUsed = true;
        const auto* unit = reinterpret_cast<const char16_t*>(in);
        const size_t skip = inLeft >= 4 && QChar::isHighSurrogate(unit[0]) && QChar::isLowSurrogate(unit[1]) ? 4 : 2;
        in += std::min(skip, inLeft);
        inLeft -= std::min(skip, inLeft);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // back to the initial state at the end
    flush(outPtr);
    return result;
}

TEncoded encodeTableEntry(int index, const QString& text, char defaultChar) {
    Converter converter(kTable[size_t(index)].EncodeIconv, kUtf16);
    if (!converter.valid())
        return {StringToRawByteString(text), false};
    if (index != kIso2022Jp || !text.contains(QChar(kEscape)))
        return encodeWith(converter.get(), text, defaultChar);
    // An escape character would be read as the start of a shift sequence: ISO-2022-JP cannot hold
    // it. Each piece between them ends in the initial state, so the default character is itself.
    TEncoded result;
    const QStringList pieces = text.split(QChar(kEscape));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            result.Bytes.append(defaultChar);
            result.DefaultUsed = true;
        }
        const TEncoded piece = encodeWith(converter.get(), pieces[i], defaultChar);
        result.Bytes.append(piece.Bytes);
        result.DefaultUsed = result.DefaultUsed || piece.DefaultUsed;
    }
    return result;
}

}  // namespace

const std::array<TCharSet, kCharSetCount>& CharSetTable() {
    return kTable;
}

QString ToCharSetName(const QString& name) {
    QString result;
    result.reserve(name.size());
    for (const QChar c : name)
        if (c.isLetterOrNumber())
            result.append(c.toUpper());
    return result;
}

int FindCharSetIndex(const QString& name) {
    const QString wanted = ToCharSetName(name);
    if (wanted.isEmpty())
        return -1;
    for (int i = kCharSetCount - 1; i >= 0; --i)
        if (ToCharSetName(QString::fromLatin1(kTable[size_t(i)].Name)) == wanted)
            return i;
    return -1;
}

QString CharSetDecode(const QString& charSet, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    const int index = FindCharSetIndex(charSet);
    if (index >= 0)
        return decodeTableEntry(index, bytes);
    const QString name = charSet.trimmed();
    if (plausibleIconvName(name)) {
        Converter converter(kUtf16, name.toLatin1().constData());
        if (converter.valid())
            return decodeWith(converter.get(), bytes, BadByte::Replacement);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeTableEntry(kWindows1252, bytes);
}

TEncoded CharSetEncode(const QString& charSet, const QString& text, char defaultChar) {
    if (text.isEmpty())
        return {};
    const int index = FindCharSetIndex(charSet);
    return encodeTableEntry(index >= 0 ? index : kWindows1252, text, defaultChar);
}

QByteArray StringToRawByteString(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[i] = u < 256 ? char(u) : '?';
    }
    return bytes;
}

QString RawByteStringToString(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

QString CharSetDecode_2(const QString& charSet, const QString& text) {
    return CharSetDecode(charSet, StringToRawByteString(text));
}

QString CharSetEncode_2(const QString& charSet, const QString& text) {
    return RawByteStringToString(CharSetEncode(charSet, text, '?').Bytes);
}

}  // namespace kivo
