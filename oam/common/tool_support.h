// Small helpers shared by the two console tools. Header-only: the tools link
// nothing of the library but its exports.
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The decimal value of a command-line word read as atoi reads it (leading
// blanks and a sign, up to the first non-digit, no digits give 0), but a
// value beyond the int range gives its nearest limit instead of an undefined
// result. The program's errno is left as it was.
inline int decimal_arg(const char *text)
{
    const int saved = errno;
    const long long v = std::strtoll(text, nullptr, 10);
    errno = saved;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Where a file that the tools name by a drive path lies: "c:" followed by
// slashes or backslashes is $UBIX_SYSROOT/c/ (default /var/lib/ubix)
// followed by the rest, every backslash turned into a slash; any other path
// only has its backslashes turned into slashes. The library maps the paths
// it names by the same rule.
inline std::string drive_path(const char *path)
{
    std::string p = path;
    for (char &c : p)
        if (c == '\\')
            c = '/';
    if (p.size() < 3 || !std::isalpha(static_cast<unsigned char>(p[0])) || p[1] != ':' || p[2] != '/')
        return p;
    const char *root = std::getenv("UBIX_SYSROOT");
    const size_t rest = p.find_first_not_of('/', 2);
    return std::string(root && *root ? root : "/var/lib/ubix") + "/" +
           static_cast<char>(std::tolower(static_cast<unsigned char>(p[0]))) + "/" +
           (rest == std::string::npos ? std::string() : p.substr(rest));
}

// Formats into buf, never past its size. A text cut short keeps the newline
// its format ends with, so that a cut line is still a line.
__attribute__((format(printf, 3, 4))) inline void bounded_line(char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    const size_t len = std::strlen(fmt);
    if (n >= 0 && static_cast<size_t>(n) >= size && size >= 2 && len > 0 && fmt[len - 1] == '\n')
        buf[size - 2] = '\n';
}
