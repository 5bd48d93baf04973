/*
 * Runs a decoder on a fresh frame and turns only a C_BADPMATCH unwind into the malformed-message
 * abort record.
 */
#include "codec/receive/guarded_decode.h"

#include "codec/receive/malformed.h"
#include "core/call_frame.h"

int guarded_decode(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end,
                   frame_decoder body)
{
    decode_frame f = frame_start(buf, buf_end, data, data_end);
    try {
        return body(f);
    } catch (const unwind_code &u) {
        // Any other code, such as C_BADLNG, propagates unchanged.
        if (u.code != C_BADPMATCH)
            throw;
    }
    return rcv_malformed(c, buf, buf_end);
}
