/*
 * Parses short options one character at a time, keeping its place between calls in optind and
 * tool_optpos, so a word such as -ab yields 'a', then 'b'. Callers loop until -1. optarg points
 * into argv rather than at a copy.
 */
#include "getopt.h"

#include <cstring>

int tool_optind = 1;
char *tool_optarg = nullptr;
int tool_optopt = 0;
int tool_opterr = 0;
// With optind, this marks the character to read next. The parser resets it to 1 whenever it
// finishes a word.
int tool_optpos = 1;

namespace {

// Writes "<program><what><c>\n" to descriptor 2 when diagnostics are on.
void diagnose(char *const argv[], const char *what, char c)
{
    if (!opterr)
        return;
    const char errbuf[2] = {c, '\n'};
    const char *prog = argv[0] ? argv[0] : "";
    // A diagnostic that cannot be written is lost; parsing goes on.
    if (write(2, prog, strlen(prog)) < 0 || write(2, what, strlen(what)) < 0)
        return;
    if (write(2, errbuf, sizeof errbuf) < 0)
        return;
}

} // namespace

int getopt(int argc, char *const argv[], const char *optstring)
{
    // A caller that moved optind in the middle of a word starts a new word.
    if (tool_optpos != 1 && (optind < 0 || optind >= argc || argv[optind] == nullptr ||
                             strlen(argv[optind]) <= static_cast<size_t>(tool_optpos)))
        tool_optpos = 1;

    if (tool_optpos == 1) {
        if (optind >= argc || optind < 0)
            return -1;
        const char *word = argv[optind];
        if (word == nullptr || word[0] != '-' || word[1] == '\0')
            return -1;
        if (strcmp(word, "--") == 0) {
            ++optind;
            return -1;
        }
    }

    char *const word = argv[optind];
    const char c = word[tool_optpos];
    optopt = static_cast<unsigned char>(c);
    // ':' is refused outright, since in optstring it only marks an argument and strchr would
    // otherwise match it.
    const char *opt_entry = c == ':' ? nullptr : strchr(optstring, c);

    if (opt_entry == nullptr) {
        diagnose(argv, ": illegal option -- ", c);
        if (word[++tool_optpos] == '\0') {
            ++optind;
            tool_optpos = 1;
        }
        return '?';
    }

    if (opt_entry[1] == ':') {
        if (word[tool_optpos + 1] != '\0') {
            // An argument joined to its option, as in -p9999, is the rest of the word.
            optarg = &word[tool_optpos + 1];
            ++optind;
        } else if (++optind >= argc) {
            diagnose(argv, ": option requires an argument -- ", c);
            tool_optpos = 1;
            return '?';
        } else {
            optarg = argv[optind++];
        }
        tool_optpos = 1;
        return static_cast<unsigned char>(c);
    }

    if (word[++tool_optpos] == '\0') {
        tool_optpos = 1;
        ++optind;
    }
    optarg = nullptr;
    return static_cast<unsigned char>(c);
}
