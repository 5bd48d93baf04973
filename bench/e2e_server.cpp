/*
 * Runs the benchmarks' loopback server as a forked child process that speaks the line protocol.
 * start_e2e_server opens every listener before the fork, so a client can connect once it returns.
 * The child then waits in one epoll loop that accepts connections and splits their input into
 * lines for on_line, which answers by listener kind and counts heartbeats, their lateness, close
 * lines and ended silent connections. The parent reads those figures through a pipe pair with
 * take_figures, which resets them after each read. stop_e2e_server closes the pipes and ends the
 * child.
 */
#include "e2e_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// One accepted client: its listener's kind, its unfinished input after the last newline, and the
// heartbeat period it announced, 20 s until it sends "+ T".
struct peer {
    server_listener kind;
    std::string in;
    int period_s = 20;
    // Lateness of a heartbeat is measured against ref + period_s, so any line that restarts the
    // client's countdown must move ref.
    clock_type::time_point ref;  // the client's heartbeat countdown restarted here
    bool ended = false;
};

// The child's whole state; fig holds the counts gathered since the last take_figures.
struct server_loop {
    int ep = -1;
    int listener[LISTENERS] = {-1, -1, -1};
    int ctl_in = -1, ctl_out = -1;
    std::unordered_map<int, peer> peers;
    server_figures fig;
    // Tells the first heartbeat since a reset apart from later ones, because late_max_ms may be
    // any value, including a negative one.
    bool any_late = false;
};

