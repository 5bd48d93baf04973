// Structured event reports received through ubix_rcv from the test server:
// arrays claimed from the end of the buffer (types 19 and 21) and in the
// heap (type 83), the item choice (type 80), the flag of type 43, the split
// item of type 14, the joined integer of type 30 and the 16-bit display copy
// of type 17.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "support/event_parts.h"
#include "support/report_rcv.h"

namespace {

int code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}

// Element 0x52 of code `code` with its value octets as they arrive.
bytes value52(uint8_t code, const bytes &octets)
{
    return element(0x52, cat({{static_cast<uint8_t>(0x80 | code)}, octets}));
}

// The value of type T at p, which need not be aligned.
template <class T> T load(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The report lines of a table of cases, delivered in turn by one server:
// each case's report is consumed by its receive (none fails with C_BADLNG).
template <class Cases, class Data> std::vector<std::string> lines_of(const Cases &cases, Data data)
{
    std::vector<std::string> lines;
    for (const auto &c : cases)
        lines.push_back(report(data(c)));
    return lines;
}
template <class Cases> std::vector<std::string> lines_of(const Cases &cases)
{
    return lines_of(cases, [](const auto &c) { return c.d; });
}

// A report that cannot be read.
struct bad_report {
    const char *name;
    bytes d;
};

// Each report fails with C_BADPMATCH and is consumed (the next receive
// reads the next one).
void expect_unreadable(const std::vector<bad_report> &cases)
{
    reports r(lines_of(cases));
    ASSERT_EQ(r.t.oc.rc, 0);
    for (const bad_report &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.rcv(1000).n, -1);
        EXPECT_EQ(code(), C_BADPMATCH);
    }
}

// Arrays of entries start at pointer alignment in the 64-bit build, where
// they are; the 32-bit build places them exactly (the test's buffers are
// aligned to 8).
constexpr unsigned ENTRY_ALIGN = sizeof(void *) == 4 ? 1 : alignof(void *);

constexpr unsigned round_up(std::size_t n, unsigned a)
{
    return static_cast<unsigned>((n + a - 1) / a * a);
}

// Receives the held report into buffers of growing length, from `from` on:
// each one too short must fail with C_BADLNG (the message stays held); the
// first that decodes gives its length. 0 when none up to `to` does.
unsigned first_fit(reports &r, unsigned from, unsigned to)
{
    for (unsigned len = from; len <= to; ++len) {
        const received g = r.rcv(len);
        if (g.n >= 0)
            return g.n == static_cast<int>(len) ? len : 0;
        EXPECT_EQ(code(), C_BADLNG) << "length " << len;
        if (code() != C_BADLNG)
            return 0;
    }
    return 0;
}

} // namespace

// ---- types 19 and 21 -------------------------------------------------------

