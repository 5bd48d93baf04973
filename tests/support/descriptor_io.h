// Message traffic on an open descriptor as the send and receive sides make
// it: the record pinned for the whole operation, then the transport's
// message line, or the message wait in the connection's read turn.
#pragma once

// Waits for one "G" line on fd: 0, or the code the failure maps to
// (C_BADFD when the descriptor is not open or was closed meanwhile).
int wait_message(int fd);

// Writes one "p" line (a heartbeat request, primitive 55) on fd: 0, or the
// code the failure maps to.
int put_message_line(int fd);
