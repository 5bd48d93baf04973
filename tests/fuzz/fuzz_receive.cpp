// Feeds arbitrary server input through ubix_rcv: "G" lines read from a
// connection by the transport, or control and data parts held by the
// descriptor directly. Any crash, overrun, leak or undefined behaviour is a
// finding; results and codes are whatever the input makes them.
//
// Input: octet 0 picks the buffer length (octet * 12 + 1, up to 3061);
// octet 1 bit 0 picks the held form (else lines), bit 1 the raw-cause flag,
// bit 2 the kind-24 delivery, bits 3-7 the pending value of the
// associations (0 to 31: every value query item among them); the rest is
// the server's lines, or a control part (28 octets) and data part.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/call_frame.h"
#include "support/held_message.h"
#include "support/server_feed.h"
#include "ubix.h"

namespace {

constexpr int ASSOCIATIONS = 8;  // aseids 0..7 and 20..27 have one
constexpr int CALLS = 6;

void receive(held_fd &h, unsigned len)
{
    std::vector<int32_t> buf(len / 4 + 1);
    for (int i = 0; i < CALLS; ++i) {
        const int n = ubix_rcv(h.fd, buf.data(), len);
        if (n > static_cast<int>(len))
            __builtin_trap();  // a record never exceeds the buffer
        if (n < 0 && ubixGetErrno(nullptr) == C_BADLNG)
            len = len < 4096 ? 4096 : len;  // held: take it with room to spare
        else if (n < 0 && !h.holding())
            break;
        buf.assign(len / 4 + 1, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *in, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned len = in[0] * 12u + 1u;
    const int mode = in[1];
    in += 2;
    size -= 2;

    // The lines, or nothing when the message is held; the connection ends
    // there, so a read never waits.
    const bool held = (mode & 1) != 0;
    server_feed feed(in, held ? 0 : size);
    if (feed.client < 0 || !feed.ok)
        return 0;
    held_fd h(feed.client);
    h.d->set(FD_REMOTE);
    if (mode & 4)
        h.d->set(FD_DELIVER_KIND24);
    for (int i = 0; i < ASSOCIATIONS; ++i) {
        h.add_cluster(2 * i, i, mode >> 3);
        h.add_cluster(2 * i + 100, i + 20, 1);
    }
    raw_cause_flag = (mode & 2) ? 1 : 0;
    if (held) {
        ctl_part ctl{};
        std::memcpy(&ctl, in, size < sizeof ctl ? size : sizeof ctl);
        const size_t skip = size < sizeof ctl ? size : sizeof ctl;
        std::vector<uint8_t> data(in + skip, in + size);
        h.hold(ctl.primitive, ctl.aseid, data);
        if (ctl.primitive == 0)
            h.hold_below_abort(ctl.aseid, ctl.sao_id);
    }
    receive(h, len);
    h.close();
    return 0;
}
