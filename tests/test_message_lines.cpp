// The message lines against the test server: the "p" line, the wait for a
// "G" line and its parses, non-blocking operation, and the number of
// receives a long line costs.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "core/call_frame.h"
#include "core/conn_stats.h"
#include "platform/lib_errno.h"
#include "server/test_server.h"
#include "support/temp_dir.h"
#include "support/transport_fixture.h"
#include "transport/conn_io.h"
#include "transport/message_lines.h"
#include "transport/msg_text.h"

// Counts the receives made on one socket; every receive of the library
// goes through here.
namespace {
std::atomic<int> counted_sock{-1};
std::atomic<int> recv_calls{0};
} // namespace

extern "C" ssize_t recv(int fd, void *buf, size_t n, int flags)
{
    using recv_fn = ssize_t (*)(int, void *, size_t, int);
    static const auto real = reinterpret_cast<recv_fn>(dlsym(RTLD_NEXT, "recv"));
    if (fd == counted_sock.load())
        recv_calls.fetch_add(1);
    return real(fd, buf, n, flags);
}

namespace {

using lines_t = std::vector<std::string>;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t)
{
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

server_options with_script(const script &s)
{
    server_options o;
    o.scripts = {s};
    return o;
}

// A receive into buffers the size of the descriptor's, as the receive
// driver passes them.
struct received {
    ctl_part ctl{};
    uint8_t data[CBUF_SIZE + 16];
    strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
    strbuf d{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(data)};
    int32_t rc = -99;
    int err = 0;

    received() { std::memset(data, 0xEE, sizeof data); }

    abort_ctl as_abort() const
    {
        abort_ctl a;
        std::memcpy(&a, &ctl, sizeof a);
        return a;
    }
};

void getmsg(remote_conn *conn, received &r)
{
    set_lib_errno(0);
    r.rc = remote_getmsg(conn, &r.c, &r.d, 0);
    r.err = lib_errno();
}

} // namespace

TEST(PutMsg, WritesTheMessageLineAndRestartsTheHeartbeatCountdown)
{
    script s;
    s.open_exchange().expect("p 55 2 signal01 0 3 / 2 1 5").expect("p 54 7 NULL 9 -1 /");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    oc.d->hb->timeout = 20;
    oc.d->hb->timer = 1;

    ctl_part ctl{55, 2, "signal01", 0};
    uint8_t octets[] = {0x02, 0x01, 0x05};
    strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
    strbuf d{3, 3, reinterpret_cast<char *>(octets)};
    ASSERT_EQ(remote_putmsg(oc.conn(), &c, &d, 0), 0);
    EXPECT_EQ(oc.d->hb->timer.load(), 20);

    ctl = {54, 7, "signal1", 9};
    strbuf none{0, -1, nullptr};
    ASSERT_EQ(remote_putmsg(oc.conn(), &c, &none, 0), 0);

    conn_slot slot;
    ASSERT_TRUE(conn_slot_read(find_conn_slot(oc.conn()->sock), &slot));
    EXPECT_EQ(slot.putmsg_active, 0);
    EXPECT_GT(slot.putmsg_called, 0);
    EXPECT_GE(slot.putmsg_returned, slot.putmsg_called);
    EXPECT_EQ(slot.getmsg_called, 0);
    ASSERT_TRUE(srv.wait_lines(0, 4, 5000));
    EXPECT_TRUE(srv.failures().empty());
}

TEST(PutMsg, FailedWriteIsReported)
{
    temp_sysroot root;
    root.make_dir("c/temp");
    script s;
    s.open_exchange();
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    oc.conn()->closing = 1;
    ctl_part ctl{55, 2, "signal01", 0};
    strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
    strbuf none{0, -1, nullptr};
    EXPECT_EQ(remote_putmsg(oc.conn(), &c, &none, 0), -1);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
    oc.conn()->closing = 0;
    const std::string log = root.read("c/temp/mirvos_log.txt");
    EXPECT_NE(log.find("socket " + std::to_string(oc.conn()->sock) + " reported an error"), std::string::npos) << log;
    EXPECT_NE(log.find(" error is 9\n"), std::string::npos) << log;
}

