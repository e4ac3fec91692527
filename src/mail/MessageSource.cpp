/*
 * Splits the source into lines once, cuts the header block and the body out of that list, then
 * gives the rejoined text to GMime for what depends on the MIME structure. The character set is
 * settled before the header values are read, because their decoding uses it.
 */
#include "mail/MessageSource.h"

#include "mail/MimeMessage.h"

namespace kivo {

TParsedSource ParseMessageSource(QByteArrayView source, const QString& storedCharSet) {
    TParsedSource parsed;
    TRawByteStringList lines;
    lines.SetText(source);
    int end = 0;
    while (end < lines.Count() && !lines.ItemView(end).isEmpty())
        ++end;
    for (int i = 0; i < end; ++i)
        parsed.Headers.Add(lines.ItemView(i).toByteArray());
    parsed.HeaderText = lines.Text(0, end);
    // Steps over the separating empty line; without one, end equals Count() and the min keeps the
    // start in range, so the body is empty.
    const int bodyStart = std::min(end + 1, lines.Count());
    parsed.BodyText = lines.Text(bodyStart, lines.Count() - bodyStart);
    parsed.Size = lines.TextSize();
    int firstBodyLine = bodyStart;
    while (firstBodyLine < lines.Count() && lines.ItemView(firstBodyLine).isEmpty())
        ++firstBodyLine;
    for (int i = firstBodyLine; i < lines.Count(); ++i)
        parsed.BodyLength += lines.ItemView(i).size();

    // GMime reads the stored form, so that what it sees is exactly what the columns keep.
    const QByteArray text = lines.Text();
    lines.Clear();
    const TMimeMessage message(text);
    parsed.MimeReadable = message.Parsed();
    parsed.CharSet = storedCharSet.isEmpty() ? message.CharSet() : storedCharSet;
    if (parsed.CharSet.isEmpty())
        parsed.CharSet = ContentTypeParameter(HeaderValue(parsed.Headers, "Content-Type"), "charset");
    parsed.Values = ReadHeaderValues(parsed.Headers, parsed.CharSet);
    // Gets the stored set, not parsed.CharSet: when it is empty, the body part's own charset
    // decides.
    const TBodyText body = ReadBodyText(message, storedCharSet);
    parsed.PlainText = body.Text;
    parsed.PGPFlags = body.PGPFlags;
    return parsed;
}

}  // namespace kivo
