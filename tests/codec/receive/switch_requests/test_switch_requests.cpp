// The decoders of the route request and of the requests of capabilities 70
// and 81, called directly on data parts: every field of the record, the
// reading order, the malformed messages (the abort record) and the records
// that do not fit (C_BADLNG before anything else).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "codec/receive/switch_requests/switch_requests.h"
#include "support/direct_decode.h"

namespace {

using words = std::vector<int32_t>;

// The first six 32-bit words of the abort record that every malformed case must produce: C_ABORT,
// C_REQUEST and DIRECT_SAO, then 0, 164 and 6 as the decoder writes them.
const words abort_words = {C_ABORT, C_REQUEST, DIRECT_SAO, 0, 164, 6};

// Builds an element 0x7e whose value starts with the discriminator octet, followed by the octets;
// the decoder reports the discriminator on its own, and its length counts only the octets.
bytes user_user(uint8_t discriminator, const std::string &octets)
{
    return element(0x7e, cat({{discriminator}, bytes(octets.begin(), octets.end())}));
}
// Same layout as user_user but under element 0x57, which the capability decoders report as data57.
bytes user_data(uint8_t discriminator, const std::string &octets)
{
    return element(0x57, cat({{discriminator}, bytes(octets.begin(), octets.end())}));
}
// The two leading octets 0x85 and 0x43 are the ones RouteRequestFields reads back as code 5,
// indicator 2 and subfield 3, ahead of the text.
bytes prefixed(const std::string &text)
{
    return element(0x02, cat({{0x85, 0x43}, bytes(text.begin(), text.end())}));
}

// A route request with every element, in the order the switch sends them.
bytes full_route_request()
{
    // The order matters: each read searches forward from the previous element, so an element
    // placed earlier than its turn would not be found.
    return data_part({call_id({1, 2}), number(0x6c, "100"), number(0x70, "200"), number(0x74, "300"),
                      user_user(4, "uu"), element(0x01, {0xAA, 0xBB}), prefixed("px"), two_texts("ab", "cd"),
                      element(0x48, {0x85}), text_item(12, "T12"), display("Hi"), element(0x7c, {7, 8, 9})});
}

} // namespace

TEST(SwitchRequests, RouteRequestFields)
{
    direct_record g;
    // decode_exactly must succeed for the route decoder on this data part, leaving the decoded
    // record in g.
    ASSERT_TRUE(decode_exactly(rcv_rt_req, full_route_request(), &g));
    const auto &r = g.as<rt_req_record>();
    // Raw octets are compared as a sized std::string, because call identities and runs are not
    // terminated texts.
    EXPECT_EQ(g.octets(r.call_id.octets, r.call_id.count), std::string("\x01\x02"));
    EXPECT_EQ(g.text(r.number6c.digits), "100");
    EXPECT_EQ(g.text(r.number70.digits), "200");
    // number() yields type 1 and plan 1 for the 0x70 element, and the decoder must carry them into
    // the record.
    EXPECT_EQ(r.number70.type, 1);
    EXPECT_EQ(r.number70.plan, 1);
    EXPECT_EQ(g.text(r.number74.digits), "300");
    EXPECT_EQ(r.data7e.discriminator, 4);
    // Length 2 is "uu" alone; the discriminator octet is not counted.
    EXPECT_EQ(r.data7e.length, 2);
    EXPECT_EQ(g.text(r.data7e.octets), "uu");
    EXPECT_EQ(g.octets(r.run01.octets, r.run01.count), std::string("\xAA\xBB"));
    EXPECT_EQ(r.prefixed.code, 5);
    EXPECT_EQ(r.prefixed.indicator, 2);
    EXPECT_EQ(r.prefixed.subfield, 3);
    EXPECT_EQ(g.text(r.prefixed.text), "px");
    EXPECT_EQ(g.octets(r.texts.text1, r.texts.count1), "ab");
    EXPECT_EQ(g.octets(r.texts.text2, r.texts.count2), "cd");
    EXPECT_EQ(r.octet48.value, 0x85);
    EXPECT_EQ(g.text(r.item12_text), "T12");
    EXPECT_EQ(g.text(r.display.text), "Hi");
    // The wide copy of the display must lie inside the record's memory, on a 4-octet boundary, and
    // hold the same characters widened to UTF-16.
    ASSERT_TRUE(g.inside(r.display_wide));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.display_wide) % 4, 0u);
    EXPECT_EQ(wide(r.display_wide), u"Hi");
    EXPECT_EQ(g.octets(r.run7c.octets, r.run7c.count), std::string("\x07\x08\x09"));
    // The reserved words must come out zeroed, not left as buffer contents.
    EXPECT_EQ(r.reserved1, 0);
    EXPECT_EQ(r.reserved2, 0);
    EXPECT_EQ(r.reserved3, 0);
    // Variable parts live in the heap behind the fixed record, so the first one, the call
    // identity, starts at or after sizeof(rt_req_record).
    EXPECT_TRUE(g.inside(r.call_id.octets) && r.call_id.octets >= g.mem.get() + sizeof(rt_req_record));
}

