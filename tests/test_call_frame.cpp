// label: threads
// The call frame: error cells per thread, code texts, the thread table.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/call_frame.h"
#include "core/error_text.h"
#include "core/registry.h"
#include "platform/lib_errno.h"
#include "platform/tls_keys.h"
#include "ubix.h"

namespace {

// Stores code in the calling thread's cell through a real exported call
// path: the prologue, then a routine that stores.
void fail_with(int code)
{
    // The prologue must succeed before store_code runs. Because ASSERT_TRUE inside a void helper
    // returns only from the helper, a failed prologue skips the store, but the calling test goes
    // on.
    ASSERT_TRUE(call_prologue());
    store_code(code);
}

int my_slot()
{
    // The value kept under tls_index2 holds an integer in a pointer, and the tests treat it as the
    // thread's entry in the thread table. THREAD_SLOTS means the overflow cell. It is only
    // meaningful after a call that has set the thread up.
    return static_cast<int>(reinterpret_cast<intptr_t>(tls_key_get(tls_index2)));
}

std::string errval_line(const char *prefix)
{
    // ubix_errval writes its line to stderr, so the stream is captured around the call alone, and
    // the caller compares the exact text.
    testing::internal::CaptureStderr();
    int rc = ubix_errval(prefix);
    std::string out = testing::internal::GetCapturedStderr();
    // EXPECT rather than ASSERT, so the captured text is still returned and compared even when the
    // return code is wrong.
    EXPECT_EQ(rc, 0);
    return out;
}

} // namespace

// Every code of the interface's table, the numbers around it and codes far
// off, as ubix_errval prints them: the code, then its text, or
// "Unknown Error." for a code without one.
TEST(Errval, PrintsTheTextOfEveryCode)
{
    const char *const unknown = "Unknown Error.";
    // Each row pairs the raw number with the constant from ubix.h, so the loop checks the header's
    // numbering as well as the texts. The rows cover the positives 1 to 3, the codes -27 and -28
    // just past the last named code, and the int32 extremes, all of which must give the unknown
    // text.
    struct {
        int code;
        int named;  // the code under its name in ubix.h
        const char *text;
    } cases[] = {
        {3, 3, unknown},
        {2, 2, unknown},
        {1, 1, unknown},
        {0, 0, "No error (0)."},
        {-1, C_NOENT, "No such file or directory (C_NOENT)."},
        {-2, C_BADCHAR, "Unknown or improper context for a characteristic (C_BADCHAR)."},
        {-3, C_BADCHARVAL, "Characteristic's value is invalid (C_BADCHARVAL)."},
        {-4, C_BADCLUSTID, "The Cluster ID is invalid for the given stream (C_BADCLUSTID)."},
        {-5, C_BADFD, "File descriptor was not returned by ubix_open() (C_BADFD)."},
        {-6, C_BADFLOW, "Communications are flow controlled (C_BADFLOW)."},
        {-7, C_BADFLAG, "An invalid value was given for the ubix_open() flags (C_BADFLAG)."},
        {-8, C_SYSER, "UBIX service error (C_SYSER)."},
        {-9, C_SERVEX, "Service is being provided by another application (C_SERVEX)."},
        {-10, C_BADNODE, "Node is not available (C_BADNODE)."},
        {-11, C_INTR, "A system call was interrupted by a signal (C_INTR)."},
        {-12, C_OSER, "A system call failed (C_OSER)."},
        {-13, C_BADMSG, "A corrupt message was received on the given stream (C_BADMSG)."},
        {-14, C_BADLNG, "The send or receive buffer is too small for the capability (C_BADLNG)."},
        {-15, C_UNCAP, "Cannot send an unknown capability (C_UNCAP)."},
        {-16, C_BADPMATCH, "The request has a missing or invalid matching parameter (C_BADPMATCH)."},
        {-17, C_BADVALUE, "The request has an invalid parameter value (C_BADVALUE)."},
        {-18, C_TOOBIG, "A variable length field pointed to by a parameter was too big (C_TOOBIG)."},
        {-19, C_ACTIVE, "The stream has active communication instances (C_ACTIVE)."},
        {-20, C_INVALID_CLIENT, "The client is not authorized to connect to this server (C_INVALID_CLIENT)."},
        {-21, C_LINKDOWN, "The CTI link is down at the server (C_LINKDOWN)."},
        {-22, C_NOTMIRVOS, "Not a MIRVOS Server (C_NOTMIRVOS)."},
        {-23, C_NOPERM, "The client does not have permission to perform this operation (C_NOPERM)."},
        {-24, C_SSL_INIT_FAILED, "Could not initialize SSL (C_SSL_INIT_FAILED)."},
        {-25, C_SSL_CONNECT_FAILED, "The client failed to negotiate an SSL connection (C_SSL_CONNECT_FAILED)."},
        {-26, C_SSL_FQDN_MISMATCH, "Mismatched fully qualified domain name in certificate (C_SSL_FQDN_MISMATCH)."},
        {-27, -27, unknown},
        {-28, -28, unknown},
        {-1000, -1000, unknown},
        {INT32_MIN, INT32_MIN, unknown},
        {INT32_MAX, INT32_MAX, unknown},
    };
    // For each row the code is stored in this thread's cell and printed with the prefix "t". For
    // example, -5 must print "t -5: File descriptor was not returned by ubix_open() (C_BADFD).\n".
    // code_text must return the same text without the prefix.
    for (const auto &c : cases) {
        EXPECT_EQ(c.named, c.code);
        fail_with(c.code);
        EXPECT_EQ(errval_line("t"), "t " + std::to_string(c.code) + ": " + c.text + "\n");
        EXPECT_STREQ(code_text(c.code), c.text) << c.code;
    }
}