TEST(GetMsg, MessagesAbortsAndServerLines)
{
    script s;
    s.open_exchange()
        .send("+ V 11")
        .send("H")
        .send("G 7 12 signal03 3 / 2 1 ff")
        .send("G 9 4 node5 1 / A")
        .send("G 0 12 6 further fields")
        .send("G 8 5 signal04 0 /");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    oc.d->set(FD_SC_HEARTBEAT);
    oc.d->hb->timeout = 15;

    received m;
    m.ctl.sao_id = 77;
    getmsg(oc.conn(), m);
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(oc.d->server_version, 11);
    EXPECT_EQ(oc.d->hb->scHbtTimer.load(), 30);
    EXPECT_EQ(m.c.len, 28);
    EXPECT_EQ(m.ctl.primitive, 7);
    EXPECT_EQ(m.ctl.aseid, 12);
    EXPECT_STREQ(m.ctl.node_id, "signal03");
    EXPECT_EQ(m.ctl.sao_id, 77);  // left as it was
    EXPECT_EQ(m.d.len, 3);
    EXPECT_EQ(m.data[0], 0x02);
    EXPECT_EQ(m.data[1], 0x01);
    EXPECT_EQ(m.data[2], 0xFF);

    received n;
    getmsg(oc.conn(), n);
    ASSERT_EQ(n.rc, 0);
    EXPECT_STREQ(n.ctl.node_id, "NULL");
    EXPECT_EQ(n.data[0], 0x0A);

    received a;
    getmsg(oc.conn(), a);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.c.len, 12);
    EXPECT_EQ(a.d.len, 0);
    EXPECT_EQ(a.as_abort().primitive, 0);
    EXPECT_EQ(a.as_abort().aseid, 12);
    EXPECT_EQ(a.as_abort().cause, 6);

    received last;  // the rest of the abort line was discarded
    getmsg(oc.conn(), last);
    ASSERT_EQ(last.rc, 0);
    EXPECT_EQ(last.ctl.primitive, 8);
    EXPECT_EQ(last.d.len, 0);

    conn_slot slot;
    ASSERT_TRUE(conn_slot_read(find_conn_slot(oc.conn()->sock), &slot));
    EXPECT_EQ(slot.getmsg_active, 0);
    EXPECT_GT(slot.getmsg_returned, 0);
}

// An abort line that ends right after its cause, whole in one piece or in
// pieces: the line after it is the next message, not discarded with it.
TEST(GetMsg, AbortEndingAtItsCauseKeepsTheNextLine)
{
    for (const bool pieces : {false, true}) {
        SCOPED_TRACE(pieces ? "in pieces" : "whole");
        script s;
        s.open_exchange();
        if (pieces)
            s.send_pieces({"G 0 12 ", "6", "\nG 8 5 signal04 0 /\n"}, 30);
        else
            s.send("G 0 12 6").send("G 8 5 signal04 0 /");
        test_server srv(with_script(s));
        opened_conn oc("127.0.0.1", srv.port());
        ASSERT_EQ(oc.rc, 0);
        oc.conn()->wait_limit_ms = 2000;  // a lost line fails instead of waiting

        received a;
        getmsg(oc.conn(), a);
        ASSERT_EQ(a.rc, 0);
        EXPECT_EQ(a.as_abort().aseid, 12);
        EXPECT_EQ(a.as_abort().cause, 6);

        received next;
        getmsg(oc.conn(), next);
        ASSERT_EQ(next.rc, 0);
        EXPECT_EQ(next.ctl.primitive, 8);
        EXPECT_EQ(next.ctl.aseid, 5);
        EXPECT_STREQ(next.ctl.node_id, "signal04");
    }
}

