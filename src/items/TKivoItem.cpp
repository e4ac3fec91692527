/*
 * Carries out the shared behaviour of an item: guarded changes, walks up the parent chain, link
 * and attachment handling, and the load and store steps. Most content setters here follow one
 * path: test rights and equality, run the before-change hook, assign, then stamp through
 * MarkChanged. The flags set that way decide what Store writes, and loading clears them. Parents
 * are found by ID through the owning list, so a walk ends where a parent is not loaded. The change
 * time remembered at load or store is what later lets a guarded update or StoredRowUnchanged
 * notice another connection's edit.
 */
#include "items/TKivoItem.h"

#include "db/AnsiCodec.h"
#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TKivoItemList.h"
#include "items/TagTextLinks.h"

#include <vector>

namespace kivo {

namespace {

// Parent chains come from databases and may be broken into cycles; walks stop after this many steps.
constexpr int kMaxLevel = 1000;

// An item that names itself as parent counts as top level here, so Parent() answers nothing for it
// instead of returning the same item again and again.
bool isNoParent(int64_t idParent, int64_t idItem) {
    return idParent == 0 || idParent == -1 || idParent == idItem;
}

}  // namespace

TKivoItem::TKivoItem(TKivoItemList& list, TItemType itemType) : FList(&list), FTableKind(itemType) {
    FModified = true;
    FidItem = CreateID(itemType);
    // While FidItem still equals this value, IsStored answers false without a query, unless a
    // store has already set FIsStored.
    FDrawnID = FidItem;
    const bool onServer = list.DB().Descriptor().isServer();
    FReadAccess = onServer ? 0 : kAllAccess;
    FWriteAccess = FReadAccess;
    FidEditor = list.Rights().CurrentUserID;
    FCreated = NowDayCount();
    FLastChanged = FCreated;
    // SetIndex also flags the per-user data, but only when the value differs from the initial 0:
    // the first item of an empty list keeps index 0 and no flag, while one made in a list of 3
    // gets index 3 and a per-user row to write.
    if (HasDisplayIndex(itemType))
        SetIndex(list.Count());
}

TKivoItem::~TKivoItem() = default;

TDB& TKivoItem::DB() const {
    return FList->DB();
}

const TUserRights& TKivoItem::Rights() const {
    return FList->Rights();
}

// ---- Setters ----

void TKivoItem::SetidItem(int64_t value) {
    if (value == FidItem)
        return;
    // The list is told while the item still answers with its old ID. FDrawnID is left alone, so
    // after this the item no longer counts as holding its drawn ID and IsStored has to ask the
    // database.
    FList->RekeyItem(this, value);
    FidItem = value;
}

void TKivoItem::SetStatus(TItemStatus value) {
    if (NetworkReadOnly() || value == Status() || value == isCustom)
        return;
    DoBeforeChange();
    FReadAccess = value == isPrivate ? 0 : kAllAccess;
    MarkChanged();
}

void TKivoItem::SetAccess(TAccessMask value) {
    if (NetworkReadOnly())
        return;
    // For a status read-only item only the read mask is compared, because the write mask will stay
    // 0 whatever is passed in.
    if (value == FReadAccess && (StatusReadOnly() || value == FWriteAccess))
        return;
    DoBeforeChange();
    // SetAccess(6) turns masks 3/3 into 6/6, but read 3 with write 0 into read 6 with write 0.
    // SetAccess(0) on a writable item clears both masks, which leaves it status read-only as well.
    if (!StatusReadOnly())
        FWriteAccess = value;
    FReadAccess = value;
    MarkChanged();
}

void TKivoItem::SetAccessMasks(TAccessMask readAccess, TAccessMask writeAccess) {
    if (NetworkReadOnly() || (readAccess == FReadAccess && writeAccess == FWriteAccess))
        return;
    DoBeforeChange();
    FReadAccess = readAccess;
    FWriteAccess = writeAccess;
    MarkChanged();
}

// Unlike the other mask setters this one does not test NetworkReadOnly, so callers decide whether
// the user may do it. Clearing the state has to invent a write mask: it takes the read mask, or
// the user's own write mask when the item is private. With read 6 and write 0 the item becomes
// 6/6.
void TKivoItem::SetStatusReadOnly(bool value) {
    if (value == StatusReadOnly())
        return;
    DoBeforeChange();
    if (value)
        FWriteAccess = 0;
    else
        FWriteAccess = FReadAccess == 0 ? TAccessMask(Rights().CurrentWriteAccessMask) : FReadAccess;
    MarkChanged();
}

void TKivoItem::SetidParent(int64_t value) {
    if (NetworkReadOnly() || value == FidParent)
        return;
    TKivoItem* newParent = nullptr;
    if (value != 0 && value != -1) {
        newParent = FList->FindItem(value);
        // The walk starts at the new parent and looks for this item above it. A parent ID that is
        // not loaded in the list cannot be tested this way and is accepted as given.
        if (newParent && newParent->HasParent(FidItem))
            return;  // would close a cycle
    }
    // The nested mask setters below run the before-change hook again when they change something,
    // so a single move can call it up to three times.
    DoBeforeChange();
    FidParent = value;
    if (newParent && newParent != this && newParent->Status() != isPublic) {
        SetAccess(newParent->ReadAccess());
        // Needed after SetAccess: a private parent passes on read mask 0, which also zeroes the
        // write mask and would leave the child status read-only. This call then gives it the
        // user's write mask back.
        SetStatusReadOnly(false);
    }
    MarkChanged();
}

void TKivoItem::SetLastChanged(double value) {
    if (value == FLastChanged)
        return;
    DoBeforeChange();
    FLastChanged = value;
    // Sets the flag directly, since MarkChanged would overwrite the time just assigned with the
    // current one.
    FModified = true;
}

// Does not run the before-change hook. A setter must call DoBeforeChange itself, before it
// assigns, so that the hook still sees the old value.
void TKivoItem::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

void TKivoItem::SetIndex(int32_t value) {
    ChangeUserData(FIndex, value);
}

QString TKivoItem::NormalizeTags(const QString& value) {
    QString result = value.trimmed();
    // Semicolons go first so that the blank after them is removed by the next step: " a; b"
    // becomes "a; b", then "a, b", then "a,b".
    result.replace(QLatin1Char(';'), QLatin1Char(','));
    result.replace(QStringLiteral(", "), QStringLiteral(","));
    result.replace(QStringLiteral(",,"), QStringLiteral(","));
    return result;
}

void TKivoItem::SetTags(const QString& value) {
    const QString normal = NormalizeTags(value);
    if (normal == FTags)
        return;
    DoBeforeChange();
    FTags = normal;
    MarkChanged();
}

QString TKivoItem::Tags() const {
    QString shown = FTags;
    shown.replace(QLatin1Char(','), QStringLiteral(", "));
    return shown;
}

// ---- Rights ----

bool TKivoItem::NetworkReadOnly() const {
    const TUserRights& rights = Rights();
    // The tests run from widest right to narrowest. Full access always allows changes, and a user
    // with write mask 0 may change nothing, not even items they edited last.
    if (rights.CurrentFullAccess)
        return false;
    const TAccessMask writeMask = TAccessMask(rights.CurrentWriteAccessMask);
    if (writeMask == 0)
        return true;
    // One shared bit is enough. With user mask 4 and item mask 6 the result is 4, so the item is
    // writable; with item mask 3 it is 0, and then only the user recorded as editor may still
    // change it.
    if ((writeMask & FWriteAccess) != 0)
        return false;
    return FidEditor != rights.CurrentUserID;
}

bool TKivoItem::CanExport(bool IncludePrivate) const {
    return IncludePrivate || FReadAccess != 0;
}

// ---- Tree ----

TKivoItem* TKivoItem::Parent() const {
    const int64_t parentID = GetidParent();
    if (isNoParent(parentID, FidItem))
        return nullptr;
    return FList->FindItem(parentID);
}

bool TKivoItem::HasParent(int64_t AidParent) const {
    const TKivoItem* item = this;
    for (int step = 0; item && step < kMaxLevel; ++step) {
        // The ID is compared before the parent object is looked up, so a direct parent is
        // recognised even when it is not loaded. Ancestors beyond an unloaded one are not seen.
        if (item->GetidParent() == AidParent)
            return true;
        item = item->Parent();
    }
    return false;
}

bool TKivoItem::HasReadOnlyChild() const {
    // Each read-only item walks its own parent chain, so the cost grows with list size times
    // depth. The cheap read-only test comes before the walk for that reason.
    for (int i = 0; i < FList->Count(); ++i) {
        const TKivoItem* item = FList->Get(i);
        if (item != this && item->ReadOnly() && item->HasParent(FidItem))
            return true;
    }
    return false;
}

int TKivoItem::Level() const {
    int level = 0;
    // Counts loaded ancestors only: a root gives 0, and so does an item whose parent is not in the
    // list. A cycle ends at kMaxLevel.
    for (const TKivoItem* parent = Parent(); parent && level < kMaxLevel; parent = parent->Parent())
        ++level;
    return level;
}

QString TKivoItem::GetPath() const {
    // Path(x) = "\" for a root, "" when the parent is not loaded, else Path(parent) + its subject + "\".
    std::vector<const TKivoItem*> ancestors;
    const TKivoItem* item = this;
    while (item->GetidParent() != 0) {
        const TKivoItem* parent = item->Parent();
        // A missing parent or a chain longer than the limit gives an empty path rather than a
        // partial one, so a caller can tell it from the "\" of a root.
        if (!parent || int(ancestors.size()) >= kMaxLevel)
            return {};
        ancestors.push_back(parent);
        item = parent;
    }
    QString path = QStringLiteral("\\");
    // Ancestors were collected from the nearest upwards, so they are joined in reverse. An item in
    // B, which lies in root A, gets "\A\B\"; its own subject is not part of it.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        path += (*it)->Subject() + QLatin1Char('\\');
    return path;
}

QString TKivoItem::Link() const {
    return GetItemLink(DB().DatabaseName(), FList->ItemType(), FidItem, GetidParent());
}

// ---- Hooks ----

void TKivoItem::DoBeforeChange() {
    if (FList->OnBeforeChange)
        FList->OnBeforeChange(*this);
}

void TKivoItem::DoStore() {
    if (FList->OnStore)
        FList->OnStore(*this);
    // Set before any row is written, so code that runs later in the same store already sees the
    // item as stored. Store puts the old value back when the write fails.
    if (FModified)
        FIsStored = true;
}

void TKivoItem::DoDelete() {
    if (FList->OnDelete)
        FList->OnDelete(*this);
}

// ---- Copying ----

void TKivoItem::Assign(const TKivoItem& item, bool FullCopy) {
    if (NetworkReadOnly() && !FullCopy)
        return;
    // Taken as they are (no stamp); a copy is written when they differ.
    if (!FullCopy && (FWriteAccess != item.FWriteAccess || FReadAccess != item.FReadAccess))
        FModified = true;
    // Assigned directly, without SetAccess, so that a copy can take a read mask and a write mask
    // that differ, and no hook or time stamp is involved.
    FWriteAccess = item.FWriteAccess;
    FReadAccess = item.FReadAccess;

    if (!item.FAttachments) {
        if (FAttachments)
            FAttachments->Clear();
    } else if (!(FList->ItemType() == itTask && FidParent != 0)) {
        // An occurrence of a series shares its series' attachments.
        if (TItemAttachments* attachments = Attachments())
            attachments->AssignFrom(*item.FAttachments);
    }

    // Tags() adds blanks after the commas and SetTags removes them again, so equal tags compare
    // equal and stamp nothing. When they differ this stamps the current time and sets Modified,
    // which is why the full-copy block with its times and flags must come after it.
    SetTags(item.Tags());

    if (FullCopy) {
        SetidItem(item.idItem());
        FidParent = item.GetidParent();
        FIndex = item.FIndex;
        // AttachmentNames may have to query the source's database first, hence the cast. It must
        // run before the loaded flag is copied on the next line, because it sets that flag.
        FAttachmentNames = const_cast<TKivoItem&>(item).AttachmentNames();
        FAttNamesLoaded = item.FAttNamesLoaded;
        FCreated = item.FCreated;
        FLastChanged = item.FLastChanged;
        FidEditor = item.FidEditor;
        FModified = item.FModified;
        FUserDataModified = item.FUserDataModified;
    }
}

// ---- Attachments ----

TItemAttachments* TKivoItem::Attachments() {
    // Created on demand and asked for again on each call as long as the list returns nothing, so
    // callers must test the result for null.
    if (!FAttachments)
        FAttachments = FList->CreateAttachmentList(*this);
    return FAttachments.get();
}

QString TKivoItem::AttachmentNames() {
    if (!FAttNamesLoaded)
        UpdateAttachmentNames();
    return FAttachmentNames;
}

void TKivoItem::UpdateAttachmentNames() {
    FAttachmentNames.clear();
    // A task with a parent takes its names from the parent's rows, in line with Assign, which
    // gives such a task no attachments of its own.
    const int64_t owner = (FList->ItemType() == itTask && FidParent != 0) ? FidParent : FidItem;
    TSQL* query = DB().PrepareReadSQL(QStringLiteral("select FileName from AttachmentNameView where idParent=:P0"));
    TSQLCloser closer(query);
    query->SetInt64(0, owner);
    query->ExecQuery();
    QStringList names;
    for (; !query->Eof(); query->Next()) {
        const QString name = query->AsUTF8String(0);
        if (FList->ItemType() == itMessage && name.startsWith(QLatin1String("cid:")))
            continue;  // inline parts of a message body
        names.append(name);
    }
    FAttachmentNames = names.join(QStringLiteral(", "));
    FAttNamesLoaded = true;
}

// ---- Links ----

TLinkTable& TKivoItem::LinksTable() {
    if (!FLinks)
        FLinks = std::make_unique<TLinkTable>();
    return *FLinks;
}

int32_t TKivoItem::AddLink(const QString& link) {
    TLinkTable& links = LinksTable();
    // The same link text reuses its ID, so a text that mentions one target several times needs a
    // single entry.
    const int index = links.IndexOfLink(link);
    if (index >= 0)
        return links.At(index).idLink;
    // The new ID is chosen against both the database and this table, because links added since the
    // last store have no rows yet.
    const int32_t id = NewLinkID(DB(), links);
    links.Add(link, id);
    return id;
}

QString TKivoItem::GetLink(int32_t idLink) {
    if (idLink == 0)
        return {};
    TLinkTable& links = LinksTable();
    int index = links.IndexOfID(idLink);
    if (index < 0) {
        // Merge the stored links in without dropping links added since the last load.
        TLinkTable stored;
        ItemLoadLinks(DB(), stored, FidItem);
        // On an ID held by both, the entry in memory wins. Only missing IDs are added.
        for (const TItemLink& entry : stored.Links())
            if (links.IndexOfID(entry.idLink) < 0)
                links.Add(entry.Link, entry.idLink);
        index = links.IndexOfID(idLink);
        if (index < 0)
            return {};
    }
    return ExpandStoredLink(links.At(index).Link, DB().DatabaseName());
}

int TKivoItem::GetLinkCount() {
    // Counts the rows in the database. Links added in memory but not yet stored are not included.
    return DB().ReadFieldAsInteger(QStringLiteral("select count(idLink) from Links where idItem=:P0"), FidItem);
}

void TKivoItem::LoadLinks() {
    ItemLoadLinks(DB(), LinksTable(), FidItem);
}

void TKivoItem::StoreLinks(bool isNew) {
    // A table that was never created (not loaded, added to or cleared) cannot have changed: the
    // stored rows stay, so formatted texts keep resolving their link IDs.
    if (!FLinks)
        return;
    const QString dbName = DB().DatabaseName();
    TLinkTable stored;
    // The short form goes only into this temporary table, so the links in memory keep their text
    // and IDs. GetLink passes entries through ExpandStoredLink on the way out.
    for (const TItemLink& link : FLinks->Links())
        stored.Add(ShortLinkForDB(link.Link, dbName), link.idLink);
    try {
        // For an existing item the old rows are replaced by the whole table, so a table holding
        // only some of the stored links would drop the others. A new item has no rows to remove.
        WriteLinkRows(DB(), stored, FidItem, /*replace=*/!isNew);
    } catch (const EDatabaseError& error) {
        throw namingItem(error);
    }
}

QString TKivoItem::CollapseHTMLLinks(const QString& html) {
    if (!html.toLower().contains(QLatin1String("kivo://")))
        return html;
    // AddLink puts each target into the link table as the text is rewritten, so this has to happen
    // before StoreLinks for the IDs in the text to have rows.
    return RewriteTagTextLinks(
        html, [this](const QString& target) { return IsKivoURL(target) ? QString::number(AddLink(target)) : target; });
}

QString TKivoItem::ExpandHTMLLinks(const QString& html) {
    if (!html.toLower().contains(QLatin1String("<a href=")))
        return html;
    return RewriteTagTextLinks(html, [this](const QString& target) {
        bool ok = false;
        const int32_t id = target.toInt(&ok);
        // A target that is not a number becomes ID 0, for which GetLink returns nothing, and the
        // target is kept. "12" is replaced by link 12 if there is one, while a web address stays
        // as it is.
        const QString link = GetLink(ok ? id : 0);
        return link.isEmpty() ? target : link;
    });
}

QString TKivoItem::SubjectHTML() {
    if (!FSubjectHTMLLinksLoaded && FSubjectHTML.contains(QLatin1String("<a href")))
        FSubjectHTML = ExpandHTMLLinks(FSubjectHTML);
    // Set even when the title has no links, so the text is searched once and later calls return it
    // directly.
    FSubjectHTMLLinksLoaded = true;
    return FSubjectHTML;
}

void TKivoItem::GetReferencesItemsID(QStringList& IDs) {
    // The result joins two queries, incoming links first and then outgoing ones. Nothing removes
    // duplicates: an item that links to this one and is linked from it appears twice.
    IDs.clear();
    const QString prefix = QStringLiteral("/%1/%2").arg(LinkWordOfItemType(FList->ItemType())).arg(FidItem);
    QString pattern = prefix + QLatin1Char('%');
    TSQL* query = DB().PrepareReadSQL(QStringLiteral("select idItem,Link from Links where Link like :P0"));
    {
        TSQLCloser closer(query);
        if (DB().Enciphered()) {
            // Only whole cipher blocks of a prefix match the start of an enciphered value; a note
            // link may go on with a tab ID, so its pattern is cut to whole blocks.
            if (FList->ItemType() == itNote)
                pattern = pattern.left((pattern.size() / 16) * 16) + QLatin1Char('%');
            QByteArray bytes = toAnsi(pattern);
            // The last byte, the "%", is left out of the enciphering so that LIKE still reads it
            // as a wildcard. The length would otherwise cover it.
            DB().EncodeBuffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size() - 1);
            query->SetRawBytes(0, bytes);
        } else {
            query->SetString(0, pattern);
        }
        query->ExecQuery();
        for (; !query->Eof(); query->Next()) {
            // The pattern also matches longer IDs ("/tasks/12" finds "/tasks/123"): keep exact ones.
            const QString link = query->AsString(1);
            if (link == prefix || link.startsWith(prefix + QLatin1Char('/')))
                IDs.append(QString::number(query->AsInt64(0)));
        }
    }
    TSQL* own = DB().PrepareReadSQL(QStringLiteral("select Link from Links where idItem=:P0"));
    TSQLCloser closer(own);
    own->SetInt64(0, FidItem);
    own->ExecQuery();
    for (; !own->Eof(); own->Next()) {
        // Links that do not yield an item ID give 0 and are left out.
        const int64_t target = URLExtactItemID(own->AsString(0));
        if (target != 0)
            IDs.append(QString::number(target));
    }
}

