// The body of a C_RF_REQ: the feature number at offset 16 selects the
// record form and the elements that ask the switch for that feature.
#pragma once

#include "codec/send/send_job.h"

// Appends the body of the feature the record names and makes the
// association wait for that feature's confirmation; for feature 1996 the
// descriptor lets event reports of kind 24 through once the message is
// written. Unwinds C_BADVALUE for a feature that is not known or a kind
// outside 1 to 4, C_BADLNG for a record shorter than the feature's form,
// C_BADPMATCH for a missing text or a value outside its set, and the
// builders' C_TOOBIG.
void encode_request_feature(send_job &job);
