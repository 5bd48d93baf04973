// The acknowledgement decoders (and the switch's requests of C_3PCE and of
// capabilities 72, 73 and 83), called directly on data parts: the fields of
// each record, the entries of the lists in the order the wire fills them,
// the counts taken before the array, the malformed messages (also in a
// buffer past 2 GiB) and the records that do not fit.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "codec/receive/acks/cap85_acks.h"
#include "codec/receive/acks/cause_list.h"
#include "codec/receive/acks/fixed_acks.h"
#include "codec/receive/acks/list_acks.h"
#include "support/big_buffer.h"
#include "support/direct_decode.h"

namespace {

using words = std::vector<int32_t>;

// The six words a malformed message leaves at the start of the caller buffer. Six int32 words make
// 24 octets, which is why every abort check below expects n == 24.
const words abort_words = {C_ABORT, C_REQUEST, DIRECT_SAO, 0, 164, 6};

// Reads the i-th E of an array with memcpy, so the read does not depend on the array being aligned
// for E. The offset is i * sizeof(E), computed in size_t. With i == 0 it also reads a single field
// at a byte offset, as the count and entries pointer are read below.
template <class E> E entry(const void *entries, int i)
{
    E e;
    std::memcpy(&e, static_cast<const uint8_t *>(entries) + static_cast<std::size_t>(i) * sizeof(E), sizeof e);
    return e;
}

// Address just past the record's fixed part, where the decoder puts its first copy. An entries
// pointer equal to it shows the array was the first thing claimed.
const uint8_t *heap_start(const direct_record &g, std::size_t fixed)
{
    return g.mem.get() + fixed;
}

// An integer in element 0x4d, the form of the capability 85 status. The table below shows 37
// reading as 200 and 36 reading as UBIX_ABSENT.
bytes integer4d(uint32_t v)
{
    return element(0x4d, groups(v));
}

} // namespace

TEST(Acks, ThreePartyTransferWithoutNumbers)
{
    // With no numbers the count is 0, but entries still points at the heap start rather than being
    // null. The three value octets of the 0x7c add exactly 3 to n.
    for (bool with_7c : {false, true}) {
        const bytes d = with_7c ? data_part({element(0x7c, {1, 2, 3})}) : data_part({});
        direct_record g;
        ASSERT_TRUE(decode_exactly(rcv_3ptc_conf, d, &g)) << with_7c;
        const auto &r = g.as<c3ptc_conf_record>();
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.entries), heap_start(g, sizeof r));
        EXPECT_EQ(g.n, static_cast<int>(sizeof r) + (with_7c ? 3 : 0));
    }
}

