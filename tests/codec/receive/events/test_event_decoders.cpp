// The event report decoder called directly on buffers: a minimal
// well-formed report of every plain event type (its kind, its result and
// where its required fields land, in a caller buffer exactly as long as the
// record needs), and every truncation of each event report the receive
// fuzzer starts from, decoded from a data part exactly that long; and the
// numbers of type 19, claimed from the buffer's end, in a buffer past 2 GiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "codec/receive/events/event_report.h"
#include "support/big_buffer.h"
#include "support/data_part_buf.h"
#include "support/event_parts.h"

namespace {

// The elements every minimal report takes its required fields from, and the
// heap octets each one's copy takes.
const bytes CALL_ID = element(0x10, {0x0A, 0x0B});   // 2
const bytes PARTY = element(0x44, {0x05, 0x87});     // 2: value 5 * 128 + 7
const bytes NUMBER_0C = number(0x0c, "12");          // 3: digits and zero
const bytes NUMBER_6C = number(0x6c, "56");          // 3
const bytes NUMBER_70 = number(0x70, "34");          // 3
const bytes TEXTS = element(0x0a, {0x80, 'a' | 0x80, 'b' | 0x80});  // 2, room for 4
// Element 0x54 of `code` with the two-character text "t" and digit: 3.
bytes long_text_t(uint8_t code, char digit)
{
    return {0x54, 0x00, 0x03, code, 't', static_cast<uint8_t>(digit)};
}

// A caller buffer of exactly n octets on the heap, so that AddressSanitizer
// sees any access past it; aligned as a record.
struct exact_buffer {
    std::unique_ptr<uint8_t[]> mem;
    size_t n;
    explicit exact_buffer(size_t len) : mem(new uint8_t[len == 0 ? 1 : len]), n(len)
    {
        std::memset(mem.get(), 0, n);
    }
    uint8_t *begin() { return mem.get(); }
    uint8_t *end() { return mem.get() + n; }
};

// What one decoding gave: the result, or the code it unwound with.
struct decoded {
    int n = -1;
    int code = 0;
};

decoded decode(exact_buffer &buf, const bytes &d)
{
    // The data part too lies in memory of its own exact length.
    std::unique_ptr<uint8_t[]> data(new uint8_t[d.empty() ? 1 : d.size()]);
    if (!d.empty())
        std::memcpy(data.get(), d.data(), d.size());
    decoded r;
    r.code = unwound([&] { r.n = rcv_en_rep(nullptr, buf.begin(), buf.end(), data.get(), data.get() + d.size()); });
    return r;
}

// Checks of the decoded record; `heap` is [first octet behind the record,
// end of the record's used space).
struct heap_range {
    const uint8_t *lo;
    const uint8_t *hi;
    bool holds(const void *p, size_t n) const
    {
        const auto *q = static_cast<const uint8_t *>(p);
        return q >= lo && q + n <= hi;
    }
};

void expect_call_id(const ie_octet_run &r, const heap_range &h)
{
    ASSERT_EQ(r.count, 2);
    ASSERT_TRUE(h.holds(r.octets, 2));
    EXPECT_EQ(r.octets[0], 0x0A);
    EXPECT_EQ(r.octets[1], 0x0B);
}

void expect_party(const ie_party &p, const heap_range &h)
{
    EXPECT_EQ(p.value, 5 * 128 + 7);
    ASSERT_EQ(p.count, 2);
    ASSERT_TRUE(h.holds(p.octets, 2));
    EXPECT_EQ(p.octets[1], 0x07);  // bit 7 of the last octet cleared
}

void expect_text(const char *t, const char *want, const heap_range &h)
{
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(h.holds(t, std::strlen(want) + 1));
    EXPECT_STREQ(t, want);
}

void expect_number(const ie_number &n, const char *digits, const heap_range &h)
{
    expect_text(n.digits, digits, h);
    EXPECT_EQ(n.type, 1);
    EXPECT_EQ(n.plan, 1);
}

struct plain_case {
    int type;
    int32_t kind;
    size_t fixed;              // sizeof the type's record: where the heap starts
    std::vector<bytes> elements;
    size_t heap;               // octets the copies take
    size_t room;               // octets beyond the result that a read asks for
    std::function<void(const uint8_t *, const heap_range &)> check;
};

template <class R> const R &rec(const uint8_t *b)
{
    return *reinterpret_cast<const R *>(b);
}

const plain_case plain_cases[] = {
    {1, 0, sizeof(en_type1_record), {CALL_ID, shift(), PARTY}, 4, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type1_record>(b).call_id, h);
         expect_party(rec<en_type1_record>(b).party, h);
         EXPECT_EQ(rec<en_type1_record>(b).cause, UBIX_ABSENT);
     }},
    {2, 7, sizeof(en_type2_record), {CALL_ID, PARTY}, 4, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type2_record>(b).call_id, h);
         expect_party(rec<en_type2_record>(b).party, h);
     }},
    {4, 4, sizeof(en_type4_record), {CALL_ID}, 2, 0,
     [](const uint8_t *b, const heap_range &h) { expect_call_id(rec<en_type4_record>(b).call_id, h); }},
    {6, 13, sizeof(en_type6_record), {NUMBER_0C, CALL_ID, PARTY}, 7, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_number(rec<en_type6_record>(b).number0c, "12", h);
         expect_call_id(rec<en_type6_record>(b).call_id, h);
         expect_party(rec<en_type6_record>(b).party, h);
     }},
    {7, 3, sizeof(en_type7_record), {CALL_ID}, 2, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type7_record>(b).call_id, h);
         EXPECT_EQ(rec<en_type7_record>(b).code_value, UBIX_ABSENT);
     }},
    {8, 5, sizeof(en_type8_record), {CALL_ID}, 2, 0,
     [](const uint8_t *b, const heap_range &h) { expect_call_id(rec<en_type8_record>(b).call_id, h); }},
    {11, 1, sizeof(en_type11_record), {CALL_ID, PARTY}, 4, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type11_record>(b).call_id, h);
         expect_party(rec<en_type11_record>(b).party, h);
     }},
    {12, 6, sizeof(en_type12_record), {CALL_ID}, 2, 0,
     [](const uint8_t *b, const heap_range &h) { expect_call_id(rec<en_type12_record>(b).call_id, h); }},
    {15, 14, sizeof(en_type15_record), {text_item(3, "ab")}, 3, 0,
     [](const uint8_t *b, const heap_range &h) { expect_text(rec<en_type15_record>(b).item3_text, "ab", h); }},
    {18, 8, sizeof(en_type18_record), {CALL_ID}, 2, 0,
     [](const uint8_t *b, const heap_range &h) { expect_call_id(rec<en_type18_record>(b).call_id, h); }},
    {22, 2, sizeof(en_type22_record), {CALL_ID, PARTY}, 4, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type22_record>(b).call_id, h);
         expect_party(rec<en_type22_record>(b).party, h);
     }},
    {23, 15, sizeof(en_type23_record), {CALL_ID, PARTY}, 4, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type23_record>(b).call_id, h);
         expect_party(rec<en_type23_record>(b).party, h);
     }},
    {24, 16, sizeof(en_type24_record), {NUMBER_0C, CALL_ID, PARTY}, 7, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_number(rec<en_type24_record>(b).number0c, "12", h);
         expect_call_id(rec<en_type24_record>(b).call_id, h);
         expect_party(rec<en_type24_record>(b).party, h);
     }},
    {25, 17, sizeof(en_type25_record), {CALL_ID}, 2, 0,
     [](const uint8_t *b, const heap_range &h) { expect_call_id(rec<en_type25_record>(b).call_id, h); }},
    {28, 18, sizeof(en_type28_record), {CALL_ID, element(0x02, {0x81, 0x41, 'x' | 0x80})}, 4, 0,
     [](const uint8_t *b, const heap_range &h) {
         const auto &r = rec<en_type28_record>(b);
         expect_call_id(r.call_id, h);
         EXPECT_EQ(r.prefixed.code, 1);
         EXPECT_EQ(r.prefixed.indicator, 2);
         EXPECT_EQ(r.prefixed.subfield, 1);
         EXPECT_EQ(r.prefixed.length, 1);
         expect_text(r.prefixed.text, "x", h);
     }},
    {29, 22, sizeof(en_type29_record), {CALL_ID, NUMBER_6C, NUMBER_70, PARTY}, 10, 0,
     [](const uint8_t *b, const heap_range &h) {
         const auto &r = rec<en_type29_record>(b);
         expect_call_id(r.call_id, h);
         expect_number(r.number6c, "56", h);
         expect_number(r.number70, "34", h);
         expect_party(r.party, h);
     }},
    {32, 24, sizeof(en_type32_record), {item(6, 100), item(7, 200), text_item(19, "ab")}, 3, 0,
     [](const uint8_t *b, const heap_range &h) {
         const auto &r = rec<en_type32_record>(b);
         EXPECT_EQ(r.item6, 100);
         EXPECT_EQ(r.item7, 200);
         expect_text(r.item19_text, "ab", h);
     }},
    {33, 45, sizeof(en_type33_record), {CALL_ID, NUMBER_70}, 5, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type33_record>(b).call_id, h);
         expect_number(rec<en_type33_record>(b).number70, "34", h);
     }},
    {34, 47, sizeof(en_type34_record), {element(0x48, {0x85})}, 0, 0,
     [](const uint8_t *b, const heap_range &) { EXPECT_EQ(rec<en_type34_record>(b).octet48, 0x85); }},
    {35, 46, sizeof(en_type35_record), {CALL_ID, TEXTS}, 4, 2,
     [](const uint8_t *b, const heap_range &h) {
         const auto &r = rec<en_type35_record>(b);
         expect_call_id(r.call_id, h);
         ASSERT_EQ(r.texts.count1, 1);
         ASSERT_EQ(r.texts.count2, 1);
         ASSERT_TRUE(h.holds(r.texts.text1, 1) && h.holds(r.texts.text2, 1));
         EXPECT_EQ(r.texts.text1[0], 'a');
         EXPECT_EQ(r.texts.text2[0], 'b');
     }},
    {37, 48, sizeof(en_type37_record), {CALL_ID, NUMBER_70}, 5, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type37_record>(b).call_id, h);
         expect_number(rec<en_type37_record>(b).number70, "34", h);
     }},
    {38, 49, sizeof(en_type38_record), {CALL_ID, PARTY}, 4, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_call_id(rec<en_type38_record>(b).call_id, h);
         expect_party(rec<en_type38_record>(b).party, h);
     }},
    {41, 25, sizeof(en_type41_record), {item(30, 1), item(38, 7), long_text_t(1, '1'), long_text_t(2, '2')}, 6, 0,
     [](const uint8_t *b, const heap_range &h) {
         const auto &r = rec<en_type41_record>(b);
         EXPECT_EQ(r.item30, 8);  // item 30 value 1 reads as 8
         EXPECT_EQ(r.item38, 7);
         expect_text(r.code1_text, "t1", h);
         expect_text(r.code2_text, "t2", h);
     }},
    {42, 26, sizeof(en_type42_record),
     {item(30, 2), item(38, 7), item(37, 9), long_text_t(1, '1'), long_text_t(2, '2')}, 6, 0,
     [](const uint8_t *b, const heap_range &h) {
         const auto &r = rec<en_type42_record>(b);
         EXPECT_EQ(r.item30, 10);  // item 30 value 2 reads as 10
         EXPECT_EQ(r.item38, 7);
         EXPECT_EQ(r.item37, 9);
         expect_text(r.code1_text, "t1", h);
         expect_text(r.code2_text, "t2", h);
     }},
    {81, 1, sizeof(en_type81_record), {cause(0x11), text_item(1, "ab")}, 3, 0,
     [](const uint8_t *b, const heap_range &h) {
         EXPECT_EQ(rec<en_type81_record>(b).cause, 15);  // cause value 17 is library cause 15
         expect_text(rec<en_type81_record>(b).item1_text, "ab", h);
     }},
    {82, 2, sizeof(en_type82_record), {text_item(1, "ab"), item(48, 3)}, 3, 0,
     [](const uint8_t *b, const heap_range &h) {
         expect_text(rec<en_type82_record>(b).item1_text, "ab", h);
         EXPECT_EQ(rec<en_type82_record>(b).item48, 3);
     }},
};

