// ubix_send on a descriptor record of its own, linked like an open one,
// whose connection is one end of a socket pair: the test reads back every
// line the library wrote, without a server.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/registry.h"
#include "platform/api_lock.h"
#include "support/held_message.h"
#include "support/temp_dir.h"
#include "ubix.h"

// A descriptor linked into the descriptor list whose connection writes to
// a socket pair; `peer` reads what the library wrote.
struct send_pair : ::testing::Test {
    temp_sysroot root;  // debug reports of failed writes land here
    fd_record *d = new fd_record{};
    int peer = -1;

    void SetUp() override
    {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        peer = sv[1];
        fd_record_init_lists(d);
        d->conn.sock = sv[0];
        d->set(FD_REMOTE | FD_BUFEMPTY);
        d->hb->timeout = 20;
        std::memcpy(d->node_id, "signal07", 8);
        fd_link(d);
    }
    void TearDown() override
    {
        api_guard lock(api_lock());
        for (auto &bucket : d->appcl)
            while (!list_empty(&bucket))
                free_cluster(d, list_record<cluster>(bucket.succ));
        const int sock = d->conn.sock;
        fd_unlink(d);
        close(sock);
        if (peer >= 0)
            close(peer);
    }

    int send(cap_record *rec, unsigned len) { return ubix_send(d->conn.sock, rec, len); }
    int send(int32_t cap, int32_t type, int32_t sao, unsigned len = 16)
    {
        cap_record r{cap, type, sao, 0};
        return send(&r, len);
    }
    int code() { return static_cast<int>(ubixGetErrno(nullptr)); }

    // The next line the library wrote, without its newline; empty when none
    // arrives within a short wait.
    std::string line()
    {
        std::string s;
        char c;
        pollfd p{peer, POLLIN, 0};
        while (poll(&p, 1, 200) == 1 && read(peer, &c, 1) == 1) {
            if (c == '\n')
                return s;
            s += c;
        }
        return s;
    }

    // The aseid a new association gets now (opened and released again by
    // a heartbeat request with a fresh sao_id).
    int32_t next_aseid(int32_t sao)
    {
        EXPECT_EQ(send(C_HB_REQ, C_REQUEST, sao), 31);
        cluster *c = find_appcl(d, sao);
        EXPECT_NE(c, nullptr);
        const int32_t a = c ? c->aseid : -1;
        free_cluster(d, c);
        line();
        return a;
    }

    // An association as the switch would open it.
    cluster *switch_cluster(int32_t sao, int32_t aseid, int32_t pending = -1)
    {
        return add_test_cluster(d, sao, aseid, pending);
    }
};
