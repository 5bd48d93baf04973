// ubix_test: checks the link to switch nodes. For each node it opens a path
// through the library, selects the node, sends one heartbeat request and
// checks that the answer is a positive heartbeat confirmation on
// association 0. With a node number it tests that node through the server
// named with -m; without arguments it tests every node of the node file.
// All text goes to standard error; the exit code is the overall result.
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "getopt.h"
#include "tool_support.h"
#include "ubix.h"

namespace {

const char *comm_path = "/dev/ubix/ubix";
unsigned short server_port = 9999;
int port_given = 0;  // TLS flag of the open: a port other than 9999 was given
int comm_fd = -1;
const char config_file[] = "c:/usr/adm/ubix/config";

const char *const capability_names[36] = {
    "C_3PCC",      "C_3PCC_CONF", "C_3PCE",      "C_3PTC_REQ",  "C_3PTC_CONF",   "C_3PM",
    "C_3PM_CONF",  "C_3PMC_REQ",  "C_3PMC_CONF", "C_3PR",       "C_3PR_CONF",    "C_3PRC",
    "C_3PRC_CONF", "C_3PSD",      "C_3PSD_CONF", "C_3PSH",      "C_3PSH_CONF",   "C_ABORT",
    "C_EN_CAN",    "C_EN_CAN_CONF", "C_EN_CONF", "C_EN_END",    "C_EN_REP",      "C_EN_REQ",
    "C_HB_CONF",   "C_HB_REQ",    "C_RF_CONF",   "C_RF_REQ",    "C_RT_END",      "C_RT_REQ",
    "C_RT_SEL",    "C_SV_CONF",   "C_SV_REQ",    "C_VQ_CONF",   "C_VQ_REQ",      "C_VQ_RESP",
};

// Text of the step under way, printed by the time-out handler.
char timeout_msg[256];

constexpr int ALARM_SIGNAL = 23;
constexpr int WAIT_SECONDS = 10;

const char usage[] = "\nusage: ubix_test [-m hostname/IP adress [-p port]] node_id\n"
                     "where node_id = 1,2,3,..,16\n";
const char cannot_test[] = "Heartbeat testing with switch(es) cannot be performed.\n";
const char no_further_test[] = "Further heartbeat testing with switch(es) cannot be performed.\n";

// Runs on the library's timer thread, while the main thread may be inside
// the library: it ends the process without exit handlers or destructors.
void timeout_handler(int)
{
    std::fprintf(stderr, "%s", timeout_msg);
    std::fflush(stderr);
    _exit(1);
}

void close_path()
{
    if (comm_fd != -1)
        ubix_close(comm_fd);
}

// Prints a failed library step: its text, then the thread's code and text.
void report(const char *text)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ubix_errval(text);
}

// The printable name of a capability code.
void capability_name(char *s, size_t size, int code)
{
    if (code >= 0 && code <= 35)
        std::snprintf(s, size, "%s", capability_names[code]);
    else
        std::snprintf(s, size, "Unknown (= %d = 0x%x)", code, static_cast<unsigned>(code));
}

// Tests one node: 0 when it passed, 1 when it failed.
int test_heartbeat(char *node)
{
    char buf[160];
    char s[40];
    int failed = 0;
    spec_signal(ALARM_SIGNAL, timeout_handler);

    comm_fd = -1;
    comm_fd = ubix_open_port(comm_path, 0, server_port, port_given, 0);
    if (comm_fd < 0) {
        bounded_line(buf, sizeof buf, "Open of UBIX communication path for UBIX node %s failed.\n", node);
        report(buf);
        return 1;
    }

    bounded_line(timeout_msg, sizeof timeout_msg,
                 "Wait for UBIX node %s file %s set environment \ntimed out after %d seconds\n", node,
                 comm_path, WAIT_SECONDS);
    if (ubix_set_env(comm_fd, ENV_NODE_ID, node) < 0) {
        bounded_line(buf, sizeof buf, "Setting of UBIX environment for UBIX node %s failed.\n", node);
        report(buf);
        close_path();
        return 1;
    }

    heartbeat_record heartbeat = {C_HB_REQ, C_REQUEST, 0, 0};
    bounded_line(timeout_msg, sizeof timeout_msg,
                 "Wait for UBIX node %s file %s sent heartbeat to switch \ntimed out after %d seconds\n", node,
                 comm_path, WAIT_SECONDS);
    if (ubix_send(comm_fd, &heartbeat, sizeof heartbeat) < 0) {
        bounded_line(buf, sizeof buf, "UBIX send for UBIX node %s failed.\n", node);
        report(buf);
        close_path();
        return 1;
    }

    // Cleared, so that a receive that writes nothing leaves nothing unknown.
    alignas(8) char input_buf[2048] = {};
    bounded_line(timeout_msg, sizeof timeout_msg,
                 "Wait for UBIX node %s response from switch timed out after %d seconds.\n", node, WAIT_SECONDS);
    if (ubix_rcv(comm_fd, input_buf, 512) < 0) {
        bounded_line(buf, sizeof buf, "UBIX receive data from switch for UBIX node %s failed.\n", node);
        report(buf);
        close_path();
        return 1;
    }
    close_path();

    cap_record got;
    std::memcpy(&got, input_buf, sizeof got);
    if (got.capability != C_HB_CONF) {
        capability_name(s, sizeof s, got.capability);
        std::fprintf(stderr, "Unexpected capability = %s for UBIX node %s received.\n", s, node);
        std::fprintf(stderr, "The capability expected was C_HB_CONF\n");
        failed = 1;
    }
    if (got.primitive_type != C_POS_ACK) {
        std::fprintf(stderr, "Primitive type response for UBIX node %s != C_POS_ACK\n", node);
        if (got.primitive_type == C_NEG_ACK)
            std::snprintf(s, sizeof s, "C_NEG_ACK");
        else if (got.primitive_type == C_REQUEST)
            std::snprintf(s, sizeof s, "C_REQUEST");
        else
            std::snprintf(s, sizeof s, "Unknown (= %d = 0x%x)", got.primitive_type,
                          static_cast<unsigned>(got.primitive_type));
        std::fprintf(stderr, "Primitive type response received = %s\n", s);
        failed = 1;
    }
    if (got.sao_id != 0) {
        std::fprintf(stderr, "Single Association Object ID of response = %d for UBIX node %s != 0\n", got.sao_id,
                     node);
        std::fprintf(stderr, "The value of 0 was expected for SAO ID.\n");
        failed = 1;
    }
    return failed;
}

