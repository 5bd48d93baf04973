// The locale groups that choose the column of display_charmap: the lists are
// searched in order, group by group, and the first list name of which the
// locale name is a prefix gives the group.
#include <cstring>
#include <string>

#include "codec/text/locale_group.h"
#include "platform/runtime_locale.h"

namespace {

const char *const group0[] = {
    "C", "america", "united states", "united-states", "us", "usa", "american", "american english",
    "american-english", "english-american", "english-us", "english-usa", "enu",
};

const char *const group1[] = {
    "cze", "czech", "csy", "denmark", "dnk", "dan", "danish", "fin", "finland", "finnish", "fra",
    "france", "french", "deu", "germany", "german", "grc", "greece", "ell", "greek", "hun", "hungary",
    "hungarian", "iceland", "isl", "icelandic", "ireland", "irl", "ita", "italy", "italian", "nld",
    "holland", "netherlands", "dutch", "nor", "norway", "norwegian", "pol", "poland", "plk", "polish",
    "prt", "portugal", "portuguese", "ptg", "svk", "slovak", "sky", "esp", "spain", "esp", "spanish",
    "swe", "sweden", "sve", "swedish", "tur", "turkey", "trk", "turkish", "cyrillic", "faroese",
};

const char *const group2[] = {"japan", "jpn", "japanese"};

// strncmp over the name's own length matches when the name is a prefix of an entry: "jap" matches
// "japan", while "ja_JP.UTF-8" matches nothing and gives 3. Comparison is case-sensitive, and an
// empty name matches the first entry of group0.
template <std::size_t N> bool in_list(const char *const (&list)[N], const char *name, std::size_t len)
{
    for (const char *entry : list)
        if (std::strncmp(entry, name, len) == 0)
            return true;
    return false;
}

} // namespace

int locale_group(const char *name)
{
    // A null name falls into group 0, the same as the first list.
    if (!name)
        return 0;
    const std::size_t len = std::strlen(name);
    if (in_list(group0, name, len))
        return 0;
    if (in_list(group1, name, len))
        return 1;
    if (in_list(group2, name, len))
        return JAPANESE_LOCALE_GROUP;
    // Group 3 covers any name found in no list.
    return 3;
}

int detect_locale_group()
{
    const std::string name = runtime_ctype_locale_name();
    const int group = locale_group(name.c_str());
    // Every detection overwrites the process-wide column, so map_display_char follows whichever
    // thread detected last.
    display_charset.store(column_of_group(group), std::memory_order_relaxed);
    return group;
}
