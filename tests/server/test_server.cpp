// The listener, one thread per accepted connection, and the step runner.
#include "server/test_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "server/peer_io.h"

namespace {

using clock_type = std::chrono::steady_clock;

// One record per accepted connection, indexed in accept order; lines holds every client line
// received, and done is set when that connection's thread has ended.
struct conn_record {
    std::vector<std::string> lines;
    bool done = false;
};

}  // namespace

// Shared by the acceptor, the connection threads and the test_server accessors; the members from
// mu on are changed under mu, and each change is followed by a notify on cv so wait() callers
// recheck.
struct server_state {
    server_options opt;
    int listen_fd = -1;
    uint16_t port = 0;
    SSL_CTX *ctx = nullptr;
    // Read by every loop without the lock; only the destructor sets it.
    std::atomic<bool> stopping{false};
    std::vector<int> fillers;  // never_accept: connections that fill the queue

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::vector<conn_record> conns;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    std::thread acceptor;

    // Returns the predicate's final value, so false means it still did not hold when the timeout
    // ran out.
    template <typename P> bool wait(int timeout_ms, P pred) const {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), pred);
    }
};

namespace {

// Appends strerror(errno), so a caller whose failure came from no system call sets errno first, as
// loopback does.
[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error("test server: " + what + ": " + strerror(errno));
}


// Fills a socket address for the loopback address of the options and `port`.
socklen_t loopback(const server_options &opt, uint16_t port, sockaddr_storage &ss) {
    memset(&ss, 0, sizeof ss);
    if (opt.family == addr_family::ipv6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(port);
        return sizeof *a;
    }
    auto *a = reinterpret_cast<sockaddr_in *>(&ss);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!opt.ipv4_address.empty() &&
        (inet_pton(AF_INET, opt.ipv4_address.c_str(), &a->sin_addr) != 1 || (ntohl(a->sin_addr.s_addr) >> 24) != 127)) {
        errno = EINVAL;
        fail("not an IPv4 loopback address: " + opt.ipv4_address);
    }
    a->sin_port = htons(port);
    return sizeof *a;
}

