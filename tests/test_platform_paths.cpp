// The stand-ins for Windows paths and registry values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry_value.h"
#include "platform/sys_path.h"
#include "support/temp_dir.h"

TEST(SysPath, DrivePathsLieBelowTheRoot)
{
    // The trailing slashes of the root are dropped: "/srv/root//" joins as "/srv/root/c/...".
    setenv("UBIX_SYSROOT", "/srv/root//", 1);
    struct {
        const char *windows, *local;
    } cases[] = {
        {"c:/usr/adm/ubix/config", "/srv/root/c/usr/adm/ubix/config"},
        {"c:\\Program Files\\Orvinex\\MIRVOS\\mirvos_log.txt", "/srv/root/c/Program Files/Orvinex/MIRVOS/mirvos_log.txt"},
        {"C:\\temp\\x", "/srv/root/c/temp/x"},
        {"D:\\\\data/f", "/srv/root/d/data/f"},
        {"c:\\", "/srv/root/c/"},
        {"c:relative\\x", "c:relative/x"},  // no separator after the drive: not a drive path
        {"certs\\ca\\a.cer", "certs/ca/a.cer"},
        {"/etc/ssl/x.pem", "/etc/ssl/x.pem"},
        {"", ""},
    };
    // A drive path, a letter, a colon and a separator, goes under the root with the letter
    // lowercased and each backslash or doubled separator turned into one slash; any other text
    // only has its backslashes turned into slashes.
    for (const auto &c : cases)
        EXPECT_EQ(sys_path(c.windows), c.local) << c.windows;
    // A null path gives an empty string.
    EXPECT_EQ(sys_path(nullptr), "");
}

TEST(SysPath, RootDefault)
{
    // Without UBIX_SYSROOT, or with it empty, the root is /var/lib/ubix.
    unsetenv("UBIX_SYSROOT");
    EXPECT_EQ(sys_path("c:\\temp\\a"), "/var/lib/ubix/c/temp/a");
    setenv("UBIX_SYSROOT", "", 1);
    EXPECT_EQ(sys_root(), "/var/lib/ubix");
}

TEST(RegistryValue, ReadsTheUnnamedValueFile)
{
    temp_sysroot root;
    const char *key = "SOFTWARE\\ORVINEX\\MIRVOS Client\\4.1\\IniDirectory";
    // A registry key maps to a directory under the root's registry folder, and its unnamed value
    // is the file "@" inside it.
    EXPECT_EQ(registry_value_file("HKEY_LOCAL_MACHINE", key),
              root.path + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/ORVINEX/MIRVOS Client/4.1/IniDirectory/@");

    char buf[16];
    // Filled with 'x', so a result left unterminated or only partly cleared would show.
    std::memset(buf, 'x', sizeof buf);
    // A missing value file gives REG_ERROR_FILE_NOT_FOUND and an empty text.
    EXPECT_EQ(registry_read_default("HKEY_LOCAL_MACHINE", key, buf, sizeof buf), REG_ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(buf, "");

    const std::string file = "registry/HKEY_LOCAL_MACHINE/SOFTWARE/ORVINEX/MIRVOS Client/4.1/IniDirectory/@";
    struct {
        std::string contents;
        int result;
        const char *text;
    } cases[] = {
        {"C:\\inst\\\n", 0, "C:\\inst\\"},          // one trailing newline dropped
        {"C:\\inst\n\n", 0, "C:\\inst\n"},          // only one
        {"abc", 0, "abc"},                          // no terminator: ends at its own length
        {std::string("ab\0cd", 5), 0, "ab"},        // an embedded terminator ends the text
        {"0123456789abcde", 0, "0123456789abcde"},  // 15 octets and the terminator fit
        {"0123456789abcdef\n", 0, "0123456789abcde"},  // 16 fill the buffer: last lost to the terminator
        {"0123456789abcdefg", REG_ERROR_MORE_DATA, ""},
        {"0123456789abcdefg\n", REG_ERROR_MORE_DATA, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        root.write(file, c.contents);
        std::memset(buf, 'x', sizeof buf);
        // With the 16-octet buffer, 15 octets and the terminator fit, and 16 octets lose the last
        // one to the terminator; 17 give REG_ERROR_MORE_DATA and an empty text. One trailing
        // newline is dropped before the length is judged.
        EXPECT_EQ(registry_read_default("HKEY_LOCAL_MACHINE", key, buf, sizeof buf), c.result) << c.contents;
        EXPECT_STREQ(buf, c.text) << c.contents;
    }
}
