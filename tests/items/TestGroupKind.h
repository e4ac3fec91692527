#pragma once
// A small item kind for the tests of the item base: contact groups reduced to subject, a
// formatted subject (kept in the FieldsData column), tags, parent, masks, and the per-user index
// and expanded state. It follows the stored statements of contact groups, so it exercises the
// real views, triggers and trash of the schema.

#include "items/TKivoItem.h"
#include "items/TKivoItemList.h"

namespace kivo::test {

class TTestGroup : public TKivoItem {
public:
    explicit TTestGroup(TKivoItemList& list);

    void SetSubject(const QString& value) { ChangeContent(FSubject, value); }
    // The formatted subject as the user sees it (full links).
    void SetSubjectHTMLText(const QString& value);
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool value) { ChangeUserData(FExpanded, value); }

    QString GetFullText() const override { return FSubject; }

    // The protected link helpers, for the tests.
    QString Collapse(const QString& html) { return CollapseHTMLLinks(html); }
    QString Expand(const QString& html) { return ExpandHTMLLinks(html); }
    // Loads place parents without checks; tests build broken trees this way.
    void SetParentPlain(int64_t value) { FidParent = value; }
    // The formatted subject as held (collapsed while the links are not expanded).
    const QString& HeldSubjectHTML() const { return FSubjectHTML; }

    // The kind's row: the shared columns, the subject, the formatted subject in FieldsData (its
    // links collapsed, FieldsData2 NULL), the parent and the per-user index and expanded state.
    static const ItemRow& DeclaredRow();

private:
    bool FExpanded = false;
};

class TTestGroupList : public TKivoItemList {
public:
    TTestGroupList(TDB& db, const TUserRights& rights);

    TTestGroup* Group(int index) const { return static_cast<TTestGroup*>(Get(index)); }
    TTestGroup* FindGroup(int64_t id) const { return static_cast<TTestGroup*>(FindItem(id)); }

    TTestGroup* AddNew() override;
};

}  // namespace kivo::test
