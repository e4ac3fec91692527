#pragma once
// Item IDs and the random numbers they are drawn from.
//
// An item ID is a signed 64-bit integer whose top byte (bits 56-63) holds the item's kind and
// whose low 56 bits are random. Note trees and to-do lists live in 32-bit columns: their ID is the
// kind shifted left by 24 plus 24 random bits, positive and below 2^31. ID 0 means none.
//
// The generator is one process-wide 64-bit state advanced as
//     state := state * 6364136223846793005 + 1   (mod 2^64)
// and read as state / 2^64. It is seeded once, when the program starts, from the high-resolution
// clock. The state is updated atomically, so concurrent callers never receive the same draw, but
// the sequence is only reproducible from one thread.

#include "items/ItemTypes.h"

#include <cstdint>

namespace kivo {

// Seeds the state from the high-resolution clock (done once automatically before the first draw).
void Randomize64();
// Sets the state to a known value; for tests that check the generator's sequence.
void SetRandom64State(uint64_t state);
uint64_t Random64State();

// A number in [0, 1): the advanced state divided by 2^64.
long double Random64();
// A number in [0, range): the truncation of Random64() * range, range taken as unsigned. Computed
// exactly, so the result is always below range; 0 for a range of 0.
uint64_t Random64(uint64_t range);

// [0, 2^31)
int32_t GetRandInt();
// [0, 2^63 - 1)
int64_t GetRandInt64();

// A new ID for an item of this kind (see above).
int64_t CreateID(TItemType itemType);
// A random 32-bit key not below `min` (database IDs, field, category and template IDs). `min`
// must be below 2^31.
int32_t CreateID(int32_t min);

// The kind an ID was made for: a positive 32-bit ID whose bits 24-31 hold 12 or 13 is a note tree
// or to-do list; otherwise the top byte. IDs made elsewhere without this layout yield whatever
// their top byte holds, which may be outside the known kinds (check with IsKnownItemType); callers
// that need a definite kind for IDs <= 0 use their list's kind.
TItemType GetItemType(int64_t id);

}  // namespace kivo
