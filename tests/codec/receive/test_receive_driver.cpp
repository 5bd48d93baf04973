// The receive driver on messages held by a descriptor: the records it writes
// itself, the associations it finds, creates and frees, the held message
// and the failures. The read from the server is tested in
// test_receive_server.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/receive/decoding_frame.h"
#include "core/call_frame.h"
#include "platform/lib_errno.h"
#include "support/held_message.h"

using bytes = std::vector<uint8_t>;

// Appends b to a copy of a, so an expected octet run can be built as bytes(15, 0) + bytes{0x5A}.
static bytes operator+(bytes a, const bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace {

constexpr int FD = 90001;

// A receive buffer of n octets filled with 0x5A, so that a clear shows.
struct rbuf {
    std::vector<int32_t> w;
    unsigned len;
    // Rounds n up to whole words and adds one spare word, so octets past len keep 0x5A and show
    // any write beyond the buffer: for n = 15 that is 5 words, 20 octets, with octet 15 left
    // untouched.
    explicit rbuf(unsigned n) : w((n + 3) / 4 + 1, 0x5A5A5A5A), len(n) {}
    void *p() { return w.data(); }
    int32_t at(int i) const { return w[static_cast<size_t>(i)]; }
    // Copies the first n words so they compare directly with an expected vector.
    std::vector<int32_t> words(int n) const { return {w.begin(), w.begin() + n}; }
};

// Reads the last error as an int so it compares directly with the C_ codes.
int code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}

// A data part whose negative acknowledgement carries library cause 15, as the tests below expect.
const bytes cause_91 = {0x02, 0x01, 0x8D, 0x40, 0x04, 0x08, 0x02, 0x80, 0x91};
const bytes no_content = {0x02, 0x01, 0xB0, 0x40, 0x00};

} // namespace

TEST(ReceiveDriver, ShortBufferFailsBeforeTheHeldStateIsLookedAt)
{
    held_fd h(FD);
    h.add_cluster(4, 10);
    h.hold(54, 10, {0x02, 0x01, 0xB3});
    rbuf b(15);
    // Fewer than the 16 header octets fail before the held message is examined, yet the buffer is
    // still cleared for the length given.
    EXPECT_EQ(ubix_rcv(FD, b.p(), 15), -1);
    EXPECT_EQ(code(), C_BADLNG);
    const auto *o = static_cast<const uint8_t *>(b.p());
    EXPECT_EQ(bytes(o, o + 16), bytes(15, 0) + bytes{0x5A});  // its 15 octets cleared first
    EXPECT_EQ(ubix_rcv(FD, nullptr, 0), -1);
    EXPECT_EQ(code(), C_BADLNG);
    // The failures left the message held, so a 16-octet buffer then gets it: primitive 54 on the
    // association with sao_id 4 gives a positive heartbeat confirmation.
    EXPECT_TRUE(h.holding());
    rbuf ok(16);
    EXPECT_EQ(ubix_rcv(FD, ok.p(), 16), 16);
    EXPECT_EQ(ok.words(4), (std::vector<int32_t>{C_HB_CONF, C_POS_ACK, 4, 0}));

    // Once the descriptor is closed, a receive fails with C_BADFD and the library errno is set to
    // LIB_EBADF as well.
    h.close();
    rbuf gone(16);
    EXPECT_EQ(ubix_rcv(FD, gone.p(), 0), -1);
    EXPECT_EQ(code(), C_BADFD);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
    EXPECT_EQ(gone.at(0), 0x5A5A5A5A);  // len 0 clears nothing
}

TEST(ReceiveDriver, MessageOfNoAssociationIsDroppedWithZero)
{
    held_fd h(FD);
    h.hold(54, 12, {0x02, 0x01, 0xB3});
    rbuf b(32);
    // No association exists for aseid 12: the call returns 0 with the whole 32-octet buffer
    // cleared and the message gone.
    EXPECT_EQ(ubix_rcv(FD, b.p(), 32), 0);
    EXPECT_EQ(b.words(8), std::vector<int32_t>(8, 0));
    EXPECT_FALSE(h.holding());
}

