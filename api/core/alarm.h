// Alarm emulation: alarm(seconds) starts a timer thread that, once the
// seconds have passed, calls the handler registered for the library's alarm
// signal 23 with spec_signal (by default: end the process with exit code 23).
// At most one alarm is pending per process. alarm and spec_signal are
// exported and declared in ubix.h.
#pragma once

#include "ubix.h"

// The library's alarm signal.
constexpr int ALARM_SIGNAL = 23;

// 1 when an alarm has expired since the last call (and clears that), else 0.
int alarm_fired();
