// The send and receive tables are complete: every type whose body an
// encoder writes has its encoder, and every receive row that runs a decoder
// or reads a status has it, so no capability of the send table answers
// C_UNCAP and no primitive with a row answers C_SYSER for want of one.
#include <gtest/gtest.h>

#include "codec/receive/dispatch_table.h"
#include "codec/send/capability_table.h"

TEST(Tables, EveryEncodedBodyHasItsEncoder)
{
    int encoded = 0;
    for (uint32_t code = 0; code <= 86; ++code) {
        const send_row *row = find_send_row(code);
        if (row == nullptr)
            continue;
        for (const send_type &t : row->types) {
            if (t.type == -1)
                break;
            if (t.body == BODY_ENCODED) {
                ++encoded;
                EXPECT_NE(t.encode, nullptr) << "capability " << code << " type " << t.type;
            }
        }
    }
    EXPECT_GT(encoded, 0);
}

TEST(Tables, EveryDecodingRowHasItsDecoderAndStatusReader)
{
    int decoding = 0;
    for (int p = RCV_FIRST_PRIMITIVE; p <= RCV_LAST_PRIMITIVE; ++p) {
        const rcv_row &r = rcv_row_of(p);
        const bool decodes = r.body == RB_DECODER || r.body == RB_VQ_CONF || r.body == RB_STATUS_CONF ||
                             r.body == RB_LIST_CONF;
        const bool reads_status = r.body == RB_STATUS_CONF || r.body == RB_STATUS_NAK;
        if (decodes) {
            ++decoding;
            EXPECT_NE(r.decoder, nullptr) << "primitive " << p;
        }
        if (reads_status) {
            EXPECT_NE(r.status, nullptr) << "primitive " << p;
        }
    }
    EXPECT_GT(decoding, 0);
}
