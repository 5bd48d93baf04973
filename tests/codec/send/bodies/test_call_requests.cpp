// The bodies of C_3PMC_REQ, capability 39 and capability 86 on their own:
// the elements each field gives, in order, and the checks with their codes.
#include <gtest/gtest.h>

#include <string>

#include "codec/send/bodies/call_requests.h"
#include "codec/send/bodies/cap86_request.h"
#include "support/body_run.h"

namespace {

using bytes = std::vector<uint8_t>;

// Octets for call identities and user data; each case uses only as many as its count asks for.
uint8_t octets[4] = {0xAA, 0xBB, 0xCC, 0xDD};
char n1[] = "1", n2[] = "2", n5[] = "5", n7[] = "7", t[] = "t", empty[] = "";

// Texts 1 and 2, no user data, no text, every option off but 0x8C.
c3pmc_req_record pmc()
{
    return {{C_3PMC_REQ, C_REQUEST, 1, 0}, n1, n2, {0, 0, nullptr}, 0, nullptr, 0, 0, 0, 0, 0, 0, 1, -1, 0};
}
// Calling number "1" in element 0x6c and called number "2" in 0x70, each led by octet 0x80; every
// successful 3PMC content starts with these.
const bytes PMC_HEAD = {0x6c, 0x02, 0x80, 0x31, 0x70, 0x02, 0x80, 0x32};

// The called number 5, no call identity, user data or text, options off.
cap39_record c39()
{
    return {{39, C_REQUEST, 1, 0}, n5, {nullptr, 0}, 0, {0, 0, nullptr}, UBIX_ABSENT, nullptr, 0, 1, 0};
}
// Called number "5" in element 0x70; capability 39 writes no calling number.
const bytes C39_HEAD = {0x70, 0x02, 0x80, 0x35};

bytes cat(bytes x, const bytes &y)
{
    x.insert(x.end(), y.begin(), y.end());
    return x;
}

// One run of a body: the record octets, the expected code, and on success the content and the
// primitive the body leaves.
struct body_case {
    const char *name;
    bytes rec;
    int code;
    bytes content;
    int32_t primitive = -1;  // what the body leaves in the control part
    uint32_t len = 0;        // 0: the whole record
};

// Each case goes through run_body with c.len, so a case can cut the record short. Content and
// primitive are compared only on success.
void run(body_encoder fn, const std::vector<body_case> &cases)
{
    for (const body_case &c : cases) {
        const body_result r = run_body(fn, c.rec, c.len);
        EXPECT_EQ(r.code, c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(r.content, c.content) << c.name;
            EXPECT_EQ(r.primitive, c.primitive) << c.name;
        }
        EXPECT_EQ(r.pending, -1) << c.name;  // the driver sets C_3PMC_REQ's
    }
}

// Starts from the base record, applies one change and serializes it, so each case differs from the
// base only in the fields it names.
template <class F> bytes pmc_with(F change)
{
    c3pmc_req_record r = pmc();
    change(r);
    return record_octets(r);
}
template <class F> bytes c39_with(F change)
{
    cap39_record r = c39();
    change(r);
    return record_octets(r);
}

} // namespace

