// The capabilities ubix_send encodes: for each code the association rule,
// the primitive types accepted with their control primitive, operation
// octet and minimum record length, the body, and what the association
// records.
#pragma once

#include <cstdint>

#include "codec/send/send_job.h"

enum cluster_rule : uint8_t {
    CL_NEW,      // the record opens a new association
    CL_OPEN,     // the association exists
    CL_OPEN_29,  // it exists and waits for a route selection (pending 29)
    CL_OPEN_67,  // it exists and was opened by capability 67 (pending 67)
};

enum body_kind : uint8_t {
    BODY_NONE,     // data part 0x02 0x01 op only
    BODY_NO_DATA,  // no data part; the association is released after the write
    BODY_CAUSE,    // a single cause element; the association is released
    BODY_ENCODED,  // elements from the type's encoder
};

// The value a new association's pending and item_row hold until a row sets
// them; no rule compares with it.
constexpr int32_t PENDING_NONE = -1;

struct send_type {
    int32_t type;          // primitive_type accepted; -1 ends the list
    int32_t primitive;     // control part primitive
    int32_t op;            // operation octet of the data part
    uint32_t min_len;      // smallest caller buffer
    body_kind body;
    uint32_t cause_at;     // BODY_CAUSE: offset of the library cause code
    body_encoder encode;   // BODY_ENCODED
    int32_t fixed_return;  // 0: 28 plus the data part's length
    uint32_t text_first;   // non-zero: a text pointer at this offset that
                           // must not be null, tested with the type
};

struct send_row {
    int32_t code;
    cluster_rule rule;
    int32_t pending;         // stored before the body; PENDING_NONE: the row
                             // stores none or its encoder stores it
    bool origin_161;         // the abort origin must be 161
    send_type types[2];
};

// The row of a capability code taken unsigned, or null.
const send_row *find_send_row(uint32_t code);

// The entry of a row for a primitive type, or null.
const send_type *find_send_type(const send_row &row, int32_t type);
