// Opening and closing descriptors through the exported calls, against the
// test server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/call_frame.h"
#include "core/conn_stats.h"
#include "core/registry.h"
#include "platform/api_lock.h"
#include "descriptor/close.h"
#include "descriptor/heartbeat.h"
#include "descriptor/ident_items.h"
#include "transport/local_device.h"
#include "platform/lib_errno.h"
#include "platform/process_info.h"
#include "support/plain_port.h"
#include "ubix.h"

using lines_t = std::vector<std::string>;

namespace {

// Reads the library's last error code through ubixGetErrno and narrows it to int, so each check
// compares it directly with a C_ constant.
int code() { return static_cast<int>(ubixGetErrno(nullptr)); }

// Started as a child with UBIX_CHILD_OPEN=<address>: open one descriptor
// there, close it, and end with 0 when both worked.
const bool child_mode = [] {
    // The lambda runs during static initialization, before any test runs, so a copy of this
    // program spawned with UBIX_CHILD_OPEN set does its one open and close and never enters the
    // test runner.
    if (const char *addr = std::getenv("UBIX_CHILD_OPEN")) {
        const int fd = ubix_open_port(addr, 0, PLAIN_PORT_NUMBER, 0, 0);
        // _exit ends the child at once, without static destructors or the test runner, and the
        // parent learns whether it worked only from the exit status 0.
        _exit(fd >= 0 && ubix_close(fd) == 0 ? 0 : 1);
    }
    // In the test process itself the variable is just false, and execution goes on to the tests.
    return false;
}();

// A server that accepts every connection with the code and version given
// and then only records.
test_server accepting(const std::string &code = "00", const std::string &version = "10")
{
    script s;
    s.open_exchange(code, version);
    server_options o = plain_port_options({s});
    // The one script then also serves every later connection, so a test may open several
    // descriptors against one server.
    o.repeat_last = true;
    return test_server(o);
}

// Waits until connection conn has recorded its close line "c".
lines_t lines_until_close(const test_server &srv, size_t conn = 0)
{
    // The server records lines on its own side, so the "c" may land after ubix_close has returned;
    // this polls up to 100 times at 20 ms, about two seconds.
    for (int i = 0; i < 100; ++i) {
        lines_t l = srv.lines(conn);
        if (!l.empty() && l.back() == "c")
            return l;
        usleep(20000);
    }
    // On timeout the lines seen so far are returned, so the caller's comparison shows what was
    // missing.
    return srv.lines(conn);
}

// The "pidname" item of the first connection, once it has closed.
std::string pidname_line(const test_server &srv)
{
    const lines_t l = lines_until_close(srv);
    // Index 4 is the fifth line, after "o 02", "+ v 10", the apiver item and the pid item; with
    // fewer than five lines, as when SEND_ID is unset and only four come, the result is empty.
    return l.size() > 4 ? l[4] : "";
}

// The associations a record still had when it was released.
int clusters_at_release = -1;

void release_counting_clusters(fd_record *d)
{
    // Counts every cluster still linked in any appcl bucket before release_descriptor runs, so the
    // test sees what the close left for the release to free.
    int n = 0;
    for (auto &bucket : d->appcl)
        n += list_count(&bucket);
    // Stored before the release frees them; the initial -1 marks a release that has not happened
    // yet.
    clusters_at_release = n;
    release_descriptor(d);
}

} // namespace

TEST(OpenChecks, RefusedInTheirOrder)
{
    // Most rows would fail more than one check, so the expected code shows which check
    // ubix_open_port applies first.
    struct {
        const char *node;
        int flags;
        unsigned short port;
        int secure, verify;
        int code;
        int lib_errno;  // -1: not looked at
    } cases[] = {
        {nullptr, 2, 9999, 0, 0, C_BADFLAG, -1},      // flags before the node
        {"h", 6, 9999, 0, 0, C_BADFLAG, -1},
        {"h", 4 | 2048, 9999, 0, 0, C_BADFLAG, -1},
        {nullptr, 0, 9999, 0, 0, C_NOENT, -1},
        {nullptr, 2048, 9999, 0, 0, C_NOENT, -1},     // 2048 passes as 4
        {"ubix", 0, 9999, 0, 2, C_BADFLAG, -1},       // verify_host before the name
        {"ubix", 0, 443, 0, 0, C_NOENT, LIB_ENOENT},  // the name before the port rule
        {"/dev/ubix/ubix", 4, 9999, 0, 0, C_NOENT, LIB_ENOENT},
        {"h", 0, 9999, 1, 0, C_OSER, LIB_EINVAL},
        {"h", 0, 443, 0, 1, C_OSER, LIB_EINVAL},
    };
    for (auto &c : cases) {
        // Cleared before every call, so a value left by the previous row cannot satisfy this row's
        // check.
        set_lib_errno(0);
        EXPECT_EQ(ubix_open_port(c.node, c.flags, c.port, c.secure, c.verify), -1) << c.flags;
        EXPECT_EQ(code(), c.code) << (c.node ? c.node : "(null)") << " flags " << c.flags;
        if (c.lib_errno >= 0) {
            EXPECT_EQ(lib_errno(), c.lib_errno);
        }
    }
    // ubix_open keeps the same order as ubix_open_port: a null node gives C_NOENT, and an unknown
    // name gives C_NOENT with LIB_ENOENT.
    EXPECT_EQ(ubix_open(nullptr, 0), -1);
    EXPECT_EQ(code(), C_NOENT);
    EXPECT_EQ(ubix_open("ubix", 0), -1);
    EXPECT_EQ(code(), C_NOENT);
    EXPECT_EQ(lib_errno(), LIB_ENOENT);
    EXPECT_EQ(ubix_open("ubix", 2), -1);  // flags first here too
    EXPECT_EQ(code(), C_BADFLAG);
}