void open_listener(server_state &st) {
    int family = st.opt.family == addr_family::ipv6 ? AF_INET6 : AF_INET;
    st.listen_fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (st.listen_fd < 0) fail("socket");
    int one = 1;
    setsockopt(st.listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // V6ONLY keeps the IPv6 listener from also taking IPv4 connections.
    if (family == AF_INET6) setsockopt(st.listen_fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_storage ss;
    socklen_t len = loopback(st.opt, st.opt.port, ss);
    if (bind(st.listen_fd, reinterpret_cast<sockaddr *>(&ss), len) < 0) fail("bind");
    // Backlog 0 under never_accept is what lets fill_queue leave later connects hanging.
    if (listen(st.listen_fd, st.opt.never_accept ? 0 : 16) < 0) fail("listen");
    len = sizeof ss;
    // With port 0 the kernel chose the port; reading it back makes port() report the real one.
    getsockname(st.listen_fd, reinterpret_cast<sockaddr *>(&ss), &len);
    st.port = ntohs(st.opt.family == addr_family::ipv6 ? reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port
                                                       : reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
}

// A listener with backlog 0 takes one connection into its accept queue; with
// the queue full and nobody accepting, Linux drops every further SYN, so a
// client's connect stays pending. Fill the queue with our own connections
// until one of them no longer completes.
void fill_queue(server_state &st) {
    // Every filler stays open until the destructor, since closing one would free a queue slot.
    for (int i = 0; i < 8; i++) {
        int fd = socket(st.opt.family == addr_family::ipv6 ? AF_INET6 : AF_INET,
                        SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) fail("socket");
        st.fillers.push_back(fd);
        sockaddr_storage ss;
        socklen_t len = loopback(st.opt, st.port, ss);
        // A connect that completes at once took a queue slot; try another.
        if (connect(fd, reinterpret_cast<sockaddr *>(&ss), len) == 0) continue;
        if (errno != EINPROGRESS) fail("connect to own listener");
        pollfd pfd{fd, POLLOUT, 0};
        // A connect still pending after 300 ms had its SYN dropped; one that completed or failed
        // in time leads to another try.
        if (poll(&pfd, 1, 300) == 0) return;  // this one hangs: the queue is full
    }
    // If all eight connects completed, the queue never filled.
    throw std::runtime_error("test server: could not fill the accept queue");
}

SSL_CTX *make_tls_context(const server_options &opt) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) throw std::runtime_error("test server: SSL_CTX_new failed");
    // The chain and the key must both load and match; the first queued error text is reported.
    if (SSL_CTX_use_certificate_chain_file(ctx, opt.cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, opt.key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        SSL_CTX_free(ctx);
        throw std::runtime_error("test server: certificate " + opt.cert_file + " / key " + opt.key_file + ": " +
                                 text);
    }
    return ctx;
}

void add_failure(server_state &st, size_t conn, const std::string &what) {
    std::lock_guard lock(st.mu);
    // Prefixed with the connection index, e.g. "conn 2: step 3: send failed, the client has gone".
    st.failures.push_back("conn " + std::to_string(conn) + ": " + what);
    st.cv.notify_all();
}

// Everything one connection's thread needs.
struct session {
    server_state &st;
    size_t index;
    peer p;

    // The line is stored under mu, but on_line runs after the lock is released, so a slow callback
    // never holds the lock.
    void record(const std::string &line) {
        {
            std::lock_guard lock(st.mu);
            st.conns[index].lines.push_back(line);
            st.cv.notify_all();
        }
        if (st.opt.on_line) st.opt.on_line(index, line);
    }

    // Reads the next line for an expect step, passing over heartbeats when
    // the script asks for that.
    read_result next_line(const script &s, std::string &line) {
        // One deadline covers the whole step, so skipped heartbeats do not lengthen the wait.
        auto deadline = clock_type::now() + std::chrono::milliseconds(s.expect_timeout_ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
            // Clamped at 0 after the deadline, since a negative timeout would make read_line wait
            // without limit.
            read_result r = read_line(p, line, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (r != read_result::line) return r;
            // Every line is recorded, heartbeats included, before deciding whether to skip it.
            record(line);
            if (!(s.skip_heartbeats && line == "h")) return r;
        }
    }

    // Sleeps `ms`, in slices so that a stopping server does not wait for it.
    void nap(int ms) {
        // Stopping is checked at least every 50 ms, so a long pause ends soon after the destructor
        // sets it.
        auto end = clock_type::now() + std::chrono::milliseconds(ms);
        while (!st.stopping && clock_type::now() < end)
            std::this_thread::sleep_for(std::min(std::chrono::milliseconds(50),
                std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now())));
    }

    // No time limit: ends when the client closes or the server stops.
    void read_until_closed() {
        std::string line;
        while (read_line(p, line, -1) == read_result::line)
            record(line);
    }

    // Answers by rules; false when the connection ended.
    bool respond(const step &st_) {
        auto deadline = clock_type::now() + std::chrono::milliseconds(st_.ms);
        std::string line;
        for (;;) {
            // With ms 0 the wait stays -1, so read_line waits for a line, eof or stop.
            int wait = -1;
            if (st_.ms > 0) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
                if (left.count() <= 0) return true;
                wait = static_cast<int>(left.count());
            }
            read_result r = read_line(p, line, wait);
            // A timeout comes only with ms > 0 and means the respond time is over; the script goes
            // on.
            if (r == read_result::timeout) return true;
            if (r == read_result::eof) return false;
            record(line);
            for (const rule &ru : st_.rules) {
                // Compares the line's first prefix.size() characters, so the rule "c" catches any
                // line beginning with c.
                if (line.compare(0, ru.prefix.size(), ru.prefix) != 0) continue;
                for (const std::string &reply : ru.answer(line))
                    if (!write_all(p, reply + "\n")) return false;
                if (ru.then_close) {
                    // The linger of up to 2 s records the client's last lines before the socket
                    // closes.
                    close_orderly(p, 2000, [this](const std::string &l) { record(l); });
                    return false;
                }
                // Only the first matching rule answers; a line that no rule matches is recorded
                // and left unanswered.
                break;
            }
        }
    }

    // Runs the steps; returns with the connection closed.
    void run(const script &s) {
        // A step that ends the connection returns at once, so steps after close, reset or silent
        // never run.
        for (size_t i = 0; i < s.steps.size(); i++) {
            const step &stp = s.steps[i];
            std::string where = "step " + std::to_string(i + 1) + ": ";
            std::string line;
            switch (stp.kind) {
            case step_kind::expect:
            case step_kind::expect_prefix: {
                read_result r = next_line(s, line);
                std::string want = (stp.kind == step_kind::expect ? "expected \"" : "expected a line beginning \"") +
                                   stp.text + "\"";
                // give_up returns void, so return give_up(...) records the failure, closes the
                // peer and ends the run.
                if (r == read_result::eof) return give_up(where + want + ", but the client closed");
                if (r == read_result::timeout) return give_up(where + want + ", but nothing came in time");
                // Exact match for expect, leading-characters match for expect_prefix.
                bool ok = stp.kind == step_kind::expect ? line == stp.text
                                                        : line.compare(0, stp.text.size(), stp.text) == 0;
                if (!ok) return give_up(where + want + ", got \"" + line + "\"");
                break;
            }
            case step_kind::send:
                for (size_t k = 0; k < stp.pieces.size(); k++) {
                    // The gap falls only between pieces, never before the first.
                    if (k > 0) nap(stp.ms);
                    if (!write_all(p, stp.pieces[k])) return give_up(where + "send failed, the client has gone");
                }
                break;
            case step_kind::pause:
                nap(stp.ms);
                break;
            case step_kind::close:
                return close_orderly(p, 2000, [this](const std::string &l) { record(l); });
            case step_kind::reset:
                return close_reset(p);
            case step_kind::silent:
                read_until_closed();
                return close_now(p);
            case step_kind::respond:
                // respond returns true only when its time ran out with the connection still open;
                // then the next step runs.
                if (!respond(stp)) return close_now(p);
                break;
            }
        }
        // Past the last step the connection stays open, recording lines until the client closes or
        // the server stops.
        read_until_closed();
        close_now(p);
    }

    void give_up(const std::string &why) {
        add_failure(st, index, why);
        close_now(p);
    }
};

void serve(server_state &st, size_t index, int fd) {
    // A TLS write to a client that has gone raises SIGPIPE on the writing
    // thread; keep it blocked here so it never reaches the process.
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    // The mask affects only this thread.
    pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);

    // The peer points at the server's stopping flag, so every wait in peer_io ends once the
    // destructor sets it.
    session se{st, index, peer{fd, nullptr, "", false, &st.stopping}};
    const script *s = nullptr;
    // Connection n runs script n; beyond the list, repeat_last reuses the last one, e.g. with two
    // scripts connection 5 runs the second; otherwise it is a failure.
    if (index < st.opt.scripts.size()) s = &st.opt.scripts[index];
    else if (st.opt.repeat_last && !st.opt.scripts.empty()) s = &st.opt.scripts.back();

    if (!s) {
        add_failure(st, index, "unexpected connection (no script for it)");
        close_now(se.p);
    } else if (st.ctx) {
        se.p.ssl = SSL_new(st.ctx);
        // close_now later frees the SSL object first and then closes this fd.
        SSL_set_fd(se.p.ssl, fd);
        std::string error;
        if (tls_accept(se.p, error, 10000)) se.run(*s);
        else se.give_up("TLS handshake: " + error);
    } else {
        se.run(*s);
    }
    // done is set on every path, after the connection is closed, so finished() means the
    // connection is over.
    std::lock_guard lock(st.mu);
    st.conns[index].done = true;
    st.cv.notify_all();
}

