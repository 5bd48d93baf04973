// The body of a value query (C_VQ_REQ): the query item at offset 16 picks
// the record form and the elements that ask the switch for the value.
#pragma once

#include <cstdint>

#include "codec/send/send_job.h"
#include "ubix.h"

// The highest query item; item 21 is not one.
constexpr int32_t VQ_LAST_ITEM = 23;

// Appends the body of the value query rec (the caller gave len octets) to
// the data part dp and returns the row of value kinds by which the switch's
// value list answers it: by the second code for item 14, 0 for every other
// item. Unwinds C_BADVALUE for an item that does not exist or a bit outside
// item 14's bitmap, C_BADLNG for a record shorter than its item's form,
// C_BADPMATCH for a missing text or a code or number outside its set, and
// the builders' C_TOOBIG.
int32_t encode_value_query(uint8_t *dp, const cap_record *rec, uint32_t len);

// The capability table's encoder of C_VQ_REQ: the association keeps the
// query item in `pending` (before the body) and the row of value kinds in
// `item_row`.
void value_query_body(send_job &job);