bytes report_of(const plain_case &c)
{
    bytes content = event_type(static_cast<uint8_t>(c.type));
    for (const bytes &e : c.elements)
        content.insert(content.end(), e.begin(), e.end());
    return data_part({content});
}

} // namespace

TEST(EventDecoders, MinimalReportOfEveryPlainType)
{
    for (const plain_case &c : plain_cases) {
        SCOPED_TRACE("event type " + std::to_string(c.type));
        const bytes d = report_of(c);
        const size_t result = c.fixed + c.heap;
        exact_buffer buf(result + c.room);
        const decoded r = decode(buf, d);
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.n, static_cast<int>(result));
        const auto &head = rec<event_report>(buf.begin());
        EXPECT_EQ(head.event_kind, c.kind);
        c.check(buf.begin(), heap_range{buf.begin() + c.fixed, buf.begin() + result});
    }
}

TEST(EventDecoders, EveryPlainTypeFailsOneOctetShortAndWithoutItsLastRequiredElement)
{
    for (const plain_case &c : plain_cases) {
        SCOPED_TRACE("event type " + std::to_string(c.type));
        const bytes d = report_of(c);
        exact_buffer shorter(c.fixed + c.heap + c.room - 1);
        EXPECT_EQ(decode(shorter, d).code, C_BADLNG);
        // the report without its last required element cannot be read
        plain_case without = c;
        without.elements.pop_back();
        exact_buffer buf(c.fixed + c.heap + c.room);
        EXPECT_EQ(decode(buf, report_of(without)).code, C_BADPMATCH);
    }
}

