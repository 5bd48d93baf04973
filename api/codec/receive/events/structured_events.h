// The event types whose records hold more than a sequence of element
// layouts: an item split into a bit and the rest (type 14), a display text
// copied as 16-bit characters (type 17), an integer joined from an
// element's octets (type 30), a flag octet turned into a number (type 43),
// an alternative chosen by the items present (type 80) and a counted array
// of code entries (type 83). Types 19 and 21 are number_lists.h.
//
// Each en_typeNN runs inside rcv_en_rep once the event kind is written and
// the heap starts behind the type's record; it returns the record length or
// unwinds (C_BADPMATCH, C_BADLNG).
#pragma once

#include "codec/receive/decoding_frame.h"

int en_type14(decode_frame &f);
int en_type17(decode_frame &f);
int en_type30(decode_frame &f);
int en_type43(decode_frame &f);
int en_type80(decode_frame &f);
int en_type83(decode_frame &f);
