// What the element builders write, the element reader reads back: every
// layout that a builder writes, behind a content length of each of its
// three forms (one octet, 0x81 and one, 0x82 and two).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/receive/decoding_frame.h"
#include "codec/wire/cause_codes.h"
#include "codec/wire/element_builders.h"
#include "codec/wire/element_forms.h"
#include "support/data_part_buf.h"

using bytes = std::vector<uint8_t>;

namespace {

// Pads the content with elements that nothing reads (id 0x20 has no
// layout) until it holds at least n octets.
void pad(data_part_buf &d, int n)
{
    static const uint8_t filler[100] = {};
    while (get_data_length(d.b) < n)
        put_element(d.b, 0x20, 0, 100, filler);
}

const uint8_t CALL_ID[4] = {0x01, 0x02, 0x03, 0x04};
const uint8_t PARTY_OCTETS[3] = {0x11, 0x22, 0x33};
const uint8_t USER_DATA[3] = {0x61, 0x62, 0x63};

// Appends one element of each layout that the builders write.
void write_all(uint8_t *dp)
{
    put_locking_shift(dp);
    put_call_id_element(dp, CALL_ID, 4);
    put_text_item(dp, 0x83, "text");
    put_int_item(dp, 0x86, 300000);
    put_number_element(dp, 0x70, "0123");
    put_user_data_element(dp, 3, 0x04, USER_DATA);
    put_prefixed_text_element(dp, 0x85, "pre");
    party_sub by_octets{const_cast<uint8_t *>(PARTY_OCTETS), 3, 0};
    put_element_44(dp, &by_octets);
    party_sub by_value{nullptr, 0, 1000};
    put_element_44(dp, &by_value);
    put_flag_element(dp, 0x48, 0xA5);
    put_two_octet_element(dp, 0x4f, 0x82, 0x91);
    put_int_element(dp, 0x46, 0x87, 0xFFFFFFFFu);
    put_cause_element(dp, 15);
}

} // namespace

TEST(ElementRoundTrip, ReaderReadsBackWhatTheBuildersWrite)
{
    for (int padding : {0, 130, 300}) {
        SCOPED_TRACE("content padded to " + std::to_string(padding));
        data_part_buf d;
        pad(d, padding);
        write_all(d.b);
        const bytes sent = d.sent();
        std::vector<uint8_t> heap_mem(512);
        uint8_t *heap = heap_mem.data();
        const uint8_t *heap_end = heap_mem.data() + heap_mem.size();
        const uint8_t *end = sent.data() + sent.size();
        const uint8_t *cur = skip_to_ies(sent.data(), end);
        auto read = [&](int id, void *out) {
            ASSERT_EQ(read_ie(id, 0, &cur, end, out, &heap, heap_end), 0) << "element " << id;
        };

        ie_octet_run call_id{};
        read(0x10, &call_id);
        ASSERT_EQ(call_id.count, 4);
        EXPECT_EQ(0, std::memcmp(call_id.octets, CALL_ID, 4));

        ie_item text{};
        read(0x49, &text);
        EXPECT_EQ(text.code, 3);
        EXPECT_STREQ(text.value.text, "text");

        ie_item integer{};
        read(0x49, &integer);
        EXPECT_EQ(integer.code, 6);
        EXPECT_EQ(integer.value.value, 300000);

        ie_number number{};
        read(0x70, &number);
        EXPECT_STREQ(number.digits, "0123");
        EXPECT_EQ(number.type, 0);
        EXPECT_EQ(number.plan, 0);

        ie_user_data user{};
        read(0x7e, &user);
        EXPECT_EQ(user.discriminator, 0x04);
        ASSERT_EQ(user.length, 3);
        EXPECT_EQ(0, std::memcmp(user.octets, USER_DATA, 3));

        ie_prefixed_text prefixed{};
        read(0x02, &prefixed);
        EXPECT_EQ(prefixed.code, 5);
        EXPECT_EQ(prefixed.indicator, 2);  // the fixed second octet 0xC0
        EXPECT_EQ(prefixed.subfield, 0);
        EXPECT_STREQ(prefixed.text, "pre");

        ie_party party{};
        read(0x44, &party);
        ASSERT_EQ(party.count, 3);
        EXPECT_EQ(party.octets[0], 0x11);
        EXPECT_EQ(party.octets[2], 0x33);  // written with bit 7 set, read back with it cleared
        EXPECT_EQ(party.value, (0x11 << 14) | (0x22 << 7) | 0x33);

        ie_party party_value{};
        read(0x44, &party_value);
        EXPECT_EQ(party_value.value, 1000);

        ie_word octet{};
        read(0x48, &octet);
        EXPECT_EQ(octet.value, 0xA5);

        ie_code_value code_octet{};
        read(0x4f, &code_octet);
        EXPECT_EQ(code_octet.code, 2);
        EXPECT_EQ(code_octet.value, 0x91);

        ie_code_value code_int{};
        read(0x46, &code_int);
        EXPECT_EQ(code_int.code, 7);
        EXPECT_EQ(code_int.value, -1);  // all 32 bits of 0xFFFFFFFF

        ie_word cause{};
        read(0x08, &cause);
        EXPECT_EQ(cause.value, 15);

        EXPECT_EQ(cur, end);  // nothing left over
    }
}

TEST(ElementRoundTrip, EverySentCauseCodeReadsBackAsItself)
{
    for (int code = 0; code <= 71; ++code) {
        data_part_buf d;
        if (unwound([&] { put_cause_element(d.b, code); }) != 0)
            continue;  // a code that is only ever received
        const bytes sent = d.sent();
        const uint8_t *cur = skip_to_ies(sent.data(), sent.data() + sent.size());
        ie_word w{};
        uint8_t *heap = nullptr;
        ASSERT_EQ(read_ie(0x08, 0, &cur, sent.data() + sent.size(), &w, &heap, nullptr), 0) << code;
        EXPECT_EQ(w.value, code);
    }
}
