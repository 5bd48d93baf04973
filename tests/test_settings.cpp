// label: threads
// Descriptor settings through ubix_set_env and ubix_get_env, against the
// test server.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "core/call_frame.h"
#include "core/registry.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "support/open_script.h"
#include "support/plain_port.h"
#include "ubix.h"

using lines_t = std::vector<std::string>;

namespace {

// The open exchange and identification of a descriptor opened with "00".
server_state_entry entry(int32_t server, const char *node)
{
    // strncpy pads the rest of node with zeros, and it leaves no terminator when the text fills
    // the whole field.
    server_state_entry e{};
    e.server = server;
    std::strncpy(e.node, node, sizeof e.node);
    return e;
}

// A descriptor on a plain server running one script, closed at the end.
struct session {
    // srv is declared before fd, so it exists before open_plain connects to it. The destructor
    // body closes fd while srv is still alive.
    test_server srv;
    int fd;
    explicit session(const script &s) : srv(plain_port_options({s})), fd(open_plain(srv)) {}
    ~session()
    {
        if (fd >= 0)
            ubix_close(fd);
    }
    // Drops the three lines of the open exchange, "o 02", "+ v 10" and APIVER_LINE, and keeps
    // whatever follows them.
    lines_t lines_after_open()
    {
        lines_t l = srv.lines(0);
        return l.size() > 3 ? lines_t(l.begin() + 3, l.end()) : lines_t{};
    }
};

} // namespace

TEST(Settings, RefusedWithoutAWordToTheServer)
{
    session s(opened_script());
    ASSERT_GE(s.fd, 0);
    server_state_entry too_high[] = {entry(3, "signal01"), entry(128, "signal02")};
    server_state_entry one[] = {entry(1, "signal01")};
    // The bad lists are a negative count, an entry whose server number is 128, a count of INT_MAX
    // over one entry, and a null entry array with a count of 1.
    server_state_list negative{-1, one}, high{2, too_high}, huge{INT_MAX, one}, no_entries{1, nullptr};
    int32_t v0 = 0, v2 = 2, v4 = 4, v61 = 61, vneg = -1;
    int32_t out[3];
    struct {
        bool set;
        int item;
        void *value;
        int code;
    } cases[] = {
        {true, ENV_APPL_VER, &v0, C_BADCHAR},
        {true, ENV_API_VER, &v0, C_BADCHAR},
        {true, ENV_SRVRS_COUNT, &v0, C_BADCHAR},
        {true, 7, &v0, C_BADCHAR},
        {true, -1, &v0, C_BADCHAR},
        {false, 7, out, C_BADCHAR},
        {false, -1, out, C_BADCHAR},
        {true, ENV_SERVER_STATE, &negative, C_BADCHARVAL},
        {true, ENV_SERVER_STATE, &high, C_BADCHARVAL},
        {true, ENV_SERVER_STATE, &no_entries, C_BADCHARVAL},
        {true, ENV_SERVER_STATE, &huge, C_OSER},  // the request cannot be allocated
        {true, ENV_RAW_CAUSE, &v2, C_BADCHARVAL},
        {true, ENV_RAW_CAUSE, &vneg, C_BADCHARVAL},
        {true, ENV_HB_TIMER, &v4, C_BADCHARVAL},
        {true, ENV_HB_TIMER, &v61, C_BADCHARVAL},
        {true, ENV_HB_TIMER, nullptr, C_BADCHARVAL},
        {false, ENV_SERVER_STATE, nullptr, C_BADCHARVAL},
    };
    // Each case must fail with -1 and leave its own code in last_code.
    for (auto &c : cases) {
        const int r = c.set ? ubix_set_env(s.fd, c.item, c.value) : ubix_get_env(s.fd, c.item, c.value);
        EXPECT_EQ(r, -1) << (c.set ? "set " : "get ") << c.item;
        EXPECT_EQ(last_code(), c.code) << (c.set ? "set " : "get ") << c.item;
    }
    // Besides C_OSER, the failed allocation shows up as LIB_ENOMEM in the library's error number.
    ASSERT_EQ(ubix_set_env(s.fd, ENV_SERVER_STATE, &huge), -1);
    EXPECT_EQ(lib_errno(), LIB_ENOMEM);

    int32_t period = 0;
    EXPECT_EQ(ubix_get_env(s.fd, ENV_HB_TIMER, &period), 0);
    // The heartbeat period is 20 when nothing has set it.
    EXPECT_EQ(period, 20);
    EXPECT_EQ(ubix_close(s.fd), 0);
    s.fd = -1;
    // Only the open exchange and the close reached the server, so none of the refused settings
    // sent a line.
    EXPECT_EQ(s.srv.lines(0), (lines_t{"o 02", "+ v 10", APIVER_LINE, "c"}));
}

