/*
 * Runs transport calls on a descriptor's pinned record inside a call frame. One reads a message
 * into the record's own buffers; the other writes a fixed control part and three data octets. Each
 * returns 0, C_BADFD for an unknown descriptor, or the code map_errno gives.
 */
#include "support/descriptor_io.h"

#include <cstring>

#include "core/call_frame.h"
#include "core/registry.h"
#include "platform/lib_errno.h"
#include "transport/conn_io.h"
#include "transport/message_lines.h"

namespace {

// Runs op on fd's pinned record inside a call frame: 0, or the code a
// failure maps to.
template <class Op> int on_pinned(int fd, Op op)
{
    call_prologue();
    fd_pin d = find_fd_pinned(fd);
    if (!d)
        return C_BADFD;
    return op(d.get()) == 0 ? 0 : map_errno();
}

} // namespace

int wait_message(int fd)
{
    return on_pinned(fd, [](fd_record *d) {
        // The read turn blocks unless o_ndelay is set; a turn not held fails as would-block.
        const read_turn turn(&d->conn, !d->conn.o_ndelay);
        if (!turn.held())
            return fail_with_errno(WSAEWOULDBLOCK);
        // The 28-octet control buffer is laid over rbuf and the data buffer over cbuf.
        strbuf ctl{28, 28, reinterpret_cast<char *>(&d->rbuf)};
        strbuf data{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(d->cbuf)};
        return remote_getmsg(&d->conn, &ctl, &data, 0);
    });
}

int put_message_line(int fd)
{
    return on_pinned(fd, [](fd_record *d) {
        ctl_part c{};
        c.primitive = 55;
        c.aseid = 2;
        std::strcpy(c.node_id, "signal01");
        char octets[] = {2, 1, 5};
        strbuf ctl{28, 28, reinterpret_cast<char *>(&c)};
        strbuf data{3, 3, octets};
        return remote_putmsg(&d->conn, &ctl, &data, 0);
    });
}
