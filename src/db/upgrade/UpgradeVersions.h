#pragma once
// The schema versions the upgrade knows: every version code a database of this program's history
// carries (high four bits major, low four bits minor). A code that is not one of them is refused
// without a write: the chain would run no step for it and call the database current.
//
// Pure data; thread-safe.

#include <QString>
#include <array>

namespace kivo::upgrade {

inline constexpr std::array<int, 17> kKnownVersions = {0x20, 0x22, 0x25, 0x27, 0x30, 0x31, 0x32, 0x35, 0x37,
                                                       0x40, 0x42, 0x45, 0x50, 0x55, 0x58, 0x65, 0x72};

inline bool IsKnownVersion(int version) {
    for (int known : kKnownVersions)
        if (known == version)
            return true;
    return false;
}

// "6.5" for 0x65.
inline QString VersionText(int version) {
    return QString("%1.%2").arg(version >> 4).arg(version & 0xF);
}

}  // namespace kivo::upgrade