TEST(StructuredEvents, NumbersAreClaimedFromTheEndOfTheBuffer)
{
    const unsigned len = 701;  // an end that is not aligned
    for (const auto &[type, kind] : {std::pair{19, 10}, std::pair{21, 9}}) {
        SCOPED_TRACE(type);
        // three numbers: "##7" and the one without digits take an element
        // 0x0a each, "555" none
        const bytes d = data_part({event_type(static_cast<uint8_t>(type)), number(0x0c, "##7"),
                                   element(0x0c, {0x91}), number(0x0c, "555"), call_id({1, 2, 3}),
                                   number(0x6c, "66"), two_texts("ab", "c"), two_texts("d", "e"), counted(1, 11),
                                   counted(2, 22), counted(3, 33), party(1), party(2), party(3),
                                   element(0x7c, {0x7c})});
        reports r({report(d)});
        ASSERT_EQ(r.t.oc.rc, 0);
        const received g = r.rcv(len);
        ASSERT_EQ(g.n, static_cast<int>(len)) << code();
        const auto &e = g.as<en_numbers_record>();
        EXPECT_EQ(e.event_kind, kind);
        ASSERT_EQ(e.count, 3);
        const auto *low = reinterpret_cast<const uint8_t *>(e.entries);
        const uint8_t *end = g.base() + len;
        if (sizeof(void *) == 4)
            EXPECT_EQ(low + 3 * sizeof(number_entry), end);  // the last 3 x 68 octets
        else {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(low) % alignof(void *), 0u);
            EXPECT_LE(low + 3 * sizeof(number_entry), end);
            EXPECT_GT(low + 3 * sizeof(number_entry) + alignof(void *), end);
        }
        // index 0 is the last number on the wire
        number_entry n[3];
        std::memcpy(n, low, sizeof n);
        EXPECT_EQ(g.text(n[2].number.digits), "##7");
        EXPECT_EQ(n[1].number.digits, nullptr);
        EXPECT_EQ(g.text(n[0].number.digits), "555");
        ASSERT_EQ(e.call_id.count, 3);
        EXPECT_EQ(0, std::memcmp(e.call_id.octets, "\x01\x02\x03", 3));
        EXPECT_EQ(g.text(e.number6c.digits), "66");
        EXPECT_EQ(e.call_id2.octets, nullptr);
        // the elements 0x0a go to the entries that take one, in wire order
        EXPECT_EQ(n[2].texts.count1, 2);
        EXPECT_EQ(n[2].texts.text1[0], 'a');
        EXPECT_EQ(n[1].texts.count1, 1);
        EXPECT_EQ(n[1].texts.text1[0], 'd');
        const ie_two_texts none{};
        EXPECT_EQ(0, std::memcmp(&n[0].texts, &none, sizeof none));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(n[i].counted.code, 3 - i);
            EXPECT_EQ(n[i].counted.value, 11 * (3 - i));
            EXPECT_EQ(n[i].party.value, 3 - i);
        }
        EXPECT_EQ(e.run7c.count, 1);
        // every copy lies between the fixed part and the entries
        for (const void *p : {static_cast<const void *>(n[2].texts.text1), static_cast<const void *>(n[0].party.octets),
                              static_cast<const void *>(n[2].counted.octets), static_cast<const void *>(e.run7c.octets)})
            EXPECT_TRUE(p >= g.base() + sizeof(en_numbers_record) && p < low);
    }
}

TEST(StructuredEvents, NumbersNeedRoomBelowTheEntries)
{
    // heap: the fixed part + 3 ("12") + 1 (0x10) + 1 (0x17) + 1 (0x44),
    // and one entry (in the 32-bit build 76 + 6 + 68 = 150)
    const bytes d = data_part({event_type(19), number(0x0c, "12"), call_id({9}), counted(1, 5), party(9)});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const unsigned need = round_up(sizeof(en_numbers_record) + 6 + sizeof(number_entry), ENTRY_ALIGN);
    EXPECT_EQ(first_fit(r, sizeof(en_numbers_record) - 1, need + 10), need);
}

TEST(StructuredEvents, NumbersFailures)
{
    expect_unreadable({
        {"no number", data_part({event_type(21), call_id({1}), counted(1, 5), party(9)})},
        {"an entry without its 0x17", data_part({event_type(19), number(0x0c, "1"), call_id({1}), party(9)})},
        {"an entry without its 0x44", data_part({event_type(19), number(0x0c, "1"), call_id({1}), counted(1, 5)})},
        {"no 0x10", data_part({event_type(19), number(0x0c, "1"), counted(1, 5), party(9)})},
    });
    bytes many{};
    for (int i = 0; i < 20; ++i)
        many = cat({many, number(0x0c, std::string(1, static_cast<char>('0' + i % 10)))});
    reports r({report(data_part({event_type(21), many, call_id({1})}))});
    ASSERT_EQ(r.t.oc.rc, 0);
    EXPECT_EQ(r.rcv(1000).n, -1);  // 20 entries do not fit in 1000 octets
    EXPECT_EQ(code(), C_BADLNG);
}

// ---- type 83 ---------------------------------------------------------------

