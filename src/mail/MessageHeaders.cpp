/*
 * Extracts typed values from a raw header block. Lookups go through forEachHeader, which finds
 * matching lines, unfolds each value and lets a visitor decide whether to go on. ReadHeaderValues,
 * the address rows and the recipient functions feed those values to the text, address and date
 * decoders. Nothing is kept between calls, so each lookup scans the block anew.
 */
#include "mail/MessageHeaders.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace kivo {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether `line` starts with "name:" without regard to case.
bool startsWithHeader(QByteArrayView line, QByteArrayView name) {
    // The size test comes first because it guards both the index and first(). Requiring the colon
    // right after the name keeps "To" from matching a longer header name.
    return line.size() > name.size() && line[name.size()] == ':' &&
           line.first(name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

// The unfolded value of the header that starts at line `at`.
QByteArray unfoldedValue(const TRawByteStringList& headers, int at, qsizetype nameLength) {
    // Valid only for a line that passed startsWithHeader, which guarantees the name and its colon
    // are there to cut off.
    QByteArray value = headers.ItemView(at).sliced(nameLength + 1).trimmed().toByteArray();
    for (int i = at + 1; i < headers.Count(); ++i) {
        const QByteArrayView line = headers.ItemView(i);
        // The empty test also guards line[0]. "Subject: a" followed by a line of a tab and "b"
        // gives "a b".
        if (line.isEmpty() || !isBlank(line[0]))
            break;
        value.append(' ').append(line.trimmed());
    }
    // A folded line of nothing but blanks leaves the joining blank at the end, hence the second
    // trim.
    return value.trimmed();
}

// The visitor returns true to go on and false to stop. The scan ends at the first empty line, so
// body text is not taken for headers.
template <typename Visit>
void forEachHeader(const TRawByteStringList& headers, QByteArrayView name, Visit visit) {
    for (int i = 0; i < headers.Count(); ++i) {
        const QByteArrayView line = headers.ItemView(i);
        if (line.isEmpty())
            return;
        if (startsWithHeader(line, name) && !visit(unfoldedValue(headers, i, name.size())))
            return;
    }
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

QByteArray HeaderValue(const TRawByteStringList& headers, QByteArrayView name) {
    QByteArray result;
    forEachHeader(headers, name, [&](QByteArray value) {
        result = std::move(value);
        // Stops at the first match even when its value is empty; a later header of the same name
        // is not consulted.
        return false;
    });
    return result;
}

QList<QByteArray> HeaderValues(const TRawByteStringList& headers, QByteArrayView name) {
    QList<QByteArray> result;
    forEachHeader(headers, name, [&](QByteArray value) {
        result.append(std::move(value));
        return true;
    });
    return result;
}

QByteArray RemoveBrackets(QByteArrayView value) {
    if (value.startsWith('<'))
        value = value.sliced(1);
    if (value.endsWith('>'))
        value.chop(1);
    return value.toByteArray();
}

// `inReplyTo` has to come without brackets, since the entries are compared after losing theirs.
QList<QByteArray> SplitReferences(QByteArrayView value, QByteArrayView inReplyTo) {
    QList<QByteArray> entries;
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n) {
        qsizetype end = i;
        // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
        // separators.
        while (end < n && value[end] != ',' && static_cast<unsigned char>(value[end]) > ' ')
            ++end;
        if (end > i) {
            QByteArray entry = RemoveBrackets(value.sliced(i, end - i));
            if (!entry.isEmpty())
                entries.append(std::move(entry));
        }
        i = end + 1;
    }
    // Only one entry is dropped. If it was the sole reference the list becomes empty, and
    // ReadHeaderValues then takes the thread ID from In-Reply-To, which is the same value.
    if (!entries.isEmpty() && !inReplyTo.isEmpty() && entries.last() == inReplyTo)
        entries.removeLast();
    return entries;
}

double ReceivedHeaderDate(QByteArrayView value) {
    const qsizetype semicolon = value.lastIndexOf(';');
    if (semicolon >= 0)
        return DecodeHeaderDate(value.sliced(semicolon + 1).trimmed());
    for (const char* month : kMonths) {
        const qsizetype at = value.indexOf(QByteArrayView(month));
        // Three characters back cover a two-digit day and its blank, as in "12 Jan"; the trim
        // handles a one-digit day, and the max handles a month near the start.
        if (at >= 0)
            return DecodeHeaderDate(value.sliced(std::max<qsizetype>(0, at - 3)).trimmed());
    }
    return 0;
}

QByteArray CutAtCharacter(const QByteArray& bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    // bytes[cut] is the first byte left out; while it is a continuation byte (10xxxxxx), the cut
    // would split a character. For 61 C3 A9 and a limit of 2, A9 moves the cut to 1 and only 61
    // remains.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

QString BlankControls(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

THeaderValues ReadHeaderValues(const TRawByteStringList& headers, const QString& charSet) {
    THeaderValues values;
    values.CharSet = ContentTypeParameter(HeaderValue(headers, "Content-Type"), "charset");
    // The caller's character set decides the decoding, but values.CharSet still reports what the
    // header names.
    const QString textCharSet = charSet.isEmpty() ? values.CharSet : charSet;
    values.Created = DecodeHeaderDate(HeaderValue(headers, "Date"));
    const QList<QByteArray> received = HeaderValues(headers, "Received");
    if (!received.isEmpty()) {
        values.HasReceived = true;
        // Each relay puts its Received header on top, so the last one is the oldest and the first
        // the newest.
        values.Sent = ReceivedHeaderDate(received.last());
        values.Received = ReceivedHeaderDate(received.first());
    }
    values.MessageID = RemoveBrackets(HeaderValue(headers, "Message-ID"));
    values.InReplyTo = RemoveBrackets(HeaderValue(headers, "In-Reply-To"));
    values.References = SplitReferences(HeaderValue(headers, "References"), values.InReplyTo);
    values.ThreadID = values.References.isEmpty() ? values.InReplyTo : values.References.first();
    values.Subject = BlankControls(DecodeHeaderText(HeaderValue(headers, "Subject"), textCharSet));
    const QList<TMailAddress> from = ParseAddressList(HeaderValue(headers, "From"), textCharSet);
    if (!from.isEmpty()) {
        values.FromAddress = from.first().Address;
        values.From = BlankControls(from.first().Name.isEmpty() ? from.first().Address : from.first().Name);
    }
    return values;
}

QList<TMessageEmail> MessageEmailRows(const TRawByteStringList& headers, const QString& charSet) {
    std::map<QString, int> rows;  // sorted by address
    const char* const kHeaders[] = {"From", "To", "Cc", "Bcc"};
    // The index is stored as the address type, so the order of kHeaders is part of the result.
    for (int type = 0; type < 4; ++type) {
        const QList<TMailAddress> addresses = ParseAddressList(HeaderValue(headers, kHeaders[type]), charSet);
        for (const TMailAddress& address : addresses) {
            const QString email = address.Address.toLower();
            // The limit counts UTF-8 bytes of the lower-case form, not characters.
            if (email.isEmpty() || email.toUtf8().size() > 60)
                continue;
            // Leaves an existing row alone, so an address in both To and Cc keeps type 1.
            rows.try_emplace(email, type);
            if (type == 0)
                break;  // the sender is the first From address
        }
    }
    QList<TMessageEmail> result;
    result.reserve(qsizetype(rows.size()));
    for (const auto& [email, type] : rows)
        result.append({email, type});
    return result;
}

QString RecipientNames(const TRawByteStringList& headers, const QString& charSet) {
    QStringList names;
    for (const TMailAddress& address : ParseAddressList(HeaderValue(headers, "To"), charSet))
        names.append(BlankControls(address.Name.isEmpty() ? address.Address : address.Name));
    return names.isEmpty() ? QStringLiteral(" ") : names.join(QLatin1String(", "));
}

QString RecipientAddresses(const TRawByteStringList& headers, const QString& charSet) {
    QStringList addresses;
    for (const TMailAddress& address : ParseAddressList(HeaderValue(headers, "To"), charSet))
        addresses.append(address.Address);
    return addresses.join(QLatin1Char(','));
}

int MessagePriority(const TRawByteStringList& headers) {
    QByteArray value = HeaderValue(headers, "X-Priority");
    if (value.isEmpty())
        value = HeaderValue(headers, "Priority");
    int priority = 3;
    // Only the first character counts: "2 (High)" gives 2, then 3 - 2 = 1, returned as 2. The
    // result 1 never occurs.
    if (!value.isEmpty() && value[0] >= '1' && value[0] <= '5')
        priority = value[0] - '0';
    const int result = 3 - priority;
    return result > 0 ? result + 1 : result;
}

}  // namespace kivo