int listen_on(const std::string &address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(E2E_PORT);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    // The backlog of 4096 lets thousands of opens queue while the loop accepts them.
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4096) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void send_line(int fd, const std::string &line)
{
    const std::string out = line + "\n";
    size_t sent = 0;
    // Blocking is emulated on the nonblocking socket: on EAGAIN or EINTR it waits up to 100 ms for
    // room and tries again. Any other failure, or a send of zero, silently drops the rest of the
    // line.
    while (sent < out.size()) {
        const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

// The next blank-separated token of line from *at on; empty at the end.
std::string token(const std::string &line, size_t *at)
{
    size_t b = line.find_first_not_of(' ', *at);
    if (b == std::string::npos) {
        *at = line.size();
        return "";
    }
    size_t e = line.find(' ', b);
    if (e == std::string::npos)
        e = line.size();
    *at = e;
    return line.substr(b, e - b);
}

// The reply to a "p" line, or empty.
std::string message_reply(const std::string &line)
{
    // Index 1 skips the "p". The sao token is read only to move past it, and the reply leaves it
    // out.
    size_t at = 1;
    const std::string primitive = token(line, &at), aseid = token(line, &at), node = token(line, &at);
    const std::string sao = token(line, &at), length = token(line, &at);
    if (length.empty())
        return "";
    // Example: "p 55 2 NULL 0 3 / 2 1 b3" gives "G 54 2 NULL 3 / 2 1 b3", a fixed reply whatever
    // octets came.
    if (primitive == "55")
        return "G 54 " + aseid + " " + node + " 3 / 2 1 b3";
    const size_t slash = line.find(" /", at);
    if (slash == std::string::npos)
        return "";
    // Any other primitive is echoed with its octets: "p 12 7 signal01 0 1010 / 0b ..." becomes "G
    // 12 7 signal01 1010 / 0b ...".
    return "G " + primitive + " " + aseid + " " + node + " " + length + line.substr(slash);
}

// Handles one client line; false when the connection is to be closed.
bool on_line(server_loop &s, int fd, peer &p, const std::string &line)
{
    const auto now = clock_type::now();
    if (line == "h") {
        ++s.fig.heartbeats;
        // Example: with a period of 5 s, a heartbeat 5.02 s after ref is 20 ms late, and one at
        // 4.9 s counts as -100 ms.
        const double late =
            std::chrono::duration<double, std::milli>(now - (p.ref + std::chrono::seconds(p.period_s))).count();
        if (!s.any_late || late > s.fig.late_max_ms)
            s.fig.late_max_ms = late;
        s.any_late = true;
        p.ref = now;
        return true;
    }
    if (line.rfind("+ T ", 0) == 0) {
        // The period never drops below 1 s, even for a "+ T" with zero, a negative value or no
        // number.
        p.period_s = std::max(1, std::atoi(line.c_str() + 4));
        p.ref = now;
        return true;
    }
    if (line[0] == 'p' || line[0] == 'i' || line.rfind("+ I", 0) == 0)
        p.ref = now;
    // A silent peer answers only the open and the version exchange, so a client's heartbeats go
    // unanswered. Its "c" is counted but never closes the connection, so it ends only when the
    // client closes its socket.
    if (p.kind == LISTEN_SILENT) {
        if (line == "c")
            ++s.fig.close_lines;
        else if (line.rfind("o ", 0) == 0)
            send_line(fd, "O 00");
        else if (line.rfind("+ v ", 0) == 0)
            send_line(fd, "+ V 10");
        return true;
    }
    if (line.rfind("o ", 0) == 0)
        send_line(fd, "O 00");
    else if (line.rfind("+ v ", 0) == 0)
        send_line(fd, p.kind == LISTEN_VERSION9 ? "+ V 9" : "+ V 10");
    else if (line.rfind("n ", 0) == 0)
        send_line(fd, "N 0");
    else if (line.rfind("i ", 0) == 0)
        send_line(fd, "I 0 4 0");
    else if (line.rfind("p ", 0) == 0) {
        const std::string r = message_reply(line);
        if (!r.empty())
            send_line(fd, r);
    } else if (line == "c")
        return false;
    return true;
}

// silent_ended counts silent peers whose connection ended, whether the client closed it or a
// receive failed.
void drop(server_loop &s, int fd)
{
    auto it = s.peers.find(fd);
    if (it != s.peers.end() && it->second.kind == LISTEN_SILENT)
        ++s.fig.silent_ended;
    s.peers.erase(fd);
    close(fd);
}

void on_readable(server_loop &s, int fd)
{
    auto it = s.peers.find(fd);
    if (it == s.peers.end())
        return;
    char buf[8192];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            peer &p = it->second;
            p.in.append(buf, static_cast<size_t>(n));
            size_t start = 0, nl;
            while ((nl = p.in.find('\n', start)) != std::string::npos) {
                const std::string line = p.in.substr(start, nl - start);
                start = nl + 1;
                // Empty lines are skipped, so on_line may read line[0].
                if (!line.empty() && !on_line(s, fd, p, line)) {
                    drop(s, fd);
                    return;
                }
            }
            p.in.erase(0, start);
            // A short read is taken as drained, which saves one recv per wakeup. A full buffer
            // reads again until EAGAIN.
            if (static_cast<size_t>(n) < sizeof buf)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A return of 0, which means the client closed, or any other error ends the connection.
        drop(s, fd);
        return;
    }
}

void accept_all(server_loop &s, server_listener kind)
{
    for (;;) {
        // The loop accepts until accept4 fails, normally with EAGAIN once the queue is empty,
        // because one readiness event may stand for many waiting connections.
        const int fd = accept4(s.listener[kind], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        peer p;
        p.kind = kind;
        // The countdown starts at accept time, before the client has sent any line.
        p.ref = clock_type::now();
        s.peers[fd] = std::move(p);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(s.ep, EPOLL_CTL_ADD, fd, &ev);
    }
}

void answer_figures(server_loop &s)
{
    char b;
    // End of file on the pipe means the parent closed it, as stop_e2e_server does, so the child
    // exits without another figure.
    if (read(s.ctl_in, &b, 1) != 1)
        _exit(0);  // the benchmark has ended
    s.fig.connections = static_cast<long>(s.peers.size());
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%ld %.3f %ld %ld %ld\n", s.fig.heartbeats, s.fig.late_max_ms,
                                s.fig.close_lines, s.fig.silent_ended, s.fig.connections);
    if (write(s.ctl_out, line, static_cast<size_t>(n)) != n)
        _exit(1);
    // Every read resets the figures, so each take_figures reports only what happened since the one
    // before.
    s.fig = server_figures();
    s.any_late = false;
}

[[noreturn]] void run(server_loop &s)
{
    std::vector<epoll_event> events(1024);
    for (;;) {
        const int n = epoll_wait(s.ep, events.data(), static_cast<int>(events.size()), -1);
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<size_t>(i)].data.fd;
            if (fd == s.ctl_in) {
                answer_figures(s);
                continue;
            }
            bool listener = false;
            for (int k = 0; k < LISTENERS; ++k)
                if (fd == s.listener[k]) {
                    accept_all(s, static_cast<server_listener>(k));
                    listener = true;
                }
            if (!listener)
                on_readable(s, fd);
        }
    }
}

} // namespace

