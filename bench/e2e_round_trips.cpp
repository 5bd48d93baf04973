// End-to-end round trips on loopback, the library against a minimal
// raw-socket client talking to the same server in the same run:
//   heartbeat  a heartbeat request and its confirmation (ubix_send, ubix_rcv)
//   heartbeat-lines  the same through the message lines alone
//              (remote_putmsg, remote_getmsg), without the codec's calls
//   message    the largest message, 1010 data octets, out as a "p" line and
//              back as a "G" line (the message lines of the transport)
//   open       an open on a server that turns heartbeats on ("O 00") and the
//              node selection (ubix_open_port, ubix_set_env item 4)
// Each prints both times per round trip (the median of several alternating
// blocks) and their ratio, library / raw (the median of the ratios of
// neighbouring blocks).
//
//   e2e_round_trips [--only lib|raw] [--bench heartbeat|heartbeat-lines|message|open] [--iterations N]
// --only runs one side alone (N round trips, no timing), for counting system
// calls with strace.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/registry.h"
#include "e2e_server.h"
#include "transport/message_lines.h"
#include "ubix.h"

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "e2e_round_trips: %s (code %ld)\n", what.c_str(), ubixGetErrno(nullptr));
    std::exit(1);
}

// ---- the raw client ------------------------------------------------------

struct raw_conn {
    int fd = -1;
    std::string in;
};