TEST(ThirdPartyMakeCall, ElementsAndCodes)
{
    // The numbers, then the shift 0x96, which is written even when no option is set. User data
    // goes between the numbers and the shift.
    const bytes base = cat(PMC_HEAD, {0x96});
    // Option 8E of 0 gives 0x80 and of 300 gives 0xAC: only 0x2C of 300 (0x12C) remains, with bit
    // 7 set. Options 86 and 87 need text item 1. Option 88 takes 1 and 2 but not 3 or -1. Text
    // item takes 1 and 9 but not 2, and text "t" becomes 0xF4. Turning option 8C on also leaves
    // primitive 28.
    run(encode_3pmc_req, {
        {"base", record_octets(pmc()), 0, base},
        {"option 8c", pmc_with([](auto &r) { r.option8c = 0; }), 0, cat(base, {0x4b, 0x01, 0x8C}), 28},
        {"option 8e 0", pmc_with([](auto &r) { r.option8e = 0; }), 0, cat(base, {0x4b, 0x02, 0x8E, 0x80})},
        {"option 8e 300", pmc_with([](auto &r) { r.option8e = 300; }), 0, cat(base, {0x4b, 0x02, 0x8E, 0xAC})},
        {"option 86 with text item 9", pmc_with([](auto &r) { r.option86 = 6; r.text_item = 9; }), C_BADPMATCH, {}},
        {"option 87 with text item 0", pmc_with([](auto &r) { r.option87 = 8; }), C_BADPMATCH, {}},
        {"option 86", pmc_with([](auto &r) { r.option86 = 6; r.text_item = 1; }), 0, cat(base, {0x4b, 0x01, 0x86})},
        {"option 87", pmc_with([](auto &r) { r.option87 = 8; r.text_item = 1; }), 0, cat(base, {0x4b, 0x01, 0x87})},
        {"option 88 3", pmc_with([](auto &r) { r.option88 = 3; }), C_BADPMATCH, {}},
        {"option 88 -1", pmc_with([](auto &r) { r.option88 = -1; }), C_BADPMATCH, {}},
        {"option 88 2", pmc_with([](auto &r) { r.option88 = 2; }), 0, cat(base, {0x4b, 0x02, 0x88, 0x82})},
        {"text item 1", pmc_with([](auto &r) { r.text = t; r.text_item = 1; }), 0, cat(base, {0x49, 0x02, 0x81, 0xF4})},
        {"text item 9", pmc_with([](auto &r) { r.text = t; r.text_item = 9; }), 0, cat(base, {0x49, 0x02, 0x89, 0xF4})},
        {"text item 2", pmc_with([](auto &r) { r.text = t; r.text_item = 2; }), C_BADPMATCH, {}},
        {"user data", pmc_with([](auto &r) { r.user_data = {2, 0x04, octets}; }), 0,
         cat(PMC_HEAD, {0x7e, 0x03, 0x04, 0xAA, 0xBB, 0x96})},
        {"user data without octets", pmc_with([](auto &r) { r.user_data = {2, 0x04, nullptr}; }), C_BADPMATCH, {}},
        {"no calling number", pmc_with([](auto &r) { r.calling = nullptr; }), C_BADPMATCH, {}},
        {"no called number", pmc_with([](auto &r) { r.called = nullptr; }), C_BADPMATCH, {}},
        {"every option, in order", pmc_with([](auto &r) {
             // Set in an order unlike the output: the expected content follows the body's own
             // order, which is text, 81, 82, 87, 86, 83, 8C, 8E, 88 and last element 0x4e.
             r.text = t;
             r.text_item = 1;
             r.option83 = 2;
             r.option81 = 5;
             // flag4e of 4 gives 0x4e 0x01 0x81, while the value 3 further down writes nothing.
             r.flag4e = 4;
             r.option86 = 6;
             r.option87 = 8;
             r.option82 = 10;
             r.option8c = 0;
             r.option8e = 1;
             r.option88 = 1;
         }),
         0,
         cat(base, {0x49, 0x02, 0x81, 0xF4, 0x4b, 0x02, 0x81, 0x85, 0x4b, 0x02, 0x82, 0x81, 0x4b, 0x01, 0x87,
                    0x4b, 0x01, 0x86, 0x4b, 0x01, 0x83, 0x4b, 0x01, 0x8C, 0x4b, 0x02, 0x8E, 0x81,
                    0x4b, 0x02, 0x88, 0x81, 0x4e, 0x01, 0x81}),
         28},
        {"values that send nothing", pmc_with([](auto &r) {
             // Each of these values writes no element, so the content stays the base.
             r.option83 = 3;
             r.option81 = 0;
             r.flag4e = 3;
             r.option82 = 9;
             // Absent writes nothing here, while 0 in an earlier case writes {0x8E, 0x80}.
             r.option8e = UBIX_ABSENT;
         }),
         0, base},
    });
}

