#pragma once
// Translation of an item's access mask from the user bits of one database to those of the other,
// by user name: each bit of the source mask is looked up as a user of `fromUsers`, that user's
// namesake in `toUsers` contributes its own bit. Bits without a user, or whose user has no
// namesake, are dropped. 0 (private) and all bits (everybody) are kept as they are.
//
// Thread: the run's thread; the lists are only read.

#include "items/ItemTypes.h"

namespace kivo {

class TUserList;

TAccessMask ConvertAccess(const TUserList& fromUsers, const TUserList& toUsers, TAccessMask mask);

}  // namespace kivo
