/*
 * Keeps one library error number per thread and turns Linux errno values from socket calls into
 * the interface's socket numbers.
 */
#include "platform/lib_errno.h"

#include <cerrno>

int &lib_errno()
{
    // Thread-local, so a failure on one thread never overwrites the number another thread is about
    // to read; each thread starts at 0.
    static thread_local int value = 0;
    return value;
}

int winsock_errno(int e)
{
    switch (e) {
    // Every would-block errno, a connect still in progress included, maps to WSAEWOULDBLOCK, so
    // callers test one number.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // The guard keeps the case labels distinct where both names have the same value.
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    // Both descriptor-table limits share one number, as do ECONNRESET and EPIPE below, and ENOBUFS
    // and ENOMEM.
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    // Any other value comes back unchanged, e.g. ENOENT, 2 on Linux, stays 2.
    default: return e;
    }
}
