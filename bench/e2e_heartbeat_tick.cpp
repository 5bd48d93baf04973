// The heartbeat thread at scale: 10,000 open descriptors on a loopback
// server, as a user would have them. Prints
//   - the resident memory per open descriptor;
//   - the time of a call on the oldest and on the newest descriptor;
//   - the heartbeat thread's CPU time per second of wall time (and how much
//     of it was user and system time), with the
//     default period (20 seconds) and with 5 seconds (all 10,000 restarted
//     at once, so that they fall due in the same ticks);
//   - the heartbeats the server received and the worst lateness of any of
//     them against its period, in each phase, and then while thousands of
//     other descriptors, whose server has gone silent and never answers
//     their close line, are closed for silence.
//
//   e2e_heartbeat_tick [descriptors [silent]]   (default 10000 and 3000)
//
// The descriptors' server answers the version exchange with 9, so that they
// have heartbeats without silence supervision and stay open while nothing
// reads them. 10,000 descriptors need an open-file limit above the usual
// 1,024: the program raises its soft limit to the hard limit.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_server.h"
#include "ubix.h"

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "e2e_heartbeat_tick: %s (code %ld)\n", what.c_str(), ubixGetErrno(nullptr));
    std::exit(1);
}

long rss_kb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::set<int> task_ids()
{
    std::set<int> ids;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ids.insert(std::atoi(e->d_name));
        closedir(d);
    }
    return ids;
}

// Nanoseconds a thread of this process has run.
double thread_cpu_ns(int tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

// User and system time a thread of this process has run, in milliseconds
// (clock ticks of /proc/self/task/<tid>/stat, fields 14 and 15).
struct user_sys {
    double user_ms = 0;
    double sys_ms = 0;
};

user_sys thread_user_sys(int tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    user_sys t;
    const size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos)
        return t;
    // After the name: field 3 (state) onwards; utime and stime are 14 and 15.
    std::istringstream rest(text.substr(close_paren + 2));
    std::string field;
    const double ms_per_tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            t.user_ms = std::atof(field.c_str()) * ms_per_tick;
        else if (i == 15)
            t.sys_ms = std::atof(field.c_str()) * ms_per_tick;
    }
    return t;
}

int open_on(const e2e_server &srv, server_listener which)
{
    const int fd = ubix_open_port(srv.address[which].c_str(), 0, E2E_PORT, 0, 0);
    if (fd < 0)
        die("ubix_open_port");
    return fd;
}

void set_period(int fd, int32_t seconds)
{
    if (ubix_set_env(fd, ENV_HB_TIMER, &seconds) < 0)
        die("ubix_set_env item 6");
}

// Microseconds per call of ubix_get_env (the heartbeat period) on fd, a
// call that finds the descriptor and answers without a word to the server.
double call_us(int fd)
{
    constexpr int calls = 2000;
    const auto t = clock_type::now();
    for (int i = 0; i < calls; ++i) {
        int32_t period = 0;
        if (ubix_get_env(fd, ENV_HB_TIMER, &period) < 0)
            die("ubix_get_env");
    }
    return std::chrono::duration<double, std::micro>(clock_type::now() - t).count() / calls;
}

// What a phase saw, second by second.
struct phase_result {
    double seconds = 0;
    double hb_cpu_ms = 0;
    double hb_user_ms = 0;  // of which in user space and in the kernel
    double hb_sys_ms = 0;
    long heartbeats = 0;
    double late_max_ms = -1e9;
    long close_lines = 0;
    long silent_ended = 0;
    double all_closed_at = -1;  // seconds into the phase, when the server had seen every close
};

phase_result run_phase(e2e_server &srv, int hb_tid, int seconds, long closes_expected)
{
    phase_result r;
    const auto start = clock_type::now();
    const double cpu0 = thread_cpu_ns(hb_tid);
    const user_sys us0 = thread_user_sys(hb_tid);
    for (int s = 0; s < seconds; ++s) {
        std::this_thread::sleep_until(start + std::chrono::seconds(s + 1));
        const server_figures f = take_figures(srv);
        r.heartbeats += f.heartbeats;
        if (f.heartbeats > 0)
            r.late_max_ms = std::max(r.late_max_ms, f.late_max_ms);
        r.close_lines += f.close_lines;
        r.silent_ended += f.silent_ended;
        if (closes_expected > 0 && r.all_closed_at < 0 && r.silent_ended >= closes_expected)
            r.all_closed_at = std::chrono::duration<double>(clock_type::now() - start).count();
    }
    r.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    r.hb_cpu_ms = (thread_cpu_ns(hb_tid) - cpu0) / 1e6;
    const user_sys us1 = thread_user_sys(hb_tid);
    r.hb_user_ms = us1.user_ms - us0.user_ms;
    r.hb_sys_ms = us1.sys_ms - us0.sys_ms;
    return r;
}

