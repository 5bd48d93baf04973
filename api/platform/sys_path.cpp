/*
 * Turns Windows paths into local paths below the root named by UBIX_SYSROOT, falling back to a
 * fixed folder.
 */
#include "platform/sys_path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

} // namespace

std::string sys_root()
{
    const char *env = std::getenv("UBIX_SYSROOT");
    std::string root = (env && *env) ? env : "/var/lib/ubix";
    // Trailing slashes go so that each join adds exactly one; the size test keeps a root of "/" as
    // it is.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

std::string sys_path(const char *windows_path)
{
    if (!windows_path)
        return {};
    std::string rest = windows_path;
    std::string prefix;
    // Only a letter, a colon and a separator make a drive path, so "c:x" just has its backslashes
    // turned.
    if (rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' && is_sep(rest[2])) {
        const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
        // Skips every separator after the colon, so "C:\\temp" and "c:/temp" both give
        // "<root>/c/temp".
        const size_t from = rest.find_first_not_of("\\/", 2);
        rest = from == std::string::npos ? std::string() : rest.substr(from);
        prefix = sys_root() + "/" + drive + "/";
    }
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return prefix + rest;
}
