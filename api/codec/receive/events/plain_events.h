// The plain event types: each is read by a list of steps in wire order,
// one element read each, into one field of the type's record.
#pragma once

#include <cstdint>

#include "codec/receive/decoding_frame.h"

// One read of a plain event type, into the field at `at` of its record.
enum en_op : uint8_t {
    EN_IE,         // the element's whole layout
    EN_INT,        // the value word of 0x46 / 0x49, an integer field
    EN_TEXT,       // the value word of 0x49 / 0x54, a text field
    EN_WORD,       // the value word of an optional 0x49 of any item: an ie_value field
    EN_LIST,       // read_ie_list of 0x49 / 0x54 into `rows`
    EN_DIGITS,     // a number element's digit text alone, a text field
};

// One row of an EN_LIST read: item, field offset, LIST_INT or LIST_TEXT;
// a row of kind 0 ends the rows.
struct en_list_row {
    int16_t item;
    uint16_t at;
    int8_t kind;
};
constexpr int EN_LIST_MAX = 8;  // rows of the longest list

struct en_step {
    en_op op;
    uint8_t id;
    int8_t code;    // the item or code a required value read must carry
    bool required;
    uint16_t at;
    const en_list_row *rows;  // EN_LIST: its rows
};

// Reads the steps of a plain type into f, up to the step with id 0.
void en_run(decode_frame &f, const en_step *steps);