TEST(ReceiveDriver, PrimitivesBelowTwentyAreRefusedAndDropped)
{
    held_fd h(FD);
    h.add_cluster(4, 10);
    // -1 shows that negative primitives are refused too; each refused message is discarded, not
    // kept for a retry.
    for (int p : {1, 19, -1}) {
        h.hold(p, 10, {});
        rbuf b(32);
        EXPECT_EQ(ubix_rcv(FD, b.p(), 32), -1) << p;
        EXPECT_EQ(code(), C_BADMSG);
        EXPECT_FALSE(h.holding());
    }
}

TEST(ReceiveDriver, PrimitivesWithoutRowFailWithSyserAndKeepTheAssociation)
{
    held_fd h(FD);
    h.add_cluster(4, 10);
    // 144 and 146 lie on either side of the last row, 145, while 21 and 60 are gaps inside the
    // table.
    for (int p : {21, 60, 144, 146, 1000}) {
        h.hold(p, 10, {});
        rbuf b(32);
        EXPECT_EQ(ubix_rcv(FD, b.p(), 32), -1) << p;
        EXPECT_EQ(code(), C_SYSER);
        EXPECT_EQ(b.at(2), 4);  // sao_id written before the row is looked at
        EXPECT_FALSE(h.holding());
        EXPECT_NE(find_libcl(h.d, 10), nullptr);
    }
}

TEST(ReceiveDriver, AbortFromBelowMapsItsCauseAndFreesTheAssociation)
{
    // Each lower cause with the library cause it becomes; 7 and 0 both give 1.
    struct { int32_t lower; int32_t cause; } map[] = {{5, 18}, {9, 2}, {14, 19}, {15, 16}, {7, 1}, {0, 1}};
    held_fd h(FD);
    for (auto m : map) {
        // The abort frees the association, so each pass adds it again.
        h.add_cluster(8, 20);
        h.hold_below_abort(20, m.lower);
        rbuf b(24);
        ASSERT_EQ(ubix_rcv(FD, b.p(), 24), 24) << m.lower;
        EXPECT_EQ(b.words(6), (std::vector<int32_t>{C_ABORT, 0, 8, 0, 164, m.cause}));
        EXPECT_EQ(find_libcl(h.d, 20), nullptr);
    }
    // With no association left, the abort is dropped and the receive returns 0 like any other
    // message.
    h.hold_below_abort(20, 9);  // its association is gone now
    rbuf b(24);
    EXPECT_EQ(ubix_rcv(FD, b.p(), 24), 0);
}

