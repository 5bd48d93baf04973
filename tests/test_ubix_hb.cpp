// The heartbeat responder as a process: against the test server program on
// a loopback address of this test's own, and with or without a node file
// below a temporary system root.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/tool_env.h"

namespace {

const std::string usage1 = "\nusage: ubix_hb [-v (verbose)] -m hostname/IP address node_id\n"
                           "where node_id = 1,2,3,..,16\n\n";
const std::string usage2 = "usage: ubix_hb [-v (verbose)] link_no (1-16)\n";

// Open, the one identification item, node signal05 and the server-state
// list; then `rest`.
std::string link_setup(const std::string &state_reply, const std::string &rest)
{
    return "skip-heartbeats\nopen\nexpect-prefix + I apiver=\nexpect n signal05\nsend N 0\n"
           "expect-prefix i \nsend " +
           state_reply + "\n" + rest;
}

// A link that answers two heartbeat requests of the switch. The answers
// carry no node id (only a message that opens an association does).
const std::string two_requests = "send G 55 7 signal05 3 / 2 1 b3\nexpect-prefix p 54 7 NULL \n"
                                 "send G 55 9 signal05 3 / 2 1 b3\nexpect-prefix p 54 9 NULL \n";

struct UbixHb : testing::Test {
    temp_dir root;  // UBIX_SYSROOT: no node file unless a test writes one
    const std::string address = own_loopback_address();

    std::vector<std::string> env(const std::string &sleep_interval = "1") const
    {
        std::vector<std::string> e{"UBIX_SYSROOT=" + root.path, "SEND_ID"};
        e.push_back(sleep_interval.empty() ? "HB_SLEEP_INT" : "HB_SLEEP_INT=" + sleep_interval);
        return e;
    }
    void write_node_file() const { root.write("c/usr/adm/ubix/config", "signal05 x\n"); }
    // The verbose lines, as normalized() gives them.
    std::string responding() const { return "<time> Responding to heart beats for link 5 " + address + "...\n"; }
    std::string answered() const { return "<time> recv hb for link 5 " + address + "..Response sent\n"; }
};

} // namespace

TEST_F(UbixHb, AnswersHeartbeatRequestsVerbosely)
{
    server_program srv(address, link_setup("I 0 4 0", two_requests));
    child_process hb(build_path("ubix_hb"), {"-v", "-m", address, "5"}, env());
    ASSERT_TRUE(hb.wait_for_err("Response sent\n", 20000, 2)) << hb.err;
    EXPECT_EQ(normalized(hb.err), responding() + answered() + answered());
    // the second answer is written; the server may not have read it yet
    EXPECT_TRUE(srv.proc.wait_for_out(" p 54 ", 10000, 2)) << srv.proc.out;

    hb.stop(SIGKILL, 10000);
    EXPECT_EQ(srv.stop(), 0) << srv.proc.err;
    bool state_list = false;
    int answers = 0;
    for (const auto &l : srv.lines()) {
        const std::vector<std::string> w = words(l);
        // "i <type> 1 signal05 64": one entry, server state 64 for the node
        state_list |= w.size() == 6 && w[1] == "i" && is_number(w[2]) &&
                      std::vector<std::string>(w.begin() + 3, w.end()) == std::vector<std::string>{"1", "signal05", "64"};
        // "p 54 <aseid> NULL <odd sao_id> -1 /": the confirmation, no data part
        answers += w.size() == 8 && w[1] == "p" && w[2] == "54" && (w[3] == "7" || w[3] == "9") &&
                   w[4] == "NULL" && is_number(w[5]) && (w[5].back() - '0') % 2 == 1 && w[6] == "-1" && w[7] == "/";
    }
    EXPECT_TRUE(state_list);
    EXPECT_EQ(answers, 2);
}