// The data part of each event report seed of the receive fuzzer: the data
// octets of its "G 53" or "G 142" lines, or the data part it holds.
std::vector<bytes> seed_reports()
{
    std::vector<bytes> out;
    const std::filesystem::path dir = std::filesystem::path(UBIX_SOURCE_DIR) / "tests/fuzz/seeds/fuzz_receive";
    for (const auto &f : std::filesystem::directory_iterator(dir)) {
        if (f.path().filename().string().rfind("en_", 0) != 0)
            continue;
        std::ifstream in(f.path(), std::ios::binary);
        const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (s.size() < 2)
            continue;
        if (s[1] & 1) {  // held: a 28-octet control part, then the data part
            if (s.size() > 30)
                out.emplace_back(s.begin() + 30, s.end());
            continue;
        }
        std::istringstream lines(s.substr(2));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("G 53 ", 0) != 0 && line.rfind("G 142 ", 0) != 0)
                continue;
            const size_t slash = line.find(" / ");
            if (slash == std::string::npos)
                continue;
            std::istringstream hex(line.substr(slash + 3));
            bytes d;
            for (unsigned v; hex >> std::hex >> v;)
                d.push_back(static_cast<uint8_t>(v));
            out.push_back(d);
        }
    }
    return out;
}

TEST(EventDecoders, EveryTruncationOfEachSeedReport)
{
    const std::vector<bytes> seeds = seed_reports();
    ASSERT_FALSE(seeds.empty());
    for (const bytes &whole : seeds) {
        for (size_t n = 0; n <= whole.size(); ++n) {
            const bytes d(whole.begin(), whole.begin() + static_cast<long>(n));
            for (size_t len : {size_t{16}, size_t{64}, size_t{4096}}) {
                exact_buffer buf(len);
                const decoded r = decode(buf, d);
                if (r.code != 0) {
                    EXPECT_TRUE(r.code == C_BADPMATCH || r.code == C_BADLNG) << r.code << " at " << n;
                } else {
                    EXPECT_GE(r.n, 0);
                    EXPECT_LE(static_cast<size_t>(r.n), len);
                }
            }
        }
    }
}

