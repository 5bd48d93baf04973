// A linked descriptor record without a connection, for receive tests and
// the receive fuzzer: a message is put on it as if it had been read and
// failed to fit, so ubix_rcv delivers it without reading.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/records.h"
#include "core/registry.h"
#include "platform/api_lock.h"

// A new association {sao_id, aseid, pending} of d.
inline cluster *add_test_cluster(fd_record *d, int32_t sao_id, int32_t aseid, int32_t pending = 0)
{
    auto *c = new cluster{};
    c->sao_id = sao_id;
    c->aseid = aseid;
    c->pending = pending;
    api_guard lock(api_lock());
    link_cluster_held(d, c);
    return c;
}

// Frees every association of d (call under api_lock).
inline void free_test_clusters(fd_record *d)
{
    for (auto &bucket : d->appcl)
        while (!list_empty(&bucket))
            free_cluster(d, list_record<cluster>(bucket.succ));
}

struct held_fd {
    fd_record *d;
    int fd;
    fd_pin pin;  // the record outlives close() until the fixture goes

    explicit held_fd(int number) : d(new fd_record{}), fd(number)
    {
        fd_record_init_lists(d);
        d->conn.sock = number;
        d->clen = -1;
        d->set(FD_BUFEMPTY);
        fd_link(d);
        pin = fd_pin(d);
    }
    ~held_fd()
    {
        close();
    }
    held_fd(const held_fd &) = delete;
    held_fd &operator=(const held_fd &) = delete;

    // Frees every association and takes the record off the list.
    void close()
    {
        api_guard lock(api_lock());
        if (!fd_is_linked(d))
            return;
        free_test_clusters(d);
        fd_unlink(d);
    }

    // Holds the message {primitive, aseid} with the data part `data`.
    void hold(int32_t primitive, int32_t aseid, const std::vector<uint8_t> &data)
    {
        std::memset(&d->rbuf, 0, sizeof d->rbuf);
        d->rbuf.primitive = primitive;
        d->rbuf.aseid = aseid;
        hold_data(data);
    }
    // An abort from below {0, aseid, lower-layer cause}.
    void hold_below_abort(int32_t aseid, int32_t cause)
    {
        abort_ctl a{0, aseid, cause};
        std::memset(&d->rbuf, 0, sizeof d->rbuf);
        std::memcpy(&d->rbuf, &a, sizeof a);
        hold_data({});
    }
    void hold_data(const std::vector<uint8_t> &data)
    {
        const size_t n = data.size() < CBUF_SIZE ? data.size() : CBUF_SIZE;
        if (n > 0)
            std::memcpy(d->cbuf, data.data(), n);
        d->clen = static_cast<int32_t>(n);
        d->clear(FD_BUFEMPTY);
    }
    bool holding() const { return !d->has(FD_BUFEMPTY); }

    cluster *add_cluster(int32_t sao_id, int32_t aseid, int32_t pending = 0)
    {
        return add_test_cluster(d, sao_id, aseid, pending);
    }
};
