// label: threads
// Value queries end to end through the test server: an item-14 request
// whose value list is decoded under the row of value kinds the request
// chose, a confirmation held until a buffer large enough comes, and the
// abort toward the switch of a response that cannot be read.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_rcv.h"
#include "vq_buffers.h"

namespace {

int code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}

// A value query request line "p 71 <aseid> <node> <sao> ..." : its aseid
// and sao_id.
struct request_line {
    int aseid = -1;
    int sao = -1;
};
request_line parse(const std::string &l)
{
    std::istringstream in(l);
    std::string p, prim, node;
    request_line r;
    in >> p >> prim >> r.aseid >> node >> r.sao;
    return r;
}

// A server that answers each value query request (primitive 71) with the
// "G" lines `answers` gives for its sao_id, on the request's aseid.
struct query_server {
    static constexpr int RESP = 73;
    static constexpr int CONF = 70;
    rcv_server t;
    explicit query_server(std::function<std::vector<std::string>(int sao, int aseid)> answers)
        : t(make(std::move(answers)))
    {
    }
    static script make(std::function<std::vector<std::string>(int, int)> answers)
    {
        script s;
        s.open_exchange().respond({rule{"p 71 ", [answers](const std::string &l) {
                                            const request_line r = parse(l);
                                            return answers(r.sao, r.aseid);
                                        }}});
        return s;
    }
    // The aseid of the request the server received last.
    int last_aseid()
    {
        const std::vector<std::string> lines = t.lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->rfind("p 71 ", 0) == 0)
                return parse(*it).aseid;
        return -1;
    }
    std::string last_line() { return t.lines().empty() ? "" : t.lines().back(); }
};

} // namespace

TEST(ValueQueryServer, Item14ValueListIsDecodedUnderTheRowItsRequestChose)
{
    query_server q([](int, int aseid) {
        return std::vector<std::string>{
            g_line(query_server::RESP, aseid, vq_data({shift(), value52(1, groups(5)), value52(12, ended("ab"))})),
            g_line(query_server::CONF, aseid, vq_data({})),
        };
    });
    ASSERT_EQ(q.t.oc.rc, 0);
    uint8_t bit[] = {0x08};  // octet 1, bit 0
    vq_item14_req r{};
    r.hdr = {C_VQ_REQ, C_REQUEST, 2, 0};
    r.item = 14;
    r.first_code = 1;
    r.second_code = 9;
    r.text = const_cast<char *>("ab");
    r.number = UBIX_ABSENT;
    r.octet_value = UBIX_ABSENT;
    r.bit_count = 1;
    r.bits = bit;
    ASSERT_EQ(ubix_send(q.t.fd, &r.hdr, sizeof r), 28 + 19) << code();
    ASSERT_TRUE(q.t.sent(3));
    const int aseid = q.last_aseid();
    EXPECT_EQ(q.t.lines()[2], "p 71 " + std::to_string(aseid) +
                                   " NULL 2 19 / 2 1 8c 40 e 96 49 2 94 81 49 3 89 61 e2 53 2 0 81");
    cluster *c = q.t.by_aseid(aseid);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pending, 14);
    EXPECT_EQ(c->item_row, 160);

    // code 1 is a number under row 160 (a text under row 0), code 12 a text
    const received g = receive(q.t, 512);
    ASSERT_GT(g.n, 0) << code();
    const auto &v = g.as<vq_value_list>();
    EXPECT_EQ(v.hdr.capability, C_VQ_RESP);
    EXPECT_EQ(v.hdr.primitive_type, C_REQUEST);
    EXPECT_EQ(v.hdr.sao_id, 2);
    EXPECT_EQ(v.item, 14);
    EXPECT_EQ(v.item_row, 160);
    ASSERT_EQ(v.count, 2);
    EXPECT_EQ(v.codes[0], 1);
    EXPECT_EQ(v.values[0].value, 5);
    EXPECT_EQ(v.texts[0], nullptr);
    EXPECT_EQ(v.codes[1], 12);
    EXPECT_EQ(g.text(v.values[1].text), "ab");
    ASSERT_TRUE(g.inside(v.texts[1]));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(v.texts[1])), u"ab");
    EXPECT_NE(q.t.by_aseid(aseid), nullptr);  // kept for further responses

    const received h = receive(q.t, 64);
    ASSERT_EQ(h.n, static_cast<int>(sizeof(vq_record))) << code();
    EXPECT_EQ(h.as<vq_record>().hdr.capability, C_VQ_CONF);
    EXPECT_EQ(h.as<vq_record>().hdr.primitive_type, C_POS_ACK);
    EXPECT_EQ(h.as<vq_record>().item, 14);
    EXPECT_EQ(q.t.by_aseid(aseid), nullptr);  // the confirmation ends it
    EXPECT_TRUE(q.t.srv.failures().empty());
}

