/*
 * Maps a kind of item to the function that synchronises it. The caller must check for nullptr
 * before calling the result.
 */
#include "sync/SyncSteps.h"

#include "sync/CategorySync.h"
#include "sync/ContactSync.h"
#include "sync/TaskSync.h"
#include "sync/ToDoSync.h"
#include "sync/UserSync.h"

namespace kivo {

TSyncStepRoutine SyncStepRoutine(TSyncKindId kind) {
    // Without a default label, a compiler that warns about unhandled enumerators points out a new
    // kind that is missing here.
    switch (kind) {
        case TSyncKindId::Users:
            return &AutoSyncUsers;
        case TSyncKindId::Contacts:
            return &AutoSyncContacts;
        case TSyncKindId::Categories:
            return &AutoSyncCategories;
        case TSyncKindId::Tasks:
            return &AutoSyncTasks;
        case TSyncKindId::ToDos:
            return &AutoSyncToDos;
        // Kinds whose routines are not part of this build yet.
        case TSyncKindId::Mail:
        case TSyncKindId::CollectedAddresses:
        case TSyncKindId::NoteIcons:
        case TSyncKindId::Notes:
        case TSyncKindId::PassEntries:
        case TSyncKindId::Links:
        case TSyncKindId::ThreadParams:
        case TSyncKindId::Templates:
        case TSyncKindId::PGPKeys:
            return nullptr;
    }
    // Reached only by a value that is none of the listed kinds, such as a number cast to
    // TSyncKindId.
    return nullptr;
}

}  // namespace kivo
