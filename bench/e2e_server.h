// The loopback server of the end-to-end benchmarks: one process of its own
// (forked before the benchmark starts any thread), one thread, epoll, so
// that tens of thousands of connections cost it little and nothing of it
// counts in the benchmark's own time or memory.
//
// It answers like a working server: "o" -> "O 00", "+ v" -> "+ V 10",
// "n" -> "N 0", "i" -> "I 0 4 0", a heartbeat request "p 55 <aseid> <node>
// ..." -> "G 54 <aseid> <node> 3 / 2 1 b3", any other "p <primitive>
// <aseid> <node> <sao_id> <length> / <octets>" -> the same message back as
// "G <primitive> <aseid> <node> <length> / <octets>", "c" -> close; "h",
// "+ I" and "+ T" get no answer. Three listeners differ in what follows:
//   working   as above
//   version9  answers "+ v" with "+ V 9" (the client reopens without the
//             exchange and has heartbeats but no silence supervision)
//   silent    answers the open and the version, then nothing at all, not
//             even the close line
// It times every "h" against the period the connection set ("+ T", 20
// seconds before that) and the last line that restarted the client's
// heartbeat countdown, for the lateness figures.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

enum server_listener { LISTEN_WORKING, LISTEN_VERSION9, LISTEN_SILENT, LISTENERS };

// A plain descriptor always goes to port 9999: each listener has a loopback
// address of its own (127.x.y.z, from the process id), so that benchmarks
// and tests running at the same time never collide.
constexpr uint16_t E2E_PORT = 9999;

struct e2e_server {
    pid_t pid = -1;
    std::string address[LISTENERS];
    int to_child = -1;    // a byte asks for the figures
    int from_child = -1;  // the answer, one line
};

// What the server saw since the last call of server_figures.
struct server_figures {
    long heartbeats = 0;          // "h" lines
    double late_max_ms = 0;       // worst lateness of an "h" (negative: all early)
    long close_lines = 0;         // "c" lines received on silent connections
    long silent_ended = 0;        // silent connections the client ended
    long connections = 0;         // connections open now
};

// Raises this process's open-file limit to its hard limit; the new soft
// limit.
long raise_fd_limit();

// True when the calling process may run on CPU `cpu`.
bool cpu_usable(int cpu);
// Pins the calling process (its threads to come included) to one CPU;
// false when it cannot.
bool pin_to_cpu(int cpu);

// Forks the server, pinned to CPU `cpu` when that is not -1; throws
// std::runtime_error when it cannot start.
e2e_server start_e2e_server(int cpu = -1);

server_figures take_figures(e2e_server &s);

void stop_e2e_server(e2e_server &s);
