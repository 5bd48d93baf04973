// What the identification items say about this process: its id, its command
// line and the system's version, in the forms the server expects.
#pragma once

#include <cstdint>
#include <string>

// The process id.
int platform_process_id();

// The command line as one text: the arguments joined by blanks, an argument
// holding a blank or tab enclosed in double quotes. Empty when it cannot be
// read.
std::string platform_command_line();

// The command line as above built from NUL-separated arguments (the form the
// kernel keeps them in); `len` counts every octet including the last NUL.
std::string join_command_line(const char *args, std::size_t len);

// The system version packed into one word: major version in the lowest
// octet, minor version in the second, build number in the upper 16 bits with
// the top bit clear (the NT family). Taken from the kernel's release.
uint32_t platform_version();

// The packed version of a kernel release text such as "6.8.0-45-generic":
// its first three numbers (a missing one reads 0).
uint32_t pack_kernel_release(const char *release);
