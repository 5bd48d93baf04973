// Event reports received through ubix_rcv from the test server: the special
// form, the search for the event type, the plain event types, their
// failures, and the kind-24 rule of ubix_rcv.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/event_parts.h"
#include "support/report_rcv.h"
#include "transport/line_protocol.h"

namespace {

// Reads the library's error code through ubixGetErrno(nullptr) as an int, so it can be compared
// with C_BADPMATCH or C_BADLNG and streamed after a failed length assertion to show why a receive
// returned -1.
int code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}

} // namespace

TEST(EventReports, SpecialFormIgnoresAnEventTypeElement)
{
    // Although the data part starts with event_type(1), the trailing 0xBB argument gives the
    // special form: the record is en_special_record of kind 12, the event type element is not
    // used, and only the three call-id octets reach the heap, so the length is
    // sizeof(en_special_record) + 3.
    const bytes d = data_part({event_type(1), cause(0x11), element(0x10, {0x01, 0x02, 0x03})}, 0xBB);
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    // A 64-octet buffer holds the record plus its three copied octets.
    const received g = r.rcv(64);
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_special_record) + 3)) << code();
    const auto &e = g.as<en_special_record>();
    EXPECT_EQ(e.hdr.capability, C_EN_REP);
    EXPECT_EQ(e.hdr.primitive_type, C_REQUEST);
    EXPECT_EQ(e.hdr.sao_id, REPORT_SAO);
    EXPECT_EQ(e.event_kind, 12);
    // cause(0x11) shows up as 15 in the record, here and in the other tests.
    EXPECT_EQ(e.cause, 15);
    ASSERT_EQ(e.call_id.count, 3);
    EXPECT_EQ(e.call_id.octets, g.base() + sizeof(en_special_record));  // the heap starts behind the record
    EXPECT_EQ(0, std::memcmp(e.call_id.octets, "\x01\x02\x03", 3));
}

TEST(EventReports, Type1WithEveryElement)
{
    // event type octet 0x81: type 1
    const bytes d = data_part({event_type(1), cause(0x11), number(0x0c, "10"), element(0x10, {0x07, 0x08}),
                               shift(), number(0x6c, "201"), number(0x70, "302"), number(0x74, "4"),
                               element(0x7e, {0x04, 'u', 'u'}), element(0x01, {0x11, 0x92}),
                               element(0x0a, {0x98, 'a', 'b' | 0x80, 'c' | 0x80}), element(0x44, groups(300)),
                               text_item(1, "xy"), item(39, 5), element(0x7c, {0x33})});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    // The heap sum below counts each copy, with digits taking their terminating zero: "10" takes 3
    // and "201" takes 4.
    const received g = r.rcv();
    // heap: 2 + 3 + 4 + 4 + 2 + 3 (0x7e) + 2 + 3 (0x0a: room for L + 1) + 2 + 3 + 1
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type1_record)) + 29) << code();
    const auto &e = g.as<en_type1_record>();
    EXPECT_EQ(e.hdr.capability, C_EN_REP);
    EXPECT_EQ(e.event_kind, 0);
    EXPECT_EQ(e.cause, 15);
    // The 0x0c number's digits are copied into the heap and reached through g.text, while its type
    // and plan are both 1.
    EXPECT_EQ(g.text(e.number0c.digits), "10");
    EXPECT_EQ(e.number0c.type, 1);
    EXPECT_EQ(e.number0c.plan, 1);
    ASSERT_EQ(e.call_id.count, 2);
    EXPECT_EQ(e.call_id.octets[1], 0x08);
    EXPECT_EQ(g.text(e.number6c.digits), "201");
    EXPECT_EQ(g.text(e.number70.digits), "302");
    EXPECT_EQ(g.text(e.number74.digits), "4");
    EXPECT_EQ(e.data7e.discriminator, 4);
    EXPECT_EQ(g.text(reinterpret_cast<const char *>(e.data7e.octets)), "uu");
    ASSERT_EQ(e.run01.count, 2);
    EXPECT_EQ(e.run01.octets[1], 0x92);  // octet runs are copied unchanged
    EXPECT_EQ(e.texts.count1, 2);
    EXPECT_EQ(e.texts.count2, 1);
    EXPECT_EQ(e.texts.value, 3);
    EXPECT_EQ(e.party.count, 2);
    // groups(300) inside element 0x44 is read back as the single value 300 over two octets.
    EXPECT_EQ(e.party.value, 300);
    EXPECT_EQ(g.text(e.item1_text), "xy");
    EXPECT_EQ(e.item39, 5);
    ASSERT_EQ(e.run7c.count, 1);
    EXPECT_EQ(e.run7c.octets[0], 0x33);
    // Each pointer to copied octets is checked with g.inside against the received buffer.
    for (const void *p : {static_cast<const void *>(e.call_id.octets), static_cast<const void *>(e.run7c.octets),
                          static_cast<const void *>(e.texts.text2), static_cast<const void *>(e.party.octets)})
        EXPECT_TRUE(g.inside(p));
}

