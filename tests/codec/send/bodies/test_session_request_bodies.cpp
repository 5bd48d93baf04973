// The bodies of capabilities 71, 72, 73, 75, 77, 79, 82 and 83 on the send
// job, on an association opened by capability 67.
#include <gtest/gtest.h>

#include <functional>

#include "support/body_job.h"

namespace {

using bytes = std::vector<uint8_t>;
// Every job in this file is opened with this value, the capability that opened the association the
// bodies are built on.
constexpr int32_t CAP67 = 67;
uint8_t cid[2] = {0x11, 0x22};
uint8_t ud[2] = {0xA1, 0xA2};
uint8_t run57[3] = {0x01, 0x02, 0x03};
char n12[] = "12";
char text5[] = "5";
char text_ab[] = "AB";
char empty[] = "";
// Expected forms of cid, ud and run57: an opener, then a count of the octets that follow. In UD
// the 0x04 is the user data's second field. In RUN57 the 0x09 is the low seven bits of the counted
// run's second field, so 9 and 0x109 both give it.
const bytes CID = {0x10, 0x02, 0x11, 0x22};
const bytes UD = {0x7E, 0x03, 0x04, 0xA1, 0xA2};
const bytes RUN57 = {0x57, 0x04, 0x09, 0x01, 0x02, 0x03};

// Joins the parts in the order given.
bytes cat(std::initializer_list<bytes> parts)
{
    bytes b;
    for (const bytes &p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Runs one record of type R for capability cap on a fresh job; content is compared only on
// success, so refused cases pass an empty expectation.
template <class R> void check(int32_t cap, const char *name, std::function<void(R &)> set, int code, const bytes &want)
{
    body_job j(CAP67);
    R r = request<R>(cap);
    set(r);
    EXPECT_EQ(j.run(r), code) << cap << ": " << name;
    if (code == 0) {
        EXPECT_EQ(j.content(), want) << cap << ": " << name;
    }
}

} // namespace

// A value appears as 0x49 0x02 0xAB followed by 0x80 with the value, and UBIX_ABSENT leaves the
// element out; of the values tried, 2 and 3 pass while 0 and 4 do not. A number needs its text,
// and without a number a value must be present.
TEST(SessionRequestBodies, Cap71)
{
    auto base = [](cap71_record &r) {
        r.call_id = {cid, 2};
        r.number = n12;
        r.text = text5;
        r.value = UBIX_ABSENT;
    };
    struct { const char *name; std::function<void(cap71_record &)> set; int code; bytes want; } cases[] = {
        {"number and text", [&](cap71_record &r) { base(r); },
         0, cat({CID, {0x70, 0x03, 0x80, 0x31, 0x32}, {0x96, 0x49, 0x02, 0x81, 0xB5}})},
        {"everything", [&](cap71_record &r) { base(r); r.value = 2; r.user_data = {2, 4, ud}; r.counted = {3, 0x109, run57}; },
         0, cat({CID, {0x70, 0x03, 0x80, 0x31, 0x32}, UD, {0x96, 0x49, 0x02, 0x81, 0xB5, 0x49, 0x02, 0xAB, 0x82}, RUN57})},
        {"value alone", [&](cap71_record &r) { base(r); r.number = empty; r.text = nullptr; r.value = 3; },
         0, cat({CID, {0x96, 0x49, 0x02, 0xAB, 0x83}})},
        {"no number and no value", [&](cap71_record &r) { base(r); r.number = nullptr; }, C_BADPMATCH, {}},
        {"number without text", [&](cap71_record &r) { base(r); r.text = empty; }, C_BADPMATCH, {}},
        {"value 4", [&](cap71_record &r) { base(r); r.value = 4; }, C_BADVALUE, {}},
        {"value 0", [&](cap71_record &r) { base(r); r.value = 0; }, C_BADVALUE, {}},
        {"counted run without octets", [&](cap71_record &r) { base(r); r.counted = {3, 9, nullptr}; }, C_BADPMATCH, {}},
    };
    for (auto &c : cases)
        check<cap71_record>(71, c.name, c.set, c.code, c.want);
}

// Capabilities 72 and 83 share one body and one set of cases. A counted run written without a
// value still gets the 0x96 octet ahead of it, and cause 48 is refused whatever else is set.
TEST(SessionRequestBodies, Cap72And83)
{
    for (int32_t cap : {72, 83}) {
        struct { const char *name; std::function<void(cap72_send_record &)> set; int code; bytes want; } cases[] = {
            {"cause and codeset 0 only", [](cap72_send_record &r) { r.cause = 25; r.value = UBIX_ABSENT; r.call_id = {cid, 2}; r.user_data = {2, 4, ud}; },
             0, cat({{0x08, 0x02, 0x80, 0x90}, CID, UD})},
            {"value and counted run", [](cap72_send_record &r) { r.cause = 25; r.value = 1; r.counted = {3, 9, run57}; },
             0, cat({{0x08, 0x02, 0x80, 0x90, 0x96, 0x49, 0x02, 0xAB, 0x81}, RUN57})},
            {"counted run alone shifts", [](cap72_send_record &r) { r.cause = 25; r.value = UBIX_ABSENT; r.counted = {3, 9, run57}; },
             0, cat({{0x08, 0x02, 0x80, 0x90, 0x96}, RUN57})},
            {"cause never sent", [](cap72_send_record &r) { r.cause = 48; r.value = UBIX_ABSENT; }, C_BADVALUE, {}},
            {"value 0", [](cap72_send_record &r) { r.cause = 25; r.value = 0; }, C_BADVALUE, {}},
        };
        for (auto &c : cases)
            check<cap72_send_record>(cap, c.name, c.set, c.code, c.want);
    }
}

// Value 0 writes the same content as an absent value; an empty text is refused with C_BADVALUE
// rather than C_BADPMATCH.
TEST(SessionRequestBodies, Cap73)
{
    struct { char *text; int32_t value; int code; bytes want; } cases[] = {
        {text5, 0, 0, {0x96, 0x49, 0x02, 0x93, 0xB5}},
        {text5, UBIX_ABSENT, 0, {0x96, 0x49, 0x02, 0x93, 0xB5}},
        {text5, 2, 0, {0x96, 0x49, 0x02, 0x93, 0xB5, 0x49, 0x02, 0xAD, 0x82}},
        {text5, 3, C_BADVALUE, {}},
        {empty, 1, C_BADVALUE, {}},
    };
    for (auto &c : cases)
        check<cap73_send_record>(73, "", [&](cap73_send_record &r) { r.text = c.text; r.value = c.value; }, c.code, c.want);
}

// Each text becomes an item of its own after one shared 0x96. A null or empty text among the first
// count gives C_BADVALUE, and so do counts of 33 and -1.
TEST(SessionRequestBodies, Cap75And77)
{
    for (int32_t cap : {75, 77}) {
        check<cap75_record>(cap, "two texts", [](cap75_record &r) { r.count = 2; r.texts[0] = text5; r.texts[1] = text_ab; r.texts[2] = nullptr; },
                            0, {0x96, 0x49, 0x02, 0x81, 0xB5, 0x49, 0x03, 0x81, 0x41, 0xC2});
        check<cap75_record>(cap, "empty second text", [](cap75_record &r) { r.count = 2; r.texts[0] = text5; r.texts[1] = empty; },
                            C_BADVALUE, {});
        check<cap75_record>(cap, "null text", [](cap75_record &r) { r.count = 1; }, C_BADVALUE, {});
        check<cap75_record>(cap, "33 texts", [](cap75_record &r) { r.count = 33; }, C_BADVALUE, {});
        check<cap75_record>(cap, "count -1", [](cap75_record &r) { r.count = -1; }, C_BADVALUE, {});

        // A record as request gives it carries no texts, and the job reports it as bare.
        body_job j(CAP67);
        cap75_record r = request<cap75_record>(cap);
        EXPECT_EQ(j.run(r), 0);
        EXPECT_TRUE(j.bare) << cap;  // no texts: 0x02 0x01 op alone
        cap75_record full = request<cap75_record>(cap);
        full.count = 32;
        for (char *&t : full.texts)
            t = text5;
        // Each of the 32 texts "5" takes four octets, 0x49 0x02 0x81 0xB5, after the single 0x96,
        // which makes 129 octets in all.
        body_job k(CAP67);
        EXPECT_EQ(k.run(full), 0);
        EXPECT_FALSE(k.bare);
        EXPECT_EQ(k.content().size(), 1u + 32 * 4) << cap;  // past 127: the length field grew
    }
}

// Value 300 is written in seven-bit groups, high group first, with bit 7 set on the last: 300 is 2
// times 128 plus 44, giving 0x02 0xAC. A call identity needs the text of the 0x81 item, and
// without a call the text of the 0x93 item is needed. A negative value gives C_BADVALUE, while 0
// or an absent value gives C_BADPMATCH.
TEST(SessionRequestBodies, Cap79)
{
    struct { const char *name; int32_t count; char *t81, *t93; int32_t value; int code; bytes want; } cases[] = {
        {"with call", 2, text5, nullptr, 300, 0, cat({CID, {0x96, 0x49, 0x02, 0x81, 0xB5, 0x49, 0x03, 0xAC, 0x02, 0xAC}})},
        {"without call", 0, nullptr, text_ab, 1, 0, {0x96, 0x49, 0x03, 0x93, 0x41, 0xC2, 0x49, 0x02, 0xAC, 0x81}},
        {"value -5", 2, text5, text5, -5, C_BADVALUE, {}},
        {"value 0", 2, text5, text5, 0, C_BADPMATCH, {}},
        {"value absent", 2, text5, text5, UBIX_ABSENT, C_BADPMATCH, {}},
        {"call without its text", 2, empty, text5, 1, C_BADPMATCH, {}},
        {"no call, no text", 0, text5, nullptr, 1, C_BADPMATCH, {}},
    };
    for (auto &c : cases)
        check<cap79_record>(79, c.name, [&](cap79_record &r) {
            // Only the count changes between cases; the octets are always cid.
            r.call_id = {cid, c.count};
            r.text81 = c.t81;
            r.text93 = c.t93;
            r.value = c.value;
        }, c.code, c.want);
}

// Selector 0 puts its text, and selector 2 its valueab, ahead of valuea9's 0xA9 element. Selector
// 1 puts its value and valueb8 after that element, as 0xB7 and 0xB8 items. Leaving valueb8 as
// request gives it makes selector 1 refused.
TEST(SessionRequestBodies, Cap82)
{
    auto base = [](cap82_record &r) {
        r.call_id = {cid, 2};
        r.user_data = {2, 4, ud};
        r.valuea9 = 5;
        r.valueab = UBIX_ABSENT;
    };
    struct { const char *name; std::function<void(cap82_record &)> set; int code; bytes want; } cases[] = {
        {"selector 2", [&](cap82_record &r) { base(r); r.selector = 2; r.valueab = 3; r.counted = {3, 9, run57}; },
         0, cat({CID, UD, {0x96, 0x49, 0x02, 0xAB, 0x83, 0x49, 0x02, 0xA9, 0x85}, RUN57})},
        {"selector 0", [&](cap82_record &r) { base(r); r.choice.text = text5; },
         0, cat({CID, UD, {0x96, 0x49, 0x02, 0x81, 0xB5, 0x49, 0x02, 0xA9, 0x85}})},
        {"selector 1", [&](cap82_record &r) { base(r); r.selector = 1; r.choice.value = 7; r.valueb8 = 8; },
         0, cat({CID, UD, {0x96, 0x49, 0x02, 0xA9, 0x85, 0x49, 0x02, 0xB7, 0x87, 0x49, 0x02, 0xB8, 0x88}})},
        {"selector 1 without 40", [&](cap82_record &r) { base(r); r.selector = 1; r.choice.value = 7; }, C_BADPMATCH, {}},
        {"selector 0 without text", [&](cap82_record &r) { base(r); r.choice.text = empty; }, C_BADPMATCH, {}},
        {"value 4", [&](cap82_record &r) { base(r); r.selector = 2; r.valueab = 4; }, C_BADVALUE, {}},
    };
    for (auto &c : cases)
        check<cap82_record>(82, c.name, c.set, c.code, c.want);
}
