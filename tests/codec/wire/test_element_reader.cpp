// The element reader on crafted element areas: element search and headers,
// the layouts, the heap rule and the list reader. Every read is bounded by
// the element area and by the heap's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/wire/element_reader.h"
#include "support/data_part_buf.h"

using bytes = std::vector<uint8_t>;

namespace {

// An element area in a buffer of exactly its size (AddressSanitizer sees
// any read past it) and a heap of `room` octets filled with 0xEE.
struct reader {
    std::vector<uint8_t> area;
    std::vector<uint8_t> heapbuf;
    const uint8_t *cur;
    uint8_t *heap;

    explicit reader(bytes a, size_t room = 64) : area(std::move(a)), heapbuf(room, 0xEE)
    {
        cur = area.data();
        heap = heapbuf.data();
    }
    const uint8_t *end() const { return area.data() + area.size(); }
    const uint8_t *heap_end() const { return heapbuf.data() + heapbuf.size(); }
    int read(int id, int flags, void *out) { return read_ie(id, flags, &cur, end(), out, &heap, heap_end()); }
    long consumed() const { return cur - area.data(); }
    long used() const { return heap - heapbuf.data(); }
};

std::string text(const char *p) { return p ? std::string(p) : std::string("(null)"); }

} // namespace

TEST(IeReader, HeaderMustFitTheArea)
{
    struct { bytes area; bool ok; int len; int hl; } cases[] = {
        {{0x49, 0x02, 0x83, 0xC1}, true, 2, 2},
        {{0x49, 0x03, 0x83, 0xC1}, false, 3, 2},  // one octet short
        {{0x49}, false, 0, 2},                    // identifier alone
        {{0x54, 0x00, 0x02, 0x01, 0x02}, true, 2, 3},
        {{0x54, 0x01}, false, 0, 3},              // 0x54 with one length octet
        {{0x54, 0x01, 0x00, 0x01}, false, 256, 3},
        {{0x96}, true, 0, 1},
    };
    for (auto &c : cases) {
        int len = -1;
        int hl = -1;
        EXPECT_EQ(ie_header(c.area.data(), c.area.data() + c.area.size(), &len, &hl), c.ok) << c.area.size();
        EXPECT_EQ(hl, c.hl);
        if (c.ok) {
            EXPECT_EQ(len, c.len);
        }
    }
}

TEST(IeReader, ExtendedIntegersStopAtTheirEnd)
{
    const uint8_t six[] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x81};
    const uint8_t *p = six;
    int32_t v = 0;
    ASSERT_TRUE(get_ext_int(&p, six + 6, &v));
    EXPECT_EQ(p, six + 6);
    EXPECT_EQ(static_cast<uint32_t>(v), 0xFFFFFF81u);  // the low 32 bits remain
    p = six;
    EXPECT_FALSE(get_ext_int(&p, six + 5, &v));  // no ending octet before the end

    const uint8_t s[] = {0x85, 0x12, 0x34};
    p = s;
    ASSERT_TRUE(get_ext_short(&p, s + 3, &v));
    EXPECT_EQ(v, 5);
    ASSERT_TRUE(get_ext_short(&p, s + 3, &v));
    EXPECT_EQ(v, (0x4 << 10) | (0x12 << 3) | 3);
    EXPECT_EQ(p, s + 3);
    p = s + 1;
    EXPECT_FALSE(get_ext_short(&p, s + 2, &v));
}

TEST(IeReader, SearchSkipsOtherAndEmptyElementsAndConsumesTheFound)
{
    // 0x96 shift, an empty 0x49, a 0x54 with a long header, then item 3
    reader r({0x96, 0x49, 0x00, 0x54, 0x00, 0x01, 0x81, 0x49, 0x02, 0x83, 0xC1});
    ie_item it{};
    ASSERT_EQ(r.read(0x49, 0, &it), 0);
    EXPECT_EQ(r.consumed(), 11);  // element ends exactly at the area's end
    EXPECT_EQ(it.code, 3);
    EXPECT_EQ(it.length, 1);
    EXPECT_EQ(bytes(it.value.text, it.value.text + 2), (bytes{0x41, 0x00}));
    EXPECT_EQ(r.used(), 2);
    // nothing further: required 1, optional gives the defaults; cursor stays
    EXPECT_EQ(r.read(0x49, 0, &it), 1);
    ASSERT_EQ(r.read(0x49, IE_OPTIONAL, &it), 0);
    EXPECT_EQ(it.code, UBIX_ABSENT);
    EXPECT_EQ(it.value.text, nullptr);
    EXPECT_EQ(r.consumed(), 11);
}

