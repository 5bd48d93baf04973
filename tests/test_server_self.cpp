// The scriptable test server, driven by plain client sockets.
// label: threads
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <vector>

#include "server/test_server.h"
#include "support/paths.h"

namespace {

using namespace std::chrono;

// A blocking client socket with a line reader.
struct client {
    int fd = -1;
    std::string buf;

    // Delegates to the port constructor, using the server's listening port.
    client(const test_server &srv, addr_family family = addr_family::ipv4) : client(srv.port(), family) {}
    // Builds a loopback address of the requested family inside a sockaddr_storage, which is large
    // enough for either form. len records the size of the form actually filled, so connect reads
    // only that part. The connect is blocking, and on failure fd is left at -1.
    client(uint16_t port, addr_family family = addr_family::ipv4) {
        sockaddr_storage ss{};
        socklen_t len;
        if (family == addr_family::ipv6) {
            auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            a->sin6_port = htons(port);
            len = sizeof *a;
        } else {
            auto *a = reinterpret_cast<sockaddr_in *>(&ss);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a->sin_port = htons(port);
            len = sizeof *a;
        }
        fd = socket(ss.ss_family, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~client() {
        if (fd >= 0) close(fd);
    }

    // ASSERT_EQ inside a void member returns only from this method when the send is short; the
    // failure is still recorded and the test goes on. MSG_NOSIGNAL makes a send to a peer that has
    // closed return an error instead of raising SIGPIPE.
    void write(const std::string &s) const { ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size()); }

    // One receive of whatever is there within `ms`; "" on timeout, "<eof>"
    // or "<reset>" when the server closed.
    std::string receive(int ms) const {
        // poll returns 0 on timeout and -1 on error, and both give "". A recv of 0 means the
        // server shut the connection down in an orderly way, while ECONNRESET means it reset it.
        // receive reads the socket directly and never looks at buf.
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, ms) <= 0) return "";
        char b[4096];
        ssize_t n = recv(fd, b, sizeof b, 0);
        if (n == 0) return "<eof>";
        if (n < 0) return errno == ECONNRESET ? "<reset>" : "<error>";
        return std::string(b, static_cast<size_t>(n));
    }

    // Writes each client line and checks the server's answer to it.
    void exchange(const std::vector<std::pair<std::string, std::string>> &rows) {
        // EXPECT rather than ASSERT lets the later rows still run after a mismatch, and the sent
        // line is streamed as context for the failure message.
        for (const auto &[sent, answer] : rows) {
            write(sent + "\n");
            EXPECT_EQ(line(), answer) << sent;
        }
    }

    // The next line (without newline), "<eof>"/"<reset>" or "" on timeout.
    std::string line(int ms = 5000) {
        // One deadline covers the whole call, so several partial receives share the budget. For
        // example, with ms=5000, a first chunk arriving after 1200 ms leaves about 3800 ms for the
        // rest.
        auto end = steady_clock::now() + milliseconds(ms);
        for (;;) {
            // Lines already buffered are served before the socket is read again. A single receive
            // that carried two lines therefore yields both lines across two successive calls.
            size_t nl = buf.find('\n');
            if (nl != std::string::npos) {
                std::string l = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return l;
            }
            int left = static_cast<int>(duration_cast<milliseconds>(end - steady_clock::now()).count());
            if (left <= 0) return "";
            std::string got = receive(left);
            // A timeout or a marker ends the call, and any partial line stays in buf. Any chunk
            // whose first byte is '<' is returned whole in the same way.
            if (got.empty() || got[0] == '<') return got;
            buf += got;
        }
    }
};

using lines_t = std::vector<std::string>;

// Returns options carrying only the given scripts, with every other field left at its default.
server_options with(std::vector<script> scripts) {
    server_options o;
    o.scripts = std::move(scripts);
    return o;
}

// open_exchange covers the "o 02" / "+ v 10" handshake, whose answers appear in the first two
// rows. After that, the expect and send steps handle the "n signal05" line.
TEST(TestServer, ExpectSendAndRecord) {
    script s;
    s.open_exchange().expect("n signal05").send("N 0");
    test_server srv(with({s}));
    ASSERT_NE(srv.port(), 0);
    client c(srv);
    ASSERT_GE(c.fd, 0);
    c.exchange({{"o 02", "O 00"}, {"+ v 10", "+ V 10"}, {"n signal05", "N 0"}});
    // After the script the server keeps recording until the client closes;
    // bytes are recorded exactly, carriage return included.
    c.write("h\r\nc\n");
    // Closing the socket is what lets connection 0 finish. fd is reset so the destructor does not
    // close the socket a second time.
    close(c.fd);
    c.fd = -1;
    ASSERT_TRUE(srv.wait_finished(0, 5000));
    // Lines are split at '\n' only, so "h\r" keeps its carriage return in the record.
    EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "+ v 10", "n signal05", "h\r", "c"}));
    EXPECT_TRUE(srv.failures().empty());
}