TEST(Open, PlainNodeTextsReachPort9999)
{
    test_server srv = accepting();
    const std::string addr = srv.address();
    // A bare address, one with ":9999" and one with the leading zero ":09999" must all reach the
    // same test server.
    for (const std::string &node : {addr, addr + ":9999", addr + ":09999"}) {
        const int fd = ubix_open(node.c_str(), 0);
        ASSERT_GE(fd, 0) << node << " code " << code();
        EXPECT_EQ(ubix_close(fd), 0);
    }
    // Waits for the third connection, index 2, to finish, so each of the three has recorded its
    // close line before the comparison.
    ASSERT_TRUE(srv.wait_finished(2, 5000));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(srv.lines(i), (lines_t{"o 02", "+ v 10", "+ I apiver=10.2.0", "c"}));
    EXPECT_TRUE(srv.failures().empty());
}

TEST(Open, Flags2048OpensNonBlocking)
{
    test_server srv = accepting();
    const int fd = open_plain(srv, 2048);
    ASSERT_GE(fd, 0);
    {
        // The pin lives in its own block so it is dropped before ubix_close; a record still pinned
        // outlives its close, as FreesOpenAssociations shows.
        fd_pin d = find_fd_pinned(fd);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->conn.o_ndelay, 1);
    }
    EXPECT_EQ(ubix_close(fd), 0);
    EXPECT_EQ(lines_until_close(srv).front(), "o 02");
}

TEST(Open, RecordAsBuilt)
{
    // The version the server returns, 12, becomes server_version, while the API version read
    // through ENV_APPL_VER stays 10.2.0.
    test_server srv = accepting("00", "12");
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    {
        fd_pin d = find_fd_pinned(fd);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->conn.sock, fd);
        EXPECT_EQ(d->server_version, 12);
        // With code 00 the record starts with the remote heartbeat flags set and the timeout and
        // timer values checked below.
        EXPECT_EQ(d->hb->fd_flags.load(), FD_BUFEMPTY | FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT);
        EXPECT_EQ(d->hb->timeout.load(), 20);
        EXPECT_EQ(d->hb->timer.load(), 20);
        EXPECT_EQ(d->hb->scHbtTimer.load(), 40);
        EXPECT_EQ(d->srvrs.count, 0);
        EXPECT_EQ(std::string(d->node_id, NODE_ID_LEN), std::string(NODE_ID_LEN, '\0'));
        EXPECT_EQ(is_local_fd(fd), 0);
    }
    int32_t v[3] = {0, 0, 0};
    EXPECT_EQ(ubix_get_env(fd, ENV_APPL_VER, v), 0);
    EXPECT_EQ(std::vector<int32_t>(v, v + 3), (std::vector<int32_t>{10, 2, 0}));
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(Open, Code01GivesNoHeartbeats)
{
    test_server srv = accepting("01", "10");
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    // An open answered with code 01 leaves the heartbeat thread unstarted and neither heartbeat
    // flag set.
    EXPECT_FALSE(heartbeat_thread_started());
    {
        fd_pin d = find_fd_pinned(fd);
        EXPECT_FALSE(d->has(FD_REMOTE_HBT) || d->has(FD_SC_HEARTBEAT));
    }
    // Every period, 20 included, is refused with C_BADCHARVAL on a descriptor without heartbeats.
    for (int32_t period : {5, 20, 60}) {
        EXPECT_EQ(ubix_set_env(fd, ENV_HB_TIMER, &period), -1);
        EXPECT_EQ(code(), C_BADCHARVAL);
    }
    EXPECT_EQ(ubix_close(fd), 0);
    // With code 01 no apiver identification item is recorded: only open, version and close.
    EXPECT_EQ(lines_until_close(srv), (lines_t{"o 02", "+ v 10", "c"}));
}

