// The debug report log: its exact text for each mask, where it is written,
// its rotation, and the abort it may end with.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <netinet/in.h>
#include <unistd.h>

#include "core/call_frame.h"
#include "core/conn_stats.h"
#include "core/debug_report.h"
#include "core/registry.h"
#include "platform/lib_errno.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace {

// Paths below the fixture's sysroot: the primary log, its rotated .old copy, and the fallback log.
const char *const PRIMARY_DIR = "c/Program Files/Orvinex/MIRVOS";
const std::string PRIMARY = std::string(PRIMARY_DIR) + "/mirvos_log.txt";
const std::string PRIMARY_OLD = std::string(PRIMARY_DIR) + "/mirvos_log.old";
const std::string FALLBACK = "c/temp/mirvos_log.txt";

// The ctime text of time 0 in UTC, which is how untouched statistics timestamps print.
const char *const EPOCH = "Thu Jan  1 00:00:00 1970\n";

// Prints a pointer in lowercase hex with no prefix, as the dump shows it.
std::string hex(const void *p)
{
    char b[32];
    std::snprintf(b, sizeof b, "%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return b;
}

// One dump line for a list node: its head, succ and prev pointers.
std::string links(const std::string &name, const list_node &n)
{
    return name + ": head(" + hex(n.head) + ") succ(" + hex(n.succ) + ") prev(" + hex(n.prev) + ")\n";
}

// The ctime_r text for t, which includes the newline ctime ends with.
std::string calendar(int64_t t)
{
    char b[64];
    const time_t tt = static_cast<time_t>(t);
    return ctime_r(&tt, b);
}

// A log folder below a fresh UBIX_SYSROOT, calendar texts in UTC, and a
// linked descriptor on a real loopback connection whose fields all hold
// known values.
struct report_fixture : ::testing::Test {
    temp_sysroot root;
    loopback_pair net;
    fd_record *d = new fd_record();
    // The two server entries are owned here; TearDown detaches them from d before deleting them,
    // so d never points at freed entries.
    server_state_entry *entries = new server_state_entry[2];

    void SetUp() override
    {
        // Setting TZ to UTC makes EPOCH and calendar() match the report's text on any machine.
        setenv("TZ", "UTC", 1);
        tzset();
        // Each test starts with the mask unset, which reads as 1.
        unsetenv("MIRVOS_DEBUG");
        root.make_dir(PRIMARY_DIR);
        ASSERT_TRUE(net.ok());

        fd_record_init_lists(d);
        d->conn.sock = net.client;
        d->conn.o_ndelay = 1;
        d->appl_ver[0] = 10;
        d->appl_ver[1] = 2;
        d->appl_ver[2] = 0;
        entries[0].server = 5;
        std::snprintf(entries[0].node, sizeof entries[0].node, "signal01");
        entries[1].server = 0x7f;
        std::memcpy(entries[1].node, "ABCDEFGHIJKLMNOP", 16);  // all 16 octets, no terminator
        d->srvrs.count = 2;
        d->srvrs.entries = entries;
        std::memcpy(d->node_id, "signal0123456789", NODE_ID_LEN);  // 14 octets, no terminator
        // These bytes print in the dump as "02 01 05 ab 00 00 00 ff".
        const uint8_t cb[8] = {0x02, 0x01, 0x05, 0xab, 0, 0, 0, 0xff};
        std::memcpy(d->cbuf, cb, sizeof cb);
        d->rbuf = {55, 2, "signal03", 7};
        // These flags print bufempty and remote as TRUE and remoteHbt and scHeartbeat as FALSE.
        d->hb->fd_flags = FD_BUFEMPTY | FD_REMOTE;
        d->hb->timeout = 20;
        d->hb->timer = 19;
        d->hb->scHbtTimer = 40;
        // Linked so debug_report can find the descriptor from its socket; an unlinked socket is
        // reported as unknown.
        fd_link(d);
    }
    void TearDown() override
    {
        fd_pin keep(d);
        fd_unlink(d);
        d->srvrs.entries = nullptr;
        delete[] entries;
    }

    // The expected descriptor part, in exact order: list links, version, o_ndelay, the server
    // entries (with 0x7f printed as 7f), the node id cut to its 14 octets, cbuf, rbuf, flags and
    // timers.
    std::string descriptor_dump() const
    {
        std::string s = links("str_list", d->str_list);
        for (int i = 0; i < CL_BUCKETS; ++i)
            s += links("appcl[" + std::to_string(i) + "]", d->appcl[i]);
        for (int i = 0; i < CL_BUCKETS; ++i)
            s += links("libcl[" + std::to_string(i) + "]", d->libcl[i]);
        s += "appl ver= 10.2.0\n"
             "o_ndelay= TRUE\n"
             "srvrs(2):\n"
             "node= signal01, server= 5\n"
             "node= ABCDEFGHIJKLMNOP, server= 7f\n"
             "node_id= signal01234567\n"
             "cbuf: 02 01 05 ab 00 00 00 ff\n"
             "rbuf: primitive 55 aseid 2 node_id signal03 sao_id 7\n"
             "bufempty=TRUE remote= TRUE remoteHbt= FALSE scHeartbeat= FALSE\n"
             "timeout= 20 timer= 19 scHbtTimer= 40\n";
        return s;
    }

    // The statistics lines of the claimed slot of net.client.
    std::string connection_dump(int64_t put_called) const
    {
        // Only the putmsg entry time was set by claim_slot, so it alone prints its calendar text;
        // the other three stamps print EPOCH, in the order written here.
        return "Connection: 127.0.0.1/" + std::to_string(local_port()) + " => 127.0.0.1/" +
               std::to_string(net.port()) +
               "\n"
               "SSL is not active\n"
               "remote_putmsg is active\n"
               "remote_getmsg is not active\n"
               "remote_getmsg last called " + EPOCH + "\n" +
               "remote_getmsg last returned " + EPOCH + "\n" +
               "remote_putmsg last returned " + EPOCH + "\n" +
               "remote_putmsg last called " + calendar(put_called) + "\n";
    }

    // The client's local port, which the loopback pair chose, is read back from the socket.
    int local_port() const
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(net.client, reinterpret_cast<sockaddr *>(&a), &len);
        return ntohs(a.sin_port);
    }

    // Claims the statistics slot and marks a write in progress; returns its
    // entry time.
    int64_t claim_slot()
    {
        // Claiming the slot and entering CONN_PUTMSG is what makes the dump say "remote_putmsg is
        // active".
        const conn_claim at = conn_slot_claim(net.client, nullptr, reinterpret_cast<sockaddr *>(&net.server),
                                              net.server_len, net.port());
        EXPECT_GE(at.slot, 0);
        conn_mark_enter(at, CONN_PUTMSG);
        conn_slot s;
        conn_slot_read(find_conn_slot(net.client), &s);
        // The entry time is returned so the expected "last called" line can be built from it.
        return s.putmsg_called;
    }

    // Splits a report into its header (checked here) and the rest. A report
    // written by a death test's child carries the child's process id.
    std::string after_header(const std::string &log, int err, const std::string &mask_hex, bool child = false)
    {
        // Header layout: "Process <pid>, socket <n> reported an error -- ", then a 24-character
        // ctime text and its newline, then " error is <err>" and the mask line in hex.
        const std::string start = "Process ";
        const std::string pid = std::to_string(getpid());
        size_t pos = start.size();
        EXPECT_TRUE(log.starts_with(start)) << log.substr(0, 100);
        // A death test's child has its own pid, so only its digits are skipped.
        if (child) {
            while (pos < log.size() && std::isdigit(static_cast<unsigned char>(log[pos])))
                ++pos;
        } else {
            EXPECT_EQ(log.compare(pos, pid.size(), pid), 0) << log.substr(0, 100);
            pos += pid.size();
        }
        const std::string sock = ", socket " + std::to_string(net.client) + " reported an error -- ";
        EXPECT_EQ(log.compare(pos, sock.size(), sock), 0) << log.substr(0, 100);
        pos += sock.size();
        // the calendar text of now, with its own newline
        tm when{};
        const std::string date = log.substr(pos, 24);
        const char *end = strptime(date.c_str(), "%a %b %e %H:%M:%S %Y", &when);
        EXPECT_TRUE(end && *end == '\0' && log.compare(pos + 24, 1, "\n") == 0) << log.substr(0, 100);
        // tm_year counts from 1900, so requiring at least 120 shows the header's date is the
        // current time rather than time 0.
        EXPECT_GE(when.tm_year, 120);
        pos += 25;
        const std::string tail = " error is " + std::to_string(err) + "\ndebug mask is set to " + mask_hex + "\n";
        EXPECT_EQ(log.compare(pos, tail.size(), tail), 0) << log.substr(0, 200);
        pos += tail.size();
        // Returns what follows the header, or an empty string if the log is shorter than the
        // header.
        return pos <= log.size() ? log.substr(pos) : std::string();
    }
};

} // namespace

