/*
 * Reads the three variables in precedence order; an empty value counts as unset.
 */
#include "platform/runtime_locale.h"

#include <cstdlib>

std::string runtime_ctype_locale_name()
{
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(var);
        if (value && *value)
            return value;
    }
    return "C";
}
