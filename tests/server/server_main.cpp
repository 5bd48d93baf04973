// ubix_test_server: the scriptable test server as a program, for the
// end-to-end tests of the tools and for the demo.
//
//   ubix_test_server [--address 127.x.y.z|::1] [--port N] [--tls CERT KEY]
//                    (--heartbeat | --script FILE) [--once]
//
//   --address    listen on an IPv4 loopback address (default 127.0.0.1) or on
//                IPv6 loopback
//   --port       port to listen on; 0 (default) picks a free one
//   --tls        speak TLS with this PEM certificate (chain) and key
//   --heartbeat  answer every connection like a working server: open "O 00",
//                version "+ V 10", node "N 0", control "I 0 4 0", heartbeat
//                request "p 55 <aseid> <node> ..." with the confirmation
//                "G 54 <aseid> <node> 3 / 2 1 b3"; close after "c"
//   --script     run the scripts of FILE (syntax below)
//   --once       exit when the first connection has ended
//
// Output: the port, alone on the first line of standard output, once the
// server listens. Then every line received, as "<connection> <line>"
// (connections count from 0). Script failures go to standard error.
// SIGTERM or SIGINT stops the server. Exit code 0, or 1 when a script failed
// (or on a usage or start-up error, with a message).
//
// Script file: one step per line; blank lines and lines beginning with '#'
// are ignored. TEXT is the rest of the line after the keyword and one blank,
// taken exactly (trailing blanks count), with the escapes \n \r \t \\ \|
// and \xHH.
//   expect TEXT            the next client line is exactly TEXT
//   expect-prefix TEXT     the next client line begins with TEXT
//   send TEXT              TEXT and a newline, in one write
//   send-raw TEXT          TEXT exactly, no newline added
//   send-pieces MS TEXT    TEXT split at each unescaped '|', the pieces
//                          written MS milliseconds apart, then a newline
//   pause MS               wait MS milliseconds
//   close                  orderly close
//   reset                  abortive close (the client sees a reset)
//   silent                 record, never answer, until the client closes
//   respond [MS]           answer like --heartbeat until the client closes,
//                          or for MS milliseconds and then go on
//   open [CODE [VERSION]]  expect "o 02", send "O CODE" (00), expect
//                          "+ v 10", send "+ V VERSION" (10)
//   skip-heartbeats        expect steps of this script pass over "h" lines
//   expect-timeout MS      how long expect steps wait (default 10000)
//   ---                    ends this connection's script; the next
//                          connection runs the next one, and the last one
//                          serves every further connection
// After its last step a script records until the client closes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "server/test_server.h"

namespace {

[[noreturn]] void usage(const std::string &why) {
    fprintf(stderr,
            "ubix_test_server: %s\n"
            "usage: ubix_test_server [--address 127.x.y.z|::1] [--port N] [--tls CERT KEY]\n"
            "                        (--heartbeat | --script FILE) [--once]\n",
            why.c_str());
    exit(1);
}

int to_int(const std::string &s, const std::string &what) {
    char *end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < 0 || v > 100000000) throw std::runtime_error("bad " + what + " \"" + s + "\"");
    return static_cast<int>(v);
}

// Decodes escapes; with `pieces`, splits at unescaped '|'.
std::vector<std::string> unescape(const std::string &in, bool pieces) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < in.size(); i++) {
        char c = in[i];
        if (c == '|' && pieces) {
            out.emplace_back();
            continue;
        }
        if (c != '\\' || i + 1 == in.size()) {
            out.back() += c;
            continue;
        }
        char e = in[++i];
        switch (e) {
        case 'n': out.back() += '\n'; break;
        case 'r': out.back() += '\r'; break;
        case 't': out.back() += '\t'; break;
        case 'x':
            if (i + 2 >= in.size()) throw std::runtime_error("short \\x escape");
            out.back() += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out.back() += e; break;  // \\ and \| and anything else: the character itself
        }
    }
    return out;
}

std::string text_of(const std::string &arg) { return unescape(arg, false)[0]; }