TEST(Open, FirstCode00StartsTheHeartbeatThread)
{
    test_server srv = accepting("00", "10");
    EXPECT_FALSE(heartbeat_thread_started());
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    // The open answered with code 00 starts the thread, and heartbeat_thread_started reports it as
    // soon as the open returns.
    EXPECT_TRUE(heartbeat_thread_started());
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(Open, ServerRefusalCodesPassThrough)
{
    struct {
        const char *reply;
        int code;
    } cases[] = {{"O -21", C_LINKDOWN}, {"O -20", C_INVALID_CLIENT}, {"O 2", C_NOENT}, {"X 00", C_OSER}};
    for (auto &c : cases) {
        script s;
        s.expect("o 02").send(c.reply);
        // Without repeat_last each server handles one connection, so every case gets a fresh
        // server.
        test_server srv(plain_port_options({s}));
        EXPECT_EQ(open_plain(srv), -1);
        EXPECT_EQ(code(), c.code) << c.reply;
    }
}

TEST(Identification, WithoutSendIdOnlyTheVersion)
{
    // With SEND_ID unset, no pid, pidname or system items are sent.
    unsetenv("SEND_ID");
    test_server srv = accepting();
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ubix_close(fd), 0);
    EXPECT_EQ(lines_until_close(srv), (lines_t{"o 02", "+ v 10", "+ I apiver=10.2.0", "c"}));
}

TEST(Identification, EmptySendIdSendsAllFour)
{
    // Set but empty, SEND_ID sends all three extra items after apiver.
    setenv("SEND_ID", "", 1);
    test_server srv = accepting();
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ubix_close(fd), 0);

    char pidname[ITEM_VALUE_SIZE], system[ITEM_VALUE_SIZE];
    // The expected values are built with the ident_items helpers from this process's own command
    // line and packed version.
    pidname_from_command_line(platform_command_line().c_str(), pidname);
    system_from_version(platform_version(), system);
    ASSERT_NE(std::string(pidname).find("test_open_close"), std::string::npos);
    // rfind with start 0 only matches at the front, so this is a prefix check on the system text.
    ASSERT_EQ(std::string(system).rfind("Windows NT/2000 ", 0), 0u);
    EXPECT_EQ(lines_until_close(srv), (lines_t{"o 02", "+ v 10", "+ I apiver=10.2.0",
                                               "+ I pid=" + std::to_string(getpid()),
                                               std::string("+ I pidname=") + pidname,
                                               std::string("+ I system=") + system, "c"}));
}

TEST(Identification, ProcnameNamesTheProcess)
{
    setenv("SEND_ID", "1", 1);
    char name[] = "order desk";
    // ubix_procname points at a local array, so it is reset to null straight after the open,
    // before the array goes out of scope.
    ubix_procname = name;
    test_server srv = accepting();
    const int fd = open_plain(srv);
    ubix_procname = nullptr;
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ubix_close(fd), 0);
    // With ubix_procname set, its text replaces the command line's first word as the pidname.
    EXPECT_EQ(pidname_line(srv), "+ I pidname=order desk");
}

TEST(Identification, QuotedCommandLineIsCutAtItsBlank)
{
    // A child of this test program whose first argument is a quoted path
    // holding a blank, as a program started from such a folder shows it.
    test_server srv = accepting();
    // The first entries set SEND_ID empty and tell the child, through UBIX_CHILD_OPEN, which
    // server to open.
    std::vector<std::string> env_text = {"SEND_ID=", "UBIX_CHILD_OPEN=" + srv.address()};
    std::vector<char *> env;
    for (auto &e : env_text)
        env.push_back(e.data());
    // Any SEND_ID of the parent is left out, so the child's environment holds only the empty one.
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "SEND_ID=", 8) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    // argv[0] holds a blank, so the child's joined command line shows it quoted, as
    // join_command_line does for arguments with blanks.
    char arg0[] = "/opt/order desk/app", arg1[] = "-x";
    char *argv[] = {arg0, arg1, nullptr};
    pid_t child;
    // /proc/self/exe runs this same test binary again, and its environment sends it down the
    // child_mode path.
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The pidname is cut at the first blank and keeps the opening quote, giving "\"/opt/order".
    EXPECT_EQ(pidname_line(srv), "+ I pidname=\"/opt/order");
}