TEST(StructuredEvents, CodeEntriesAreReadFieldByField)
{
    // heap before the array: the fixed part + 2 (0x10) + 3 ("70"), in the
    // 32-bit build 141, not aligned
    const bytes d = data_part({event_type(83), call_id({5, 6}), number(0x70, "70"), code_int(0, 2), code_int(3, 31),
                               code_int(3, 32), code_int(9, 91), code_int(9, 92), code_int(10, 101),
                               code_int(10, 102), text_item(1, "A"), text_item(1, "B"), text_item(12, "T"),
                               item(40, 401), item(40, 402), item(41, 411), item(41, 412), item(42, 421),
                               item(42, 422), item(57, 571), item(5, 0), item(58, 581), element(0x57, {0x01, 'u'}),
                               element(0x7c, {0x7c})});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv(512);
    ASSERT_GT(g.n, 0) << code();
    const auto &e = g.as<en_type83_record>();
    EXPECT_EQ(e.event_kind, 3);
    const code_entry_body &b = e.body;
    EXPECT_EQ(b.call_id.count, 2);
    EXPECT_EQ(g.text(b.number70.digits), "70");
    ASSERT_EQ(b.count, 2);
    const auto *at = reinterpret_cast<const uint8_t *>(b.entries);
    EXPECT_EQ(at, g.base() + round_up(sizeof(en_type83_record) + 5, ENTRY_ALIGN));
    code_entry c[2];
    std::memcpy(c, at, sizeof c);
    const struct {
        const char *text;
        int32_t v40, v41, v42, v57, v58, c3, c9, c10;
    } want[] = {{"A", 401, 411, 421, 571, 581, 31, 91, 101}, {"B", 402, 412, 422, UBIX_ABSENT, UBIX_ABSENT, 32, 92, 102}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.text(c[i].item1_text), want[i].text);
        EXPECT_EQ(c[i].item40, want[i].v40);
        EXPECT_EQ(c[i].item41, want[i].v41);
        EXPECT_EQ(c[i].item42, want[i].v42);
        EXPECT_EQ(c[i].item57, want[i].v57);
        EXPECT_EQ(c[i].item58, want[i].v58);
        EXPECT_EQ(c[i].code3, want[i].c3);
        EXPECT_EQ(c[i].code9, want[i].c9);
        EXPECT_EQ(c[i].code10, want[i].c10);
        for (int32_t v : {c[i].code11, c[i].code12, c[i].code13, c[i].code14})
            EXPECT_EQ(v, UBIX_ABSENT);
        EXPECT_TRUE(reinterpret_cast<const uint8_t *>(c[i].item1_text) >= at + sizeof c);  // behind the array
    }
    EXPECT_EQ(g.text(b.item12_text), "T");
    EXPECT_EQ(b.data57.discriminator, 1);
    EXPECT_EQ(b.run7c.count, 1);
    EXPECT_EQ(b.prefixed.length, UBIX_ABSENT);
    EXPECT_EQ(b.prefixed.text, nullptr);
    EXPECT_EQ(g.n, static_cast<int>(reinterpret_cast<const uint8_t *>(b.run7c.octets) + 1 - g.base()));
}

