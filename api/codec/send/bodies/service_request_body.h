// Body of C_SV_REQ: the item at offset 16 (31, 39, 40 or 131) chooses the
// record's layout and its elements.
#pragma once

#include "codec/send/send_job.h"

void encode_sv_req(send_job &job);