TEST(TestServer, MismatchFailsVisiblyAndEndsTheConnection) {
    script s;
    s.expect("o 02").send("O 00");
    test_server srv(with({s}));
    client c(srv);
    c.write("o 03\n");
    // After the mismatch the server ends the connection, which the client sees as <eof>; the wrong
    // line is still recorded.
    EXPECT_EQ(c.line(), "<eof>");
    ASSERT_TRUE(srv.wait_finished(0, 5000));
    EXPECT_EQ(srv.lines(0), lines_t{"o 03"});
    ASSERT_EQ(srv.failures().size(), 1u);
    EXPECT_NE(srv.failures()[0].find("expected \"o 02\", got \"o 03\""), std::string::npos) << srv.failures()[0];
}

// The quiet script's 200 ms expect timeout runs out while its client stays connected and silent.
// The gone script's client is destroyed at once, so the server sees a close. Failures are prefixed
// with the connection index, and steps are numbered from 1.
TEST(TestServer, ExpectTimesOutAndNotesAClientThatClosed) {
    script quiet;
    quiet.expect_timeout_ms = 200;
    quiet.expect("o 02");
    script gone;
    gone.expect("o 02");
    test_server srv(with({quiet, gone}));
    {
        client c(srv);
        EXPECT_EQ(c.line(), "<eof>");
    }
    {
        client c(srv);
    }
    // Waiting on connection 1, the later of the two, before reading both failures.
    ASSERT_TRUE(srv.wait_finished(1, 5000));
    lines_t f = srv.failures();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_NE(f[0].find("conn 0: step 1: expected \"o 02\", but nothing came in time"), std::string::npos) << f[0];
    EXPECT_NE(f[1].find("conn 1: step 1: expected \"o 02\", but the client closed"), std::string::npos) << f[1];
}

// With skip_heartbeats, the two "h" lines do not disturb the expect_prefix step, yet all three
// lines are recorded.
TEST(TestServer, PrefixAndSkippedHeartbeats) {
    script s;
    s.skip_heartbeats = true;
    s.expect_prefix("p 54 1 signal05 ").send("ok");
    test_server srv(with({s}));
    client c(srv);
    c.write("h\nh\np 54 1 signal05 3 -1 /\n");
    EXPECT_EQ(c.line(), "ok");
    EXPECT_TRUE(srv.wait_lines(0, 3, 5000));
    EXPECT_EQ(srv.lines(0), (lines_t{"h", "h", "p 54 1 signal05 3 -1 /"}));
    EXPECT_TRUE(srv.failures().empty());
}

// send_pieces writes "+ V" and " 10\n" 300 ms apart, so the first receive sees the first piece
// alone. The 250 ms lower bound leaves slack for timer granularity.
TEST(TestServer, PiecesArriveApartWithThePause) {
    script s;
    s.send_pieces({"+ V", " 10\n"}, 300).send_raw("no newline");
    test_server srv(with({s}));
    client c(srv);
    auto t0 = steady_clock::now();
    EXPECT_EQ(c.receive(5000), "+ V");
    std::string rest = c.receive(5000);
    EXPECT_GE(steady_clock::now() - t0, milliseconds(250));
    while (rest.size() < 14 && !rest.empty() && rest.back() != '>') rest += c.receive(5000);
    EXPECT_EQ(rest, " 10\nno newline");
}

TEST(TestServer, PauseDelaysTheNextStep) {
    script s;
    s.pause(300).send("late");
    test_server srv(with({s}));
    client c(srv);
    // A 150 ms wait ends before the 300 ms pause does, so nothing has arrived yet.
    EXPECT_EQ(c.line(150), "");
    EXPECT_EQ(c.line(), "late");
}

