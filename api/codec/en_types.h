// The event types that rcv_en_rep decodes: for each event type 1..83 its
// event_kind, its record's fixed part and how it is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/en_report.h"

constexpr int EN_LAST_TYPE = 83;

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

// Reads the steps of a plain type into s.
void en_run(en_state &s, const en_step *steps);
