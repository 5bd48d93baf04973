/*
 * Builds and appends the debug report. debug_report reads the mask, opens a log through
 * open_rotated_log, composes every line in one report_text, then writes it with a single
 * write_all, closes the file and, when asked, aborts. The connection part reads the socket's
 * statistics slot through conn_slot_read. The descriptor part pins the record and reads it under
 * api_lock. The failure text lives in one buffer guarded by its own mutex: dead_data_printf writes
 * it and dead_data_copy copies it out, so a report prints a whole text even while another thread
 * replaces it.
 */
#include "core/debug_report.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/conn_stats.h"
#include "core/records.h"
#include "core/registry.h"
#include "platform/api_lock.h"
#include "platform/process_info.h"
#include "platform/sys_path.h"

// Tried in order by open_rotated_log. Entry i rotates to entry i of debug_log_old_files, so the
// two arrays must stay paired.
const char *const debug_log_files[2] = {
    "c:\\Program Files\\Orvinex\\MIRVOS\\mirvos_log.txt",
    "c:\\temp\\mirvos_log.txt",
};
const char *const debug_log_old_files[2] = {
    "c:\\Program Files\\Orvinex\\MIRVOS\\mirvos_log.old",
    "c:\\temp\\mirvos_log.old",
};

namespace {

// Bits of the debug mask. A mask with neither of the first two bits set writes no report at all.
constexpr int32_t MASK_DUMP = 1;
constexpr int32_t MASK_DEAD_DATA = 2;
constexpr int32_t MASK_ABORT = 4;

// The latest failure text of any thread.
constinit char dead_data[dead_data_size] = {};
constinit std::mutex dead_data_lock;

// A report is composed in memory and appended with one write, so reports
// of threads that fail at the same time do not interleave.
struct report_text {
    std::string text;