TEST(SwitchRequests, RouteRequestWithoutOptionalElements)
{
    // no 0x10, no 0x02, no 0x7b: their defaults; the element 0x74 before
    // the 0x70 is not found (each read searches on from the last)
    const bytes d = data_part({number(0x74, "300"), number(0x70, "200"), text_item(12, "T")});
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_rt_req, d, &g));
    const auto &r = g.as<rt_req_record>();
    // Absent pointer fields are null with a zero count; absent numeric fields are UBIX_ABSENT.
    EXPECT_EQ(r.call_id.octets, nullptr);
    EXPECT_EQ(r.call_id.count, 0);
    EXPECT_EQ(r.number6c.digits, nullptr);
    EXPECT_EQ(g.text(r.number70.digits), "200");
    EXPECT_EQ(r.number74.digits, nullptr);
    EXPECT_EQ(r.prefixed.length, UBIX_ABSENT);
    EXPECT_EQ(r.prefixed.code, UBIX_ABSENT);
    // indicator and subfield default to 0, unlike length and code, which are UBIX_ABSENT.
    EXPECT_EQ(r.prefixed.indicator, 0);
    EXPECT_EQ(r.prefixed.subfield, 0);
    EXPECT_EQ(r.prefixed.text, nullptr);
    EXPECT_EQ(r.display.mode, UBIX_ABSENT);
    EXPECT_EQ(r.display.param3, UBIX_ABSENT);
    EXPECT_EQ(r.display.text, nullptr);
    EXPECT_EQ(r.display_wide, nullptr);
    EXPECT_EQ(r.texts.count1, UBIX_ABSENT);
    EXPECT_EQ(r.data7e.discriminator, UBIX_ABSENT);
    // The heap holds only "200" plus its terminator (4 octets) and "T" plus its terminator (2).
    // The skipped 0x74 adds nothing.
    EXPECT_EQ(g.n, static_cast<int>(sizeof(rt_req_record)) + 4 + 2);
}

TEST(SwitchRequests, MalformedRequestsBecomeTheAbortRecord)
{
    // Each case names the decoder, the data part and the size of that decoder's fixed record,
    // which is used to probe a buffer one octet too small.
    struct {
        const char *what;
        rcv_decoder dec;
        bytes data;
        std::size_t fixed;
    } cases[] = {
        {"route request without 0x70", rcv_rt_req, data_part({call_id({1}), text_item(12, "T")}), sizeof(rt_req_record)},
        {"route request whose 0x49 is item 11", rcv_rt_req, data_part({number(0x70, "2"), text_item(11, "T"), text_item(12, "T")}),
         sizeof(rt_req_record)},
        {"route request with a 0x70 without digits", rcv_rt_req, data_part({element(0x70, {0x91}), text_item(12, "T")}),
         sizeof(rt_req_record)},
        {"route request whose 0x7b is cut", rcv_rt_req,
         data_part({number(0x70, "2"), text_item(12, "T"), element(0x7b, {0x80, 0x80})}), sizeof(rt_req_record)},
        {"capability 70 without item 12", rcv_cap70, data_part({call_id({1}), number(0x70, "2"), code_int(0, 0)}),
         sizeof(cap70_record)},
        {"capability 70 without 0x10", rcv_cap70,
         data_part({number(0x70, "2"), code_int(0, 0), text_item(12, "T")}), sizeof(cap70_record)},
        {"capability 81 with item 1 but without item 40", rcv_cap81,
         data_part({call_id({1}), text_item(1, "P"), text_item(12, "T")}), sizeof(cap81_record)},
        {"capability 81 without item 12", rcv_cap81, data_part({call_id({1}), item(55, 1), item(56, 2)}),
         sizeof(cap81_record)},
        {"capability 81 with item 55 of 0", rcv_cap81,
         data_part({call_id({1}), text_item(12, "T"), item(55, 0), item(56, 2)}), sizeof(cap81_record)},
    };
    // SCOPED_TRACE labels any failure with the case's description.
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // With a 512-octet buffer, a malformed message still decodes with code 0, as a 24-octet
        // record of six 32-bit words.
        const direct_record g = direct_decode(c.dec, c.data, 512);
        ASSERT_EQ(g.code, 0);
        EXPECT_EQ(g.n, 24);
        EXPECT_EQ(g.words(6), abort_words);
        // a buffer short of the fixed part: C_BADLNG, malformed or not
        EXPECT_EQ(direct_decode(c.dec, c.data, c.fixed - 1).code, C_BADLNG);
    }
}

