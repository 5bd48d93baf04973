// Body of C_EN_REQ, the request for event reports: a locking shift and the
// item that names what to report on.
#pragma once

#include "codec/send/send_job.h"

void encode_en_req(send_job &job);