    void add(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[1024];
        va_list ap;
        va_start(ap, fmt);
        // vsnprintf returns the full length the text would have had. A longer line is cut to the
        // 1023 octets that fit, so 1500 wanted gives 1023 appended. An encoding error returns a
        // negative value and appends nothing.
        const int n = std::vsnprintf(line, sizeof line, fmt, ap);
        va_end(ap);
        if (n > 0)
            text.append(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
    }
};

// The runtime's calendar text of t: "Thu Jan  1 00:00:00 1970\n".
const char *time_text(int64_t t, char (&buf)[64])
{
    const time_t tt = static_cast<time_t>(t);
    // ctime_r fails for a time it cannot convert. The seconds are then printed as a number, ending
    // in a newline like the calendar text.
    if (!ctime_r(&tt, buf))
        std::snprintf(buf, sizeof buf, "%" PRId64 "\n", t);
    return buf;
}

const char *yes_no(bool b) { return b ? "TRUE" : "FALSE"; }

uintptr_t ptr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

void add_links(report_text &r, const char *name, int i, const list_node &n)
{
    // A negative index marks a single link such as str_list, printed without a bucket number.
    if (i < 0)
        r.add("%s: head(%" PRIxPTR ") succ(%" PRIxPTR ") prev(%" PRIxPTR ")\n", name, ptr(n.head), ptr(n.succ),
              ptr(n.prev));
    else
        r.add("%s[%d]: head(%" PRIxPTR ") succ(%" PRIxPTR ") prev(%" PRIxPTR ")\n", name, i, ptr(n.head),
              ptr(n.succ), ptr(n.prev));
}

void add_connection(report_text &r, int sock)
{
    // A socket of -1 would find a free slot; it has no record.
    conn_slot s;
    if (sock < 0 || !conn_slot_read(find_conn_slot(sock), &s)) {
        r.add("There is no record of socket, %d\n", sock);
        return;
    }
    char addr[INET6_ADDRSTRLEN + 16];
    char t[64];
    // The local port is kept in network byte order and converted here; the remote port is already
    // in host order. addr can serve both lines because each add formats its text before the next
    // call refills the buffer.
    r.add("Connection: %s/%d", addr_text(&s.local_addr, addr, sizeof addr), ntohs(static_cast<uint16_t>(s.local_port)));
    r.add(" => %s/%d\n", addr_text(&s.remote_addr, addr, sizeof addr), s.remote_port);
    r.add("SSL is %sactive\n", s.ssl ? "" : "not ");
    r.add("remote_putmsg is %sactive\n", s.putmsg_active ? "" : "not ");
    r.add("remote_getmsg is %sactive\n", s.getmsg_active ? "" : "not ");
    r.add("remote_getmsg last called %s\n", time_text(s.getmsg_called, t));
    r.add("remote_getmsg last returned %s\n", time_text(s.getmsg_returned, t));
    r.add("remote_putmsg last returned %s\n", time_text(s.putmsg_returned, t));
    r.add("remote_putmsg last called %s\n", time_text(s.putmsg_called, t));
}

void add_descriptor(report_text &r, int sock)
{
    // The pin keeps the record alive while it is read. Without a record nothing else of the
    // descriptor is printed.
    fd_pin pin = find_fd_pinned(sock);
    if (!pin) {
        r.add("can't find UBIX file descriptor, %d\n", sock);
        return;
    }
    const fd_record *d = pin.get();
    // Lists and settings change under api_lock; read them under it too.
    api_guard lock(api_lock());
    add_links(r, "str_list", -1, d->str_list);
    for (int i = 0; i < CL_BUCKETS; ++i)
        add_links(r, "appcl", i, d->appcl[i]);
    for (int i = 0; i < CL_BUCKETS; ++i)
        add_links(r, "libcl", i, d->libcl[i]);
    r.add("appl ver= %d.%d.%d\n", d->appl_ver[0], d->appl_ver[1], d->appl_ver[2]);
    r.add("o_ndelay= %s\n", yes_no(d->conn.o_ndelay));
    r.add("srvrs(%d):\n", d->srvrs.count);
    // The entries pointer is checked as well, so a count without a table prints only the header
    // line.
    for (int i = 0; d->srvrs.entries && i < d->srvrs.count; ++i) {
        const server_state_entry &e = d->srvrs.entries[i];
        // a node text may fill all 16 octets without a terminator
        r.add("node= %.*s, server= %x\n", static_cast<int>(sizeof e.node), e.node, static_cast<unsigned>(e.server));
    }
    // node_id may use all 14 octets without a terminator, so the precision bounds the read.
    r.add("node_id= %.*s\n", NODE_ID_LEN, d->node_id);
    const uint8_t *c = d->cbuf;
    r.add("cbuf: %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    r.add("rbuf: primitive %d aseid %d node_id %.*s sao_id %d\n", d->rbuf.primitive, d->rbuf.aseid,
          static_cast<int>(sizeof d->rbuf.node_id), d->rbuf.node_id, d->rbuf.sao_id);
    r.add("bufempty=%s remote= %s remoteHbt= %s scHeartbeat= %s\n", yes_no(d->has(FD_BUFEMPTY)),
          yes_no(d->has(FD_REMOTE)), yes_no(d->has(FD_REMOTE_HBT)), yes_no(d->has(FD_SC_HEARTBEAT)));
    const hb_slot *hb = d->hb;
    // The countdowns are atomics loaded one by one, so the three values need not come from the
    // same moment.
    r.add("timeout= %d timer= %d scHbtTimer= %d\n", hb->timeout.load(), hb->timer.load(), hb->scHbtTimer.load());
}

int open_log(const std::string &path)
{
    // O_APPEND places each write at the current end of the file, even when another process appends
    // to the same log. The 0666 mode is reduced by the umask.
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// Moves from to to unless to exists.
void rename_keeping(const std::string &from, const std::string &to)
{
    // With RENAME_NOREPLACE the call fails with EEXIST when to exists, and both files stay as they
    // are.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EINVAL || errno == ENOSYS) {  // the file system cannot refuse to replace
        // link also fails when to exists, so the fallback keeps the no-replace rule. from is
        // removed only after the link has succeeded.
        if (link(from.c_str(), to.c_str()) == 0)
            unlink(from.c_str());
    }
}

// The log to append to, rotated when it has grown above the limit; -1
// when none can be opened.
int open_rotated_log()
{
    // The second path is tried only when the first cannot be opened. Once one opens, its result is
    // returned, even when the reopen after rotation gives -1.
    for (int i = 0; i < 2; ++i) {
        const std::string path = sys_path(debug_log_files[i]);
        int fd = open_log(path);
        if (fd < 0)
            continue;
        struct stat st;
        // A log of 50001 bytes is rotated before this report; one of exactly 50000 is not. When
        // the old name is already taken, the rename does nothing and the reopen appends to the
        // same file.
        if (fstat(fd, &st) == 0 && st.st_size > DEBUG_LOG_ROTATE_SIZE) {
            close(fd);
            rename_keeping(path, sys_path(debug_log_old_files[i]));
            fd = open_log(path);
        }
        return fd;
    }
    return -1;
}

void write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text. The loop resumes after the octets already written
        // and retries a write interrupted by a signal.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // write errors on the log are ignored
        done += static_cast<size_t>(n);
    }
}

} // namespace

