#pragma once
// Liveness of nodes for handles that outlive them. Every node takes a slot and a serial number that no
// node had before; the slot goes back for reuse when the node is freed, the serial never does. A handle
// keeps the slot and the serial, so a later node at the same address (or in the same slot) never reads
// as the one it remembered, whichever engine made it.
#include <atomic>
#include <cstdint>

namespace plat::detail {

struct Life {
    std::atomic<uint64_t> serial{0};  // 0 while the slot is free
    Life* nextFree = nullptr;
};

// Takes a free slot and stamps it with a new serial; thread-safe.
Life* acquireLife();
// Clears the slot's serial, so every handle to its node reads null from now on; thread-safe.
void releaseLife(Life* life);

// A handle that was empty or whose node is gone was dereferenced: a programming error, caught in every
// build instead of reading freed memory. Logs and aborts.
[[noreturn]] void deadHandleUsed(bool wasSet);

}  // namespace plat::detail
