// What the send driver hands a body encoder: the descriptor, the caller's
// record and buffer length, the association, and the two message parts
// being built. An encoder appends its elements to `dp` with the builders
// and unwinds on a refused field; it may also set the association's
// `pending` or `item_row` and the control part's primitive where its
// capability asks for that, and name descriptor flags that the driver sets
// before the message is written.
#pragma once

#include <cstdint>

#include "core/records.h"

struct send_job {
    fd_record *d;
    const cap_record *rec;
    uint32_t len;   // the caller's buffer length
    cluster *cl;
    ctl_part *ctl;
    uint8_t *dp;    // DATA_PART_SIZE octets, header written
    uint32_t flags_before_write = 0;  // fd_flags to set before the message is written
    bool bare = false;  // set by an encoder that found nothing to send: the
                        // data part goes out as 0x02 0x01 op alone
};

using body_encoder = void (*)(send_job &job);
