// The event_kind of each event type that element 0x47 names, for the
// decoders that read that element as a field.
#pragma once

#include <cstdint>

// event_kind of an event type (bits 0-6 of element 0x47).
int32_t ie_event_kind(int event_type);
