#pragma once
// The words that name the kinds a run may take part in, as the command line's --kinds and the
// named pairs (sync/NamedPairs.h) write them: those of the kinds the options offer (the table of
// kinds, sync/SyncKinds.h): contacts, notes, tasks, todos, mail, passwords. Thread: any.

#include "items/ItemTypes.h"

#include <QString>
#include <QStringList>

namespace kivo {

// The words, in the order of their bits.
QStringList SyncKindWords();

// "contacts,notes,…" (any order, any case, blanks allowed, empty for none) into the kinds of a run.
// False, with the first word that names no kind in `unknownWord`, when there is one.
[[nodiscard]] bool ParseSyncKindWords(const QString& list, TItemTypes& kinds, QString& unknownWord);

// The words of the kinds in `kinds` that the options offer, in their order: "contacts, notes".
QString SyncKindWordList(TItemTypes kinds);

}  // namespace kivo
