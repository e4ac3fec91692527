#pragma once
// TTreeInfo: a named, coloured container of a tree of items: a to-do list (the to-dos it holds
// name it in their list column) or a note tree. Its ID is a 32-bit tree ID; its name is the item's
// Subject. The colour is content; the selected item and the display position are the connected
// user's own values (per-user rows), which change without a stamp.
//
// Ownership: belongs to its TTreeInfoList. Errors: EDatabaseError from the SQL (Store as
// TKivoItem). Thread: the list's TDB thread.

#include "items/TKivoItem.h"

#include <cstdint>

namespace kivo {

class TTreeInfoList;
struct TreeInfoNames;

class TTreeInfo : public TKivoItem {
public:
    // The platform's colour value for "no colour", which a new container has.
    static constexpr int32_t kNoColor = 0x1FFFFFFF;

    TTreeInfo(TTreeInfoList& list, TItemType itemType);

    int32_t idTree() const { return int32_t(FidItem); }
    const QString& Name() const { return FSubject; }
    void SetName(const QString& value);
    int32_t Color() const { return FColor; }
    void SetColor(int32_t value);
    // The item selected in the container (per user).
    int64_t SelectedItem() const { return FSelectedItem; }
    void SetSelectedItem(int64_t value);

    // Takes the name and colour of `tree`, then the shared item part (TKivoItem::Assign). Nothing
    // on a network-read-only container unless FullCopy. Without FullCopy the copy is marked
    // modified when the name, colour or masks differ; the caller sets LastChanged.
    void Assign(const TTreeInfo& tree, bool FullCopy);

    QString GetFullText() const override { return FSubject; }
    void LoadFromQuery(TSQL& query) override;

    // The declaration of the containers of `kind` named by `names`: the shared item columns
    // (LastChanged, the editor, the access masks), the name and the colour, and the connected
    // user's selected item and position in the kind's per-user view.
    static ItemRow DeclareTreeRow(TItemType kind, const TreeInfoNames& names);

private:
    int32_t FColor = kNoColor;
    int64_t FSelectedItem = 0;
};

}  // namespace kivo