TEST(Errval, FreshThreadPrintsNoError)
{
    // Before anything is stored in this test, the cell reads 0, and ubix_errval prints code 0 with
    // its own text rather than "Unknown Error.".
    EXPECT_EQ(ubixGetErrno(nullptr), 0);
    EXPECT_EQ(errval_line("fresh"), "fresh 0: No error (0).\n");
}

TEST(Errval, PrintsStoredCodeAndKeepsIt)
{
    // Stores -5 through the prologue-and-store path, so both prints below must show -5.
    fail_with(C_BADFD);
    const std::string want = "send -5: File descriptor was not returned by ubix_open() (C_BADFD).\n";
    EXPECT_EQ(errval_line("send"), want);
    EXPECT_EQ(errval_line("send"), want);  // not cleared by printing
    int dummy = 0;
    EXPECT_EQ(ubixGetErrno(&dummy), C_BADFD);  // argument ignored
}

TEST(Errval, LeavesApplicationErrnoAlone)
{
    // errno holds a marker value across ubixGetErrno and ubix_errval. The final check shows that
    // the library's error handling leaves the application's errno untouched.
    errno = 1234;
    (void)ubixGetErrno(nullptr);
    testing::internal::CaptureStderr();
    ubix_errval("p");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(errno, 1234);
}

TEST(MapErrno, Table)
{
    // Expected mapping from the library error number to a code. 2 gives C_NOENT. 4 and 10004 give
    // C_INTR. 9, 10009 and 10038 give C_BADFD. 10035 gives C_BADFLOW. Negative numbers come back
    // unchanged, so -21 stays -21. Any other number, 0 included, gives C_OSER.
    struct {
        int number;
        int code;
    } cases[] = {
        {2, C_NOENT},       {4, C_INTR},    {10004, C_INTR},    {9, C_BADFD},
        {10009, C_BADFD},   {10038, C_BADFD}, {10035, C_BADFLOW}, {-21, -21},
        {-25, -25},         {0, C_OSER},    {22, C_OSER},       {10060, C_OSER},
    };
    for (const auto &c : cases) {
        set_lib_errno(c.number);
        EXPECT_EQ(map_errno(), c.code) << c.number;
        EXPECT_EQ(lib_errno(), c.number);  // reading changes nothing
    }
}