TEST(Capability39, ElementsAndCodes)
{
    // A call identity goes before the called number; user data goes between the number and the
    // shift.
    const bytes base = cat(C39_HEAD, {0x96});
    // Text item 9 is accepted and 1 refused, unlike 3PMC where 1 passes. A text with no item, or
    // an item with no text, writes nothing.
    run(encode_cap39, {
        {"base", record_octets(c39()), 0, base},
        {"call identity of 2", c39_with([](auto &r) { r.call_id = {octets, 2}; }), 0,
         cat({0x10, 0x02, 0xAA, 0xBB}, base)},
        {"call identity of 3", c39_with([](auto &r) { r.call_id = {octets, 3}; }), C_BADPMATCH, {}},
        {"call identity without octets", c39_with([](auto &r) { r.call_id = {nullptr, 4}; }), C_BADPMATCH, {}},
        {"user data", c39_with([](auto &r) { r.user_data = {1, 0x05, octets}; }), 0,
         cat(C39_HEAD, {0x7e, 0x02, 0x05, 0xAA, 0x96})},
        {"user data without octets", c39_with([](auto &r) { r.user_data = {1, 0x05, nullptr}; }), C_BADPMATCH, {}},
        {"text, item absent", c39_with([](auto &r) { r.text = t; }), 0, base},
        {"text, item 9", c39_with([](auto &r) { r.text = t; r.text_item = 9; }), 0, cat(base, {0x49, 0x02, 0x89, 0xF4})},
        {"text, item 1", c39_with([](auto &r) { r.text = t; r.text_item = 1; }), C_BADPMATCH, {}},
        {"item 1 without text", c39_with([](auto &r) { r.text_item = 1; }), 0, base},
        {"options", c39_with([](auto &r) { r.option83 = 2; r.option8c = 0; r.option88 = 1; }), 0,
         cat(base, {0x4b, 0x01, 0x83, 0x4b, 0x01, 0x8C, 0x4b, 0x02, 0x88, 0x81})},
        {"option 88 3", c39_with([](auto &r) { r.option88 = 3; }), C_BADPMATCH, {}},
        {"no called number", c39_with([](auto &r) { r.called = nullptr; }), C_BADPMATCH, {}},
    });
}

TEST(Capability86, StatusLengthAndText)
{
    // A record length that ends right after status, so the text pointer lies outside the octets
    // handed to the body.
    const uint32_t status_only = offsetof(cap86_record, status) + sizeof(int32_t);
    // Status 200 passes and 199 gives C_BADVALUE; text "7" becomes 0xB7. Any length short of the
    // whole record gives C_BADLNG.
    run(encode_cap86, {
        {"200", record_octets(cap86_record{{86, C_REQUEST, 1, 0}, 200, n7}), 0,
         {0x96, 0x49, 0x02, 0x81, 0xB7, 0x4d, 0x01, 0xA5}},
        // the status is tested before the length
        {"199, status only", record_octets(cap86_record{{86, C_REQUEST, 1, 0}, 199, n7}), C_BADVALUE, {}, -1, status_only},
        {"200, status only", record_octets(cap86_record{{86, C_REQUEST, 1, 0}, 200, n7}), C_BADLNG, {}, -1, status_only},
        {"200, one short", record_octets(cap86_record{{86, C_REQUEST, 1, 0}, 200, n7}), C_BADLNG, {}, -1,
         sizeof(cap86_record) - 1},
        {"empty text", record_octets(cap86_record{{86, C_REQUEST, 1, 0}, 200, empty}), C_BADPMATCH, {}},
        {"no text", record_octets(cap86_record{{86, C_REQUEST, 1, 0}, 200, nullptr}), C_BADPMATCH, {}},
    });
}
