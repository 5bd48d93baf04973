// The character-type locale name that the library's own C runtime would take
// from the environment.
//
// On the system's original platform each library carries a private C
// runtime, so the display text conversion could set that runtime's locale
// from the environment at every conversion without touching the
// application's. On Linux the C runtime is shared with the application:
// calling setlocale would change the application's locale behind its back
// and race with other threads using locale-dependent calls. The library
// therefore never calls setlocale; it only asks which name such a call would
// give, by the POSIX precedence: the first non-empty of LC_ALL, LC_CTYPE and
// LANG, and "C" when none is set. The name is taken as it stands, whether or
// not the system has that locale installed.
#pragma once

#include <string>

std::string runtime_ctype_locale_name();