// A message line whose head the receive buffer holds whole is read in
// place; one whose first octet arrives alone goes through the general
// reply wait. Both must read every form of head alike.
TEST(GetMsg, HeadReadAlikeWholeAndInPieces)
{
    const std::vector<std::string> lines = {
        "G 7 12 signal03 3 / 2 1 ff",  // the usual form
        "G  7 12 NULL 1 / 5",          // two blanks
        "G +7 12 NULL 1 / 5",          // a sign
        "G 007 12 NULL 1 / 5",         // leading zeros
        "G 99999999999 12 NULL 1 / 5", // beyond 32 bits: saturated
        "G 123456789012 12 NULL 1 / 5",
        "G7 9 12 NULL 1 / 5",          // the letter is the token's first character
        "G 0 12 6 x",                  // an abort from below
        "G 7\n12 NULL 1 / 5",          // the primitive ends the first line
        "G x 12 NULL 1 / 5",           // no number: primitive 0 read as a message
    };
    // One connection gets the lines back to back, the other each line's
    // first octet alone and the rest a moment later.
    std::vector<received> got[2];
    for (int pieces = 0; pieces < 2; ++pieces) {
        script s;
        s.open_exchange();
        for (const std::string &line : lines) {
            if (pieces)
                s.send_pieces({line.substr(0, 1), line.substr(1) + "\n"}, 50);
            else
                s.send(line);
        }
        test_server srv(with_script(s));
        opened_conn oc("127.0.0.1", srv.port());
        ASSERT_EQ(oc.rc, 0);
        got[pieces].resize(lines.size());
        for (received &r : got[pieces])
            getmsg(oc.conn(), r);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const received &whole = got[0][i], &cut = got[1][i];
        const std::string &line = lines[i];
        EXPECT_EQ(whole.rc, 0) << line;
        EXPECT_EQ(whole.rc, cut.rc) << line;
        EXPECT_EQ(whole.c.len, cut.c.len) << line;
        EXPECT_EQ(std::memcmp(&whole.ctl, &cut.ctl, sizeof whole.ctl), 0) << line;
        EXPECT_EQ(whole.d.len, cut.d.len) << line;
        EXPECT_EQ(std::memcmp(whole.data, cut.data, sizeof whole.data), 0) << line;
    }
}