TEST_F(UbixHb, QuietWithoutVerbose)
{
    server_program srv(address, link_setup("I 0 4 0", two_requests + "close\n---\n" + link_setup("I 0 4 0", "")));
    child_process hb(build_path("ubix_hb"), {"-m", address, "5"}, env());
    // The lost link is the first thing it prints.
    ASSERT_TRUE(hb.wait_for_err("ubix_rcv()", 20000)) << hb.err;
    EXPECT_TRUE(hb.err.rfind("ubix_rcv() for link 5 " + address + " failed: ubix_errno = ", 0) == 0) << hb.err;
    EXPECT_TRUE(srv.proc.wait_for_out("1 i ", 10000));  // and it opened again
}

TEST_F(UbixHb, ReconnectsAfterALostLink)
{
    // The first link is closed by the server after its setup; the second
    // answers a request.
    server_program srv(address, link_setup("I 0 4 0", "close\n---\n" + link_setup("I 0 4 0", two_requests)));
    child_process hb(build_path("ubix_hb"), {"-v", "-m", address, "5"}, env());
    ASSERT_TRUE(hb.wait_for_err("Response sent\n", 20000, 2)) << hb.err;
    EXPECT_EQ(normalized(hb.err), responding() + "ubix_rcv() for link 5 " + address +
                                      " failed: ubix_errno = -<n>, errno = <n>\n<time> Lost link 5 " + address +
                                      "...\n" + responding() + answered() + answered());
}

// A record other than a heartbeat request is reported and the link stays;
// a receive that returns 0 (a message of no association, dropped) ends the
// link as a failed one does. The record here is the abort that a malformed
// route request of the switch becomes (the library aborts the association
// toward the switch).
TEST_F(UbixHb, UnexpectedCapabilityIsSkippedAndAReceiveOfZeroEndsTheLink)
{
    const std::string first = "send G 61 11 signal05 3 / 2 1 b6\nexpect-prefix p 69 11 NULL \n"
                              "send G 55 7 signal05 3 / 2 1 b3\nexpect-prefix p 54 7 NULL \n"
                              "send G 54 31 signal05 3 / 2 1 b3\nexpect c\n---\n";
    const std::string second = "send G 55 9 signal05 3 / 2 1 b3\nexpect-prefix p 54 9 NULL \n";
    server_program srv(address, link_setup("I 0 4 0", first + link_setup("I 0 4 0", second)));
    child_process hb(build_path("ubix_hb"), {"-v", "-m", address, "5"}, env());
    ASSERT_TRUE(hb.wait_for_err("Response sent\n", 20000, 2)) << hb.err;
    EXPECT_EQ(normalized(hb.err), responding() + "Unexpected capability on link 5 " + address + ": 17\n" +
                                      answered() + "ubix_rcv() for link 5 " + address +
                                      " failed: ubix_errno = <n>, errno = <n>\n<time> Lost link 5 " + address +
                                      "...\n" + responding() + answered());
    EXPECT_NE(hb.err.find(" failed: ubix_errno = 0, errno = "), std::string::npos) << hb.err;  // nothing failed
    EXPECT_TRUE(srv.proc.wait_for_out("1 p 54 9 ", 10000)) << srv.proc.out;
    hb.stop(SIGKILL, 10000);
    EXPECT_EQ(srv.stop(), 0) << srv.proc.err;
}

TEST_F(UbixHb, RefusedServerStateListIsReportedAndRetried)
{
    server_program srv(address, link_setup("I -1 -23", "expect c\n---\n" + link_setup("I 0 4 0", two_requests)));
    child_process hb(build_path("ubix_hb"), {"-m", address, "5"}, env());
    ASSERT_TRUE(hb.wait_for_err("Error setting server state", 20000)) << hb.err;
    ASSERT_TRUE(srv.proc.wait_for_out("1 p 54 9 ", 20000)) << hb.err;  // the retry answers
    EXPECT_EQ(hb.err.find("; ubix_errno = -23, "), hb.err.find(';'));
    EXPECT_EQ(normalized(hb.err),
              "Error setting server state for link 5 " + address + "; ubix_errno = -<n>, errno = <n>\n");
    hb.stop(SIGKILL, 10000);
    EXPECT_EQ(srv.stop(), 0) << srv.proc.err;
}

