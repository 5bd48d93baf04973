/*
 * Every descriptor counts as a server connection, so no descriptor is local and each local
 * operation only fails.
 */
#include "transport/local_device.h"

#include "core/registry.h"
#include "platform/lib_errno.h"

int is_local_fd(int fd)
{
    fd_pin d = find_fd_pinned(fd);
    // An fd counts as local only when it is open and has no FD_REMOTE flag.
    return d && !d->has(FD_REMOTE) ? 1 : 0;
}

int ndelay_blocked(fd_record *) { return 0; }

int local_close(int) { return fail_with_errno(LIB_EBADF); }
int putmsg(int, strbuf *, strbuf *, int) { return fail_with_errno(LIB_ENOSYS); }
int getmsg(int, strbuf *, strbuf *, int) { return fail_with_errno(LIB_ENOSYS); }
int local_set_node(int, const char *) { return fail_with_errno(LIB_ENOSYS); }
int local_ioctl(int, int, void *) { return fail_with_errno(LIB_ENOSYS); }
