// Texts a database hands over as they are: link URLs, attachment names and stored line texts,
// from arbitrary bytes. Nothing crashes or reads past the input; a name accepted as the name of a
// file to write leaves no folder and hides nothing; a stored name splits and joins back to the same
// parts; lines read from a text, written and read again are the same lines.

#include "FuzzCheck.h"
#include "items/AttachmentFileName.h"
#include "items/ItemLinkURL.h"
#include "items/StoredLines.h"

using namespace kivo;

namespace {

void checkLink(const QString& url) {
    const int type = URLExtactItemType(url);
    const QString database = URLExtactDatabaseName(url);
    const int position = URLGetPosItemTypeStr(url);
    check(position >= 1 && position <= url.size() + 2, "the kind word starts within the text or just after it");
    check(database.isEmpty() || IsKivoURL(url), "only a kivo URL names a database");
    if (type < 0) {
        check(URLExtactItemID(url) == 0 && URLExtactParams(url).isEmpty(), "no kind, no ID, no parameters");
    } else if (!database.isEmpty()) {
        check(IsURLInDB(url, database), "a URL names the database it names");
    }
    CheckLinkText(url);
    ShortLinkForDB(url, database);
}

void checkName(const QByteArray& stored) {
    const TAttachmentNameParts parts = SplitStoredAttachmentName(stored);
    const TAttachmentNameParts again = SplitStoredAttachmentName(StoredAttachmentName(parts.FileName, parts.CID));
    check(again.FileName == parts.FileName && again.CID == parts.CID, "a stored name joins back to its parts");
    try {
        const QString name = FileNameForWriting(parts.FileName);
        check(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."), "a file, not a folder");
        check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), "no folder in the name");
        for (QChar c : name)
            check(c.category() != QChar::Other_Control, "no control characters");
        check(name.toUtf8().size() <= 255, "no longer than a file name");
    } catch (const EAttachmentFileName&) {
        // refused, with its fault
    }
    PrintableAttachmentName(parts.FileName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkLink(text);
    checkName(bytes);
    const QStringList lines = LinesOfText(text);
    check(LinesOfText(TextOfLines(lines)) == lines, "lines written and read again are the same");
    return 0;
}
