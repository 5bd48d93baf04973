/*
 * Reads the process id, the command line and the kernel release, and puts them in the forms the
 * server expects. The converters join_command_line and pack_kernel_release take their text as an
 * argument, so they work apart from the system reads that feed them.
 */
#include "platform/process_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

int platform_process_id() { return static_cast<int>(getpid()); }

std::string join_command_line(const char *args, std::size_t len)
{
    std::string line;
    std::size_t pos = 0;
    while (pos < len) {
        // strnlen stops at the next NUL or at len, so a last argument without its NUL still ends
        // at len.
        const std::size_t end = std::min(len, pos + strnlen(args + pos, len - pos));
        const std::string word(args + pos, end - pos);
        if (pos > 0)
            line += ' ';
        // An argument holding a blank or tab is quoted and an embedded quote is copied as it
        // stands, e.g. "a\0b c\0" gives a "b c".
        if (word.find_first_of(" \t") != std::string::npos)
            line += '"' + word + '"';
        else
            line += word;
        // Steps past the NUL; an empty argument still adds its blank.
        pos = end + 1;
    }
    return line;
}

std::string platform_command_line()
{
    std::FILE *f = std::fopen("/proc/self/cmdline", "rb");
    if (!f)
        return {};
    std::string raw;
    char chunk[512];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        raw.append(chunk, n);
    std::fclose(f);
    return join_command_line(raw.data(), raw.size());
}

uint32_t pack_kernel_release(const char *release)
{
    uint32_t part[3] = {0, 0, 0};
    const char *p = release;
    for (int i = 0; i < 3; ++i) {
        // A part that does not start with a digit ends the parse, so it and every later part stay
        // 0.
        if (*p < '0' || *p > '9')
            break;
        uint32_t v = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            v = v * 10 + static_cast<uint32_t>(*p - '0');
        part[i] = v;
        if (*p != '.')
            break;
        ++p;
    }
    // E.g. "6.8.0-45" gives 6 | 8<<8 | 0<<16 = 0x806, since the '-' ends the third number. The
    // masks keep each part in its field, so a minor above 255 loses its high bits.
    return (part[0] & 0xFFu) | (part[1] & 0xFFu) << 8 | (part[2] & 0x7FFFu) << 16;
}

uint32_t platform_version()
{
    struct utsname u;
    // A failing uname gives version 0.
    if (uname(&u) != 0)
        return 0;
    return pack_kernel_release(u.release);
}