void dead_data_printf(const char *fmt, ...)
{
    std::lock_guard lock(dead_data_lock);
    va_list ap;
    va_start(ap, fmt);
    // The text is cut to dead_data_size - 1 octets and always terminated.
    std::vsnprintf(dead_data, sizeof dead_data, fmt, ap);
    va_end(ap);
}

void dead_data_copy(char *buf, int size)
{
    if (!buf || size <= 0)
        return;
    std::lock_guard lock(dead_data_lock);
    // Copying through "%s" keeps the stored text from being read as a format. The copy is cut to
    // size - 1 octets.
    std::snprintf(buf, static_cast<size_t>(size), "%s", dead_data);
}

int32_t debug_mask()
{
    const char *env = std::getenv("MIRVOS_DEBUG");
    if (!env || !*env)
        return MASK_DUMP;
    // strtoll takes the leading decimal digits, so "3x" gives 3 (dump and failure text) and "abc"
    // gives 0, which means no report. Values outside int32 are clamped, and anything above
    // INT32_MAX becomes INT32_MAX, whose low three bits ask for all three actions.
    const long long v = std::strtoll(env, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void debug_report(remote_conn *conn, int /*result*/, int err, const char * /*op*/)
{
    const int32_t mask = debug_mask();
    // A mask of 4 alone returns here, so it neither writes a report nor aborts.
    if (!(mask & (MASK_DUMP | MASK_DEAD_DATA)))
        return;
    const int fd = open_rotated_log();
    if (fd < 0) {
        // With the abort bit set, the process aborts even when no log could be opened.
        if (mask & MASK_ABORT)
            std::abort();
        return;
    }

    // A null conn reports socket -1, for which the connection part prints that there is no record.
    const int sock = conn ? conn->sock : -1;
    report_text r;
    char t[64];
    r.add("Process %d, socket %d reported an error -- %s error is %d\n", platform_process_id(), sock,
          time_text(std::time(nullptr), t), err);
    r.add("debug mask is set to %x\n", static_cast<unsigned>(mask));
    if (mask & MASK_DUMP) {
        add_connection(r, sock);
        add_descriptor(r, sock);
    }
    if (mask & MASK_DEAD_DATA) {
        char text[dead_data_size];
        // The text is copied out under its lock before formatting, so a dead_data_printf on
        // another thread cannot change it half-way through.
        dead_data_copy(text, sizeof text);
        r.add("dead data: %s\n", text);
    }
    // The whole report goes out in one write_all before the close, and the abort comes only after
    // both.
    write_all(fd, r.text);
    close(fd);
    if (mask & MASK_ABORT)
        std::abort();
}