// ---- Existence and store ----

bool TKivoItem::IsStored() {
    // Only a positive answer is kept. An item not found is looked up again on the next call, since
    // another connection may have inserted it meanwhile.
    if (FIsStored)
        return true;
    if (HoldsDrawnID())
        return false;
    const TItemKindInfo& kind = ItemKindInfo(FTableKind);
    if (kind.EditView.isEmpty() || kind.IdColumn.isEmpty())
        return false;
    const QString sql = QStringLiteral("select %1 from %2 where %1=:P0").arg(kind.IdColumn, kind.EditView);
    FIsStored = DB().ReadFieldAsInt64(sql, FidItem) == FidItem;
    return FIsStored;
}

QString TKivoItem::DescribeForError() const {
    QString text = ItemTypeName(FList->ItemType()) + QLatin1Char(' ') + QString::number(FidItem);
    // The subject is cut to 80 characters to keep the message readable.
    if (!FSubject.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(FSubject.left(80));
    return text;
}

EDatabaseError TKivoItem::namingItem(const EDatabaseError& error) const {
    return error.withMessage(error.message() + QStringLiteral("\nItem: ") + DescribeForError());
}

void TKivoItem::ExecuteNamingItem(TSQL& statement) {
    try {
        statement.ExecQuery();
    } catch (const EDatabaseError& error) {
        throw namingItem(error);
    }
}

const ItemRow& TKivoItem::Row() const {
    return FList->Row();
}

void TKivoItem::LoadFromQuery(TSQL& query) {
    Row().Read(*this, query);
    // Cleared after the read, because filling the fields must not leave the item marked as
    // changed.
    FModified = false;
    FUserDataModified = false;
    // Relies on both the time and the NULL marks that Read has just filled in, so it cannot move
    // above it.
    noteStoredChangeTime();
    FChangedElsewhere = false;
}

void TKivoItem::noteStoredChangeTime() {
    // A NULL column is written as NULL again while the value still reads as NULL (RowNulls).
    FStoredChangeTime = FLastChanged;
    // A NULL time reads as 0, so the value alone cannot tell the two apart; the NULL mark decides
    // which one the guard must compare with.
    FStoredChangeTimeNull = FLastChanged == 0 && FRowNulls.Test(Row().IndexOf(u"LastChanged"));
    FKnowsStoredChangeTime = true;
}

void TKivoItem::BindStoredChangeTime(TSQL& statement, int param) const {
    if (FStoredChangeTimeNull)
        statement.SetNull(param);
    else
        statement.SetDateTime(param, FStoredChangeTime);
}

bool TKivoItem::StoredRowUnchanged() {
    // Answers true whenever there is nothing to compare: no remembered time, a row not known to
    // exist, or a kind without a view, ID column or LastChanged column. True therefore means "no
    // change found", not "verified equal".
    if (!FKnowsStoredChangeTime || !KnownStored())
        return true;
    const TItemKindInfo& kind = ItemKindInfo(FTableKind);
    if (kind.EditView.isEmpty() || kind.IdColumn.isEmpty() || Row().IndexOf(u"LastChanged") < 0)
        return true;
    TSQL* query = DB().PrepareReadSQL(
        QStringLiteral("select LastChanged from %1 where %2=:P0").arg(kind.EditView, kind.IdColumn));
    TSQLCloser closer(query);
    query->SetInt64(0, FidItem);
    query->ExecQuery();
    // NULL matches only a remembered NULL, and times must be exactly equal. Loaded with 45000.5
    // and now holding 45000.75, the row counts as changed.
    if (query->Eof() || (query->IsNull(0) ? FStoredChangeTimeNull : query->AsDateTime(0) == FStoredChangeTime))
        return true;
    FChangedElsewhere = true;
    return false;
}

// ---- The shared columns ----

ItemRow TKivoItem::DeclareRow(TItemType kind, const QString& userDataView, std::initializer_list<ItemRowPart> parts) {
    const TItemKindInfo& names = ItemKindInfo(kind);
    ItemRowEntry key = ItemColumn::Custom<TKivoItem>(
        {names.IdColumn}, RowRole::Key,
        [](TKivoItem& item, ItemColumn::Cells cells) { item.SetidItem(cells[0].AsInt64()); },
        [](TKivoItem& item, ItemColumn::Values values) { values[0].SetInt64(item.FidItem); });
    // A load table with an alias ("ContactFullView C") names the ID column through it.
    const QString alias = names.FullView.section(QLatin1Char(' '), 1, 1);
    if (!alias.isEmpty())
        key.SelectAs = alias + QLatin1Char('.') + names.IdColumn;
    // The key is put in before the kind's parts, which keeps it first in the select list.
    ItemRowPart joined{std::move(key)};
    for (const ItemRowPart& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return ItemRow(&TKivoItem::FRowNulls, {.Table = names.EditView, .UserDataTable = userDataView}, {joined});
}

ItemRowEntry TKivoItem::CreatedColumn() {
    return ItemColumn::DateTime("Created", &TKivoItem::FCreated);
}

ItemRowEntry TKivoItem::LastChangedColumn() {
    return ItemColumn::DateTime("LastChanged", &TKivoItem::FLastChanged);
}

ItemRowEntry TKivoItem::EditorColumn() {
    return ItemColumn::Int16("idEditor", &TKivoItem::FidEditor, RowRole::ReadOnly);
}

ItemRowPart TKivoItem::AccessColumns() {
    return {ItemColumn::AccessMask("ReadAccess", &TKivoItem::FReadAccess),
            ItemColumn::AccessMask("WriteAccess", &TKivoItem::FWriteAccess)};
}

ItemRowEntry TKivoItem::TagsColumn() {
    return ItemColumn::Utf8("Tags", &TKivoItem::FTags);
}

ItemRowEntry TKivoItem::ParentColumn(TItemType kind) {
    ItemRowEntry entry = ItemColumn::Int64("idParent", &TKivoItem::FidParent);
    // The field is the same for every kind, but the column name is taken from the kind's own table
    // information.
    entry.Columns = QStringList{ItemKindInfo(kind).ParentColumn};
    return entry;
}

void TKivoItem::storeUserData(RowStatement which) {
    StatementHold statement = DB().PrepareWriteSQL(1, Row().SQL(which));
    Row().Write(*this, *statement, which);
    ExecuteNamingItem(*statement);
    // An update that touches no row means this user has no row for the item yet, so one is
    // inserted. The second call passes UserDataInsert, so it cannot recurse further.
    if (which == RowStatement::UserDataUpdate && statement->RowsAffected() == 0 && !Row().UserDataInsertSQL().isEmpty())
        storeUserData(RowStatement::UserDataInsert);
}

void TKivoItem::StoreDependents(bool InTransaction) {
    // Tests the field instead of calling Attachments(), which would create a list merely to store
    // nothing.
    if (FAttachments)
        FAttachments->Store(InTransaction);
}

void TKivoItem::Store(bool InTransaction) {
    if (!FModified && !FUserDataModified && !HasKindChanges())
        return;
    // The statements come from the list's row unless the class declares its own, so an item of
    // another kind could be written to the wrong table. Refusing happens before any hook or flag
    // change.
    if (FTableKind != FList->ItemType())
        throw EKivoError(QStringLiteral("A %1 is written through a list of its own kind, not a list of %2s.")
                             .arg(ItemTypeName(FTableKind), ItemTypeName(FList->ItemType())));
    FChangedElsewhere = false;
    // Saved before IsStored and DoStore, both of which can set FIsStored. After a failure the item
    // returns to what was known before, and the next store decides between insert and update
    // afresh.
    const bool wasStored = FIsStored;
    const bool wasModified = FModified;
    const bool wasUserDataModified = FUserDataModified;
    const bool isNew = FModified && !IsStored();
    const ItemRow& row = Row();
    // A guard needs a remembered time to compare with and an existing row to compare it to, so new
    // items and items that were never loaded or stored are written without one.
    const bool guarded = FList->GuardsConcurrentEdits() && FKnowsStoredChangeTime && !isNew &&
                         !row.IfUnchangedSQL(RowStatement::Update).isEmpty();
    DoStore();
    try {
        TOwnTransaction transaction(DB(), InTransaction);
        if (FModified) {
            const QString& sqlText = isNew ? row.InsertSQL() : guarded ? row.IfUnchangedSQL(RowStatement::Update) : row.UpdateSQL();
            if (sqlText.isEmpty())
                throw EKivoError(
                    QStringLiteral("Storing a %1 is not supported here").arg(ItemTypeName(FList->ItemType())));
            StatementHold statement = DB().PrepareWriteSQL(1, sqlText);
            row.Write(*this, *statement, isNew ? RowStatement::Insert : RowStatement::Update);
            if (guarded)
                BindStoredChangeTime(*statement, row.UnchangedParam(RowStatement::Update));
            ExecuteNamingItem(*statement);
            if (guarded && statement->RowsAffected() == 0) {
                // Changed (or deleted) by another connection since the load: its version stays.
                FIsStored = wasStored;
                FChangedElsewhere = true;
                transaction.commit();  // nothing of this item was written; a caller's transaction goes on
                return;
            }
            OnRecordWritten(isNew);
            StoreLinks(isNew);
            FModified = false;
        }
        if (FUserDataModified) {
            // A row just inserted under the ID drawn for this item has no per-user row yet.
            const bool freshRow = isNew && HoldsDrawnID();
            if (freshRow && !row.UserDataInsertSQL().isEmpty())
                storeUserData(RowStatement::UserDataInsert);
            else if (!row.UserDataUpdateSQL().isEmpty())
                storeUserData(RowStatement::UserDataUpdate);
            FUserDataModified = false;
        }
        // Passes true in both cases, since a transaction is open by now, whether the caller's or
        // the one started above.
        StoreDependents(/*InTransaction=*/true);
        transaction.commit();
        // Uses the saved flag because FModified has been cleared by now. A store of per-user data
        // alone leaves the row's LastChanged untouched, so the remembered time stays valid.
        if (wasModified)
            noteStoredChangeTime();
    } catch (...) {
        // Nothing of this store is lasting: a later store must write it all again (and insert a new row).
        FIsStored = wasStored;
        FModified = wasModified;
        FUserDataModified = wasUserDataModified;
        throw;
    }
}

}  // namespace kivo
