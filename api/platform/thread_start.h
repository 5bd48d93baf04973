// Starting a detached thread with the default stack size and no argument.
#pragma once

// Starts fn on a new detached thread. 0 when it runs, else the error number
// of the failure (as the C library reports it).
int platform_start_thread(void (*fn)());
