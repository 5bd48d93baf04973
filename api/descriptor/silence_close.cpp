#include "descriptor/silence_close.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/call_frame.h"
#include "platform/lib_errno.h"
#include "platform/thread_start.h"
#include "transport/conn_io.h"
#include "transport/connection.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A close between its close line and its shutdown.
struct closing_conn {
    fd_pin d;
    clock_type::time_point until;  // end of its wait
    bool answered;                 // the server sent or closed: the last slice runs
};

// The queue of the closing thread. Never destroyed: the thread waits on
// it until the process ends.
struct closer_queue {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<fd_pin> queued;
    bool started = false;
};

closer_queue &queue()
{
    static closer_queue *const q = new closer_queue;
    return *q;
}

void closer_thread()
{
    closer_queue &q = queue();
    std::vector<fd_pin> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(q.mu);
            q.cv.wait(lock, [&q] { return !q.queued.empty(); });
            batch.swap(q.queued);
        }
        close_silent_batch(batch);
    }
}

// Waits for the next event of the open closes: a server's answer or the
// end of a wait. Marks what changed and ends the closes whose wait is over.
void wait_step(std::vector<closing_conn> &open, std::vector<pollfd> &fds)
{
    fds.clear();
    clock_type::time_point first = clock_type::time_point::max();
    for (const closing_conn &c : open) {
        first = std::min(first, c.until);
        // A close that has heard from its server waits out its slice; the
        // others wait for the server (a negative fd is passed over by poll).
        fds.push_back(pollfd{c.answered ? -1 : c.d->conn.sock, POLLIN, 0});
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - clock_type::now()).count();
    int r = 0;
    if (left > 0) {
        r = poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(left));
        if (r < 0)
            r = 0;  // interrupted: the times are looked at again
    }
    const auto now = clock_type::now();
    size_t kept = 0;
    for (size_t i = 0; i < open.size(); ++i) {
        closing_conn &c = open[i];
        bool done = now >= c.until;
        if (!c.answered && fds[i].revents != 0) {
            if (fds[i].revents & POLLNVAL) {
                done = true;
            } else {
                c.answered = true;
                c.until = now + std::chrono::milliseconds(WAIT_SLICE_MS);
                done = false;
            }
        }
        if (done)
            remote_close_end(&c.d->conn);
        else
            open[kept++] = std::move(c);
    }
    open.resize(kept);
}

} // namespace

void close_silent_batch(std::vector<fd_pin> &batch)
{
    errno_keeper keep;
    const bool framed = call_prologue();
    std::vector<closing_conn> open;
    open.reserve(batch.size());
    const auto limit = std::chrono::milliseconds(CLOSE_WAIT_SLICES * WAIT_SLICE_MS);
    for (fd_pin &d : batch) {
        // The server has been silent: its close line goes only if it can
        // go at once, so a server that stopped reading holds up no close.
        if (remote_close_begin(&d->conn, true) != 0) {
            if (framed)
                store_code(C_SYSER);
            continue;
        }
        open.push_back(closing_conn{std::move(d), clock_type::now() + limit, false});
    }
    batch.clear();
    std::vector<pollfd> fds;
    fds.reserve(open.size());
    while (!open.empty())
        wait_step(open, fds);
}

void queue_silent_closes(std::vector<fd_pin> &batch)
{
    if (batch.empty())
        return;
    closer_queue &q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mu);
        if (!q.started) {
            const int rc = platform_start_thread(closer_thread);
            if (rc == 0)
                q.started = true;
            else
                std::fprintf(stderr, "thread creation: %s\n", std::strerror(rc));
        }
        if (q.started) {
            for (fd_pin &d : batch)
                q.queued.push_back(std::move(d));
            batch.clear();
            q.cv.notify_one();
            return;
        }
    }
    close_silent_batch(batch);
}
