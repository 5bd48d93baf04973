// The decoding frame: one received message being decoded into a record in
// the caller's buffer, and the reads every decoder makes through it.
//
// The driver has written the record header; the decoder starts the heap
// behind the record's fixed part and reads every field from the elements at
// the cursor, in order. A missing required element, a code that does not
// match or a malformed element unwinds C_BADPMATCH; a fixed part or a copy
// that does not fit in the buffer unwinds C_BADLNG. A decoder whose
// messages have another convention for what cannot be read (an abort toward
// the switch) catches C_BADPMATCH and turns it into that.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/wire/element_reader.h"

// The buffer is aligned as a record (the application's own record, or
// memory from the heap), so fields are written by name.
struct decode_frame {
    uint8_t *buf;              // the record (cap_record header already written by the driver)
    const uint8_t *buf_end;    // buf + the caller's length
    const uint8_t *cur;        // element cursor: reads search forward from here and move past what they take
    const uint8_t *data_end;   // end of the received data part
    uint8_t *heap;             // next free octet of the heap
};

// Whether a read's element must be there.
constexpr bool REQUIRED = true;
constexpr bool OPTIONAL = false;

// The frame of a record in [buf, buf_end) decoded from the data part
// [data, data_end): the cursor on its first element, the heap not started.
decode_frame frame_start(void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);

// The record being decoded, as type T.
template <class T> T *frame_record(decode_frame &f)
{
    return reinterpret_cast<T *>(f.buf);
}

// Starts the heap at buf + fixed (the record's sizeof); unwinds C_BADLNG
// when the buffer does not reach it.
void frame_begin(decode_frame &f, std::size_t fixed);

// read_ie of element id at the cursor into out (its ie_* layout inside the
// record, or a local); REQUIRED or OPTIONAL. Every reader failure unwinds
// C_BADPMATCH (a copy that does not fit has already unwound C_BADLNG).
void frame_read(decode_frame &f, int id, bool required, void *out);

// The value word of the next element id: 0x46 (an integer), 0x49 (an
// integer or a text, by its item) or 0x54 (a text). Required: the element
// must carry `code`, else C_BADPMATCH. Optional: the next element id is
// taken whatever its code; absent, the value is the layout's default
// (UBIX_ABSENT for 0x46, a null text for 0x49 and 0x54).
ie_value frame_value(decode_frame &f, int id, int code, bool required);

// The int32 value word of an item element read into a cleared ie_item: the
// integer of an integer item, 0x80000000 for a bare element (ie_item_bare)
// whatever its item's kind, 0 for item 19 without value octets or for an
// absent element. A text item with value octets has a pointer there: the
// caller reads it as a text.
int32_t item_word(const ie_item &it);

// read_ie_list of element id (0x49 or 0x54) at the cursor into the rows;
// a failure unwinds C_BADPMATCH.
void frame_list(decode_frame &f, int id, const list_row *rows);

// The result of a decoding: the octets used, f.heap - f.buf.
int frame_result(const decode_frame &f);

// The first information element of a received data part: past an optional
// 0x30 and its length, the four octets 0x02 0x01 op 0x40, the content
// length field (one octet, or 0x81 / 0x82 and one / two more) and an
// optional locking shift 0x96. Never past data_end: a data part shorter than
// its header gives data_end, where no element is found.
const uint8_t *skip_to_ies(const uint8_t *data, const uint8_t *data_end);

// The element part of a received data part as skip_to_ies finds it, but
// before its optional locking shift: where that octet would stand.
const uint8_t *skip_data_header(const uint8_t *data, const uint8_t *data_end);
