// An open whose descriptor record or heartbeat slot cannot be allocated
// fails with C_OSER and ENOMEM, leaves nothing behind, and the next open
// works. This program replaces the global allocation functions so that a
// test can make allocations of one size fail on its own thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/call_frame.h"
#include "core/hb_slots.h"
#include "core/registry.h"
#include "platform/lib_errno.h"
#include "support/plain_port.h"
#include "ubix.h"

namespace {

// Allocations of this many octets fail on this thread; 0 for none.
thread_local std::size_t failing_size = 0;

void *allocate(std::size_t n) noexcept
{
    if (n != 0 && n == failing_size)
        return nullptr;
    return std::malloc(n != 0 ? n : 1);
}

} // namespace

// None of them is inlined: the compiler then pairs each new with its delete,
// not the malloc or free inside one with the call of another.
[[gnu::noinline]] void *operator new(std::size_t n)
{
    if (void *p = allocate(n))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

int code() { return static_cast<int>(ubixGetErrno(nullptr)); }

test_server accepting()
{
    script s;
    s.open_exchange("00", "10");
    server_options o = plain_port_options({s});
    o.repeat_last = true;
    return test_server(o);
}

// Builds records until no free heartbeat slot is left while allocations of
// failing_size fail: the next record needs a new chunk of slots.
std::vector<std::unique_ptr<fd_record>> take_every_free_slot()
{
    std::vector<std::unique_ptr<fd_record>> held;
    held.reserve(HB_CHUNK_SLOTS + 1);
    for (int i = 0; i <= HB_CHUNK_SLOTS; ++i) {
        try {
            held.push_back(std::make_unique<fd_record>());
        } catch (const std::bad_alloc &) {
            return held;
        }
    }
    ADD_FAILURE() << "a record was built although the slot table could not grow";
    return held;
}

} // namespace

TEST(OpenOutOfMemory, FailsWithOserAndEnomemThenRecovers)
{
    struct {
        const char *what;
        std::size_t size;
        bool fill_slots;
    } cases[] = {
        {"descriptor record", sizeof(fd_record), false},
        {"chunk of heartbeat slots", sizeof(hb_chunk), true},
    };
    test_server srv = accepting();
    size_t connections = 0;
    for (const auto &c : cases) {
        failing_size = c.size;
        std::vector<std::unique_ptr<fd_record>> held;
        if (c.fill_slots)
            held = take_every_free_slot();
        set_lib_errno(0);
        EXPECT_EQ(open_plain(srv), -1) << c.what;
        failing_size = 0;
        EXPECT_EQ(code(), C_OSER) << c.what;
        EXPECT_EQ(lib_errno(), LIB_ENOMEM) << c.what;
        EXPECT_EQ(srv.connections(), connections) << c.what;  // failed before connecting
        held.clear();

        const int fd = open_plain(srv);
        ASSERT_GE(fd, 0) << c.what;
        ++connections;
        EXPECT_TRUE(find_fd_pinned(fd)) << c.what;
        EXPECT_EQ(ubix_close(fd), 0) << c.what;
    }
}