raw_conn raw_connect(const std::string &addr)
{
    raw_conn c;
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(E2E_PORT);
    inet_pton(AF_INET, addr.c_str(), &a.sin_addr);
    if (connect(c.fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        die("raw connect");
    return c;
}

void raw_write(raw_conn &c, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t r = send(c.fd, p, n, MSG_NOSIGNAL);
        if (r <= 0)
            die("raw send");
        p += r;
        n -= static_cast<size_t>(r);
    }
}

void raw_write(raw_conn &c, const std::string &s) { raw_write(c, s.data(), s.size()); }

std::string raw_line(raw_conn &c)
{
    for (;;) {
        const size_t nl = c.in.find('\n');
        if (nl != std::string::npos) {
            std::string line = c.in.substr(0, nl);
            c.in.erase(0, nl + 1);
            return line;
        }
        char buf[4096];
        const ssize_t r = recv(c.fd, buf, sizeof buf, 0);
        if (r <= 0)
            die("raw recv");
        c.in.append(buf, static_cast<size_t>(r));
    }
}

void raw_open(raw_conn &c)
{
    raw_write(c, "o 02\n");
    if (raw_line(c) != "O 00")
        die("raw open");
    raw_write(c, "+ v 10\n");
    if (raw_line(c) != "+ V 10")
        die("raw version");
}

// ---- the library ---------------------------------------------------------

int lib_open(const std::string &addr)
{
    const int fd = ubix_open_port(addr.c_str(), 0, E2E_PORT, 0, 0);
    if (fd < 0)
        die("ubix_open_port");
    return fd;
}

// ---- the round trips -----------------------------------------------------

struct side {
    std::function<void()> setup;
    std::function<void()> trip;
    std::function<void()> teardown;
};

struct bench_case {
    const char *name;
    int iterations;  // per block
    side lib;
    side raw;
};

// The raw client's side of a case that keeps one connection per block:
// connect and open before the block, `trip` on the open connection, "c" and
// close after it. One block runs at a time, so the cases share the
// connection.
side raw_side(const std::string &addr, void (*trip)(raw_conn &))
{
    static raw_conn rc;
    return {[addr] {
                rc = raw_connect(addr);
                raw_open(rc);
            },
            [trip] { trip(rc); },
            [] {
                raw_write(rc, "c\n");
                close(rc.fd);
            }};
}

// The heartbeat request and its confirmation, as a raw client writes and
// reads them.
void raw_heartbeat(raw_conn &c)
{
    raw_write(c, "p 55 2 NULL 0 3 / 2 1 b3\n");
    if (raw_line(c).compare(0, 5, "G 54 ") != 0)
        die("raw heartbeat");
}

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

// The same heartbeat request and confirmation through the message lines
// alone (remote_putmsg, remote_getmsg) on the library's side: what the
// transport costs without the codec's calls around it.
bench_case heartbeat_lines_case(const std::string &addr)
{
    static int fd = -1;
    static fd_pin d;
    bench_case b{"heartbeat round trip, message lines only", 2000, {}, {}};
    b.lib.setup = [addr] {
        fd = lib_open(addr);
        d = find_fd_pinned(fd);
    };
    b.lib.trip = [] {
        uint8_t out[3] = {2, 1, 0xb3};
        ctl_part ctl{55, 2, "NULL", 0};
        strbuf c{sizeof ctl, sizeof ctl, reinterpret_cast<char *>(&ctl)};
        strbuf data{3, 3, reinterpret_cast<char *>(out)};
        if (remote_putmsg(&d->conn, &c, &data, 0) != 0)
            die("remote_putmsg");
        static uint8_t in[CBUF_SIZE];
        ctl_part back{};
        strbuf bc{sizeof back, sizeof back, reinterpret_cast<char *>(&back)};
        strbuf bd{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(in)};
        if (remote_getmsg(&d->conn, &bc, &bd, 0) != 0 || back.primitive != 54)
            die("remote_getmsg");
    };
    b.lib.teardown = [] {
        d = fd_pin();
        ubix_close(fd);
    };
    b.raw = raw_side(addr, raw_heartbeat);
    return b;
}

constexpr int LARGEST = CBUF_SIZE;  // 1010 data octets

uint8_t octet_at(int i) { return static_cast<uint8_t>(i * 37 + 11); }

bench_case message_case(const std::string &addr)
{
    static int fd = -1;
    bench_case b{"largest message round trip (1010 octets)", 1000, {}, {}};
    b.lib.setup = [addr] { fd = lib_open(addr); };
    b.lib.trip = [] {
        static uint8_t out[LARGEST], in[LARGEST];
        for (int i = 0; i < LARGEST; ++i)
            out[i] = octet_at(i);
        fd_pin d = find_fd_pinned(fd);
        ctl_part ctl{12, 7, "signal01", 0};
        strbuf c{sizeof ctl, sizeof ctl, reinterpret_cast<char *>(&ctl)};
        strbuf data{LARGEST, LARGEST, reinterpret_cast<char *>(out)};
        if (!d || remote_putmsg(&d->conn, &c, &data, 0) != 0)
            die("remote_putmsg");
        ctl_part back{};
        strbuf bc{sizeof back, sizeof back, reinterpret_cast<char *>(&back)};
        strbuf bd{LARGEST, LARGEST, reinterpret_cast<char *>(in)};
        if (remote_getmsg(&d->conn, &bc, &bd, 0) != 0 || bd.len != LARGEST || in[LARGEST - 1] != octet_at(LARGEST - 1))
            die("remote_getmsg");
    };
    b.lib.teardown = [] { ubix_close(fd); };
    b.raw = raw_side(addr, [](raw_conn &rc) {
        // Formatted and parsed as lean as a hand-written client would.
        static const char digits[] = "0123456789abcdef";
        static char line[4096];
        int n = std::snprintf(line, sizeof line, "p 12 7 signal01 0 %d /", LARGEST);
        for (int i = 0; i < LARGEST; ++i) {
            const uint8_t o = octet_at(i);
            line[n++] = ' ';
            if (o >= 16)
                line[n++] = digits[o >> 4];
            line[n++] = digits[o & 15];
        }
        line[n++] = '\n';
        raw_write(rc, line, static_cast<size_t>(n));
        const std::string g = raw_line(rc);
        const size_t slash = g.find(" /");
        if (slash == std::string::npos)
            die("raw message");
        static uint8_t in[LARGEST];
        int k = 0;
        unsigned v = 0;
        bool inside = false;
        for (size_t i = slash + 2; i <= g.size() && k < LARGEST; ++i) {
            const char c = i < g.size() ? g[i] : ' ';
            if (c == ' ') {
                if (inside)
                    in[k++] = static_cast<uint8_t>(v);
                inside = false;
                v = 0;
                continue;
            }
            inside = true;
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (k != LARGEST || in[LARGEST - 1] != octet_at(LARGEST - 1))
            die("raw message octets");
    });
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

// Mean microseconds of one trip over a block; setup and teardown untimed.
double block_us(side &s, int n)
{
    s.setup();
    const auto t0 = clock_type::now();
    for (int i = 0; i < n; ++i)
        s.trip();
    const auto t1 = clock_type::now();
    s.teardown();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run_case(bench_case b, int blocks)
{
    // warm-up of both sides
    block_us(b.lib, std::max(1, b.iterations / 10));
    block_us(b.raw, std::max(1, b.iterations / 10));
    // The ratio is the median of each pair's ratio: the two blocks of a pair
    // run one after the other, so a change of the machine's pace between
    // pairs moves both sides of a pair alike.
    std::vector<double> lib, raw, ratio;
    for (int k = 0; k < blocks; ++k) {
        double l, r;
        if (k % 2 == 0) {
            l = block_us(b.lib, b.iterations);
            r = block_us(b.raw, b.iterations);
        } else {
            r = block_us(b.raw, b.iterations);
            l = block_us(b.lib, b.iterations);
        }
        lib.push_back(l);
        raw.push_back(r);
        ratio.push_back(l / r);
    }
    std::printf("%-42s library %9.1f us  raw %9.1f us  ratio %.3f\n", b.name, median(lib), median(raw),
                median(ratio));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    std::string only, which;
    int iterations = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--bench" && i + 1 < argc)
            which = argv[++i];
        else if (a == "--iterations" && i + 1 < argc)
            iterations = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: e2e_round_trips [--only lib|raw] [--bench heartbeat|heartbeat-lines|message|open] [--iterations N]\n");
            return 2;
        }
    }
    unsetenv("SEND_ID");  // the open identifies itself with "+ I apiver=..." alone
    e2e_server srv = start_e2e_server();
    const std::string addr = srv.address[LISTEN_WORKING];
    std::vector<bench_case> cases;
    if (which.empty() || which == "heartbeat")
        cases.push_back(heartbeat_case(addr));
    if (which.empty() || which == "heartbeat-lines")
        cases.push_back(heartbeat_lines_case(addr));
    if (which.empty() || which == "message")
        cases.push_back(message_case(addr));
    if (which.empty() || which == "open")
        cases.push_back(open_case(addr));
    if (cases.empty())
        die("unknown benchmark " + which);

    for (bench_case &b : cases) {
        if (!only.empty()) {
            side &s = only == "raw" ? b.raw : b.lib;
            const int n = iterations > 0 ? iterations : b.iterations;
            s.setup();
            rusage r0{}, r1{};
            getrusage(RUSAGE_THREAD, &r0);
            for (int i = 0; i < n; ++i)
                s.trip();
            getrusage(RUSAGE_THREAD, &r1);
            s.teardown();
            const auto us = [](const timeval &from, const timeval &to) {
                return static_cast<double>(to.tv_sec - from.tv_sec) * 1e6 + static_cast<double>(to.tv_usec - from.tv_usec);
            };
            std::printf("%s: %d round trips (%s), CPU of the calling thread per round trip: user %.2f us, system %.2f us\n",
                        b.name, n, only.c_str(), us(r0.ru_utime, r1.ru_utime) / n, us(r0.ru_stime, r1.ru_stime) / n);
            continue;
        }
        if (iterations > 0)
            b.iterations = iterations;
        run_case(b, 31);
    }
    stop_e2e_server(srv);
    return 0;
}
