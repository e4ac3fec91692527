#pragma once
// Item links: the link table an item keeps in the "Links" table (one row per link and item:
// IDLINK, IDITEM, LINK); the URL forms are items/ItemLinkURL.h.
// Formatted texts refer to links by a small link ID in their href; the link table maps those IDs
// to the full links.
//
// LINK is read and written in the ANSI code page, at most 200 bytes: a link that does not fit (too
// long, or with characters the code page cannot hold) is refused with ELinkText before anything
// of the item's links is written, so the stored links stay as they were.
//
// Errors: EDatabaseError from the SQL; ELinkText. Thread: the caller's TDB thread.

#include "items/ItemLinkURL.h"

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

// Whether the URL names the database `db` (IsURLInDB with its name).
bool IsURLInDB(const QString& url, const TDB& db);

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