// The rest of a "G" line that the receive buffer holds whole is parsed
// where it lies; one still arriving is copied out as it comes. Both must
// give the same result and leave the connection on the next line.
TEST(GetMsg, RestOfLineReadAlikeWholeAndInPieces)
{
    const std::string sentinel = "G 5 1 signal01 0 /";
    struct case_t {
        std::string rest;
        bool good;
    };
    const std::vector<case_t> cases = {
        {"12 signal03 3 / 2 1 ff", true},
        {"40000 NULL 3 / 2 1 b3", true},
        {"5 node with blanks 1 / 7", true},
        {"5 signal01  1 / 7", true},                      // two blanks before the length
        {"5 signal01 1  / 7", true},                      // two blanks before the "/"
        {"5 a/b 1 / 7", true},                            // a "/" inside the node
        {"5 sig\nnal01 1 / 7", true},                     // a newline before the " /" belongs to the line,
        {" /x\n node 1 / 7", true},                       // nor does a " /" at the first character
        {"-5 signal01 +2 / 0a F", true},
        {"99999999999 signal01 1 / abc", true},
        {std::string("12 signal01 1 / 7\0zz", 20), true}, // the text ends at a zero octet
        {"1 " + std::string(3072, 'x') + " 3 / ab cd ef", true},  // the longest rest that fits
        {"5 signal01 2 / 7 / 8", false},                  // the last " /" counts
        {"12 signal01 3 / 2 1", false},                   // fewer octets than announced
        {"12 signal01 2 / 1 zz", false},
        {"12 3 / 2 1 5", false},                          // no node
    };
    ASSERT_EQ(cases[11].rest.size(), static_cast<size_t>(GETMSG_REST_SIZE - 1));
    // 0: each line and the next in one write; 1: the rest cut in two;
    // 2: the newline on its own.
    std::vector<std::pair<received, received>> got[3];
    for (int mode = 0; mode < 3; ++mode) {
        script s;
        s.open_exchange();
        for (const case_t &c : cases) {
            const std::string &rest = c.rest;
            const std::string line = "G 7 " + rest;
            if (mode == 0) {
                s.send_raw(line + "\n" + sentinel + "\n");
                continue;
            }
            const size_t cut = mode == 1 ? 4 + rest.size() / 2 : line.size();
            s.send_pieces({line.substr(0, cut), line.substr(cut) + "\n"}, 30).send(sentinel);
        }
        test_server srv(with_script(s));
        opened_conn oc("127.0.0.1", srv.port());
        ASSERT_EQ(oc.rc, 0);
        got[mode].resize(cases.size());
        for (auto &r : got[mode]) {
            getmsg(oc.conn(), r.first);
            getmsg(oc.conn(), r.second);
        }
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string &rest = cases[i].rest;
        const received &whole = got[0][i].first;
        EXPECT_EQ(whole.rc == 0 ? 0 : whole.err, cases[i].good ? 0 : C_BADMSG) << rest;
        for (int mode = 1; mode < 3; ++mode) {
            const received &cut = got[mode][i].first;
            EXPECT_EQ(whole.rc, cut.rc) << rest << " mode " << mode;
            EXPECT_EQ(whole.err, cut.err) << rest << " mode " << mode;
            EXPECT_EQ(std::memcmp(&whole.ctl, &cut.ctl, sizeof whole.ctl), 0) << rest << " mode " << mode;
            EXPECT_EQ(whole.d.len, cut.d.len) << rest << " mode " << mode;
            EXPECT_EQ(std::memcmp(whole.data, cut.data, sizeof whole.data), 0) << rest << " mode " << mode;
        }
        for (int mode = 0; mode < 3; ++mode) {
            const received &next = got[mode][i].second;
            EXPECT_EQ(next.rc, 0) << rest << " mode " << mode;
            EXPECT_EQ(next.ctl.primitive, 5) << rest << " mode " << mode;
            EXPECT_EQ(next.ctl.aseid, 1) << rest << " mode " << mode;
        }
    }
    // The fields themselves, for a few of them.
    EXPECT_EQ(got[0][1].first.ctl.aseid, 40000);
    EXPECT_EQ(got[0][1].first.data[2], 0xb3);
    EXPECT_STREQ(got[0][4].first.ctl.node_id, "NULL");
    EXPECT_EQ(got[0][8].first.ctl.aseid, -5);
    EXPECT_EQ(got[0][8].first.d.len, 2);
    EXPECT_EQ(got[0][9].first.ctl.aseid, INT32_MAX);
    EXPECT_EQ(got[0][9].first.data[0], 0xab);
    EXPECT_EQ(got[0][10].first.d.len, 1);
    EXPECT_EQ(got[0][11].first.data[2], 0xef);
}

TEST(GetMsg, CloseLineEndsTheWaitWithBadDescriptor)
{
    script s;
    s.open_exchange().send("C 0");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    oc.d->set(FD_SC_HEARTBEAT);
    oc.d->hb->timeout = 15;
    oc.d->hb->scHbtTimer = 3;
    received m;
    getmsg(oc.conn(), m);
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.err, LIB_EBADF);
    EXPECT_EQ(map_errno(), C_BADFD);
    EXPECT_EQ(oc.d->hb->scHbtTimer.load(), 3);  // not restarted by "C"
}

