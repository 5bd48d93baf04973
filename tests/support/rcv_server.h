// A descriptor opened on the test server, for tests that receive through
// ubix_rcv: the server runs a script whose "G" lines the test chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api_lock.h"
#include "server/test_server.h"
#include "support/held_message.h"
#include "support/transport_fixture.h"
#include "ubix.h"

// A descriptor opened on the test server running `s`; its associations are
// freed when the test ends.
struct rcv_server {
    test_server srv;
    opened_conn oc;
    int fd;

    explicit rcv_server(const script &s)
        : srv(server_options{.scripts = {s}}), oc("127.0.0.1", srv.port()), fd(oc.rc == 0 ? oc.d->conn.sock : -1)
    {
        if (oc.rc == 0)
            oc.d->conn.wait_limit_ms = 10000;  // a test that goes wrong fails instead of waiting
    }
    ~rcv_server()
    {
        if (oc.d == nullptr)
            return;
        api_guard lock(api_lock());
        free_test_clusters(oc.d);
    }
    rcv_server(const rcv_server &) = delete;
    rcv_server &operator=(const rcv_server &) = delete;

    cluster *add_cluster(int32_t sao_id, int32_t aseid, int32_t pending = 0)
    {
        return add_test_cluster(oc.d, sao_id, aseid, pending);
    }
    cluster *by_aseid(int32_t aseid) { return find_libcl(oc.d, aseid); }

    // One receive into a buffer of len octets: its result and first words.
    int rcv(unsigned len, std::vector<int32_t> *out = nullptr)
    {
        std::vector<int32_t> b(len / 4 + 1, 0x5A5A5A5A);
        const int n = ubix_rcv(fd, b.data(), len);
        if (out)
            out->assign(b.begin(), b.begin() + static_cast<long>(len / 4));
        return n;
    }
    bool sent(size_t n) { return srv.wait_lines(0, n, 5000); }
    std::vector<std::string> lines() { return srv.lines(0); }
};
