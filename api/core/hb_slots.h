// The heartbeat slot table: what the heartbeat tick reads of every
// descriptor record (its flags and countdowns), kept apart from the records
// in a dense table. A descriptor record is about 12 KB; walking thousands of
// them once a second costs a cache and TLB miss each, while the slots of
// 10,000 records fit in a few hundred KB read in order.
#pragma once

#include <atomic>
#include <cstdint>

struct fd_record;

// The heartbeat part of one descriptor record. The four counters are read
// and written without api_lock by the calls that work on the record; rec and
// next_free only under api_lock.
struct hb_slot {
    std::atomic<uint32_t> fd_flags;   // FD_* bits of the record
    std::atomic<int32_t> timeout;     // heartbeat period, seconds
    std::atomic<int32_t> timer;       // seconds to the next client heartbeat
    std::atomic<int32_t> scHbtTimer;  // seconds of server silence left
    // The record while it is on str_list (set by fd_link, cleared by
    // fd_unlink); null while it is not, and while the slot is free.
    fd_record *rec;
    hb_slot *next_free;  // the next free slot while this one is free
};

// Restarts the heartbeat countdown: the next client heartbeat is due a whole
// period from now. The countdowns are plain counters that publish nothing
// else, so relaxed order is enough.
inline void hb_restart_timer(hb_slot *s)
{
    s->timer.store(s->timeout.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// Restarts the silence countdown: the server has two periods to say
// something.
inline void hb_restart_silence(hb_slot *s)
{
    s->scHbtTimer.store(2 * s->timeout.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

constexpr int HB_CHUNK_SLOTS = 256;

// Slots come in chunks, allocated as the table grows and never moved or
// freed: a record's pointer to its slot stays valid while other records come
// and go.
struct hb_chunk {
    hb_slot slots[HB_CHUNK_SLOTS];
    hb_chunk *next;  // the chunk allocated before this one, or null
};

// A slot for a new record, every field zero, taken from the free list (the
// table grows by a chunk when none is free). Null when the table cannot grow
// for want of memory. Takes api_lock.
hb_slot *hb_slot_alloc();

// Puts s back on the free list; its record is no longer reachable through
// it. Null does nothing. Takes api_lock.
void hb_slot_free(hb_slot *s);

// The newest chunk of the table, null while there is none; the others
// follow through next (read under api_lock).
hb_chunk *hb_chunks();
