// Party sub-records with a null octet pointer and a count, in every body
// that writes a party element: the octets are read only through a pointer
// that is set, so such a party goes out in its integer form, or as nothing
// when its integer is 0. (Call identities, user data and element 0x57 are
// read for their count; their null pointers stay refused, as the tests of
// their bodies show.)
#include <gtest/gtest.h>

#include <functional>

#include "support/body_job.h"

namespace {

using bytes = std::vector<uint8_t>;
constexpr int32_t OTHER = PENDING_NONE;
char n12[] = "12";
char text5[] = "5";
uint8_t one_octet[1] = {0x07};  // bit 7 is set on the element's last octet

// Runs the body of one record and compares its content.
struct party_case {
    const char *name;
    int32_t pending;
    std::function<int(body_job &)> run;
    int code;
    bytes want;
};

template <class R> std::function<int(body_job &)> with(int32_t cap, std::function<void(R &)> set)
{
    return [cap, set](body_job &j) {
        R r = request<R>(cap);
        set(r);
        return j.run(r);
    };
}

} // namespace

TEST(PartyWithoutOctets, IntegerFormOrNothing)
{
    const party_case cases[] = {
        {"3PM, integer 5", 3, with<c3pm_record>(C_3PM, [](auto &r) { r.party = {nullptr, 3, 5}; }), 0,
         {0x96, 0x44, 0x01, 0x85, 0x4A, 0x01, 0x81}},
        {"3PM, integer 0", 7, with<c3pm_record>(C_3PM, [](auto &r) { r.party = {nullptr, 3, 0}; }), 0,
         {0x96, 0x4A, 0x01, 0x81}},
        {"3PR, integer 300", 7, with<c3pr_record>(C_3PR, [](auto &r) { r.party = {nullptr, 5, 300}; }), 0,
         {0x96, 0x44, 0x02, 0x02, 0xAC}},
        {"3PSH, integer 5", 3, with<c3pr_record>(C_3PSH, [](auto &r) { r.party = {nullptr, 3, 5}; }), 0,
         {0x96, 0x44, 0x01, 0x85}},
        {"3PSH, integer 0", 3, with<c3pr_record>(C_3PSH, [](auto &r) { r.party = {nullptr, 3, 0}; }), 0, {0x96}},
        {"3PSD, integer 5", 3, with<c3psd_record>(C_3PSD, [](auto &r) { r.party = {nullptr, 3, 5}; r.code = 0x55; }),
         0, {0x96, 0x44, 0x01, 0x85}},
        // an empty party gives way to element 0x51
        {"3PSD, integer 0", 7, with<c3psd_record>(C_3PSD, [](auto &r) { r.party = {nullptr, 3, 0}; r.code = 0x55; }),
         0, {0x96, 0x51, 0x01, 0xD5}},
        {"3PSD, nothing at all", 7, with<c3psd_record>(C_3PSD, [](auto &r) { r.party = {nullptr, 2, 0}; }), 0, {}},
        {"RT_SEL, integer 5", 29,
         with<rt_sel_record>(C_RT_SEL, [](auto &r) { r.called = n12; r.party = {nullptr, 3, 5}; }), 0,
         {0x70, 0x03, 0x80, 0x31, 0x32, 0x96, 0x44, 0x01, 0x85}},
        // no pointer and no integer: nothing behind the called number, no shift
        {"RT_SEL, integer 0", 29,
         with<rt_sel_record>(C_RT_SEL, [](auto &r) { r.called = n12; r.party = {nullptr, 3, 0}; }), 0,
         {0x70, 0x03, 0x80, 0x31, 0x32}},
        // a pointer alone asks for the shift, and the party writes nothing
        {"RT_SEL, pointer without count", 29,
         with<rt_sel_record>(C_RT_SEL, [](auto &r) { r.called = n12; r.party = {one_octet, 0, 0}; }), 0,
         {0x70, 0x03, 0x80, 0x31, 0x32, 0x96}},
        {"49, both parties by integer", OTHER,
         with<cap49_record>(49, [](auto &r) { r.party = {nullptr, 3, 5}; r.party2 = {nullptr, 1, 7}; }), 0,
         {0x96, 0x44, 0x01, 0x85, 0x44, 0x01, 0x87}},
        {"51, second party by integer", OTHER,
         with<cap49_record>(51, [](auto &r) { r.party = {one_octet, 1, 0}; r.party2 = {nullptr, 1, 7}; }), 0,
         {0x96, 0x44, 0x01, 0x87, 0x44, 0x01, 0x87}},
        // the first party is required: with integer 0 it is empty
        {"49, first party empty", OTHER, with<cap49_record>(49, [](auto &r) { r.party = {nullptr, 3, 0}; }),
         C_BADPMATCH, {}},
        {"53, integer 9", OTHER, with<cap53_record>(53, [](auto &r) { r.party = {nullptr, 4, 9}; r.text = text5; }), 0,
         {0x96, 0x44, 0x01, 0x89, 0x02, 0x03, 0x91, 0xC0, 0xB5}},
        {"55, integer 1", OTHER,
         with<cap55_record>(55, [](auto &r) { r.number = n12; r.number_octet = 0x11; r.party = {nullptr, 2, 1}; }), 0,
         {0x76, 0x03, 0x91, 0x31, 0x32, 0x96, 0x44, 0x01, 0x81}},
        {"55, integer 0", OTHER,
         with<cap55_record>(55, [](auto &r) { r.number = n12; r.number_octet = 0x11; r.party = {nullptr, 2, 0}; }), 0,
         {0x76, 0x03, 0x91, 0x31, 0x32}},
        {"61, integer 300", OTHER,
         with<cap61_record>(61, [](auto &r) { r.party = {nullptr, 4, 300}; r.selector = 3; r.text = text5; }), 0,
         {0x96, 0x44, 0x02, 0x02, 0xAC, 0x49, 0x02, 0x83, 0xB5}},
        {"65, integer 0", OTHER,
         with<cap61_record>(65, [](auto &r) { r.party = {nullptr, 1, 0}; r.selector = 3; r.text = text5; }), 0,
         {0x96, 0x49, 0x02, 0x83, 0xB5}},
    };
    for (const party_case &c : cases) {
        body_job j(c.pending);
        EXPECT_EQ(c.run(j), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.name;
        }
    }
}
