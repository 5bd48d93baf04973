// ubix_send on a descriptor record whose connection is one end of a socket
// pair: the order of its checks, the association rules and the counter, the
// releases, and what is written or not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "codec/send/framing.h"
#include "core/call_frame.h"
#include "core/debug_report.h"
#include "platform/lib_errno.h"
#include "support/send_pair.h"

namespace {

// An empty fixture: every test here uses only what send_pair provides, such as the descriptor d,
// the peer socket, send, code, line, find_appcl, switch_cluster and next_aseid.
struct SendDriver : send_pair {};

} // namespace

TEST_F(SendDriver, ShortLengthAndNullRecordTouchNoAssociation)
{
    const int32_t a = next_aseid(1000);
    EXPECT_EQ(a % 2, 0);
    // A 15-octet record is below the 16 octets a header takes, and a null record pointer is
    // refused as C_BADPMATCH; neither opens an association for sao 1002.
    EXPECT_EQ(send(C_HB_REQ, C_REQUEST, 1002, 15), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(ubix_send(d->conn.sock, nullptr, 16), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    EXPECT_EQ(find_appcl(d, 1002), nullptr);
    // Each next_aseid call takes one counter value, two apart. Here a then a + 2 shows that
    // neither failed send above took a value.
    EXPECT_EQ(next_aseid(1004), a + 2);  // the counter did not move
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, UnknownCapabilitiesConsumeACounterValueAndLeaveNothing)
{
    const int32_t a = next_aseid(2000);
    // Six capability codes with no row, including negative and low ones. Each one is refused yet
    // still takes a counter value, so a later call shows how many were taken.
    for (int32_t cap : {44, 87, -1, 1, 22, 84}) {
        EXPECT_EQ(send(cap, C_REQUEST, 2002), -1) << cap;
        EXPECT_EQ(code(), C_UNCAP) << cap;
        EXPECT_EQ(find_appcl(d, 2002), nullptr) << cap;
    }
    // One value went to the first next_aseid call and six to the sends, so the counter is 7 steps
    // of 2 past a.
    EXPECT_EQ(next_aseid(2004), a + 2 * 7);
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, NewRowsOpenAndOpenRowsNeedAnAssociation)
{
    // 31 is 28 plus the three octets "2 1 b3" of the data part, the "3 /" in the line.
    EXPECT_EQ(send(C_HB_REQ, C_REQUEST, 3000), 31);
    cluster *c = find_appcl(d, 3000);
    ASSERT_NE(c, nullptr);
    const std::string a = std::to_string(c->aseid);
    EXPECT_EQ(line(), "p 55 " + a + " signal07 3000 3 / 2 1 b3");  // the node id opens it
    // A NEW row on a sao that already has an association is refused, and the existing association
    // is kept.
    EXPECT_EQ(send(C_HB_REQ, C_REQUEST, 3000), -1);  // already open
    EXPECT_EQ(code(), C_BADCLUSTID);
    EXPECT_EQ(find_appcl(d, 3000), c);

    for (int32_t cap : {C_3PCC, C_3PRC, C_EN_CAN, C_HB_CONF}) {
        // C_HB_CONF is probed with C_POS_ACK because that type is accepted and C_REQUEST is not.
        // Sao 3002 has no association, so each row fails on the association rule.
        EXPECT_EQ(send(cap, cap == C_HB_CONF ? C_POS_ACK : C_REQUEST, 3002), -1) << cap;
        EXPECT_EQ(code(), C_BADCLUSTID) << cap;
        EXPECT_EQ(find_appcl(d, 3002), nullptr) << cap;
    }
    EXPECT_EQ(line(), "");
    // requests on an open association carry no node id
    struct { int32_t cap; std::string primitive, op; } open_rows[] = {
        {C_3PCC, "21", "93"}, {C_3PRC, "35", "b5"}, {C_EN_CAN, "47", "94"},
    };
    for (auto &r : open_rows) {
        // The same rows succeed on the association opened above. The line carries NULL in place of
        // signal07, and the association stays open.
        EXPECT_EQ(send(r.cap, C_REQUEST, 3000), 31);
        EXPECT_EQ(line(), "p " + r.primitive + " " + a + " NULL 3000 3 / 2 1 " + r.op);
    }
    EXPECT_EQ(find_appcl(d, 3000), c);  // requests on it keep it open
}

TEST_F(SendDriver, ChecksInOrder)
{
    cluster *hb = switch_cluster(5001, 5001);
    // the type is checked before the length, the length before the body
    EXPECT_EQ(send(C_HB_CONF, C_REQUEST, 5001, 8), -1);
    EXPECT_EQ(code(), C_BADLNG);  // below 16 comes first of all
    EXPECT_EQ(send(C_HB_CONF, C_REQUEST, 5001), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    nak_record nak{{C_HB_CONF, C_NEG_ACK, 5001, 0}, 48};
    // A negative acknowledgement needs the 20 octets of nak_record. 19 fails on length, and at 20
    // the cause value is checked.
    EXPECT_EQ(send(&nak.hdr, 19), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(send(&nak.hdr, 20), -1);  // 48 is a code that is never sent
    EXPECT_EQ(code(), C_BADVALUE);
    EXPECT_EQ(find_appcl(d, 5001), hb);
    EXPECT_EQ(line(), "");

    // route selection needs an association waiting for it
    switch_cluster(5003, 5003, 3);
    // An association whose pending value is 3 is not one waiting for route selection, which needs
    // 29.
    nak = {{C_RT_SEL, C_NEG_ACK, 5003, 0}, 25};
    EXPECT_EQ(send(&nak.hdr, 20), -1);
    EXPECT_EQ(code(), C_BADCLUSTID);
    switch_cluster(5005, 5005, 29);
    // Route selection accepts C_REQUEST and C_NEG_ACK. C_POS_ACK is refused on type even on a
    // waiting association.
    EXPECT_EQ(send(C_RT_SEL, C_POS_ACK, 5005, 20), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    rt_sel_record sel{};
    sel.hdr = {C_RT_SEL, C_REQUEST, 5005, 0};
    EXPECT_EQ(send(&sel.hdr, sizeof sel - 1), -1);
    EXPECT_EQ(code(), C_BADLNG);
    // A zeroed rt_sel_record passes the length test at its full size but fails in the body because
    // called is null.
    EXPECT_EQ(send(&sel.hdr, sizeof sel), -1);  // the called number is required
    EXPECT_EQ(code(), C_BADPMATCH);
    nak.hdr.sao_id = 5005;
    // The acknowledgement returns the row's fixed 48, not 28 plus the 9-octet data part, and it
    // releases the association.
    EXPECT_EQ(send(&nak.hdr, 20), 48);
    EXPECT_EQ(find_appcl(d, 5005), nullptr);
    EXPECT_EQ(line(), "p 62 5005 NULL 5005 9 / 2 1 b0 40 4 8 2 80 90");
}

TEST_F(SendDriver, AbortNeedsOrigin161)
{
    cluster *c = switch_cluster(6001, 6001);
    abort_record ab{{C_ABORT, C_REQUEST, 6001, 0}, 160, 25};
    // abort_record is 24 octets. At full length the body refuses origin 160 with C_BADVALUE and
    // keeps the association.
    EXPECT_EQ(send(&ab.hdr, 23), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(send(&ab.hdr, 24), -1);
    EXPECT_EQ(code(), C_BADVALUE);
    EXPECT_EQ(find_appcl(d, 6001), c);
    EXPECT_EQ(line(), "");
    ab.abort_origin = 161;
    EXPECT_EQ(send(&ab.hdr, 24), 52);
    EXPECT_EQ(find_appcl(d, 6001), nullptr);
    EXPECT_EQ(line(), "p 69 6001 NULL 6001 9 / 2 1 be 40 4 8 2 80 90");
}

TEST_F(SendDriver, AcknowledgementsReleaseTheAssociation)
{
    struct { int32_t cap, type; unsigned len; int result; const char *line; } cases[] = {
        {C_HB_CONF, C_POS_ACK, 16, 44, "p 54 7101 NULL 7001 -1 /"},
        {C_HB_CONF, C_NEG_ACK, 20, 48, "p 56 7103 NULL 7003 9 / 2 1 b3 40 4 8 2 e0 96"},
        {C_SV_CONF, C_POS_ACK, 16, 28, "p 66 7105 NULL 7005 -1 /"},
        {C_SV_CONF, C_NEG_ACK, 20, 37, "p 68 7107 NULL 7007 9 / 2 1 8d 40 4 8 2 e0 96"},
    };
    int32_t sao = 7001;
    // Each case is sent on a fresh sao with a different aseid (sao + 100), so the line shows both.
    // Each acknowledgement releases its association.
    for (auto c : cases) {
        switch_cluster(sao, sao + 100);
        nak_record r{{c.cap, c.type, sao, 0}, 28};  // network-specific 22
        EXPECT_EQ(send(&r.hdr, c.len), c.result) << c.line;
        EXPECT_EQ(find_appcl(d, sao), nullptr) << c.line;
        EXPECT_EQ(line(), c.line);
        sao += 2;
    }
}

TEST_F(SendDriver, Capability67MarksItsAssociation)
{
    // Capability 67 opens an association with pending 67, which the rows tested in
    // SessionRowsNeedAnAssociationOfCapability67 require.
    EXPECT_EQ(send(67, C_REQUEST, 8000), 31);
    cluster *c = find_appcl(d, 8000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pending, 67);
    EXPECT_EQ(line(), "p 121 " + std::to_string(c->aseid) + " signal07 8000 3 / 2 1 d3");
}

TEST_F(SendDriver, FailedWriteKeepsExistingAndDropsNewAssociations)
{
    cluster *c = switch_cluster(9001, 9001);
    // Closing the peer end makes the library's write fail, and the test observes how that failure
    // is reported.
    close(peer);
    peer = -1;
    // A marker value: the check below shows the library keeps its own error number through
    // lib_errno and leaves errno alone.
    errno = 1234;
    EXPECT_EQ(send(C_HB_CONF, C_POS_ACK, 9001), -1);
    EXPECT_EQ(code(), C_OSER);
    EXPECT_EQ(errno, 1234);  // the application's errno is left alone
    EXPECT_EQ(find_appcl(d, 9001), c);
    // the failure text names the transport call with its pointers and the
    // error number, which the library keeps
    char text[dead_data_size];
    dead_data_copy(text, sizeof text);
    const int err = lib_errno();
    EXPECT_NE(err, 0);
    char want[64];
    // The expected text embeds the address of d->conn formatted with %p, so the match holds only
    // for this descriptor's connection record.
    std::snprintf(want, sizeof want, "remote_putmsg(%p, ", static_cast<void *>(&d->conn));
    EXPECT_NE(std::strstr(text, want), nullptr) << text;
    EXPECT_NE(std::strstr(text, ("errno = " + std::to_string(err) + "\n").c_str()), nullptr) << text;
    EXPECT_EQ(std::strncmp(text, "..\\api\\ubix_sen:251 ", 20), 0) << text;
    nak_record nak{{C_HB_CONF, C_NEG_ACK, 9001, 0}, 25};
    // A negative acknowledgement that fails to go out is not released either. Compare 573, where a
    // sent acknowledgement frees it.
    EXPECT_EQ(send(&nak.hdr, 20), -1);
    EXPECT_EQ(code(), C_OSER);
    EXPECT_EQ(find_appcl(d, 9001), c);

    // A NEW row whose write fails does not leave the association it would have opened.
    EXPECT_EQ(send(C_HB_REQ, C_REQUEST, 9002), -1);
    EXPECT_EQ(code(), C_OSER);
    EXPECT_EQ(find_appcl(d, 9002), nullptr);
}

TEST_F(SendDriver, DescriptorWithoutServerConnectionCannotSend)
{
    // Without FD_REMOTE the send fails before any write. The library records LIB_ENOSYS, and the
    // failure text names putmsg with the socket number.
    d->clear(FD_REMOTE);
    EXPECT_EQ(send(C_HB_REQ, C_REQUEST, 9500), -1);
    EXPECT_EQ(code(), C_OSER);
    EXPECT_EQ(lib_errno(), LIB_ENOSYS);
    EXPECT_EQ(find_appcl(d, 9500), nullptr);
    char text[dead_data_size];
    dead_data_copy(text, sizeof text);
    const std::string want = "..\\api\\ubix_sen:243 putmsg(" + std::to_string(d->conn.sock) + ", ";
    EXPECT_EQ(std::string(text).rfind(want, 0), 0u) << text;
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, CauseMessageForAnAssociationAlreadyGone)
{
    // send_cause_message is called directly here, and the prologue must have succeeded before it
    // runs.
    ASSERT_TRUE(call_prologue());
    cluster *kept = switch_cluster(9601, 9601);
    // The cause message does not look up an association, so sao 9603 is written even though only
    // 9601 exists.
    send_cause_message(9603, 9603, d, 69, 0xBE, 6);  // no association 9603: sent all the same
    EXPECT_EQ(line(), "p 69 9603 NULL 9603 9 / 2 1 be 40 4 8 2 80 e4");
    EXPECT_EQ(find_appcl(d, 9601), kept);
    // A cause that is only received is refused by throwing unwind_code carrying C_BADVALUE.
    // Nothing is written and 9601 is kept.
    try {
        send_cause_message(9601, 9601, d, 69, 0xBE, 44);  // received-only cause
        ADD_FAILURE() << "sent a cause that is never sent";
    } catch (const unwind_code &u) {
        EXPECT_EQ(u.code, C_BADVALUE);
    }
    EXPECT_EQ(find_appcl(d, 9601), kept);
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, RequestFeatureWaitsForItsFeatureAndAsksForKindTwentyFour)
{
    rf_plain_record rf{{C_RF_REQ, C_REQUEST, 10000, 0}, 1991, {}};
    // 37 is 28 plus the 9-octet data part. The association's pending value becomes the feature
    // number.
    EXPECT_EQ(send(&rf.hdr, sizeof rf), 37);
    cluster *c = find_appcl(d, 10000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pending, 1991);
    EXPECT_EQ(line(), "p 58 " + std::to_string(c->aseid) + " signal07 10000 9 / 2 1 8f 40 4 96 48 1 91");
    EXPECT_FALSE(d->has(FD_DELIVER_KIND24));

    rf = {{C_RF_REQ, C_REQUEST, 10002, 0}, 1996, {}};
    // Two length floors apply: first the row's minimum (sizeof rf_req_record), then the full
    // rf_plain_record once the feature is known.
    EXPECT_EQ(send(&rf.hdr, sizeof(rf_req_record) - 1), -1);  // below the row's minimum
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(send(&rf.hdr, sizeof rf - 1), -1);  // below the feature's record
    EXPECT_EQ(code(), C_BADLNG);
    // Feature 9 is refused in the body. The descriptor flag stays off and no association remains.
    rf.feature = 9;
    EXPECT_EQ(send(&rf.hdr, sizeof rf), -1);
    EXPECT_EQ(code(), C_BADVALUE);
    EXPECT_EQ(find_appcl(d, 10002), nullptr);
    EXPECT_FALSE(d->has(FD_DELIVER_KIND24));
    EXPECT_EQ(line(), "");

    rf.feature = 1996;
    EXPECT_EQ(send(&rf.hdr, sizeof rf), 37);
    c = find_appcl(d, 10002);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pending, 1996);
    EXPECT_TRUE(d->has(FD_DELIVER_KIND24));
    EXPECT_NE(line().find(" 9 / 2 1 8f 40 4 96 48 1 90"), std::string::npos);
}

TEST_F(SendDriver, FailedRequestFeatureLeavesTheDescriptorAsItWas)
{
    close(peer);
    peer = -1;
    rf_plain_record rf{{C_RF_REQ, C_REQUEST, 10100, 0}, 1996, {}};
    EXPECT_EQ(send(&rf.hdr, sizeof rf), -1);
    EXPECT_EQ(code(), C_OSER);
    EXPECT_FALSE(d->has(FD_DELIVER_KIND24));  // the request never went out
    EXPECT_EQ(find_appcl(d, 10100), nullptr);
    // a descriptor that asked before keeps what it asked for
    d->set(FD_DELIVER_KIND24);
    EXPECT_EQ(send(&rf.hdr, sizeof rf), -1);
    EXPECT_EQ(code(), C_OSER);
    EXPECT_TRUE(d->has(FD_DELIVER_KIND24));
}

TEST_F(SendDriver, ThirdPartyMakeCallPrimitiveFollowsOption8C)
{
    char n1[] = "1", n2[] = "2";
    // option8c = 1 selects primitive 29. In the data part, 14 = "2 1 83" plus a 2-octet header and
    // a 9-octet element.
    c3pmc_req_record r{{C_3PMC_REQ, C_REQUEST, 10200, 0}, n1, n2, {0, 0, nullptr}, 0, nullptr, 0, 0, 0, 0, 0, 0, 1, -1, 0};
    EXPECT_EQ(send(&r.hdr, sizeof r - 1), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(send(&r.hdr, sizeof r), 28 + 14);
    cluster *c = find_appcl(d, 10200);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pending, 7);
    EXPECT_EQ(line(), "p 29 " + std::to_string(c->aseid) + " signal07 10200 14 / 2 1 83 40 9 6c 2 80 31 70 2 80 32 96");

    r.hdr.sao_id = 10202;
    // option8c = 0 switches to primitive 28, and the data part grows to 17 octets.
    r.option8c = 0;
    EXPECT_EQ(send(&r.hdr, sizeof r), 28 + 17);
    EXPECT_EQ(line().substr(0, 5), "p 28 ");

    // a refused option, found after the first elements: nothing goes out
    r.hdr.sao_id = 10204;
    // The refused option88 value is found only after some elements were encoded. The partial
    // encoding is discarded and the new association released.
    r.option88 = 3;
    EXPECT_EQ(send(&r.hdr, sizeof r), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    EXPECT_EQ(find_appcl(d, 10204), nullptr);
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, Capabilities39And86GoOnTheirAssociations)
{
    char n5[] = "5", n7[] = "7";
    cap39_record r39{{39, C_REQUEST, 10300, 0}, n5, {nullptr, 0}, 0, {0, 0, nullptr}, UBIX_ABSENT, nullptr, 0, 1, 0};
    // Capability 39 is an OPEN row, so a sao with no association fails before any length or body
    // check.
    EXPECT_EQ(send(&r39.hdr, sizeof r39), -1);  // no association
    EXPECT_EQ(code(), C_BADCLUSTID);
    cluster *c = switch_cluster(10301, 10301);
    r39.hdr.sao_id = 10301;
    EXPECT_EQ(send(&r39.hdr, sizeof r39 - 1), -1);
    EXPECT_EQ(code(), C_BADLNG);
    // A body failure on an existing association leaves it in place, unlike the NEW rows, which
    // drop what they opened.
    r39.option88 = 3;
    EXPECT_EQ(send(&r39.hdr, sizeof r39), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    EXPECT_EQ(find_appcl(d, 10301), c);  // a failure keeps an existing association
    r39.option88 = 0;
    EXPECT_EQ(send(&r39.hdr, sizeof r39), 28 + 10);
    EXPECT_EQ(line(), "p 79 10301 NULL 10301 10 / 2 1 c6 40 5 70 2 80 35 96");

    cap86_record r86{{86, C_REQUEST, 10301, 0}, 200, n7};
    EXPECT_EQ(send(&r86.hdr, sizeof r86), -1);  // not an association of capability 67
    EXPECT_EQ(code(), C_BADCLUSTID);
    switch_cluster(10303, 10303, 67);
    r86.hdr.sao_id = 10303;
    r86.status = 199;
    // This length ends right after status. 199 is refused with C_BADVALUE, but 200 then fails on
    // length, so status is read before the full length test.
    EXPECT_EQ(send(&r86.hdr, offsetof(cap86_record, status) + sizeof(int32_t)), -1);
    EXPECT_EQ(code(), C_BADVALUE);
    r86.status = 200;
    EXPECT_EQ(send(&r86.hdr, offsetof(cap86_record, status) + sizeof(int32_t)), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_NE(find_appcl(d, 10303), nullptr);
    EXPECT_EQ(send(&r86.hdr, sizeof r86), 28 + 13);
    EXPECT_EQ(line(), "p 144 10303 NULL 10303 13 / 2 1 e0 40 8 96 49 2 81 b7 4d 1 a5");
}

TEST_F(SendDriver, CallIdentityRequestOpensAThirdPartyAssociation)
{
    // An empty call id gives a 5-octet data part, so 28 + 5 = 33. The association's pending value
    // is the capability code itself.
    call_id_request_record r{{C_3PTC_REQ, C_REQUEST, 9700, 0}, {nullptr, 0}};
    EXPECT_EQ(send(&r.hdr, sizeof r), 33);
    cluster *c = find_appcl(d, 9700);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pending, C_3PTC_REQ);
    EXPECT_EQ(line(), "p 25 " + std::to_string(c->aseid) + " signal07 9700 5 / 2 1 b6 40 0");
    r.hdr.sao_id = 9702;
    // A call id with a count but a null pointer is refused, and the association it had opened is
    // released.
    r.call_id.count = 3;
    EXPECT_EQ(send(&r.hdr, sizeof r), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    EXPECT_EQ(find_appcl(d, 9702), nullptr);  // the new association went with the failure
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, BodyFailuresSendNothing)
{
    // capability 59 stores its pending first; the failed body frees the
    // association it opened, and the counter has moved on
    const int32_t a = next_aseid(9710);
    cap59_record r59{{59, C_REQUEST, 9712, 0}, {nullptr, 2}, 0};
    // Both sends get past the 16-octet check to the capability row, so each takes a counter value.
    // Together with next_aseid's own, the next call returns a + 6.
    EXPECT_EQ(send(&r59.hdr, sizeof r59 - 1), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(send(&r59.hdr, sizeof r59), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    EXPECT_EQ(find_appcl(d, 9712), nullptr);
    EXPECT_EQ(next_aseid(9714), a + 6);

    // capability 61 stores 3 in an existing association before its text;
    // a text too long for its element leaves 3 there and sends nothing
    cluster *c = switch_cluster(9721, 9721);
    std::string long_text(300, 'x');
    // The 300-character text is sent as the record's last field. The pending value 3 is stored
    // first and is not undone on C_TOOBIG.
    cap61_record r61{{61, C_REQUEST, 9721, 0}, {nullptr, 0}, 0, {}, 0, 3, long_text.data()};
    EXPECT_EQ(send(&r61.hdr, sizeof r61), -1);
    EXPECT_EQ(code(), C_TOOBIG);
    EXPECT_EQ(find_appcl(d, 9721), c);
    EXPECT_EQ(c->pending, 3);
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, ContentPast1005OctetsIsRefusedWhole)
{
    cluster *c = switch_cluster(9731, 9731, 67);
    // Each item is 43 octets; the limit is 1005 octets of content.
    std::string text(40, 't');  // 43 octets an item: 24 fit, 32 do not
    cap75_record r{{75, C_REQUEST, 9731, 0}, 32, {}};
    for (char *&t : r.texts)
        t = text.data();
    EXPECT_EQ(send(&r.hdr, sizeof r), -1);
    EXPECT_EQ(code(), C_TOOBIG);
    EXPECT_EQ(find_appcl(d, 9731), c);
    EXPECT_EQ(c->pending, 67);
    EXPECT_EQ(line(), "");

    r.count = 23;  // 1 + 23 x 43 = 990 octets of content
    // The content of 990 octets is announced as 82 03 de (0x3de = 990). With "2 1 d9" and "40 82 3
    // de", that makes 3 + 4 + 990 = 997, returned as 28 + 997 = 1025.
    EXPECT_EQ(send(&r.hdr, sizeof r), 28 + 5 + 2 + 990);
    EXPECT_EQ(line().rfind("p 131 9731 NULL 9731 997 / 2 1 d9 40 82 3 de 96 49 29 81 74 ", 0), 0u);
    // With no texts, the element is left out entirely, leaving the 3-octet header: 28 + 3 = 31.
    r.count = 0;  // no texts: the three octets alone
    EXPECT_EQ(send(&r.hdr, sizeof r), 31);
    EXPECT_EQ(line(), "p 131 9731 NULL 9731 3 / 2 1 d9");
}

TEST_F(SendDriver, Capability73TestsItsTextBeforeTheLength)
{
    switch_cluster(9741, 9741, 67);
    // A 2108-octet buffer lets lengths above sizeof r be sent without reading past the record.
    std::vector<uint8_t> buf(2108, 0);
    cap73_send_record r{{73, C_REQUEST, 9741, 0}, nullptr, 0};
    std::memcpy(buf.data(), &r, sizeof r);
    auto *rec = reinterpret_cast<cap_record *>(buf.data());
    // The length stops one octet short of the text pointer, so the pointer is never read and only
    // the length is refused.
    EXPECT_EQ(send(rec, offsetof(cap73_send_record, text) + sizeof(char *) - 1), -1);
    EXPECT_EQ(code(), C_BADLNG);  // the pointer is not in the buffer: nothing is read
    EXPECT_EQ(send(rec, sizeof r), -1);
    EXPECT_EQ(code(), C_BADPMATCH);  // null text, before the length test
    char empty[] = "";
    char text[] = "9";
    r.text = empty;
    std::memcpy(buf.data(), &r, sizeof r);
    EXPECT_EQ(send(rec, sizeof r), -1);
    EXPECT_EQ(code(), C_BADLNG);
    // At the row's 2072 an empty text reaches the body and is refused by value. At sizeof r the
    // same record fails on length.
    EXPECT_EQ(send(rec, 2072), -1);
    EXPECT_EQ(code(), C_BADVALUE);
    r.text = text;
    std::memcpy(buf.data(), &r, sizeof r);
    EXPECT_EQ(send(rec, 2072), 28 + 10);
    EXPECT_EQ(line(), "p 128 9741 NULL 9741 10 / 2 1 d8 40 5 96 49 2 93 b9");
}

TEST_F(SendDriver, SessionRowsNeedAnAssociationOfCapability67)
{
    // line() is called only to discard the line of this opening request.
    EXPECT_EQ(send(67, C_REQUEST, 9750), 31);
    cluster *c = find_appcl(d, 9750);
    ASSERT_NE(c, nullptr);
    line();
    cap72_send_record r{{72, C_REQUEST, 9750, 0}, {nullptr, 0}, 0, 25, UBIX_ABSENT, {}, {}};
    std::vector<uint8_t> buf(2108, 0);
    std::memcpy(buf.data(), &r, sizeof r);
    auto *rec = reinterpret_cast<cap_record *>(buf.data());
    // Row 72 needs 2108 octets; one fewer is C_BADLNG even though every field the body reads is
    // present.
    EXPECT_EQ(send(rec, 2107), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(send(rec, 2108), 28 + 9);
    EXPECT_EQ(line(), "p 126 " + std::to_string(c->aseid) + " NULL 9750 9 / 2 1 d7 40 4 8 2 80 90");

    // Pending 36 is refused just as pending 0 would be: only 67 opens these rows.
    switch_cluster(9753, 9753, 36);  // any other association
    rec->sao_id = 9753;
    EXPECT_EQ(send(rec, 2108), -1);
    EXPECT_EQ(code(), C_BADCLUSTID);
    EXPECT_EQ(line(), "");
}

TEST_F(SendDriver, PartyWithoutOctetsGoesOutAsItsInteger)
{
    // a null octet pointer with a count: the integer form, or nothing
    switch_cluster(9761, 9761, 3);
    // The party has a null octet pointer with count 3, so its integer 5 goes out as the element 44
    // 1 85. With integer 0 the element is dropped and only 0x96 remains.
    c3pr_record r{{C_3PSH, C_REQUEST, 9761, 0}, {nullptr, 3, 5}, 0, {nullptr, 0}};
    EXPECT_EQ(send(&r.hdr, sizeof r), 28 + 9);
    EXPECT_EQ(line(), "p 44 9761 NULL 9761 9 / 2 1 85 40 4 96 44 1 85");
    r.party.value = 0;
    EXPECT_EQ(send(&r.hdr, sizeof r), 28 + 6);
    EXPECT_EQ(line(), "p 44 9761 NULL 9761 6 / 2 1 85 40 1 96");

    // a route selection whose party has its pointer set, count 0 and
    // integer 0, and nothing else behind the shift: a lone 0x96
    switch_cluster(9763, 9763, 29);
    char called[] = "12";
    uint8_t octet = 0x81;
    rt_sel_record sel{};
    sel.hdr = {C_RT_SEL, C_REQUEST, 9763, 0};
    sel.called = called;
    // A set pointer with count 0 and integer 0 encodes as nothing, leaving 0x96 as the last octet
    // after the called number.
    sel.party = {&octet, 0, 0};
    EXPECT_EQ(send(&sel.hdr, sizeof sel), 28 + 11);
    EXPECT_EQ(line(), "p 64 9763 NULL 9763 11 / 2 1 b7 40 6 70 3 80 31 32 96");
}
