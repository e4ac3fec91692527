// GMime's headers name a member "signals", which Qt defines as a word of its own: they come first.
#include <gmime/gmime.h>

#include "db/upgrade/MessageIndexEntry.h"

#include <zlib.h>
#include <QSet>
#include <mutex>

namespace kivo::upgrade {

namespace {

constexpr int kIdWidth = 255;
constexpr int kAddressWidth = 60;
constexpr int kMostReferences = 64;

// Takes at most one bracket from each end, so <a@x> gives a@x, and a value without brackets is
// only trimmed.
QByteArray withoutBrackets(QByteArray value) {
    value = value.trimmed();
    if (value.startsWith('<'))
        value.remove(0, 1);
    if (value.endsWith('>'))
        value.chop(1);
    return value;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as
// separators, splitting IDs that hold UTF-8 text.
bool isSeparator(char c) {
    return c == ',' || uchar(c) <= ' ' || c == 0x7F;
}

QList<QByteArray> splitReferences(const QByteArray& value) {
    QList<QByteArray> entries;
    int start = -1;
    // Runs one step past the last byte so that an entry reaching the end is closed too. For
    // "<a@x>, <b@x>" the comma at 5 closes the first entry and i == 12 the second, which started
    // at 7.
    for (int i = 0; i <= value.size(); ++i) {
        const bool end = i == value.size() || isSeparator(value.at(i));
        if (end && start >= 0) {
            const QByteArray entry = withoutBrackets(value.mid(start, i - start));
            if (!entry.isEmpty())
                entries << entry;
            start = -1;
        } else if (!end && start < 0) {
            start = i;
        }
    }
    return entries;
}

// The caller passes the same seen set for each header, so an address in both To and Cc is kept
// once, with the kind of To.
void addAddresses(InternetAddressList* list, int kind, QSet<QString>& seen, QList<QPair<QString, int>>& addresses) {
    if (!list)
        return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            addAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), kind, seen, addresses);
            continue;
        }
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        const char* spec = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        const QString text = QString::fromUtf8(spec ? spec : "").trimmed().toLower();
        // The width is measured in UTF-8 bytes, not characters. A longer address is left out,
        // since a shortened one would be a different address.
        if (text.isEmpty() || text.toUtf8().size() > kAddressWidth || seen.contains(text))
            continue;
        seen.insert(text);
        addresses << qMakePair(text, kind);
    }
}

}  // namespace

void InitMessageParsing() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QByteArray CutAtCharacter(const QByteArray& bytes, int width) {
    if (bytes.size() <= width)
        return bytes;
    // The string is longer than width, so reading the byte at end is valid. With width 2 and the
    // bytes 61 C3 A9, end starts on the continuation byte A9, steps back to C3 and leaves just 61.
    int end = width;
    // Step back over continuation bytes (10xxxxxx) to the start of the character that does not fit.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

QByteArray HeaderValue(const QByteArray& headers, const QByteArray& name) {
    const QByteArray prefix = name.toLower() + ':';
    const QList<QByteArray> lines = headers.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // The empty line closes the header block, so matching text after it is not taken for a
        // header.
        if (line.isEmpty())
            return QByteArray();
        // Folded lines begin with a blank or tab and therefore cannot match the prefix themselves.
        if (!line.toLower().startsWith(prefix))
            continue;
        QByteArray value = line.mid(prefix.size()).trimmed();
        // Joins the folded lines: "a" followed by a line of tab and "b" gives "a b". The first
        // line that is empty or not indented ends the value.
        for (int j = i + 1; j < lines.size(); ++j) {
            QByteArray next = lines.at(j);
            if (next.endsWith('\r'))
                next.chop(1);
            if (next.isEmpty() || (next.at(0) != ' ' && next.at(0) != '\t'))
                break;
            value += ' ' + next.trimmed();
        }
        return value.trimmed();
    }
    return QByteArray();
}

TMessageIndexEntry IndexMessageHeaders(const QByteArray& headers) {
    TMessageIndexEntry entry;
    if (headers.isEmpty())
        return entry;
    InitMessageParsing();
    entry.messageId = CutAtCharacter(withoutBrackets(HeaderValue(headers, "Message-ID")), kIdWidth);
    entry.inReplyTo = CutAtCharacter(withoutBrackets(HeaderValue(headers, "In-Reply-To")), kIdWidth);
    QList<QByteArray> references = splitReferences(HeaderValue(headers, "References"));
    for (QByteArray& reference : references)
        reference = CutAtCharacter(reference, kIdWidth);
    // Both sides have been cut to the same width by now, so long IDs still compare equal.
    if (!references.isEmpty() && references.last() == entry.inReplyTo)
        references.removeLast();
    // References r, p with In-Reply-To p leave r, which names the thread. If p is the only
    // reference, the list is empty by now and the thread is p through In-Reply-To.
    entry.threadId = references.isEmpty() ? entry.inReplyTo : references.first();
    // Has to follow the choice of threadId: of 70 references the first six go, among them the one
    // that names the thread.
    if (references.size() > kMostReferences)
        references = references.mid(references.size() - kMostReferences);
    entry.references = references;

    GMimeParserOptions* options = g_mime_parser_options_new();
    QSet<QString> seen;
    // The position in this array is the kind stored with an address, so the order must not change.
    const char* const kinds[] = {"From", "To", "Cc", "Bcc"};
    for (int kind = 0; kind < 4; ++kind) {
        const QByteArray value = HeaderValue(headers, kinds[kind]);
        if (value.isEmpty())
            continue;
        InternetAddressList* list = internet_address_list_parse(options, value.constData());
        addAddresses(list, kind, seen, entry.addresses);
        if (list)
            g_object_unref(list);
    }
    g_mime_parser_options_free(options);
    return entry;
}

QByteArray InflateColumn(const QByteArray& compressed, int64_t limit) {
    if (compressed.isEmpty())
        return QByteArray();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    // The cast only satisfies the zlib interface; inflate reads the input and does not write to
    // it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray output;
    char buffer[65536];
    int status = Z_OK;
    // Input that stops short ends the loop as well, because inflate returns Z_BUF_ERROR when it
    // can make no progress.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        output.append(buffer, int(sizeof buffer - stream.avail_out));
        // Checked after each block, so output can pass the limit by one buffer at most before it
        // is discarded. Setting the status makes the result empty even if the stream ended in this
        // very block.
        if (output.size() > limit) {
            status = Z_BUF_ERROR;
            break;
        }
    }
    const bool complete = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return complete ? output : QByteArray();
}

}  // namespace kivo::upgrade
