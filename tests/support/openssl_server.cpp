/*
 * Runs openssl s_server as a child process with its standard input and output on pipes. The
 * constructor spawns it and writes the input. It then starts a thread that appends all output to a
 * text guarded by a mutex, and polls that text for the listening line to learn the port. The
 * destructor closes the input, ends and reaps the child, then joins the reader once the pipe
 * reaches end of file.
 */
#include "support/openssl_server.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

openssl_s_server::openssl_s_server(const std::vector<std::string> &args, const std::string &input)
{
    // With SIGPIPE ignored, a write to the input pipe after the child has exited fails with an
    // error instead of ending the test process.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::vector<std::string> argv_text = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output and error share one pipe, so both the accept line and any error messages
    // land in text.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    const int r = posix_spawnp(&pid, "openssl", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent closes the child's ends so that the reader sees end of file once the child exits.
    close(in[0]);
    close(out[1]);
    in_fd = in[1];
    out_fd = out[0];
    if (r != 0) {
        pid = -1;
        return;
    }
    // A short write returns before the reader starts, leaving port 0 and ok() false.
    if (!input.empty() && write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return;

    reader = std::thread([this] {
        char buf[512];
        ssize_t n;
        while ((n = read(out_fd, buf, sizeof buf)) > 0) {
            std::lock_guard g(lock);
            text.append(buf, static_cast<size_t>(n));
        }
    });
    // "ACCEPT 127.0.0.1:<port>" once it listens.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        const std::string seen = output();
        const size_t at = seen.find("ACCEPT 127.0.0.1:");
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
            port = std::atoi(seen.c_str() + at + 17);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

openssl_s_server::~openssl_s_server()
{
    if (in_fd >= 0)
        close(in_fd);
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (reader.joinable())
        reader.join();
    if (out_fd >= 0)
        close(out_fd);
}

std::string openssl_s_server::output()
{
    std::lock_guard g(lock);
    return text;
}
