#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/call_frame.h"
#include "core/export.h"
#include "core/registry.h"
#include "descriptor/close.h"
#include "descriptor/heartbeat.h"
#include "descriptor/ident_items.h"
#include "descriptor/node_text.h"
#include "platform/lib_errno.h"
#include "platform/process_info.h"
#include "transport/connection.h"
#include "transport/line_protocol.h"

extern "C" {
// Set by the application before opening to name itself in "pidname".
UBIX_EXPORT char *ubix_procname = nullptr;
}

namespace {

constexpr int FLAG_NDELAY = 4;
constexpr int FLAG_NDELAY_ALT = 2048;  // taken as FLAG_NDELAY
constexpr int DEFAULT_HB_PERIOD = 20;  // seconds

bool is_local_device_name(const char *node)
{
    return std::strcmp(node, "ubix") == 0 || std::strcmp(node, "/dev/ubix/ubix") == 0;
}

// Tells the server who this client is: the interface version, and with
// SEND_ID in the environment the process id, name and system. A failing
// item does not fail the open.
void send_identification(remote_conn *conn, const int32_t ver[3])
{
    char value[ITEM_VALUE_SIZE];
    std::snprintf(value, sizeof value, "%d.%d.%d", ver[0], ver[1], ver[2]);
    remote_set_info(conn, "apiver", value);
    if (!std::getenv("SEND_ID"))
        return;

    std::snprintf(value, sizeof value, "%d", platform_process_id());
    remote_set_info(conn, "pid", value);

    if (const char *name = ubix_procname)
        std::snprintf(value, sizeof value, "%.255s", name);
    else
        pidname_from_command_line(platform_command_line().c_str(), value);
    remote_set_info(conn, "pidname", value);

    system_from_version(platform_version(), value);
    if (value[0] != '\0')
        remote_set_info(conn, "system", value);
}

// A new descriptor record, or null when the record or its heartbeat slot
// cannot be allocated.
fd_record *new_fd_record()
{
    try {
        return new fd_record();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace

extern "C" UBIX_EXPORT int ubix_open_port(const char *node, int flags, unsigned short port, int secure,
                                          int verify_host)
{
    errno_keeper keep;
    if (!call_prologue())
        return -1;
    if (flags == FLAG_NDELAY_ALT)
        flags = FLAG_NDELAY;
    if ((flags & ~FLAG_NDELAY) != 0)
        return fail_with_code(C_BADFLAG);
    if (!node)
        return fail_with_code(C_NOENT);
    if (verify_host != 0 && verify_host != 1)
        return fail_with_code(C_BADFLAG);
    if (is_local_device_name(node)) {
        set_lib_errno(LIB_ENOENT);
        return fail_with_code(C_NOENT);
    }
    if ((secure != 0) != (port != PLAIN_PORT)) {
        set_lib_errno(LIB_EINVAL);
        return fail_with_code(C_OSER);
    }

    // The record is allocated first so that the connection is built in
    // place, where it lives until the release.
    fd_record *d = new_fd_record();
    if (!d) {
        set_lib_errno(LIB_ENOMEM);
        return fail_with_code(C_OSER);
    }
    uint8_t hb_ok = 0;
    int32_t version = -1;
    if (remote_open(&d->conn, node, flags + 2, port, secure ? 1 : 0, verify_host, &hb_ok, &version) < 0) {
        const int code = map_errno();
        delete d;
        return fail_with_code(code);
    }

    fd_record_init_lists(d);
    d->release = release_descriptor;
    d->srvrs.count = 0;
    std::memcpy(d->appl_ver, current_ctx()->api_ver, sizeof d->appl_ver);
    d->server_version = version;
    // The countdowns are set before the flags that let the heartbeat thread
    // count them, so it never finds a zero countdown on a new descriptor
    // (relaxed stores are enough: the flags' update orders them before it,
    // and the walk reaches the record only once fd_link has taken api_lock).
    uint32_t flags_on = FD_BUFEMPTY | FD_REMOTE;
    if (hb_ok) {
        d->hb->timeout.store(DEFAULT_HB_PERIOD, std::memory_order_relaxed);
        d->hb->timer.store(DEFAULT_HB_PERIOD, std::memory_order_relaxed);
        flags_on |= FD_REMOTE_HBT;
        if (version >= 10) {
            d->hb->scHbtTimer.store(2 * DEFAULT_HB_PERIOD, std::memory_order_relaxed);
            flags_on |= FD_SC_HEARTBEAT;
        }
    }
    d->set(flags_on);
    const int fd = d->conn.sock;

    fd_pin pin(d);  // held while the identification goes out
    fd_link(d);
    if (hb_ok) {
        start_heartbeat_thread();
        send_identification(&d->conn, d->appl_ver);
    }
    return fd;
}

extern "C" UBIX_EXPORT int ubix_open(const char *node, int flags)
{
    errno_keeper keep;
    if (!call_prologue())
        return -1;
    if (!node)
        return fail_with_code(C_NOENT);
    node_target t;
    split_node_text(node, &t);
    return ubix_open_port(t.host, flags, t.port, t.port != PLAIN_PORT, 0);
}