TEST(CallFrame, ContextCarriesVersionAndRawCauseFlag)
{
    // call_prologue copies the global flag into the calling thread's context. The flag is reset
    // right after, so reading 1 from the context shows that the context keeps its own copy.
    raw_cause_flag = 1;
    ASSERT_TRUE(call_prologue());
    raw_cause_flag = 0;
    const call_ctx *ctx = current_ctx();
    ASSERT_NE(ctx, nullptr);
    // The context carries the version as three elements, 10, 2, 0. call_ctx_minor must return 2,
    // the middle one.
    EXPECT_EQ(ctx->api_ver[0], 10);
    EXPECT_EQ(ctx->api_ver[1], 2);
    EXPECT_EQ(ctx->api_ver[2], 0);
    EXPECT_EQ(ctx->raw_cause_flag, 1);
    EXPECT_EQ(call_ctx_minor(), 2);
    // The next call's prologue takes the flag as that call begins.
    ASSERT_TRUE(call_prologue());
    EXPECT_EQ(current_ctx()->raw_cause_flag, 0);
}

TEST(CallFrame, FindFdRecStoresBadFd)
{
    // A descriptor that was never opened must give no record and leave two traces: C_BADFD in the
    // thread's cell and LIB_EBADF in the library's errno.
    ASSERT_TRUE(call_prologue());
    EXPECT_EQ(find_fd_rec(12345), nullptr);
    EXPECT_EQ(current_code(), C_BADFD);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
}

TEST(ThreadCells, TwoLiveThreadsHaveIndependentCells)
{
    // The main thread stores C_TOOBIG, then a second thread stores C_NOPERM. The two must get
    // different entries, and the main thread's code must survive the other thread's store.
    fail_with(C_TOOBIG);
    const int main_slot = my_slot();
    int other_slot = -1;
    std::thread t([&] {
        fail_with(C_NOPERM);
        other_slot = my_slot();
        EXPECT_EQ(ubixGetErrno(nullptr), C_NOPERM);
    });
    t.join();
    EXPECT_NE(main_slot, other_slot);
    EXPECT_EQ(ubixGetErrno(nullptr), C_TOOBIG);
}

// Holds thread-table entries with live threads until told to end.
class Holders {
public:
    // Each thread sets itself up with ubixGetErrno, records its entry, counts itself ready and
    // then waits for its own release flag, so its entry stays taken while it lives. The
    // constructor returns only once all n threads are ready, so every slot(i) is filled. slots_[i]
    // is written before the thread takes m_, and the constructor reads it after waiting on m_, so
    // the value is visible.
    explicit Holders(int n) : slots_(n, -1)
    {
        for (int i = 0; i < n; ++i) {
            threads_.emplace_back([this, i] {
                (void)ubixGetErrno(nullptr);
                slots_[i] = my_slot();
                std::unique_lock lk(m_);
                ++ready_;
                cv_.notify_all();
                cv_.wait(lk, [&] { return release_[i]; });
            });
        }
        std::unique_lock lk(m_);
        cv_.wait(lk, [&] { return ready_ == static_cast<int>(threads_.size()); });
    }
    // Releases and joins every thread not yet ended, so no holder outlives the table checks of a
    // test.
    ~Holders()
    {
        for (size_t i = 0; i < threads_.size(); ++i)
            end(static_cast<int>(i));
    }
    int slot(int i) const { return slots_[i]; }
    // The joinable check makes a second end of the same holder do nothing. The flag is set under
    // m_ before the notify, so the waiting thread cannot miss its release.
    void end(int i)
    {
        if (!threads_[i].joinable())
            return;
        {
            std::lock_guard lk(m_);
            release_[i] = true;
        }
        cv_.notify_all();
        threads_[i].join();
    }

private:
    std::vector<std::thread> threads_;
    std::vector<int> slots_;
    std::mutex m_;
    std::condition_variable cv_;
    int ready_ = 0;
    // Indexed by holder number, so a Holders may have at most THREAD_SLOTS threads.
    bool release_[THREAD_SLOTS] = {};
};

