// End-to-end round trips on loopback through the exported calls, the
// library linked as an application links it (the shared library), against
// a minimal raw-socket client talking to the same server in the same run:
//   heartbeat  a heartbeat request and its confirmation (ubix_send, ubix_rcv)
//   open       an open on a server that turns heartbeats on ("O 00") and the
//              node selection (ubix_open_port, ubix_set_env item 4)
//
//   e2e_round_trips [--only lib|raw | --raw-twice] [--bench heartbeat|open] [--iterations N] [--cpus C,S]
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "e2e_harness.h"
#include "ubix.h"

namespace {

bench_case heartbeat_case(const std::string &addr)
{
    static int fd = -1;
    bench_case b{"heartbeat round trip", 2000, {}, {}};
    b.lib.setup = [addr] { fd = lib_open(addr); };
    b.lib.trip = [] {
        cap_record req{C_HB_REQ, C_REQUEST, 0, 0};
        if (ubix_send(fd, &req, sizeof req) < 0)
            die("ubix_send");
        alignas(8) int32_t w[4];
        if (ubix_rcv(fd, w, sizeof w) != 16 || w[0] != C_HB_CONF)
            die("ubix_rcv");
    };
    b.lib.teardown = [] { ubix_close(fd); };
    b.raw = raw_side(addr, raw_heartbeat);
    return b;
}

bench_case open_case(const std::string &addr)
{
    // The close of each open is part of the trip but not of its time: the
    // library's close waits for the server as it must.
    static std::vector<int> to_close;
    static std::vector<raw_conn> raw_to_close;
    bench_case b{"open + node selection (\"O 00\")", 20, {}, {}};
    b.lib.setup = [] {};
    b.lib.trip = [addr] {
        const int fd = lib_open(addr);
        if (ubix_set_env(fd, ENV_NODE_ID, const_cast<char *>("signal01")) < 0)
            die("node selection");
        to_close.push_back(fd);
    };
    b.lib.teardown = [] {
        for (int fd : to_close)
            ubix_close(fd);
        to_close.clear();
    };
    b.raw.setup = [] {};
    b.raw.trip = [addr] {
        raw_conn c = raw_connect(addr);
        raw_open(c);
        raw_write(c, "+ I apiver=10.2.0\n");
        raw_write(c, "n signal01\n");
        if (raw_line(c) != "N 0")
            die("raw node selection");
        raw_to_close.push_back(c);
    };
    b.raw.teardown = [] {
        for (raw_conn &c : raw_to_close) {
            raw_write(c, "c\n");
            close(c.fd);
        }
        raw_to_close.clear();
    };
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    return round_trips_main(argc, argv, {{"heartbeat", heartbeat_case}, {"open", open_case}});
}