TEST(EventReports, Type1WithoutOptionalElementsHoldsTheDefaults)
{
    // Only the 0x10 call id and the 0x44 element come with the event type, so the length adds 2,
    // one copied octet for each.
    const bytes d = data_part({event_type(1), element(0x10, {0x07}), shift(), element(0x44, {0x85})});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv();
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type1_record)) + 2) << code();
    const auto &e = g.as<en_type1_record>();
    // Absent values split three ways: integers with an absent marker hold UBIX_ABSENT, pointers
    // hold nullptr, and counts, lengths, number type and plan, and item39 hold 0.
    EXPECT_EQ(e.cause, UBIX_ABSENT);
    EXPECT_EQ(e.number0c.digits, nullptr);
    EXPECT_EQ(e.number0c.type, 0);
    EXPECT_EQ(e.number0c.plan, 0);
    EXPECT_EQ(e.number6c.digits, nullptr);
    EXPECT_EQ(e.data7e.length, 0);
    EXPECT_EQ(e.data7e.discriminator, UBIX_ABSENT);
    EXPECT_EQ(e.data7e.octets, nullptr);
    EXPECT_EQ(e.texts.text1, nullptr);
    EXPECT_EQ(e.texts.count1, UBIX_ABSENT);
    EXPECT_EQ(e.texts.value, UBIX_ABSENT);
    EXPECT_EQ(e.run01.octets, nullptr);
    EXPECT_EQ(e.run01.count, 0);
    EXPECT_EQ(e.item1_text, nullptr);
    EXPECT_EQ(e.item39, 0);
    // The lone 0x44 octet 0x85 gives the party value 5.
    EXPECT_EQ(e.party.value, 5);
    EXPECT_EQ(e.reserved1, 0);
    EXPECT_EQ(e.reserved2, 0);
}

TEST(EventReports, ReportsThatCannotBeDecoded)
{
    const bytes call_id = element(0x10, {0x01});
    // Each case is one report on the same server. A result of 0 means the report was consumed with
    // nothing decoded past the header. The kind is the event_kind already stored when decoding
    // stopped, and 0 when no usable event type was found.
    struct {
        const char *what;
        bytes d;
        int result;  // 0, or -1 with `code`
        int code;
        int32_t kind;  // event_kind the record holds
    } cases[] = {
        {"no event type", data_part({call_id, shift(), element(0x44, {0x81})}), -1, C_BADPMATCH, 0},
        {"data part of two octets", {0x02, 0x01}, -1, C_BADPMATCH, 0},
        {"event type element cut short", {0x02, 0x01, 0xB5, 0x40, 0x02, 0x47, 0x01}, -1, C_BADPMATCH, 0},
        {"element before the event type cut short", {0x02, 0x01, 0xB5, 0x40, 0x04, 0x10, 0x05, 0x47, 0x01},
         -1, C_BADPMATCH, 0},
        {"event type of length 2", data_part({element(0x47, {0x81, 0x81}), call_id}), 0, 0, 0},
        {"event type 0", data_part({element(0x47, {0x80}), call_id}), 0, 0, 0},
        {"event type 84", data_part({element(0x47, {0xD4}), call_id}), 0, 0, 0},
        {"type without decoding", data_part({event_type(3), call_id}), 0, 0, 0},
        {"required element missing", data_part({event_type(2), call_id}), -1, C_BADPMATCH, 7},
        {"required item of another code", data_part({event_type(15), text_item(4, "a"), text_item(3, "b")}), -1,
         C_BADPMATCH, 14},
        {"required items out of order", data_part({event_type(82), item(48, 2), text_item(1, "a")}), -1,
         C_BADPMATCH, 2},
        {"required element running past the data part", data_part({event_type(34), bytes{0x48, 0x05, 0x01}}), -1,
         C_BADPMATCH, 47},
        {"malformed required element", data_part({event_type(34), element(0x48, {0x01, 0x02})}), -1, C_BADPMATCH,
         47},
    };
    std::vector<std::string> lines;
    // All reports go to one server in table order, and the loop below reads them in that order;
    // this works only because every report, failed or not, is consumed by its receive.
    for (auto &c : cases)
        lines.push_back(report(c.d));
    reports r(lines);
    ASSERT_EQ(r.t.oc.rc, 0);
    for (auto &c : cases) {
        // With 256 octets no case runs out of room, so C_BADLNG cannot hide C_BADPMATCH.
        const received g = r.rcv(256);
        EXPECT_EQ(g.n, c.result) << c.what;
        if (c.result < 0) {
            EXPECT_EQ(code(), c.code) << c.what;
        }
        // Even a failed receive leaves the header's capability and sao_id filled in, so the header
        // is checked for every case.
        const auto &e = g.as<event_report>();
        EXPECT_EQ(e.hdr.capability, C_EN_REP) << c.what;
        EXPECT_EQ(e.hdr.sao_id, REPORT_SAO) << c.what;
        EXPECT_EQ(e.event_kind, c.kind) << c.what;
        if (c.kind == 0) {  // nothing written behind the header
            // Compares each octet from the end of cap_record up to the buffer length g.len with
            // zero, so an undecoded report writes nothing past the header.
            EXPECT_EQ(std::vector<uint8_t>(g.base() + sizeof(cap_record), g.base() + g.len),
                      std::vector<uint8_t>(g.len - sizeof(cap_record), 0))
                << c.what;
        }
    }
    // Every report was consumed; none aborted the association toward the
    // switch: the heartbeat written now is the first line after the open.
    EXPECT_NE(r.t.by_aseid(REPORT_ASEID), nullptr);
    // The lines already written are counted so that the heartbeat must be exactly one more line,
    // "h", with nothing else queued behind the failed reports.
    const size_t opened = r.t.lines().size();
    ASSERT_EQ(remote_heartbeat(&r.t.oc.d->conn), 0);
    ASSERT_TRUE(r.t.sent(opened + 1));
    EXPECT_EQ(r.t.lines().back(), "h");
    // No line beginning with 'p' went to the server during the whole exchange.
    for (const std::string &l : r.t.lines())
        EXPECT_NE(l[0], 'p') << l;
}

