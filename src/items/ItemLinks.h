#pragma once
// Item links: "kivo://" URLs that name an item of a database, and the link table an item keeps in
// the "Links" table (one row per link and item: IDLINK, IDITEM, LINK).
//
// URL forms (the scheme is matched without regard to case):
//   item       "kivo://" + database name + "/" + kind word + "/" + item ID
//   note tab   "kivo://" + database name + "/notes/" + note ID + "/" + tab ID
//   short link kind word + "/" + ID (optionally with a leading "/"): an item of the same database;
//              a link without ".kivo" has no database name and is a short link.
// The database name of a full link runs up to the last ".kivo" that ends the URL or is followed by
// "/", so a folder whose name ends in ".kivo" stays part of the name.
// Formatted texts refer to links by a small link ID in their href; the link table maps those IDs
// to the full links.
//
// LINK is read and written in the ANSI code page, at most 200 bytes: a link that does not fit (too
// long, or with characters the code page cannot hold) is refused with ELinkText before anything
// of the item's links is written, so the stored links stay as they were.
//
// Errors: EDatabaseError from the SQL; ELinkText. Thread: the caller's TDB thread.

#include "items/ItemTypes.h"
#include "shell/KivoError.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kivo {

class TDB;

struct TItemLink {
    QString Link;
    int32_t idLink = 0;
};

// One item's links in insertion order. Link texts are unique within a table.
class TLinkTable {
public:
    int Count() const { return int(links_.size()); }
    bool Empty() const { return links_.empty(); }
    const TItemLink& At(int index) const { return links_.at(size_t(index)); }
    void Clear() { links_.clear(); }
    void Add(const QString& link, int32_t idLink) { links_.push_back({link, idLink}); }
    // Position of the link with this exact text, or -1.
    int IndexOfLink(const QString& link) const;
    // Position of the link with this ID, or -1.
    int IndexOfID(int32_t idLink) const;
    const std::vector<TItemLink>& Links() const { return links_; }

private:
    std::vector<TItemLink> links_;
};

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
// Whether the URL names the database `db` (its name with "/" as "\", compared without regard to
// case); false for a database without a name.
bool IsURLInDB(const QString& url, const TDB& db);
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

// A new link ID for `links` in `db`: not 0, not in `links`, not in the table "Links" as far as a
// read can see, and not handed out or written by this process for `db` before. The last rule
// covers the links of a running store: its rows are visible only to its own uncommitted
// transaction, not to the read transaction (IDLINK is the key of the whole table).
int32_t NewLinkID(TDB& db, const TLinkTable& links);
// Records link IDs written into `db`, so that NewLinkID never hands them out again.
void NoteLinkIDsInUse(const TDB& db, const TLinkTable& links);

// Replaces `links` by the rows of "select idLink,Link from Links where idItem=:P0".
void ItemLoadLinks(TDB& db, TLinkTable& links, int64_t idItem);
// Replaces the item's rows by the entries of `links` (texts stored as given), in write
// transaction 1; started and committed here unless inTransaction. A text that does not fit the
// column is refused (ELinkText) before any row is touched.
void ItemSaveLinks(TDB& db, const TLinkTable& links, bool inTransaction, int64_t idItem);
// The same inside the caller's write transaction 1; with `replace` false the item is known to
// have no rows yet (nothing is deleted first).
void WriteLinkRows(TDB& db, const TLinkTable& links, int64_t idItem, bool replace);

}  // namespace kivo
