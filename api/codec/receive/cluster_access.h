// The receive side's access to an association. Another thread may free an
// association at any time (a send that ends it, a close of the descriptor),
// so the driver reads and writes one only under api_lock and otherwise works
// on a copy.
#pragma once

#include <cstdint>

#include "core/records.h"

// Copies d's association with this aseid into *snap; null when there is none.
cluster *cluster_snapshot(fd_record *d, int32_t aseid, cluster *snap);

// Copies d's association with this aseid into *snap and ends it, in one
// hold of api_lock; false when there is none. While d is being closed the
// association is copied but left to the close, which ends them all.
bool cluster_take(fd_record *d, int32_t aseid, cluster *snap);

// Frees cl when it is still d's association with this aseid.
void cluster_release(fd_record *d, cluster *cl, int32_t aseid);

// Sets pending of cl when it is still d's association with this aseid.
void cluster_set_pending(fd_record *d, cluster *cl, int32_t aseid, int32_t pending);