// With the mask unset, which reads as 1, the header is followed by the statistics and descriptor
// parts; the dead-data text is left out, and nothing reaches the fallback log.
TEST_F(report_fixture, UnsetMaskWritesHeaderAndFullDump)
{
    const int64_t put_called = claim_slot();
    dead_data_printf("%s:%d expected N\n", "..\\api\\remote", 1784);
    debug_report(&d->conn, -1, 10054, "remote_putmsg");
    const std::string rest = after_header(root.read(PRIMARY), 10054, "1");
    EXPECT_EQ(rest, connection_dump(put_called) + descriptor_dump());
    EXPECT_FALSE(root.exists(FALLBACK));
}

// Each mask and what it writes: h header, c connection and descriptor, x dead data.
TEST_F(report_fixture, MaskTable)
{
    const int64_t put_called = claim_slot();
    dead_data_printf("%s:%d malloc(%d) failed", "..\\api\\ubix_sen", 120, 44);
    const std::string dead = "dead data: ..\\api\\ubix_sen:120 malloc(44) failed\n";
    struct {
        const char *env;  // null: unset
        const char *mask_hex;
        bool header, dump, dead_line;
    } cases[] = {
        {nullptr, "1", true, true, false},
        {"", "1", true, true, false},
        {"0", nullptr, false, false, false},
        {"2", "2", true, false, true},
        {"3", "3", true, true, true},
        {"4", nullptr, false, false, false},  // abort bit alone: nothing, no abort
        {"0x3", nullptr, false, false, false},  // reads as 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env)
            setenv("MIRVOS_DEBUG", c.env, 1);
        else
            unsetenv("MIRVOS_DEBUG");
        // Removing the log makes each case read only its own report.
        unlink(root.at(PRIMARY).c_str());
        debug_report(&d->conn, -1, 32, "ubix_rcv");
        if (!c.header) {
            EXPECT_FALSE(root.exists(PRIMARY));
            continue;
        }
        std::string expect = c.dump ? connection_dump(put_called) + descriptor_dump() : "";
        if (c.dead_line)
            expect += dead;
        EXPECT_EQ(after_header(root.read(PRIMARY), 32, c.mask_hex), expect);
    }
}

