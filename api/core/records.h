// The library's own records: the control part of a message, the server
// connection, the descriptor record and the association (cluster).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/list_node.h"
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

// A server connection, embedded in its descriptor record.
struct remote_conn {
    int32_t sock = -1;              // socket; the descriptor number
    ssl_st *ssl = nullptr;          // TLS object, null on a plain connection
    std::recursive_mutex conn_lock; // taken around TLS reads and writes
    uint8_t o_ndelay = 0;           // opened for non-blocking operation
    uint8_t nonblocking_on = 0;     // socket switched to non-blocking mode
    uint8_t reply_started = 0;      // a byte of the current reply has arrived

    // Server octets received but not yet consumed: rx[rx_pos, rx_len).
    uint32_t rx_pos = 0;
    uint32_t rx_len = 0;
    uint8_t rx[RX_BUF_SIZE];
};

// fd_flags bits.
enum : uint32_t {
    FD_BUFEMPTY = 0x1,        // no received message is held
    FD_DELIVER_KIND24 = 0x2,  // event reports of kind 24 are delivered
    FD_REMOTE = 0x4,          // a server connection
    FD_REMOTE_HBT = 0x8,      // client heartbeats on
    FD_SC_HEARTBEAT = 0x10,   // server-silence supervision on
};

// One open descriptor.
struct fd_record {
    list_node str_list;
    list_node appcl[CL_BUCKETS];  // clusters by sao_id
    list_node libcl[CL_BUCKETS];  // clusters by aseid
    remote_conn conn;
    int32_t appl_ver[3];
    int32_t server_version;
    struct {
        int32_t count;
        server_state_entry *entries;
    } srvrs;
    char node_id[NODE_ID_LEN];  // not terminated when all 14 are used
    uint8_t cbuf[CBUF_SIZE];    // data part of the message being received
    int32_t clen;               // its length; -1 for none
    ctl_part rbuf;              // control part of the message being received
    std::atomic<uint32_t> fd_flags;
    std::atomic<int32_t> timeout;     // heartbeat period, seconds
    std::atomic<int32_t> timer;       // seconds to the next client heartbeat
    std::atomic<int32_t> scHbtTimer;  // seconds of server silence left

    // Holders of the record: the descriptor list from open to close, and
    // each call that works on it (fd_pin). The last holder to let go runs
    // `release`, which frees the connection's TLS object, lock and socket
    // and then the record; null means the record alone is deleted.
    std::atomic<int32_t> refs;
    void (*release)(fd_record *d);

    bool has(uint32_t flag) const { return (fd_flags.load() & flag) != 0; }
    void set(uint32_t flag) { fd_flags.fetch_or(flag); }
    void clear(uint32_t flag) { fd_flags.fetch_and(~flag); }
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
