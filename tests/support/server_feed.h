// A socket pair on which the test plays a server that has already sent a
// fixed run of bytes and ended its output: the library's end reads those
// bytes and then the end of the connection, so no read ever waits. Header
// only, so that the fuzz targets use it without the test support library.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>

struct server_feed {
    int client = -1;  // the library's end, non-blocking as a connected socket is
    int server = -1;
    bool ok = false;  // every byte went in

    server_feed(const void *bytes, size_t size)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return;
        client = sv[0];
        server = sv[1];
        fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
        // A run larger than the socket holds is cut short (ok false), never
        // waited on.
        fcntl(server, F_SETFL, fcntl(server, F_GETFL) | O_NONBLOCK);
        const char *p = static_cast<const char *>(bytes);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(server, p + done, size - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ok = done == size;
        shutdown(server, SHUT_WR);
    }
    ~server_feed()
    {
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
    }
    server_feed(const server_feed &) = delete;
    server_feed &operator=(const server_feed &) = delete;

    // Hands the library's end to a routine that closes it itself.
    int take_client()
    {
        const int fd = client;
        client = -1;
        return fd;
    }
};
