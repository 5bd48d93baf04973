// The receive driver behind ubix_rcv: one message from the server (or the
// message a descriptor holds) into a record in the caller's buffer.
#pragma once

#include <cstdint>

#include "core/records.h"

// Receives and delivers one message on the pinned descriptor d (inside the
// running call's frame): the record's length, 0 for a message dropped, or
// -1 with the code stored.
int rcv_message(fd_record *d, void *buf, uint32_t len);