TEST(EventDecoders, NumbersInABufferPastTwoGibibytes)
{
    // Type 19 reports the whole buffer as its record and claims its entries
    // down from the end: past 2 GiB both stop at the most an int counts.
    const bytes d = data_part({event_type(19), number(0x0c, "12"), call_id({9}), counted(1, 5), party(9)});
    in_big_buffer(rcv_en_rep, d, [](const uint8_t *buf, size_t len, int n) {
        ASSERT_EQ(n, static_cast<int>(std::min<size_t>(len, INT32_MAX)));
        const auto &e = rec<en_numbers_record>(buf);
        ASSERT_EQ(e.count, 1);
        const auto *low = reinterpret_cast<const uint8_t *>(e.entries);
        ASSERT_TRUE(low >= buf + sizeof e && low + sizeof(number_entry) <= buf + n);
        EXPECT_LT(buf + n - (low + sizeof(number_entry)), static_cast<ptrdiff_t>(alignof(number_entry *)));
        number_entry x;
        std::memcpy(&x, low, sizeof x);
        ASSERT_NE(x.number.digits, nullptr);
        EXPECT_STREQ(x.number.digits, "12");
        EXPECT_EQ(x.counted.value, 5);
        EXPECT_EQ(x.party.value, 9);
    });
}