TEST(Settings, NotOpenDescriptor)
{
    int32_t v = 1;
    // Item 9 is included too: an unknown descriptor is refused with C_BADFD before the item is
    // looked at.
    for (int item : {ENV_SERVER_STATE, ENV_NODE_ID, ENV_RAW_CAUSE, ENV_HB_TIMER, 9}) {
        set_lib_errno(0);
        EXPECT_EQ(ubix_set_env(12345, item, &v), -1);
        EXPECT_EQ(last_code(), C_BADFD);
        EXPECT_EQ(lib_errno(), LIB_EBADF);
        EXPECT_EQ(ubix_get_env(12345, item, &v), -1);
        EXPECT_EQ(last_code(), C_BADFD);
    }
    // call_prologue is needed before current_ctx can be read. The raw-cause flag still being 0
    // shows the refused set with v=1 had no effect.
    ASSERT_TRUE(call_prologue());
    EXPECT_EQ(current_ctx()->raw_cause_flag, 0);  // the refused set changed nothing
}

TEST(Settings, ReadsBackVersionsAndDefaults)
{
    session s(opened_script());
    ASSERT_GE(s.fd, 0);
    int32_t v[3] = {0, 0, 0};
    EXPECT_EQ(ubix_get_env(s.fd, ENV_APPL_VER, v), 0);
    // Both versions come back as three integers, major, minor and patch: 10, 2, 0.
    EXPECT_EQ(std::vector<int32_t>(v, v + 3), (std::vector<int32_t>{10, 2, 0}));
    std::memset(v, 0, sizeof v);
    EXPECT_EQ(ubix_get_env(s.fd, ENV_API_VER, v), 0);
    EXPECT_EQ(std::vector<int32_t>(v, v + 3), (std::vector<int32_t>{10, 2, 0}));
    int32_t n = -1, flag = -1;
    EXPECT_EQ(ubix_get_env(s.fd, ENV_SRVRS_COUNT, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ubix_get_env(s.fd, ENV_RAW_CAUSE, &flag), 0);
    EXPECT_EQ(flag, 0);
    char node[16];
    // Filling the buffer with 'x' shows that the get writes exactly 14 octets, all zero while no
    // node has been selected.
    std::memset(node, 'x', sizeof node);
    EXPECT_EQ(ubix_get_env(s.fd, ENV_NODE_ID, node), 0);
    EXPECT_EQ(std::string(node, 14), std::string(14, '\0'));
    EXPECT_EQ(std::string(node + 14, 2), "xx");  // exactly 14 octets
}

TEST(ServerState, AcceptedListIsKeptAndReadBack)
{
    script sc = opened_script();
    // The request line holds the count, then the node and server number of each entry. The "+ x y"
    // and "H" lines arrive before the "I 0 4 0" answer, and the call still succeeds past them.
    sc.expect("i 6 2 signal01 3 signal02 1").send("+ x y").send("H").send("I 0 4 0");
    sc.expect("i 6 0").send("I 0 4 0");
    session s(sc);
    ASSERT_GE(s.fd, 0);
    server_state_entry mine[] = {entry(3, "signal01"), entry(1, "signal02")};
    server_state_list list{2, mine};
    ASSERT_EQ(ubix_set_env(s.fd, ENV_SERVER_STATE, &list), 0) << last_code();
    mine[0].server = 99;  // the library kept its own copy

    int32_t n = 0;
    EXPECT_EQ(ubix_get_env(s.fd, ENV_SRVRS_COUNT, &n), 0);
    EXPECT_EQ(n, 2);
    server_state_entry back[3] = {entry(-7, "none"), entry(-7, "none"), entry(-7, "none")};
    // A count of 1 copies one stored entry and leaves the rest of back untouched. A count of 3
    // copies the two stored entries, leaves the third alone, and does not lower the caller's
    // count.
    server_state_list shorter{1, back};
    EXPECT_EQ(ubix_get_env(s.fd, ENV_SERVER_STATE, &shorter), 0);
    EXPECT_EQ(back[0].server, 3);
    EXPECT_STREQ(back[0].node, "signal01");
    EXPECT_EQ(back[1].server, -7);  // only as many as asked for
    server_state_list longer{3, back};
    EXPECT_EQ(ubix_get_env(s.fd, ENV_SERVER_STATE, &longer), 0);
    EXPECT_EQ(longer.count, 3);  // the caller's count stays
    EXPECT_EQ(back[1].server, 1);
    EXPECT_STREQ(back[1].node, "signal02");
    EXPECT_EQ(back[2].server, -7);

    // An empty list sends "i 6 0" and clears the stored list, so the count drops back to 0.
    server_state_list empty{0, nullptr};
    ASSERT_EQ(ubix_set_env(s.fd, ENV_SERVER_STATE, &empty), 0) << last_code();
    EXPECT_EQ(ubix_get_env(s.fd, ENV_SRVRS_COUNT, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(s.srv.failures().empty()) << s.srv.failures().front();
}

TEST(ServerState, RefusalsKeepThePreviousList)
{
    script sc = opened_script();
    sc.expect("i 6 1 signal05 5").send("I 0 4 0");
    // The answers pair up in order with codes below: "I 0 2 3" gives C_BADNODE, "I 0 2 6" gives
    // C_SERVEX, and so on up to "I -1 2", which gives C_NOENT.
    const char *answers[] = {"I 0 2 3", "I 0 2 6", "I 0 2 7", "I 0 2 5", "I 0 9 0", "I -1 -23", "I -1 2"};
    for (const char *a : answers)
        sc.expect("i 6 1 signal01 3").send(a);
    session s(sc);
    ASSERT_GE(s.fd, 0);
    server_state_entry first[] = {entry(5, "signal05")};
    server_state_list kept{1, first};
    ASSERT_EQ(ubix_set_env(s.fd, ENV_SERVER_STATE, &kept), 0);

    const int codes[] = {C_BADNODE, C_SERVEX, C_NOPERM, C_SYSER, C_SYSER, C_NOPERM, C_NOENT};
    server_state_entry other[] = {entry(3, "signal01")};
    server_state_list list{1, other};
    for (int expected : codes) {
        EXPECT_EQ(ubix_set_env(s.fd, ENV_SERVER_STATE, &list), -1);
        EXPECT_EQ(last_code(), expected);
    }
    // After all seven refusals, the list set first, server 5 on "signal05", is still the one
    // stored.
    server_state_entry back{};
    server_state_list one{1, &back};
    EXPECT_EQ(ubix_get_env(s.fd, ENV_SERVER_STATE, &one), 0);
    EXPECT_EQ(back.server, 5);
    EXPECT_STREQ(back.node, "signal05");
    EXPECT_TRUE(s.srv.failures().empty()) << s.srv.failures().front();
}

TEST(ServerState, ListTooLongForTheLineIsNotSent)
{
    session s(opened_script());
    ASSERT_GE(s.fd, 0);
    // Each entry adds 19 octets (a space, 14 octets of node, a space, then "127"), and "i 6 27"
    // adds 6, for 519 in all. The call fails with C_OSER, and only "c" follows the open exchange.
    std::vector<server_state_entry> many(27, entry(127, "signal01abcdef"));  // 6 + 27 x 19 octets
    server_state_list list{27, many.data()};
    EXPECT_EQ(ubix_set_env(s.fd, ENV_SERVER_STATE, &list), -1);
    EXPECT_EQ(last_code(), C_OSER);
    EXPECT_EQ(ubix_close(s.fd), 0);
    s.fd = -1;
    EXPECT_EQ(s.lines_after_open(), (lines_t{"c"}));
}

TEST(NodeId, SelectedTextsAndRefusals)
{
    script sc = opened_script();
    sc.expect("n signal01").send("+ V 12").send("H").send("N 0");
    sc.expect("n signal02").send("N -21");
    sc.expect("n signal03").send("N -1");
    sc.expect("n signal01abcdefgh").send("N 3");
    // The empty line "n " is the request the nullptr set at the end sends; it clears the node to
    // 14 zero octets.
    sc.expect("n ").send("N 0");
    session s(sc);
    ASSERT_GE(s.fd, 0);
    char node[14];
    char text[] = "signal01";
    ASSERT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, text), 0) << last_code();
    ASSERT_EQ(ubix_get_env(s.fd, ENV_NODE_ID, node), 0);
    EXPECT_EQ(std::string(node, 14), std::string("signal01\0\0\0\0\0\0", 14));
    {
        // The "+ V 12" line that arrived before "N 0" is stored on the descriptor as its server
        // version.
        fd_pin d = find_fd_pinned(s.fd);
        EXPECT_EQ(d->server_version, 12);  // the "+ V" line on the way
    }

    char refused[] = "signal02";
    EXPECT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, refused), -1);
    // The "N -21" answer gives C_LINKDOWN, and the selected node stays "signal01".
    EXPECT_EQ(last_code(), C_LINKDOWN);
    ASSERT_EQ(ubix_get_env(s.fd, ENV_NODE_ID, node), 0);
    EXPECT_EQ(std::string(node, 8), "signal01");

    // -1 from the server reads as a transport failure without an error
    // number (C_OSER), whatever error number an earlier call left
    char minus_one[] = "signal03";
    set_lib_errno(LIB_EBADF);
    EXPECT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, minus_one), -1);
    EXPECT_EQ(last_code(), C_OSER);
    ASSERT_EQ(ubix_get_env(s.fd, ENV_NODE_ID, node), 0);
    EXPECT_EQ(std::string(node, 8), "signal01");

    char longer[] = "signal01abcdefgh";
    // A 16-character text is accepted, but only its first 14 octets are kept.
    ASSERT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, longer), 0);
    ASSERT_EQ(ubix_get_env(s.fd, ENV_NODE_ID, node), 0);
    EXPECT_EQ(std::string(node, 14), "signal01abcdef");  // no terminator

    ASSERT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, nullptr), 0);
    ASSERT_EQ(ubix_get_env(s.fd, ENV_NODE_ID, node), 0);
    EXPECT_EQ(std::string(node, 14), std::string(14, '\0'));
    EXPECT_TRUE(s.srv.failures().empty()) << s.srv.failures().front();
}

