// The request form of C_RT_SEL on the send job: every element in its
// order, when the locking shift is written, and the refused forms.
#include <gtest/gtest.h>

#include <functional>

#include "support/body_job.h"

namespace {

using bytes = std::vector<uint8_t>;
// Texts and octet runs the cases point records at; they are kept at namespace scope so the
// pointers stay valid through each run.
char n12[] = "12";
char n34[] = "34";
char text5[] = "5";
char text_ab[] = "AB";
uint8_t octet3[] = {0x03};
uint8_t ud[] = {0xA1, 0xA2};
uint8_t two_octets[] = {0x09, 0x0A};

// Every case starts from a request carrying only the called number, the one element whose absence
// the refused forms reject on its own.
rt_sel_record base()
{
    rt_sel_record r = request<rt_sel_record>(C_RT_SEL);
    r.called = n12;
    return r;
}

// The called number "12" as the job writes it: 0x70, a length of 3 that counts the octets after
// it, 0x80, then the digits as ASCII 0x31 0x32.
const bytes CALLED12 = {0x70, 0x03, 0x80, 0x31, 0x32};

// b is taken by value, so CALLED12 is copied and stays unchanged for later cases.
bytes with(bytes b, const bytes &more)
{
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

} // namespace

// The calling number comes ahead of the called number, and everything else comes after it. A value
// shows as 0x80 with its low seven bits: party 5 gives 0x85, event octet 0x107 gives 0x87 and
// selector 9 gives 0x89. A text ends with bit 7 set: "5" is 0xB5 and "AB" is 0x41 0xC2.
TEST(RouteSelectBody, ElementsInOrder)
{
    struct { const char *name; std::function<void(rt_sel_record &)> set; bytes want; } cases[] = {
        {"called number only", [](rt_sel_record &) {}, CALLED12},
        {"party integer 5", [](rt_sel_record &r) { r.party.value = 5; }, with(CALLED12, {0x96, 0x44, 0x01, 0x85})},
        {"calling number first", [](rt_sel_record &r) { r.calling = n34; },
         with({0x6C, 0x03, 0x80, 0x33, 0x34}, CALLED12)},
        {"user data", [](rt_sel_record &r) { r.user_data = {2, 0x04, ud}; },
         with(CALLED12, {0x7E, 0x03, 0x04, 0xA1, 0xA2})},
        {"prefixed text of kind 17", [](rt_sel_record &r) { r.code_kind = 17; r.code.text = text_ab; },
         with(CALLED12, {0x96, 0x02, 0x04, 0x91, 0xC0, 0x41, 0xC2})},
        {"octet of kind 32", [](rt_sel_record &r) { r.code_kind = 32; r.code_value = 0x25; r.code.octet = octet3; },
         with(CALLED12, {0x96, 0x02, 0x03, 0xA0, 0x85, 0x83})},
        {"event octet", [](rt_sel_record &r) { r.event_octet = 0x107; }, with(CALLED12, {0x96, 0x47, 0x01, 0x87})},
        {"text with selector 9", [](rt_sel_record &r) { r.text = text5; r.text_selector = 9; },
         with(CALLED12, {0x96, 0x49, 0x02, 0x89, 0xB5})},
        {"every flag", [](rt_sel_record &r) { r.text = text5; r.text_selector = 1; r.flag86 = 6; r.flag85 = 15; r.flag83 = 2; },
         with(CALLED12, {0x96, 0x49, 0x02, 0x81, 0xB5, 0x4B, 0x01, 0x86, 0x4B, 0x01, 0x85, 0x4B, 0x01, 0x83})},
        {"flag value that only shifts", [](rt_sel_record &r) { r.flag85 = 3; }, with(CALLED12, {0x96})},
        {"party octets and event octet in order",
         [](rt_sel_record &r) { r.party = {two_octets, 2, 0}; r.event_octet = 1; r.code_kind = 32; r.code.octet = octet3; },
         with(CALLED12, {0x96, 0x02, 0x03, 0xA0, 0x80, 0x83, 0x44, 0x02, 0x09, 0x8A, 0x47, 0x01, 0x81})},
    };
    for (auto &c : cases) {
        // A fresh job for each case, so no content carries from one case into the next.
        body_job j(29);
        rt_sel_record r = base();
        c.set(r);
        EXPECT_EQ(j.run(r), 0) << c.name;
        EXPECT_EQ(j.content(), c.want) << c.name;
    }
}

// Each case breaks one rule on the valid base record; only the code is checked, since a refused
// record's content is not compared.
TEST(RouteSelectBody, RefusedForms)
{
    struct { const char *name; std::function<void(rt_sel_record &)> set; int code; } cases[] = {
        {"no called number", [](rt_sel_record &r) { r.called = nullptr; }, C_BADPMATCH},
        {"flag 86 with selector 9", [](rt_sel_record &r) { r.flag86 = 6; r.text_selector = 9; r.text = text5; }, C_BADPMATCH},
        {"flag 86 without a text", [](rt_sel_record &r) { r.flag86 = 6; }, C_BADPMATCH},
        {"kind 5", [](rt_sel_record &r) { r.code_kind = 5; r.code.text = text5; }, C_BADPMATCH},
        {"kind 17 without its text", [](rt_sel_record &r) { r.code_kind = 17; }, C_BADPMATCH},
        {"kind 32 without its octet", [](rt_sel_record &r) { r.code_kind = 32; }, C_BADPMATCH},
        {"text with selector 2", [](rt_sel_record &r) { r.text = text5; r.text_selector = 2; }, C_BADPMATCH},
        {"user data without octets", [](rt_sel_record &r) { r.user_data = {2, 0x04, nullptr}; }, C_BADPMATCH},
        {"party of six octets", [](rt_sel_record &r) { r.party = {two_octets, 6, 0}; }, C_BADPMATCH},
    };
    for (auto &c : cases) {
        body_job j(29);
        rt_sel_record r = base();
        c.set(r);
        EXPECT_EQ(j.run(r), c.code) << c.name;
    }
}
