/*
 * Local device operations that all fail with -1 and a library errno: EBADF for a close, ENOSYS for
 * the rest.
 */
#include "descriptor/local_stubs.h"

#include "core/registry.h"
#include "platform/lib_errno.h"

namespace {

int no_local_device(int error)
{
    set_lib_errno(error);
    return -1;
}

} // namespace

int is_local_fd(int fd)
{
    fd_pin d = find_fd_pinned(fd);
    // 1 only for an open descriptor without FD_REMOTE; the pin lets go on return.
    return d && !d->has(FD_REMOTE) ? 1 : 0;
}

// Never reports a blocked local descriptor.
int ndelay_blocked(fd_record *) { return 0; }

int local_close(int) { return no_local_device(LIB_EBADF); }
int putmsg(int, strbuf *, strbuf *, int) { return no_local_device(LIB_ENOSYS); }
int getmsg(int, strbuf *, strbuf *, int) { return no_local_device(LIB_ENOSYS); }
int local_set_node(int, const char *) { return no_local_device(LIB_ENOSYS); }
int local_ioctl(int, int, void *) { return no_local_device(LIB_ENOSYS); }
