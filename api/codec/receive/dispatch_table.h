// The receive dispatch table: for each primitive 20 to 145 that the switch
// sends, the record the receive driver delivers and what becomes of the
// association.
#pragma once

#include <cstdint>

#include "codec/receive/decoder.h"

constexpr int RCV_FIRST_PRIMITIVE = 20;
constexpr int RCV_LAST_PRIMITIVE = 145;

// What the driver writes behind the record header.
enum rcv_body : uint8_t {
    RB_NONE,         // no row: C_SYSER
    RB_HEADER,       // the header alone
    RB_CAUSE,        // cause at 16, from the data part
    RB_RT_END,       // cause at 16: 25 when the data part has no content
    RB_ABORT,        // abort_origin 161 at 16, cause at 20
    RB_NO_VALUE,     // UBIX_ABSENT at 16
    RB_VQ_NAK,       // the query item (pending) at 16, cause at 20
    RB_VQ_CONF,      // the query item at 16, then the decoder
    RB_DECODER,      // the decoder
    RB_LIST_CONF,    // pending 1: no list (count 0, null); else the decoder
    RB_STATUS_CONF,  // capability-85 status at 16, then the decoder
    RB_STATUS_NAK,   // capability-85 status at 16, cause at 20
};

// What becomes of the association once the record is complete.
enum rcv_assoc : uint8_t {
    RA_KEPT,
    RA_FREED,
    RA_CREATED,  // must have been created by this receive (else C_SYSER); kept
};

struct rcv_row {
    int16_t primitive;        // the control part's primitive: the row's key
    int16_t capability;
    int8_t type;              // C_REQUEST, C_POS_ACK, C_NEG_ACK
    rcv_body body;
    rcv_assoc assoc;
    int16_t min_len;          // 0: the decoder checks its own fixed part
    int16_t result;           // the record length; 0: the decoder's
    int16_t pending_before;   // stored in pending before the decoder runs; 0: none
    int16_t pending_after;    // stored once the record is complete; 0: none
    rcv_decoder decoder;      // RB_DECODER, RB_VQ_CONF, RB_LIST_CONF, RB_STATUS_CONF
    bool with_association;    // the decoder is given the association
    rcv_status_reader status; // RB_STATUS_*
};

// The row of primitive p (RCV_FIRST_PRIMITIVE..RCV_LAST_PRIMITIVE); a
// primitive without a row has body RB_NONE.
const rcv_row &rcv_row_of(int p);