void print_phase(const char *name, const phase_result &r)
{
    std::printf("%s: %.0f s, heartbeat thread CPU %.3f%% of a core (%.2f ms per second: user %.2f, system %.2f), "
                "%ld heartbeats, worst lateness %.0f ms",
                name, r.seconds, r.hb_cpu_ms / r.seconds / 10.0, r.hb_cpu_ms / r.seconds, r.hb_user_ms / r.seconds,
                r.hb_sys_ms / r.seconds, r.heartbeats, r.late_max_ms);
    if (r.close_lines > 0 || r.silent_ended > 0)
        std::printf(", %ld close lines, %ld silent connections ended%s", r.close_lines, r.silent_ended,
                    r.all_closed_at >= 0 ? "" : " (not all)");
    if (r.all_closed_at >= 0)
        std::printf(" (all by %.1f s)", r.all_closed_at);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int silent_n = argc > 2 ? std::atoi(argv[2]) : 3000;
    const long limit = raise_fd_limit();
    std::printf("open-file limit %ld\n", limit);
    if (limit < n + silent_n + 64)
        die("the open-file limit is too low for " + std::to_string(n + silent_n) + " descriptors (ulimit -Hn)");
    unsetenv("SEND_ID");
    e2e_server srv = start_e2e_server();

    // The first open starts the heartbeat thread: the one new task.
    const std::set<int> before = task_ids();
    std::vector<int> fds;
    fds.push_back(open_on(srv, LISTEN_VERSION9));
    int hb_tid = -1;
    for (int t : task_ids())
        if (!before.count(t))
            hb_tid = t;
    if (hb_tid < 0)
        die("no heartbeat thread");

    const long rss0 = rss_kb();
    const auto t0 = clock_type::now();
    while (static_cast<int>(fds.size()) < n)
        fds.push_back(open_on(srv, LISTEN_VERSION9));
    const double open_s = std::chrono::duration<double>(clock_type::now() - t0).count();
    const long rss1 = rss_kb();
    std::printf("%d descriptors opened in %.1f s; resident memory %.1f KB per descriptor (%ld KB -> %ld KB)\n", n,
                open_s, static_cast<double>(rss1 - rss0) / (n - 1), rss0, rss1);
    std::fflush(stdout);
    // Every call finds its descriptor by number first: the same time for
    // the oldest of them as for the newest.
    std::printf("a call on the oldest descriptor: %.2f us, on the newest: %.2f us\n", call_us(fds.front()),
                call_us(fds.back()));
    std::fflush(stdout);
    take_figures(srv);

    print_phase("period 20 s (default)", run_phase(srv, hb_tid, 25, 0));

    for (int fd : fds)
        set_period(fd, 5);  // every descriptor due in the same ticks from now on
    print_phase("period 5 s, all restarted at once", run_phase(srv, hb_tid, 16, 0));

    std::vector<int> silent;
    const auto s0 = clock_type::now();
    for (int i = 0; i < silent_n; ++i) {
        silent.push_back(open_on(srv, LISTEN_SILENT));
        set_period(silent.back(), 5);  // closed for silence after 10 seconds
    }
    std::printf("%d descriptors on a silent server opened in %.1f s\n", silent_n,
                std::chrono::duration<double>(clock_type::now() - s0).count());
    std::fflush(stdout);
    print_phase("period 5 s while the silent ones are closed", run_phase(srv, hb_tid, 20, silent_n));

    int still_open = 0;
    for (int fd : silent) {
        int32_t period = 0;
        if (ubix_get_env(fd, ENV_HB_TIMER, &period) == 0)
            ++still_open;
    }
    std::printf("silent descriptors still open: %d of %d\n", still_open, silent_n);
    // The 10,000 are left to the end of the process: each close would wait
    // for the server's answer in turn.
    stop_e2e_server(srv);
    return still_open == 0 ? 0 : 1;
}
