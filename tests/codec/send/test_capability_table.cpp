// Every row of the capability table through ubix_send: the association
// rule, each accepted primitive type with the control primitive and
// operation octet it goes out with, the minimum length, what the call
// returns and whether it releases the association. The expected values are
// the table's own; in the 32-bit build the minimum lengths are its figures
// exactly, in the native build the same records with their pointers
// widened.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "codec/send/capability_table.h"
#include "support/send_pair.h"

namespace {

constexpr bool ILP32 = sizeof(void *) == 4;

// A minimum length: the table's figure, or in the native build the size of
// the record it is the 32-bit size of.
constexpr uint32_t m(uint32_t table, uint32_t native)
{
    return ILP32 ? table : native;
}

enum rule { NEW, OPEN, OPEN_29, OPEN_67 };

// Writes a record's own fields (behind the header) into a zeroed buffer.
using filler = std::function<void(uint8_t *)>;

template <class R> filler rec(std::function<void(R &)> set)
{
    return [set](uint8_t *b) {
        R r{};
        set(r);
        std::memcpy(b, &r, sizeof r);
    };
}

const filler header_only = [](uint8_t *) {};

struct accepted {
    int32_t type;
    int primitive;
    int op;          // -1: no data part
    uint32_t min;
    int ret;         // 0: 28 plus the data part's length
    bool freed;      // the call releases the association
    filler fill;     // a record the body accepts
    uint32_t len = 0;  // the length it is sent with; 0: the minimum
    // When the body itself needs more than the minimum: a record that gets
    // past the length test at exactly the minimum and is refused by the
    // body with at_min_code.
    filler at_min = nullptr;
    int at_min_code = 0;
};

struct cap_row {
    int32_t cap;
    rule cluster;
    std::vector<accepted> types;
    int32_t refused_type;  // a primitive type the row does not accept
};

char n1[] = "1";
char n12[] = "12";
char text5[] = "5";
char text7001[] = "7001";
uint8_t cid[2] = {0x11, 0x22};

constexpr uint32_t HDR = 16;   // heartbeat_record
constexpr uint32_t NAK = 20;   // nak_record
constexpr uint32_t ABORT = 24; // abort_record
constexpr int32_t CAUSE = 28;  // a library cause code that is sent

const filler nak_fill = rec<nak_record>([](auto &r) { r.cause = CAUSE; });

accepted plain(int primitive, int op)
{
    return {C_REQUEST, primitive, op, HDR, 31, false, header_only};
}

std::vector<cap_row> table()
{
    const filler c3pmc = rec<c3pmc_req_record>([](auto &r) {
        r.calling = n1;
        r.called = n12;
        r.option8c = 1;
        r.option8e = -1;
    });
    const filler c3pmc_8c0 = rec<c3pmc_req_record>([](auto &r) {
        r.calling = n1;
        r.called = n12;
        r.option8e = -1;
    });
    const filler cap36 = rec<cap36_record>([](auto &r) { r.selector = 1; r.text = text5; });
    const filler cap61 = rec<cap61_record>([](auto &r) { r.selector = 3; r.text = text5; });
    const filler cap49 = rec<cap49_record>([](auto &r) { r.party = {nullptr, 0, 5}; });
    const filler cap72 = rec<cap72_send_record>([](auto &r) { r.cause = CAUSE; r.value = UBIX_ABSENT; });
    const filler cap75 = rec<cap75_record>([](auto &r) { r.count = 1; r.texts[0] = text5; });
    return {
        {C_3PCC, OPEN, {plain(21, 0x93)}, C_POS_ACK},
        {C_3PTC_REQ, NEW, {{C_REQUEST, 25, 0xB6, HDR, 0, false, header_only}}, C_NEG_ACK},
        {C_3PM, OPEN, {{C_REQUEST, 32, 0x89, HDR, 0, false, header_only}}, C_POS_ACK},
        {C_3PMC_REQ, NEW,
         {{C_REQUEST, 29, 0x83, m(80, sizeof(c3pmc_req_record)), 0, false, c3pmc},
          {C_REQUEST, 28, 0x83, m(80, sizeof(c3pmc_req_record)), 0, false, c3pmc_8c0}},
         C_POS_ACK},
        {C_3PR, OPEN, {{C_REQUEST, 38, 0x86, HDR, 0, false, header_only}}, C_POS_ACK},
        {C_3PRC, OPEN, {plain(35, 0xB5)}, C_NEG_ACK},
        {C_3PSD, OPEN, {{C_REQUEST, 41, 0x88, HDR, 0, false, header_only}}, C_POS_ACK},
        {C_3PSH, OPEN, {{C_REQUEST, 44, 0x85, HDR, 0, false, header_only}}, C_POS_ACK},
        {C_ABORT, OPEN,
         {{C_REQUEST, 69, 0xBE, ABORT, 52, true,
           rec<abort_record>([](auto &r) { r.abort_origin = 161; r.cause = CAUSE; })}},
         C_NEG_ACK},
        {C_EN_CAN, OPEN, {plain(47, 0x94)}, C_POS_ACK},
        {C_EN_REQ, NEW,
         {{C_REQUEST, 51, 0x8A, 20, 0, false, rec<en_req_record>([](auto &r) { r.selector = 2; r.text = text7001; }),
           m(24, sizeof(en_req_record)), rec<en_req_record>([](auto &r) { r.selector = 4; }), C_BADPMATCH}},
         C_POS_ACK},
        {C_HB_CONF, OPEN,
         {{C_POS_ACK, 54, -1, HDR, 44, true, header_only}, {C_NEG_ACK, 56, 0xB3, NAK, 48, true, nak_fill}},
         C_REQUEST},
        {C_HB_REQ, NEW, {plain(55, 0xB3)}, C_POS_ACK},
        {C_RF_REQ, NEW,
         {{C_REQUEST, 58, 0x8F, 20, 0, false, rec<rf_plain_record>([](auto &r) { r.feature = 1991; }), 40,
           rec<rf_plain_record>([](auto &r) { r.feature = 9; }), C_BADVALUE}},
         C_NEG_ACK},
        {C_RT_SEL, OPEN_29,
         {{C_REQUEST, 64, 0xB7, m(96, sizeof(rt_sel_record)), 0, false,
           rec<rt_sel_record>([](auto &r) { r.called = n12; })},
          {C_NEG_ACK, 62, 0xB0, NAK, 48, true, nak_fill}},
         C_POS_ACK},
        {C_SV_CONF, OPEN,
         {{C_POS_ACK, 66, -1, HDR, 28, true, header_only}, {C_NEG_ACK, 68, 0x8D, NAK, 37, true, nak_fill}},
         C_REQUEST},
        {C_SV_REQ, NEW,
         {{C_REQUEST, 67, 0x8D, 20, 0, false,
           rec<sv_req39_record>([](auto &r) { r.item = 39; r.text = text5; r.selector = 1; })}},
         C_POS_ACK},
        {C_VQ_REQ, NEW, {{C_REQUEST, 71, 0x8C, 20, 0, false, rec<vq_record>([](auto &r) { r.item = 1; })}}, C_NEG_ACK},
        {36, NEW, {{C_REQUEST, 75, 0xC4, m(24, sizeof(cap36_record)), 0, false, cap36}}, C_POS_ACK},
        {39, OPEN,
         {{C_REQUEST, 79, 0xC6, m(64, sizeof(cap39_record)), 0, false,
           rec<cap39_record>([](auto &r) { r.called = n12; r.text_item = UBIX_ABSENT; })}},
         C_POS_ACK},
        {41, OPEN, {{C_REQUEST, 82, 0xC7, HDR, 0, false, header_only}}, C_POS_ACK},
        {47, OPEN, {{C_REQUEST, 91, 0x84, m(32, sizeof(cap47_record)), 0, false, header_only}}, C_POS_ACK},
        {49, OPEN, {{C_REQUEST, 94, 0xCA, HDR, 0, false, cap49}}, C_POS_ACK},
        {51, OPEN, {{C_REQUEST, 97, 0xCB, HDR, 0, false, cap49}}, C_NEG_ACK},
        {53, OPEN, {{C_REQUEST, 99, 0xC8, HDR, 0, false, rec<cap53_record>([](auto &r) { r.text = text5; })}},
         C_POS_ACK},
        {55, OPEN, {{C_REQUEST, 102, 0xC9, HDR, 0, false, rec<cap55_record>([](auto &r) { r.number = n12; })}},
         C_POS_ACK},
        {57, OPEN,
         {{C_REQUEST, 105, 0xCC, HDR, 0, false,
           rec<cap57_record>([](auto &r) { r.call_id = {cid, 2}; r.value82 = -1; r.value84 = -1; })}},
         C_POS_ACK},
        {59, NEW, {{C_REQUEST, 108, 0xD0, m(28, sizeof(cap59_record)), 0, false, header_only}}, C_POS_ACK},
        {61, OPEN, {{C_REQUEST, 111, 0xCE, m(52, sizeof(cap61_record)), 0, false, cap61}}, C_POS_ACK},
        {63, NEW, {{C_REQUEST, 114, 0xD2, m(24, sizeof(cap36_record)), 0, false, cap36}}, C_POS_ACK},
        {65, OPEN, {{C_REQUEST, 117, 0xD1, m(52, sizeof(cap61_record)), 0, false, cap61}}, C_NEG_ACK},
        {67, NEW, {plain(121, 0xD3)}, C_POS_ACK},
        {71, OPEN_67,
         {{C_REQUEST, 125, 0xD6, m(64, sizeof(cap71_record)), 0, false,
           rec<cap71_record>([](auto &r) { r.number = n12; r.text = text5; r.value = UBIX_ABSENT; })}},
         C_POS_ACK},
        {72, OPEN_67, {{C_REQUEST, 126, 0xD7, 2108, 0, false, cap72}}, C_POS_ACK},
        {73, OPEN_67, {{C_REQUEST, 128, 0xD8, 2072, 0, false, rec<cap73_send_record>([](auto &r) { r.text = text5; })}},
         C_POS_ACK},
        {75, OPEN_67, {{C_REQUEST, 131, 0xD9, m(148, sizeof(cap75_record)), 0, false, cap75}}, C_POS_ACK},
        {77, OPEN_67, {{C_REQUEST, 134, 0xDA, m(148, sizeof(cap75_record)), 0, false, cap75}}, C_NEG_ACK},
        {79, OPEN_67,
         {{C_REQUEST, 137, 0xDB, m(40, sizeof(cap79_record)), 0, false,
           rec<cap79_record>([](auto &r) { r.text93 = text5; r.value = 1; })}},
         C_POS_ACK},
        {82, OPEN_67,
         {{C_REQUEST, 140, 0xDD, m(80, sizeof(cap82_record)), 0, false,
           rec<cap82_record>([](auto &r) { r.choice.text = text5; r.valueab = UBIX_ABSENT; })}},
         C_POS_ACK},
        {83, OPEN_67, {{C_REQUEST, 141, 0xDE, 2108, 0, false, cap72}}, C_POS_ACK},
        {86, OPEN_67,
         {{C_REQUEST, 144, 0xE0, 20, 0, false, rec<cap86_record>([](auto &r) { r.status = 200; r.text = text5; }),
           m(24, sizeof(cap86_record)), rec<cap86_record>([](auto &r) { r.status = 199; }), C_BADVALUE}},
         C_POS_ACK},
    };
}

struct CapabilityTable : send_pair {
    std::vector<uint64_t> mem = std::vector<uint64_t>(2200 / 8);
    int32_t next_sao = 20000;

