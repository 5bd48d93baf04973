// Bodies of the requests on an association opened by capability 67:
// capabilities 71, 72 and 83, 73, 75 and 77, 79 and 82.
#pragma once

#include "codec/send/send_job.h"

void encode_cap71(send_job &job);
void encode_cap72(send_job &job);  // also 83
void encode_cap73(send_job &job);
void encode_cap75(send_job &job);  // also 77
void encode_cap79(send_job &job);
void encode_cap82(send_job &job);
