// The call frame every exported call runs under: the prologue, the per-call
// context, the per-thread error cells and the unwind path of the codec.
#pragma once

#include <cerrno>
#include <cstdint>

#include "ubix.h"

// Number of thread-table entries; cell THREAD_SLOTS of errnos is shared by
// every thread that finds no free entry.
constexpr int THREAD_SLOTS = 256;

struct call_ctx {
    int32_t api_ver[3];      // interface version {10, 2, 0}
    int32_t raw_cause_flag;  // process-wide flag as the call began
};

// Process-wide raw-cause flag, set through ubix_set_env item 5.
extern int32_t raw_cause_flag;

// Runs the prologue for an exported call: fills in the calling thread's
// call context. False when the thread-local keys could not be allocated:
// the call then returns -1 and stores nothing.
bool call_prologue();

// The calling thread's slot: its thread-table entry 0..255, or 256.
int thread_slot();

// The context of the call the calling thread is running, or null.
call_ctx *current_ctx();

// Writes code into errnos at the calling thread's slot.
void store_code(int code);

// The failure of an exported call: stores code and gives -1.
inline int fail_with_code(int code)
{
    store_code(code);
    return -1;
}

// The calling thread's current code.
int32_t current_code();

// The C_ code for the library's current error number.
int map_errno();

// The minor interface version of the running call.
int call_ctx_minor();

// A failure deep in the codec travels to the exported call as this
// exception; it never leaves an exported function.
struct unwind_code {
    int code;  // negative C_ code, never 0
};

[[noreturn]] void unwind(int code);

// Exported calls leave the application's errno as they found it.
struct errno_keeper {
    int saved = errno;
    ~errno_keeper() { errno = saved; }
};
