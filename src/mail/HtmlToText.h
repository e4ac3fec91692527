#pragma once
// HTMLToText: the visible text of an HTML document's body, lines ending in LF; an empty input
// gives an empty result. The document is read by QTextDocument, which is asked for no resource:
// images, style sheets and the like are never loaded, from the network or from files, whatever
// the HTML names (a mail body is outside data). Placeholders of objects left out (images) do not
// appear in the text.
//
// A body above 8 MiB, or one whose elements nest more than 256 deep, is read by a plain tag
// stripper instead (one pass, scripts and styles dropped, the usual entities decoded): the
// document reader's time and memory grow too fast for such input, and ordinary mail gives the
// same text either way.
//
// Needs no application object; call it on one thread at a time per document (each call has its
// own). No errors.

#include <QString>

namespace kivo {

QString HTMLToText(const QString& html);

}  // namespace kivo