void accept_loop(server_state &st) {
    while (!st.stopping) {
        pollfd pfd{st.listen_fd, POLLIN, 0};
        // Polling in 50 ms slices lets the loop see stopping promptly.
        if (poll(&pfd, 1, 50) <= 0) continue;
        int fd = accept4(st.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // A failed accept is skipped and polling resumes.
        if (fd < 0) continue;
        // The record is added and the thread started while holding mu, so index always names this
        // record, and the new thread's first record() blocks until the lock is released.
        std::lock_guard lock(st.mu);
        size_t index = st.conns.size();
        st.conns.emplace_back();
        st.threads.emplace_back(serve, std::ref(st), index, fd);
        st.cv.notify_all();
    }
}

}  // namespace

test_server::test_server(server_options options) : st(std::make_unique<server_state>()) {
    st->opt = std::move(options);
    // Either file turns TLS on; make_tls_context throws unless both load and match.
    if (!st->opt.cert_file.empty() || !st->opt.key_file.empty()) st->ctx = make_tls_context(st->opt);
    try {
        open_listener(*st);
        if (st->opt.never_accept) fill_queue(*st);
    } catch (...) {
        // The destructor does not run when the constructor throws, so what was opened is released
        // here before rethrowing.
        for (int fd : st->fillers) close(fd);
        if (st->listen_fd >= 0) close(st->listen_fd);
        SSL_CTX_free(st->ctx);
        throw;
    }
    // Under never_accept no thread ever accepts, which keeps the filled queue full.
    if (!st->opt.never_accept) st->acceptor = std::thread(accept_loop, std::ref(*st));
}

