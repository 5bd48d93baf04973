// Library cause codes and the cause element 0x08 of the switch interface.
// A library cause code (0..71) stands for one pair of coding standard
// (0 ITU-T, 3 network-specific) and cause value; 48 stands for any value
// the tables do not hold, 1 also for a cause that cannot be read.
#pragma once

#include <cstdint>

struct cause_row {
    int32_t code;   // library cause code
    uint8_t value;  // cause value under the table's coding standard
    bool sent;      // put_cause_element may write it
};

constexpr int CAUSE_OUTSIDE_TABLE = 48;
constexpr int CAUSE_NONE = 1;

extern const cause_row itu_cause_map[31];  // coding standard 0
extern const cause_row net_cause_map[40];  // coding standard 3

// The library cause code of a received element's two content octets, or
// with the running call's raw-cause flag at 1 the raw form
// (coding standard << 16) | cause value.
int map_cause(int coding_octet, int value_octet);

// The library cause code of a received data part: 02 01 op 40 04 and the
// cause element, or the four-octet element alone; 1 when it has none.
int nak_cause(const uint8_t *data, int length);

// Appends the cause element 08 02 coding value for a library cause code
// that is sent; unwinds C_TOOBIG when the content has no room, C_BADVALUE
// for a code that is only ever received or is not a code at all.
void put_cause_element(uint8_t *dp, int code);