    cap_record *record() { return reinterpret_cast<cap_record *>(mem.data()); }
    // The record of `fill` in the buffer, with its header.
    void load(const filler &fill, int32_t cap, int32_t type, int32_t sao)
    {
        std::fill(mem.begin(), mem.end(), 0);
        auto *b = reinterpret_cast<uint8_t *>(mem.data());
        fill(b);
        *record() = {cap, type, sao, 0};
    }
    // A sao_id with an association as the rule wants it, or none for NEW.
    int32_t association(rule r, int32_t pending_other = PENDING_NONE)
    {
        const int32_t sao = next_sao;
        next_sao += 2;
        switch (r) {
        case NEW: break;
        case OPEN: switch_cluster(sao, sao, pending_other); break;
        case OPEN_29: switch_cluster(sao, sao, 29); break;
        case OPEN_67: switch_cluster(sao, sao, 67); break;
        }
        return sao;
    }
    int try_send(unsigned len) { return send(record(), len); }
};

// The data part's length and first three octets in a "p" line behind the
// words up to the sao_id.
struct p_rest {
    int length = -2;
    std::string start;
};

p_rest after(const std::string &l, const std::string &prefix)
{
    p_rest p;
    if (l.rfind(prefix, 0) != 0)
        return p;
    std::istringstream in(l.substr(prefix.size()));
    std::string slash, a, b, op;
    in >> p.length >> slash >> a >> b >> op;
    if (!a.empty())
        p.start = a + " " + b + " " + op;
    return p;
}

std::string hex(int op)
{
    std::ostringstream o;
    o << std::hex << op;
    return o.str();
}

} // namespace

