// The body of C_EN_REQ on the send job: the item of each selector, the
// second minimum length and the required text.
#include <gtest/gtest.h>

#include <cstddef>

#include "support/body_job.h"

namespace {
using bytes = std::vector<uint8_t>;
char text7001[] = "7001";
char empty[] = "";
constexpr uint32_t FULL = sizeof(en_req_record);                  // 24 in the 32-bit build
constexpr uint32_t SELECTOR = offsetof(en_req_record, text);       // 20: the selector alone
} // namespace

TEST(EventRequestBody, ItemOfEachSelectorAndItsChecks)
{
    struct { int32_t selector; char *text; uint32_t len; int code; bytes want; } cases[] = {
        {2, text7001, FULL, 0, {0x96, 0x49, 0x05, 0x8C, 0x37, 0x30, 0x30, 0xB1}},
        {1, text7001, FULL, 0, {0x96, 0x49, 0x05, 0x81, 0x37, 0x30, 0x30, 0xB1}},
        {3, empty, FULL, 0, {0x96, 0x49, 0x01, 0x89}},
        {2, text7001, FULL - 1, C_BADLNG, {}},   // the text lies beyond the buffer
        {1, nullptr, FULL, C_BADPMATCH, {}},
        {4, text7001, FULL, C_BADPMATCH, {}},
        {0, text7001, SELECTOR, C_BADPMATCH, {}},  // the selector is tested before the length
    };
    for (auto &c : cases) {
        body_job j;
        en_req_record r = request<en_req_record>(C_EN_REQ);
        r.selector = c.selector;
        r.text = c.text;
        EXPECT_EQ(j.run(r, c.len), c.code) << c.selector << " len " << c.len;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.selector;
        }
    }
}
