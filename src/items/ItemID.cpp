/*
 * Draws random numbers from one shared 64-bit state and builds and decodes item IDs from them. A
 * draw goes through nextState, which seeds the state if that has not happened yet; the ranged
 * Random64 scales the result, and CreateID puts the kind above the random bits. GetItemType undoes
 * only that last step.
 */
#include "items/ItemID.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

namespace kivo {

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;

std::atomic<uint64_t> randomState{0};
std::once_flag seeded;

uint64_t clockSeed() {
    const auto ticks = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Two programs started in the same tick must still draw different IDs.
    std::random_device device;
    const uint64_t entropy = (uint64_t(device()) << 32) ^ uint64_t(device());
    return ticks ^ entropy;
}

void ensureSeeded() {
    // Concurrent first callers wait here until the seed is stored, so none of them draws from the
    // initial 0.
    std::call_once(seeded, [] { randomState.store(clockSeed(), std::memory_order_relaxed); });
}

// Advances the state atomically and returns the new value.
uint64_t nextState() {
    ensureSeeded();
    uint64_t current = randomState.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        // A failed exchange reloads `current` with the state another thread left, so `next` has to
        // be computed again inside the loop.
        next = current * kMultiplier + 1;
    } while (!randomState.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

}  // namespace

void Randomize64() {
    ensureSeeded();
    randomState.store(clockSeed(), std::memory_order_relaxed);
}

void SetRandom64State(uint64_t state) {
    // Uses up the once flag first; otherwise the next draw would seed and overwrite the given
    // state.
    ensureSeeded();
    randomState.store(state, std::memory_order_relaxed);
}

uint64_t Random64State() {
    ensureSeeded();
    return randomState.load(std::memory_order_relaxed);
}

long double Random64() {
    // 2^64 as a long double; the state fits its 64-bit mantissa exactly on x86-64.
    return static_cast<long double>(nextState()) / 18446744073709551616.0L;
}

uint64_t Random64(uint64_t range) {
    // state / 2^64 * range, truncated, computed without rounding.
    const unsigned __int128 product = static_cast<unsigned __int128>(nextState()) * range;
    // The upper half of the product is its quotient by 2^64: state 2^63 with range 10 gives 5.
    return uint64_t(product >> 64);
}

int32_t GetRandInt() {
    return int32_t(Random64(uint64_t(1) << 31));
}

int64_t GetRandInt64() {
    return int64_t(Random64(0x7FFFFFFFFFFFFFFFULL));
}

int64_t CreateID(TItemType itemType) {
    const uint64_t random = uint64_t(GetRandInt64());
    if (itemType == itNoteTree || itemType == itToDoList)
        return int64_t((uint64_t(itemType) << 24) | (random & 0xFFFFFFULL));
    return int64_t((uint64_t(itemType) << 56) | (random & 0x00FFFFFFFFFFFFFFULL));
}

int32_t CreateID(int32_t min) {
    for (;;) {
        const int32_t value = GetRandInt();
        if (value >= min)
            return value;
    }
}

TItemType GetItemType(int64_t id) {
    const uint64_t bits = uint64_t(id);
    // In a wider ID, bits 24-31 are random and may hold 12 by chance, so only the top byte counts
    // there.
    if ((bits >> 32) == 0) {
        const uint64_t low = (bits >> 24) & 0xFF;
        if (low == itNoteTree || low == itToDoList)
            return TItemType(low);
    }
    return TItemType(bits >> 56);
}

}  // namespace kivo
