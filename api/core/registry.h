// The process-wide descriptor list and the association tables of each
// descriptor.
#pragma once

#include "core/records.h"

// Every open descriptor record, newest first.
extern list_node str_list;

// Bucket of an identifier: (id as unsigned 32-bit >> 1) modulo 101.
inline int cl_bucket(int32_t id) { return static_cast<int>((static_cast<uint32_t>(id) >> 1) % CL_BUCKETS); }

// Takes the next value of the process-wide cluster counter; taking and
// increasing is one step.
int32_t cluster_counter_take();

// Sets up the list heads of a new descriptor record.
void fd_record_init_lists(fd_record *d);

// The open descriptor numbered fd; null with C_BADFD stored and the
// library errno EBADF when there is none.
fd_record *find_fd_rec(int fd);

// The newest cluster of d with this sao_id / aseid, or null.
cluster *find_appcl(fd_record *d, int32_t sao_id);
cluster *find_libcl(fd_record *d, int32_t aseid);

// Links a new cluster, whose ids are set, into both tables of d.
void link_cluster(fd_record *d, cluster *c);

// Unlinks and frees c when it belongs to an open descriptor; otherwise
// does nothing.
void free_cluster(cluster *c);

// True when d has any cluster (call under api_lock).
bool has_clusters(fd_record *d);