TEST(ReceiveDriver, AbortFromBelowIsHeldForALargerBuffer)
{
    held_fd h(FD);
    h.add_cluster(8, 20);
    h.hold_below_abort(20, 9);
    rbuf small(20);
    // A 20-octet buffer holds the header but not the 24-octet abort record: the header is already
    // written, yet the message and the association stay for the next call.
    EXPECT_EQ(ubix_rcv(FD, small.p(), 20), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(small.words(4), (std::vector<int32_t>{C_ABORT, 0, 8, 0}));
    EXPECT_TRUE(h.holding());
    EXPECT_NE(find_libcl(h.d, 20), nullptr);
    rbuf b(24);
    EXPECT_EQ(ubix_rcv(FD, b.p(), 24), 24);
    // Lower cause 9 becomes 2, as in the map above.
    EXPECT_EQ(b.at(5), 2);
}

TEST(ReceiveDriver, HeartbeatRequestOpensAnOddAssociation)
{
    held_fd h(FD);
    h.hold(55, 77, {0x02, 0x01, 0xB4});
    rbuf b(16);
    ASSERT_EQ(ubix_rcv(FD, b.p(), 16), 16);
    EXPECT_EQ(b.at(0), C_HB_REQ);
    EXPECT_EQ(b.at(1), C_REQUEST);
    const int32_t sao = b.at(2);
    // The association the driver opens gets an odd sao_id, and the new cluster is found both by
    // its aseid and by that sao_id.
    EXPECT_EQ(sao & 1, 1);
    cluster *c = find_libcl(h.d, 77);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(find_appcl(h.d, sao), c);

    // a second request for the same aseid before the answer
    h.hold(55, 77, {0x02, 0x01, 0xB4});
    rbuf again(16);
    // An association for aseid 77 already exists, so the second request is refused before any
    // header word is written and is then discarded.
    EXPECT_EQ(ubix_rcv(FD, again.p(), 16), -1);
    EXPECT_EQ(code(), C_SYSER);
    EXPECT_EQ(again.at(0), 0);  // refused before the capability is written
    EXPECT_FALSE(h.holding());
    EXPECT_EQ(find_libcl(h.d, 77), c);

    // the next one gets the next odd sao_id
    h.hold(55, 79, {});
    rbuf next(16);
    ASSERT_EQ(ubix_rcv(FD, next.p(), 16), 16);
    EXPECT_EQ(next.at(2), sao + 2);
}

TEST(ReceiveDriver, NegativeAcknowledgementsCarryTheCauseOfTheDataPart)
{
    struct {
        int32_t primitive;
        int32_t capability;
        bool freed;
    } rows[] = {{22, C_3PCC_CONF, false}, {26, C_3PTC_CONF, true}, {56, C_HB_CONF, true}, {83, 42, false}};
    for (auto r : rows) {
        for (bool with_cause : {true, false}) {
            held_fd h(FD);
            h.add_cluster(6, 30);
            h.hold(r.primitive, 30, with_cause ? cause_91 : bytes{0x02, 0x01, 0x8D});
            rbuf b(20);
            ASSERT_EQ(ubix_rcv(FD, b.p(), 20), 20) << r.primitive;
            // Word 4 is 15 when the data part carries the cause and 1 when it holds only its three
            // leading octets.
            EXPECT_EQ(b.words(5), (std::vector<int32_t>{r.capability, C_NEG_ACK, 6, 0, with_cause ? 15 : 1}));
            EXPECT_EQ(find_libcl(h.d, 30) == nullptr, r.freed) << r.primitive;
        }
    }
}

TEST(ReceiveDriver, RawCauseFlagGivesStandardAndValue)
{
    held_fd h(FD);
    h.add_cluster(6, 30);
    h.hold(22, 30, {0x02, 0x01, 0x8D, 0x40, 0x04, 0x08, 0x02, 0xE0, 0x91});
    // The global flag switches the cause word to its raw form, with the standard in the high 16
    // bits and the value in the low 16, here 3 and 0x11.
    raw_cause_flag = 1;
    rbuf b(20);
    ASSERT_EQ(ubix_rcv(FD, b.p(), 20), 20);
    // Cleared before the check, so later tests see the library form.
    raw_cause_flag = 0;
    EXPECT_EQ(b.at(4), (3 << 16) | 0x11);
}

TEST(ReceiveDriver, RouteEndWithoutContentHasCause25)
{
    for (const bytes &data : {no_content, bytes{0x02, 0x01, 0xB0}, bytes{}, cause_91}) {
        held_fd h(FD);
        h.add_cluster(6, 30);
        h.hold(63, 30, data);
        rbuf b(20);
        ASSERT_EQ(ubix_rcv(FD, b.p(), 20), 20);
        // Any data part without a cause, even an empty one, gives 25; the association is freed
        // each time.
        EXPECT_EQ(b.words(5), (std::vector<int32_t>{C_RT_END, C_REQUEST, 6, 0, data == cause_91 ? 15 : 25}));
        EXPECT_EQ(find_libcl(h.d, 30), nullptr);
    }
}

TEST(ReceiveDriver, RecordThatDoesNotFitIsHeldAndDeliveredFromTheSameData)
{
    held_fd h(FD);
    h.add_cluster(6, 30);
    h.hold(22, 30, cause_91);
    rbuf small(16);
    EXPECT_EQ(ubix_rcv(FD, small.p(), 16), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(small.words(4), (std::vector<int32_t>{C_3PCC_CONF, C_NEG_ACK, 6, 0}));
    EXPECT_TRUE(h.holding());
    // Overwrites the descriptor's buffer just past the held data part, so the second receive must
    // read only the data part's own length to get cause 15 again.
    std::memset(h.d->cbuf + cause_91.size(), 0x08, 16);  // stale octets past the data part
    rbuf b(20);
    ASSERT_EQ(ubix_rcv(FD, b.p(), 20), 20);
    EXPECT_EQ(b.at(4), 15);
    EXPECT_FALSE(h.holding());
}

TEST(ReceiveDriver, DriverWrittenRecords)
{
    struct {
        int32_t primitive;
        bytes data;
        int32_t pending;
        unsigned len;
        int result;
        std::vector<int32_t> words;  // from offset 16
        bool freed;
    } cases[] = {
        {69, cause_91, 0, 24, 24, {161, 15}, true},             // abort from the switch
        {72, cause_91, 7, 24, 24, {7, 15}, true},               // negative value query: the item
        {120, {}, 0, 20, 20, {UBIX_ABSENT}, false},             // no value
        {135, cause_91, 0, sizeof(cause_list_record), sizeof(cause_list_record), {15}, false},  // the list record
        {74, {}, 1, sizeof(cap37_conf_record), 16, {0, 0}, false},  // list without a list
    };
    for (auto &c : cases) {
        held_fd h(FD);
        h.add_cluster(6, 30, c.pending);
        h.hold(c.primitive, 30, c.data);
        rbuf b(c.len);
        ASSERT_EQ(ubix_rcv(FD, b.p(), c.len), c.result) << c.primitive;
        // Compares only the words the case lists, starting at offset 16.
        EXPECT_EQ(std::vector<int32_t>(b.w.begin() + 4, b.w.begin() + 4 + static_cast<long>(c.words.size())), c.words);
        EXPECT_EQ(find_libcl(h.d, 30) == nullptr, c.freed) << c.primitive;

        // The first pass may have freed the association, so it is added again before the
        // short-buffer pass.
        h.add_cluster(6, 30, c.pending);
        h.hold(c.primitive, 30, c.data);
        // Four octets less than the record fail with C_BADLNG, and even a row that frees its
        // association keeps it while the message stays held.
        rbuf small(c.len - 4);
        EXPECT_EQ(ubix_rcv(FD, small.p(), c.len - 4), -1) << c.primitive;
        EXPECT_EQ(code(), C_BADLNG);
        EXPECT_TRUE(h.holding());
        EXPECT_NE(find_libcl(h.d, 30), nullptr) << c.primitive;  // kept for the message held
    }
}

TEST(ReceiveDriver, ListConfirmationWithoutListMarksTheAssociation)
{
    held_fd h(FD);
    cluster *c = h.add_cluster(6, 30, 1);
    h.hold(115, 30, {});
    rbuf b(sizeof(cap37_conf_record));
    // The buffer must span the whole list-confirmation record, yet only the 16-octet header is
    // returned because the list is empty.
    ASSERT_EQ(ubix_rcv(FD, b.p(), b.len), 16);
    EXPECT_EQ(b.words(6), (std::vector<int32_t>{64, C_POS_ACK, 6, 0, 0, 0}));
    EXPECT_EQ(find_libcl(h.d, 30), c);
    // Pending 1 on entry becomes 63 after a confirmation without a list.
    EXPECT_EQ(c->pending, 63);
}

TEST(ReceiveDriver, SkipToElements)
{
    struct { bytes data; long at; } cases[] = {
        {{0x02, 0x01, 0x8D, 0x40, 0x04, 0x08}, 5},
        {{0x02, 0x01, 0x8D, 0x40, 0x04, 0x96, 0x08}, 6},
        {{0x30, 0x81, 0x20, 0x02, 0x01, 0x8D, 0x40, 0x82, 0x01, 0x00, 0x96, 0x49}, 11},
        {{0x30, 0x05, 0x02, 0x01, 0x8D, 0x40, 0x81, 0x80, 0x49}, 8},
        {{0x02, 0x01, 0x8D}, 3},          // no content: at the end
        {{0x02, 0x01, 0x8D, 0x40, 0x82}, 5},  // length field cut short
        {{}, 0},
    };
    for (auto &c : cases) {
        const uint8_t *end = c.data.data() + c.data.size();
        // skip_to_ies returns where the elements begin, and the offset from the start is compared;
        // a data part with no content, with a cut length field or with no octets gives its end.
        EXPECT_EQ(skip_to_ies(c.data.data(), end) - c.data.data(), c.at) << c.data.size();
    }
}
