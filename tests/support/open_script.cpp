/*
 * Builds the open script that expects the version line, and reads the thread's last error code.
 */
#include "support/open_script.h"

#include <cstdlib>

#include "ubix.h"

const std::string APIVER_LINE = "+ I apiver=10.2.0";

script opened_script()
{
    unsetenv("SEND_ID");
    script s;
    s.open_exchange().expect(APIVER_LINE);
    return s;
}

int last_code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}
