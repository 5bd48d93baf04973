// Identifiers of the information elements that the library writes and
// reads, named after their contents (the element reader's layouts). The
// reader matches an identifier whatever codeset is in force; the library
// writes 0x08, 0x10, 0x6c, 0x70, 0x74, 0x76 and 0x7e before the locking
// shift and the others behind it.
#pragma once

#include <cstdint>

constexpr uint8_t IE_OCTET_RUN = 0x01;           // octets kept as they arrive
constexpr uint8_t IE_PREFIXED_TEXT = 0x02;
constexpr uint8_t IE_SELECTED_FLAGS = 0x03;      // flagged values behind a selector octet
constexpr uint8_t IE_INLINE_OCTETS = 0x05;
constexpr uint8_t IE_CAUSE = 0x08;
constexpr uint8_t IE_TWO_TEXTS = 0x0a;
constexpr uint8_t IE_FLAGGED_VALUES = 0x0b;
constexpr uint8_t IE_NUMBER = 0x0c;
constexpr uint8_t IE_CALL_ID = 0x10;             // call identity
constexpr uint8_t IE_COUNTED_RUN = 0x17;         // counted run with an integer
constexpr uint8_t IE_TWO_FIELDS = 0x1e;
constexpr uint8_t IE_SIX_VALUES = 0x29;
constexpr uint8_t IE_PARTY = 0x44;
constexpr uint8_t IE_CODE_INTEGER = 0x46;        // a code and an integer
constexpr uint8_t IE_EVENT_TYPE = 0x47;
constexpr uint8_t IE_OCTET = 0x48;
constexpr uint8_t IE_ITEM = 0x49;                // an item code and its value
constexpr uint8_t IE_MODE = 0x4a;                // one mode octet
constexpr uint8_t IE_OPTION = 0x4b;              // an option: a flag, or a flag and its value octet
constexpr uint8_t IE_INTEGER = 0x4d;
constexpr uint8_t IE_SINGLE_OPTION = 0x4e;        // one option code
constexpr uint8_t IE_CODE_OCTET = 0x4f;          // a code and an octet
constexpr uint8_t IE_SELECTOR = 0x51;            // one octet: a code, or what is asked for
constexpr uint8_t IE_VALUE_ITEM = 0x52;          // an item whose value is kept as a text
constexpr uint8_t IE_BITMAP = 0x53;              // bit octets, bit 7 of the last one set
constexpr uint8_t IE_LONG_TEXT = 0x54;           // two length octets
constexpr uint8_t IE_AMOUNT = 0x56;              // a kind octet and five digits
constexpr uint8_t IE_USER_DATA = 0x57;           // counted user data
constexpr uint8_t IE_CALLING_NUMBER = 0x6c;      // calling party number
constexpr uint8_t IE_CALLED_NUMBER = 0x70;       // called party number
constexpr uint8_t IE_REDIRECTING_NUMBER = 0x74;
constexpr uint8_t IE_REDIRECTION_NUMBER = 0x76;
constexpr uint8_t IE_DISPLAY = 0x7b;
constexpr uint8_t IE_OCTET_RUN_7C = 0x7c;
constexpr uint8_t IE_USER_USER = 0x7e;

// The locking shift to codeset 6: one octet, no length.
constexpr uint8_t IE_SHIFT_6 = 0x96;