TEST(IeReader, ElementRunningPastTheAreaStopsTheSearch)
{
    reader r({0x10, 0x01, 0xAA, 0x49, 0x03, 0x83, 0xC1});
    ie_item it{};
    EXPECT_EQ(r.read(0x49, IE_OPTIONAL, &it), 1);
    EXPECT_EQ(r.consumed(), 0);
    EXPECT_EQ(r.used(), 0);
}

TEST(IeReader, Items)
{
    struct {
        bytes area;
        int result;
        int32_t value;      // integer items
        const char *text;   // text items (nullptr: none expected)
        long heap;
    } cases[] = {
        {{0x49, 0x03, 0x86, 0x01, 0x85}, 0, 133, nullptr, 0},
        {{0x49, 0x03, 0x86, 0x81, 0x05}, 1, 0, nullptr, 0},  // integer ends before the element
        {{0x49, 0x02, 0x86, 0x01}, 1, 0, nullptr, 0},        // integer runs to the element's end unended
        {{0x49, 0x02, 0x9E, 0x80}, 0, 9, nullptr, 0},        // item 30 mapped
        {{0x49, 0x02, 0x9E, 0x81}, 0, 8, nullptr, 0},
        {{0x49, 0x02, 0x9E, 0x82}, 0, 10, nullptr, 0},
        {{0x49, 0x02, 0x9E, 0x83}, 0, UBIX_ABSENT, nullptr, 0},
        {{0x49, 0x01, 0x86}, 0, UBIX_ABSENT, nullptr, 0},    // integer item without value
        {{0x49, 0x02, 0x06, 0x81}, 1, 0, nullptr, 0},        // item octet without bit 7
        {{0x49, 0x03, 0x81, 0x31, 0xB2}, 0, 0, "12", 3},
        {{0x49, 0x03, 0x99, 0xB1, 0xB2}, 0, 0, "1\xB2", 3},  // item 25: next-to-last cleared
        {{0x49, 0x02, 0x99, 0xB1}, 0, 0, "\xB1", 2},             // one-octet item 25 unchanged
        {{0x52, 0x02, 0x86, 0x85}, 0, 0, "\x05", 2},             // 0x52 values are texts
    };
    for (auto &c : cases) {
        reader r(c.area);
        ie_item it{};
        ASSERT_EQ(r.read(c.area[0], 0, &it), c.result) << int(c.area[2]);
        EXPECT_EQ(r.consumed(), static_cast<long>(c.area.size()));  // consumed even when malformed
        EXPECT_EQ(r.used(), c.heap);
        if (c.result != 0)
            continue;
        if (c.text) {
            EXPECT_EQ(text(it.value.text), c.text);
        } else {
            EXPECT_EQ(it.value.value, c.value);
        }
    }
}

// Every item code of element 0x49 read as an integer or as a text, by the
// list of integer items: 6, 7, 16, 17, 24, 28 to 42 and 46 to 59.
TEST(IeReader, ItemCodeTable)
{
    std::vector<bool> integer(128, false);
    for (int code : {6, 7, 16, 17, 24})
        integer[static_cast<size_t>(code)] = true;
    for (int code = 28; code <= 42; ++code)
        integer[static_cast<size_t>(code)] = true;
    for (int code = 46; code <= 59; ++code)
        integer[static_cast<size_t>(code)] = true;
    for (int code = 0; code < 128; ++code) {
        // the value octets 0x02 0x83: the integer 259, or a two-octet text
        reader r({0x49, 0x03, static_cast<uint8_t>(0x80 | code), 0x02, 0x83});
        ie_item it{};
        ASSERT_EQ(r.read(0x49, 0, &it), 0) << code;
        EXPECT_EQ(it.code, code);
        EXPECT_EQ(it.length, 2) << code;
        if (integer[static_cast<size_t>(code)]) {
            EXPECT_EQ(it.value.value, code == 30 ? UBIX_ABSENT : 259) << code;  // item 30 maps its values
            EXPECT_EQ(r.used(), 0) << code;
        } else {
            // item 25 keeps bit 7 of its last octet and clears the one before
            EXPECT_EQ(text(it.value.text), code == 25 ? "\x02\x83" : "\x02\x03") << code;
            EXPECT_EQ(r.used(), 3) << code;
        }
    }
}

