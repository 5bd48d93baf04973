/*
 * Test fixtures that build library descriptor records around a connection. new_conn_record makes
 * an unlinked record whose release hook frees both the connection and the record. pair_conn links
 * one whose socket is one end of a socketpair, with the test writing and reading the other end.
 * opened_conn runs remote_open and links the record only when the open succeeded; close or the
 * destructor then either closes and unlinks it, or releases it if it was never linked.
 */
#include "support/transport_fixture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/lib_errno.h"
#include "transport/connection.h"
#include "transport/conn_io.h"

namespace {

void release_conn_record(fd_record *d)
{
    remote_release(&d->conn);
    delete d;
}

} // namespace

fd_record *new_conn_record()
{
    auto *d = new fd_record{};
    fd_record_init_lists(d);
    d->clen = -1;
    d->server_version = -1;
    d->set(FD_BUFEMPTY | FD_REMOTE);
    d->release = release_conn_record;
    return d;
}

pair_conn::pair_conn(bool nonblocking)
{
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0)
        throw std::runtime_error("socketpair");
    // The client end is made non-blocking at the descriptor level in both modes; o_ndelay records
    // which mode the connection was opened in.
    fcntl(s[0], F_SETFL, fcntl(s[0], F_GETFL) | O_NONBLOCK);
    d = new_conn_record();
    d->conn.sock = s[0];
    d->conn.o_ndelay = nonblocking ? 1 : 0;
    if (nonblocking)
        switch_nonblocking(&d->conn);
    peer = s[1];
    fd_link(d);
}

pair_conn::~pair_conn()
{
    fd_unlink(d);
    close(peer);
}

void pair_conn::send(const std::string &bytes) const
{
    size_t done = 0;
    // Loops because write may take only part of the bytes.
    while (done < bytes.size()) {
        const ssize_t n = write(peer, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            throw std::runtime_error("pair send");
        done += static_cast<size_t>(n);
    }
}

std::string pair_conn::received() const
{
    std::string out;
    char buf[4096];
    for (;;) {
        // MSG_DONTWAIT collects whatever is already waiting and stops at the first empty read,
        // without waiting for more.
        const ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

opened_conn::opened_conn(const std::string &host, uint16_t port, int32_t mode, int32_t tls, int32_t verify_host)
{
    d = new_conn_record();
    // The library errno is cleared first, so err only shows what this open set.
    set_lib_errno(0);
    rc = remote_open(&d->conn, host.c_str(), mode, port, tls, verify_host, &hb_ok, &version);
    err = lib_errno();
    if (rc == 0) {
        d->server_version = version;
        fd_link(d);
    }
}

opened_conn::~opened_conn()
{
    // close sets d to null, so a connection closed by the test is not closed a second time here.
    if (d)
        close();
}

int32_t opened_conn::close()
{
    // -1 is returned when the open had failed and there was nothing to close.
    int32_t r = -1;
    if (rc == 0) {
        r = remote_close(&d->conn);
        fd_unlink(d);
    } else {
        d->release(d);  // never linked, so nobody else holds it
    }
    d = nullptr;
    return r;
}
