#pragma once
// What a named pair (sync/NamedPairs.h) or a command line chooses of a run: its direction, its
// kinds, whether deletions are carried over and private items included; nothing where it says
// nothing. Choices lie over the options under them: the built-in defaults, then the window's
// settings, then a named pair's, then the command line's. Plain value type; thread: any.

#include "items/ItemTypes.h"
#include "sync/SyncDirection.h"
#include "sync/SyncOptions.h"

#include <optional>

namespace kivo {

struct TRunChoices {
    std::optional<TSyncDirection> direction;
    std::optional<TItemTypes> kinds;
    std::optional<bool> allowDelete;
    std::optional<bool> includePrivate;

    // `options` with what is chosen.
    TSyncOptions over(TSyncOptions options) const {
        if (kinds)
            options.SyncItems = *kinds;
        if (allowDelete)
            options.AllowDelete = *allowDelete;
        if (includePrivate)
            options.IncludePrivate = *includePrivate;
        return options;
    }
};

}  // namespace kivo