test_server::~test_server() {
    // Ends the accept loop and, within a slice or so, every session's waits and naps.
    st->stopping = true;
    if (st->acceptor.joinable()) st->acceptor.join();
    // No new threads start once the acceptor has ended.
    for (std::thread &t : st->threads) t.join();
    // Fillers are closed only after every session thread has ended.
    for (int fd : st->fillers) close(fd);
    close(st->listen_fd);
    SSL_CTX_free(st->ctx);
}

uint16_t test_server::port() const { return st->port; }

std::string test_server::address() const {
    if (st->opt.family == addr_family::ipv6) return "::1";
    return st->opt.ipv4_address.empty() ? "127.0.0.1" : st->opt.ipv4_address;
}

size_t test_server::connections() const {
    std::lock_guard lock(st->mu);
    return st->conns.size();
}

bool test_server::wait_connections(size_t n, int timeout_ms) const {
    // Counts accepted connections, finished or not.
    return st->wait(timeout_ms, [&] { return st->conns.size() >= n; });
}

std::vector<std::string> test_server::lines(size_t conn) const {
    std::lock_guard lock(st->mu);
    // An unknown index yields an empty list; the lines are copied under the lock.
    return conn < st->conns.size() ? st->conns[conn].lines : std::vector<std::string>{};
}

bool test_server::wait_lines(size_t conn, size_t n, int timeout_ms) const {
    return st->wait(timeout_ms, [&] { return conn < st->conns.size() && st->conns[conn].lines.size() >= n; });
}

bool test_server::finished(size_t conn) const {
    std::lock_guard lock(st->mu);
    // False also for an index not yet accepted.
    return conn < st->conns.size() && st->conns[conn].done;
}

bool test_server::wait_finished(size_t conn, int timeout_ms) const {
    return st->wait(timeout_ms, [&] { return conn < st->conns.size() && st->conns[conn].done; });
}

std::vector<std::string> test_server::failures() const {
    std::lock_guard lock(st->mu);
    return st->failures;
}