// A capability 70 request carrying every element, in the order the decoder reads them.
TEST(SwitchRequests, Capability70Fields)
{
    const bytes d = data_part({call_id({5}), number(0x6c, "61"), number(0x70, "70"), user_user(1, "u"),
                               prefixed("p"), two_texts("a", "b"), code_int(0, 1), code_int(3, 5), code_int(9, 6),
                               text_item(1, "A"), text_item(12, "T"), item(40, 1), item(41, 2), item(42, 3),
                               item(57, 4), user_data(2, "ud"), element(0x7c, {3})});
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_cap70, d, &g));
    // Capability 70 keeps all its fields in a code_entry_body.
    const code_entry_body &b = g.as<cap70_record>().body;
    EXPECT_EQ(g.octets(b.call_id.octets, b.call_id.count), std::string("\x05"));
    EXPECT_EQ(g.text(b.number6c.digits), "61");
    EXPECT_EQ(g.text(b.number70.digits), "70");
    EXPECT_EQ(g.text(b.data7e.octets), "u");
    EXPECT_EQ(g.text(b.prefixed.text), "p");
    EXPECT_EQ(b.texts.count1, 1);
    EXPECT_EQ(g.text(b.item12_text), "T");
    // code_int(0, 1) carries the entry count; the later code_int(3, 5) and code_int(9, 6) fill
    // that single entry's code3 and code9.
    EXPECT_EQ(b.count, 1);
    ASSERT_TRUE(g.inside(b.entries));
    // The entries array is placed in the heap behind the fixed record.
    EXPECT_GE(reinterpret_cast<const uint8_t *>(b.entries), g.mem.get() + sizeof(cap70_record));
    code_entry e;
    // memcpy reads the entry without assuming its heap address suits code_entry's alignment.
    std::memcpy(&e, b.entries, sizeof e);
    EXPECT_EQ(e.code3, 5);
    EXPECT_EQ(e.code9, 6);
    // Codes and items that were not sent stay UBIX_ABSENT inside the entry.
    EXPECT_EQ(e.code10, UBIX_ABSENT);
    EXPECT_EQ(g.text(e.item1_text), "A");
    EXPECT_EQ(e.item40, 1);
    EXPECT_EQ(e.item41, 2);
    EXPECT_EQ(e.item42, 3);
    EXPECT_EQ(e.item57, 4);
    EXPECT_EQ(e.item58, UBIX_ABSENT);
    EXPECT_EQ(b.data57.discriminator, 2);
    EXPECT_EQ(g.text(b.data57.octets), "ud");
    EXPECT_EQ(g.octets(b.run7c.octets, b.run7c.count), std::string("\x03"));
}

// A count of 0 or one that reads as negative decodes without error and without an entries array.
TEST(SwitchRequests, Capability70CountsThatAreNotPositive)
{
    // the count word keeps what came; no array; item 12 is still required
    for (uint32_t n : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(n);
        const bytes d = data_part({call_id({5}), number(0x70, "70"), code_int(0, n), text_item(12, "T")});
        direct_record g;
        ASSERT_TRUE(decode_exactly(rcv_cap70, d, &g));
        const code_entry_body &b = g.as<cap70_record>().body;
        // 0xFFFFFFFF is kept as the signed word -1, exactly as it arrived.
        EXPECT_EQ(b.count, static_cast<int32_t>(n));
        EXPECT_EQ(b.entries, nullptr);
        EXPECT_EQ(g.text(b.item12_text), "T");
    }
    // a count the rest of the data part cannot carry is malformed, never a
    // claim that no buffer could satisfy (the message would stay held)
    const bytes huge = data_part({call_id({5}), number(0x70, "70"), code_int(0, 0x7FFFFFFF), text_item(12, "T")});
    // A count of 0x7FFFFFFF cannot fit in the remaining data, so even a 4096-octet buffer yields
    // the 24-octet abort record with code 0, not C_BADLNG.
    const direct_record m = direct_decode(rcv_cap70, huge, 4096);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.n, static_cast<int>(sizeof(abort_record)));
    EXPECT_EQ(m.words(6), abort_words);
}

