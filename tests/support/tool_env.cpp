/*
 * Helpers for end-to-end tool tests: a per-process loopback address, a server_program child whose
 * constructor waits until it listens and whose output lines then shows what it received, a checker
 * that runs tool command lines, and text helpers that make output comparable.
 */
#include "support/tool_env.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include <csignal>
#include <unistd.h>

#include "support/paths.h"

std::string own_loopback_address()
{
    // Each part is 1 to 254, so no part is ever 0. For pid 1000: c = 1 + 1000 % 254 = 239, n = 3,
    // b = 4, n = 0, a = 1, giving 127.1.4.239.
    unsigned n = static_cast<unsigned>(getpid());
    const unsigned c = 1 + n % 254;
    n /= 254;
    const unsigned b = 1 + n % 254;
    n /= 254;
    const unsigned a = 1 + n % 254;
    return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

namespace {

std::vector<std::string> server_args(const temp_dir &dir, const std::string &address, const std::string &script_text)
{
    std::vector<std::string> args{"--address", address, "--port", "9999"};
    if (script_text.empty()) {
        args.push_back("--heartbeat");
    } else {
        dir.write("script", script_text);
        args.push_back("--script");
        args.push_back(dir.path + "/script");
    }
    return args;
}

} // namespace

// The server's argument list is built before proc starts, which relies on dir being declared
// before proc so that it already exists.
server_program::server_program(const std::string &address, const std::string &script_text)
    : proc(build_path("tests/ubix_test_server"), server_args(dir, address, script_text))
{
    // It prints its port once it listens.
    if (!proc.wait_for_out("9999\n", 10000))
        throw std::runtime_error("test server did not start: " + proc.err);
}

std::vector<std::string> server_program::lines()
{
    std::vector<std::string> got;
    std::istringstream in(proc.out);
    std::string line;
    // The first line is the port the program printed when it started, not a received line.
    std::getline(in, line);  // the port
    while (std::getline(in, line))
        got.push_back(line);
    return got;
}

int server_program::stop()
{
    return proc.stop(SIGTERM, 10000);
}

void check_command_lines(const std::string &tool, const std::vector<command_case> &cases,
                         const std::vector<std::string> &env)
{
    for (const auto &c : cases) {
        std::string line = tool;
        for (const auto &a : c.args)
            line += " " + a;
        // Puts the full command line in every failure message of this loop.
        SCOPED_TRACE(line);
        const run_result r = run_program(build_path(tool), c.args, env);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A ctime text at `at`: "Www Mmm dd hh:mm:ss yyyy".
bool time_text_at(const std::string &s, size_t at)
{
    // The text needs 24 characters. Only the separators, the hour digits and the first and last
    // year digits are checked.
    if (s.size() < at + 24)
        return false;
    const char *t = s.c_str() + at;
    return t[3] == ' ' && t[7] == ' ' && t[10] == ' ' && t[13] == ':' && t[16] == ':' && t[19] == ' ' &&
           is_digit(t[11]) && is_digit(t[12]) && is_digit(t[20]) && is_digit(t[23]);
}

} // namespace

std::string normalized(const std::string &text)
{
    static const std::string errno_text = "errno = ";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // A time text is only recognised at the start of the text or right after a newline.
        if ((i == 0 || text[i - 1] == '\n') && time_text_at(text, i)) {
            out += "<time>";
            i += 24;
        } else if (text.compare(i, errno_text.size(), errno_text) == 0) {
            out += errno_text;
            i += errno_text.size();
            // For "errno = -12" the output is "errno = -<n>". A sign that is not followed by a
            // digit is copied and no <n> is added.
            if (i < text.size() && text[i] == '-')
                out += text[i++];
            if (i < text.size() && is_digit(text[i]))
                out += "<n>";
            while (i < text.size() && is_digit(text[i]))
                ++i;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        w.push_back(word);
    return w;
}

bool is_number(const std::string &text)
{
    // A lone "-" or an empty text leaves nothing after the sign and gives false; "-12" gives true.
    const size_t from = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > from && text.find_first_not_of("0123456789", from) == std::string::npos;
}