TEST(Close, SecondCloseFindsNothing)
{
    test_server srv = accepting();
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ubix_close(fd), 0);
    set_lib_errno(0);
    // A second close finds no record: C_BADFD with LIB_EBADF, and later calls on the number fail
    // the same way.
    EXPECT_EQ(ubix_close(fd), -1);
    EXPECT_EQ(code(), C_BADFD);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
    int32_t v;
    EXPECT_EQ(ubix_get_env(fd, ENV_HB_TIMER, &v), -1);
    EXPECT_EQ(code(), C_BADFD);
    EXPECT_EQ(is_local_fd(fd), 0);
}

// A descriptor's statistics slot stays its own through its close and is
// free again once the close is done: more descriptors than the table has
// slots, opened and closed one after another, each get one.
TEST(Close, GivesTheStatisticsSlotBack)
{
    script s;
    // The server expects the close line "c" and then closes its side, once per connection.
    s.open_exchange().expect("c").close();
    server_options o = plain_port_options({s});
    o.repeat_last = true;
    test_server srv(o);
    // Two more opens than CONN_SLOTS means the last ones only get a slot if each close has given
    // its slot back.
    for (int i = 0; i < CONN_SLOTS + 2; ++i) {
        const int fd = open_plain(srv);
        ASSERT_GE(fd, 0) << i;
        EXPECT_GE(find_conn_slot(fd), 0) << i;
        ASSERT_EQ(ubix_close(fd), 0) << i;
        // As soon as ubix_close returns, the number no longer owns a slot.
        EXPECT_EQ(find_conn_slot(fd), -1) << i;
    }
}

TEST(Close, FreesOpenAssociations)
{
    test_server srv = accepting();
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    const int32_t ids[] = {4, 7, 206, 4};  // two share bucket 2, and two share an id
    {
        fd_pin d = find_fd_pinned(fd);
        ASSERT_TRUE(d);
        for (int32_t id : ids) {
            auto *c = new cluster{};
            c->sao_id = id;
            // The lock is taken for each association around the counter and the linking call,
            // which both expect it held.
            api_guard lock(api_lock());
            // Doubling the counter gives each association a distinct even aseid.
            c->aseid = 2 * cluster_counter_take();
            link_cluster_held(d.get(), c);
        }
        // The hook replaces the record's release, so the associations still linked can be counted
        // at the moment the record is freed.
        d->release = release_counting_clusters;
        EXPECT_EQ(ubix_close(fd), 0);
        // a call still holding the record after the close finds its
        // associations intact
        EXPECT_NE(find_appcl(d.get(), 206), nullptr);
        EXPECT_EQ(clusters_at_release, -1);
    }
    // Leaving the block drops the pin, which runs the release with all four associations still
    // linked.
    EXPECT_EQ(clusters_at_release, 4);  // freed by the release (the leak check sees the rest)

    // a new descriptor knows none of them
    const int fd2 = open_plain(srv);
    ASSERT_GE(fd2, 0);
    fd_pin d2 = find_fd_pinned(fd2);
    for (int32_t id : ids)
        EXPECT_EQ(find_appcl(d2.get(), id), nullptr);
    EXPECT_EQ(ubix_close(fd2), 0);
}

TEST(Close, UnwrittenCloseLineIsASystemErrorButCloses)
{
    script s;
    // The server finishes the open exchange and then resets the connection, so the close line
    // cannot be written.
    s.open_exchange().reset();
    test_server srv(plain_port_options({s}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(srv.wait_finished(0, 5000));
    // Gives the reset time to arrive before the close writes to the connection.
    usleep(100000);
    // The failed write is reported as C_SYSER, yet the record is gone, as the second close's
    // C_BADFD shows.
    EXPECT_EQ(ubix_close(fd), -1);
    EXPECT_EQ(code(), C_SYSER);
    EXPECT_EQ(ubix_close(fd), -1);
    EXPECT_EQ(code(), C_BADFD);
}

TEST(LocalStubs, FailWithoutADevice)
{
    // Each stub is called with no device behind it: local_close fails with LIB_EBADF, the others
    // with LIB_ENOSYS.
    struct {
        int (*stub)();
        int lib_errno;
    } cases[] = {
        {[] { return local_close(3); }, LIB_EBADF},
        {[] { return putmsg(3, nullptr, nullptr, 0); }, LIB_ENOSYS},
        {[] { return getmsg(3, nullptr, nullptr, 0); }, LIB_ENOSYS},
        {[] { return local_set_node(3, "signal01"); }, LIB_ENOSYS},
        {[] { return local_ioctl(3, I_STR, nullptr); }, LIB_ENOSYS},
    };
    for (auto &c : cases) {
        set_lib_errno(0);
        EXPECT_EQ(c.stub(), -1);
        EXPECT_EQ(lib_errno(), c.lib_errno);
    }
    // ndelay_blocked returns 0 for a null argument.
    EXPECT_EQ(ndelay_blocked(nullptr), 0);
}