TEST(Acks, PartiesAndNumbersAreFilledLastToFirst)
{
    // three numbers and three parties: entry 0 holds the third number with
    // the third party, entry 2 the first with the first
    const bytes numbers = cat({number(0x0c, "111"), number(0x0c, "222"), element(0x0c, {0x81})});
    const bytes parties = cat({party(1), party(2), party(3)});
    // The record types differ, so the count and the entries pointer are located by offset, letting
    // one loop check all three decoders.
    struct {
        const char *what;
        rcv_decoder dec;
        bytes data;
        std::size_t count_at, entries_at;
    } cases[] = {
        {"C_3PTC_CONF", rcv_3ptc_conf, data_part({numbers, parties, element(0x7c, {9})}),
         offsetof(c3ptc_conf_record, count), offsetof(c3ptc_conf_record, entries)},
        {"capability 60", rcv_cap60_conf, data_part({numbers, parties}), offsetof(cap60_conf_record, count),
         offsetof(cap60_conf_record, entries)},
        {"capability 58", rcv_cap58_conf, data_part({numbers, call_id({4, 5}), parties, element(0x7c, {9})}),
         offsetof(cap58_conf_record, count), offsetof(cap58_conf_record, entries)},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        direct_record g;
        ASSERT_TRUE(decode_exactly(c.dec, c.data, &g));
        // The count is read as an int32 at its offset, and the entries pointer is read as a
        // pointer-sized value at its own offset.
        EXPECT_EQ(entry<int32_t>(g.mem.get() + c.count_at, 0), 3);
        const auto *entries = entry<const uint8_t *>(g.mem.get() + c.entries_at, 0);
        ASSERT_TRUE(g.inside(entries));
        // The third number element holds only the octet 0x81 and no digits, so entry 0 (filled
        // from the last number) has empty text.
        const std::string digits[] = {"", "222", "111"};
        for (int i = 0; i < 3; ++i) {
            const auto e = entry<party_number_entry>(entries, i);
            EXPECT_EQ(g.text(e.number.digits), digits[i]) << i;
            // Parties are paired in the same reversed order: entry 0 has party 3, and entry 2 has
            // party 1.
            EXPECT_EQ(e.party.value, 3 - i) << i;
            EXPECT_EQ(e.party.count, 1) << i;
            EXPECT_EQ(e.reserved, 0);
        }
    }
    // The loop only saw the shared fields, so capability 58 is decoded again to check its call
    // identity and its 0x7c run.
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_cap58_conf, cases[2].data, &g));
    const auto &r58 = g.as<cap58_conf_record>();
    EXPECT_EQ(g.octets(r58.call_id.octets, r58.call_id.count), std::string("\x04\x05"));
    // The run's count is the number of value octets: the one octet 9 gives 1.
    EXPECT_EQ(r58.run7c.count, 1);
    ASSERT_TRUE(decode_exactly(rcv_3ptc_conf, cases[0].data, &g));
    EXPECT_EQ(g.as<c3ptc_conf_record>().run7c.count, 1);
}

TEST(Acks, ThreePartyMeetingEntries)
{
    // numbers "####1", "###2", "####3"; two 0x0a elements: they go to the
    // "####" entries in message order; the "###" entry gets the fixed
    // defaults even though a 0x0a follows
    const bytes d = data_part({number(0x0c, "####1"), number(0x0c, "###2"), number(0x0c, "####3"), call_id({8}),
                               two_texts("a", "b"), two_texts("c", "d"), two_texts("e", "f"), counted(1, 10),
                               counted(2, 20), counted(3, 30), party(1), party(2), party(3), element(0x7c, {5})});
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_3pm_conf, d, &g));
    const auto &r = g.as<c3pm_conf_record>();
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.entries), heap_start(g, sizeof r));
    EXPECT_EQ(g.octets(r.call_id.octets, r.call_id.count), std::string("\x08"));
    EXPECT_EQ(r.run7c.count, 1);
    // Entries are filled last to first, so e2 comes from the first number in the message and e0
    // from the third.
    const auto e0 = entry<number_entry>(r.entries, 0);
    const auto e1 = entry<number_entry>(r.entries, 1);
    const auto e2 = entry<number_entry>(r.entries, 2);
    EXPECT_EQ(g.text(e2.number.digits), "####1");
    EXPECT_EQ(g.text(e1.number.digits), "###2");
    EXPECT_EQ(g.text(e0.number.digits), "####3");
    EXPECT_EQ(g.octets(e2.texts.text1, e2.texts.count1), "a");
    EXPECT_EQ(g.octets(e0.texts.text1, e0.texts.count1), "c");
    // The "###" entry keeps the defaults: null text pointers, UBIX_ABSENT counts and a zero value.
    EXPECT_EQ(e1.texts.text1, nullptr);
    EXPECT_EQ(e1.texts.text2, nullptr);
    EXPECT_EQ(e1.texts.count1, UBIX_ABSENT);
    EXPECT_EQ(e1.texts.count2, UBIX_ABSENT);
    EXPECT_EQ(e1.texts.value, 0);
    EXPECT_EQ(e2.counted.value, 10);
    EXPECT_EQ(e0.counted.value, 30);
    EXPECT_EQ(e2.counted.code, 1);
    EXPECT_EQ(e2.party.value, 1);
    EXPECT_EQ(e0.party.value, 3);
    EXPECT_EQ(e1.reserved1 | e1.reserved2 | e1.reserved3, 0);
}

