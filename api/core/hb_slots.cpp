#include "core/hb_slots.h"

#include <new>

#include "platform/api_lock.h"

namespace {

// The table, under api_lock. Constant-initialised and never destroyed, so
// the heartbeat thread may walk it while the process ends.
struct slot_table {
    hb_chunk *chunks = nullptr;
    hb_slot *free = nullptr;
};
slot_table table;

// Adds a chunk and puts its slots on the free list, first slot first.
bool grow()
{
    auto *c = new (std::nothrow) hb_chunk();
    if (!c)
        return false;
    for (int i = HB_CHUNK_SLOTS - 1; i >= 0; --i) {
        c->slots[i].next_free = table.free;
        table.free = &c->slots[i];
    }
    c->next = table.chunks;
    table.chunks = c;
    return true;
}

} // namespace

hb_slot *hb_slot_alloc()
{
    api_guard lock(api_lock());
    if (!table.free && !grow())
        return nullptr;
    hb_slot *s = table.free;
    table.free = s->next_free;
    s->next_free = nullptr;
    s->rec = nullptr;
    // Nothing of a former record carries over to the new one.
    s->fd_flags.store(0, std::memory_order_relaxed);
    s->timeout.store(0, std::memory_order_relaxed);
    s->timer.store(0, std::memory_order_relaxed);
    s->scHbtTimer.store(0, std::memory_order_relaxed);
    return s;
}

void hb_slot_free(hb_slot *s)
{
    if (!s)
        return;
    api_guard lock(api_lock());
    s->rec = nullptr;
    s->next_free = table.free;
    table.free = s;
}

hb_chunk *hb_chunks()
{
    return table.chunks;
}
