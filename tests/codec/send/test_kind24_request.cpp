// label: threads
// A request for feature 1996 lets event reports of kind 24 through on its
// descriptor, also to a thread that is already waiting in ubix_rcv when the
// switch answers at once: the flag is on before the request goes out.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/report_rcv.h"

namespace {

// The sends of the request line on one socket are held back after they
// have written, until the test lets them return: whatever the library does
// behind the write happens only once the waiting thread has had the answer.
std::atomic<int> held_sock{-1};
std::mutex gate_mutex;
std::condition_variable gate_cv;
bool gate_open = false;
std::atomic<int> recv_calls{0};  // receives made on held_sock

void open_gate()
{
    std::lock_guard<std::mutex> lock(gate_mutex);
    gate_open = true;
    gate_cv.notify_all();
}

} // namespace

extern "C" ssize_t send(int fd, const void *buf, size_t n, int flags)
{
    using send_fn = ssize_t (*)(int, const void *, size_t, int);
    static const auto real = reinterpret_cast<send_fn>(dlsym(RTLD_NEXT, "send"));
    const ssize_t r = real(fd, buf, n, flags);
    if (fd == held_sock.load() && n >= 5 && std::memcmp(buf, "p 58 ", 5) == 0) {
        std::unique_lock<std::mutex> lock(gate_mutex);
        gate_cv.wait(lock, [] { return gate_open; });
    }
    return r;
}

extern "C" ssize_t recv(int fd, void *buf, size_t n, int flags)
{
    using recv_fn = ssize_t (*)(int, void *, size_t, int);
    static const auto real = reinterpret_cast<recv_fn>(dlsym(RTLD_NEXT, "recv"));
    if (fd == held_sock.load())
        recv_calls.fetch_add(1);
    return real(fd, buf, n, flags);
}

TEST(KindTwentyFourRequest, ReportToAThreadAlreadyWaitingIsDelivered)
{
    // two reports of kind 24 (told apart by item 7), then one of kind 47
    const auto kind24 = [](uint32_t tag) {
        return data_part({event_type(32), shift(), item(6, 1), item(7, tag), text_item(19, "n")});
    };
    const bytes kind47 = data_part({event_type(34), element(0x48, {0x01})});
    script s;
    s.open_exchange();
    s.expect_prefix("p 58 ").send(report(kind24(2))).send(report(kind24(3))).send(report(kind47));
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    t.add_cluster(REPORT_SAO, REPORT_ASEID);
    held_sock = t.fd;

    received first, second;
    std::thread reader([&] {
        first = receive(t, 512);
        open_gate();  // the sending thread may now finish its call
        second = receive(t, 512);
    });
    // the reader waits in its receive before the request is sent
    while (recv_calls.load() == 0)
        std::this_thread::yield();
    rf_plain_record rf{{C_RF_REQ, C_REQUEST, REPORT_SAO + 2, 0}, 1996, {}};
    const int sent = ubix_send(t.fd, &rf.hdr, sizeof rf);
    const long sent_code = ubixGetErrno(nullptr);
    reader.join();
    held_sock = -1;
    EXPECT_EQ(sent, 37) << sent_code;

    ASSERT_EQ(first.n, static_cast<int>(sizeof(en_type32_record)) + 2) << first.as<event_report>().event_kind;
    EXPECT_EQ(first.as<event_report>().hdr.capability, C_EN_REP);
    EXPECT_EQ(first.as<event_report>().event_kind, 24);
    EXPECT_EQ(first.as<en_type32_record>().item7, 2);
    // a second report of the kind is delivered too: nothing took the flag off
    ASSERT_EQ(second.n, static_cast<int>(sizeof(en_type32_record)) + 2) << second.as<event_report>().event_kind;
    EXPECT_EQ(second.as<event_report>().event_kind, 24);
    EXPECT_EQ(second.as<en_type32_record>().item7, 3);
    const received third = receive(t, 512);
    ASSERT_GT(third.n, 0);
    EXPECT_EQ(third.as<event_report>().event_kind, 47);
    EXPECT_TRUE(t.srv.failures().empty());
}
