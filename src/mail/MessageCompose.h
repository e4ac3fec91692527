#pragma once
// Writing a message body, for a program that composes mail with this model (the synchroniser never
// does: it copies stored sources). The new source keeps the message's header lines and gets a body
// built by GMime:
//   - a plain text: one text/plain part in the message's character set;
//   - an HTML text: multipart/alternative with the HTML as text/plain (HTMLToText, wrapped) and
//     the HTML itself as text/html;
// each text wrapped at 78 columns where it is plain, and sent "8bit" when it survives the
// conversion into the character set and back unchanged, else "quoted-printable".
//
// Pure functions; thread-safe. No errors: a source GMime cannot read gets a new header block.

#include <QByteArray>
#include <QString>

namespace kivo {

// Every line longer than `maxLength` broken repeatedly at its last blank within the first
// maxLength + 1 characters (or, without one, at its first blank further on; a line without blanks
// stays whole); the blank is dropped and the pieces are joined by CR LF.
QString FormatLinesMaxLength(const QString& text, int maxLength);

// The source with its body replaced by `text` (plain) or `html`, in `charSet` ("utf-8" when empty).
QByteArray SourceWithTextBody(QByteArrayView source, const QString& text, const QString& charSet);
QByteArray SourceWithHtmlBody(QByteArrayView source, const QString& html, const QString& charSet);

// The first non-empty address of an address list text, or "".
QString GetEmail(const QString& list);
// ".jpg" and ".jpeg": "image/jpeg"; ".bmp", ".gif", ".png": "image/" and the three letters;
// anything else: "" (without regard to case).
QString GetMIMEType(const QString& extension);

}  // namespace kivo
