// The event report decoder: the decoding frame that every event type reads
// through, and the decoder rcv_en_rep of the receive dispatch rows of
// C_EN_REP (primitive 53) and capability 84 (primitive 142).
//
// An event type is decoded into its record in the caller's buffer: the
// driver has written the record header; the frame writes event_kind at 16
// and starts the heap behind the record's fixed part; every field is read
// from the elements at the cursor, in order. A missing required element, a
// code that does not match or a malformed element unwinds C_BADPMATCH; a
// fixed part or a copy that does not fit in the buffer unwinds C_BADLNG.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/ie_reader.h"
#include "core/records.h"

// One event report being decoded into the caller's buffer. The buffer is
// aligned as a record (the application's own record, or memory from the
// heap), so fields are written by name.
struct en_state {
    uint8_t *buf;              // the record (cap_record header already written by the driver)
    const uint8_t *buf_end;    // buf + the caller's length
    const uint8_t *cur;        // element cursor: reads search forward from here and move past what they take
    const uint8_t *data_end;   // end of the received data part
    uint8_t *heap;             // next free octet of the heap
};

// The record of the report being decoded, as type T.
template <class T> T *en_record(en_state &s)
{
    return reinterpret_cast<T *>(s.buf);
}

// Writes event_kind and starts the heap at buf + fixed (the record's
// sizeof); unwinds C_BADLNG when the buffer does not reach it. Calling it
// again before anything is read starts over.
void en_begin(en_state &s, int32_t kind, std::size_t fixed);

// read_ie of element id at the cursor into out (its ie_* layout inside the
// record, or a local); required or optional. Every reader failure unwinds
// C_BADPMATCH (a copy that does not fit has already unwound C_BADLNG).
void en_read(en_state &s, int id, bool required, void *out);

// The value word of the next element id: 0x46 (an integer), 0x49 (an
// integer or a text, by its item) or 0x54 (a text). Required: the element
// must carry `code`, else C_BADPMATCH. Optional: the next element id is
// taken whatever its code; absent, the value is the layout's default
// (UBIX_ABSENT for 0x46, a null text for 0x49 and 0x54).
ie_value en_value(en_state &s, int id, int code, bool required);

// read_ie_list of element id (0x49 or 0x54) at the cursor into the rows;
// a failure unwinds C_BADPMATCH.
void en_list(en_state &s, int id, const list_row *rows);

// The result of a decoding: the octets used, s.heap - s.buf.
int en_result(const en_state &s);

// A decoding of one event type beyond a plain sequence of reads. When it
// runs, the frame has called en_begin with the type's kind and fixed part
// (from the type table) and the cursor is on the first element of the
// data part. Returns the record length (normally en_result) or unwinds.
using en_decoding = int (*)(en_state &s);

// The decoder of rows 53 and 142 of the receive dispatch table. The
// association is not used. Returns the record length, 0 for a report
// without a decodable event type, or unwinds (C_BADPMATCH, C_BADLNG).
int rcv_en_rep(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