TEST(GetMsg, AnnouncedLengthBeyondTheBuffer)
{
    std::string line = "G 7 3 signal01 1500 /";
    for (int i = 0; i < 1500; ++i)
        line += " 1";
    script s;
    s.open_exchange().send(line);
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    received m;
    getmsg(oc.conn(), m);
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.d.len, 1500);  // the receive driver refuses it
    EXPECT_EQ(m.data[CBUF_SIZE - 1], 1);
    EXPECT_EQ(m.data[CBUF_SIZE], 0xEE);
}

// A malformed "G" line fails its receive and is consumed through its end;
// an over-long one (no end within the 3088 octets of the rest of the line)
// fails with only those 3088 octets consumed, so that what follows them is
// the next message. Whole and in 1000-octet pieces, on blocking and
// non-blocking connections.
TEST(GetMsg, MalformedAndOverlongLinesFail)
{
    const std::string next_after_bad_hex = "G 5 1 signal01 0 /\n";
    // The rest without its " /": the line runs on for as long as it may.
    const std::string rest_unended = "1 " + std::string(GETMSG_REST_SIZE - 2, 'x');
    // The rest with its " /" early: what follows it runs on without a
    // newline past the 3088 octets.
    const std::string rest_past_slash = "2 signal01 0 / " + std::string(GETMSG_REST_SIZE - 15, 'y');
    ASSERT_EQ(rest_unended.size(), static_cast<size_t>(GETMSG_REST_SIZE));
    ASSERT_EQ(rest_past_slash.size(), static_cast<size_t>(GETMSG_REST_SIZE));
    // Each over-long line is followed at once, on the same line, by the
    // next message.
    const std::string bytes = "G 7 12 signal01 2 / 1 zz\n" + next_after_bad_hex + "G 7 " + rest_unended +
                              "G 54 3 NULL 0 /\n" + "G 7 " + rest_past_slash + "G 54 4 signal02 0 /\n";
    for (const bool nonblocking : {false, true}) {
        for (const bool pieces : {false, true}) {
            SCOPED_TRACE(std::string(nonblocking ? "non-blocking" : "blocking") + (pieces ? ", in pieces" : ", whole"));
            script s;
            s.open_exchange();
            if (pieces) {
                std::vector<std::string> cut;
                for (size_t at = 0; at < bytes.size(); at += 1000)
                    cut.push_back(bytes.substr(at, 1000));
                s.send_pieces(cut, 30);
            } else {
                s.send_raw(bytes);
            }
            test_server srv(with_script(s));
            opened_conn oc("127.0.0.1", srv.port(), nonblocking ? 6 : 2);
            ASSERT_EQ(oc.rc, 0);
            oc.conn()->wait_limit_ms = 5000;  // a lost line fails instead of waiting
            // On a non-blocking connection a receive before anything of its
            // line has come fails at once: tried again.
            auto next = [&](received &r) {
                for (int i = 0; i < 200; ++i) {
                    getmsg(oc.conn(), r);
                    if (r.err != WSAEWOULDBLOCK)
                        return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            };
            // Each bad line fails, and the message behind it is read back.
            const struct {
                int primitive, aseid;
                const char *node;
            } behind[] = {{5, 1, "signal01"}, {54, 3, "NULL"}, {54, 4, "signal02"}};
            for (const auto &want : behind) {
                received bad, good;
                next(bad);
                EXPECT_EQ(bad.rc, -1);
                EXPECT_EQ(bad.err, C_BADMSG);
                next(good);
                ASSERT_EQ(good.rc, 0) << good.err;
                EXPECT_EQ(good.ctl.primitive, want.primitive);
                EXPECT_EQ(good.ctl.aseid, want.aseid);
                EXPECT_STREQ(good.ctl.node_id, want.node);
                EXPECT_EQ(good.d.len, 0);
            }
            EXPECT_EQ(oc.conn()->rx_pos, oc.conn()->rx_len);  // nothing left over
        }
    }
    // The line fails once its 3088 octets are in, without waiting for one
    // more: the server sends nothing further until the client has written
    // a line after the failed receive.
    script s;
    s.open_exchange().send_raw("G 7 " + rest_unended).expect("p 54 7 NULL 9 -1 /").send("G 54 5 NULL 0 /");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    received unended;
    getmsg(oc.conn(), unended);
    EXPECT_EQ(unended.err, C_BADMSG);
    ctl_part ctl{54, 7, "signal1", 9};
    strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
    strbuf none{0, -1, nullptr};
    ASSERT_EQ(remote_putmsg(oc.conn(), &c, &none, 0), 0);
    received after;
    getmsg(oc.conn(), after);
    ASSERT_EQ(after.rc, 0) << after.err;
    EXPECT_EQ(after.ctl.aseid, 5);
}

TEST(GetMsg, NonBlockingWithNothingWaitingThenAMessage)
{
    script s;
    s.open_exchange().pause(500).send("G 5 1 signal01 0 /");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port(), 6);
    ASSERT_EQ(oc.rc, 0);
    const auto t0 = clock_type::now();
    received m;
    getmsg(oc.conn(), m);
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.err, WSAEWOULDBLOCK);
    EXPECT_EQ(map_errno(), C_BADFLOW);
    EXPECT_LT(seconds_since(t0), 0.4);
    EXPECT_EQ(oc.conn()->nonblocking_on.load(), 1);
    // The connection stays usable.
    for (int i = 0; i < 100 && m.rc != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        getmsg(oc.conn(), m);
    }
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.ctl.primitive, 5);
}