// The clients are destroyed first, b then a, and srv after them. The 5 s bound shows that the
// server's destructor does not sit out the 60 s pause.
TEST(TestServer, StopsPromptlyWhileAScriptPausesOrListens) {
    script long_pause, listening;
    long_pause.pause(60000).send("never");
    listening.silent();
    auto t0 = steady_clock::now();
    {
        test_server srv(with({long_pause, listening}));
        client a(srv), b(srv);
        ASSERT_TRUE(srv.wait_connections(2, 5000));
    }
    EXPECT_LT(steady_clock::now() - t0, seconds(5));
}

TEST(TestServer, CloseAndResetAreSeenByTheClient) {
    script closing, resetting;
    // closing sends "bye" and then closes; resetting waits for "x" and then resets the connection.
    closing.send("bye").close();
    resetting.expect("x").reset();
    test_server srv(with({closing, resetting}));
    client a(srv);
    EXPECT_EQ(a.line(), "bye");
    EXPECT_EQ(a.line(), "<eof>");
    a.write("c\n");  // a line sent after the server's close is still recorded
    client b(srv);
    b.write("x\n");
    EXPECT_EQ(b.line(), "<reset>");
    // Closing a finishes connection 0. Its record holds only "c", because lines the server sent
    // are not recorded.
    close(a.fd);
    a.fd = -1;
    ASSERT_TRUE(srv.wait_finished(0, 5000));
    EXPECT_EQ(srv.lines(0), lines_t{"c"});
    EXPECT_TRUE(srv.failures().empty());
}

TEST(TestServer, SilentRecordsButNeverAnswers) {
    script s;
    s.silent();
    test_server srv(with({s}));
    client c(srv);
    c.write("o 02\n+ v 10\n");
    EXPECT_EQ(c.line(300), "");
    EXPECT_TRUE(srv.wait_lines(0, 2, 5000));
    // A silent script keeps the connection open and recording until the client closes.
    EXPECT_FALSE(srv.finished(0));
    close(c.fd);
    c.fd = -1;
    EXPECT_TRUE(srv.wait_finished(0, 5000));
    EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "+ v 10"}));
}

TEST(TestServer, ConnectionsTakeScriptsInOrderAndExtraOnesAreNoted) {
    script one, two;
    one.send("first");
    two.send("second");
    test_server srv(with({one, two}));
    client a(srv), b(srv);
    ASSERT_TRUE(srv.wait_connections(2, 5000));
    EXPECT_EQ(a.line(), "first");
    EXPECT_EQ(b.line(), "second");
    client extra(srv);
    EXPECT_EQ(extra.line(), "<eof>");
    // Scripts are handed out in connection order. The third connection has none, so it is closed
    // at once and noted under index 2.
    EXPECT_EQ(srv.failures(), lines_t{"conn 2: unexpected connection (no script for it)"});

    server_options o = with({one});
    // With repeat_last, the last script also serves every connection beyond the list, so both x
    // and y get "first".
    o.repeat_last = true;
    test_server again(o);
    client x(again), y(again);
    EXPECT_EQ(x.line(), "first");
    EXPECT_EQ(y.line(), "first");
}

TEST(TestServer, RespondsToTheHeartbeatExchange) {
    script s;
    s.respond(heartbeat_rules());
    test_server srv(with({s}));
    client c(srv);
    struct {
        const char *sent;
        const char *answer;  // "" when no answer is due
    } table[] = {
        {"o 02", "O 00"},
        {"+ v 10", "+ V 10"},
        {"+ I apiver=10.2.0", ""},
        {"n signal05", "N 0"},
        {"i 6 1 signal05 64", "I 0 4 0"},
        {"h", ""},
        {"+ T 30", ""},
        {"p 55 2 signal05 0 3 / 2 1 b3", "G 54 2 signal05 3 / 2 1 b3"},
        {"p 55 4 NULL 0 3 / 2 1 b3", "G 54 4 NULL 3 / 2 1 b3"},
    };
    // Rows with an answer wait up to 5000 ms. Rows with an empty answer wait only 100 ms, and that
    // wait is expected to run out and give "".
    for (auto &row : table) {
        c.write(std::string(row.sent) + "\n");
        EXPECT_EQ(c.line(*row.answer ? 5000 : 100), row.answer) << row.sent;
    }
    c.write("c\n");
    EXPECT_EQ(c.line(), "<eof>");  // the server closes after "c"
    close(c.fd);
    c.fd = -1;
    ASSERT_TRUE(srv.wait_finished(0, 5000));
    // The extra line is the final "c".
    EXPECT_EQ(srv.lines(0).size(), std::size(table) + 1);
    EXPECT_TRUE(srv.failures().empty());
}