TEST_F(CapabilityTable, EveryRow)
{
    const std::vector<cap_row> rows = table();
    for (const cap_row &row : rows) {
        const std::string name = "capability " + std::to_string(row.cap);
        for (const accepted &t : row.types) {
            const std::string at =
                name + " type " + std::to_string(t.type) + " primitive " + std::to_string(t.primitive);
            const uint32_t send_len = t.len != 0 ? t.len : t.min;
            // minimum length
            int32_t sao = association(row.cluster);
            load(t.fill, row.cap, t.type, sao);
            EXPECT_EQ(try_send(t.min - 1), -1) << at;
            EXPECT_EQ(code(), C_BADLNG) << at;
            if (t.at_min) {
                load(t.at_min, row.cap, t.type, sao);
                EXPECT_EQ(try_send(t.min), -1) << at;
                EXPECT_EQ(code(), t.at_min_code) << at;
                load(t.fill, row.cap, t.type, sao);
            }
            // the message, the result and the association afterwards
            const int r = try_send(send_len);
            const cluster *cl = find_appcl(d, sao);
            const std::string l = line();
            const bool opens = row.cluster == NEW;
            std::string aseid = std::to_string(sao);
            if (opens) {
                ASSERT_NE(cl, nullptr) << at;
                aseid = std::to_string(cl->aseid);
            }
            const std::string prefix = "p " + std::to_string(t.primitive) + " " + aseid + " " +
                                       (opens ? "signal07" : "NULL") + " " + std::to_string(sao) + " ";
            EXPECT_EQ(l.rfind(prefix, 0), 0u) << at << ": " << l;
            const p_rest p = after(l, prefix);
            if (t.op < 0) {
                EXPECT_EQ(p.length, -1) << at << ": " << l;
                EXPECT_EQ(p.start, "") << at << ": " << l;
            } else {
                EXPECT_EQ(p.start, "2 1 " + hex(t.op)) << at << ": " << l;
            }
            EXPECT_EQ(r, t.ret != 0 ? t.ret : 28 + p.length) << at << ": " << l;
            EXPECT_EQ(cl == nullptr, t.freed) << at;

            // the association rule
            switch (row.cluster) {
            case NEW:
                if (!t.freed) {  // the association it opened is now open
                    EXPECT_EQ(try_send(send_len), -1) << at;
                    EXPECT_EQ(code(), C_BADCLUSTID) << at;
                }
                break;
            case OPEN:
            case OPEN_29:
            case OPEN_67: {
                sao = association(NEW);
                load(t.fill, row.cap, t.type, sao);
                EXPECT_EQ(try_send(send_len), -1) << at;
                EXPECT_EQ(code(), C_BADCLUSTID) << at;
                EXPECT_EQ(find_appcl(d, sao), nullptr) << at;
                if (row.cluster != OPEN) {  // open, but waiting for something else
                    sao = association(OPEN, row.cluster == OPEN_29 ? 67 : 29);
                    load(t.fill, row.cap, t.type, sao);
                    EXPECT_EQ(try_send(send_len), -1) << at;
                    EXPECT_EQ(code(), C_BADCLUSTID) << at;
                }
                break;
            }
            }
        }
        // a type the row does not accept
        const accepted &t = row.types.front();
        const int32_t sao = association(row.cluster);
        load(t.fill, row.cap, row.refused_type, sao);
        EXPECT_EQ(try_send(2200), -1) << name;
        EXPECT_EQ(code(), C_BADPMATCH) << name;
    }
    EXPECT_EQ(line(), "");  // nothing went out but the lines above
}

TEST_F(CapabilityTable, NoOtherCodeHasARow)
{
    std::vector<bool> listed(90, false);
    for (const cap_row &row : table())
        listed[static_cast<size_t>(row.cap)] = true;
    for (int32_t cap = 0; cap < 90; ++cap) {
        if (listed[static_cast<size_t>(cap)])
            continue;
        load(header_only, cap, C_REQUEST, association(NEW));
        EXPECT_EQ(try_send(2200), -1) << cap;
        EXPECT_EQ(code(), C_UNCAP) << cap;
    }
    EXPECT_EQ(line(), "");
}
