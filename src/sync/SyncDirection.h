#pragma once
// The direction of a run and the two sides it writes. A direction is a set of two bits: dirTo2
// lets changes, new items and deletions be written into the second database, dirTo1 into the
// first. 1 is ">>" (first to second only), 2 is "<<" (second to first only), 3 both ways.

#include <cstdint>

namespace kivo {

using TSyncDirection = uint8_t;

constexpr TSyncDirection dirTo2 = 1;
constexpr TSyncDirection dirTo1 = 2;
constexpr TSyncDirection dirBoth = dirTo2 | dirTo1;

// One of the two databases of a run. DB1 is the first one named, DB2 the second.
enum class TSyncSide : uint8_t { DB1 = 0, DB2 = 1 };

constexpr TSyncSide otherSide(TSyncSide side) {
    return side == TSyncSide::DB1 ? TSyncSide::DB2 : TSyncSide::DB1;
}
constexpr int sideIndex(TSyncSide side) {
    return side == TSyncSide::DB1 ? 0 : 1;
}

// Whether a run in `direction` may write into `side`.
constexpr bool mayWriteTo(TSyncDirection direction, TSyncSide side) {
    return (direction & (side == TSyncSide::DB1 ? dirTo1 : dirTo2)) != 0;
}

constexpr bool isValidDirection(int direction) {
    return direction >= 1 && direction <= 3;
}

}  // namespace kivo
