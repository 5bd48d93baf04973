// The process-wide descriptor list and the association tables of each
// descriptor.
#pragma once

#include <utility>

#include "core/records.h"

// Every open descriptor record, newest first.
extern list_node str_list;

// Bucket of an identifier: (id as unsigned 32-bit >> 1) modulo 101.
inline int cl_bucket(int32_t id) { return static_cast<int>((static_cast<uint32_t>(id) >> 1) % CL_BUCKETS); }

// Takes the next value of the process-wide cluster counter. The caller
// holds api_lock, under which taking and increasing are one step.
int32_t cluster_counter_take();

// Sets up the list heads of a new descriptor record.
void fd_record_init_lists(fd_record *d);

// The open descriptor numbered fd; null with C_BADFD stored and the
// library errno EBADF when there is none. The record is valid only while
// the caller holds a pin on it (see below) or api_lock.
fd_record *find_fd_rec(int fd);

// ---- pinning -------------------------------------------------------------
// A pinned record, its connection, TLS object, lock and socket number stay
// valid until the pin is let go, even when another thread closes the
// descriptor meanwhile: the close only unlinks it and shuts its connection
// down, so the pinned user's reads and writes fail with EBADF. Every call
// that works on a descriptor pins it for its whole duration.

// Adds a holder to d. d must be linked (with api_lock held) or pinned.
void fd_record_hold(fd_record *d);

// Lets go of one holder; the last one runs d's release routine.
void fd_record_drop(fd_record *d);

struct fd_pin {
    fd_record *rec = nullptr;

    fd_pin() = default;
    explicit fd_pin(fd_record *d) : rec(d) { if (d) fd_record_hold(d); }
    fd_pin(const fd_pin &o) : fd_pin(o.rec) {}
    fd_pin(fd_pin &&o) noexcept : rec(o.rec) { o.rec = nullptr; }
    fd_pin &operator=(fd_pin o) noexcept { std::swap(rec, o.rec); return *this; }
    ~fd_pin() { if (rec) fd_record_drop(rec); }

    fd_record *get() const { return rec; }
    fd_record *operator->() const { return rec; }
    explicit operator bool() const { return rec != nullptr; }
};

// The open descriptor numbered fd, pinned; an empty pin with C_BADFD stored
// and the library errno EBADF when there is none.
fd_pin find_fd_pinned(int fd);

// The same for a caller that already holds api_lock (and goes on holding it
// for more work on the record).
fd_pin find_fd_pinned_held(int fd);

// The record of connection conn. The caller holds the record that conn is
// part of, so while that record (conn's owner) is on str_list it is the
// answer and needs no pin of its own; otherwise it is the open descriptor
// numbered like the connection's socket, pinned into `found`. Null with
// C_BADFD stored and the library errno EBADF when there is none.
fd_record *conn_record(remote_conn *conn, fd_pin &found);

// Links a new record at the front of str_list; the list holds it from now
// on.
void fd_link(fd_record *d);

// Takes d off str_list and lets go of the list's hold, under api_lock; the
// caller holds a pin, so d stays valid. False when d was no longer linked
// (another close took it first).
bool fd_unlink(fd_record *d);

// True while d is on str_list (call under api_lock).
inline bool fd_is_linked(const fd_record *d) { return d->str_list.head == &str_list; }

// The same without api_lock: true while d is on str_list, as of the moment
// it is read (a close on another thread may take it off right after).
inline bool fd_is_listed(const fd_record *d) { return d->listed.load(std::memory_order_acquire); }

// The newest cluster of d with this sao_id / aseid, or null.
cluster *find_appcl(fd_record *d, int32_t sao_id);
cluster *find_libcl(fd_record *d, int32_t aseid);
// The same for a caller that already holds api_lock.
cluster *find_appcl_held(fd_record *d, int32_t sao_id);
cluster *find_libcl_held(fd_record *d, int32_t aseid);

// A new cluster, all zero and linked nowhere, or null when there is no
// memory; and the end of one that is linked nowhere (both under api_lock).
// The last cluster ended is kept for the next one made: a request and its
// reply make and end one each, so a round trip need not go to the heap.
cluster *new_cluster_held();
void delete_cluster_held(cluster *c);

// Links a new cluster, whose ids are set, into both tables of d (call
// under api_lock).
void link_cluster_held(fd_record *d, cluster *c);

// Unlinks and frees c when it is among the associations of d and d is
// open; otherwise does nothing (c may have been freed meanwhile: it is
// only compared, never read, until it is found).
void free_cluster(fd_record *d, cluster *c);

// Unlinks and frees c, which the caller has just found among a descriptor's
// clusters without letting go of api_lock since (call under api_lock).
// Unlike free_cluster it does not search the descriptor's tables, nor ask
// whether the descriptor is still open.
void free_found_cluster(cluster *c);

// True when d has any cluster (call under api_lock).
bool has_clusters(fd_record *d);
