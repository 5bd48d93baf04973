// What the end-to-end round-trip benchmarks share: the minimal raw-socket
// client the library is measured against, the cases' two sides, the timing
// of alternating blocks and the command line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

[[noreturn]] void die(const std::string &what);

// ---- the raw client ------------------------------------------------------

struct raw_conn {
    int fd = -1;
    std::string in;
};

raw_conn raw_connect(const std::string &addr);
void raw_write(raw_conn &c, const char *p, size_t n);
void raw_write(raw_conn &c, const std::string &s);
// The next line, without its newline.
std::string raw_line(raw_conn &c);
// "o 02" and the version exchange, as the library's open writes them.
void raw_open(raw_conn &c);
// The heartbeat request and its confirmation, as a raw client writes and
// reads them.
void raw_heartbeat(raw_conn &c);

// ---- the library ---------------------------------------------------------

// A descriptor opened on the benchmark server's plain port.
int lib_open(const std::string &addr);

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
side raw_side(const std::string &addr, void (*trip)(raw_conn &));

// A benchmark a program offers: its name on the command line and how it is
// made for the server's address.
struct case_entry {
    const char *name;
    bench_case (*make)(const std::string &addr);
};

// The program's main: reads the command line
//   [--only lib|raw | --raw-twice] [--bench <name>] [--iterations N] [--cpus C,S]
// starts the loopback server and runs the cases (every one, or the one
// named): each prints both times per round trip (the median of several
// alternating blocks) and their ratio, library / raw (the median of the
// ratios of neighbouring blocks). --only runs one side alone (N round trips,
// no timing), for counting system calls with strace. --raw-twice runs the
// raw client on both sides: the ratio that noise alone gives. --cpus C,S
// runs the client (with the library's threads) on CPU C alone and the
// server on CPU S alone: the same CPU, where they take turns, or two, where
// every round trip wakes the other CPU; without it the system places them,
// and each block may find them placed otherwise.
int round_trips_main(int argc, char **argv, const std::vector<case_entry> &cases);