// The event_kind of every event type in element 0x47 (bits 0 to 6).
TEST(IeReader, EventTypeTable)
{
    const struct { int type, kind; } listed[] = {
        {1, 0},   {2, 7},   {4, 4},   {6, 13},  {7, 3},   {8, 5},   {11, 1},  {12, 6},  {14, 21},
        {15, 14}, {17, 11}, {18, 8},  {19, 10}, {21, 9},  {22, 2},  {23, 15}, {24, 16}, {25, 17},
        {27, 19}, {29, 22}, {33, 45}, {34, 47}, {35, 46}, {37, 48}, {38, 49}, {41, 25}, {42, 26},
    };
    std::vector<int32_t> kind(128, 20);  // every type not listed
    for (const auto &e : listed)
        kind[static_cast<size_t>(e.type)] = e.kind;
    for (int type = 0; type < 128; ++type) {
        for (int high : {0x80, 0x00}) {
            reader r({0x47, 0x01, static_cast<uint8_t>(high | type)});
            ie_word w{-1};
            ASSERT_EQ(r.read(0x47, 0, &w), 0) << type;
            EXPECT_EQ(w.value, kind[static_cast<size_t>(type)]) << type << "/" << high;
        }
    }
}

TEST(IeReader, ItemWithoutValue)
{
    ie_item it{};
    it.value.value = 77;
    reader r19({0x49, 0x01, 0x93});
    ASSERT_EQ(r19.read(0x49, 0, &it), 0);
    EXPECT_EQ(it.code, 19);
    EXPECT_EQ(it.value.value, 77);  // item 19 keeps the word

    // a text item without value octets has no text: a null pointer, never
    // the absent integer in a pointer word
    ie_item t{};
    t.value.value = 77;
    reader r3({0x49, 0x01, 0x83});
    ASSERT_EQ(r3.read(0x49, 0, &t), 0);
    EXPECT_EQ(t.value.text, nullptr);
    reader r52({0x52, 0x01, 0x86});
    t.value.value = 77;
    ASSERT_EQ(r52.read(0x52, 0, &t), 0);
    EXPECT_EQ(t.value.text, nullptr);
}

TEST(IeReader, Numbers)
{
    ie_number n{};
    reader full({0x70, 0x03, 0x91, 0x31, 0xB2});
    ASSERT_EQ(full.read(0x70, 0, &n), 0);
    EXPECT_EQ(text(n.digits), "12");
    EXPECT_EQ(n.type, 1);
    EXPECT_EQ(n.plan, 1);
    EXPECT_EQ(full.used(), 3);

    // no digits: an empty text under IE_EMPTY_DIGITS (inside the caller's
    // buffer), null under IE_OPTIONAL, refused otherwise
    reader e2({0x70, 0x01, 0x81});
    ASSERT_EQ(e2.read(0x70, IE_EMPTY_DIGITS, &n), 0);
    ASSERT_NE(n.digits, nullptr);
    EXPECT_EQ(n.digits[0], 0);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(n.digits), e2.heapbuf.data());
    EXPECT_EQ(e2.used(), 1);
    EXPECT_EQ(n.type, 0);
    reader e1({0x70, 0x01, 0x81});
    ASSERT_EQ(e1.read(0x70, IE_OPTIONAL, &n), 0);
    EXPECT_EQ(n.digits, nullptr);
    EXPECT_EQ(e1.used(), 1);
    reader e0({0x70, 0x01, 0x81});
    EXPECT_EQ(e0.read(0x70, 0, &n), 1);
    EXPECT_EQ(e0.consumed(), 3);
}

TEST(IeReader, FlaggedValuesEndAtTheirElement)
{
    ie_flagged_values f{};
    reader r({0x0b, 0x03, 0x60, 0x85, 0x81});
    ASSERT_EQ(r.read(0x0b, 0, &f), 0);
    EXPECT_EQ(f.flag40, 5);
    EXPECT_EQ(f.flag20, 1);
    EXPECT_EQ(f.flag10, UBIX_ABSENT);
    EXPECT_EQ(f.flag08, UBIX_ABSENT);

    // the flags announce a field the element does not hold: the octets that
    // follow the element are not taken
    reader over({0x0b, 0x02, 0x60, 0x85, 0x81, 0x00});
    EXPECT_EQ(over.read(0x0b, 0, &f), 1);

    reader sel({0x03, 0x03, 0x81, 0x08, 0x84});
    ASSERT_EQ(sel.read(0x03, 0, &f), 0);
    EXPECT_EQ(f.flag08, 4);
    EXPECT_EQ(f.flag20, UBIX_ABSENT);
    reader badsel({0x03, 0x02, 0x82, 0x08});
    EXPECT_EQ(badsel.read(0x03, 0, &f), 1);
}