// Adds the step of one script-file line to `s`.
void parse_step(const std::string &line, script &s) {
    size_t blank = line.find(' ');
    std::string word = line.substr(0, blank);
    std::string arg = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::vector<std::string> args;
    for (size_t at = 0; at < arg.size();) {
        size_t next = arg.find(' ', at);
        if (next != at) args.push_back(arg.substr(at, next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    if (word == "expect") s.expect(text_of(arg));
    else if (word == "expect-prefix") s.expect_prefix(text_of(arg));
    else if (word == "send") s.send(text_of(arg));
    else if (word == "send-raw") s.send_raw(text_of(arg));
    else if (word == "send-pieces") {
        size_t gap = arg.find(' ');
        if (gap == std::string::npos) throw std::runtime_error("send-pieces needs MS and TEXT");
        std::vector<std::string> pieces = unescape(arg.substr(gap + 1), true);
        pieces.back() += '\n';
        s.send_pieces(pieces, to_int(arg.substr(0, gap), "milliseconds"));
    } else if (word == "pause" && args.size() == 1) s.pause(to_int(args[0], "milliseconds"));
    else if (word == "close" && args.empty()) s.close();
    else if (word == "reset" && args.empty()) s.reset();
    else if (word == "silent" && args.empty()) s.silent();
    else if (word == "respond" && args.size() <= 1)
        s.respond(heartbeat_rules(), args.empty() ? 0 : to_int(args[0], "milliseconds"));
    else if (word == "open" && args.size() <= 2)
        s.open_exchange(args.size() > 0 ? args[0] : "00", args.size() > 1 ? args[1] : "10");
    else if (word == "skip-heartbeats" && args.empty()) s.skip_heartbeats = true;
    else if (word == "expect-timeout" && args.size() == 1) s.expect_timeout_ms = to_int(args[0], "milliseconds");
    else throw std::runtime_error("unknown step \"" + line + "\"");
}

std::vector<script> read_scripts(const std::string &path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<script> scripts(1);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.empty() || line[0] == '#') continue;
        if (line == "---") {
            scripts.emplace_back();
            continue;
        }
        try {
            parse_step(line, scripts.back());
        } catch (const std::exception &e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return scripts;
}

}  // namespace

int main(int argc, char **argv) {
    server_options opt;
    opt.repeat_last = true;
    bool heartbeat = false, once = false;
    std::string script_file;
    try {
        for (int i = 1; i < argc; i++) {
            std::string a = argv[i];
            auto value = [&](int k) -> std::string {
                if (i + k >= argc) usage(a + " needs an argument");
                return argv[i + k];
            };
            if (a == "--address") {
                std::string v = value(1);
                if (v == "::1") opt.family = addr_family::ipv6;
                else if (v.rfind("127.", 0) == 0) opt.ipv4_address = v;
                else usage("address must be an IPv4 loopback address (127.x.y.z) or ::1");
                i++;
            } else if (a == "--port") {
                int p = to_int(value(1), "port");
                if (p > 65535) usage("bad port");
                opt.port = static_cast<uint16_t>(p);
                i++;
            } else if (a == "--tls") {
                opt.cert_file = value(1);
                opt.key_file = value(2);
                i += 2;
            } else if (a == "--script") {
                script_file = value(1);
                i++;
            } else if (a == "--heartbeat") heartbeat = true;
            else if (a == "--once") once = true;
            else usage("unknown option " + a);
        }
        if (heartbeat == !script_file.empty()) usage("give either --heartbeat or --script FILE");
        if (heartbeat) opt.scripts = {script().respond(heartbeat_rules())};
        else opt.scripts = read_scripts(script_file);
    } catch (const std::exception &e) {
        usage(e.what());
    }

    std::mutex out_mu;
    opt.on_line = [&out_mu](size_t conn, const std::string &line) {
        std::lock_guard lock(out_mu);
        printf("%zu %s\n", conn, line.c_str());
        fflush(stdout);
    };

    // The server's threads inherit this mask; the signals are taken below.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int status = 0;
    try {
        test_server srv(opt);
        {
            std::lock_guard lock(out_mu);
            printf("%u\n", static_cast<unsigned>(srv.port()));
            fflush(stdout);
        }
        timespec slice{0, 100 * 1000 * 1000};
        while (sigtimedwait(&stop, nullptr, &slice) < 0 && !(once && srv.finished(0))) {
        }
        for (const std::string &f : srv.failures())
            fprintf(stderr, "ubix_test_server: %s\n", f.c_str());
        status = srv.failures().empty() ? 0 : 1;
    } catch (const std::exception &e) {
        fprintf(stderr, "ubix_test_server: %s\n", e.what());
        return 1;
    }
    return status;
}