TEST(Acks, ThreePartyMeetingWithoutNumbersAndShortBuffers)
{
    const bytes d = data_part({call_id({1, 2}), element(0x7c, {3})});
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_3pm_conf, d, &g));
    EXPECT_EQ(g.as<c3pm_conf_record>().count, 0);
    // Without numbers, the heap holds only the 2 call-identity octets and the 1 octet of the 0x7c,
    // so n = sizeof record + 2 + 1.
    EXPECT_EQ(g.n, static_cast<int>(sizeof(c3pm_conf_record)) + 2 + 1);
    // A 40-octet caller buffer is too short for this message, and the decoder unwinds with
    // C_BADLNG instead of writing a partial record.
    EXPECT_EQ(direct_decode(rcv_3pm_conf, d, 40).code, C_BADLNG);
    // the array is claimed before any copy: two entries that do not fit
    const bytes two = data_part({number(0x0c, "1"), number(0x0c, "2"), call_id({1}), counted(1, 1), counted(1, 1),
                                 party(1), party(2)});
    // The buffer holds the fixed record and one number_entry, one entry fewer than the two numbers
    // demand.
    EXPECT_EQ(direct_decode(rcv_3pm_conf, two, sizeof(c3pm_conf_record) + sizeof(number_entry)).code, C_BADLNG);
}

TEST(Acks, ListsOfCapabilities37And64)
{
    // Entries are filled last to first, so e1 holds the first call identity (one octet) and party
    // 11, and e0 holds the second (two octets) and party 22.
    const bytes d = data_part({call_id({1}), call_id({2, 2}), party(11), party(22), event_type(7), event_type(2)});
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_cap37_conf, d, &g));
    const auto &r = g.as<cap37_conf_record>();
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.entries), heap_start(g, sizeof r));
    const auto e0 = entry<cap37_entry>(r.entries, 0);
    const auto e1 = entry<cap37_entry>(r.entries, 1);
    EXPECT_EQ(e1.call_id.count, 1);
    EXPECT_EQ(e0.call_id.count, 2);
    EXPECT_EQ(e1.party.value, 11);
    EXPECT_EQ(e0.party.value, 22);
    EXPECT_EQ(e1.event_kind, 3);  // event type 7
    EXPECT_EQ(e0.event_kind, 7);  // event type 2
    EXPECT_EQ(e0.reserved1 | e0.reserved2 | e0.reserved3, 0);
}

TEST(Acks, FixedFieldRecords)
{
    direct_record g;
    // One record g is reused for each decode below. The "55" is the heap's only text, and the
    // single 0x7c octet gives run7c.count 1.
    ASSERT_TRUE(decode_exactly(rcv_3pmc_conf, data_part({number(0x0c, "55"), call_id({1}), party(7), element(0x7c, {2})}), &g));
    const auto &m = g.as<c3pmc_conf_record>();
    EXPECT_EQ(g.text(m.number.digits), "55");
    EXPECT_EQ(m.call_id.count, 1);
    EXPECT_EQ(m.party.value, 7);
    EXPECT_EQ(m.run7c.count, 1);

    // Without the number and party elements, digits stays null and party.count stays 0.
    ASSERT_TRUE(decode_exactly(rcv_3pmc_conf, data_part({call_id({1})}), &g));
    EXPECT_EQ(g.as<c3pmc_conf_record>().number.digits, nullptr);
    EXPECT_EQ(g.as<c3pmc_conf_record>().party.count, 0);

    ASSERT_TRUE(decode_exactly(rcv_cap40_conf, data_part({call_id({1, 2}), party(3), element(0x7c, {4})}), &g));
    EXPECT_EQ(g.as<cap40_conf_record>().call_id.count, 2);
    EXPECT_EQ(g.as<cap40_conf_record>().party.value, 3);
    EXPECT_EQ(g.as<cap40_conf_record>().run7c.count, 1);

    // Cause octet 0x11 reads as 15. When no cause element is present, the field is UBIX_ABSENT.
    ASSERT_TRUE(decode_exactly(rcv_3pce, data_part({cause(0x11), call_id({1})}), &g));
    EXPECT_EQ(g.as<c3pce_record>().cause, 15);
    EXPECT_EQ(g.as<c3pce_record>().call_id.count, 1);
    ASSERT_TRUE(decode_exactly(rcv_3pce, data_part({call_id({1})}), &g));
    EXPECT_EQ(g.as<c3pce_record>().cause, UBIX_ABSENT);

    ASSERT_TRUE(decode_exactly(rcv_cap72, data_part({cause(0x11), call_id({1, 2, 3})}), &g));
    EXPECT_EQ(g.as<cap72_record>().cause, 15);
    EXPECT_EQ(g.octets(g.as<cap72_record>().call_id.octets, 3), std::string("\x01\x02\x03"));
    // The record's used space ends at area, and only the three call-identity octets follow it.
    EXPECT_EQ(g.n, static_cast<int>(offsetof(cap72_record, area)) + 3);

    ASSERT_TRUE(decode_exactly(rcv_cap73, data_part({text_item(19, "node")}), &g));
    EXPECT_EQ(g.text(g.as<cap73_record>().item19_text), "node");
    // The text "node" takes 5 octets behind area: its 4 characters and a terminating zero.
    EXPECT_EQ(g.n, static_cast<int>(offsetof(cap73_record, area)) + 5);
}

