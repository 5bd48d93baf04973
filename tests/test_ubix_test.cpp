// The heartbeat tester as a process: against the test server program on a
// loopback address of this test's own, and with node files below a
// temporary system root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_text.h"
#include "support/paths.h"
#include "support/tool_env.h"
#include "ubix.h"

namespace {

const std::string usage = "\nusage: ubix_test [-m hostname/IP adress [-p port]] node_id\n"
                          "where node_id = 1,2,3,..,16\n";

struct UbixTest : testing::Test {
    temp_dir root;  // UBIX_SYSROOT: no node file unless a test writes one
    const std::string address = own_loopback_address();

    // SEND_ID removed: the open sends exactly one identification item.
    std::vector<std::string> env() const { return {"UBIX_SYSROOT=" + root.path, "SEND_ID"}; }
    run_result run(const std::vector<std::string> &args) const
    {
        return run_program(build_path("ubix_test"), args, env());
    }
    void write_node_file(const std::string &content) const { root.write("c/usr/adm/ubix/config", content); }
};

// The failure report of a library step: the step's text, then the library's
// code and its text as ubix_errval prints them. The code, or 0 when `err`
// does not hold that report.
int reported_code(const std::string &err, const std::string &step_text)
{
    const size_t at = err.find(step_text);
    if (at == std::string::npos)
        return 0;
    // " <code>: <text>\n"
    const std::string rest = err.substr(at + step_text.size());
    const size_t colon = rest.find(": ");
    const size_t end = rest.find('\n');
    if (rest.empty() || rest[0] != ' ' || colon == std::string::npos || end == std::string::npos || colon > end)
        return 0;
    const std::string number = rest.substr(1, colon - 1);
    if (!is_number(number) || number[0] != '-')
        return 0;
    const int code = std::stoi(number);
    EXPECT_EQ(rest.substr(colon + 2, end - colon - 2), code_text(code)) << err;
    return code;
}

// A script that opens, selects node signal05 and then goes on with `rest`.
std::string after_node_selection(const std::string &rest)
{
    return "skip-heartbeats\nopen\nexpect-prefix + I apiver=\nexpect n signal05\n" + rest;
}

} // namespace