TEST(TestServer, TimedRespondGoesOnWithTheScript) {
    script s;
    // The rule's function builds its answer from the whole received line. Once the timed respond
    // step is over, the script goes on to its next step and sends "after".
    s.respond({{"x", [](const std::string &l) { return lines_t{"got " + l}; }}}, 300).send("after");
    test_server srv(with({s}));
    client c(srv);
    c.write("x1\n");
    EXPECT_EQ(c.line(), "got x1");
    EXPECT_EQ(c.line(), "after");
}

TEST(TestServer, ServesIpv6Loopback) {
    script s;
    s.expect("o 02").send("O 00");
    server_options o = with({s});
    o.family = addr_family::ipv6;
    test_server srv(o);
    // With the ipv6 family, the server reports its address as "::1".
    EXPECT_EQ(srv.address(), "::1");
    client c(srv, addr_family::ipv6);
    ASSERT_GE(c.fd, 0);
    c.write("o 02\n");
    EXPECT_EQ(c.line(), "O 00");
}

}  // namespace

namespace {

// With never_accept, the test requires a non-blocking connect to stay in progress. Polling for
// writability for 2 s must time out with 0, and the server counts no connection.
TEST(TestServer, NeverAcceptLeavesTheConnectPending) {
    server_options o;
    o.never_accept = true;
    test_server srv(o);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(srv.port());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), -1);
    ASSERT_EQ(errno, EINPROGRESS);
    pollfd pfd{fd, POLLOUT, 0};
    EXPECT_EQ(poll(&pfd, 1, 2000), 0) << "the connect completed or failed instead of hanging";
    close(fd);
    EXPECT_EQ(srv.connections(), 0u);
}

}  // namespace

namespace {

// A self-signed certificate and its key in a fresh temporary folder.
struct temp_cert {
    // The folder comes from mkdtemp, with the certificate and key files inside it.
    std::string dir, cert, key;
    temp_cert() {
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/ubix_ts_XXXXXX";
        dir = mkdtemp(tmpl);
        cert = dir + "/cert.pem";
        key = dir + "/key.pem";
        // Runs the openssl command-line tool to create an unencrypted (-nodes) P-256 key and a
        // self-signed certificate for CN=localhost valid for one day, discarding its output.
        std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                          " -subj /CN=localhost -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    ~temp_cert() { std::filesystem::remove_all(dir); }
};

TEST(TestServer, SpeaksTls) {
    temp_cert tc;
    script s;
    s.expect("o 02").send("O 00");
    server_options o = with({s});
    o.cert_file = tc.cert;
    o.key_file = tc.key;
    // repeat_last lets the later plain client get the same script, as connection 1, instead of
    // being refused as an extra connection.
    o.repeat_last = true;
    test_server srv(o);
    // A plain TCP connection comes first, and TLS is then layered on its fd.
    client c(srv);
    ASSERT_GE(c.fd, 0);

    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    // The self-signed certificate is loaded as the only trust anchor. With SSL_VERIFY_PEER, the
    // handshake fails unless the server presents that certificate.
    ASSERT_EQ(SSL_CTX_load_verify_locations(ctx, tc.cert.c_str(), nullptr), 1);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, c.fd);
    ASSERT_EQ(SSL_connect(ssl), 1);  // verifies the server's certificate
    ASSERT_EQ(SSL_write(ssl, "o 02\n", 5), 5);
    char buf[64];
    std::string got;
    // SSL_read may return only part of the reply, so reading repeats until a newline arrives or
    // the read fails.
    while (got.find('\n') == std::string::npos) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "O 00\n");
    SSL_write(ssl, "c\n", 2);
    SSL_shutdown(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    // SSL_set_fd does not hand the socket to OpenSSL for closing, so the fd is closed here and
    // then reset.
    close(c.fd);
    c.fd = -1;
    ASSERT_TRUE(srv.wait_finished(0, 5000));
    EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "c"}));
    EXPECT_TRUE(srv.failures().empty());

    // A plain client on the TLS port fails the handshake, and that is noted.
    client plain(srv);
    plain.write("o 02\n");
    std::string end = plain.line();
    // Depending on how the server drops a connection whose handshake failed, the client sees
    // either an orderly close or a reset.
    EXPECT_TRUE(end == "<eof>" || end == "<reset>") << end;
    ASSERT_TRUE(srv.wait_finished(1, 5000));
    lines_t f = srv.failures();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NE(f[0].find("conn 1: TLS handshake"), std::string::npos) << f[0];
}

}  // namespace

