#pragma once
// The options of a test run that takes only some kinds: users, links, thread parameters,
// templates and PGP keys always take part; categories come with tasks or to-dos, contact and
// group fields with contacts, to-do lists and to-do fields with to-dos. OptionsFor({}) runs the
// users and those alone.

#include "sync/SyncOptions.h"

namespace kivo::test {

inline TSyncOptions OptionsFor(TItemTypes kinds, bool allowDelete = true, bool includePrivate = true) {
    TSyncOptions options;
    options.SyncItems = kinds;
    options.AllowDelete = allowDelete;
    options.IncludePrivate = includePrivate;
    return options;
}

}  // namespace kivo::test
