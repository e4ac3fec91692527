#pragma once
// Item link URLs: "kivo://" texts that name an item of a database.
//
// Forms (the scheme is matched without regard to case):
//   item       "kivo://" + database name + "/" + kind word + "/" + item ID
//   note tab   "kivo://" + database name + "/notes/" + note ID + "/" + tab ID
//   short link kind word + "/" + ID (optionally with a leading "/"): an item of the same database;
//              a link without ".kivo" has no database name and is a short link.
// The database name of a full link runs up to the last ".kivo" that ends the URL or is followed by
// "/", so a folder whose name ends in ".kivo" stays part of the name. A text that does not parse
// gives no kind (-1), no ID (0) and no parameters.
//
// The column LINK holds a link in the ANSI code page, at most kLinkColumnBytes bytes
// (CheckLinkText tells what keeps a text out of it).
//
// Stateless; thread-safe.

#include "items/ItemTypes.h"
#include "shell/KivoError.h"

#include <QString>
#include <cstdint>

namespace kivo {

// What keeps a link text out of the column LINK.
enum class TLinkFault {
    None,
    TooLong,  // more than kLinkColumnBytes bytes
    NotAnsi,  // characters the ANSI code page cannot hold (they would be stored as "?")
};
inline constexpr int kLinkColumnBytes = 200;

TLinkFault CheckLinkText(const QString& link);

class ELinkText : public EKivoError {
public:
    ELinkText(TLinkFault fault, const QString& message) : EKivoError(message), fault_(fault) {}
    TLinkFault fault() const { return fault_; }

private:
    TLinkFault fault_;
};

// The kind word of links ("contacts", "notes", "tasks", "todos", "mails", "passwords"); empty for
// kinds that have none.
QString LinkWordOfItemType(TItemType itemType);

// "kivo://%s/%s/%d", or for a note tab "kivo://%s/notes/%d/%d" with the note (idParent) and the
// tab (idItem).
QString GetItemLink(const QString& dbName, TItemType itemType, int64_t idItem, int64_t idParent);
bool IsKivoURL(const QString& text);
// Whether the URL names the database called `dbName` (the names with "/" as "\", compared without
// regard to case); false for a database without a name.
bool IsURLInDB(const QString& url, const QString& dbName);
// From "kivo://" up to the end of the last ".kivo" that ends the URL or is followed by "/", every
// "/" turned into "\"; empty for a text without such a ".kivo" or without the scheme.
QString URLExtactDatabaseName(const QString& url);
// 1-based position where the kind word starts.
int URLGetPosItemTypeStr(const QString& url);
// The kind named by the kind word, or -1 (empty URL or unknown word). Groups read as their
// contacts' and password groups as their entries' kind.
int URLExtactItemType(const QString& url);
// The segment after the kind word as a 64-bit number; 0 when it is not one or the text has no
// kind word.
int64_t URLExtactItemID(const QString& url);
// The segment after the ID (a note tab's ID); empty when absent or without a kind word.
QString URLExtactParams(const QString& url);

// The stored form of a link: a link into `dbName` is kept from the "/" after the database name
// on; any other link is kept whole.
QString ShortLinkForDB(const QString& link, const QString& dbName);
// The full form of a stored link: a stored text that starts with "/" gets "kivo://" + dbName.
QString ExpandStoredLink(const QString& stored, const QString& dbName);

}  // namespace kivo