TEST(NodeId, RefusedWhileAnAssociationIsOpen)
{
    session s(opened_script());
    ASSERT_GE(s.fd, 0);
    {
        fd_pin d = find_fd_pinned(s.fd);
        // A cluster is linked into the descriptor by hand, under the api lock, because
        // link_cluster_held expects that lock to be held. The pin and the guard are released at
        // the end of the block.
        auto *c = new cluster{};
        c->sao_id = 11;
        api_guard lock(api_lock());
        c->aseid = 2 * cluster_counter_take();
        link_cluster_held(d.get(), c);
    }
    char text[] = "signal01";
    // With an association open, selecting a node is refused with C_ACTIVE and no line is sent; the
    // record after the open shows only "c".
    EXPECT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, text), -1);
    EXPECT_EQ(last_code(), C_ACTIVE);
    EXPECT_EQ(ubix_close(s.fd), 0);  // frees the association
    s.fd = -1;
    EXPECT_EQ(s.lines_after_open(), (lines_t{"c"}));
}

TEST(NodeId, ServerGoneIsASystemError)
{
    script sc = opened_script();
    sc.expect("n signal01").close();
    session s(sc);
    ASSERT_GE(s.fd, 0);
    char text[] = "signal01";
    EXPECT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, text), -1);
    // The server closing instead of answering gives C_OSER.
    EXPECT_EQ(last_code(), C_OSER);
}

