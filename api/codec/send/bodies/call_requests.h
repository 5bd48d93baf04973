// The bodies of C_3PMC_REQ and capability 39: a called number, the
// optional call identity and user data, a text item and the options of
// element 0x4b.
#pragma once

#include "codec/send/send_job.h"

// C_3PMC_REQ: the calling and called numbers, user data, then behind the
// locking shift the text and the options the record sets. Without option
// 0x8C the request goes as primitive 29, with it as 28. Unwinds
// C_BADPMATCH for a missing number, null user data octets with a positive
// length, a text item other than 1 or 9 (1 when option 0x86 or 0x87 is
// set) or option 0x88 outside 0 to 2, and the builders' C_TOOBIG.
void encode_3pmc_req(send_job &job);

// Capability 39: the call identity, the called number, user data, then
// behind the locking shift the text and the options. Unwinds C_BADPMATCH
// for a call identity count other than 0, 2 or 4 or one without octets, a
// missing called number, null user data octets with a positive length, a
// text item other than absent or 9, or option 0x88 outside 0 to 2, and the
// builders' C_TOOBIG.
void encode_cap39(send_job &job);
