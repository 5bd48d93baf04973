// The request feature body on its own: the elements of every feature, the
// checks and their codes, and what the association and the descriptor are
// left to do.
#include <gtest/gtest.h>

#include <string>

#include "codec/send/bodies/request_feature.h"
#include "support/body_run.h"

namespace {

using bytes = std::vector<uint8_t>;

// The common header of every request feature record. The feature number follows it and chooses the
// layout of the rest.
constexpr cap_record RF = {C_RF_REQ, C_REQUEST, 1, 0};
uint8_t call_id[4] = {0x01, 0x02, 0x03, 0x04};
char a[] = "a", b[] = "b", p[] = "p", n1[] = "1", n2[] = "2", n9[] = "9", x[] = "x", n77[] = "77", empty[] = "";

// Builders of one record per layout. Each sets the feature and its fields and serializes the whole
// record; the last field of feature 1 is left 0.
bytes f1(int32_t feature, char *t81, char *t83, int32_t kind, int32_t item98)
{
    return record_octets(rf_feature1_record{RF, feature, t81, t83, kind, item98, 0});
}
bytes f2(char *prefixed, char *t81, char *t83, int32_t kind)
{
    return record_octets(rf_feature2_record{RF, 2, prefixed, t81, t83, kind});
}
bytes f3(char *t81, char *t83, int32_t item98)
{
    return record_octets(rf_feature3_record{RF, 3, t81, t83, item98});
}
bytes f4(char *redirecting, char *redirection)
{
    return record_octets(rf_feature4_record{RF, 4, redirecting, redirection});
}
bytes text(int32_t feature, char *t)
{
    return record_octets(rf_text_record{RF, feature, t});
}
bytes f12(char *t83, char *called, int32_t option, int32_t mode, int32_t itemB8)
{
    return record_octets(rf_feature12_record{RF, 12, t83, called, option, mode, itemB8});
}
// Features 14 and 15 share one layout: call identity octets and count, a zero field, then text 83
// and the prefixed text.
bytes f14(int32_t feature, uint8_t *octets, int32_t count, char *t83, char *prefixed)
{
    return record_octets(rf_feature14_record{RF, feature, {octets, count}, 0, t83, prefixed});
}
// The feature alone with an empty tail, used for features with no fields of their own and for
// unknown numbers.
bytes only(int32_t feature)
{
    return record_octets(rf_plain_record{RF, feature, {}});
}

// One case: the record, the expected code, the content on success, a length to cut to, and whether
// the failure comes before any element is written.
struct rf_case {
    const char *name;
    bytes rec;
    int code;
    bytes content;       // on success
    uint32_t len = 0;    // 0: the whole record
    bool first = false;  // a failure found before the first element
};

} // namespace

