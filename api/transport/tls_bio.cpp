/*
 * Defines an OpenSSL BIO type that moves TLS bytes over a socket descriptor kept in the BIO's data
 * pointer. The method table is built once per process on first use and is shared by every BIO, and
 * socket_bio_new attaches a descriptor to a new BIO. Reads and writes go straight to recv and
 * send. Would-block and interrupted errors become retry flags so the SSL call can be repeated, and
 * a zero-length read marks end of input.
 */
#include "transport/tls_bio.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace {

int bio_fd(BIO *b)
{
    // The descriptor travels through intptr_t, so socket_bio_new and this function must convert it
    // the same way.
    return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
}

bool retriable(int e)
{
    return e == EAGAIN || e == EWOULDBLOCK || e == EINTR || e == EINPROGRESS;
}

int bio_write(BIO *b, const char *in, int len)
{
    BIO_clear_retry_flags(b);
    const ssize_t n = send(bio_fd(b), in, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (n < 0 && retriable(errno))
        BIO_set_retry_write(b);
    return static_cast<int>(n);
}

int bio_read(BIO *b, char *out, int len)
{
    BIO_clear_retry_flags(b);
    const ssize_t n = recv(bio_fd(b), out, static_cast<size_t>(len), 0);
    if (n < 0 && retriable(errno))
        BIO_set_retry_read(b);
    else if (n == 0)
        BIO_set_flags(b, BIO_FLAGS_IN_EOF);
    return static_cast<int>(n);
}

int bio_puts(BIO *b, const char *s)
{
    int n = 0;
    while (s[n])
        ++n;
    return bio_write(b, s, n);
}

long bio_ctrl(BIO *b, int cmd, long, void *)
{
    switch (cmd) {
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_PUSH:
    case BIO_CTRL_POP:
        return 1;
    case BIO_CTRL_EOF:
        return BIO_test_flags(b, BIO_FLAGS_IN_EOF) != 0;
    default:
        return 0;
    }
}

int bio_create(BIO *b)
{
    BIO_set_init(b, 1);
    return 1;
}

int bio_destroy(BIO *)
{
    return 1;  // the socket belongs to the connection
}

BIO_METHOD *socket_method()
{
    static BIO_METHOD *method;
    static std::once_flag once;
    std::call_once(once, [] {
        BIO_METHOD *m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                     "ubix socket");
        // If any setter fails, the table is freed and method stays null; call_once never runs the
        // lambda again, so every later socket_bio_new returns null.
        if (m && BIO_meth_set_write(m, bio_write) && BIO_meth_set_read(m, bio_read) &&
            BIO_meth_set_puts(m, bio_puts) && BIO_meth_set_ctrl(m, bio_ctrl) &&
            BIO_meth_set_create(m, bio_create) && BIO_meth_set_destroy(m, bio_destroy))
            method = m;
        else if (m)
            BIO_meth_free(m);
    });
    return method;
}

} // namespace

BIO *socket_bio_new(int fd)
{
    BIO_METHOD *m = socket_method();
    if (!m)
        return nullptr;
    BIO *b = BIO_new(m);
    if (b)
        BIO_set_data(b, reinterpret_cast<void *>(static_cast<intptr_t>(fd)));
    return b;
}