TEST(EventReports, LongTextBeforeTheEventTypeIsSteppedOverWhole)
{
    // 300 octets of 0x47 inside an element 0x54 with a two-octet length
    const bytes d = data_part({long_text(0x01, std::string(300, 'G')), event_type(34), element(0x48, {0x97})});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv();
    // The length is a fixed 24 with no copies. The 300-octet text ahead of the event type is
    // stepped over by its two-octet length, so the search still lands on type 34 and its 0x48
    // octet 0x97.
    ASSERT_EQ(g.n, 24) << code();
    const auto &e = g.as<en_type34_record>();
    EXPECT_EQ(e.event_kind, 47);
    EXPECT_EQ(e.octet48, 0x97);
}

TEST(EventReports, OptionalValueReadsTakeWhateverCodeComes)
{
    const bytes call_id = element(0x10, {0x01});
    // 0x46 of code 5 and 0x49 of text item 3 where codes 3 and 1 are named;
    // then an integer item and no 0x46 at all
    reports r({report(data_part({event_type(7), call_id, number(0x70, "5"), shift(), code_int(5, 130),
                                 text_item(3, "ab")})),
               report(data_part({event_type(7), call_id, shift(), item(6, 9)}))});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv();
    // The heap adds 1 + 2 + 3: the call-id octet, "5" with its zero, and "ab" with its zero.
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type7_record)) + 1 + 2 + 3) << code();
    const auto &e = g.as<en_type7_record>();
    EXPECT_EQ(e.event_kind, 3);
    EXPECT_EQ(e.code_value, 130);
    EXPECT_EQ(g.text(e.item_value.text), "ab");
    EXPECT_EQ(g.text(e.number70.digits), "5");
    EXPECT_EQ(e.number74.digits, nullptr);

    // The second report has an integer item 6 and no 0x46, so item_value holds 9 and code_value is
    // UBIX_ABSENT; only the call-id octet is copied.
    const received h = r.rcv();
    ASSERT_EQ(h.n, static_cast<int>(sizeof(en_type7_record)) + 1) << code();
    const auto &f = h.as<en_type7_record>();
    EXPECT_EQ(f.code_value, UBIX_ABSENT);
    EXPECT_EQ(f.item_value.value, 9);
}

