// The socket of every open descriptor (the descriptor number is the
// socket): TCP_NODELAY on every one, plain (also the second connection that
// replaces one on an older server) and TLS, so that each line is written at
// once; a plain socket blocking, so that a receive waits in the receive
// itself; a TLS socket non-blocking, so that its waits stay outside the lock
// of its TLS object.
#include <gtest/gtest.h>

#include <fcntl.h>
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

bool blocking(int fd)
{
    const int fl = fcntl(fd, F_GETFL);
    return fl >= 0 && (fl & O_NONBLOCK) == 0;
}

} // namespace

TEST(ConnSocket, PlainDescriptor)
{
    test_server srv(plain_port_options({opened_script()}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0) << last_code();
    EXPECT_EQ(nodelay_of(fd), 1);
    EXPECT_TRUE(blocking(fd));
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(ConnSocket, PlainDescriptorReopenedForAnOlderServer)
{
    script first, second;
    first.open_exchange("00", "9");
    second.expect("o 02").send("O 00").expect(APIVER_LINE);
    test_server srv(plain_port_options({first, second}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0) << last_code();
    ASSERT_TRUE(srv.wait_connections(2, 5000));
    EXPECT_EQ(nodelay_of(fd), 1);
    EXPECT_TRUE(blocking(fd));
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(ConnSocket, TlsDescriptor)
{
    tls_trust trust;
    test_server srv(trust.options({opened_script()}));
    const int fd = ubix_open(("127.0.0.1:" + std::to_string(srv.port())).c_str(), 0);
    ASSERT_GE(fd, 0) << last_code();
    EXPECT_EQ(nodelay_of(fd), 1);
    EXPECT_FALSE(blocking(fd));
    EXPECT_EQ(ubix_close(fd), 0);
}
