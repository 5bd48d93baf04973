#include "core/registry.h"

#include <cstdlib>
#include <new>
#include <sanitizer/asan_interface.h>

#include "core/call_frame.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"

list_node str_list = {&str_list, &str_list, &str_list, 0};

namespace {

std::atomic<uint32_t> cluster_counter{0};

// The first member of a bucket whose id field equals value; each link
// knows its own position in the cluster.
cluster *find_in(list_node *head, int32_t cluster::*id, int32_t value)
{
    for (list_node *n = head->succ; !list_is_head(n); n = n->succ) {
        cluster *c = list_record<cluster>(n);
        if (c->*id == value)
            return c;
    }
    return nullptr;
}

// The descriptor table: the linked records by number, in buckets of
// (number modulo NUMBER_BUCKETS), newest first within a bucket. Socket
// numbers are small and dense, so a bucket holds one record, or a few when
// thousands are open. Set up by its first user; under api_lock.
constexpr int NUMBER_BUCKETS = 4096;
list_node number_buckets[NUMBER_BUCKETS];
bool number_buckets_ready = false;

list_node *number_bucket(int fd)
{
    if (!number_buckets_ready) {
        for (list_node &b : number_buckets)
            list_init(&b, 0);
        number_buckets_ready = true;
    }
    return &number_buckets[static_cast<uint32_t>(fd) % NUMBER_BUCKETS];
}

// The newest linked record numbered fd, or null (call under api_lock).
fd_record *linked_record(int fd)
{
    list_node *bucket = number_bucket(fd);
    for (list_node *n = bucket->succ; n != bucket; n = n->succ) {
        fd_record *d = list_record<fd_record>(n);
        if (d->conn.sock == fd)
            return d;
    }
    return nullptr;
}

void not_open()
{
    set_lib_errno(LIB_EBADF);
    store_code(C_BADFD);
}

} // namespace

int32_t cluster_counter_take()
{
    // api_lock orders every take, so a load and a store do what an atomic
    // increment would, without its cost on the way to a send.
    const uint32_t v = cluster_counter.load(std::memory_order_relaxed);
    cluster_counter.store(v + 1, std::memory_order_relaxed);
    return static_cast<int32_t>(v);
}

void fd_record_init_lists(fd_record *d)
{
    list_init(&d->str_list, LINK_OFFSET(fd_record, str_list));
    for (int i = 0; i < CL_BUCKETS; ++i) {
        list_init(&d->appcl[i], static_cast<int16_t>(reinterpret_cast<char *>(&d->appcl[i]) - reinterpret_cast<char *>(d)));
        list_init(&d->libcl[i], static_cast<int16_t>(reinterpret_cast<char *>(&d->libcl[i]) - reinterpret_cast<char *>(d)));
    }
}

fd_record *find_fd_rec(int fd)
{
    {
        api_guard lock(api_lock());
        if (fd_record *d = linked_record(fd))
            return d;
    }
    not_open();
    return nullptr;
}

void fd_record_hold(fd_record *d)
{
    d->refs.fetch_add(1, std::memory_order_relaxed);
}

[[gnu::hot]] void fd_record_drop(fd_record *d)
{
    if (d->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (d->release)
        d->release(d);
    else
        delete d;
}

[[gnu::hot]] fd_pin find_fd_pinned(int fd)
{
    api_guard lock(api_lock());
    return find_fd_pinned_held(fd);
}

fd_pin find_fd_pinned_held(int fd)
{
    if (fd_record *d = linked_record(fd))
        return fd_pin(d);
    not_open();
    return fd_pin();
}

fd_record *conn_record(remote_conn *conn, fd_pin &found)
{
    fd_record *d = conn->owner;
    if (d != nullptr && fd_is_listed(d))
        return d;
    found = find_fd_pinned(conn->sock);
    return found.get();
}

void fd_link(fd_record *d)
{
    api_guard lock(api_lock());
    fd_record_hold(d);
    d->conn.owner = d;
    list_insert_after(&str_list, &d->str_list);
    list_init(&d->by_number, LINK_OFFSET(fd_record, by_number));
    list_insert_after_held(number_bucket(d->conn.sock), &d->by_number);
    d->hb->rec = d;  // the heartbeat walk counts it from now on
    d->listed.store(true, std::memory_order_release);
}

bool fd_unlink(fd_record *d)
{
    {
        api_guard lock(api_lock());
        if (!fd_is_linked(d))
            return false;
        list_unlink(&d->str_list);
        list_unlink_held(&d->by_number);
        d->hb->rec = nullptr;
        d->listed.store(false, std::memory_order_release);
    }
    fd_record_drop(d);
    return true;
}

cluster *find_appcl(fd_record *d, int32_t sao_id)
{
    api_guard lock(api_lock());
    return find_appcl_held(d, sao_id);
}

cluster *find_libcl(fd_record *d, int32_t aseid)
{
    api_guard lock(api_lock());
    return find_libcl_held(d, aseid);
}

cluster *find_appcl_held(fd_record *d, int32_t sao_id)
{
    return find_in(&d->appcl[cl_bucket(sao_id)], &cluster::sao_id, sao_id);
}

cluster *find_libcl_held(fd_record *d, int32_t aseid)
{
    return find_in(&d->libcl[cl_bucket(aseid)], &cluster::aseid, aseid);
}

namespace {

// The last cluster ended, kept for the next one made (under api_lock).
// AddressSanitizer sees it as freed memory until it is made again.
cluster *spare_cluster = nullptr;

} // namespace

cluster *new_cluster_held()
{
    cluster *c = spare_cluster;
    if (c == nullptr)
        return new (std::nothrow) cluster{};
    spare_cluster = nullptr;
    ASAN_UNPOISON_MEMORY_REGION(c, sizeof *c);
    *c = cluster{};
    return c;
}

void delete_cluster_held(cluster *c)
{
    if (spare_cluster != nullptr) {
        delete c;
        return;
    }
    ASAN_POISON_MEMORY_REGION(c, sizeof *c);
    spare_cluster = c;
}

void link_cluster_held(fd_record *d, cluster *c)
{
    list_init(&c->appcl_link, LINK_OFFSET(cluster, appcl_link));
    list_init(&c->libcl_link, LINK_OFFSET(cluster, libcl_link));
    list_insert_after_held(&d->appcl[cl_bucket(c->sao_id)], &c->appcl_link);
    list_insert_after_held(&d->libcl[cl_bucket(c->aseid)], &c->libcl_link);
}

void free_cluster(fd_record *d, cluster *c)
{
    api_guard lock(api_lock());
    if (!fd_is_linked(d))
        return;
    for (auto &bucket : d->appcl) {
        for (list_node *m = bucket.succ; !list_is_head(m); m = m->succ) {
            if (list_record<cluster>(m) == c) {
                free_found_cluster(c);
                return;
            }
        }
    }
}

[[gnu::hot]] void free_found_cluster(cluster *c)
{
    list_unlink_held(&c->appcl_link);
    list_unlink_held(&c->libcl_link);
    delete_cluster_held(c);
}

bool has_clusters(fd_record *d)
{
    api_guard lock(api_lock());
    for (auto &bucket : d->appcl)
        if (!list_empty(&bucket))
            return true;
    return false;
}
