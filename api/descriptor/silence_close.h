// The closes of descriptors whose server fell silent, on a thread of their
// own, so that however many there are and however slowly their servers
// answer, the heartbeat thread's ticks keep their second.
#pragma once

#include <vector>

#include "core/registry.h"

// Closes the connections of descriptors already taken off the descriptor
// list (take_off_list), all at once: each gets its close line, its own wait
// for the server as a close has it, and its shutdown; a close whose server
// is slow holds no other. A close line that cannot go at once (the server
// stopped reading) is left out and that connection shut down at once. Runs inside a call frame of the calling thread,
// so a failure lands in that thread's errnos cell; results are not used.
void close_silent_batch(std::vector<fd_pin> &batch);

// Hands the descriptors over to the closing thread (started with the first
// hand-over) and returns at once; batch is left empty. When the thread
// cannot be started, the closes run here instead.
void queue_silent_closes(std::vector<fd_pin> &batch);