// Both 7 and -1 set the abort bit: the child writes the whole report and dies, and the parent then
// reads what the child wrote.
TEST_F(report_fixture, MaskSevenWritesEverythingThenAborts)
{
    claim_slot();
    dead_data_printf("last words");
    for (const char *mask : {"7", "-1"}) {
        setenv("MIRVOS_DEBUG", mask, 1);
        unlink(root.at(PRIMARY).c_str());
        EXPECT_DEATH(debug_report(&d->conn, -1, 5, "ubix_snd"), "");
        // -1 prints as ffffffff, its 32-bit two's complement in hex.
        const std::string rest = after_header(root.read(PRIMARY), 5, std::string(mask) == "7" ? "7" : "ffffffff", true);
        EXPECT_NE(rest.find("Connection: 127.0.0.1/"), std::string::npos) << mask;
        EXPECT_NE(rest.find("timeout= 20 timer= 19 scHbtTimer= 40\n"), std::string::npos) << mask;
        EXPECT_TRUE(rest.ends_with("dead data: last words\n")) << mask;
    }
}

// With no claimed slot, the statistics part shrinks to one line naming the socket, and the
// descriptor dump still follows.
TEST_F(report_fixture, SocketWithoutStatisticsStillDumpsTheDescriptor)
{
    setenv("MIRVOS_DEBUG", "1", 1);
    debug_report(&d->conn, -1, 9, "remote_set_node");
    EXPECT_EQ(after_header(root.read(PRIMARY), 9, "1"),
              "There is no record of socket, " + std::to_string(net.client) + "\n" + descriptor_dump());
}

// Socket 31999 matches no linked descriptor: the report names it twice, then sets the caller code
// to C_BADFD and the library errno to LIB_EBADF.
TEST_F(report_fixture, UnknownDescriptorIsNamedAndStoresBadFd)
{
    ASSERT_TRUE(call_prologue());
    claim_slot();
    remote_conn other;
    other.sock = 31999;
    debug_report(&other, -1, 9, "ubix_rcv");
    const std::string log = root.read(PRIMARY);
    EXPECT_NE(log.find("Process " + std::to_string(getpid()) + ", socket 31999 reported"), std::string::npos);
    EXPECT_TRUE(log.ends_with("debug mask is set to 1\nThere is no record of socket, 31999\n"
                              "can't find UBIX file descriptor, 31999\n"));
    EXPECT_EQ(current_code(), C_BADFD);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
}

TEST_F(report_fixture, ReportsAppendToTheLog)
{
    root.write(PRIMARY, "earlier\n");
    debug_report(&d->conn, -1, 1, "x");
    debug_report(&d->conn, -1, 2, "x");
    const std::string log = root.read(PRIMARY);
    EXPECT_TRUE(log.starts_with("earlier\nProcess "));
    // "earlier\n" is 8 bytes, so the first "Process " starts at 8, and searching from 10 finds
    // only the second report.
    const size_t second = log.find("Process ", 10);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(log.find(" error is 1\n"), std::string::npos);
    EXPECT_NE(log.find(" error is 2\n", second), std::string::npos);
}

