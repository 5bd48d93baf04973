// Body of the requests that carry a call identity alone: C_3PTC_REQ and
// capabilities 41 and 59 (call_id_request_record, cap59_record).
#pragma once

#include "codec/send/send_job.h"

void encode_call_id_request(send_job &job);
