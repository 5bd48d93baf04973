// The bodies of capabilities 36 and 63 on the send job: the item of each
// selector, the selector kept in pending, and the refused forms.
#include <gtest/gtest.h>

#include "support/body_job.h"

namespace {
using bytes = std::vector<uint8_t>;
char text5[] = "5";
} // namespace

TEST(SelectorRequestBodies, ItemAndPendingOfEachSelector)
{
    struct { int32_t cap, selector; char *text; int code; uint8_t item; } cases[] = {
        {36, 1, text5, 0, 0x81}, {36, 3, text5, 0, 0x83},
        {63, 1, text5, 0, 0x81}, {63, 3, text5, 0, 0x83}, {63, 9, text5, 0, 0x89},
        {36, 2, text5, C_BADPMATCH, 0}, {36, 9, text5, C_BADPMATCH, 0},
        {63, 2, text5, C_BADPMATCH, 0}, {36, 1, nullptr, C_BADPMATCH, 0}, {63, 9, nullptr, C_BADPMATCH, 0},
    };
    for (auto &c : cases) {
        body_job j;
        cap36_record r = request<cap36_record>(c.cap);
        r.selector = c.selector;
        r.text = c.text;
        EXPECT_EQ(j.run(r), c.code) << c.cap << "/" << c.selector;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), (bytes{0x96, 0x49, 0x02, c.item, 0xB5})) << c.cap << "/" << c.selector;
            EXPECT_EQ(j.cl->pending, c.selector);
        }
    }
}
