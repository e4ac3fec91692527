/*
 * Replaces the body of a raw message and writes the whole message out again. Text is wrapped, or
 * first derived from HTML, then packed by textPart into a GMime part and handed to withBody, which
 * swaps it into the parsed source. GMime objects are reference counted by hand: the creator drops
 * its own reference once a holder has taken the object.
 */
#include "mail/MessageCompose.h"

#include "mail/CharSets.h"
#include "mail/GMime.h"
#include "mail/HtmlToText.h"
#include "mail/MimeMessage.h"
#include "mail/MimeText.h"

#include <QRegularExpression>
#include <QStringList>

namespace kivo {

namespace {

constexpr int kWrapColumn = 78;

// A text part holding `text` in `charSet`.
GMimeObject* textPart(const char* subtype, const QString& text, const QString& charSet) {
    InitMime();
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    const QByteArray name = charSet.toLatin1();
    g_mime_text_part_set_charset(part, name.constData());
    QString lines = text;
    // CR LF has to go first, otherwise its CR would become a second line break. The part holds
    // bare LF; withBody's output format brings CR LF back.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const TEncoded encoded = CharSetEncode(charSet, lines, '?');
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(encoded.Bytes.constData(), size_t(encoded.Bytes.size()));
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_object_unref(stream);
    g_mime_part_set_content(GMIME_PART(part), content);
    g_object_unref(content);
    // Both tests are needed: no character was replaced by "?", and the bytes decode to the very
    // same text. The comparison uses the LF form, so changed line ends do not count as a loss.
    const bool survives = !encoded.DefaultUsed && CharSetDecode(charSet, encoded.Bytes) == lines;
    g_mime_part_set_content_encoding(GMIME_PART(part),
                                     survives ? GMIME_CONTENT_ENCODING_8BIT : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(part);
}

// The source with `body` (owned here) as its MIME part, written with CR LF line ends.
QByteArray withBody(QByteArrayView source, GMimeObject* body) {
    // Owns the message that target may point to, so it has to live until the write is done. Only a
    // fresh message is released by hand.
    TMimeMessage parsed(source);
    GMimeMessage* message = parsed.Parsed() ? parsed.get() : nullptr;
    GMimeMessage* fresh = message ? nullptr : g_mime_message_new(TRUE);
    GMimeMessage* target = message ? message : fresh;
    g_mime_message_set_mime_part(target, body);
    g_object_unref(body);
    // A clone of the default options, so the line end setting stays local to this call.
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GMimeStream* stream = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(target), options, stream);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // Copies the bytes, which belong to the stream and go away with it on the next line.
    QByteArray result(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(stream);
    g_mime_format_options_free(options);
    if (fresh)
        g_object_unref(fresh);
    return result;
}

QString charSetOrUtf8(const QString& charSet) {
    return charSet.isEmpty() ? QStringLiteral("utf-8") : charSet;
}

}  // namespace

QString FormatLinesMaxLength(const QString& text, int maxLength) {
    QStringList out;
    // The CR LF alternative stands first so that the pair counts as one break.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString line : lines) {
        while (line.size() > maxLength) {
            // The search starts at index maxLength, so a piece may be exactly maxLength long: with
            // 5, "ab cd ef" breaks at index 5 into "ab cd" and "ef".
            qsizetype at = line.lastIndexOf(u' ', maxLength);
            if (at < 0)
                at = line.indexOf(u' ', maxLength + 1);
            if (at < 0)
                break;
            out.append(line.left(at));
            line.remove(0, at + 1);
        }
        out.append(line);
    }
    return out.join(QLatin1String("\r\n"));
}

QByteArray SourceWithTextBody(QByteArrayView source, const QString& text, const QString& charSet) {
    const QString set = charSetOrUtf8(charSet);
    return withBody(source, textPart("plain", FormatLinesMaxLength(text, kWrapColumn), set));
}

QByteArray SourceWithHtmlBody(QByteArrayView source, const QString& html, const QString& charSet) {
    const QString set = charSetOrUtf8(charSet);
    // Needed here as well, because the multipart is created before textPart makes its own call.
    InitMime();
    GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
    GMimeObject* plain = textPart("plain", FormatLinesMaxLength(HTMLToText(html), kWrapColumn), set);
    // Plain goes in before HTML: multipart/alternative lists its parts from least to most
    // preferred.
    g_mime_multipart_add(alternative, plain);
    g_object_unref(plain);
    GMimeObject* htmlPart = textPart("html", html, set);
    g_mime_multipart_add(alternative, htmlPart);
    g_object_unref(htmlPart);
    return withBody(source, GMIME_OBJECT(alternative));
}

QString GetEmail(const QString& list) {
    for (const TMailAddress& address : ParseAddressList(list.toUtf8(), {}))
        if (!address.Address.isEmpty())
            return address.Address;
    return {};
}

QString GetMIMEType(const QString& extension) {
    // The extension must bring its dot: ".PNG" gives "image/png", "png" gives an empty result.
    const QString ext = extension.toLower();
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".gif") || ext == QLatin1String(".png"))
        return QStringLiteral("image/") + ext.sliced(1);
    return {};
}

}  // namespace kivo
