// Where the TLS files are found: the installation folder from the registry,
// the certificate folder and CA files below it, and the key-store settings
// read by the load hook.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/tls_install.h"
#include "transport/tls_keystore.h"
#include "transport/tls_paths.h"

// environ is declared so the spawn test below can copy this process's environment into the
// child's.
extern char **environ;

namespace {

// Writing a value to this registry file of the test root sets the installation folder that
// read_install_dir then reports.
const char *const REG_FILE = "registry/HKEY_LOCAL_MACHINE/SOFTWARE/ORVINEX/MIRVOS Client/4.1/IniDirectory/@";

// Maps a null result to "<null>" so a failed lookup compares and prints as a string instead of
// building std::string from a null pointer.
std::string text(char *p) { return p ? p : "<null>"; }

} // namespace

// With no installation folder, read_install_dir returns 2 and overwrites the "junk" prefill with
// an empty string, and each path built from the folder comes back null.
TEST(TlsPaths, NoInstallationFolder)
{
    tls_install inst(false);
    char buf[PATH_BUF];
    std::strcpy(buf, "junk");
    EXPECT_EQ(read_install_dir(buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(certs_dir(buf, sizeof buf), nullptr);
    EXPECT_EQ(ca_file_primary(buf, sizeof buf), nullptr);
    EXPECT_EQ(ca_file_fallback(buf, sizeof buf), nullptr);
}

TEST(TlsPaths, TrailingBackslashMakesNoDifference)
{
    tls_install inst(false);
    char buf[PATH_BUF];
    // The folder with and without a trailing backslash gives the same certs folder and CA file
    // paths, while read_install_dir returns the stored value unchanged.
    for (const char *value : {"c:\\MIRVOS Client\\", "c:\\MIRVOS Client"}) {
        inst.root.write(REG_FILE, value);
        EXPECT_EQ(read_install_dir(buf, sizeof buf), 0);
        EXPECT_STREQ(buf, value);
        EXPECT_EQ(text(certs_dir(buf, sizeof buf)), "c:\\MIRVOS Client\\certs") << value;
        EXPECT_EQ(text(ca_file_primary(buf, sizeof buf)), "c:\\MIRVOS Client\\certs\\ca\\qmtCerts.cer");
        EXPECT_EQ(text(ca_file_fallback(buf, sizeof buf)), "c:\\MIRVOS Client\\certs\\ca\\vezedodizid.cer");
    }
    // The value is c:\x followed by two backslashes; dropping only the last one before appending
    // certs gives c:\x\\certs.
    inst.root.write(REG_FILE, "c:\\x\\\\");  // only one backslash is removed
    EXPECT_EQ(text(certs_dir(buf, sizeof buf)), "c:\\x\\\\certs");
}

TEST(TlsPaths, PathsAreCutToTheirBuffer)
{
    tls_install inst(false);
    // The folder is 3 + 250 = 253 characters, and the 22-character CA suffix makes 275, so even a
    // 400-byte buffer receives only the first 259.
    const std::string dir = "c:\\" + std::string(250, 'd');
    inst.root.write(REG_FILE, dir);
    char buf[400];
    ASSERT_NE(ca_file_primary(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::strlen(buf), 259u);  // never longer than 259 characters
    EXPECT_EQ(std::string(buf), (dir + "\\certs\\ca\\qmtCerts.cer").substr(0, 259));

    char small[12];
    inst.root.write(REG_FILE, "c:\\a");
    ASSERT_NE(certs_dir(small, sizeof small), nullptr);
    EXPECT_STREQ(small, "c:\\a\\certs");
    ASSERT_NE(ca_file_primary(small, sizeof small), nullptr);
    EXPECT_STREQ(small, "c:\\a\\certs\\");

    // an installation folder larger than the caller's buffer cannot be read
    EXPECT_EQ(read_install_dir(small, 3), 234);
    // The failed read leaves the caller's buffer empty rather than holding part of the folder.
    EXPECT_STREQ(small, "");
}

TEST(TlsPaths, FileModeGoesThroughThePathMapping)
{
    // Drive paths are mapped below the test root, so "c/data/file.cer" there answers to
    // c:\data\file.cer written with either kind of slash.
    tls_install inst;
    inst.root.write("c/data/file.cer", "x");
    inst.root.make_dir("c/data/folder");
    EXPECT_EQ(is_file_mode("c:\\data\\file.cer", FILE_MODE_REGULAR), 1);
    EXPECT_EQ(is_file_mode("c:/data/file.cer", FILE_MODE_REGULAR), 1);
    EXPECT_EQ(is_file_mode("c:\\data\\folder", FILE_MODE_REGULAR), 0);
    EXPECT_EQ(is_file_mode("c:\\data\\folder", 0x4000), 1);
    EXPECT_EQ(is_file_mode("c:\\data\\missing", FILE_MODE_REGULAR | 0x4000), 0);
    // A path that already names a local file is checked as it stands.
    EXPECT_EQ(is_file_mode(inst.root.at("c/data/file.cer").c_str(), FILE_MODE_REGULAR), 1);  // a local path
    // A null path gives 0, the same answer as a missing file.
    EXPECT_EQ(is_file_mode(nullptr, FILE_MODE_REGULAR), 0);
}

// load_keystore_settings copies both variables, so later changes to the environment only count
// after another call.
TEST(KeystoreSettings, ExplicitPathAndPassword)
{
    tls_install inst;
    setenv("CLIENT_KEYSTORE", "/keys/client.p12", 1);
    setenv("KEYSTORE_PWD", "secret", 1);
    load_keystore_settings();
    EXPECT_STREQ(keystore_path(), "/keys/client.p12");
    EXPECT_STREQ(keystore_password(), "secret");

    // long values are cut to their buffers
    setenv("CLIENT_KEYSTORE", std::string(300, 'p').c_str(), 1);
    setenv("KEYSTORE_PWD", std::string(300, 'w').c_str(), 1);
    load_keystore_settings();
    // From 300 characters each, the path keeps 259 and the password 255.
    EXPECT_EQ(std::string(keystore_path()), std::string(259, 'p'));
    EXPECT_EQ(std::string(keystore_password()), std::string(255, 'w'));
}

TEST(KeystoreSettings, EmptyOrUnsetPathGivesTheDefaultKeystore)
{
    tls_install inst;
    // An empty variable and an unset one are treated alike: the default key-store path in the
    // certs folder, and an empty password.
    for (bool empty : {true, false}) {
        if (empty) {
            setenv("CLIENT_KEYSTORE", "", 1);
            setenv("KEYSTORE_PWD", "", 1);
        } else {
            unsetenv("CLIENT_KEYSTORE");
            unsetenv("KEYSTORE_PWD");
        }
        load_keystore_settings();
        EXPECT_STREQ(keystore_path(), "c:\\Program Files\\Orvinex\\MIRVOS Client\\certs\\mirvosClient.pfx");
        EXPECT_STREQ(keystore_password(), "");
    }
}

TEST(KeystoreSettings, NoInstallationFolderLeavesThePathEmpty)
{
    tls_install inst(false);
    setenv("CLIENT_KEYSTORE", "/elsewhere", 1);
    load_keystore_settings();
    // A reload replaces the earlier explicit path; without an installation folder the default
    // cannot be built, so the path ends up empty.
    unsetenv("CLIENT_KEYSTORE");
    load_keystore_settings();
    EXPECT_STREQ(keystore_path(), "");
}

TEST(LoadHook, OnlyProcessAttachReadsTheSettings)
{
    tls_install inst;
    setenv("CLIENT_KEYSTORE", "/first", 1);
    EXPECT_EQ(on_process_attach(nullptr, 1, nullptr), 1);
    EXPECT_STREQ(keystore_path(), "/first");
    setenv("CLIENT_KEYSTORE", "/second", 1);
    // The hook returns 1 for every reason, but only reason 1 reloads the settings, so "/second" is
    // never picked up.
    for (uint32_t reason : {0u, 2u, 3u}) {  // detach, thread attach, thread detach
        EXPECT_EQ(on_process_attach(nullptr, reason, nullptr), 1);
        EXPECT_STREQ(keystore_path(), "/first") << reason;
    }
}

// The load hook runs before the program's main: it leaves errno as it found
// it, also when the installation folder it looks for is missing.
TEST(LoadHook, LeavesErrnoAsItFoundIt)
{
    tls_install inst(false);
    unsetenv("CLIENT_KEYSTORE");
    // Trying both zero and a nonzero errno shows that the hook neither clears nor sets it, even
    // though the folder lookup fails.
    for (int before : {0, 1234}) {
        errno = before;
        EXPECT_EQ(on_process_attach(nullptr, 1, nullptr), 1);
        EXPECT_EQ(errno, before);
        EXPECT_STREQ(keystore_path(), "");
    }
}

// The settings are read when the library is loaded, before main: a copy of
// this test program started with the variables set sees them at once.
TEST(LoadHook, RunsWhenTheLibraryIsLoaded)
{
    // In the spawned child the marker variable is set, so the child checks what the hook read at
    // load and returns without spawning again.
    if (const char *expect = std::getenv("UBIX_EXPECT_KEYSTORE")) {
        EXPECT_STREQ(keystore_path(), expect);
        EXPECT_STREQ(keystore_password(), "pw-at-load");
        return;
    }
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=LoadHook.RunsWhenTheLibraryIsLoaded";
    char *argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env_text = {"CLIENT_KEYSTORE=/at/load.p12", "KEYSTORE_PWD=pw-at-load",
                                         "UBIX_EXPECT_KEYSTORE=/at/load.p12"};
    std::vector<char *> env;
    // Existing key-store variables are dropped so that the child's environment holds only the
    // values added below, with no duplicate entries.
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "CLIENT_KEYSTORE=", 16) != 0 && std::strncmp(*e, "KEYSTORE_PWD=", 13) != 0)
            env.push_back(*e);
    for (std::string &e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid;
    // posix_spawn gives the child exactly env, whose last entry must be the null pointer pushed
    // above.
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child has to exit normally with status 0, which the test program gives only when its
    // filtered test passed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
