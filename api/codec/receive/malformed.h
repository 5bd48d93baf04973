// What becomes of a message from the switch that a decoder cannot read.
#pragma once

#include "core/call_frame.h"
#include "core/records.h"

// Gives up on a message that cannot be read: a decoder unwinds with
// C_BADPMATCH, which its caller turns into rcv_malformed.
[[noreturn]] inline void malformed()
{
    unwind(C_BADPMATCH);
}

// A malformed message from the switch: the record becomes the abort_record
// {C_ABORT, C_REQUEST, sao_id as written, 164, cause 6}, and what the
// decoder wrote behind its 24 octets stays there; given the
// association (c), the association is also aborted toward the switch with
// cause 6 and released. Returns the record's length; unwinds C_BADLNG,
// sending nothing, when the buffer cannot hold it, and with the code of a
// failed write.
int rcv_malformed(const cluster *c, void *buf, void *buf_end);