TEST_F(UbixTest, SuccessfulHeartbeat)
{
    server_program srv(address, "");
    const run_result r = run({"-m", address, "5"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Heartbeat with switch for UBIX node signal05 was successful.\n\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(srv.stop(), 0) << srv.proc.err;

    std::vector<std::string> lines;
    for (const auto &l : srv.lines())
        if (l != "0 h")
            lines.push_back(l);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "0 o 02");
    EXPECT_EQ(lines[1], "0 + v 10");
    EXPECT_EQ(lines[lines.size() - 3], "0 n signal05");
    // "p 55 <even aseid> signal05 0 3 / 2 1 b3": the request, on a new association
    std::vector<std::string> p = words(lines[lines.size() - 2]);
    ASSERT_EQ(p.size(), 11u) << lines[lines.size() - 2];
    EXPECT_TRUE(is_number(p[3]) && (p[3].back() - '0') % 2 == 0) << p[3];
    p[3] = "A";
    EXPECT_EQ(p, (std::vector<std::string>{"0", "p", "55", "A", "signal05", "0", "3", "/", "2", "1", "b3"}));
    EXPECT_EQ(lines.back(), "0 c");
}

TEST_F(UbixTest, PortIsCutTo16BitsAndOnly9999IsPlain)
{
    server_program srv(address, "");
    // 75535 is 9999 once cut to 16 bits: a plain connection.
    const run_result r = run({"-m", address, "-p", "75535", "16"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Heartbeat with switch for UBIX node signal16 was successful.\n\n");
}

TEST_F(UbixTest, WrongCapabilityTypeAndAssociationAllPrint)
{
    // A heartbeat request of the switch in place of the confirmation: it
    // arrives as {C_HB_REQ, C_REQUEST, a new odd association}.
    server_program srv(address, after_node_selection("send N 0\nexpect-prefix p 55 \n"
                                                     "send G 55 7 signal05 3 / 2 1 b3\nexpect c\n"));
    const run_result r = run({"-m", address, "5"});
    EXPECT_EQ(r.code, 1);
    const std::string sao_text = "Single Association Object ID of response = ";
    const size_t at = r.err.find(sao_text);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string sao = words(r.err.substr(at + sao_text.size()))[0];
    ASSERT_TRUE(is_number(sao)) << r.err;
    EXPECT_EQ((sao.back() - '0') % 2, 1);  // the switch's associations are odd
    EXPECT_EQ(r.err, "Unexpected capability = C_HB_REQ for UBIX node signal05 received.\n"
                     "The capability expected was C_HB_CONF\n"
                     "Primitive type response for UBIX node signal05 != C_POS_ACK\n"
                     "Primitive type response received = C_REQUEST\n" +
                         sao_text + sao + " for UBIX node signal05 != 0\n"
                                          "The value of 0 was expected for SAO ID.\n"
                                          "Heartbeat test with switch for UBIX node signal05 failed.\n\n");
    EXPECT_EQ(srv.stop(), 0) << srv.proc.err;
}

TEST_F(UbixTest, RefusedOpenIsReportedWithTheLibraryText)
{
    // Nothing listens on this test's address.
    const run_result r = run({"-m", address, "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_LT(reported_code(r.err, "Open of UBIX communication path for UBIX node signal03 failed.\n"), 0) << r.err;
    EXPECT_NE(r.err.find("Heartbeat test with switch for UBIX node signal03 failed.\n\n"), std::string::npos);

    // Without -m the local device name, which the library refuses.
    const run_result local = run({"3"});
    EXPECT_EQ(local.code, 1);
    EXPECT_LT(reported_code(local.err, "Open of UBIX communication path for UBIX node signal03 failed.\n"), 0)
        << local.err;
}

TEST_F(UbixTest, RefusedNodeSelectionIsReportedAndThePathClosed)
{
    server_program srv(address, after_node_selection("send N -10\nexpect c\n"));
    const run_result r = run({"-m", address, "5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(reported_code(r.err, "Setting of UBIX environment for UBIX node signal05 failed.\n"), C_BADNODE) << r.err;
    EXPECT_NE(r.err.find("Heartbeat test with switch for UBIX node signal05 failed.\n\n"), std::string::npos);
    EXPECT_EQ(srv.stop(), 0) << srv.proc.err;  // the "c" line came
}

TEST_F(UbixTest, FailedSendIsReported)
{
    // The server resets the connection right after the node selection, so
    // the heartbeat request cannot be written. The reset is a step of its
    // own: a tester that writes before it arrives fails in the receive
    // instead, so the run is repeated until the send has met the reset. On a
    // loaded machine the tester wins that race often: each run takes a few
    // milliseconds, so it is given many.
    bool send_failed = false;
    for (int attempt = 0; attempt < 40 && !send_failed; ++attempt) {
        server_program srv(address, after_node_selection("send N 0\nreset\n"));
        const run_result r = run({"-m", address, "5"});
        EXPECT_EQ(r.code, 1);
        const int send_code = reported_code(r.err, "UBIX send for UBIX node signal05 failed.\n");
        send_failed = send_code < 0;
        if (!send_failed) {
            EXPECT_LT(reported_code(r.err, "UBIX receive data from switch for UBIX node signal05 failed.\n"), 0)
                << r.err;
        }
    }
    EXPECT_TRUE(send_failed);
}

TEST_F(UbixTest, FailedReceiveIsReported)
{
    server_program srv(address, after_node_selection("send N 0\nexpect-prefix p 55 \nclose\n"));
    const run_result r = run({"-m", address, "5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_LT(reported_code(r.err, "UBIX receive data from switch for UBIX node signal05 failed.\n"), 0) << r.err;
}

TEST_F(UbixTest, CommandLines)
{
    const std::string invalid_syntax = "Invalid command syntax!\n " + usage + "\n";
    const std::string invalid_node = "Invalid node id specified!\n " + usage + "\n";
    check_command_lines("ubix_test", {
        {{}, 1, usage},  // no arguments and no node file
        {{"-?"}, 0, usage},
        {{"-x", "5"}, 0, usage},
        {{"-m"}, 0, usage},
        {{"5", "-p"}, 1, invalid_syntax},  // parsing stops at 5
        {{"-m", "host"}, 1, invalid_syntax},
        {{"-m", "host", "5", "6"}, 1, invalid_syntax},
        {{"--", "-m", "host"}, 1, invalid_syntax},
        {{"-m", "host", "0"}, 1, invalid_node},
        {{"-m", "host", "17"}, 1, invalid_node},
        {{"-m", "host", "99999999999"}, 1, invalid_node},
        {{"-m", "host", "-p", "9999", "abc"}, 1, invalid_node},
    }, env());
}

TEST_F(UbixTest, NodeFileTestsEveryLine)
{
    // In node-file mode the path is the local device, which the library
    // refuses: every node reports a failed open.
    write_node_file("signal01 first switch\nsignal02 second\n");
    const run_result r = run({});
    EXPECT_EQ(r.code, 1);
    for (const char *node : {"signal01", "signal02"}) {
        EXPECT_LT(reported_code(r.err, std::string("Open of UBIX communication path for UBIX node ") + node +
                                           " failed.\n"),
                  0)
            << r.err;
        EXPECT_NE(r.err.find(std::string("Heartbeat test with switch for UBIX node ") + node + " failed.\n\n"),
                  std::string::npos);
    }
}

TEST_F(UbixTest, NodeFileWithMalformedLines)
{
    const std::string cannot = "Further heartbeat testing with switch(es) cannot be performed.\n";
    {
        // The nodes before a line without a blank are tested; later ones are not.
        write_node_file("signal01 x\nsignal02\nsignal03 y\n");
        const run_result r = run({});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("UBIX node signal01 failed.\n\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Line 2 in file c:/usr/adm/ubix/config is in wrong format:\nsignal02\n\n" + cannot),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("signal03"), std::string::npos);
    }
    {
        // A line longer than 199 characters, cut in the middle of the node id.
        const std::string long_id(250, 'n');
        write_node_file(long_id + " x\n");
        const run_result r = run({});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "c:/usr/adm/ubix/config file format error was encountered.\n"
                         "Line 1 in that file is too long:\n" +
                             long_id.substr(0, 199) + "\n" + cannot);
    }
    {
        // A last line without newline and without blank.
        write_node_file("signal04");
        const run_result r = run({});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("Line 1 in that file is too long:\nsignal04\n"), std::string::npos) << r.err;
    }
    {
        write_node_file("");
        const run_result r = run({});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "There are no UBIX node IDs in c:/usr/adm/ubix/config\n"
                         "Heartbeat testing with switch(es) cannot be performed.\n");
    }
}

TEST_F(UbixTest, LongNodeIdStaysWithinTheBuffers)
{
    // A node id of 198 characters: the report text is cut to its buffer of
    // 160 and is still a whole line.
    const std::string long_id(198, 'q');
    write_node_file(long_id + " x\n");
    const run_result r = run({});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Open of UBIX communication path for UBIX node qqqq"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Heartbeat test with switch for UBIX node " + long_id + " failed.\n\n"), std::string::npos);
    // The cut report text (159 characters) ends in a newline before the code.
    const std::string report = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(report.size(), 158u) << r.err;
    EXPECT_LT(reported_code(r.err, report + "\n"), 0);
}