TEST_F(UbixHb, RefusedNodeSelectionIsReported)
{
    server_program srv(address, "skip-heartbeats\nopen\nexpect-prefix + I apiver=\nexpect n signal05\n"
                                "send N -10\nexpect c\n");
    child_process hb(build_path("ubix_hb"), {"-m", address, "5"}, env());
    ASSERT_TRUE(hb.wait_for_err("\n", 20000)) << hb.err;
    const std::string first = hb.err.substr(0, hb.err.find('\n') + 1);
    EXPECT_NE(first.find("; ubix_errno = -10, "), std::string::npos) << first;
    EXPECT_EQ(normalized(first),
              "Error setting link 5's NODE ID (signal05) " + address + "; ubix_errno = -<n>, errno = <n>\n");
}

TEST_F(UbixHb, RefusedOpenIsRetriedAfterTheSleepInterval)
{
    // Nothing listens on this test's address.
    const std::string refused = "Open to " + address + " failed; ubix_errno = ";
    child_process fast(build_path("ubix_hb"), {"-m", address, "5"}, env("1"));
    EXPECT_TRUE(fast.wait_for_err(refused, 15000, 3)) << fast.err;
    EXPECT_EQ(normalized(fast.err.substr(0, fast.err.find('\n') + 1)),
              refused + "-<n>, errno = <n>\n");

    // By default the pause is 20 seconds.
    child_process slow(build_path("ubix_hb"), {"-m", address, "5"}, env(""));
    EXPECT_TRUE(slow.wait_for_err(refused, 10000)) << slow.err;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(slow.wait_for_err(refused, 10, 2)) << slow.err;
}

// The errno it prints is the program's own, which nothing has set: the
// library's load hook, which looks for the missing installation folder
// before main, leaves it alone.
TEST_F(UbixHb, NodeFileMeansTheLocalDevice)
{
    write_node_file();
    child_process hb(build_path("ubix_hb"), {"5"}, env("1"));
    const std::string refused = "Open to /dev/ubix/ubix failed; ubix_errno = -1, errno = 0\n";
    EXPECT_TRUE(hb.wait_for_err(refused, 15000, 2)) << hb.err;
    EXPECT_EQ(hb.err.substr(0, 2 * refused.size()), refused + refused);
}

TEST_F(UbixHb, CommandLinesWithoutNodeFile)
{
    const std::string syntax = "Invalid command syntax!\n " + usage1 + "\n";
    const std::string bad_node = "Invalid node id specified!\n " + usage1 + "\n";
    check_command_lines("ubix_hb", {
        {{}, 1, usage1},
        {{"-m", "host"}, 1, usage1},
        {{"-v", "-m", "host", "5", "6", "7"}, 1, usage1},
        {{"-?", "-m", "host", "5"}, 4, usage1},
        {{"-x", "-m", "host", "5"}, 4, usage1},
        {{"-v", "-v", "-m"}, 4, usage1},
        {{"-v", "-m", "host"}, 2, syntax},
        {{"-m", "host", "5", "6"}, 2, syntax},
        {{"-v", "5", "-m", "host"}, 2, syntax},  // parsing stops at 5
        {{"-m", "host", "17"}, 4, bad_node},
        {{"-m", "host", "0"}, 4, bad_node},
        {{"-m", "host", "4294967301"}, 4, bad_node},
    }, env());
}

TEST_F(UbixHb, CommandLinesWithNodeFile)
{
    write_node_file();
    check_command_lines("ubix_hb", {
        {{}, 4, "Invalid node id specified!\n " + usage2 + "\n"},  // the program name is no number
        {{"17"}, 4, "Invalid node id specified!\n " + usage2 + "\n"},
        {{"-m", "host"}, 4, "Invalid node id specified!\n " + usage1 + "\n"},  // -m: no node file
        {{"-?"}, 4, usage1},
    }, env());
}
