// Event reports received through ubix_rcv from the test server: a
// descriptor with one association, the "G" lines that carry the reports on
// it, and a receive into a buffer aligned as a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/event_parts.h"
#include "support/rcv_server.h"

constexpr int REPORT_ASEID = 30;
constexpr int32_t REPORT_SAO = 6;

// One receive into a buffer of len octets, aligned as a record.
struct received {
    std::vector<uint64_t> mem;
    int n = 0;
    unsigned len = 0;

    const uint8_t *base() const { return reinterpret_cast<const uint8_t *>(mem.data()); }
    template <class T> const T &as() const { return *reinterpret_cast<const T *>(mem.data()); }
    // True when p points into the record's own buffer.
    bool inside(const void *p) const
    {
        const auto *q = static_cast<const uint8_t *>(p);
        return q >= base() && q < base() + len;
    }
    std::string text(const char *p) const { return p == nullptr ? "(null)" : inside(p) ? p : "(outside)"; }
};

inline received receive(rcv_server &t, unsigned len)
{
    received r;
    r.len = len;
    r.mem.assign(len / 8 + 1, 0x5A5A5A5A5A5A5A5Aull);
    r.n = ubix_rcv(t.fd, r.mem.data(), len);
    return r;
}

// A server that delivers `lines` on a descriptor whose association
// {REPORT_SAO, REPORT_ASEID} exists.
struct reports {
    rcv_server t;
    explicit reports(const std::vector<std::string> &lines) : t(make(lines))
    {
        if (t.oc.rc == 0)
            t.add_cluster(REPORT_SAO, REPORT_ASEID);
    }
    static script make(const std::vector<std::string> &lines)
    {
        script s;
        s.open_exchange();
        for (const std::string &l : lines)
            s.send(l);
        return s;
    }
    received rcv(unsigned len = 512) { return receive(t, len); }
};

// The "G" line of an event report with data part d on the association.
inline std::string report(const bytes &d, int primitive = 53)
{
    return g_line(primitive, REPORT_ASEID, d);
}
