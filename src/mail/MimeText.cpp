/*
 * Turns raw header values into text, mailboxes, dates and parameters through GMime.
 * DecodeHeaderText and ParseAddressList first rewrite the value with NormalizeEncodedWords, then
 * parse it with options whose fallback sets come from headerOptions; dates and parameters skip the
 * rewriting. GMime must be initialised before use, so headerOptions and DecodeHeaderDate call
 * InitMime themselves. Each function releases the GMime objects it obtains and returns Qt copies.
 */
#include "mail/MimeText.h"

#include "mail/CharSets.h"
#include "mail/MessageTime.h"

#include <iconv.h>
#include <memory>
#include <mutex>
#include <vector>
#include "mail/GMime.h"

namespace kivo {

namespace {

struct ParserOptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};
using ParserOptions = std::unique_ptr<GMimeParserOptions, ParserOptionsFree>;

// Options whose fallback character sets read 8-bit header text as UTF-8 when it is valid, else in
// the message's set, else as Windows-1252.
ParserOptions headerOptions(const QString& charSet) {
    InitMime();
    ParserOptions options(g_mime_parser_options_new());
    QByteArray own;
    const int index = FindCharSetIndex(charSet);
    if (index >= 0)
        own = CharSetTable()[size_t(index)].DecodeIconv;
    else if (!charSet.isEmpty() && charSet.size() <= 40)
        own = charSet.toLatin1();
    // GMime tries these in order up to the null entry and copies the names, so own may end with
    // this function. A set outside the table is passed on under its own name, unless it is longer
    // than 40 characters.
    const char* fallback[] = {"UTF-8", own.isEmpty() ? "CP1252" : own.constData(), "CP1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(options.get(), fallback);
    return options;
}

// Takes ownership of a GLib-allocated string: it is copied, then freed with g_free.
QString takeUtf8(char* text) {
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// Opening a converter is the test itself; the descriptor is closed again straight away.
bool iconvKnows(const QByteArray& name) {
    const iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    return true;
}

bool isTokenChar(char c) {
    return c > ' ' && c < 127 && c != '?';
}

struct EncodedWord {
    qsizetype end = 0;  // one past the closing "?="
    QByteArray charSet;
    char encoding = 0;
    QByteArrayView payload;
};

// The encoded word starting at `at` ("=?"), if there is a well-formed one.
bool readEncodedWord(QByteArrayView raw, qsizetype at, EncodedWord& word) {
    qsizetype i = at + 2;
    const qsizetype n = raw.size();
    const qsizetype charSetStart = i;
    while (i < n && isTokenChar(raw[i]) && i - charSetStart < 64)
        ++i;
    // After the name must come "?", the encoding letter and "?", so the bytes at i + 1 and i + 2
    // have to exist. A name cut off at 64 characters fails here too, as no "?" follows.
    if (i == charSetStart || i + 2 >= n || raw[i] != '?')
        return false;
    word.charSet = raw.sliced(charSetStart, i - charSetStart).toByteArray();
    const char encoding = raw[i + 1];
    if (!(encoding == 'B' || encoding == 'b' || encoding == 'Q' || encoding == 'q') || raw[i + 2] != '?')
        return false;
    // Clearing bit 0x20 upper-cases an ASCII letter: 'q' (0x71) becomes 'Q' (0x51), so
    // decodePayload compares with one form only.
    word.encoding = char(encoding & ~0x20);
    const qsizetype payloadStart = i + 3;
    qsizetype j = payloadStart;
    while (j + 1 < n && !(raw[j] == '?' && raw[j + 1] == '=')) {
        // A blank, control or 8-bit byte before the closing "?=" disqualifies the word, and the
        // caller then copies it as ordinary text.
        if (raw[j] <= ' ' || raw[j] >= 127)
            return false;
        ++j;
    }
    if (j + 1 >= n)
        return false;
    word.payload = raw.sliced(payloadStart, j - payloadStart);
    // In "=?utf-8?Q?Hi?=" read from 0, the name ends at 7, the payload starts at 10, j stops at 12
    // and end is 14.
    word.end = j + 2;
    // RFC 2231 language suffix: "utf-8*en".
    const qsizetype star = word.charSet.indexOf('*');
    if (star >= 0)
        word.charSet.truncate(star);
    return !word.charSet.isEmpty();
}

QByteArray decodePayload(const EncodedWord& word) {
    if (word.encoding == 'B')
        return QByteArray::fromBase64(word.payload.toByteArray());
    QByteArray q = word.payload.toByteArray();
    // Underscores become spaces before the "=XX" escapes are decoded, so an escaped underscore
    // survives: "a_b=5Fc" gives "a b_c".
    q.replace('_', ' ');
    return QByteArray::fromPercentEncoding(q, '=');
}

// An empty gap counts as blank as well, so words that touch are joined like folded ones.
bool isFoldingBlank(QByteArrayView text) {
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

}  // namespace

void InitMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QByteArray NormalizeEncodedWords(QByteArrayView raw) {
    QByteArray out;
    out.reserve(raw.size());
    // A run of adjacent words of one set of ours, decoded together when the run ends.
    QByteArray runCharSet;
    // Bytes after base64 or Q decoding but still in runCharSet; they mean something only while
    // inRun is true.
    QByteArray runBytes;
    bool inRun = false;
    // Has to run before anything else is appended to out, or the pending run would land behind the
    // text that follows it. Without an open run it does nothing.
    auto endRun = [&] {
        if (!inRun)
            return;
        const QByteArray utf8 = CharSetDecode(QString::fromLatin1(runCharSet), runBytes).toUtf8();
        out.append("=?UTF-8?B?").append(utf8.toBase64()).append("?=");
        inRun = false;
        runBytes.clear();
    };
    qsizetype i = 0;
    const qsizetype n = raw.size();
    while (i < n) {
        // Everything before i is already in out or in the open run.
        const qsizetype at = raw.indexOf(QByteArrayView("=?"), i);
        if (at < 0) {
            endRun();
            out.append(raw.sliced(i));
            break;
        }
        EncodedWord word;
        if (!readEncodedWord(raw, at, word)) {
            endRun();
            // Copies the text up to and including this "=?" and resumes behind it, so a malformed
            // word is kept and the loop still advances.
            out.append(raw.sliced(i, at + 2 - i));
            i = at + 2;
            continue;
        }
        const bool ours = FindCharSetIndex(QString::fromLatin1(word.charSet)) >= 0 || !iconvKnows(word.charSet);
        const QByteArrayView gap = raw.sliced(i, at - i);
        if (!ours) {
            endRun();
            // The gap goes along unchanged; GMime drops blanks between adjacent encoded words when
            // it decodes the result.
            out.append(raw.sliced(i, word.end - i));
        } else if (inRun && isFoldingBlank(gap) &&
                   ToCharSetName(QString::fromLatin1(word.charSet)) == ToCharSetName(QString::fromLatin1(runCharSet))) {
            runBytes.append(decodePayload(word));  // the blanks between adjacent words are dropped
        } else {
            // The first word, a word after real text and a word in a different set each start a
            // new run.
            endRun();
            out.append(gap);
            inRun = true;
            runCharSet = word.charSet;
            runBytes = decodePayload(word);
        }
        i = word.end;
    }
    // A value that ends in an encoded word leaves the loop with its run still open.
    endRun();
    return out;
}

QString DecodeHeaderText(QByteArrayView raw, const QString& charSet) {
    if (raw.isEmpty())
        return {};
    const ParserOptions options = headerOptions(charSet);
    const QByteArray text = NormalizeEncodedWords(raw);
    return takeUtf8(g_mime_utils_header_decode_text(options.get(), text.constData()));
}

QList<TMailAddress> ParseAddressList(QByteArrayView raw, const QString& charSet) {
    QList<TMailAddress> result;
    if (raw.isEmpty())
        return result;
    const ParserOptions options = headerOptions(charSet);
    const QByteArray text = NormalizeEncodedWords(raw);
    InternetAddressList* list = internet_address_list_parse(options.get(), text.constData());
    if (!list)
        return result;
    // Groups are flattened with a work list, so that nesting costs no stack.
    std::vector<std::pair<InternetAddressList*, int>> walk{{list, 0}};
    while (!walk.empty()) {
        InternetAddressList* current = walk.back().first;
        // The position is advanced in place and copied out before the emplace_back below, which
        // may move the vector's elements. After a group's members are done, its parent list
        // resumes at the next entry.
        const int index = walk.back().second++;
        if (index >= internet_address_list_length(current)) {
            walk.pop_back();
            continue;
        }
        InternetAddress* address = internet_address_list_get_address(current, index);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
            // The work list holds at most 64 lists; members of groups nested deeper are left out.
            // The group's own name is not reported.
            if (members && walk.size() < 64)
                walk.emplace_back(members, 0);
            continue;
        }
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        const char* name = internet_address_get_name(address);
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        result.append({name ? QString::fromUtf8(name) : QString(), addr ? QString::fromUtf8(addr) : QString()});
    }
    // Member lists are borrowed from this top list, so it is released only after the walk.
    g_object_unref(list);
    return result;
}

double DecodeHeaderDate(QByteArrayView raw) {
    if (raw.isEmpty())
        return 0;
    InitMime();
    const QByteArray text = raw.toByteArray();
    GDateTime* date = g_mime_utils_header_decode_date(text.constData());
    if (!date)
        return 0;
    // The zone is applied here, so 10:00 +0200 is read below as 08:00 UTC.
    GDateTime* utc = g_date_time_to_utc(date);
    g_date_time_unref(date);
    if (!utc)
        return 0;
    const QDateTime instant(
        QDate(g_date_time_get_year(utc), g_date_time_get_month(utc), g_date_time_get_day_of_month(utc)),
        QTime(g_date_time_get_hour(utc), g_date_time_get_minute(utc), g_date_time_get_second(utc)), QTimeZone::utc());
    g_date_time_unref(utc);
    return instant.isValid() ? DateTimeToUtcDayCount(instant) : 0;
}

QString ContentTypeParameter(QByteArrayView contentType, const char* name) {
    if (contentType.isEmpty())
        return {};
    // This call also initialises GMime for the parse below.
    const ParserOptions options = headerOptions({});
    const QByteArray text = contentType.toByteArray();
    GMimeContentType* type = g_mime_content_type_parse(options.get(), text.constData());
    if (!type)
        return {};
    const char* value = g_mime_content_type_get_parameter(type, name);
    // The value belongs to the parsed type, so it is copied before the unref.
    QString result = value ? QString::fromUtf8(value) : QString();
    g_object_unref(type);
    return result;
}

}  // namespace kivo