TEST(GetMsg, NonBlockingLineThatStallsAfterItsFirstBytes)
{
    script s;
    s.open_exchange().send_pieces({"G 7 12 sig", "nal01 0 /\n"}, 7000);
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port(), 6);
    ASSERT_EQ(oc.rc, 0);
    received m;
    for (int i = 0; i < 100 && m.err != C_BADMSG; ++i) {
        getmsg(oc.conn(), m);
        if (m.err == WSAEWOULDBLOCK)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.err, C_BADMSG);
}

// A server that trickles one endless token, an octet a second, holds a
// non-blocking receive no longer than its wait slices allow in all; the
// receive then fails as a stalled transfer does.
TEST(GetMsg, NonBlockingReplyTrickledWithoutEndIsBounded)
{
    std::vector<std::string> pieces = {"+ x"};
    for (int i = 0; i < 14; ++i)
        pieces.push_back("x");
    pieces.push_back(" 1\nG 5 1 signal01 0 /\n");
    script s;
    s.open_exchange().send_pieces(pieces, 1000);
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port(), 6);
    ASSERT_EQ(oc.rc, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // "+ x" has come
    const auto t0 = clock_type::now();
    received m;
    getmsg(oc.conn(), m);
    const double took = seconds_since(t0);
    const double bound = MAX_WAIT_SLICES * WAIT_SLICE_MS / 1000.0;
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.err, C_BADMSG);
    EXPECT_GT(took, bound - 1.0);
    EXPECT_LT(took, bound + 1.0);
}

TEST(GetMsg, LongLineCostsFewReceives)
{
    // A "G" line of about 3000 characters: 999 octets of two hex digits.
    std::string line = "G 7 12 signal01 999 /";
    for (int i = 0; i < 999; ++i)
        line += " ab";
    ASSERT_GT(line.size(), 3000u);
    script s;
    s.open_exchange().pause(200).send(line);
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the whole line has arrived
    recv_calls = 0;
    counted_sock = oc.conn()->sock;
    received m;
    getmsg(oc.conn(), m);
    counted_sock = -1;
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.d.len, 999);
    EXPECT_EQ(m.data[998], 0xAB);
    EXPECT_GE(recv_calls.load(), 1);
    EXPECT_LE(recv_calls.load(), 4);
}
