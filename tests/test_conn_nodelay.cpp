// Every server connection writes each line at once: TCP_NODELAY is set on
// the socket of every open descriptor, plain (also the second connection
// that replaces one on an older server) and TLS. The descriptor number is
// the socket.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

#include "support/open_script.h"
#include "support/plain_port.h"
#include "support/tls_trust.h"
#include "ubix.h"

namespace {

int nodelay_of(int fd)
{
    int v = -1;
    socklen_t len = sizeof v;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, &len) != 0)
        return -1;
    return v != 0 ? 1 : 0;
}

} // namespace

TEST(ConnNodelay, PlainDescriptor)
{
    test_server srv(plain_port_options({opened_script()}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0) << last_code();
    EXPECT_EQ(nodelay_of(fd), 1);
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(ConnNodelay, PlainDescriptorReopenedForAnOlderServer)
{
    script first, second;
    first.open_exchange("00", "9");
    second.expect("o 02").send("O 00").expect(APIVER_LINE);
    test_server srv(plain_port_options({first, second}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0) << last_code();
    ASSERT_TRUE(srv.wait_connections(2, 5000));
    EXPECT_EQ(nodelay_of(fd), 1);
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(ConnNodelay, TlsDescriptor)
{
    tls_trust trust;
    test_server srv(trust.options({opened_script()}));
    const int fd = ubix_open(("127.0.0.1:" + std::to_string(srv.port())).c_str(), 0);
    ASSERT_GE(fd, 0) << last_code();
    EXPECT_EQ(nodelay_of(fd), 1);
    EXPECT_EQ(ubix_close(fd), 0);
}
