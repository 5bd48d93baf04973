// The library's own error number. Transport routines report failures here
// with the numbers the interface defines (runtime numbers, WinSock numbers or
// negative C_ codes); the application's errno is never touched by them.
#pragma once

// Runtime error numbers as the interface knows them.
enum : int {
    LIB_ENOENT = 2,
    LIB_EINTR = 4,
    LIB_ENXIO = 6,
    LIB_EBADF = 9,
    LIB_ENOMEM = 12,
    LIB_EINVAL = 22,
    LIB_ENOSYS = 40,
};

// Socket error numbers as the interface knows them.
enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

// The calling thread's library error number.
int &lib_errno();

inline void set_lib_errno(int e) { lib_errno() = e; }

// The failure of a transport function: sets the library error number to e
// and gives -1.
inline int fail_with_errno(int e)
{
    set_lib_errno(e);
    return -1;
}

// The socket error number that stands for a Linux errno value from a socket
// call; numbers without a socket meaning map to the runtime numbers above.
int winsock_errno(int linux_errno);
