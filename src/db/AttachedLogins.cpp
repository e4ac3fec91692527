#include "db/AttachedLogins.h"

#include "db/FirebirdClient.h"

#include <ibase.h>
#include <vector>

namespace kivo {

namespace {

// The number of isc_info_user_names entries in a database information answer; -1 when the
// buffer was too small.
int countUserNames(const std::vector<unsigned char>& buffer) {
    int count = 0;
    size_t p = 0;
    while (p < buffer.size()) {
        const unsigned char item = buffer[p++];
        if (item == isc_info_end)
            return count;
        if (item == isc_info_truncated)
            return -1;
        if (p + 2 > buffer.size())
            return -1;
        const unsigned length = unsigned(buffer[p]) | (unsigned(buffer[p + 1]) << 8);
        p += 2 + length;
        if (item == isc_info_user_names)
            ++count;
    }
    return -1;
}

}  // namespace

int AttachedLoginCount(const QString& serverDescriptor, const QByteArray& login, const QByteArray& password) {
    FirebirdConnection probe;
    probe.attach(serverDescriptor, login, password, /*embedded=*/false);
    const ConnectionInUse use(probe);
    const unsigned char items[] = {isc_info_user_names, isc_info_end};
    for (size_t size = 16 * 1024;; size *= 4) {
        std::vector<unsigned char> buffer(size, 0);
        fb::checked([&](fb::Status* s) {
            probe.attachment()->getInfo(s, sizeof items, items, unsigned(buffer.size()), buffer.data());
        });
        const int count = countUserNames(buffer);
        if (count >= 0) {
            probe.detach();
            // The probe's own attachment is in the list when the server lists anything at all.
            return count > 0 ? count - 1 : 0;
        }
        if (size > 16 * 1024 * 1024)
            throw EDatabaseError("The list of attached users is too long.");
    }
}

}  // namespace kivo
