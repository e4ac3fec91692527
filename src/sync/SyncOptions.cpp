/*
 * Builds a run's options from stored settings; ForceDelete is not set here and keeps its default,
 * false.
 */
#include "sync/SyncOptions.h"

#include "shell/Settings.h"

namespace kivo {

TSyncOptions SyncOptionsFromSettings(const TSettings& settings) {
    TSyncOptions options;
    options.SyncItems = TItemTypes(static_cast<uint16_t>(settings.SyncItems));
    options.AllowDelete = settings.AllowDelete;
    options.IncludePrivate = settings.IncludePrivate;
    return options;
}

}  // namespace kivo
