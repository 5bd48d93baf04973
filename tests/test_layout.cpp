// build: ilp32
// Every record of the public interface has exactly the documented layout
// in the 32-bit build.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/records.h"
#include "ubix.h"

#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

static_assert(sizeof(void *) == 4, "32-bit build only");

AT(cap_record, capability, 0);
AT(cap_record, primitive_type, 4);
AT(cap_record, sao_id, 8);
AT(cap_record, reserved, 12);
SIZE(cap_record, 16);
SIZE(heartbeat_record, 16);

AT(nak_record, cause, 16);
SIZE(nak_record, 20);

AT(abort_record, abort_origin, 16);
AT(abort_record, cause, 20);
SIZE(abort_record, 24);

AT(party_sub, octets, 0);
AT(party_sub, count, 4);
AT(party_sub, value, 8);
SIZE(party_sub, 12);

AT(server_state_entry, server, 0);
AT(server_state_entry, node, 4);
SIZE(server_state_entry, 20);
AT(server_state_list, count, 0);
AT(server_state_list, entries, 4);
SIZE(server_state_list, 8);

AT(ctl_part, primitive, 0);
AT(ctl_part, aseid, 4);
AT(ctl_part, node_id, 8);
AT(ctl_part, sao_id, 24);
SIZE(ctl_part, 28);

TEST(Layout, RecordsMatchTheInterface)
{
    // The assertions above are checked at compile time; this test makes the
    // build configuration visible in the test list.
    EXPECT_EQ(sizeof(void *), 4u);
}
