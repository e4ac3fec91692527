/*
 * Moves an item's links between a TLinkTable and the rows of "Links", and draws IDs for new links.
 * ItemSaveLinks puts a transaction around WriteLinkRows, which checks the texts, deletes the old
 * rows if asked, records the IDs and inserts the new rows. The set behind linkIDsInUse ties the
 * writing to NewLinkID: an ID recorded by either is not drawn again for that connection.
 */
#include "items/ItemLinks.h"

#include "db/OwnTransaction.h"
#include "db/RowDeclaration.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"

#include <map>
#include <unordered_set>

namespace kivo {

int TLinkTable::IndexOfLink(const QString& link) const {
    for (int i = 0; i < Count(); ++i)
        if (links_[size_t(i)].Link == link)
            return i;
    return -1;
}

int TLinkTable::IndexOfID(int32_t idLink) const {
    for (int i = 0; i < Count(); ++i)
        if (links_[size_t(i)].idLink == idLink)
            return i;
    return -1;
}

bool IsURLInDB(const QString& url, const TDB& db) {
    return IsURLInDB(url, db.DatabaseName());
}

namespace {

// Link IDs handed out or written by this process, per database connection.
std::unordered_set<int32_t>& linkIDsInUse(const TDB& db) {
    // Keyed by the address of the TDB object; the first call for a connection creates its empty
    // set.
    static std::map<const TDB*, std::unordered_set<int32_t>> inUse;
    return inUse[&db];
}

}  // namespace

int32_t NewLinkID(TDB& db, const TLinkTable& links) {
    std::unordered_set<int32_t>& inUse = linkIDsInUse(db);
    // Without a connection the ID is checked only against the table and the set.
    const bool checkDatabase = db.Connected();
    for (;;) {
        const int32_t id = GetRandInt();
        if (id == 0 || links.IndexOfID(id) >= 0 || inUse.count(id))
            continue;
        // A row that exists reads back as the ID itself, so equality means the ID is taken.
        if (checkDatabase &&
            db.ReadFieldAsInteger(QStringLiteral("select idLink from Links where idLink=:P0"), id) == id)
            continue;
        // Reserved at once: two calls in a row get different IDs even if the caller has not yet
        // added the first to its table.
        inUse.insert(id);
        return id;
    }
}

void NoteLinkIDsInUse(const TDB& db, const TLinkTable& links) {
    std::unordered_set<int32_t>& inUse = linkIDsInUse(db);
    for (const TItemLink& link : links.Links())
        inUse.insert(link.idLink);
}

void ItemLoadLinks(TDB& db, TLinkTable& links, int64_t idItem) {
    links.Clear();
    TSQL* query = db.PrepareReadSQL(QStringLiteral("select idLink,Link from Links where idItem=:P0"));
    TSQLCloser closer(query);
    query->SetInt64(0, idItem);
    query->ExecQuery();
    // The select has no "order by", so the entries take whatever order the database returns.
    for (; !query->Eof(); query->Next())
        links.Add(query->AsString(1), query->AsInteger(0));
}

namespace {

// A row of "Links": one link of one item.
struct TLinkRow {
    int32_t idLink = 0;
    int64_t idItem = 0;
    QString Link;  // ANSI
};

const RowDeclaration<TLinkRow>& linkRow() {
    using Column = RowColumns<TLinkRow>;
    static const RowDeclaration<TLinkRow> row(
        nullptr, {.Table = QStringLiteral("Links")},
        {{Column::Int32("idLink", &TLinkRow::idLink), Column::Int64("idItem", &TLinkRow::idItem),
          Column::Ansi("Link", &TLinkRow::Link)}});
    return row;
}

}  // namespace

void WriteLinkRows(TDB& db, const TLinkTable& links, int64_t idItem, bool replace) {
    for (const TItemLink& link : links.Links()) {
        // A pass of its own: if the check sat in the insert loop, a bad third link would turn up
        // only after the delete and two inserts.
        switch (CheckLinkText(link.Link)) {
            case TLinkFault::None:
                break;
            case TLinkFault::TooLong:
                throw ELinkText(TLinkFault::TooLong,
                                QStringLiteral("The link \"%1…\" is %2 characters long; a link holds at most %3.")
                                    .arg(link.Link.left(60))
                                    .arg(link.Link.size())
                                    .arg(kLinkColumnBytes));
            case TLinkFault::NotAnsi:
                throw ELinkText(TLinkFault::NotAnsi,
                                QStringLiteral("The link \"%1\" holds characters that a link cannot store.")
                                    .arg(link.Link.left(kLinkColumnBytes)));
        }
    }
    if (replace)
        db.ExecSQLBatch(1, QStringLiteral("delete from Links where idItem=:P0"), QString::number(idItem),
                        /*inTransaction=*/true);
    // Comes after the delete, so that saving an empty table still removes the item's old rows.
    if (links.Empty())
        return;
    NoteLinkIDsInUse(db, links);
    const RowDeclaration<TLinkRow>& declaration = linkRow();
    // Prepared once and run again for each link with new values.
    StatementHold insert = db.PrepareWriteSQL(1, declaration.InsertSQL());
    for (const TItemLink& link : links.Links()) {
        TLinkRow row{link.idLink, idItem, link.Link};
        declaration.Write(row, *insert, RowStatement::Insert);
        insert->ExecQuery();
    }
}

void ItemSaveLinks(TDB& db, const TLinkTable& links, bool inTransaction, int64_t idItem) {
    TOwnTransaction transaction(db, inTransaction);
    WriteLinkRows(db, links, idItem, /*replace=*/true);
    // Not reached when WriteLinkRows throws, so a failed save is not committed here.
    transaction.commit();
}

}  // namespace kivo
