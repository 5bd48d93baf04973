// What the end-to-end tests of the tools run in: a private loopback address
// (the tools reach a plain server only on port 9999), a temporary system
// root for the node file, and the test server program.
#pragma once

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

// A loopback address of this test process alone: 127.a.b.c made from its
// process id, never 127.0.0.1.
std::string own_loopback_address();

// The test server program listening on address:9999. With script text (the
// program's script-file syntax) it runs that script; with an empty text it
// answers like a working server (--heartbeat).
struct server_program {
    server_program(const std::string &address, const std::string &script_text);
    // Lines the server received, each as "<connection> <line>".
    std::vector<std::string> lines();
    // Stops it with SIGTERM: 0 when every script went as written.
    int stop();

    temp_dir dir;
    child_process proc;
};

// A command line of a tool and what it must give.
struct command_case {
    std::vector<std::string> args;
    int code;         // exit code
    std::string err;  // all of standard error
};

// Runs the tool of the build (e.g. "ubix_test") with each case's arguments
// and the environment changes `env`, and checks its exit code, its standard
// error, and that it wrote nothing to standard output.
void check_command_lines(const std::string &tool, const std::vector<command_case> &cases,
                         const std::vector<std::string> &env);

// `text` with the variable parts of the tools' output made fixed: a time
// text of 24 characters ("Mon Jan  1 12:00:00 2024") at the start of a line
// becomes "<time>", and the digits of a number after "errno = " become "<n>"
// (a minus sign stays).
std::string normalized(const std::string &text);

// The blank-separated words of a line.
std::vector<std::string> words(const std::string &line);

// True when `text` is a decimal number, optionally negative.
bool is_number(const std::string &text);