// The heartbeat countdown runs from the last message or control request
// line: a node selection ("n") leaves it running, a server-state request
// ("i") and a message ("p") restart it from the period.
TEST(NodeId, SelectionLeavesTheHeartbeatCountdownThatRequestsAndMessagesRestart)
{
    script sc = opened_script();
    // skip_heartbeats keeps any heartbeat lines from breaking the expects. The 7 lines awaited at
    // the end are the three open lines, "+ T 60", "n signal01", the "i" request and the "p 55"
    // message.
    sc.skip_heartbeats = true;
    sc.expect("+ T 60").expect("n signal01").send("N 0");
    sc.expect("i 6 1 signal01 3").send("I 0 4 0").expect_prefix("p 55 ");
    session s(sc);
    ASSERT_GE(s.fd, 0);
    int32_t sixty = 60;
    ASSERT_EQ(ubix_set_env(s.fd, ENV_HB_TIMER, &sixty), 0);
    // Far from both the period and 0, so that the heartbeat thread's ticks
    // meanwhile neither hide a restart nor make a heartbeat due.
    auto countdown_from = [&](int32_t v) { find_fd_pinned(s.fd)->hb->timer.store(v); };
    auto countdown = [&] { return find_fd_pinned(s.fd)->hb->timer.load(); };

    countdown_from(30);
    char node[] = "signal01";
    ASSERT_EQ(ubix_set_env(s.fd, ENV_NODE_ID, node), 0) << last_code();
    // The 25 to 30 range leaves room for a few heartbeat-thread ticks while the call runs, and
    // shows the countdown was not restarted at 60.
    EXPECT_LE(countdown(), 30);
    EXPECT_GE(countdown(), 25);

    countdown_from(30);
    server_state_entry one[] = {entry(3, "signal01")};
    server_state_list list{1, one};
    ASSERT_EQ(ubix_set_env(s.fd, ENV_SERVER_STATE, &list), 0) << last_code();
    // A value of at least 55 can only follow a restart at the period of 60.
    EXPECT_GE(countdown(), 55);

    countdown_from(30);
    // Sending a heartbeat request record produces the "p 55 ..." line the script expects.
    heartbeat_record request = {C_HB_REQ, C_REQUEST, 0, 0};
    ASSERT_GT(ubix_send(s.fd, &request, sizeof request), 0) << last_code();
    EXPECT_GE(countdown(), 55);

    ASSERT_TRUE(s.srv.wait_lines(0, 7, 5000));
    EXPECT_TRUE(s.srv.failures().empty()) << s.srv.failures().front();
}

