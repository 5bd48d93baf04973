// Bodies of the third-party requests C_3PM, C_3PR, C_3PSD and C_3PSH
// (C_3PTC_REQ, which opens them, is a call identity request). On an association opened by C_3PTC_REQ or C_3PMC_REQ the party
// takes the place of the call identity.
#pragma once

#include "codec/send/send_job.h"

void encode_3pm(send_job &job);
void encode_3pr(send_job &job);   // also C_3PSH
void encode_3psd(send_job &job);
