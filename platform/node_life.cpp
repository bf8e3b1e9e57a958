#include "platform/node_life.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/log.h"

namespace plat::detail {

namespace {

// Slots live in chunks that are never freed: a handle may read its slot long after the node, the
// engine, or the test that made them are gone.
struct LifeTable {
    static constexpr size_t kChunk = 4096;
    std::mutex mutex;
    std::vector<std::unique_ptr<Life[]>> chunks;
    size_t usedInLast = kChunk;
    Life* freeList = nullptr;
    uint64_t nextSerial = 1;
};

LifeTable& table() {
    static auto* t = new LifeTable;  // never destroyed: nodes of static registries die after main
    return *t;
}

}  // namespace

Life* acquireLife() {
    LifeTable& t = table();
    std::lock_guard lock(t.mutex);
    Life* life = t.freeList;
    if (life) {
        t.freeList = life->nextFree;
    } else {
        if (t.usedInLast == LifeTable::kChunk) {
            t.chunks.push_back(std::make_unique<Life[]>(LifeTable::kChunk));
            t.usedInLast = 0;
        }
        life = &t.chunks.back()[t.usedInLast++];
    }
    life->nextFree = nullptr;
    life->serial.store(t.nextSerial++, std::memory_order_relaxed);
    return life;
}

void releaseLife(Life* life) {
    LifeTable& t = table();
    std::lock_guard lock(t.mutex);
    life->serial.store(0, std::memory_order_relaxed);
    life->nextFree = t.freeList;
    t.freeList = life;
}

void deadHandleUsed(bool wasSet) {
    log().critical(wasSet ? "a node handle was used after its node was destroyed"
                          : "an empty node handle was used");
    log().flush();
    std::abort();
}

}  // namespace plat::detail
