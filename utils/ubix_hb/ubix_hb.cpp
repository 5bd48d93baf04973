// ubix_hb: keeps one link to a switch node open and answers every heartbeat
// request of the switch with a positive heartbeat confirmation on the same
// association. A lost link is closed and opened again, for ever. All text
// goes to standard error.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>

#include "getopt.h"
#include "tool_support.h"
#include "ubix.h"

namespace {

const char *const node_ids[17] = {
    nullptr,    "signal01", "signal02", "signal03", "signal04", "signal05", "signal06", "signal07", "signal08",
    "signal09", "signal10", "signal11", "signal12", "signal13", "signal14", "signal15", "signal16",
};

const char *server_name = "";
int sleep_interval = 20;  // seconds between attempts to open
int verbose = 0;
const char config_file[] = "c:/usr/adm/ubix/config";

const char usage1[] = "\nusage: ubix_hb [-v (verbose)] -m hostname/IP address node_id\n"
                      "where node_id = 1,2,3,..,16\n\n";
const char usage2[] = "usage: ubix_hb [-v (verbose)] link_no (1-16)\n";

constexpr int SERVER_STATE = 64;

// The calling thread's library code: the cell of errnos whose index the
// library keeps in the thread-local key tls_index2. 0 before the library has
// given the thread a cell.
long ubix_errno()
{
    if (tls_index2 == UINT32_MAX)
        return 0;
    const intptr_t slot = reinterpret_cast<intptr_t>(pthread_getspecific(tls_index2));
    if (slot < 0 || slot >= static_cast<intptr_t>(sizeof errnos / sizeof errnos[0]))
        return 0;
    return errnos[slot];
}

// The first 24 characters of the local time text, e.g. "Mon Jan  1 12:00:00 2024".
struct time_text {
    char text[32] = "";
    time_text()
    {
        const time_t now = std::time(nullptr);
        if (!ctime_r(&now, text))
            text[0] = '\0';
    }
};

// An open descriptor with node id and server state set, or -1 after the
// failure has been printed.
int open_link(int node)
{
    const int fd = ubix_open(server_name, 0);
    if (fd < 0) {
        const int e = errno;
        std::fprintf(stderr, "Open to %s failed; ubix_errno = %ld, errno = %d\n", server_name, ubix_errno(), e);
        std::fflush(stderr);
        return -1;
    }
    if (ubix_set_env(fd, ENV_NODE_ID, const_cast<char *>(node_ids[node])) < 0) {
        const int e = errno;
        std::fprintf(stderr, "%s link %d's NODE ID (%s) %s; %s = %ld, errno = %d\n", "Error setting", node,
                     node_ids[node], server_name, "ubix_errno", ubix_errno(), e);
        std::fflush(stderr);
        ubix_close(fd);
        return -1;
    }
    server_state_entry entry = {SERVER_STATE, {}};
    std::snprintf(entry.node, sizeof entry.node, "%s", node_ids[node]);
    server_state_list list = {1, &entry};
    if (ubix_set_env(fd, ENV_SERVER_STATE, &list) < 0) {
        const int e = errno;
        std::fprintf(stderr, "%s for link %d %s; ubix_errno = %ld, errno = %d\n", "Error setting server state",
                     node, server_name, ubix_errno(), e);
        std::fflush(stderr);
        ubix_close(fd);
        return -1;
    }
    return fd;
}

// Answers heartbeat requests until a receive or a send fails.
void respond_heartbeats(int node, int fd, const char *server)
{
    heartbeat_record response = {C_HB_CONF, C_POS_ACK, 0, 0};
    alignas(8) static char buffer[2228];
    for (;;) {
        const int n = ubix_rcv(fd, buffer, sizeof buffer);
        if (n <= 0) {
            const int e = errno;
            std::fprintf(stderr, "%s for link %d %s failed: %s = %ld, errno = %d\n", "ubix_rcv()", node, server,
                         "ubix_errno", ubix_errno(), e);
            std::fflush(stderr);
            return;
        }
        cap_record request;
        std::memcpy(&request, buffer, sizeof request);
        if (request.capability != C_HB_REQ) {
            std::fprintf(stderr, "Unexpected capability on link %d %s: %d\n", node, server, request.capability);
            std::fflush(stderr);
            continue;
        }
        if (verbose)
            std::fprintf(stderr, "%.24s recv hb for link %d %s..", time_text().text, node, server);
        response.sao_id = request.sao_id;
        if (ubix_send(fd, &response, sizeof response) <= 0) {
            const int e = errno;
            std::fprintf(stderr, "%s failed for link %d %s: %s = %ld, errno = %d\n", "ubix_send()", node, server,
                         "ubix_errno", ubix_errno(), e);
            std::fflush(stderr);
            return;
        }
        if (verbose) {
            std::fputs("Response sent\n", stderr);
            std::fflush(stderr);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    struct stat statBuf;
    bool node_file = stat(drive_path(config_file).c_str(), &statBuf) == 0;
    if (node_file) {
        server_name = "/dev/ubix/ubix";
    } else if (argc < 4 || argc > 6) {
        std::fputs(usage1, stderr);
        return 1;
    }

    int c;
    while ((c = getopt(argc, argv, "v?m:")) != -1) {
        switch (c) {
        case 'v':
            verbose = 1;
            break;
        case 'm':
            server_name = optarg;
            node_file = false;
            break;
        default:  // -?, an invalid option or a missing argument
            std::fputs(usage1, stderr);
            return 4;
        }
    }

    int node;
    if (argc >= 4) {
        if (argc - optind != 1) {
            std::fprintf(stderr, "Invalid command syntax!\n %s\n", usage1);
            return 2;
        }
        node = decimal_arg(argv[optind]);
    } else {
        node = argc > 0 ? decimal_arg(argv[argc - 1]) : 0;  // whatever the options took
    }
    if (node < 1 || node > 16) {
        std::fprintf(stderr, "Invalid node id specified!\n %s\n", node_file ? usage2 : usage1);
        return 4;
    }

    const char *interval = std::getenv("HB_SLEEP_INT");
    if (interval && *interval)
        sleep_interval = decimal_arg(interval);

    for (;;) {
        int fd;
        while ((fd = open_link(node)) < 0) {
            if (sleep_interval > 0)
                std::this_thread::sleep_for(std::chrono::seconds(sleep_interval));
        }
        if (verbose) {
            std::fprintf(stderr, "%.24s Responding to heart beats for link %d %s...\n", time_text().text, node,
                         server_name);
            std::fflush(stderr);
        }
        respond_heartbeats(node, fd, server_name);
        if (verbose) {
            std::fprintf(stderr, "%.24s Lost link %d %s...\n", time_text().text, node, server_name);
            std::fflush(stderr);
        }
        ubix_close(fd);
    }
}