// Without the primary folder, the report goes to the temp folder instead.
TEST_F(report_fixture, FallsBackToTheTempFolder)
{
    std::filesystem::remove_all(root.at("c/Program Files"));
    root.make_dir("c/temp");
    setenv("MIRVOS_DEBUG", "2", 1);
    dead_data_printf("x");
    debug_report(&d->conn, -1, 3, "x");
    EXPECT_EQ(after_header(root.read(FALLBACK), 3, "2"), "dead data: x\n");
}

// With no log folder at all, mask 3 writes nothing and returns, while mask 5, which has the abort
// bit, still aborts.
TEST_F(report_fixture, NoLogFolderWritesNothingAndAbortsOnlyOnBitFour)
{
    std::filesystem::remove_all(root.at("c"));
    setenv("MIRVOS_DEBUG", "3", 1);
    debug_report(&d->conn, -1, 3, "x");  // returns quietly
    EXPECT_FALSE(root.exists("c"));
    setenv("MIRVOS_DEBUG", "5", 1);
    EXPECT_DEATH(debug_report(&d->conn, -1, 3, "x"), "");
    EXPECT_FALSE(root.exists("c"));
}

// The limit is strict: a log of exactly 50000 bytes is appended to, and one of 50001 is moved to
// .old first. An existing .old stops further rotation, so the log grows past the limit.
TEST_F(report_fixture, RotationAboveFiftyThousandBytes)
{
    setenv("MIRVOS_DEBUG", "2", 1);
    dead_data_printf("r");
    const std::string report_tail = "dead data: r\n";

    // exactly 50000 bytes: appended to
    root.write(PRIMARY, std::string(50000, 'a'));
    debug_report(&d->conn, -1, 1, "x");
    std::string log = root.read(PRIMARY);
    EXPECT_EQ(log.substr(0, 50000), std::string(50000, 'a'));
    EXPECT_EQ(after_header(log.substr(50000), 1, "2"), report_tail);
    EXPECT_FALSE(root.exists(PRIMARY_OLD));

    // 50001 bytes: moved to .old first, the report starts a new log
    root.write(PRIMARY, std::string(50001, 'b'));
    debug_report(&d->conn, -1, 2, "x");
    EXPECT_EQ(root.read(PRIMARY_OLD), std::string(50001, 'b'));
    EXPECT_EQ(after_header(root.read(PRIMARY), 2, "2"), report_tail);

    // an existing .old is kept; the log keeps growing
    root.write(PRIMARY, std::string(50001, 'c'));
    debug_report(&d->conn, -1, 3, "x");
    EXPECT_EQ(root.read(PRIMARY_OLD), std::string(50001, 'b'));
    log = root.read(PRIMARY);
    EXPECT_EQ(log.substr(0, 50001), std::string(50001, 'c'));
    EXPECT_EQ(after_header(log.substr(50001), 3, "2"), report_tail);
}

TEST(DeadData, KeepsTheLatestTextCutToItsSize)
{
    // The buffer is larger than dead_data_size, so any cut comes from the stored text, not from
    // the copy: 600 characters are kept as dead_data_size - 1.
    char buf[dead_data_size + 8];
    dead_data_copy(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    dead_data_printf("%s:%d expected N\n", "..\\api\\remote", 1784);
    dead_data_copy(buf, sizeof buf);
    EXPECT_STREQ(buf, "..\\api\\remote:1784 expected N\n");
    dead_data_printf("%s", std::string(600, 'z').c_str());
    dead_data_copy(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(dead_data_size - 1, 'z'));
}

// The mask is read from the environment at each call. Unset or empty gives 1, and digits are read
// up to the first non-digit, so "12abc" gives 12 and both "0x3" and "abc" give 0. A leading space
// is skipped, and an overlong number is clamped to INT32_MAX.
TEST(DebugMask, ReadAtEveryCall)
{
    struct {
        const char *env;
        int32_t mask;
    } cases[] = {{nullptr, 1}, {"", 1}, {"0", 0}, {"2", 2}, {"7", 7}, {"-1", -1}, {"0x3", 0},
                 {"12abc", 12}, {"abc", 0}, {" 3", 3}, {"99999999999", INT32_MAX}};
    for (const auto &c : cases) {
        if (c.env)
            setenv("MIRVOS_DEBUG", c.env, 1);
        else
            unsetenv("MIRVOS_DEBUG");
        EXPECT_EQ(debug_mask(), c.mask) << (c.env ? c.env : "(unset)");
    }
}
