/*
 * Walks the 64 bits of the source mask and collects the destination bits of the users found by
 * name.
 */
#include "sync/ConvertAccess.h"

#include "items/TUserList.h"

namespace kivo {

TAccessMask ConvertAccess(const TUserList& fromUsers, const TUserList& toUsers, TAccessMask mask) {
    // Taken through the loop, kAllAccess would shrink to the users known to both lists.
    if (mask == 0 || mask == kAllAccess)
        return mask;
    TAccessMask result = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const TAccessMask userBit = TAccessMask(1) << bit;
        if (!(mask & userBit))
            continue;
        const TUser* from = fromUsers.FindMaskUser(userBit);
        if (!from)
            continue;
        if (const TUser* to = toUsers.FindUser(from->Name()))
            result |= to->Mask();
    }
    return result;
}

}  // namespace kivo
