#include <cstdlib>

#include "core/call_frame.h"
#include "core/export.h"
#include "core/registry.h"
#include "descriptor/close.h"
#include "transport/local_device.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "transport/connection.h"

namespace {

// Frees every association of d without a word to the switch (under
// api_lock).
void drop_clusters(fd_record *d)
{
    for (auto &bucket : d->appcl) {
        while (!list_empty(&bucket))
            free_found_cluster(list_record<cluster>(bucket.succ));
    }
}

void drop_server_list(fd_record *d)
{
    std::free(d->srvrs.entries);
    d->srvrs.entries = nullptr;
    d->srvrs.count = 0;
}

} // namespace

bool take_off_list(fd_record *d)
{
    api_guard lock(api_lock());
    if (!fd_is_linked(d))
        return false;
    // The associations go with the record's release: a send or receive
    // still running on it may hold one of them until it lets go.
    drop_server_list(d);
    fd_unlink(d);
    return true;
}

int close_descriptor(fd_record *d)
{
    if (!take_off_list(d)) {
        set_lib_errno(LIB_EBADF);
        store_code(C_BADFD);
        return -1;
    }
    const int r = d->has(FD_REMOTE) ? remote_close(&d->conn) : local_close(d->conn.sock);
    if (r < 0) {
        store_code(C_SYSER);
        return -1;
    }
    return 0;
}

void release_descriptor(fd_record *d)
{
    remote_release(&d->conn);
    {
        // Every association of the descriptor, and a server list that a call
        // still holding the record after its close may have set.
        api_guard lock(api_lock());
        drop_server_list(d);
        drop_clusters(d);
    }
    delete d;
}

extern "C" UBIX_EXPORT int ubix_close(int fd)
{
    errno_keeper keep;
    fd_pin d = descriptor_call(fd);
    if (!d)
        return -1;
    return close_descriptor(d.get());
}

fd_pin descriptor_call(int fd)
{
    if (!call_prologue())
        return fd_pin();
    return find_fd_pinned(fd);
}
