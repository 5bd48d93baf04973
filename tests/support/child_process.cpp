/*
 * Starts a program with posix_spawn, its standard output and standard error each going into a
 * close-on-exec pipe and its standard input read from /dev/null, then gathers both streams into
 * out and err by polling the read ends. pump is the only reader; wait_for and wait_exit loop over
 * it against a steady-clock deadline, and reap stores the exit status once waitpid reports the
 * child. A read of zero closes that end and sets its descriptor to -1, which is how the waits
 * learn a stream has ended.
 */
#include "support/child_process.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using steady = std::chrono::steady_clock;

// Clamped at 0 so that poll is never handed a negative timeout, which it would take as waiting
// forever.
int ms_left(steady::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// For a bare "NAME", find gives npos and substr returns the whole entry.
std::string name_of(const std::string &entry)
{
    return entry.substr(0, entry.find('='));
}

// The environment of this process changed by `changes`.
std::vector<std::string> merged_env(const std::vector<std::string> &changes)
{
    // Drops each inherited entry that a change names, then appends only the changes that carry
    // '=', so a bare name removes. E.g. changes {"A=1", "B"} over A=0, B=2, C=3 give C=3, A=1.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        bool changed = false;
        for (const auto &c : changes)
            changed |= name_of(c) == name_of(entry);
        if (!changed)
            env.push_back(entry);
    }
    for (const auto &c : changes)
        if (c.find('=') != std::string::npos)
            env.push_back(c);
    return env;
}

// The pointers point into v's strings, so the list is only usable while v lives unchanged.
std::vector<char *> c_strings(std::vector<std::string> &v)
{
    std::vector<char *> p;
    for (auto &s : v)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

child_process::child_process(const std::string &program, const std::vector<std::string> &args,
                             const std::vector<std::string> &env)
{
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) < 0)
        throw std::runtime_error("pipe");
    // The first pipe is closed here because no destructor runs for a constructor that throws.
    if (pipe2(err_pipe, O_CLOEXEC) < 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copies dup2 makes lose close-on-exec, so only descriptors 1 and 2 reach the program.
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = merged_env(env);
    std::vector<char *> argv_p = c_strings(argv_s), env_p = c_strings(env_s);
    // posix_spawn returns an error number instead of setting errno, hence strerror(rc) below.
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv_p.data(), env_p.data());
    posix_spawn_file_actions_destroy(&fa);
    // Closed in every case so that the child is the only writer and the read ends see end of file
    // once it exits.
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_fd = out_pipe[0];
    err_fd = err_pipe[0];
    if (rc != 0) {
        close(out_fd);
        close(err_fd);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
}

child_process::~child_process()
{
    if (pid >= 0) {
        ::kill(pid, SIGKILL);
        reap(true);
    }
    if (out_fd >= 0)
        close(out_fd);
    if (err_fd >= 0)
        close(err_fd);
}

void child_process::pump(int timeout_ms)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    // A timeout or a poll error returns without reading anything.
    if (poll(fds, 2, timeout_ms) <= 0)
        return;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || fds[i].fd < 0)
            continue;
        // A failed read (n < 0) leaves the descriptor open for the next pump.
        const ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
            (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
        } else if (n == 0) {  // the child closed it
            close(fds[i].fd);
            (i == 0 ? out_fd : err_fd) = -1;
        }
    }
}

bool child_process::reap(bool block)
{
    if (pid < 0)
        return true;
    int st = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the result is false.
    const pid_t r = waitpid(pid, &st, block ? 0 : WNOHANG);
    if (r != pid)
        return false;
    // E.g. a child ended by SIGKILL (9) gets 137.
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    pid = -1;
    return true;
}

int count_of(const std::string &s, const std::string &text)
{
    int n = 0;
    // Matches are counted without overlap: the search resumes past each match, so "aa" occurs once
    // in "aaa".
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size()))
        ++n;
    return n;
}

bool child_process::wait_for(bool is_err, const std::string &text, int timeout_ms, int times)
{
    const auto end = steady::now() + std::chrono::milliseconds(timeout_ms);
    // Counts over everything gathered so far, so output seen before this call counts too.
    while (count_of(is_err ? err : out, text) < times) {
        if ((is_err ? err_fd : out_fd) < 0 || steady::now() >= end)
            return false;
        pump(ms_left(end));
    }
    return true;
}

bool child_process::wait_for_err(const std::string &text, int timeout_ms, int times)
{
    return wait_for(true, text, timeout_ms, times);
}

bool child_process::wait_for_out(const std::string &text, int timeout_ms, int times)
{
    return wait_for(false, text, timeout_ms, times);
}

int child_process::wait_exit(int timeout_ms)
{
    const auto end = steady::now() + std::chrono::milliseconds(timeout_ms);
    // Output first: a child ends only after it has written everything.
    while ((out_fd >= 0 || err_fd >= 0) && steady::now() < end)
        pump(ms_left(end) < 50 ? ms_left(end) : 50);
    // pump also serves as a 20 ms pause here, since both streams may already be closed.
    while (!reap(false)) {
        if (steady::now() >= end)
            return -1;
        pump(20);
    }
    return status;
}

int child_process::stop(int sig, int timeout_ms)
{
    // No signal is sent once the child has been reaped, since pid is then -1.
    if (pid >= 0)
        ::kill(pid, sig);
    return wait_exit(timeout_ms);
}

run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, int timeout_ms)
{
    // On a timeout the child's destructor kills and reaps it before the result is returned.
    child_process child(program, args, env);
    const int code = child.wait_exit(timeout_ms);
    return {code, child.out, child.err};
}