long raise_fd_limit()
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0)
        return -1;
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    // The limit is read back because setrlimit may fail. The result is the soft limit in force, or
    // -1 if the first getrlimit failed.
    getrlimit(RLIMIT_NOFILE, &r);
    return static_cast<long>(r.rlim_cur);
}

bool cpu_usable(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // A CPU counts as usable only if it is in the calling thread's current affinity mask.
    return cpu >= 0 && cpu < CPU_SETSIZE && sched_getaffinity(0, sizeof set, &set) == 0 && CPU_ISSET(cpu, &set);
}

bool pin_to_cpu(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

e2e_server start_e2e_server(int cpu)
{
    e2e_server out;
    server_loop s;
    const unsigned pid = static_cast<unsigned>(getpid());
    for (int k = 0; k < LISTENERS; ++k) {
        out.address[k] = "127." + std::to_string(240 + k) + "." + std::to_string((pid >> 8) & 255) + "." +
                         std::to_string(pid & 255);
        s.listener[k] = listen_on(out.address[k]);
        if (s.listener[k] < 0)
            throw std::runtime_error(std::string("bench server: listen: ") + std::strerror(errno));
    }
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0)
        throw std::runtime_error("bench server: pipe");
    out.pid = fork();
    if (out.pid < 0)
        throw std::runtime_error("bench server: fork");
    // The child holds copies of the listening sockets and keeps only the pipe ends it uses. down
    // carries requests from the parent and up carries answers.
    if (out.pid == 0) {
        if (cpu >= 0 && !pin_to_cpu(cpu)) {
            std::perror("bench server: CPU");
            _exit(1);
        }
        raise_fd_limit();
        close(down[1]);
        close(up[0]);
        s.ctl_in = down[0];
        s.ctl_out = up[1];
        s.ep = epoll_create1(EPOLL_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        for (int fd : {s.listener[0], s.listener[1], s.listener[2], s.ctl_in}) {
            ev.data.fd = fd;
            epoll_ctl(s.ep, EPOLL_CTL_ADD, fd, &ev);
        }
        run(s);
    }
    // The parent needs no listening socket of its own, since the child's copies keep accepting.
    for (int k = 0; k < LISTENERS; ++k)
        close(s.listener[k]);
    close(down[0]);
    close(up[1]);
    out.to_child = down[1];
    out.from_child = up[0];
    return out;
}

server_figures take_figures(e2e_server &s)
{
    server_figures f;
    char b = 's';
    if (write(s.to_child, &b, 1) != 1)
        return f;
    char line[256];
    size_t n = 0;
    // The answer is read one byte at a time so nothing past its newline is consumed. If the write
    // or read fails, the fields left unread keep their default values.
    while (n + 1 < sizeof line) {
        const ssize_t r = read(s.from_child, line + n, 1);
        if (r != 1 || line[n] == '\n')
            break;
        ++n;
    }
    line[n] = '\0';
    std::sscanf(line, "%ld %lf %ld %ld %ld", &f.heartbeats, &f.late_max_ms, &f.close_lines, &f.silent_ended,
                &f.connections);
    return f;
}

void stop_e2e_server(e2e_server &s)
{
    if (s.pid <= 0)
        return;
    close(s.to_child);
    close(s.from_child);
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}
