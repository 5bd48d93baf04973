// Feeds arbitrary server replies to the readers of the open and control
// exchanges: the "O" reply of the open line, the version reply, node
// selection ("N" after "+" and "H" lines), the server-state control request
// ("I" with its integers) and the reply reader with its token reader and
// line skipper. Everything goes through the real transport on a socket pair
// whose server end has sent the input and then ended, so no read waits.
// Any crash, overrun, leak, undefined behaviour or hang is a finding;
// results and codes are whatever the input makes them, within the bounds
// checked here.
//
// Input: octet 0 bit 0 starts with the open exchange (and the version
// exchange after it, as an open runs them); bit 1 opens for non-blocking
// operation; bit 2 turns server-silence supervision on; bits 3-4 give the
// number of entries of the control request (0-3); bits 5-7 how many times
// more the server sends its bytes, so that lines and tokens cross the ends
// of the receive buffer and long tokens grow past every bound. Octet 1
// names four exchanges run in turn after that, two bits each from the low
// end: 0 node selection, 1 control request, 2 version exchange, 3 the
// heartbeat and period lines, then one reply line of any letter and the
// rest of its line. The rest is what the server sends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/lib_errno.h"
#include "support/held_message.h"
#include "support/server_feed.h"
#include "transport/connection.h"
#include "transport/conn_io.h"
#include "transport/line_protocol.h"
#include "transport/token_reader.h"

namespace {

constexpr int WAIT_LIMIT_MS = 1000;  // no read waits at all; this only bounds a fault

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void node_selection(remote_conn *c)
{
    remote_set_node(c, "signal01");
}

// The request lies in a buffer of exactly its length, so a store past it is
// an overrun; of its octets only the answer's two words may change, and
// only when the request succeeded.
void control_request(remote_conn *c, int entries)
{
    const size_t len = sizeof(server_state_request) + sizeof(server_state_req_entry) * (entries > 0 ? entries : 1);
    std::unique_ptr<char[]> buf(new char[len]);
    std::unique_ptr<char[]> before(new char[len]);
    std::memset(buf.get(), 0x5a, len);
    const server_state_request head = {6, static_cast<uint16_t>(entries), 0};
    std::memcpy(buf.get(), &head, sizeof head);
    for (int i = 0; i < entries; ++i) {
        server_state_req_entry e = {};
        std::memcpy(e.node, "signal0", 7);
        e.node[7] = static_cast<char>('1' + i);
        e.server = i + 1;
        std::memcpy(buf.get() + sizeof head + sizeof e * static_cast<size_t>(i), &e, sizeof e);
    }
    std::memcpy(before.get(), buf.get(), len);
    ioctl_request io = {6, 0, static_cast<int32_t>(len), buf.get()};
    const int32_t r = remote_ioctl(c, I_STR, &io);
    require(r == 0 || r == -1);
    for (size_t i = 0; i < len; ++i) {
        const bool answer = i < 4 || (i >= offsetof(server_state_reply, reason) && i < sizeof(server_state_reply));
        if (r != 0 || !answer)
            require(buf[i] == before[i]);
    }
}

void version_exchange(remote_conn *c)
{
    const int32_t v = remote_get_version(c);
    require(v == -1 || v >= 1);
}

// One reply line of any letter into small token buffers, so that long
// tokens meet their bound, then the rest of that line.
void any_reply(remote_conn *c)
{
    remote_heartbeat(c);
    remote_set_timeout(c, 30);
    char letters[] = "+HCGNIO";
    static const char *const formats[] = {"ss", "", "s", "s", "s", "s", "ss"};
    char t1[16];
    char t2[16];
    if (remote_read_reply(c, letters, formats, {scan_text(t1), scan_text(t2)}) == 0)
        require(letters[0] != '\0' && letters[1] == '\0');
    char rest[8];
    if (remote_skip_line(c, rest, sizeof rest) == 0)
        require(std::strlen(rest) < sizeof rest);
}

// The open exchange on the connected socket, then the version exchange;
// false when the open failed (the connection is gone then).
bool open_exchange(remote_conn *c, int fd, bool nonblocking)
{
    uint8_t hb_ok = 0xff;
    if (remote_open_exchange(c, fd, nullptr, nonblocking ? 6 : 2, &hb_ok) != 0) {
        require(c->sock == -1);
        return false;
    }
    require(hb_ok <= 1);
    version_exchange(c);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *in, size_t size)
{
    if (size < 2)
        return 0;
    const int flags = in[0];
    const int steps = in[1];
    in += 2;
    size -= 2;

    std::string sent;
    for (int k = 0; k <= flags >> 5; ++k)
        sent.append(reinterpret_cast<const char *>(in), size);
    server_feed feed(sent.data(), sent.size());
    if (feed.client < 0 || !feed.ok)
        return 0;
    const int fd = feed.take_client();  // the connection closes it from now on
    held_fd h(fd);
    remote_conn *c = &h.d->conn;
    h.d->set(FD_REMOTE);
    h.d->server_version = -1;
    if (flags & 4) {
        h.d->hb->timeout = 30;
        h.d->set(FD_SC_HEARTBEAT);
    }
    const bool nonblocking = (flags & 2) != 0;
    bool open = true;
    if (flags & 1) {
        open = open_exchange(c, fd, nonblocking);
    } else {
        c->o_ndelay = nonblocking ? 1 : 0;
    }
    if (open) {
        c->wait_limit_ms = WAIT_LIMIT_MS;
        switch_nonblocking(c);
        for (int k = 0; k < 4; ++k) {
            switch ((steps >> (2 * k)) & 3) {
            case 0: node_selection(c); break;
            case 1: control_request(c, (flags >> 3) & 3); break;
            case 2: version_exchange(c); break;
            default: any_reply(c); break;
            }
        }
    }
    h.close();
    remote_release(c);
    return 0;
}