TEST(RawCause, FlagBelongsToTheProcess)
{
    test_server srv(plain_port_options({opened_script(), opened_script()}));
    const int a = open_plain(srv), b = open_plain(srv);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    int32_t one = 1, flag = 0;
    // Setting the flag through descriptor a changes what b reads, in this thread and in another
    // thread. The other thread's reset to 0 is then seen through a.
    ASSERT_EQ(ubix_set_env(a, ENV_RAW_CAUSE, &one), 0);
    EXPECT_EQ(ubix_get_env(b, ENV_RAW_CAUSE, &flag), 0);
    EXPECT_EQ(flag, 1);
    std::thread([b] {
        int32_t seen = 0;
        EXPECT_EQ(ubix_get_env(b, ENV_RAW_CAUSE, &seen), 0);
        EXPECT_EQ(seen, 1);
        int32_t zero = 0;
        EXPECT_EQ(ubix_set_env(b, ENV_RAW_CAUSE, &zero), 0);
    }).join();
    EXPECT_EQ(ubix_get_env(a, ENV_RAW_CAUSE, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ubix_close(a), 0);
    EXPECT_EQ(ubix_close(b), 0);
}

TEST(HeartbeatPeriod, SetSendsTheLineAndRestartsTheCountdowns)
{
    script sc = opened_script();
    sc.expect("+ T 5").expect("+ T 60");
    session s(sc);
    ASSERT_GE(s.fd, 0);
    int32_t five = 5, sixty = 60, period = 0;
    // Setting a period of 5 sends "+ T 5" and restarts the countdowns: timeout and timer become 5,
    // and scHbtTimer becomes 10.
    ASSERT_EQ(ubix_set_env(s.fd, ENV_HB_TIMER, &five), 0);
    {
        fd_pin d = find_fd_pinned(s.fd);
        EXPECT_EQ(d->hb->timeout.load(), 5);
        EXPECT_EQ(d->hb->timer.load(), 5);
        EXPECT_EQ(d->hb->scHbtTimer.load(), 10);
    }
    EXPECT_EQ(ubix_get_env(s.fd, ENV_HB_TIMER, &period), 0);
    EXPECT_EQ(period, 5);
    ASSERT_EQ(ubix_set_env(s.fd, ENV_HB_TIMER, &sixty), 0);
    EXPECT_EQ(ubix_get_env(s.fd, ENV_HB_TIMER, &period), 0);
    EXPECT_EQ(period, 60);
    // 5 lines means the three open lines plus the two "+ T" lines.
    ASSERT_TRUE(s.srv.wait_lines(0, 5, 5000));
    EXPECT_TRUE(s.srv.failures().empty()) << s.srv.failures().front();
}

TEST(HeartbeatPeriod, LineNotWrittenKeepsThePeriod)
{
    session s(opened_script());
    ASSERT_GE(s.fd, 0);
    ASSERT_EQ(shutdown(s.fd, SHUT_WR), 0);  // the descriptor number is its socket
    int32_t five = 5, period = 0;
    // With the write side shut down, the "+ T 5" line cannot be written. The set fails with C_OSER
    // and the period stays at 20.
    EXPECT_EQ(ubix_set_env(s.fd, ENV_HB_TIMER, &five), -1);
    EXPECT_EQ(last_code(), C_OSER);
    EXPECT_EQ(ubix_get_env(s.fd, ENV_HB_TIMER, &period), 0);
    EXPECT_EQ(period, 20);
}
