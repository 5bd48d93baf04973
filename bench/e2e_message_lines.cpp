// End-to-end round trips on loopback through the transport's message
// lines (remote_putmsg, remote_getmsg), which only the library's own code
// can call, against a minimal raw-socket client talking to the same server
// in the same run:
//   heartbeat-lines  the heartbeat request and confirmation of
//              e2e_round_trips through the message lines alone, without
//              the codec's calls around them
//   message    the largest message, 1010 data octets, out as a "p" line and
//              back as a "G" line
//
//   e2e_message_lines [--only lib|raw | --raw-twice] [--bench heartbeat-lines|message] [--iterations N] [--cpus C,S]
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/registry.h"
#include "e2e_harness.h"
#include "transport/message_lines.h"
#include "ubix.h"

namespace {

// The same heartbeat request and confirmation through the message lines
// alone (remote_putmsg, remote_getmsg) on the library's side: what the
// transport costs without the codec's calls around it.
bench_case heartbeat_lines_case(const std::string &addr)
{
    static int fd = -1;
    static fd_pin d;
    bench_case b{"heartbeat round trip, message lines only", 2000, {}, {}};
    b.lib.setup = [addr] {
        fd = lib_open(addr);
        d = find_fd_pinned(fd);
    };
    b.lib.trip = [] {
        uint8_t out[3] = {2, 1, 0xb3};
        ctl_part ctl{55, 2, "NULL", 0};
        strbuf c{sizeof ctl, sizeof ctl, reinterpret_cast<char *>(&ctl)};
        strbuf data{3, 3, reinterpret_cast<char *>(out)};
        if (remote_putmsg(&d->conn, &c, &data, 0) != 0)
            die("remote_putmsg");
        static uint8_t in[CBUF_SIZE];
        ctl_part back{};
        strbuf bc{sizeof back, sizeof back, reinterpret_cast<char *>(&back)};
        strbuf bd{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(in)};
        if (remote_getmsg(&d->conn, &bc, &bd, 0) != 0 || back.primitive != 54)
            die("remote_getmsg");
    };
    b.lib.teardown = [] {
        d = fd_pin();
        ubix_close(fd);
    };
    b.raw = raw_side(addr, raw_heartbeat);
    return b;
}

constexpr int LARGEST = CBUF_SIZE;  // 1010 data octets

uint8_t octet_at(int i) { return static_cast<uint8_t>(i * 37 + 11); }

bench_case message_case(const std::string &addr)
{
    static int fd = -1;
    bench_case b{"largest message round trip (1010 octets)", 1000, {}, {}};
    b.lib.setup = [addr] { fd = lib_open(addr); };
    b.lib.trip = [] {
        static uint8_t out[LARGEST], in[LARGEST];
        for (int i = 0; i < LARGEST; ++i)
            out[i] = octet_at(i);
        fd_pin d = find_fd_pinned(fd);
        ctl_part ctl{12, 7, "signal01", 0};
        strbuf c{sizeof ctl, sizeof ctl, reinterpret_cast<char *>(&ctl)};
        strbuf data{LARGEST, LARGEST, reinterpret_cast<char *>(out)};
        if (!d || remote_putmsg(&d->conn, &c, &data, 0) != 0)
            die("remote_putmsg");
        ctl_part back{};
        strbuf bc{sizeof back, sizeof back, reinterpret_cast<char *>(&back)};
        strbuf bd{LARGEST, LARGEST, reinterpret_cast<char *>(in)};
        if (remote_getmsg(&d->conn, &bc, &bd, 0) != 0 || bd.len != LARGEST || in[LARGEST - 1] != octet_at(LARGEST - 1))
            die("remote_getmsg");
    };
    b.lib.teardown = [] { ubix_close(fd); };
    b.raw = raw_side(addr, [](raw_conn &rc) {
        // Formatted and parsed as lean as a hand-written client would.
        static const char digits[] = "0123456789abcdef";
        static char line[4096];
        int n = std::snprintf(line, sizeof line, "p 12 7 signal01 0 %d /", LARGEST);
        for (int i = 0; i < LARGEST; ++i) {
            const uint8_t o = octet_at(i);
            line[n++] = ' ';
            if (o >= 16)
                line[n++] = digits[o >> 4];
            line[n++] = digits[o & 15];
        }
        line[n++] = '\n';
        raw_write(rc, line, static_cast<size_t>(n));
        const std::string g = raw_line(rc);
        const size_t slash = g.find(" /");
        if (slash == std::string::npos)
            die("raw message");
        static uint8_t in[LARGEST];
        int k = 0;
        unsigned v = 0;
        bool inside = false;
        for (size_t i = slash + 2; i <= g.size() && k < LARGEST; ++i) {
            const char c = i < g.size() ? g[i] : ' ';
            if (c == ' ') {
                if (inside)
                    in[k++] = static_cast<uint8_t>(v);
                inside = false;
                v = 0;
                continue;
            }
            inside = true;
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (k != LARGEST || in[LARGEST - 1] != octet_at(LARGEST - 1))
            die("raw message octets");
    });
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    return round_trips_main(argc, argv, {{"heartbeat-lines", heartbeat_lines_case}, {"message", message_case}});
}
