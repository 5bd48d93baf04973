/*
 * Writes a finished control part and data part to a descriptor's connection and turns a failed
 * write into a stored library code and an unwind. put_message picks putmsg for a descriptor
 * without FD_REMOTE and remote_putmsg otherwise; only a failure that maps to C_OSER is traced,
 * reported and has its error number restored before unwinding. send_cause_message builds a
 * fixed-size cause message, writes it through put_message, and only then releases the association.
 */
#include "codec/send/framing.h"

#include "codec/wire/cause_codes.h"
#include "codec/wire/data_part.h"
#include "core/call_frame.h"
#include "core/debug_report.h"
#include "core/failure_sites.h"
#include "core/registry.h"
#include "transport/local_device.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "transport/message_lines.h"

[[gnu::hot]] int32_t put_message(ctl_part *ctl, uint8_t *dp, int32_t len, fd_record *d)
{
    strbuf c{0, static_cast<int32_t>(sizeof(ctl_part)), reinterpret_cast<char *>(ctl)};
    strbuf data{0, len, reinterpret_cast<char *>(dp)};
    // Every descriptor the library opens is a server connection; the local
    // device path exists only as a stub that fails.
    const bool local = !d->has(FD_REMOTE);
    const int32_t r = local ? putmsg(d->conn.sock, &c, &data, 0) : remote_putmsg(&d->conn, &c, &data, 0);
    if (r >= 0)
        return r;
    const int code = map_errno();
    store_code(code);
    if (code != C_OSER)
        unwind(code);
    // The library error number is saved here and restored at the end, so that the trace and the
    // debug report cannot replace the number the failed write left.
    const int kept = lib_errno();
    if (local)
        dead_data_printf("%s:%d putmsg(%d, %p, %p, 0) failed errno = %d\n", SEND_PUTMSG.label, SEND_PUTMSG.line, d->conn.sock,
                         static_cast<void *>(&c), static_cast<void *>(&data), kept);
    else
        dead_data_printf("%s:%d remote_putmsg(%p, %p, %p, 0) failed errno = %d\n", SEND_REMOTE_PUTMSG.label,
                         SEND_REMOTE_PUTMSG.line,
                         static_cast<void *>(&d->conn), static_cast<void *>(&c), static_cast<void *>(&data), kept);
    debug_report(&d->conn, r, kept, "ubix_send");
    set_lib_errno(kept);
    unwind(C_OSER);
}

void send_cause_message(int32_t aseid, int32_t sao_id, fd_record *d, int32_t primitive, int32_t op, int32_t cause)
{
    ctl_part ctl{};
    ctl.primitive = primitive;
    ctl.aseid = aseid;
    ctl.sao_id = sao_id;
    uint8_t dp[DATA_HEADER + 4];  // 02 01 op 40 04 and the four-octet element
    data_part_start(dp, op);
    put_cause_element(dp, cause);
    put_message(&ctl, dp, get_data_length(dp) + DATA_HEADER, d);
    // The lock is taken only after the write, and the association is looked up again by aseid
    // instead of being freed by pointer, so one already released meanwhile is simply skipped.
    api_guard lock(api_lock());
    if (cluster *c = find_libcl(d, aseid))
        free_cluster(d, c);
}
