// The element forms that request bodies are written in: the octets each
// appends, and the call identity and user data rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec/wire/element_forms.h"
#include "support/data_part_buf.h"

using bytes = std::vector<uint8_t>;

// Each case appends one element to an empty data part and compares the octets. Integers are split
// into 7-bit groups, and bit 7 set marks the last octet: 128 becomes 0x01, 0x80. Text likewise
// sets bit 7 on its last character: "12" becomes 0x31, 0xB2 behind 0x49, length 3 and item 0x81.
TEST(ElementForms, OctetsOfEachForm)
{
    // The call identity cases pass a count of 4 or 2, so only that many of these octets are
    // written.
    const uint8_t call_id[4] = {0x12, 0x34, 0x56, 0x78};
    const uint8_t user[3] = {0x01, 0x82, 0x03};
    struct {
        const char *name;
        // The builder under test, given the data part's buffer pointer to append to.
        std::function<void(uint8_t *)> put;
        bytes want;
    } cases[] = {
        {"shift", [](uint8_t *dp) { put_locking_shift(dp); }, {0x96}},
        {"flag", [](uint8_t *dp) { put_flag_element(dp, 0x4a, 0x85); }, {0x4a, 0x01, 0x85}},
        {"two octets", [](uint8_t *dp) { put_two_octet_element(dp, 0x4b, 0x01, 0x02); }, {0x4b, 0x02, 0x01, 0x02}},
        {"text item", [](uint8_t *dp) { put_text_item(dp, 0x81, "12"); }, {0x49, 0x03, 0x81, 0x31, 0xB2}},
        {"empty text item", [](uint8_t *dp) { put_text_item(dp, 0x83, ""); }, {0x49, 0x01, 0x83}},
        {"int item", [](uint8_t *dp) { put_int_item(dp, 0x86, 128); }, {0x49, 0x03, 0x86, 0x01, 0x80}},
        {"number", [](uint8_t *dp) { put_number_element(dp, 0x70, "45"); }, {0x70, 0x03, 0x80, 0x34, 0x35}},
        {"call id of 4", [&](uint8_t *dp) { put_call_id_element(dp, call_id, 4); }, {0x10, 0x04, 0x12, 0x34, 0x56, 0x78}},
        {"call id of 2", [&](uint8_t *dp) { put_call_id_element(dp, call_id, 2); }, {0x10, 0x02, 0x12, 0x34}},
        {"no call id", [&](uint8_t *dp) { put_call_id_element(dp, nullptr, 0); }, {}},
        {"user data", [&](uint8_t *dp) { put_user_data_element(dp, 3, 0x04, user); }, {0x7e, 0x04, 0x04, 0x01, 0x82, 0x03}},
        {"no user data", [&](uint8_t *dp) { put_user_data_element(dp, 0, 0x04, nullptr); }, {}},
        {"negative user data count", [&](uint8_t *dp) { put_user_data_element(dp, -1, 0x04, user); }, {}},
        {"prefixed text", [](uint8_t *dp) { put_prefixed_text_element(dp, 0x81, "ab"); }, {0x02, 0x04, 0x81, 0xC0, 0x61, 0xE2}},
    };
    // Each case gets a fresh buffer, so its content holds only that one builder's octets.
    for (auto &c : cases) {
        data_part_buf d;
        c.put(d.b);
        EXPECT_EQ(d.content(), c.want) << c.name;
    }
}

// Call identity counts other than 4 and 2, null octets with a nonzero count and null user data
// raise C_BADPMATCH. Text of 255 characters plus the item code no longer fits one length octet, so
// it raises C_TOOBIG.
TEST(ElementForms, RefusedCallIdentitiesAndUserData)
{
    const uint8_t octets[5] = {1, 2, 3, 4, 5};
    struct {
        const char *name;
        std::function<void(uint8_t *)> put;
        int code;
    } cases[] = {
        {"call id of 3", [&](uint8_t *dp) { put_call_id_element(dp, octets, 3); }, C_BADPMATCH},
        {"call id of -2", [&](uint8_t *dp) { put_call_id_element(dp, octets, -2); }, C_BADPMATCH},
        {"null call id", [](uint8_t *dp) { put_call_id_element(dp, nullptr, 4); }, C_BADPMATCH},
        {"null user data", [](uint8_t *dp) { put_user_data_element(dp, 2, 0, nullptr); }, C_BADPMATCH},
        {"text past one length octet", [](uint8_t *dp) { put_text_item(dp, 0x81, std::string(255, 'a').c_str()); },
         C_TOOBIG},
    };
    for (auto &c : cases) {
        data_part_buf d;
        // unwound runs the call and yields the code it unwound with; the check after it requires
        // that a refused call appended nothing.
        EXPECT_EQ(unwound([&] { c.put(d.b); }), c.code) << c.name;
        EXPECT_TRUE(d.content().empty()) << c.name;
    }
}
