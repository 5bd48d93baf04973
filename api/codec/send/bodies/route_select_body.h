// Body of C_RT_SEL in its request form: the route the application chose
// for a route request of the switch.
#pragma once

#include "codec/send/send_job.h"

void encode_rt_sel(send_job &job);
