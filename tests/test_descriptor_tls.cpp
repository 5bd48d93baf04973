// label: threads
// Descriptors over TLS through the exported calls: the node texts that ask
// for TLS, and a TLS descriptor shared by a waiting receive, the heartbeat
// thread and a close.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/registry.h"
#include "support/descriptor_io.h"
#include "support/open_script.h"
#include "support/plain_port.h"
#include "support/tls_trust.h"
#include "ubix.h"

using namespace std::chrono;
using lines_t = std::vector<std::string>;

namespace {

// Opens node with ubix_open, checks that the descriptor runs over TLS and
// closes it; the server's lines.
lines_t open_tls_and_close(const test_server &srv, const std::string &node)
{
    // The second argument is 0, so the node text alone decides how the descriptor connects.
    const int fd = ubix_open(node.c_str(), 0);
    // EXPECT rather than ASSERT lets a failed open return no lines, so the caller's comparison
    // also fails, with the node and code printed here.
    EXPECT_GE(fd, 0) << node << " code " << last_code();
    if (fd < 0)
        return {};
    {
        // The pin keeps the record alive while its TLS handle is read. The block ends the pin
        // before ubix_close, so the close is not left waiting on a holder in this thread.
        fd_pin d = find_fd_pinned(fd);
        EXPECT_NE(d->conn.ssl, nullptr) << node;
    }
    EXPECT_EQ(ubix_close(fd), 0);
    // The server's lines are read only once connection 0 has finished, so the closing "c" line is
    // among them.
    EXPECT_TRUE(srv.wait_finished(0, 5000));
    return srv.lines(0);
}

} // namespace

TEST(OpenTls, PortOtherThan9999AsksForTls)
{
    tls_trust trust;
    test_server srv(trust.options({opened_script()}));
    const std::string node = "127.0.0.1:" + std::to_string(srv.port());
    // The open exchange comes first and the close line last; the TLS setup adds no line of its
    // own.
    EXPECT_EQ(open_tls_and_close(srv, node), (lines_t{"o 02", "+ v 10", APIVER_LINE, "c"}));
}

TEST(OpenTls, BracketedIpv6AddressAndPort)
{
    tls_trust trust;
    server_options o = trust.options({opened_script()});
    // The node text brackets the IPv6 address, so the colon before the port is not taken as part
    // of the address.
    o.family = addr_family::ipv6;
    test_server srv(o);
    EXPECT_EQ(open_tls_and_close(srv, "[::1]:" + std::to_string(srv.port())),
              (lines_t{"o 02", "+ v 10", APIVER_LINE, "c"}));
}

TEST(OpenTls, PortTruncatedTo16Bits)
{
    tls_trust trust;
    server_options o = trust.options({opened_script()});
    o.ipv4_address = private_loopback_address();
    // 70000 - 65536 = 4464, which is where the server listens.
    o.port = 4464;  // 70000 truncated to 16 bits
    test_server srv(o);
    EXPECT_EQ(open_tls_and_close(srv, srv.address() + ":70000"), (lines_t{"o 02", "+ v 10", APIVER_LINE, "c"}));
}

TEST(OpenTls, PortZeroFailsToConnect)
{
    tls_trust trust;
    const std::string addr = private_loopback_address();
    // No server is started, so each of these three texts is expected to fail with C_OSER rather
    // than open.
    for (const std::string &node : {addr + ":", addr + ":abc", addr + ":0"}) {
        EXPECT_EQ(ubix_open(node.c_str(), 0), -1) << node;
        EXPECT_EQ(last_code(), C_OSER) << node;
    }
}

TEST(TlsDescriptor, HeartbeatWhileAReceiveWaitsThenCloseWakesIt)
{
    tls_trust trust;
    script s = opened_script();
    s.expect("+ T 5");
    s.skip_heartbeats = true;
    test_server srv(trust.options({s}));
    const int fd = ubix_open(("127.0.0.1:" + std::to_string(srv.port())).c_str(), 0);
    ASSERT_GE(fd, 0) << last_code();
    int32_t five = 5;
    ASSERT_EQ(ubix_set_env(fd, ENV_HB_TIMER, &five), 0);

    auto receive = std::async(std::launch::async, [fd] { return wait_message(fd); });
    ASSERT_TRUE(srv.wait_lines(0, 5, 8000));  // the heartbeat got through
    EXPECT_EQ(srv.lines(0)[4], "h");
    // A zero wait only polls: the heartbeat traffic must not have ended the receive.
    EXPECT_EQ(receive.wait_for(milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(ubix_close(fd), 0);
    ASSERT_EQ(receive.wait_for(seconds(3)), std::future_status::ready);
    // The receive that was blocked under the close reports C_BADFD.
    EXPECT_EQ(receive.get(), C_BADFD);
    EXPECT_EQ(srv.lines(0).back(), "c");
}

TEST(TlsDescriptor, ManyThreadsOpenAndClose)
{
    tls_trust trust;
    server_options o = trust.options({opened_script()});
    o.repeat_last = true;
    test_server srv(o);
    const std::string node = "127.0.0.1:" + std::to_string(srv.port());
    std::vector<std::future<int>> results;
    for (int t = 0; t < 8; ++t) {
        // node is captured by reference; it outlives every thread because all results are
        // collected before the test returns.
        results.push_back(std::async(std::launch::async, [&node] {
            int failures = 0;
            for (int i = 0; i < 4; ++i) {
                const int fd = ubix_open(node.c_str(), 0);
                // A failed open counts once, and the close is skipped by the short-circuit.
                if (fd < 0 || ubix_close(fd) != 0)
                    ++failures;
            }
            return failures;
        }));
    }
    for (auto &r : results)
        EXPECT_EQ(r.get(), 0);
    // Server-side failures are checked only after every thread has finished.
    EXPECT_TRUE(srv.failures().empty()) << srv.failures().front();
}
