/*
 * Parses a source with GMime and picks out the one part that stands for the body. FindTextPart
 * makes that choice, and DecodedBody, BodyIsHTML and CharSet call it afresh, as no result is
 * cached. ReadBodyText combines their answers into the searchable text and the PGP flags. Part
 * pointers are borrowed from the parsed message, so they must not outlive the TMimeMessage.
 */
#include "mail/MimeMessage.h"

#include "mail/CharSets.h"
#include "mail/HtmlToText.h"
#include "mail/MimeText.h"

#include <utility>
#include <vector>
#include "mail/GMime.h"

namespace kivo {

namespace {

// Visits the part tree depth-first in document order until `visit` answers false; `visit` gets
// the part and its multipart parent (null for the root).
template <typename Visit>
void walkParts(GMimeObject* root, Visit visit) {
    if (!root)
        return;
    std::vector<std::pair<GMimeObject*, GMimeObject*>> work{{root, nullptr}};
    while (!work.empty()) {
        const auto [node, parent] = work.back();
        work.pop_back();
        if (!visit(node, parent))
            return;
        // Only multiparts are entered. An attached message/rfc822 is visited as a single node, so
        // the text inside it cannot become the body.
        if (GMIME_IS_MULTIPART(node)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(node);
            // Children are pushed last to first because the work list is popped from its end: A,
            // B, C go in as C, B, A, and A is visited with its whole subtree before B.
            for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i)
                work.emplace_back(g_mime_multipart_get_part(multipart, i), node);
        }
    }
}

bool isType(GMimeObject* object, const char* type, const char* subtype) {
    GMimeContentType* contentType = g_mime_object_get_content_type(object);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

// The object must be a GMimePart, which isTextPart checks before calling. GMime also takes the
// file name from the name parameter of Content-Type, so a part without any disposition can count
// as an attachment.
bool isAttachment(GMimeObject* object) {
    if (g_mime_part_get_filename(GMIME_PART(object)))
        return true;
    const char* disposition = g_mime_object_get_disposition(object);
    return disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

bool isTextPart(GMimeObject* object) {
    return GMIME_IS_PART(object) && isType(object, "text", "*") && !isAttachment(object);
}

QString charSetOf(GMimeObject* object) {
    const char* charSet = g_mime_object_get_content_type_parameter(object, "charset");
    return charSet ? QString::fromUtf8(charSet) : QString();
}

GMimeObject* firstTextPart(GMimeObject* root, const char* subtype) {
    GMimeObject* found = nullptr;
    walkParts(root, [&](GMimeObject* node, GMimeObject*) {
        if (isTextPart(node) && isType(node, "text", subtype))
            found = node;
        return found == nullptr;
    });
    return found;
}

QByteArray transferDecoded(GMimeObject* object) {
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
    if (!content)
        return {};
    GMimeStream* stream = g_mime_stream_mem_new();
    // Writing the wrapper out undoes the transfer encoding (base64, quoted-printable); the bytes
    // stay in the part's character set.
    g_mime_data_wrapper_write_to_stream(content, stream);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // The byte array belongs to the stream, so it is copied before the stream is released.
    QByteArray result(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(stream);
    return result;
}

}  // namespace

TMimeMessage::TMimeMessage(QByteArrayView source) {
    if (source.isEmpty())
        return;
    InitMime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(source.data(), size_t(source.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    // The parser holds its own reference to the stream, so this one can go at once.
    g_object_unref(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    message_ = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
}

TMimeMessage::~TMimeMessage() {
    if (message_)
        g_object_unref(message_);
}

TMimeMessage::TMimeMessage(TMimeMessage&& other) noexcept : message_(std::exchange(other.message_, nullptr)) {}

TMimeMessage& TMimeMessage::operator=(TMimeMessage&& other) noexcept {
    if (this != &other) {
        // The message held so far is released first; the exchange then leaves the other object
        // null, so its destructor does not release the same message again.
        if (message_)
            g_object_unref(message_);
        message_ = std::exchange(other.message_, nullptr);
    }
    return *this;
}

GMimeObject* TMimeMessage::FindTextPart() const {
    if (!message_)
        return nullptr;
    GMimeObject* root = g_mime_message_get_mime_part(message_);
    if (!root)
        return nullptr;
    // Attachment marks are not tested here: a message that consists of one text part is its own
    // body even with a file name.
    if (GMIME_IS_PART(root) && isType(root, "text", "*"))
        return root;
    if (GMimeObject* html = firstTextPart(root, "html"))
        return html;
    if (GMimeObject* plain = firstTextPart(root, "plain"))
        return plain;
    GMimeObject* found = nullptr;
    // Last resort for other text subtypes, such as text/enriched. The part must sit directly in
    // one of the three multiparts below.
    walkParts(root, [&](GMimeObject* node, GMimeObject* parent) {
        if (parent && isTextPart(node) &&
            (isType(parent, "multipart", "alternative") || isType(parent, "multipart", "mixed") ||
             isType(parent, "multipart", "related")))
            found = node;
        return found == nullptr;
    });
    return found;
}

QString TMimeMessage::DecodedBody(const QString& charSet) const {
    GMimeObject* part = FindTextPart();
    if (!part)
        return {};
    QString from = charSet.isEmpty() ? charSetOf(part) : charSet;
    // CharSet() widens the search to the root and then the other parts, once the body part names
    // no set.
    if (from.isEmpty())
        from = CharSet();
    return ToCrLfLines(CharSetDecode(from, transferDecoded(part)));
}

bool TMimeMessage::BodyIsHTML() const {
    GMimeObject* part = FindTextPart();
    if (!part)
        return false;
    GMimeContentType* contentType = g_mime_object_get_content_type(part);
    const char* subtype = contentType ? g_mime_content_type_get_media_subtype(contentType) : nullptr;
    return subtype && QByteArrayView(subtype).contains("html");
}

QString TMimeMessage::CharSet() const {
    if (!message_)
        return {};
    if (GMimeObject* part = FindTextPart()) {
        const QString own = charSetOf(part);
        if (!own.isEmpty())
            return own;
    }
    GMimeObject* root = g_mime_message_get_mime_part(message_);
    if (!root)
        return {};
    QString found = charSetOf(root);
    if (found.isEmpty())
        walkParts(root, [&](GMimeObject* node, GMimeObject*) {
            found = charSetOf(node);
            return found.isEmpty();
        });
    return found;
}

QString ToCrLfLines(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / 16 + 2);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype end = i;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        result.append(QStringView(text).mid(i, end - i)).append(QLatin1String("\r\n"));
        i = end;
        // The i++ steps over either kind of break, and a LF right after a CR belongs to the same
        // one. So "a\r\nb" gives two lines, while "a\n\rb" gives "a", an empty line and "b".
        if (i < n && text[i++] == u'\r' && i < n && text[i] == u'\n')
            ++i;
    }
    return result;
}

TBodyText ReadBodyText(const TMimeMessage& message, const QString& charSet) {
    TBodyText body;
    const QString decoded = message.DecodedBody(charSet);
    const bool html = message.BodyIsHTML();
    if (html)
        body.Text = ToCrLfLines(HTMLToText(decoded.trimmed()));
    // HTML that yields no text falls through, and its decoded markup is stored instead.
    if (!body.Text.isEmpty())
        return body;
    body.Text = decoded;
    if (html)
        return body;
    qsizetype start = 0;
    while (start < decoded.size() && decoded[start].unicode() <= ' ')
        ++start;
    // DecodedBody ends lines with CR LF, so the first CR closes the first non-blank line; a
    // negative end takes the rest of the text.
    qsizetype end = decoded.indexOf(u'\r', start);
    const QStringView firstLine = QStringView(decoded).mid(start, end < 0 ? -1 : end - start);
    // The two armour strings do not contain each other, so a signed message does not also set
    // pfEncrypted.
    if (firstLine.contains(u"BEGIN PGP MESSAGE"))
        body.PGPFlags |= pfEncrypted;
    if (firstLine.contains(u"BEGIN PGP SIGNED MESSAGE"))
        body.PGPFlags |= pfSigned;
    return body;
}

}  // namespace kivo
