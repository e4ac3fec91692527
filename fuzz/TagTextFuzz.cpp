// Tag text from arbitrary bytes (read as UTF-8): reading never fails and gives one tag per
// character, the plain-text shortcut agrees with the full reader, and the writer's output reads
// back to the same text with the same style, colour and link on every character that is not a
// control character.

#include "FuzzCheck.h"
#include "items/TextTags.h"

#include <cstdio>
#include <cstdlib>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TTagsList first;
    first.SetTagText(input);
    const std::vector<TTag>& tags = first.Get(0).Tags();
    check(tags.size() == size_t(std::max<qsizetype>(first.Text().size(), 1)), "one tag per character");
    check(TagTextToText(input) == first.Text(), "plain text as the reader's");

    const QString written = first.TagText();
    TTagsList second;
    second.SetTagText(written);
    check(second.Text() == first.Text(), "the written text reads back the same");
    const std::vector<TTag>& back = second.Get(0).Tags();
    for (qsizetype i = 0; i < first.Text().size(); ++i) {
        if (first.Text()[i].unicode() < 32)
            continue;
        const TTag& a = tags[size_t(i)];
        const TTag& b = back[size_t(i)];
        // A link target with a quote or ">" is written escaped: compare the escaped form.
        QString url = a.URL;
        url.replace(QLatin1Char('"'), QLatin1String("%22")).replace(QLatin1Char('>'), QLatin1String("%3E"));
        check(a.Style == b.Style && a.Color == b.Color && url == b.URL, "attributes read back the same");
    }
    check(second.TagText() == written, "the writer's output is stable");
    return 0;
}
