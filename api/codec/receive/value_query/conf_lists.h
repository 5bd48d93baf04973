// The value query confirmations that hold arrays: items 8 and 9 (entries
// counted from runs of like elements), 18 (up to 200 entries in the record)
// and 22 (a counted array in the heap). Each reads through the frame whose
// heap starts behind its record, returns the record's length and unwinds
// C_BADPMATCH for a message it cannot read, C_BADLNG for one that does not
// fit.
#pragma once

#include "codec/receive/decoding_frame.h"

int vq_conf8(decode_frame &f);
int vq_conf9(decode_frame &f);
int vq_conf18(decode_frame &f);
int vq_conf22(decode_frame &f);

// The whole lengths of the records of items 18 and 22.
constexpr int VQ_CONF18_LENGTH = 4492;
constexpr int VQ_CONF22_LENGTH = 2080;
