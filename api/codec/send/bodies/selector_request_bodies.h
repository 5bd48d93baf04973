// Bodies of capabilities 36 and 63: a selector and its text. The selector
// is kept in the new association's pending until the switch confirms it.
#pragma once

#include "codec/send/send_job.h"

void encode_cap36(send_job &job);
void encode_cap63(send_job &job);