// Tests a node and prints its result; true when it failed.
bool test_node(char *node)
{
    if (test_heartbeat(node) == 1) {
        std::fprintf(stderr, "Heartbeat test with switch for UBIX node %s failed.\n\n", node);
        return true;
    }
    std::fprintf(stderr, "Heartbeat with switch for UBIX node %s was successful.\n\n", node);
    return false;
}

struct file_closer {
    void operator()(FILE *f) const { std::fclose(f); }
};

// Tests every node of the node file. The exit code.
int test_node_file(const std::string &path)
{
    std::unique_ptr<FILE, file_closer> f(std::fopen(path.c_str(), "r"));
    if (!f) {
        std::fprintf(stderr, "Open of file %s failed.\n", config_file);
        std::fputs(cannot_test, stderr);
        return 1;
    }
    char id[200];
    int line = 0;
    int tested = 0;
    bool any_failed = false;
    while (std::fgets(id, sizeof id, f.get())) {
        ++line;
        for (char *p = id;; ++p) {
            if (*p == ' ') {
                *p = '\0';  // the node id ends at the first blank
                break;
            }
            if (*p == '\n') {
                std::fprintf(stderr, "Line %d in file %s is in wrong format:\n", line, config_file);
                std::fprintf(stderr, "%s\n", id);
                std::fputs(no_further_test, stderr);
                return 1;
            }
            if (*p == '\0') {
                std::fprintf(stderr, "%s file format error was encountered.\n", config_file);
                std::fprintf(stderr, "Line %d in that file is too long:\n", line);
                std::fprintf(stderr, "%s\n", id);
                std::fputs(no_further_test, stderr);
                return 1;
            }
        }
        any_failed |= test_node(id);
        ++tested;
    }
    if (tested == 0) {
        std::fprintf(stderr, "There are no UBIX node IDs in %s\n", config_file);
        std::fputs(cannot_test, stderr);
        return 1;
    }
    return any_failed ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    struct stat statBuf;
    const std::string config_path = drive_path(config_file);
    const bool config_exists = stat(config_path.c_str(), &statBuf) == 0;
    if (!config_exists && argc <= 1) {
        std::fputs(usage, stderr);
        return 1;
    }

    int c;
    while ((c = getopt(argc, argv, "?p:m:")) != -1) {
        switch (c) {
        case 'm':
            comm_path = optarg;
            break;
        case 'p':
            server_port = static_cast<unsigned short>(decimal_arg(optarg));
            port_given = server_port != 9999 ? 1 : 0;
            break;
        default:  // -?, an invalid option or a missing argument
            std::fputs(usage, stderr);
            return 0;
        }
    }

    if (argc <= 1)
        return test_node_file(config_path);

    if (argc - optind != 1) {
        std::fprintf(stderr, "Invalid command syntax!\n %s\n", usage);
        return 1;
    }
    const int n = decimal_arg(argv[optind]);
    char id[200];
    std::snprintf(id, sizeof id, "signal%.2d", n);
    if (n < 1 || n > 16) {
        std::fprintf(stderr, "Invalid node id specified!\n %s\n", usage);
        return 1;
    }
    return test_node(id) ? 1 : 0;
}