TEST(StructuredEvents, CodeEntryCounts)
{
    const auto with_count = [](uint32_t n) {
        return data_part({event_type(83), call_id({5}), number(0x70, "70"), code_int(0, n), text_item(12, "T")});
    };
    // counts that are not positive give no array; the record goes on
    const uint32_t not_positive[] = {0u, 0xFFFFFFFFu, 0x80000000u};
    reports all(lines_of(not_positive, with_count));
    ASSERT_EQ(all.t.oc.rc, 0);
    for (const uint32_t n : not_positive) {
        SCOPED_TRACE(n);
        const received g = all.rcv(512);
        ASSERT_GT(g.n, 0) << code();
        const auto &b = g.as<en_type83_record>().body;
        EXPECT_EQ(b.count, static_cast<int32_t>(n));
        EXPECT_EQ(b.entries, nullptr);
        EXPECT_EQ(g.text(b.item12_text), "T");
    }
    // counts that the rest of the data part cannot carry: the largest, one
    // whose 52 x n wraps to 4 in 32-bit arithmetic, and one just too large;
    // each report is unreadable and consumed, never held for a buffer no
    // caller could give
    for (const uint32_t n : {0x7FFFFFFFu, 82595525u, 10u}) {
        SCOPED_TRACE(n);
        reports r({report(with_count(n)), report(with_count(0))});
        ASSERT_EQ(r.t.oc.rc, 0);
        EXPECT_EQ(r.rcv(512).n, -1);
        EXPECT_EQ(code(), C_BADPMATCH);
        EXPECT_GT(r.rcv(512).n, 0) << code();  // the next report
    }
}

TEST(StructuredEvents, CodeEntryArrayMustFitTheBuffer)
{
    // heap: the fixed part + 1 (0x10) + 3 ("70"), the array of 2 entries,
    // then the two item-1 texts and item 12 (2 octets each); in the 32-bit
    // build 136 + 4 + 104 + 6 = 250
    const bytes d = data_part({event_type(83), call_id({5}), number(0x70, "70"), code_int(0, 2), code_int(3, 1),
                               code_int(3, 2), text_item(1, "A"), text_item(1, "B"), text_item(12, "T"), item(40, 1),
                               item(40, 2), item(41, 1), item(41, 2), item(42, 1), item(42, 2)});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const unsigned need = round_up(sizeof(en_type83_record) + 4, ENTRY_ALIGN) + 2 * sizeof(code_entry) + 6;
    EXPECT_EQ(first_fit(r, sizeof(en_type83_record) - 1, need + 10), need);
}

TEST(StructuredEvents, CodeEntryFailures)
{
    const bytes head = cat({event_type(83), call_id({5}), number(0x70, "70")});
    expect_unreadable({
        {"no count", data_part({head, text_item(12, "T")})},
        {"a count of another code", data_part({head, code_int(1, 0), text_item(12, "T")})},
        {"no item 12", data_part({head, code_int(0, 0)})},
        {"no 0x70", data_part({event_type(83), call_id({5}), code_int(0, 0), text_item(12, "T")})},
        {"an entry without code 3", data_part({head, code_int(0, 1), code_int(4, 1), text_item(1, "A"),
                                               text_item(12, "T"), item(40, 1), item(41, 1), item(42, 1)})},
        {"items 41 and 42 swapped", data_part({head, code_int(0, 1), code_int(3, 1), text_item(1, "A"),
                                               text_item(12, "T"), item(40, 1), item(42, 1), item(41, 1)})},
    });
}

// ---- type 80 ---------------------------------------------------------------