TEST(Acks, MalformedMessagesBecomeTheAbortRecord)
{
    struct {
        const char *what;
        rcv_decoder dec;
        bytes data;
    } cases[] = {
        {"C_3PTC_CONF, an entry without its party", rcv_3ptc_conf, data_part({number(0x0c, "1"), number(0x0c, "2"), party(1)})},
        {"capability 58 without 0x10", rcv_cap58_conf, data_part({number(0x0c, "1"), party(1)})},
        {"C_3PM_CONF without 0x10", rcv_3pm_conf, data_part({element(0x7c, {1})})},
        {"C_3PM_CONF, an entry without its 0x17", rcv_3pm_conf, data_part({number(0x0c, "1"), call_id({1}), party(1)})},
        {"a counted number cut by the end", rcv_cap60_conf, data_part({number(0x0c, "1"), bytes{0x0c, 0x09, 0x91}})},
        {"capability 64, an entry without 0x47", rcv_cap37_conf,
         data_part({call_id({1}), call_id({2}), party(1), party(2), event_type(7)})},
        {"C_3PMC_CONF without 0x10", rcv_3pmc_conf, data_part({number(0x0c, "1")})},
        {"capability 40 without 0x10", rcv_cap40_conf, data_part({party(1)})},
        {"C_3PCE without 0x10", rcv_3pce, data_part({cause(0x11)})},
        {"capability 72 with the call identity before the cause", rcv_cap72, data_part({call_id({1}), cause(0x11)})},
        {"capability 73 with item 18", rcv_cap73, data_part({text_item(18, "x")})},
        {"cause list with items 1 and 2", rcv_cause_list,
         data_part({cause(0x11), cause(0x10), text_item(1, "a"), text_item(2, "b")})},
        {"cause list without its texts", rcv_cause_list, data_part({cause(0x11)})},
        {"C_RF_CONF with a 0x49 the reader refuses", rcv_rf_conf, data_part({element(0x49, {0x30, 0x81})})},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each message is decoded into 2200 octets. The result is code 0 with the 24-octet abort
        // record, not an error code.
        const direct_record g = direct_decode(c.dec, c.data, 2200);
        ASSERT_EQ(g.code, 0);
        EXPECT_EQ(g.n, 24);
        EXPECT_EQ(g.words(6), abort_words);
        // Twenty-three octets, one short of the abort record, unwind with C_BADLNG.
        EXPECT_EQ(direct_decode(c.dec, c.data, 23).code, C_BADLNG);
    }
}