TEST(EventReports, ListRowsPassedOverHoldZero)
{
    // rows 24, 28, 29 in that order; the wire brings 28 before 24, so 24 is
    // passed over (read ahead, stored nowhere) and 29 is absent. Capability
    // 84, whose reports of kind 24 are always delivered.
    const bytes d = data_part({event_type(32), shift(), item(6, 1), item(7, 2), text_item(19, "n"), item(28, 4),
                               item(24, 3)});
    // report(d, 142) yields capability 84, as the kind-24 test below confirms, so this kind-24
    // report is delivered instead of passed over.
    reports r({report(d, 142)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv();
    // Only "n" and its zero are copied, giving + 2.
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type32_record)) + 2) << code();
    const auto &e = g.as<en_type32_record>();
    EXPECT_EQ(e.event_kind, 24);
    EXPECT_EQ(e.item6, 1);
    EXPECT_EQ(e.item7, 2);
    EXPECT_EQ(g.text(e.item19_text), "n");
    // Row 24 was read after 28 and dropped, and row 29 never came; both hold 0, not UBIX_ABSENT.
    EXPECT_EQ(e.item24, 0);
    EXPECT_EQ(e.item28, 4);
    EXPECT_EQ(e.item29, 0);
}

TEST(EventReports, NumberTextOnlySlotBesideTheCause)
{
    const bytes d = data_part({event_type(38), cause(0x11), number(0x0c, "77"), element(0x10, {0x01}), shift(),
                               element(0x44, {0x81})});
    reports r({report(d), report(data_part({event_type(38), element(0x10, {0x01}), shift(), element(0x44, {0x81})}))});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv();
    // The heap adds 3 + 1 + 1: "77" with its zero, the call-id octet and the 0x44 octet.
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type38_record)) + 3 + 1 + 1) << code();
    const auto &e = g.as<en_type38_record>();
    EXPECT_EQ(e.event_kind, 49);
    EXPECT_EQ(g.text(e.number0c_digits), "77");
    EXPECT_EQ(e.cause, 15);
    EXPECT_EQ(e.reserved1, 0);

    const received h = r.rcv();
    // Without the cause and the 0x0c number, only the two single octets are copied; the digits
    // pointer is nullptr and the cause is UBIX_ABSENT.
    ASSERT_EQ(h.n, static_cast<int>(sizeof(en_type38_record)) + 2) << code();
    EXPECT_EQ(h.as<en_type38_record>().number0c_digits, nullptr);
    EXPECT_EQ(h.as<en_type38_record>().cause, UBIX_ABSENT);
}

TEST(EventReports, ItemAndLongTextValuesAndLists)
{
    const bytes d = data_part({event_type(41), shift(), item(30, 1), item(38, 9), item(31, 11), item(33, 13),
                               item(32, 12), item(36, 16), long_text(1, "one"), long_text(2, "two"),
                               long_text(3, "three"), long_text(4, "four")});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv();
    // The heap adds 4 + 4 + 6 + 5: the long texts "one", "two", "three" and "four", each with its
    // zero, while the items stay in the record itself.
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type41_record)) + 4 + 4 + 6 + 5) << code();
    const auto &e = g.as<en_type41_record>();
    EXPECT_EQ(e.event_kind, 25);
    EXPECT_EQ(e.item30, 8);  // item 30's wire value 1, mapped
    EXPECT_EQ(e.item38, 9);
    EXPECT_EQ(e.item31, 11);
    EXPECT_EQ(e.item33, 13);
    EXPECT_EQ(e.item32, 12);
    // Items 34 and 35 never arrive and hold 0.
    EXPECT_EQ(e.item34, 0);
    EXPECT_EQ(e.item35, 0);
    EXPECT_EQ(e.item36, 16);
    EXPECT_EQ(g.text(e.code1_text), "one");
    EXPECT_EQ(g.text(e.code2_text), "two");
    EXPECT_EQ(g.text(e.code3_text), "three");
    EXPECT_EQ(g.text(e.code4_text), "four");
}

