// A program of the build run as a child process, with its standard output
// and standard error collected as they come.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

struct child_process {
    // Starts program with args (argv[0] is the program path itself) and the
    // environment of this process changed by `env`: "NAME=value" adds or
    // replaces, a bare "NAME" removes. Throws std::runtime_error when it
    // cannot start.
    child_process(const std::string &program, const std::vector<std::string> &args,
                  const std::vector<std::string> &env = {});
    ~child_process();  // kills a child that still runs and reaps it
    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;

    // True once the child's standard error (standard output) holds `text`
    // `times` times; false when the time ran out or the stream ended first.
    bool wait_for_err(const std::string &text, int timeout_ms, int times = 1);
    bool wait_for_out(const std::string &text, int timeout_ms, int times = 1);
    // Waits for the child to end and for both streams to close: its exit
    // code, 128 + the signal number when a signal ended it, or -1 when it
    // still ran after timeout_ms.
    int wait_exit(int timeout_ms);
    // Sends `sig` and waits as wait_exit does.
    int stop(int sig, int timeout_ms);

    std::string out;  // standard output so far
    std::string err;  // standard error so far

  private:
    void pump(int timeout_ms);  // reads what has come, waiting at most timeout_ms
    bool wait_for(bool is_err, const std::string &text, int timeout_ms, int times);
    bool reap(bool block);

    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    int status = -1;  // exit code once reaped
};

// Number of times `text` occurs in `s`.
int count_of(const std::string &s, const std::string &text);

struct run_result {
    int code;  // as child_process::wait_exit
    std::string out;
    std::string err;
};

// Runs a program to its end (killed after timeout_ms: code -1).
run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &env = {}, int timeout_ms = 30000);