namespace {

// Runs ubix_test_server --once on `script_text`, lets `talk` act as the client
// on the port it prints, and returns everything it printed and its exit code.
template <typename F> std::pair<std::string, int> run_program(const std::string &script_text, F talk) {
    // mkstemp creates and opens a unique file, so the script text can be written straight to its
    // descriptor.
    char tmpl[] = "/tmp/ubix_ts_script_XXXXXX";
    int sfd = mkstemp(tmpl);
    EXPECT_EQ(write(sfd, script_text.data(), script_text.size()), (ssize_t)script_text.size());
    close(sfd);
    // --once and the script path go to the built program, and 2>&1 merges its error output into
    // the captured text.
    std::string cmd = build_path("tests/ubix_test_server") + " --once --script " + tmpl + " 2>&1";
    FILE *out = popen(cmd.c_str(), "r");
    std::string printed;
    char line[512];
    // The first printed line is taken as the port, with atoi reading its leading digits. talk runs
    // while the program is still running, and the remaining output is read until the program
    // exits.
    if (fgets(line, sizeof line, out)) {
        printed = line;
        talk(static_cast<uint16_t>(atoi(line)));
    }
    while (fgets(line, sizeof line, out))
        printed += line;
    int status = pclose(out);
    unlink(tmpl);
    // pclose returns a wait status; -1 stands for a program that did not exit normally.
    return {printed, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(TestServerProgram, RunsAScriptFile) {
    // In this script file, '#' starts a comment. send-pieces takes a pause and '|'-separated
    // pieces. In send-raw, the escapes \|, \x21 and \n give the bytes the client reads as "x|y!"
    // followed by a newline.
    const char *text =
        "# the open exchange, then a reply in two pieces\n"
        "open\n"
        "expect-prefix n sig\n"
        "send-pieces 100 N| 0\n"
        "send-raw x\\|y\\x21\\n\n"
        "close\n";
    auto [printed, code] = run_program(text, [](uint16_t port) {
        client c(port);
        c.exchange({{"o 02", "O 00"}, {"+ v 10", "+ V 10"}, {"n signal05", "N 0"}});
        EXPECT_EQ(c.line(), "x|y!");
        EXPECT_EQ(c.line(), "<eof>");
    });
    EXPECT_EQ(code, 0);
    // Each recorded line is printed with its connection index in front, for example "0 o 02".
    EXPECT_NE(printed.find("\n0 o 02\n0 + v 10\n0 n signal05\n"), std::string::npos) << printed;
}

TEST(TestServerProgram, AFailedScriptGivesExitCode1) {
    auto [printed, code] = run_program("expect o 02\n", [](uint16_t port) {
        client c(port);
        c.write("o 99\n");
        EXPECT_EQ(c.line(), "<eof>");
    });
    EXPECT_EQ(code, 1);
    EXPECT_NE(printed.find("conn 0: step 1: expected \"o 02\", got \"o 99\""), std::string::npos) << printed;
}

}  // namespace

namespace {

// Connects to `address`:`port`; the socket, or -1.
int connect_ipv4(const char *address, uint16_t port) {
    // The socket, or -1 when the connect fails; the socket is closed on failure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(TestServer, ListensOnAnotherLoopbackAddress) {
    script s;
    s.expect("o 02").send("O 00");
    server_options o = with({s});
    o.ipv4_address = "127.0.0.7";
    test_server srv(o);
    EXPECT_EQ(srv.address(), "127.0.0.7");

    EXPECT_EQ(connect_ipv4("127.0.0.1", srv.port()), -1);  // only there
    int fd = connect_ipv4("127.0.0.7", srv.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "o 02\n", 5, MSG_NOSIGNAL), 5);
    char b[16] = {};
    pollfd pfd{fd, POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 5000), 1);
    // A single recv is expected to carry the whole five-byte reply.
    EXPECT_EQ(std::string(b, static_cast<size_t>(recv(fd, b, sizeof b, 0))), "O 00\n");
    close(fd);

    server_options bad;
    bad.ipv4_address = "10.0.0.1";
    // Constructing a server with this address must throw std::runtime_error.
    EXPECT_THROW(test_server{bad}, std::runtime_error);
}

}  // namespace
