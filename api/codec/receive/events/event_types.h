// The event types that rcv_en_rep decodes: for each event type 1..83 its
// event_kind, its record's fixed part and how it is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/receive/decoding_frame.h"
#include "codec/receive/events/plain_events.h"

constexpr int EN_LAST_TYPE = 83;

// A decoding of one event type beyond a plain sequence of reads. When it
// runs, the event kind is written, the heap starts behind the type's record
// and the cursor is on the first element of the data part. Returns the
// record length (normally frame_result) or unwinds.
using en_decoding = int (*)(decode_frame &f);

struct en_type {
    int32_t kind;           // event_kind
    uint32_t fixed;         // the record's fixed part: where the heap starts
    const en_step *steps;   // a plain type: its reads, ended by a step with id 0
    en_decoding decode;     // a structured type: its decoding
};

// The entry of event type t (1..EN_LAST_TYPE); null for a type without
// decoding.
const en_type *en_type_of(int t);

// The event_kind and fixed part of the special event form (operation
// octet 0xBB), and its reads.
extern const en_type en_special_form;