// When item 1 is present, the choice takes its by_item1 arm.
TEST(SwitchRequests, Capability81ChoiceByItem1)
{
    const bytes d = data_part({call_id({7}), user_user(3, "x"), text_item(1, "P"), text_item(12, "T"), item(40, 9),
                               item(41, 41), item(46, 5), item(49, 49), item(50, 50), item(51, 51), item(52, 52),
                               item(53, 53), user_data(1, "y"), element(0x7c, {1, 2})});
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_cap81, d, &g));
    const auto &r = g.as<cap81_record>();
    EXPECT_EQ(g.octets(r.body.call_id.octets, r.body.call_id.count), std::string("\x07"));
    EXPECT_EQ(g.text(r.body.item12_text), "T");
    EXPECT_EQ(r.body.item41, 41);
    EXPECT_EQ(r.body.item49, 49);
    EXPECT_EQ(r.body.item50, 50);
    EXPECT_EQ(r.body.item51, 51);
    EXPECT_EQ(r.body.item52, 52);
    EXPECT_EQ(r.body.item53, 53);
    // Tag 0 marks the by_item1 arm of the union.
    EXPECT_EQ(r.body.choice.tag, 0);
    EXPECT_EQ(g.text(r.body.choice.u.by_item1.item1_text), "P");
    EXPECT_EQ(r.body.choice.u.by_item1.item40, 9);
    // Item 46 with value 5 is split into bit 0 (1) and the remaining bits shifted down (5 >> 1 =
    // 2).
    EXPECT_EQ(r.body.choice.u.by_item1.item46_bit0, 1);
    EXPECT_EQ(r.body.choice.u.by_item1.item46_rest, 2);
    // data7e, data57 and run7c sit in cap81_record itself, outside the body.
    EXPECT_EQ(r.data7e.discriminator, 3);
    EXPECT_EQ(g.text(r.data57.octets), "y");
    EXPECT_EQ(r.run7c.count, 2);
    EXPECT_EQ(r.body.reserved, 0);
}

// Without item 1, the choice takes the arm built from items 55 and 56.
TEST(SwitchRequests, Capability81ChoiceByItems55And56)
{
    const bytes d = data_part({call_id({7}), text_item(12, "T"), item(54, 4), item(55, 5), item(56, 6)});
    direct_record g;
    ASSERT_TRUE(decode_exactly(rcv_cap81, d, &g));
    const item_choice &c = g.as<cap81_record>().body.choice;
    // Tag 1 marks the by_items55_56 arm; item 54 is stored in the same arm.
    EXPECT_EQ(c.tag, 1);
    EXPECT_EQ(c.u.by_items55_56.item55, 5);
    EXPECT_EQ(c.u.by_items55_56.item56, 6);
    EXPECT_EQ(c.u.by_items55_56.item54, 4);
    EXPECT_EQ(c.u.by_items55_56.reserved, 0);
    // With no 0x57 element, data57's discriminator stays UBIX_ABSENT.
    EXPECT_EQ(g.as<cap81_record>().data57.discriminator, UBIX_ABSENT);
}

TEST(SwitchRequests, Capability81ItemsWithoutValueOctetsArePresent)
{
    // an item-12 element without value octets is there: the record holds
    // an empty text in its heap for it, behind the one call identity octet
    const bytes by55 = data_part({call_id({7}), bytes{0x49, 0x01, 0x8C}, item(55, 55), item(56, 56)});
    direct_record g;
    // The element {0x49, 0x01, 0x8C} carries the item octet alone, with no text after it.
    ASSERT_TRUE(decode_exactly(rcv_cap81, by55, &g));
    const auto &r = g.as<cap81_record>();
    // Two heap octets: the single call identity octet, then the terminator of the empty item-12
    // text.
    EXPECT_EQ(g.n, static_cast<int>(sizeof(cap81_record)) + 2);
    // The empty text starts one octet past the fixed record, right after the call identity octet.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.body.item12_text), g.mem.get() + sizeof(cap81_record) + 1);
    EXPECT_EQ(g.text(r.body.item12_text), "");
    EXPECT_EQ(r.body.choice.tag, 1);
    EXPECT_EQ(r.body.choice.u.by_items55_56.item55, 55);
    EXPECT_EQ(r.body.choice.u.by_items55_56.item56, 56);
    // Item 54 was not sent and reads 0 here, not UBIX_ABSENT.
    EXPECT_EQ(r.body.choice.u.by_items55_56.item54, 0);
    EXPECT_EQ(r.body.choice.u.by_items55_56.reserved, 0);

    // an item 1 without value octets chooses by item 1
    const bytes by1 = data_part({call_id({7}), element(0x49, {0x81}), text_item(12, "T"), item(40, 9)});
    // g is reused; the second decode replaces the whole record.
    ASSERT_TRUE(decode_exactly(rcv_cap81, by1, &g));
    const item_choice &c = g.as<cap81_record>().body.choice;
    EXPECT_EQ(c.tag, 0);
    EXPECT_EQ(g.text(c.u.by_item1.item1_text), "");
    EXPECT_EQ(c.u.by_item1.item40, 9);
    // With no item 46 sent, its bit-0 field stays UBIX_ABSENT.
    EXPECT_EQ(c.u.by_item1.item46_bit0, UBIX_ABSENT);
    EXPECT_EQ(g.text(g.as<cap81_record>().body.item12_text), "T");
}