TEST(IeReader, IntegersMustEndWithinOrAtTheirElement)
{
    ie_word w{};
    ie_code_value cv{};
    // 0x46 and 0x4d: an integer that runs past its element is malformed
    // even when the following octets would end it
    reader r4d({0x4d, 0x01, 0x01, 0x10, 0x01, 0x85});
    EXPECT_EQ(r4d.read(0x4d, 0, &w), 1);
    reader ok4d({0x4d, 0x02, 0x01, 0x85});
    ASSERT_EQ(ok4d.read(0x4d, 0, &w), 0);
    EXPECT_EQ(w.value, 133);
    reader r46({0x46, 0x02, 0x83, 0x01});
    EXPECT_EQ(r46.read(0x46, 0, &cv), 1);
    reader ok46({0x46, 0x03, 0x83, 0x81, 0x00});  // ends early: accepted
    ASSERT_EQ(ok46.read(0x46, 0, &cv), 0);
    EXPECT_EQ(cv.code, 3);
    EXPECT_EQ(cv.value, 1);

    // 0x17 and 0x44: the integer must end exactly with the element
    ie_party p{};
    reader party({0x44, 0x02, 0x02, 0xAC});
    ASSERT_EQ(party.read(0x44, 0, &p), 0);
    EXPECT_EQ(p.value, 300);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(bytes(p.octets, p.octets + 2), (bytes{0x02, 0x2C}));
    reader badparty({0x44, 0x02, 0x82, 0x2C});
    EXPECT_EQ(badparty.read(0x44, 0, &p), 1);
    EXPECT_EQ(badparty.used(), 0);
    ie_counted_run c{};
    reader run({0x17, 0x03, 0x85, 0x01, 0x81});
    ASSERT_EQ(run.read(0x17, 0, &c), 0);
    EXPECT_EQ(c.code, 5);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.value, 129);
    EXPECT_EQ(bytes(c.octets, c.octets + 2), (bytes{0x01, 0x01}));
    reader badrun({0x17, 0x03, 0x85, 0x81, 0x01});
    EXPECT_EQ(badrun.read(0x17, 0, &c), 1);
}

TEST(IeReader, TwoTexts)
{
    ie_two_texts t{};
    reader both({0x0a, 0x05, 0x98, 0x41, 0xC2, 0x43, 0xC4});
    ASSERT_EQ(both.read(0x0a, 0, &t), 0);
    EXPECT_EQ(t.value, 3);
    EXPECT_EQ(t.count1, 2);
    EXPECT_EQ(t.count2, 2);
    EXPECT_EQ(bytes(t.text1, t.text1 + 4), (bytes{0x41, 0x42, 0x43, 0x44}));
    EXPECT_EQ(t.text2, t.text1 + 2);
    EXPECT_EQ(both.used(), 4);

    reader one({0x0a, 0x03, 0x80, 0x41, 0xC2});
    ASSERT_EQ(one.read(0x0a, 0, &t), 0);
    EXPECT_EQ(t.count2, 0);
    EXPECT_EQ(t.text2, nullptr);
    reader none({0x0a, 0x01, 0x80});
    ASSERT_EQ(none.read(0x0a, 0, &t), 0);
    EXPECT_EQ(t.text1, nullptr);
    EXPECT_EQ(t.count1, 0);
    for (bytes bad : {bytes{0x0a, 0x03, 0x80, 0x41, 0x42}, bytes{0x0a, 0x04, 0x80, 0xC1, 0x42, 0x43},
                      bytes{0x0a, 0x02, 0x00, 0xC1}}) {
        reader r(bad);
        EXPECT_EQ(r.read(0x0a, 0, &t), 1) << bad.size();
        EXPECT_EQ(r.used(), 0);
    }
    // room for L + 1 octets is asked for although L - 1 are copied
    reader tight({0x0a, 0x03, 0x80, 0x41, 0xC2}, 3);
    EXPECT_EQ(unwound([&] { tight.read(0x0a, 0, &t); }), C_BADLNG);
}

