/*
 * Null checks for record texts. The filled form calls the plain one first, so null and empty both
 * unwind C_BADPMATCH.
 */
#include "codec/send/bodies/required_text.h"

#include "core/call_frame.h"
#include "ubix.h"

const char *required_text(const char *text)
{
    if (text == nullptr)
        unwind(C_BADPMATCH);
    return text;
}

const char *required_filled_text(const char *text)
{
    if (required_text(text)[0] == '\0')
        unwind(C_BADPMATCH);
    return text;
}