// The main thread's entry plus THREAD_SLOTS-1 holders fill every entry of the table. Each holder
// must therefore have a regular entry below THREAD_SLOTS.
TEST(ThreadTable, OverflowSlotThenFreedEntryIsTaken)
{
    (void)ubixGetErrno(nullptr);  // the main thread holds one entry
    const int main_slot = my_slot();
    Holders holders(THREAD_SLOTS - 1);
    for (int i = 0; i < THREAD_SLOTS - 1; ++i)
        ASSERT_LT(holders.slot(i), THREAD_SLOTS);

    int overflow_slot = -1;
    int32_t cell_seen = 0;
    // With the table full, a new thread must land in the overflow cell, index THREAD_SLOTS of
    // errnos, and its stored code must be readable there.
    std::thread extra([&] {
        fail_with(C_ACTIVE);
        overflow_slot = my_slot();
        cell_seen = errnos[THREAD_SLOTS];
    });
    extra.join();
    EXPECT_EQ(overflow_slot, THREAD_SLOTS);
    EXPECT_EQ(cell_seen, C_ACTIVE);

    // Once a holder has ended, the next scan frees its entry and a thread
    // without an entry takes it.
    const int freed = holders.slot(100);
    holders.end(100);
    int taken = -1;
    std::thread late([&] {
        (void)ubixGetErrno(nullptr);
        taken = my_slot();
    });
    late.join();
    EXPECT_EQ(taken, freed);
    (void)main_slot;
}

TEST(ThreadTable, ThreadKeepsItsEntryWhenALowerOneFrees)
{
    // The single holder starts first, so its entry is lower than the keeper's, which the ASSERT_LT
    // below checks before relying on it.
    Holders low(1);
    const int low_slot = low.slot(0);
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    int before = -1, after = -1;
    int32_t code_after = 0;
    std::thread keeper([&] {
        fail_with(C_BADVALUE);
        before = my_slot();
        std::unique_lock lk(m);
        step = 1;
        cv.notify_all();
        cv.wait(lk, [&] { return step == 2; });
        // Runs after the lower entry's thread has ended. The keeper must neither move down into
        // the freed entry nor lose its stored C_BADVALUE (-17).
        code_after = static_cast<int32_t>(ubixGetErrno(nullptr));
        after = my_slot();
    });
    {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return step == 1; });
    }
    ASSERT_LT(low_slot, before);
    low.end(0);
    {
        std::lock_guard lk(m);
        step = 2;
    }
    cv.notify_all();
    keeper.join();
    EXPECT_EQ(after, before);
    EXPECT_EQ(code_after, C_BADVALUE);
}

TEST(ThreadTable, OverflowThreadTakesFreedEntryAtItsNextCallAndKeepsIt)
{
    (void)ubixGetErrno(nullptr);
    // The main thread and THREAD_SLOTS-1 holders fill the table, so the waiting thread's first
    // call puts it in the overflow cell.
    Holders holders(THREAD_SLOTS - 1);
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    std::vector<int> seen;
    std::thread waiting([&] {
        (void)ubixGetErrno(nullptr);
        seen.push_back(my_slot());
        {
            std::unique_lock lk(m);
            step = 1;
            cv.notify_all();
            cv.wait(lk, [&] { return step == 2; });
        }
        // After holder 7 ends, the first of these calls must move the thread into the freed entry,
        // and the code it stores (-17, then -18, -19) must read back from there. The later calls
        // must keep the same entry.
        for (int i = 0; i < 3; ++i) {
            fail_with(C_BADVALUE - i);
            seen.push_back(my_slot());
            EXPECT_EQ(ubixGetErrno(nullptr), C_BADVALUE - i);
        }
    });
    const int freed = holders.slot(7);
    {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return step == 1; });
    }
    holders.end(7);
    {
        std::lock_guard lk(m);
        step = 2;
    }
    cv.notify_all();
    waiting.join();
    // seen is written only by the waiting thread and read after the join. The expected sequence is
    // the overflow cell first, then the freed entry three times.
    EXPECT_EQ(seen, (std::vector<int>{THREAD_SLOTS, freed, freed, freed}));
}
