/*
 * Gives the receive side access to associations only under api_lock. cluster_snapshot and
 * cluster_take find one by aseid and copy it. cluster_release and cluster_set_pending act on a
 * pointer kept from earlier, and only after still_there confirms, in the same hold of the lock,
 * that the pointer is still d's association for that aseid.
 */
#include "codec/receive/cluster_access.h"

#include "core/registry.h"
#include "platform/api_lock.h"

namespace {

// cl when it is still d's association with this aseid (under api_lock).
bool still_there(fd_record *d, cluster *cl, int32_t aseid)
{
    return fd_is_linked(d) && find_libcl_held(d, aseid) == cl;
}

} // namespace

cluster *cluster_snapshot(fd_record *d, int32_t aseid, cluster *snap)
{
    api_guard lock(api_lock());
    cluster *c = find_libcl_held(d, aseid);
    if (c != nullptr)
        *snap = *c;
    return c;
}

bool cluster_take(fd_record *d, int32_t aseid, cluster *snap)
{
    api_guard lock(api_lock());
    cluster *c = find_libcl_held(d, aseid);
    if (c == nullptr)
        return false;
    *snap = *c;
    // An unlinked descriptor is being closed: the copy is taken and true returned, but the freeing
    // is left to the close.
    if (fd_is_linked(d))
        free_found_cluster(c);
    return true;
}

void cluster_release(fd_record *d, cluster *cl, int32_t aseid)
{
    api_guard lock(api_lock());
    if (still_there(d, cl, aseid))
        free_found_cluster(cl);
}

void cluster_set_pending(fd_record *d, cluster *cl, int32_t aseid, int32_t pending)
{
    api_guard lock(api_lock());
    if (still_there(d, cl, aseid))
        cl->pending = pending;
}