TEST(Acks, MalformedKeepsWhatWasDecodedBeforeIt)
{
    // the number is decoded before the missing call identity is noticed:
    // its pointer, type, plan and text stay behind the abort record
    const bytes d = data_part({number(0x0c, "77", 0xA3)});
    const direct_record g = direct_decode(rcv_3pmc_conf, d, 2200);
    ASSERT_EQ(g.code, 0);
    EXPECT_EQ(g.n, 24);
    EXPECT_EQ(g.words(6), abort_words);
    const auto &r = g.as<c3pmc_conf_record>();
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.number.digits), heap_start(g, sizeof r));
    EXPECT_EQ(g.text(r.number.digits), "77");
    // The number's first octet 0xA3 is read as type 2 and plan 3, and the decoded fields stay in
    // place under the abort header.
    EXPECT_EQ(r.number.type, 2);
    EXPECT_EQ(r.number.plan, 3);

    // too short for the abort record: C_BADLNG, and the status word that
    // the driver wrote at 16 is still there
    const int32_t absent = UBIX_ABSENT;
    // The 20-octet buffer holds five words, fewer than the abort record's six. The four abort
    // header words are written, the fifth still holds the status passed in, and the result is
    // C_BADLNG.
    const direct_record s = direct_decode(rcv_cap85_conf, data_part({item(48, 5)}), 20, &absent);
    EXPECT_EQ(s.code, C_BADLNG);
    EXPECT_EQ(s.words(5), (words{C_ABORT, C_REQUEST, DIRECT_SAO, 0, UBIX_ABSENT}));
}

TEST(Acks, MalformedInABufferPastTwoGibibytes)
{
    // The abort record lands at the buffer's start, and n is its size even though the buffer's
    // length exceeds what an int counts.
    in_big_buffer(rcv_3pce, data_part({cause(0x11)}), [](const uint8_t *buf, std::size_t, int n) {
        EXPECT_EQ(n, static_cast<int>(sizeof(abort_record)));
        words w(6);
        std::memcpy(w.data(), buf, sizeof(int32_t) * w.size());
        EXPECT_EQ(w, abort_words);
    });
}

TEST(Acks, CauseLists)
{
    // nothing received: count 0 and a null pointer
    direct_record g = direct_decode(rcv_cause_list, {}, sizeof(cause_list_record));
    EXPECT_EQ(g.n, static_cast<int>(offsetof(cause_list_record, area)));
    EXPECT_EQ(g.as<cause_list_record>().count, 0);
    EXPECT_EQ(g.as<cause_list_record>().entries, nullptr);
    // no cause element: the same
    g = direct_decode(rcv_cause_list, data_part({text_item(1, "a")}), sizeof(cause_list_record));
    EXPECT_EQ(g.n, static_cast<int>(offsetof(cause_list_record, area)));
    EXPECT_EQ(g.as<cause_list_record>().entries, nullptr);

    // Unlike the other lists, cause entries keep message order: the first item 1 text goes with
    // the first cause.
    const bytes d = data_part({cause(0x11), cause(0x10), text_item(1, "first"), text_item(1, "second")});
    ASSERT_TRUE(decode_exactly(rcv_cause_list, d, &g));
    const auto &r = g.as<cause_list_record>();
    ASSERT_EQ(r.count, 2);
    // Here the heap begins at area, not at sizeof the record.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.entries), heap_start(g, offsetof(cause_list_record, area)));
    EXPECT_EQ(entry<cause_entry>(r.entries, 0).cause, 15);  // in message order
    EXPECT_EQ(g.text(entry<cause_entry>(r.entries, 0).item1_text), "first");
    EXPECT_EQ(g.text(entry<cause_entry>(r.entries, 1).item1_text), "second");
    EXPECT_NE(entry<cause_entry>(r.entries, 1).cause, 15);

    // an item 1 or 19 without a value carries no text: a null pointer
    g = direct_decode(rcv_cause_list, data_part({cause(0x11), element(0x49, {0x81})}), sizeof(cause_list_record));
    ASSERT_EQ(g.as<cause_list_record>().count, 1);
    EXPECT_EQ(entry<cause_entry>(g.as<cause_list_record>().entries, 0).item1_text, nullptr);
    g = direct_decode(rcv_cap73, data_part({element(0x49, {0x93})}), sizeof(cap73_record));
    // No text is copied, so n stays at area.
    EXPECT_EQ(g.n, static_cast<int>(offsetof(cap73_record, area)));
    EXPECT_EQ(g.as<cap73_record>().item19_text, nullptr);
}

