#pragma once
// The folders of the person's own files that hold what others must not read (run logs, locks of
// runs, named pairs and their remembered passwords). Thread-safe (no state).

#include <QString>

namespace kivo {

// Makes `path` a folder only its owner may enter: created (0700) when missing, and the folders
// above it too (0700, as the person's other such folders are; existing ones are left as they are).
// An existing `path` must be a real folder of this user, and loses the rights of others. Returns
// why it cannot be, or "".
QString MakePrivateFolder(const QString& path);

// The system's text of an errno value.
QString SystemErrorText(int error);

}  // namespace kivo