TEST(StructuredEvents, ItemChoice)
{
    const bytes id = call_id({1});
    const auto choice = [&](std::initializer_list<bytes> items) {
        bytes b = cat({event_type(80), id});
        for (const bytes &i : items)
            b = cat({b, i});
        return data_part({b, element(0x7c, {0x7c})});
    };
    const struct {
        const char *name;
        bytes d;
        int32_t tag, w1, w2, w3;  // w1 of tag 0: the item-1 text is checked apart
    } cases[] = {
        {"by item 1", choice({text_item(1, "P"), text_item(12, "T"), item(40, 4), item(41, 41), item(46, 5)}), 0, 0,
         4, 1},
        {"by item 1, item 46 absent", choice({text_item(1, "P"), text_item(12, "T"), item(40, 4), item(41, 41)}), 0,
         0, 4, UBIX_ABSENT},
        {"by items 55 and 56", choice({text_item(12, "T"), item(49, 49), item(54, 54), item(55, 55), item(56, 56)}), 1,
         55, 56, 54},
    };
    reports r(lines_of(cases));
    ASSERT_EQ(r.t.oc.rc, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const received g = r.rcv(256);
        ASSERT_GT(g.n, 0) << code();
        const auto &e = g.as<en_type80_record>();
        EXPECT_EQ(e.event_kind, 0);
        EXPECT_EQ(g.text(e.body.item12_text), "T");
        EXPECT_EQ(e.run7c.count, 1);
        const item_choice &ch = e.body.choice;
        ASSERT_EQ(ch.tag, c.tag);
        if (c.tag == 0) {
            EXPECT_EQ(g.text(ch.u.by_item1.item1_text), "P");
            EXPECT_EQ(ch.u.by_item1.item40, c.w2);
            EXPECT_EQ(ch.u.by_item1.item46_bit0, c.w3);
            EXPECT_EQ(ch.u.by_item1.item46_rest, c.w3 == 1 ? 2 : 0);
            EXPECT_EQ(e.body.item41, 41);
        } else {
            EXPECT_EQ(ch.u.by_items55_56.item55, c.w1);
            EXPECT_EQ(ch.u.by_items55_56.item56, c.w2);
            EXPECT_EQ(ch.u.by_items55_56.item54, c.w3);
            EXPECT_EQ(ch.u.by_items55_56.reserved, 0);
            EXPECT_EQ(e.body.item49, 49);
        }
    }
}

TEST(StructuredEvents, ItemChoiceFailures)
{
    expect_unreadable({
        {"no item 12", data_part({event_type(80), call_id({1}), text_item(1, "P"), item(40, 4)})},
        {"item 1 without item 40", data_part({event_type(80), call_id({1}), text_item(1, "P"), text_item(12, "T")})},
        {"neither item 1 nor 55", data_part({event_type(80), call_id({1}), text_item(12, "T"), item(56, 56)})},
        {"item 56 of 0", data_part({event_type(80), call_id({1}), text_item(12, "T"), item(55, 55), item(56, 0)})},
        {"no 0x10", data_part({event_type(80), text_item(12, "T"), item(55, 55), item(56, 56)})},
    });
}

// ---- type 43 ---------------------------------------------------------------

TEST(StructuredEvents, FlagOfType43)
{
    const auto report43 = [](uint8_t code4f, uint8_t flag, int32_t item59 = 7) {
        return data_part({event_type(43), text_item(3, "X"), text_item(19, "Y"), item(56, 6), item(59, item59),
                          element(0x4f, {static_cast<uint8_t>(0x80 | code4f), flag})});
    };
    const struct {
        const char *name;
        bytes d;
        int code;  // 0: decoded
        int32_t flag;
    } cases[] = {
        {"0x81", report43(33, 0x81), 0, 1},
        {"bit 0x02 wins over 0x04", report43(33, 0x86), 0, 2},
        {"0x08", report43(33, 0x08), 0, 4},
        {"no flag withdraws the list", report43(33, 0x80), 0, 0},
        {"no flag, item 59 of 0", report43(33, 0x80, 0), 0, 0},
        {"only bit 0x10", report43(33, 0x90), C_BADPMATCH, 0},
        {"code 34", report43(34, 0x81), C_BADPMATCH, 0},
        {"item 59 of 0", report43(33, 0x81, 0), C_BADPMATCH, 0},
        {"no item 3", data_part({event_type(43), item(59, 7), element(0x4f, {0xA1, 0x81})}), C_BADPMATCH, 0},
        {"no 0x4f", data_part({event_type(43), text_item(3, "X"), item(59, 7)}), C_BADPMATCH, 0},
    };
    reports r(lines_of(cases));
    ASSERT_EQ(r.t.oc.rc, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const received g = r.rcv(128);
        if (c.code != 0) {
            EXPECT_EQ(g.n, -1);
            EXPECT_EQ(code(), c.code);
            continue;
        }
        ASSERT_GT(g.n, 0) << code();
        const auto &e = g.as<en_type43_record>();
        EXPECT_EQ(e.event_kind, 52);
        EXPECT_EQ(e.flag, c.flag);
        if (c.flag == 0) {
            EXPECT_EQ(e.item3_text, nullptr);
            EXPECT_EQ(e.item19_text, nullptr);
            EXPECT_EQ(e.item56, UBIX_ABSENT);
            EXPECT_EQ(e.item59, UBIX_ABSENT);
        } else {
            EXPECT_EQ(g.text(e.item3_text), "X");
            EXPECT_EQ(g.text(e.item19_text), "Y");
            EXPECT_EQ(e.item56, 6);
            EXPECT_EQ(e.item59, 7);
        }
        EXPECT_EQ(g.n, static_cast<int>(sizeof(en_type43_record)) + 4);  // the texts stay in the heap
    }
}

