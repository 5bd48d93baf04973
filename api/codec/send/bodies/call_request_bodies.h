// Bodies of the requests on an open call association: capabilities 47,
// 49 and 51, 53, 55, 57, 61 and 65.
#pragma once

#include "codec/send/send_job.h"

void encode_cap47(send_job &job);
void encode_cap49(send_job &job);  // also 51
void encode_cap53(send_job &job);
void encode_cap55(send_job &job);
void encode_cap57(send_job &job);
void encode_cap61(send_job &job);  // also 65
