// The tools' option parser: POSIX getopt without reordering. It walks the
// words from the left and stops at the first word that is not an option.
//
// The parser's names are the usual getopt, optind, optarg, optopt and opterr,
// mapped below to names of their own so that they never meet the C
// library's symbols of the same names. The C library's declarations are
// read first, so that including <unistd.h> afterwards changes nothing.
#pragma once

#include <unistd.h>

#define getopt tool_getopt
#define optind tool_optind
#define optarg tool_optarg
#define optopt tool_optopt
#define opterr tool_opterr

// Index of the next word to examine; after parsing, of the first word that
// is not an option. Starts at 1.
extern int tool_optind;
// Argument of the option just returned; null after an option without one.
extern char *tool_optarg;
// The option character examined last, valid or not.
extern int tool_optopt;
// When non-zero, diagnostics go to descriptor 2. Starts at 0.
extern int tool_opterr;
// Index of the next character inside the current word; 1 starts a new word.
extern int tool_optpos;

// The next option character, '?' for an invalid option or a missing
// argument, or -1 when the options are exhausted. A character followed by
// ':' in optstring takes an argument.
int tool_getopt(int argc, char *const argv[], const char *optstring);