TEST(ValueQueryServer, ConfirmationThatDoesNotFitIsHeldThenReceivedWhole)
{
    query_server q([](int, int aseid) {
        return std::vector<std::string>{g_line(
            query_server::CONF, aseid,
            vq_data({shift(), code_octet(4, 0x90), code_octet(8, 0x80), code_octet(16, 0x80), code_octet(32, 0x90)}))};
    });
    ASSERT_EQ(q.t.oc.rc, 0);
    vq_text_req r{{C_VQ_REQ, C_REQUEST, 4, 0}, 19, const_cast<char *>("x")};
    ASSERT_EQ(ubix_send(q.t.fd, &r.hdr, sizeof r), 28 + 5 + 8) << code();
    ASSERT_TRUE(q.t.sent(3));
    const int aseid = q.last_aseid();
    EXPECT_EQ(q.t.by_aseid(aseid)->item_row, 0);

    // the record is 2084 octets long: 40 do not hold it, and it stays held
    for (unsigned len : {40u, 2083u}) {
        const received g = receive(q.t, len);
        EXPECT_EQ(g.n, -1) << len;
        EXPECT_EQ(code(), C_BADLNG);
        EXPECT_NE(q.t.by_aseid(aseid), nullptr);
    }
    const received g = receive(q.t, 2084);
    ASSERT_EQ(g.n, 2084) << code();
    const auto &v = g.as<vq_conf19_record>();
    EXPECT_EQ(v.hdr.capability, C_VQ_CONF);
    EXPECT_EQ(v.hdr.sao_id, 4);
    EXPECT_EQ(v.item, 19);
    EXPECT_EQ((std::vector<int32_t>{v.state4, v.state8, v.state16, v.state32}),
              (std::vector<int32_t>{0x81, 0x90, 0xA0, 0xB1}));
    EXPECT_EQ(q.t.by_aseid(aseid), nullptr);
    EXPECT_TRUE(q.t.srv.failures().empty());
}

TEST(ValueQueryServer, UnreadableResponsesAbortTheirAssociation)
{
    bytes nine = shift();
    for (uint8_t i = 0; i < 9; ++i)
        nine = cat({nine, value52(0, groups(i))});
    const struct {
        const char *name;
        bytes d;
    } cases[] = {
        {"a shift, then a call identity", vq_data({shift(), element(0x10, {1, 2})})},
        {"nine values", vq_data({nine})},
        {"an item list without item 19 for every entry",
         vq_data({shift(), text_item(3, "a"), text_item(3, "b"), text_item(19, "x"), item(46, 1)})},
        {"a value element that is not one", vq_data({shift(), element(0x52, {0x01})})},
        // the last element of a run is counted when its identifier and
        // length octet are inside the data part; reading it fails
        {"a call identity list whose last element runs past the end",
         vq_data({cat({element(0x10, {1, 2}), {0x10, 0x05, 0x03}})})},
        {"an item list whose last item 3 runs past the end",
         vq_data({shift(), text_item(3, "a"), bytes{0x49, 0x05, 0x83}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        query_server q([&](int, int aseid) { return std::vector<std::string>{g_line(query_server::RESP, aseid, c.d)}; });
        ASSERT_EQ(q.t.oc.rc, 0);
        vq_record r{{C_VQ_REQ, C_REQUEST, 8, 0}, 1};
        ASSERT_GT(ubix_send(q.t.fd, &r.hdr, sizeof r), 0) << code();
        ASSERT_TRUE(q.t.sent(3));
        const int aseid = q.last_aseid();
        const received g = receive(q.t, 4000);
        ASSERT_EQ(g.n, 24) << code();
        const auto &a = g.as<abort_record>();
        EXPECT_EQ(a.hdr.capability, C_ABORT);
        EXPECT_EQ(a.hdr.primitive_type, C_REQUEST);
        EXPECT_EQ(a.hdr.sao_id, 8);
        EXPECT_EQ(a.abort_origin, 164);
        EXPECT_EQ(a.cause, 6);
        ASSERT_TRUE(q.t.sent(4));
        EXPECT_EQ(q.last_line(), "p 69 " + std::to_string(aseid) + " NULL 8 9 / 2 1 be 40 4 8 2 80 e4");
        EXPECT_EQ(q.t.by_aseid(aseid), nullptr);
        EXPECT_TRUE(q.t.srv.failures().empty());
    }
}
