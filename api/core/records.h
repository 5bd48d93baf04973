// The library's own records: the control part of a message, the server
// connection, the descriptor record and the association (cluster).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "core/conn_stats.h"
#include "core/hb_slots.h"
#include "core/list_node.h"
#include "platform/word_lock.h"
#include "ubix.h"

struct ssl_st;

// Control part of every message between library and server (28 octets).
struct ctl_part {
    int32_t primitive;
    int32_t aseid;
    char node_id[16];
    int32_t sao_id;
};
static_assert(sizeof(ctl_part) == 28, "control part is 28 octets");

constexpr int CBUF_SIZE = 1010;  // largest received data part
constexpr int NODE_ID_LEN = 14;
constexpr int CL_BUCKETS = 101;

// Octets of server input read ahead of the reader that consumes them.
constexpr int RX_BUF_SIZE = 4096;

// A server connection, embedded in its descriptor record. Built in place
// and never copied or moved (it holds its locks).
struct fd_record;

struct remote_conn {
    int32_t sock = -1;              // socket; the descriptor number
    // The record this connection belongs to, set when the record is linked
    // (fd_link) and never changed: a call on the connection reaches its
    // record without a search.
    fd_record *owner = nullptr;
    ssl_st *ssl = nullptr;          // TLS object, null on a plain connection
    std::recursive_mutex conn_lock; // taken around each use of the TLS object
    word_lock write_lock;           // held while one whole line is written
    word_lock read_lock;            // held by the one reader of the input (read_turn)
    uint8_t o_ndelay = 0;           // opened for non-blocking operation
    std::atomic<uint8_t> nonblocking_on{0};  // non-blocking mode is on
    uint8_t reply_started = 0;      // a byte of the current reply has arrived
    // Set by the close: from then on every read and write fails with EBADF,
    // and a receive blocked on another thread is woken. The socket number
    // and TLS object stay valid until remote_release.
    std::atomic<uint8_t> closing{0};
    // Longest wait of a blocking read or write in milliseconds; -1 for no
    // limit.
    int32_t wait_limit_ms = -1;
    // Steady-clock milliseconds by which the exchange under way must be
    // over, 0 for none: the open and version replies are each bounded as a
    // whole, so a server that trickles them or never ends a token cannot
    // hold the open.
    int64_t deadline_ms = 0;
    // Steady-clock milliseconds by which the receive or control exchange
    // under way on a non-blocking connection must be over, 0 for none (see
    // nonblocking_call_bound). Set and read only by the thread that holds
    // the read turn (read_turn); a line written meanwhile by another thread
    // never looks at it.
    int64_t call_deadline_ms = 0;
    // The connection's slot in the statistics table (claimed once the open
    // succeeded).
    conn_claim stats;

    // Server octets received but not yet consumed: rx[rx_pos, rx_len).
    uint32_t rx_pos = 0;
    uint32_t rx_len = 0;
    uint8_t rx[RX_BUF_SIZE];
};

// Descriptor of a control part or a data part passed between the codec and
// the transport. A data len of -1 means no data part.
struct strbuf {
    int32_t maxlen;
    int32_t len;
    char *buf;
};

// The 12-octet control part of an abort from below.
struct abort_ctl {
    int32_t primitive;  // 0
    int32_t aseid;
    int32_t cause;
};

// Stream-control request handed to the server-state control request.
struct ioctl_request {
    int32_t ic_cmd;     // 6
    int32_t ic_timout;  // 0
    int32_t ic_len;     // octets at ic_dp
    void *ic_dp;        // the server_state_request
};

constexpr int32_t I_STR = 0x5308;

// Server-state request: this fixed part, then `count` entries.
struct server_state_request {
    int32_t type;       // 6
    uint16_t count;
    uint16_t reserved;
};

// One entry of a server-state request (20 octets).
struct server_state_req_entry {
    char node[16];      // at most 14 characters, zero-padded
    int32_t server;
};

// The server's answer, stored back over the same buffer.
struct server_state_reply {
    int32_t result;     // 4 accepted, 2 refused, anything else a failure
    int32_t reserved;
    int32_t reason;     // for a refusal: 3, 6 or 7
};
static_assert(sizeof(server_state_request) == 8, "fixed part is 8 octets");
static_assert(sizeof(server_state_req_entry) == 20, "an entry is 20 octets");
static_assert(offsetof(server_state_reply, reason) == 8, "reason at offset 8");
static_assert(sizeof(abort_ctl) == 12, "abort control part is 12 octets");

// fd_flags bits.
enum : uint32_t {
    FD_BUFEMPTY = 0x1,        // no received message is held
    FD_DELIVER_KIND24 = 0x2,  // event reports of kind 24 are delivered
    FD_REMOTE = 0x4,          // a server connection
    FD_REMOTE_HBT = 0x8,      // client heartbeats on
    FD_SC_HEARTBEAT = 0x10,   // server-silence supervision on
};

// One open descriptor. Built with its heartbeat slot and destroyed with it;
// building one throws std::bad_alloc when either cannot be allocated.
struct fd_record {
    list_node str_list{};
    // Its place in the descriptor table's bucket for its number, while it
    // is on str_list: a call finds its descriptor without a walk of every
    // open one.
    list_node by_number{};
    // The flags and heartbeat countdowns, in the heartbeat slot table where
    // the heartbeat tick reads them without touching the record; valid for
    // the record's whole life.
    hb_slot *const hb;
    list_node appcl[CL_BUCKETS]{};  // clusters by sao_id
    list_node libcl[CL_BUCKETS]{};  // clusters by aseid
    remote_conn conn{};
    int32_t appl_ver[3]{};
    int32_t server_version = 0;
    struct {
        int32_t count;
        server_state_entry *entries;
    } srvrs{};
    char node_id[NODE_ID_LEN]{};  // not terminated when all 14 are used
    uint8_t cbuf[CBUF_SIZE]{};    // data part of the message being received
    int32_t clen = 0;             // its length; -1 for none
    ctl_part rbuf{};              // control part of the message being received

    // Holders of the record: the descriptor list from open to close, and
    // each call that works on it (fd_pin). The last holder to let go runs
    // `release`, which frees the connection's TLS object, lock and socket
    // and then the record; null means the record alone is deleted.
    std::atomic<int32_t> refs{0};
    void (*release)(fd_record *d) = nullptr;
    // True while the record is on str_list; written under api_lock by
    // fd_link and fd_unlink, read without it (fd_is_listed).
    std::atomic<bool> listed{false};

    fd_record() : hb(hb_slot_alloc())
    {
        if (!hb)
            throw std::bad_alloc();
    }
    ~fd_record() { hb_slot_free(hb); }
    fd_record(const fd_record &) = delete;
    fd_record &operator=(const fd_record &) = delete;

    bool has(uint32_t flag) const { return (hb->fd_flags.load() & flag) != 0; }
    void set(uint32_t flag) { hb->fd_flags.fetch_or(flag); }
    void clear(uint32_t flag) { hb->fd_flags.fetch_and(~flag); }
};

// One association between the application and the switch.
struct cluster {
    list_node appcl_link;
    list_node libcl_link;
    int32_t sao_id;
    int32_t aseid;
    int32_t pending;
    int32_t item_row;
};