// ---- type 14 ---------------------------------------------------------------

TEST(StructuredEvents, Type14SplitsItem46)
{
    const struct {
        const char *name;
        bytes d;
        int32_t bit0, rest, item47;
    } cases[] = {
        {"item 46 of 5", data_part({event_type(14), item(6, 60), text_item(3, "Z"), text_item(19, "S"), item(46, 5),
                                    item(47, 47)}),
         1, 2, 47},
        {"item 46 of 4", data_part({event_type(14), item(6, 60), text_item(3, "Z"), item(46, 4)}), 0, 2, 0},
        {"item 46 absent", data_part({event_type(14), item(6, 60), text_item(3, "Z"), item(47, 47)}), UBIX_ABSENT, 0,
         47},
    };
    std::vector<std::string> lines = lines_of(cases);
    // the required items come in their order: item 6, then item 3
    lines.push_back(report(data_part({event_type(14), text_item(3, "Z"), item(6, 60)})));
    reports r(lines);
    ASSERT_EQ(r.t.oc.rc, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const received g = r.rcv(128);
        ASSERT_GT(g.n, 0) << code();
        const auto &e = g.as<en_type14_record>();
        EXPECT_EQ(e.event_kind, 21);
        EXPECT_EQ(e.item6, 60);
        EXPECT_EQ(g.text(e.item3_text), "Z");
        EXPECT_EQ(e.item46_bit0, c.bit0);
        EXPECT_EQ(e.item46_rest, c.rest);
        EXPECT_EQ(e.item47, c.item47);
    }
    EXPECT_EQ(r.rcv(128).n, -1);
    EXPECT_EQ(code(), C_BADPMATCH);
}

// ---- type 30 ---------------------------------------------------------------

TEST(StructuredEvents, Type30JoinsTheValueOctets)
{
    const auto report30 = [](const bytes &value) {
        return data_part({event_type(30), cause(0x11), call_id({1}), number(0x6c, "61"), number(0x70, "70"),
                          two_texts("a", "b"), party(300), value52(9, value)});
    };
    const struct {
        const char *name;
        bytes value;
        int32_t joined;
    } cases[] = {
        {"two groups", {0x01, 0x82}, 130},
        {"one octet", {0x85}, 5},
        {"an inner octet with bit 7 counts as its 7 bits", {0x81, 0x81}, 129},
        {"six octets keep the low 32 bits", {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF}, -1},
        {"five octets", {0x10, 0x00, 0x00, 0x00, 0x81}, 1},
        {"no value octets", {}, 0},
    };
    reports r(lines_of(cases, [&](const auto &c) { return report30(c.value); }));
    ASSERT_EQ(r.t.oc.rc, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const received g = r.rcv(256);
        ASSERT_GT(g.n, 0) << code();
        const auto &e = g.as<en_type30_record>();
        EXPECT_EQ(e.event_kind, 23);
        EXPECT_EQ(e.cause, 15);
        EXPECT_EQ(g.text(e.number6c_digits), "61");
        EXPECT_EQ(g.text(e.number70_digits), "70");
        EXPECT_EQ(e.texts.count2, 1);
        EXPECT_EQ(e.party.value, 300);
        EXPECT_EQ(e.value_code, 9);
        EXPECT_EQ(e.value, c.joined);
    }
}

