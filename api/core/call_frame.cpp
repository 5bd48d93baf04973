#include "core/call_frame.h"

#include <cstdio>

#include "core/error_text.h"
#include "core/export.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "platform/threads.h"
#include "platform/tls_keys.h"

extern "C" {
UBIX_EXPORT int32_t errnos[THREAD_SLOTS + 1];
UBIX_EXPORT uint32_t tls_index1 = TLS_OUT_OF_INDEXES;
UBIX_EXPORT uint32_t tls_index2 = TLS_OUT_OF_INDEXES;
}

int32_t raw_cause_flag = 0;

namespace {

// Thread table: the owner's id (-1 = free) and its liveness token.
struct thread_entry {
    int32_t id = -1;
    live_token token;
};
thread_entry thread_table[THREAD_SLOTS];

uint32_t index1() { return __atomic_load_n(&tls_index1, __ATOMIC_ACQUIRE); }
uint32_t index2() { return __atomic_load_n(&tls_index2, __ATOMIC_ACQUIRE); }

// What the library keeps for each thread, in one thread-local record so
// that a call reaches all of it with one look-up of the thread's storage.
struct thread_state {
    // The thread's entry once it holds one. An entry is freed only by a
    // search that finds its owner ended, so a living thread keeps its entry
    // and need not search again; a thread left with the shared slot
    // searches at each call until an entry is free.
    int held_slot = -1;
    // The context of the call the thread runs: a thread runs one call at a
    // time, and a call made within another fills in the same values. Its
    // address stays the same, so the key is set once per thread.
    call_ctx running_ctx{};
    // What the thread last set under each key. The library alone sets its
    // keys, so a value equal to the last one set needs no new set: a
    // thread's slot is the same from one call to the next.
    const void *last_set[2] = {nullptr, nullptr};
};
constinit thread_local thread_state self;

// The calling thread's record. Kept out of line, so that a call takes its
// address once and holds on to it rather than looking the thread's storage
// up again at each use.
[[gnu::noinline, gnu::hot]] thread_state &this_thread()
{
    return self;
}

void set_changed(thread_state &t, int which, uint32_t key, const void *value)
{
    if (t.last_set[which] == value)
        return;
    tls_key_set(key, value);
    t.last_set[which] = value;
}

// The thread-table search of a thread that holds no entry yet; kept out of
// line, so that the calls of a thread that holds one stay short.
[[gnu::noinline]] int search_thread_slot(thread_state &t)
{
    api_guard lock(api_lock());
    const int32_t me = platform_thread_id();
    int free_slot = -1;
    for (int i = 0; i < THREAD_SLOTS; ++i) {
        thread_entry &e = thread_table[i];
        if (e.id == me)
            return t.held_slot = i;
        if (e.id != -1 && e.token && !token_alive(e.token)) {
            e.id = -1;
            e.token.reset();
        }
        if (e.id == -1 && free_slot < 0)
            free_slot = i;
    }
    if (free_slot < 0)
        return THREAD_SLOTS;
    thread_table[free_slot].id = me;
    thread_table[free_slot].token = platform_thread_token();
    t.held_slot = free_slot;
    return free_slot;
}

int find_thread_slot(thread_state &t)
{
    return t.held_slot >= 0 ? t.held_slot : search_thread_slot(t);
}

} // namespace

int thread_slot()
{
    return find_thread_slot(this_thread());
}

[[gnu::hot]] bool call_prologue()
{
    if (index1() == TLS_OUT_OF_INDEXES && !tls_keys_alloc(&tls_index1, &tls_index2))
        return false;
    thread_state &t = this_thread();
    call_ctx &ctx = t.running_ctx;
    set_changed(t, 0, index1(), &ctx);
    set_changed(t, 1, index2(), reinterpret_cast<void *>(static_cast<intptr_t>(find_thread_slot(t))));
    ctx.api_ver[0] = 10;
    ctx.api_ver[1] = 2;
    ctx.api_ver[2] = 0;
    ctx.raw_cause_flag = __atomic_load_n(&raw_cause_flag, __ATOMIC_RELAXED);
    return true;
}

call_ctx *current_ctx()
{
    if (index1() == TLS_OUT_OF_INDEXES)
        return nullptr;
    return static_cast<call_ctx *>(tls_key_get(index1()));
}

static int current_slot()
{
    if (index2() == TLS_OUT_OF_INDEXES)
        return THREAD_SLOTS;
    intptr_t slot = reinterpret_cast<intptr_t>(tls_key_get(index2()));
    return (slot >= 0 && slot <= THREAD_SLOTS) ? static_cast<int>(slot) : THREAD_SLOTS;
}

void store_code(int code)
{
    errnos[current_slot()] = code;
}

int32_t current_code()
{
    return errnos[current_slot()];
}

int map_errno()
{
    const int e = lib_errno();
    switch (e) {
    case LIB_ENOENT: return C_NOENT;
    case LIB_EINTR:
    case WSAEINTR: return C_INTR;
    case LIB_EBADF:
    case WSAEBADF:
    case WSAENOTSOCK: return C_BADFD;
    case WSAEWOULDBLOCK: return C_BADFLOW;
    default: return e < 0 ? e : C_OSER;
    }
}

int call_ctx_minor()
{
    call_ctx *ctx = current_ctx();
    return ctx ? ctx->api_ver[1] : 0;
}

void unwind(int code)
{
    throw unwind_code{code};
}

extern "C" UBIX_EXPORT int ubix_errval(const char *prefix)
{
    errno_keeper keep;
    if (!call_prologue())
        return -1;
    const int32_t code = current_code();
    if (std::fprintf(stderr, "%s %d: %s\n", prefix ? prefix : "(null)", code, code_text(code)) < 0) {
        store_code(C_SYSER);
        return -1;
    }
    return 0;
}

UBIX_EXPORT long ubixGetErrno(const void *)
{
    errno_keeper keep;
    if (!call_prologue())
        return -1;
    return current_code();
}