TEST(RequestFeature, ElementsAndCodesOfEveryFeature)
{
    // 300 octets of text plus its terminator. That is more than the 255 a single length octet can
    // carry, and feature 13 refuses it with C_TOOBIG.
    const std::string long_text(300, 't');
    std::vector<char> too_long(long_text.begin(), long_text.end());
    too_long.push_back('\0');
    // Each feature gives its own octet in element 0x48: 1 gives 0x81 and 1996 gives 0x90. Kinds 1,
    // 2 and 4 pass; 0 and 5 give C_BADVALUE. Item 98 of 300 takes two octets, 0x02 and 0xAC: 300
    // is 2 × 128 + 44, and 44 is 0x2C with bit 7 set on the last octet. Feature 8 writes its kind
    // under 0x9C, not 0x86. Call identity counts 2 and 4 pass; 0 and 3 are refused.
    const rf_case cases[] = {
        {"1", f1(1, a, b, 2, 0), 0, {0x96, 0x48, 0x01, 0x81, 0x49, 0x02, 0x81, 0xE1, 0x49, 0x02, 0x83, 0xE2, 0x49, 0x02, 0x86, 0x82}},
        {"1 with item 98", f1(1, a, b, 4, 300), 0,
         {0x96, 0x48, 0x01, 0x81, 0x49, 0x02, 0x81, 0xE1, 0x49, 0x02, 0x83, 0xE2, 0x49, 0x02, 0x86, 0x84,
          0x49, 0x03, 0x98, 0x02, 0xAC}},
        {"8", f1(8, a, b, 2, 0), 0, {0x96, 0x48, 0x01, 0x81, 0x49, 0x02, 0x81, 0xE1, 0x49, 0x02, 0x83, 0xE2, 0x49, 0x02, 0x9C, 0x82}},
        {"1 kind 5", f1(1, a, b, 5, 0), C_BADVALUE, {}},
        {"8 kind 5", f1(8, a, b, 5, 0), C_BADVALUE, {}},
        {"1 kind 0", f1(1, a, b, 0, 0), C_BADVALUE, {}},
        {"1 no text 81", f1(1, nullptr, b, 1, 0), C_BADPMATCH, {}},
        {"1 no text 83", f1(1, a, nullptr, 1, 0), C_BADPMATCH, {}},
        {"1 short", f1(1, a, b, 1, 0), C_BADLNG, {}, sizeof(rf_feature1_record) - 1},
        {"2", f2(p, a, b, 4), 0,
         {0x96, 0x02, 0x03, 0x82, 0xC0, 0xF0, 0x48, 0x01, 0x82, 0x49, 0x02, 0x81, 0xE1, 0x49, 0x02, 0x83, 0xE2,
          0x49, 0x02, 0x86, 0x84}},
        {"2 kind 5", f2(p, a, b, 5), C_BADVALUE, {}},
        {"2 no prefixed text", f2(nullptr, a, b, 1), C_BADPMATCH, {}},
        {"2 short", f2(p, a, b, 1), C_BADLNG, {}, sizeof(rf_feature2_record) - 1},
        {"3 without item 98", f3(a, b, 0), 0, {0x96, 0x48, 0x01, 0x83, 0x49, 0x02, 0x81, 0xE1, 0x49, 0x02, 0x83, 0xE2}},
        {"3 with item 98", f3(a, b, 7), 0,
         {0x96, 0x48, 0x01, 0x83, 0x49, 0x02, 0x81, 0xE1, 0x49, 0x02, 0x83, 0xE2, 0x49, 0x02, 0x98, 0x87}},
        {"3 short", f3(a, b, 0), C_BADLNG, {}, sizeof(rf_feature3_record) - 1},
        {"4", f4(n1, n2), 0, {0x74, 0x02, 0x80, 0x31, 0x76, 0x02, 0x80, 0x32, 0x96, 0x48, 0x01, 0x8A}},
        {"4 no redirection", f4(n1, nullptr), C_BADPMATCH, {}},
        {"5", text(5, n9), 0, {0x74, 0x02, 0x80, 0x39, 0x96, 0x48, 0x01, 0x8B}},
        {"6", text(6, n9), 0, {0x74, 0x02, 0x80, 0x39, 0x96, 0x48, 0x01, 0x8C}},
        {"7 empty number", text(7, empty), 0, {0x74, 0x01, 0x80, 0x96, 0x48, 0x01, 0x8D}},
        {"5 null number", text(5, nullptr), C_BADPMATCH, {}},
        {"5 short", text(5, n9), C_BADLNG, {}, sizeof(rf_text_record) - 1},
        {"12", f12(a, n77, 1, 2, 0), 0,
         {0x70, 0x03, 0x80, 0x37, 0x37, 0x96, 0x48, 0x01, 0x95, 0x49, 0x02, 0x83, 0xE1, 0x4f, 0x02, 0xA1, 0x92}},
        {"12 with item B8", f12(a, n77, UBIX_ABSENT, 4, 5), 0,
         {0x70, 0x03, 0x80, 0x37, 0x37, 0x96, 0x48, 0x01, 0x95, 0x49, 0x02, 0x83, 0xE1, 0x49, 0x02, 0xB8, 0x85,
          0x4f, 0x02, 0xA1, 0x88}},
        {"12 item B8 absent", f12(a, n77, 0, 1, UBIX_ABSENT), 0,
         {0x70, 0x03, 0x80, 0x37, 0x37, 0x96, 0x48, 0x01, 0x95, 0x49, 0x02, 0x83, 0xE1, 0x4f, 0x02, 0xA1, 0x81}},
        {"12 empty text", f12(empty, n77, 1, 2, 0), C_BADPMATCH, {}, 0, true},
        {"12 no called number", f12(a, nullptr, 1, 2, 0), C_BADPMATCH, {}, 0, true},
        {"12 mode 3", f12(a, n77, 1, 3, 0), C_BADPMATCH, {}},
        {"12 option 2", f12(a, n77, 2, 2, 0), C_BADPMATCH, {}},
        {"12 short", f12(a, n77, 1, 2, 0), C_BADLNG, {}, sizeof(rf_feature12_record) - 1},
        {"13", text(13, x), 0, {0x96, 0x48, 0x01, 0x96, 0x49, 0x02, 0x83, 0xF8}},
        {"13 empty text", text(13, empty), C_BADPMATCH, {}},
        {"13 text past one length octet", text(13, too_long.data()), C_TOOBIG, {}},
        {"14", f14(14, call_id, 4, a, p), 0,
         {0x10, 0x04, 0x01, 0x02, 0x03, 0x04, 0x96, 0x02, 0x03, 0x93, 0xC0, 0xF0, 0x48, 0x01, 0x97, 0x49, 0x02, 0x83, 0xE1}},
        {"15", f14(15, call_id, 2, a, p), 0,
         {0x10, 0x02, 0x01, 0x02, 0x96, 0x02, 0x03, 0x94, 0xC0, 0xF0, 0x48, 0x01, 0x98, 0x49, 0x02, 0x83, 0xE1}},
        {"14 count 0", f14(14, call_id, 0, a, p), C_BADPMATCH, {}, 0, true},
        {"14 count 3", f14(14, call_id, 3, a, p), C_BADPMATCH, {}, 0, true},
        {"14 null call identity", f14(14, nullptr, 4, a, p), C_BADPMATCH, {}, 0, true},
        {"15 empty prefixed text", f14(15, call_id, 2, a, empty), C_BADPMATCH, {}, 0, true},
        {"15 no text 83", f14(15, call_id, 2, nullptr, p), C_BADPMATCH, {}, 0, true},
        {"1991", only(1991), 0, {0x96, 0x48, 0x01, 0x91}},
        {"1991 short", only(1991), C_BADLNG, {}, sizeof(rf_plain_record) - 1, true},
        {"1996", only(1996), 0, {0x96, 0x48, 0x01, 0x90}},
        {"1996 short", only(1996), C_BADLNG, {}, sizeof(rf_plain_record) - 1},
        {"0", only(0), C_BADVALUE, {}},
        {"9", only(9), C_BADVALUE, {}},
        {"10", only(10), C_BADVALUE, {}},
        {"11", only(11), C_BADVALUE, {}},
        {"1990", only(1990), C_BADVALUE, {}},
        {"-1", only(-1), C_BADVALUE, {}},
        // an unknown feature is refused before the length: 20 octets suffice
        {"9 of 20 octets", only(9), C_BADVALUE, {}, sizeof(rf_req_record)},
    };
    // Runs the body on the record octets, cut to c.len when that is not 0.
    for (const rf_case &c : cases) {
        const body_result r = run_body(encode_request_feature, c.rec, c.len);
        EXPECT_EQ(r.code, c.code) << c.name;
        // A failure found before the first element must leave the content empty, with no partial
        // body.
        if (c.first) {
            EXPECT_TRUE(r.content.empty()) << c.name;
        }
        // No failing case may have set descriptor flags, however far the body got before its check
        // failed.
        if (c.code != 0) {
            EXPECT_EQ(r.flags_before_write, 0u) << c.name;
            continue;
        }
        EXPECT_EQ(r.content, c.content) << c.name;
        // the association now waits for the feature it asked for; only
        // feature 1996 lets reports of kind 24 through once it is sent
        const int32_t feature = reinterpret_cast<const rf_req_record *>(c.rec.data())->feature;
        EXPECT_EQ(r.pending, feature) << c.name;
        EXPECT_EQ(r.flags_before_write, feature == 1996 ? FD_DELIVER_KIND24 : 0u) << c.name;
        // No feature leaves a primitive in the control part.
        EXPECT_EQ(r.primitive, -1) << c.name;
    }
}
