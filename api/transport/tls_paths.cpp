/*
 * Builds the certificate paths from the registry's installation folder, appending each part with a
 * bounded copy, and reports a path's file type and owner permission bits through sys_path.
 */
#include "transport/tls_paths.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "platform/registry_value.h"
#include "platform/sys_path.h"

const char *const INSTALL_DIR_KEY = "SOFTWARE\\ORVINEX\\MIRVOS Client\\4.1\\IniDirectory";

namespace {

char *certs_file(char *buf, int size, const char *name)
{
    if (!certs_dir(buf, size))
        return nullptr;
    return path_append(buf, size, name);
}

} // namespace

char *path_append(char *buf, int size, const char *text)
{
    // Room is capped at PATH_BUF whatever size says: with 4 octets used and a 300-octet text, 255
    // octets are appended and the result holds 259.
    const size_t room = static_cast<size_t>(std::min(size, PATH_BUF));
    if (!buf || room == 0)
        return buf;
    const size_t used = strnlen(buf, room - 1);
    const size_t add = std::min(std::strlen(text), room - 1 - used);
    std::memcpy(buf + used, text, add);
    buf[used + add] = '\0';
    return buf;
}

int read_install_dir(char *buf, int size)
{
    if (!buf || size <= 0)
        return REG_ERROR_MORE_DATA;
    return registry_read_default("HKEY_LOCAL_MACHINE", INSTALL_DIR_KEY, buf, size);
}

char *certs_dir(char *buf, int size)
{
    if (!buf || size <= 0)
        return nullptr;
    char dir[PATH_BUF];
    // The folder is read into a full PATH_BUF buffer, then cut to the caller's size when it is
    // appended.
    if (read_install_dir(dir, sizeof dir) != 0)
        return nullptr;
    const size_t len = std::strlen(dir);
    // Dropping one trailing backslash keeps "C:\App\" from becoming "C:\App\\certs".
    if (len > 0 && dir[len - 1] == '\\')
        dir[len - 1] = '\0';
    buf[0] = '\0';
    path_append(buf, size, dir);
    return path_append(buf, size, "\\certs");
}

char *ca_file_primary(char *buf, int size) { return certs_file(buf, size, "\\ca\\qmtCerts.cer"); }

char *ca_file_fallback(char *buf, int size) { return certs_file(buf, size, "\\ca\\vezedodizid.cer"); }

int is_file_mode(const char *path, int mode_bits)
{
    if (!path)
        return 0;
    struct stat st;
    if (stat(sys_path(path).c_str(), &st) != 0)
        return 0;
    int mode = static_cast<int>(st.st_mode & (S_IRUSR | S_IWUSR | S_IXUSR));  // 0x100, 0x80, 0x40
    if (S_ISREG(st.st_mode))
        mode |= 0x8000;
    else if (S_ISDIR(st.st_mode))
        mode |= 0x4000;
    else if (S_ISCHR(st.st_mode))
        mode |= 0x2000;
    // Any shared bit is enough: with FILE_MODE_REGULAR, a folder gives 0x4000 & 0x8000 = 0, so the
    // result is 0.
    return (mode & mode_bits) != 0 ? 1 : 0;
}