TEST(EventReports, ReportThatDoesNotFitIsDeliveredAgainWithALargerBuffer)
{
    const bytes d = data_part({event_type(28), element(0x10, {0x01, 0x02}), shift(),
                               element(0x02, {0x81, 0x21, 'a', 'b', 'c' | 0x80})});
    reports r({report(d), report(data_part({event_type(34), element(0x48, {0x01})}))});
    ASSERT_EQ(r.t.oc.rc, 0);
    // whole is the record, plus 2 call-id octets, plus 4 for "abc" with its zero.
    constexpr unsigned whole = sizeof(en_type28_record) + 2 + 4;
    for (unsigned len : {20u, static_cast<unsigned>(sizeof(en_type28_record)), whole - 1}) {
        // Each too-short buffer, down to one octet short, fails with C_BADLNG and leaves the
        // report held, so the next receive decodes the same report again.
        const received g = r.rcv(len);
        EXPECT_EQ(g.n, -1) << len;
        EXPECT_EQ(code(), C_BADLNG) << len;
    }
    const received g = r.rcv(whole);
    ASSERT_EQ(g.n, static_cast<int>(whole)) << code();
    const auto &e = g.as<en_type28_record>();
    EXPECT_EQ(e.event_kind, 18);
    EXPECT_EQ(e.call_id.count, 2);
    // The record keeps the text length 3 and a code, indicator and subfield of 1 each; the text
    // reads "abc" with bit 7 of 'c' cleared.
    EXPECT_EQ(e.prefixed.length, 3);
    EXPECT_EQ(e.prefixed.code, 1);
    EXPECT_EQ(e.prefixed.indicator, 1);
    EXPECT_EQ(e.prefixed.subfield, 1);
    EXPECT_EQ(g.text(e.prefixed.text), "abc");
    // the next message, a record without copies
    EXPECT_EQ(r.rcv(20).n, -1);
    // The type-34 report copies nothing, yet 20 octets is still short; it stays held until a
    // buffer of sizeof(en_type34_record) comes.
    EXPECT_EQ(code(), C_BADLNG);
    const received h = r.rcv(sizeof(en_type34_record));
    EXPECT_EQ(h.n, static_cast<int>(sizeof(en_type34_record)));
    EXPECT_EQ(h.as<en_type34_record>().octet48, 1);
}

TEST(EventReports, KindTwentyFourIsDeliveredOnceTheDescriptorAsksForIt)
{
    // kind24 is type 32 with items 6, 7 and 19; kind47 is type 34 with one 0x48 octet.
    const bytes kind24 = data_part({event_type(32), shift(), item(6, 1), item(7, 2), text_item(19, "n")});
    const bytes kind47 = data_part({event_type(34), element(0x48, {0x01})});
    script s;
    s.open_exchange();
    // Three reports are queued at once. The script then waits for a line beginning "p 58 " before
    // it sends the fourth, a kind-24 report.
    s.send(report(kind24)).send(report(kind47)).send(report(kind24, 142));
    // the next report only once the request for feature 1996 has arrived
    s.expect_prefix("p 58 ").send(report(kind24));
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    // add_cluster ties REPORT_SAO to REPORT_ASEID on this server before any receive.
    t.add_cluster(REPORT_SAO, REPORT_ASEID);

    // under C_EN_REP the kind-24 report is passed over for the next message
    received g = receive(t, 512);
    ASSERT_GT(g.n, 0) << code();
    EXPECT_EQ(g.as<event_report>().hdr.capability, C_EN_REP);
    EXPECT_EQ(g.as<event_report>().event_kind, 47);

    // under capability 84 it is delivered
    g = receive(t, 512);
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type32_record)) + 2) << code();
    EXPECT_EQ(g.as<event_report>().hdr.capability, 84);
    EXPECT_EQ(g.as<event_report>().hdr.primitive_type, C_REQUEST);
    EXPECT_EQ(g.as<event_report>().event_kind, 24);

    // and under C_EN_REP once the descriptor asked for the kind
    rf_plain_record rf{{C_RF_REQ, C_REQUEST, REPORT_SAO + 2, 0}, 1996, {}};
    // The request record has capability C_RF_REQ, a C_REQUEST, and sao_id REPORT_SAO + 2, and it
    // names feature 1996. The script holds the last report until this request arrives, so the next
    // receive can only follow it.
    ASSERT_EQ(ubix_send(t.fd, &rf.hdr, sizeof rf), 37) << code();
    g = receive(t, 512);
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type32_record)) + 2) << code();
    EXPECT_EQ(g.as<event_report>().hdr.capability, C_EN_REP);
    EXPECT_EQ(g.as<en_type32_record>().item7, 2);
    // An empty failures list shows that every expected line arrived, the "p 58 " one included.
    EXPECT_TRUE(t.srv.failures().empty());

    // a descriptor that did not ask still passes it over
    reports other({report(kind24), report(kind47)});
    ASSERT_EQ(other.t.oc.rc, 0);
    // On a separate server whose descriptor sent no request, the kind-24 report is passed over
    // again and the first record returned is kind 47.
    g = other.rcv();
    ASSERT_GT(g.n, 0) << code();
    EXPECT_EQ(g.as<event_report>().event_kind, 47);
}