TEST(Acks, RouteFeatureConfirmation)
{
    struct {
        const char *what;
        bytes data;
        int32_t value;
    } cases[] = {
        {"no element 0x49", data_part({}), 0},
        {"an integer item", data_part({item(48, 5), item(48, 6)}), 5},
        {"a text item", data_part({text_item(1, "abc")}), 0},
        // an element without value octets holds 0x80000000, item 19 0
        {"an integer item without value octets", bytes{0x02, 0x01, 0xB6, 0x40, 0x03, 0x49, 0x01, 0x86}, UBIX_ABSENT},
        {"a text item without value octets", data_part({element(0x49, {0x81})}), UBIX_ABSENT},
        {"item 19 without value octets", data_part({element(0x49, {0x93})}), 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is exactly one record long. Every case, including the empty and text ones,
        // gives n == 20.
        const direct_record g = direct_decode(rcv_rf_conf, c.data, sizeof(rf_conf_record));
        ASSERT_EQ(g.code, 0);
        EXPECT_EQ(g.n, 20);
        EXPECT_EQ(g.as<rf_conf_record>().value, c.value);
    }
}

TEST(Acks, Capability85StatusAndConfirmation)
{
    struct {
        bytes data;
        int32_t status;
    } statuses[] = {
        {data_part({integer4d(37)}), 200},
        {data_part({integer4d(36)}), UBIX_ABSENT},
        {data_part({item(48, 5)}), UBIX_ABSENT},
        {data_part({element(0x4d, {0x25})}), UBIX_ABSENT},  // the integer does not end in the element
        {{}, UBIX_ABSENT},
    };
    for (auto &s : statuses) {
        const std::vector<uint8_t> d(s.data);
        // The status reader takes a plain octet range. Only the integer 37 case yields 200, and
        // the empty range yields UBIX_ABSENT.
        EXPECT_EQ(rcv_status_ie(d.data(), d.data() + d.size()), s.status);
    }

    const int32_t ok = 200;
    const bytes d = data_part({integer4d(37), item(48, 5)});
    // The status comes in through the pointer and is stored with item 48. The record fills its
    // buffer exactly, so one octet less gives C_BADLNG.
    direct_record g = direct_decode(rcv_cap85_conf, d, sizeof(cap85_conf_record), &ok);
    ASSERT_EQ(g.code, 0);
    EXPECT_EQ(g.n, static_cast<int>(sizeof(cap85_conf_record)));
    EXPECT_EQ(g.as<cap85_conf_record>().status, 200);
    EXPECT_EQ(g.as<cap85_conf_record>().item48, 5);
    EXPECT_EQ(direct_decode(rcv_cap85_conf, d, sizeof(cap85_conf_record) - 1, &ok).code, C_BADLNG);

    const int32_t absent = UBIX_ABSENT;
    // An absent status turns the message into the abort record even though item 48 is present.
    g = direct_decode(rcv_cap85_conf, data_part({item(48, 5)}), sizeof(cap85_conf_record), &absent);
    EXPECT_EQ(g.n, 24);
    EXPECT_EQ(g.words(6), abort_words);
    // With a good status but item 47 in place of item 48, the message also becomes the abort
    // record.
    g = direct_decode(rcv_cap85_conf, data_part({integer4d(37), item(47, 5)}), sizeof(cap85_conf_record), &ok);
    EXPECT_EQ(g.n, 24);
    EXPECT_EQ(g.words(6), abort_words);
}