TEST(IeReader, OtherLayouts)
{
    ie_prefixed_text pt{};
    reader r02({0x02, 0x04, 0x82, 0xC0, 0x31, 0xB2});
    ASSERT_EQ(r02.read(0x02, 0, &pt), 0);
    EXPECT_EQ(pt.length, 2);
    EXPECT_EQ(pt.code, 2);
    EXPECT_EQ(pt.indicator, 2);
    EXPECT_EQ(pt.subfield, 0);
    EXPECT_EQ(text(pt.text), "12");
    reader bad02({0x02, 0x02, 0x82, 0xC0});
    EXPECT_EQ(bad02.read(0x02, 0, &pt), 1);

    ie_display d{};
    reader r7b({0x7b, 0x04, 0x9A, 0x81, 0x82, 0x83});
    ASSERT_EQ(r7b.read(0x7b, 0, &d), 0);
    EXPECT_EQ(d.mode, 3);
    EXPECT_EQ(d.attribute, 2);
    EXPECT_EQ(d.param3, 3);
    EXPECT_EQ(text(d.text), "");  // L = 4: an empty text
    EXPECT_EQ(r7b.used(), 1);

    ie_user_data ud{};
    reader r7e({0x7e, 0x03, 0x04, 0x80, 0xFF});
    ASSERT_EQ(r7e.read(0x7e, 0, &ud), 0);
    EXPECT_EQ(ud.length, 2);
    EXPECT_EQ(ud.discriminator, 4);
    EXPECT_EQ(bytes(ud.octets, ud.octets + 3), (bytes{0x80, 0xFF, 0x00}));  // unchanged, then a zero

    ie_item lt{};
    reader r54({0x54, 0x00, 0x03, 0x02, 0xC1, 0x42});
    ASSERT_EQ(r54.read(0x54, 0, &lt), 0);
    EXPECT_EQ(lt.code, 2);
    EXPECT_EQ(lt.length, 2);
    EXPECT_EQ(bytes(lt.value.text, lt.value.text + 3), (bytes{0xC1, 0x42, 0x00}));

    ie_inline_octets io{};
    reader r05({0x05, 0x03, 0xE0, 0x31, 0xB2});
    ASSERT_EQ(r05.read(0x05, 0, &io), 0);
    EXPECT_EQ(io.code, 0x60);
    EXPECT_EQ(io.length, 3);
    EXPECT_EQ(bytes(io.octets, io.octets + 2), (bytes{0x31, 0xB2}));
    EXPECT_EQ(r05.used(), 0);

    ie_word w{};
    reader r47({0x47, 0x01, 0x9B, 0x47, 0x01, 0x9A, 0x48, 0x01, 0xFE, 0x08, 0x02, 0x80, 0x91});
    ASSERT_EQ(r47.read(0x47, 0, &w), 0);
    EXPECT_EQ(w.value, 19);  // event type 27
    ASSERT_EQ(r47.read(0x47, 0, &w), 0);
    EXPECT_EQ(w.value, 20);  // event type 26
    ASSERT_EQ(r47.read(0x48, 0, &w), 0);
    EXPECT_EQ(w.value, 0xFE);
    ASSERT_EQ(r47.read(0x08, 0, &w), 0);
    EXPECT_EQ(w.value, 15);

    ie_code_value cv{};
    reader r1e({0x1e, 0x02, 0x85, 0x86, 0x1e, 0x02, 0x05, 0x86, 0x4f, 0x02, 0xA1, 0x92});
    ASSERT_EQ(r1e.read(0x1e, 0, &cv), 0);
    EXPECT_EQ(cv.code, 5);
    EXPECT_EQ(cv.value, 6);
    EXPECT_EQ(r1e.read(0x1e, 0, &cv), 1);
    ASSERT_EQ(r1e.read(0x4f, 0, &cv), 0);
    EXPECT_EQ(cv.code, 0x21);
    EXPECT_EQ(cv.value, 0x92);

    ie_six_values six{};
    reader r29({0x29, 0x06, 0x81, 0x82, 0x83, 0x84, 0x85, 0x06});
    ASSERT_EQ(r29.read(0x29, 0, &six), 0);
    EXPECT_EQ(six.value[5], 6);
}

