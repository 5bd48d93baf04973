/*
 * Carries out ubix_set_env and ubix_get_env: descriptor_call pins the record, then each item goes
 * to a helper that checks the value, tells the connection when the server must know, and updates
 * the record. The server-state list goes out as a stream-control request whose buffer the answer
 * overwrites; on acceptance a copy of the entries replaces the record's list under api_lock, which
 * the getters here also take. The heartbeat item changes the countdowns the heartbeat thread
 * reads; raw-cause goes to a process-wide flag and the calling context.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/call_frame.h"
#include "core/export.h"
#include "core/registry.h"
#include "descriptor/close.h"
#include "transport/local_device.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "transport/line_protocol.h"

namespace {

constexpr int SERVER_STATE_TYPE = 6;   // request type of a server-state list
constexpr int SERVER_STATE_MAX = 127;  // highest server state value

// Result words of a server-state request, and the reasons of a refusal.
enum : int32_t { SS_REFUSED = 2, SS_ACCEPTED = 4 };
enum : int32_t { SS_REASON_NODE = 3, SS_REASON_SERVEX = 6, SS_REASON_PERM = 7 };

constexpr int HB_PERIOD_MIN = 5;
constexpr int HB_PERIOD_MAX = 60;

// Copies by octets, so value need not be aligned.
int32_t read_int32(const void *value)
{
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// The code of a server's answer that is not an acceptance.
int refusal_code(int32_t result, int32_t reason)
{
    // A result word other than the refusal is C_SYSER; a refusal maps its reason, an unknown one
    // to C_SYSER too.
    if (result != SS_REFUSED)
        return C_SYSER;
    switch (reason) {
    case SS_REASON_NODE: return C_BADNODE;
    case SS_REASON_SERVEX: return C_SERVEX;
    case SS_REASON_PERM: return C_NOPERM;
    default: return C_SYSER;
    }
}

// The request and the copy to keep, freed on every path that does not hand
// the copy to the descriptor.
struct server_state_buffers {
    char *req = nullptr;
    server_state_entry *copy = nullptr;
    // std::free of null does nothing, so a buffer never allocated, or one handed over and set to
    // null, is skipped.
    ~server_state_buffers()
    {
        std::free(req);
        std::free(copy);
    }
};

int set_server_state(fd_record *d, const server_state_list *list)
{
    const int32_t count = list->count;
    // A zero count needs no entries pointer; on acceptance it empties the kept list.
    if (count < 0 || (count > 0 && !list->entries))
        return fail_with_code(C_BADCHARVAL);

    // 8 octets, then one entry per count (room for one at least, where the
    // answer's reason word goes). Its length must fit the int32 of the
    // stream-control request.
    server_state_buffers b;
    // 64-bit arithmetic keeps a huge count from overflowing before the check; a length over
    // INT32_MAX leaves req null and fails as out of memory.
    const uint64_t want = sizeof(server_state_request) +
                          sizeof(server_state_req_entry) * static_cast<uint64_t>(count > 0 ? count : 1);
    if (want <= INT32_MAX)
        b.req = static_cast<char *>(std::calloc(1, static_cast<size_t>(want)));
    if (!b.req) {
        set_lib_errno(LIB_ENOMEM);
        return fail_with_code(C_OSER);
    }
    server_state_request head = {SERVER_STATE_TYPE, static_cast<uint16_t>(count), 0};
    std::memcpy(b.req, &head, sizeof head);
    for (int32_t i = 0; i < count; ++i) {
        const server_state_entry &e = list->entries[i];
        // A server value out of 0..127 fails the whole call before anything is sent; the
        // destructor frees the buffers.
        if (e.server < 0 || e.server > SERVER_STATE_MAX)
            return fail_with_code(C_BADCHARVAL);
        server_state_req_entry out = {};
        std::memcpy(out.node, e.node, NODE_ID_LEN);
        out.server = e.server;
        // Entry i goes at sizeof head + i * sizeof out octets, right after the head and the i
        // entries before it.
        std::memcpy(b.req + sizeof head + sizeof out * static_cast<size_t>(i), &out, sizeof out);
    }
    const uint16_t kept = head.count;
    if (kept != 0) {
        b.copy = static_cast<server_state_entry *>(std::malloc(sizeof(server_state_entry) * kept));
        if (!b.copy) {
            set_lib_errno(LIB_ENOMEM);
            return fail_with_code(C_OSER);
        }
        // The caller's entries as given, kept only if the server accepts.
        std::memcpy(b.copy, list->entries, sizeof(server_state_entry) * kept);
    }

    ioctl_request io = {SERVER_STATE_TYPE, 0, static_cast<int32_t>(want), b.req};
    // FD_REMOTE picks the connection or the local device; the answer comes back in the request
    // buffer, read just below.
    const int r = d->has(FD_REMOTE) ? remote_ioctl(&d->conn, I_STR, &io) : local_ioctl(d->conn.sock, I_STR, &io);
    if (r < 0)
        return fail_with_code(map_errno());

    server_state_reply reply;
    std::memcpy(&reply, b.req, sizeof reply);
    if (reply.result != SS_ACCEPTED)
        return fail_with_code(refusal_code(reply.result, reply.reason));

    // The swap happens under api_lock, so a reader taking the lock sees the old list or the new
    // one; copy is set to null so the destructor keeps it.
    api_guard lock(api_lock());
    std::free(d->srvrs.entries);
    d->srvrs.entries = b.copy;
    d->srvrs.count = kept;
    b.copy = nullptr;
    return 0;
}

int set_node_id(fd_record *d, const char *text)
{
    // The node id cannot change while the descriptor has any association.
    if (has_clusters(d))
        return fail_with_code(C_ACTIVE);
    if (!text)
        text = "";
    const int r = d->has(FD_REMOTE) ? remote_set_node(&d->conn, text) : local_set_node(d->conn.sock, text);
    if (r == -1)
        return fail_with_code(map_errno());
    // -1 leaves the reason in errno; a value below -1 is itself the code.
    if (r < -1)
        return fail_with_code(r);
    // Stored only once the connection took it; text of NODE_ID_LEN characters or more is cut
    // without a terminating zero.
    std::strncpy(d->node_id, text, NODE_ID_LEN);  // pads with zero octets
    return 0;
}

int set_raw_cause(const void *value)
{
    const int32_t v = read_int32(value);
    if (v != 0 && v != 1)
        return fail_with_code(C_BADCHARVAL);
    // Both the process-wide flag and the calling context's copy take the new value.
    __atomic_store_n(&raw_cause_flag, v, __ATOMIC_RELAXED);
    current_ctx()->raw_cause_flag = v;
    return 0;
}

int set_hb_period(fd_record *d, const void *value)
{
    const int32_t v = read_int32(value);
    // Only a descriptor whose heartbeat runs may change it, within 5..60 seconds; the connection
    // is told first. Example: 30 sets timer and timeout to 30 and the silence countdown to 60.
    if (!d->has(FD_REMOTE_HBT) || v < HB_PERIOD_MIN || v > HB_PERIOD_MAX)
        return fail_with_code(C_BADCHARVAL);
    if (remote_set_timeout(&d->conn, v) == -1)
        return fail_with_code(map_errno());
    // Plain counters that publish nothing else: relaxed stores suffice.
    d->hb->timer.store(v, std::memory_order_relaxed);
    d->hb->timeout.store(v, std::memory_order_relaxed);
    d->hb->scHbtTimer.store(2 * v, std::memory_order_relaxed);
    return 0;
}

void put_version(void *value, const int32_t ver[3])
{
    std::memcpy(value, ver, 3 * sizeof(int32_t));
}

int get_server_state(fd_record *d, server_state_list *list)
{
    if (list->count < 0)
        return fail_with_code(C_BADCHARVAL);
    api_guard lock(api_lock());
    // Copies at most the caller's count; e.g. room for 3 with 5 kept copies 3, and list->count is
    // not written back.
    const int32_t n = list->count < d->srvrs.count ? list->count : d->srvrs.count;
    if (n > 0 && !list->entries)
        return fail_with_code(C_BADCHARVAL);
    if (n > 0)
        std::memcpy(list->entries, d->srvrs.entries, sizeof(server_state_entry) * static_cast<size_t>(n));
    return 0;
}

} // namespace

extern "C" UBIX_EXPORT int ubix_set_env(int fd, int item, void *value)
{
    errno_keeper keep;
    fd_pin d = descriptor_call(fd);
    if (!d)
        return -1;
    if (item < ENV_SERVER_STATE || item > ENV_HB_TIMER)
        return fail_with_code(C_BADCHAR);
    // A null value is allowed here and taken as the empty id; every other item needs a value.
    if (item == ENV_NODE_ID)
        return set_node_id(d.get(), static_cast<const char *>(value));
    if (!value)
        return fail_with_code(C_BADCHARVAL);
    switch (item) {
    case ENV_SERVER_STATE: return set_server_state(d.get(), static_cast<const server_state_list *>(value));
    case ENV_RAW_CAUSE: return set_raw_cause(value);
    // Any other item in range sets the heartbeat period.
    default: return set_hb_period(d.get(), value);
    }
}

extern "C" UBIX_EXPORT int ubix_get_env(int fd, int item, void *value)
{
    errno_keeper keep;
    fd_pin d = descriptor_call(fd);
    if (!d)
        return -1;
    if (item < ENV_APPL_VER || item > ENV_HB_TIMER)
        return fail_with_code(C_BADCHAR);
    if (!value)
        return fail_with_code(C_BADCHARVAL);
    int32_t word;
    switch (item) {
    // Three int32 words are copied, by octets.
    case ENV_APPL_VER: put_version(value, d->appl_ver); return 0;
    case ENV_API_VER: put_version(value, current_ctx()->api_ver); return 0;
    case ENV_SRVRS_COUNT: {
        api_guard lock(api_lock());
        word = d->srvrs.count;
        break;
    }
    case ENV_SERVER_STATE: return get_server_state(d.get(), static_cast<server_state_list *>(value));
    case ENV_NODE_ID: std::memcpy(value, d->node_id, NODE_ID_LEN); return 0;
    case ENV_RAW_CAUSE: word = current_ctx()->raw_cause_flag; break;
    default: word = d->hb->timeout.load(std::memory_order_relaxed); break;
    }
    // The one-word items end here, copied by octets so value need not be aligned.
    std::memcpy(value, &word, sizeof word);
    return 0;
}
