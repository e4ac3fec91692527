#pragma once
// Writing a whole file so that readers see either the old file or the new one, never a part:
// the bytes go into a private temporary file beside it (mkstemp, so that a file holding secrets is
// never readable by others, not even for a moment), are flushed to disk, get their final mode and
// are renamed over the old file. A failed write leaves the old file as it was and no temporary
// file behind. Thread-safe (no state).

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace kivo {

// False when the file could not be written (the folder must exist).
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions);

}  // namespace kivo