TEST(IeReader, AbsentOptionalDefaults)
{
    reader r({});
    ie_two_texts t{};
    ASSERT_EQ(r.read(0x0a, IE_OPTIONAL, &t), 0);
    EXPECT_EQ(t.count1, UBIX_ABSENT);
    EXPECT_EQ(t.value, UBIX_ABSENT);
    ie_user_data ud{};
    ASSERT_EQ(r.read(0x57, IE_OPTIONAL, &ud), 0);
    EXPECT_EQ(ud.length, 0);
    EXPECT_EQ(ud.discriminator, UBIX_ABSENT);
    ie_word w{};
    ASSERT_EQ(r.read(0x48, IE_OPTIONAL, &w), 0);
    EXPECT_EQ(w.value, 0);
    // no defaults for inline octets and six values
    ie_inline_octets io{};
    ie_six_values six{};
    EXPECT_EQ(r.read(0x05, IE_OPTIONAL, &io), 1);
    EXPECT_EQ(r.read(0x29, IE_OPTIONAL, &six), 1);
    // no layout: found or not, nothing is written
    reader other({0x33, 0x01, 0x01});
    EXPECT_EQ(other.read(0x33, 0, nullptr), 0);
    EXPECT_EQ(other.consumed(), 3);
    EXPECT_EQ(other.read(0x33, 0, nullptr), 1);
    EXPECT_EQ(other.read(0x33, IE_OPTIONAL, nullptr), 0);
}

TEST(IeReader, HeapRule)
{
    // 0x57 with two data octets needs 3 heap octets: exactly 3 fit
    ie_user_data ud{};
    reader fits({0x57, 0x03, 0x04, 0x41, 0x42}, 3);
    ASSERT_EQ(fits.read(0x57, 0, &ud), 0);
    EXPECT_EQ(fits.used(), 3);
    reader short_by_one({0x57, 0x03, 0x04, 0x41, 0x42}, 2);
    EXPECT_EQ(unwound([&] { short_by_one.read(0x57, 0, &ud); }), C_BADLNG);
    EXPECT_EQ(short_by_one.heapbuf, bytes(2, 0xEE));  // nothing of the copy written
    EXPECT_EQ(short_by_one.used(), 0);
}

TEST(IeReader, ListStoresItemsInRowOrder)
{
    const bytes item1 = {0x49, 0x02, 0x81, 0xC1};
    const bytes item41 = {0x49, 0x02, 0xA9, 0x85};
    char *a = reinterpret_cast<char *>(1);
    int32_t b = 1;
    int32_t c = 1;
    const list_row rows[] = {{1, &a, LIST_TEXT}, {40, &b, LIST_INT}, {41, &c, LIST_INT}, {0, nullptr, 0}};

    bytes in_order = item1;
    in_order.insert(in_order.end(), item41.begin(), item41.end());
    reader r(in_order);
    ASSERT_EQ(read_ie_list(0x49, rows, &r.cur, r.end(), &r.heap, r.heap_end()), 0);
    EXPECT_EQ(text(a), "A");
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 5);

    bytes reversed = item41;
    reversed.insert(reversed.end(), item1.begin(), item1.end());
    reader q(reversed);
    ASSERT_EQ(read_ie_list(0x49, rows, &q.cur, q.end(), &q.heap, q.heap_end()), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(q.consumed(), 8);  // item 1 read ahead, stored nowhere
    EXPECT_EQ(q.used(), 2);

    // an item-19 element without value matched by a row gives 0
    char *t = reinterpret_cast<char *>(1);
    const list_row r19[] = {{19, &t, LIST_TEXT}, {0, nullptr, 0}};
    reader z({0x49, 0x01, 0x93});
    ASSERT_EQ(read_ie_list(0x49, r19, &z.cur, z.end(), &z.heap, z.heap_end()), 0);
    EXPECT_EQ(t, nullptr);

    // a malformed element or an unknown kind: 1, earlier rows stored
    reader m({0x49, 0x02, 0x81, 0xC1, 0x49, 0x02, 0x06, 0x81});
    EXPECT_EQ(read_ie_list(0x49, rows, &m.cur, m.end(), &m.heap, m.heap_end()), 1);
    EXPECT_EQ(text(a), "A");
    int32_t x = 9;
    const list_row odd[] = {{1, &x, 3}, {0, nullptr, 0}};
    reader k(item1);
    EXPECT_EQ(read_ie_list(0x49, odd, &k.cur, k.end(), &k.heap, k.heap_end()), 1);
    EXPECT_EQ(x, 9);
}