TEST(StructuredEvents, Type30Failures)
{
    const bytes id = call_id({1});
    expect_unreadable({
        {"no 0x52", data_part({event_type(30), id, number(0x6c, "6"), number(0x70, "7"), two_texts("a", "b")})},
        {"no 0x0a", data_part({event_type(30), id, number(0x6c, "6"), number(0x70, "7"), value52(1, {0x81})})},
        {"a 0x6c without digits",
         data_part({event_type(30), id, element(0x6c, {0x91}), number(0x70, "7"), two_texts("a", "b"),
                    value52(1, {0x81})})},
    });
}

// ---- type 17 ---------------------------------------------------------------

TEST(StructuredEvents, Type17KeepsItem1Or12AndTheLastValue)
{
    const struct {
        const char *name;
        bytes items;
        int32_t code, length;
        const char *kept, *last;  // texts: the kept item's and the last value's
    } cases[] = {
        {"item 5 first", text_item(5, "five"), UBIX_ABSENT, UBIX_ABSENT, nullptr, "five"},
        {"item 12 alone", text_item(12, "twelve"), 12, 6, "twelve", nullptr},
        {"item 1, then item 9", cat({text_item(1, "one"), text_item(9, "nine")}), 1, 3, "one", "nine"},
        {"no item", {}, UBIX_ABSENT, UBIX_ABSENT, nullptr, nullptr},
    };
    reports r(lines_of(cases, [](const auto &c) {
        return data_part({event_type(17), call_id({1}), number(0x74, "74"), element(0x48, {0xC8}), c.items,
                          element(0x7c, {0x7c})});
    }));
    ASSERT_EQ(r.t.oc.rc, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const received g = r.rcv(512);
        ASSERT_GT(g.n, 0) << code();
        const auto &e = g.as<en_type17_record>();
        EXPECT_EQ(e.event_kind, 11);
        EXPECT_EQ(g.text(e.number74.digits), "74");
        EXPECT_EQ(e.octet48.value, 0xC8);
        EXPECT_EQ(e.item.code, c.code);
        EXPECT_EQ(e.item.length, c.length);
        EXPECT_EQ(g.text(e.item.value.text), c.kept ? c.kept : "(null)");
        EXPECT_EQ(g.text(e.last_item.text), c.last ? c.last : "(null)");
        EXPECT_EQ(e.display_wide, nullptr);  // no display text
        EXPECT_EQ(e.display.text, nullptr);
        EXPECT_EQ(e.run7c.count, 1);
    }
}

TEST(StructuredEvents, Type17CopiesTheDisplayAs16BitCharacters)
{
    // heap: 180 + 4 (0x10) + 6 (the display text "H~c~O" and its zero) =
    // 190 in the 32-bit build, 2 above a multiple of 4: the copy starts at
    // 192 and takes 2 x 5 + 2 octets, although the tildes write no character
    const bytes d = data_part({event_type(17), call_id({1, 2, 3, 4}), display("H~c~O")});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv(512);
    const unsigned wide_at = round_up(sizeof(en_type17_record) + 10, 4);
    ASSERT_EQ(g.n, static_cast<int>(wide_at + 12)) << code();
    const auto &e = g.as<en_type17_record>();
    EXPECT_EQ(g.text(e.display.text), "H~c~O");
    ASSERT_EQ(reinterpret_cast<const uint8_t *>(e.display_wide), g.base() + wide_at);
    const uint16_t want[] = {'H', '*', 'O', 0};
    EXPECT_EQ(0, std::memcmp(e.display_wide, want, sizeof want));
}

TEST(StructuredEvents, Type17DisplayCopyMustFit)
{
    const bytes d = data_part({event_type(17), call_id({1, 2, 3, 4}), display("H~c~O")});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const unsigned need = round_up(sizeof(en_type17_record) + 10, 4) + 12;
    EXPECT_EQ(first_fit(r, sizeof(en_type17_record) - 1, need + 10), need);
}
