// The process facts sent in the identification items: command line and
// packed system version.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "platform/process_info.h"

TEST(CommandLine, JoinsArgumentsQuotingThoseWithBlanksOrTabs)
{
    struct {
        std::string raw;  // NUL-separated, as the kernel keeps it
        const char *line;
    } cases[] = {
        {std::string("prog\0-x\0", 8), "prog -x"},
        {std::string("/opt/my app/prog\0-v\0", 20), "\"/opt/my app/prog\" -v"},
        {std::string("prog\0a\tb\0", 9), "prog \"a\tb\""},
        {std::string("prog", 4), "prog"},  // no closing NUL
        {std::string("prog\0\0x\0", 8), "prog  x"},
        {std::string(), ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(join_command_line(c.raw.data(), c.raw.size()), c.line) << c.line;
}

TEST(CommandLine, OfThisProcessBeginsWithItsProgram)
{
    const std::string line = platform_command_line();
    EXPECT_NE(line.find("test_process_info"), std::string::npos) << line;
    EXPECT_EQ(platform_process_id(), static_cast<int>(getpid()));
}

TEST(SystemVersion, PacksKernelReleaseNumbers)
{
    EXPECT_EQ(pack_kernel_release("6.8.0-45-generic"), 6u | 8u << 8 | 0u << 16);
    EXPECT_EQ(pack_kernel_release("5.15.167.4-microsoft"), 5u | 15u << 8 | 167u << 16);
    EXPECT_EQ(pack_kernel_release("4.19"), 4u | 19u << 8);
    EXPECT_EQ(pack_kernel_release("x"), 0u);
    // the build number keeps the top bit clear: the NT family
    EXPECT_EQ(pack_kernel_release("1.2.40000") & 0x80000000u, 0u);
    EXPECT_EQ(platform_version() & 0x80000000u, 0u);
}
