#include "e2e_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "e2e_server.h"
#include "ubix.h"

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "%s: %s (code %ld)\n", program_invocation_short_name, what.c_str(), ubixGetErrno(nullptr));
    std::exit(1);
}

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

int lib_open(const std::string &addr)
{
    const int fd = ubix_open_port(addr.c_str(), 0, E2E_PORT, 0, 0);
    if (fd < 0)
        die("ubix_open_port");
    return fd;
}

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

void raw_heartbeat(raw_conn &c)
{
    raw_write(c, "p 55 2 NULL 0 3 / 2 1 b3\n");
    if (raw_line(c).compare(0, 5, "G 54 ") != 0)
        die("raw heartbeat");
}

namespace {

using clock_type = std::chrono::steady_clock;

// Mean microseconds of one trip over a block; setup and teardown untimed.
// Each block starts from rest, so that both sides find the client and the
// server placed alike. Without the pause a block would run where the close
// of the block before left the two processes: on one CPU after the
// library's close, which waits about 50 ms for the server, and on two after
// the raw client's, which does not wait.
double block_us(side &s, int n)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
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

// With raw_twice the raw client runs on both sides: the ratio the
// machine's noise alone gives, to read the library's ratio against.
void run_case(bench_case b, int blocks, bool raw_twice)
{
    if (raw_twice)
        b.lib = b.raw;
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
    std::printf("%-42s %s %9.1f us  raw %9.1f us  ratio %.3f\n", b.name, raw_twice ? "raw    " : "library",
                median(lib), median(raw), median(ratio));
    std::fflush(stdout);
}

} // namespace

int round_trips_main(int argc, char **argv, const std::vector<case_entry> &cases)
{
    std::string only, which;
    int iterations = 0;
    bool raw_twice = false;
    int client_cpu = -1, server_cpu = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--bench" && i + 1 < argc)
            which = argv[++i];
        else if (a == "--iterations" && i + 1 < argc)
            iterations = std::atoi(argv[++i]);
        else if (a == "--raw-twice")
            raw_twice = true;
        else if (a == "--cpus" && i + 1 < argc && std::sscanf(argv[i + 1], "%d,%d", &client_cpu, &server_cpu) == 2 &&
                 cpu_usable(client_cpu) && cpu_usable(server_cpu))
            ++i;
        else {
            std::string names;
            for (const case_entry &c : cases)
                names += std::string(names.empty() ? "" : "|") + c.name;
            std::fprintf(stderr, "usage: %s [--only lib|raw | --raw-twice] [--bench %s] [--iterations N] [--cpus C,S]\n",
                         argv[0], names.c_str());
            return 2;
        }
    }
    unsetenv("SEND_ID");  // the open identifies itself with "+ I apiver=..." alone
    e2e_server srv = start_e2e_server(server_cpu);
    if (client_cpu >= 0 && !pin_to_cpu(client_cpu))
        die("cannot run on CPU " + std::to_string(client_cpu));
    const std::string addr = srv.address[LISTEN_WORKING];
    std::vector<bench_case> chosen;
    for (const case_entry &c : cases)
        if (which.empty() || which == c.name)
            chosen.push_back(c.make(addr));
    if (chosen.empty())
        die("unknown benchmark " + which);

    for (bench_case &b : chosen) {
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
        run_case(b, 31, raw_twice);
    }
    stop_e2e_server(srv);
    return 0;
}
