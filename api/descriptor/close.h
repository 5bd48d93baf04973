// Opening and closing descriptor records, shared by the exported calls and
// the heartbeat thread.
#pragma once

#include "core/call_frame.h"
#include "core/registry.h"

// Closes the pinned descriptor d inside the running call's frame: takes it
// off the descriptor list (of two closes at once exactly one gets it; the
// other fails with C_BADFD) and frees its server-state list, then, with
// api_lock released, closes its connection. The record and its
// associations are released when the caller's pin and any other user's let
// go. 0, or -1 with a code stored (C_BADFD; C_SYSER when the close line
// could not be written, the descriptor being closed all the same).
int close_descriptor(fd_record *d);

// The first step of a close alone: takes the pinned d off the descriptor
// list and frees its server-state list, under api_lock (which the caller
// may hold). False when another close took it first. Its connection is
// still to be closed.
bool take_off_list(fd_record *d);

// The release routine of an opened record: frees what its connection still
// holds and the record.
void release_descriptor(fd_record *d);

// The start of an exported call on descriptor fd: the call prologue, then
// the descriptor's record, pinned for the rest of the call. An
// empty pin when either fails; the call then returns -1 (a missing
// descriptor has stored C_BADFD).
fd_pin descriptor_call(int fd);
