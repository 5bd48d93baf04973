/*
 * Maps a hive and key path to a file below the system root and reads the key's unnamed value from
 * it, turning open and read failures into the registry codes.
 */
#include "platform/registry_value.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sys_path.h"

std::string registry_value_file(const char *hive, const char *key_path)
{
    // A null hive or key path reads as empty, so an empty key gives a path ending in "<hive>//@".
    std::string key = key_path ? key_path : "";
    std::replace(key.begin(), key.end(), '\\', '/');
    return sys_root() + "/registry/" + (hive ? hive : "") + "/" + key + "/@";
}

int registry_read_default(const char *hive, const char *key_path, char *buf, int size)
{
    // Cleared first, so each failing return leaves buf holding the empty text.
    if (buf && size > 0)
        buf[0] = '\0';
    const std::string file = registry_value_file(hive, key_path);
    std::FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        return errno == ENOENT || errno == ENOTDIR ? REG_ERROR_FILE_NOT_FOUND : REG_ERROR_ACCESS_DENIED;
    // One octet more than the buffer holds tells a value that is too large,
    // and one more again leaves room for the trailing newline.
    const size_t room = size > 0 ? static_cast<size_t>(size) + 2 : 2;
    std::vector<char> data(room);
    size_t len = std::fread(data.data(), 1, room, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return REG_ERROR_ACCESS_DENIED;
    // The len < room test: a read that filled all of room was cut short, so its last octet is
    // kept.
    if (len > 0 && data[len - 1] == '\n' && len < room)
        --len;
    if (!buf || size <= 0 || len > static_cast<size_t>(size))
        return REG_ERROR_MORE_DATA;
    std::memcpy(buf, data.data(), len);
    // E.g. with size 4 the file "abcd\n" reads 5 octets, loses the newline, fits in 4, and the
    // terminator at index 3 overwrites 'd'.
    buf[std::min(len, static_cast<size_t>(size) - 1)] = '\0';
    return 0;
}
