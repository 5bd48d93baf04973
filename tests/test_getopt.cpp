// The tools' option parser, compiled here from its one source, against a
// table of command lines; the C library's POSIX getopt (without reordering)
// gives a second opinion where the two agree by design.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The C library's parser, reached before the tools' names take over.
struct libc_result {
    std::vector<std::string> seen;  // each return as text, with its argument
    int next;  // optind after the last call
};

std::string step_text(int c, const char *arg)
{
    if (c == -1)
        return "end";
    std::string s(1, static_cast<char>(c));
    if (arg && c != '?')
        s += "=" + std::string(arg);
    return s;
}

libc_result libc_parse(std::vector<char *> argv, const char *optstring)
{
    const std::string posix = std::string("+") + optstring;  // no reordering
    ::optind = 0;                                            // full restart
    ::opterr = 0;
    libc_result r;
    for (;;) {
        const int c = ::getopt(static_cast<int>(argv.size()), argv.data(), posix.c_str());
        r.seen.push_back(step_text(c, ::optarg));
        if (c == -1)
            break;
    }
    r.next = ::optind;
    return r;
}

} // namespace

#include "../oam/getopt/getopt.cpp"

namespace {

struct parse_result {
    std::vector<std::string> seen;
    int next;  // optind after the last call
    int optopt;
};

// A command line as writable words; the first is the program name.
struct command_line {
    std::vector<std::string> words;
    std::vector<char *> argv;
    explicit command_line(std::vector<std::string> w) : words(std::move(w))
    {
        for (auto &s : words)
            argv.push_back(s.data());
    }
    int argc() const { return static_cast<int>(argv.size()); }
};

void reset_parser()
{
    optind = 1;
    optarg = nullptr;
    optopt = 0;
    opterr = 0;
    tool_optpos = 1;
}

parse_result tool_parse(command_line &cl, const char *optstring)
{
    reset_parser();
    parse_result r;
    for (;;) {
        const int c = getopt(cl.argc(), cl.argv.data(), optstring);
        r.seen.push_back(step_text(c, optarg));
        if (c != -1 && c != '?') {
            EXPECT_EQ(optopt, c);  // set for valid options too
        }
        if (c == -1)
            break;
    }
    r.next = optind;
    r.optopt = optopt;
    return r;
}

} // namespace

TEST(Getopt, TableOfCommandLines)
{
    struct {
        std::vector<std::string> words;
        const char *optstring;
        std::vector<std::string> seen;
        int next;  // optind after the last call
        int optopt;  // after the last call
    } cases[] = {
        {{"t"}, "?p:m:", {"end"}, 1, 0},
        {{"t", "-m"}, "?p:m:", {"?", "end"}, 2, 'm'},
        {{"t", "-x"}, "?p:m:", {"?", "end"}, 2, 'x'},
        {{"t", "-p", "9999", "5"}, "?p:m:", {"p=9999", "end"}, 3, 'p'},
        {{"t", "5", "-m", "host"}, "?p:m:", {"end"}, 1, 0},
        {{"t", "--", "-m", "host"}, "?p:m:", {"end"}, 2, 0},
        {{"t", "-", "-m", "host"}, "?p:m:", {"end"}, 1, 0},
        {{"t", "-mhost", "7"}, "?p:m:", {"m=host", "end"}, 2, 'm'},
        {{"t", "-m", "host", "-p", "1234", "3"}, "?p:m:", {"m=host", "p=1234", "end"}, 5, 'p'},
        {{"t", "-?"}, "?p:m:", {"?", "end"}, 2, '?'},
        {{"t", "-:"}, "?p:m:", {"?", "end"}, 2, ':'},
        {{"t", "-m", ""}, "?p:m:", {"m=", "end"}, 3, 'm'},
        {{"t", "-m", "--"}, "?p:m:", {"m=--", "end"}, 3, 'm'},
        {{"h", "-v?"}, "v?m:", {"v", "?", "end"}, 2, '?'},
        {{"h", "-vxv", "-m", "host", "5"}, "v?m:", {"v", "?", "v", "m=host", "end"}, 4, 'm'},
        {{"h", "-vmhost", "5"}, "v?m:", {"v", "m=host", "end"}, 2, 'm'},
        {{"h", "-v", "-m"}, "v?m:", {"v", "?", "end"}, 3, 'm'},
        {{"h", "-p", "9"}, "v?m:", {"?", "end"}, 2, 'p'},
    };
    for (auto &c : cases) {
        command_line cl(c.words);
        std::string line;
        for (auto &w : c.words)
            line += "[" + w + "]";
        SCOPED_TRACE(line + " " + c.optstring);

        const parse_result got = tool_parse(cl, c.optstring);
        EXPECT_EQ(got.seen, c.seen);
        EXPECT_EQ(got.next, c.next);
        EXPECT_EQ(got.optopt, c.optopt);

        // Same returns, arguments and final index as the C library's.
        command_line again(c.words);
        const libc_result ref = libc_parse(again.argv, c.optstring);
        EXPECT_EQ(got.seen, ref.seen);
        EXPECT_EQ(got.next, ref.next);
    }
}

TEST(Getopt, NeverReordersAndPointsIntoTheWords)
{
    command_line cl({"t", "-p", "9999", "5", "-m", "host"});
    reset_parser();
    ASSERT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), 'p');
    EXPECT_EQ(optarg, cl.argv[2]);
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), -1);
    EXPECT_EQ(optind, 3);
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), -1);  // stays put
    EXPECT_EQ(optind, 3);
    EXPECT_STREQ(cl.argv[4], "-m");  // the words are untouched

    // optarg is cleared by an option without argument.
    command_line cl2({"h", "-mhost", "-v"});
    reset_parser();
    ASSERT_EQ(getopt(cl2.argc(), cl2.argv.data(), "v?m:"), 'm');
    ASSERT_EQ(getopt(cl2.argc(), cl2.argv.data(), "v?m:"), 'v');
    EXPECT_EQ(optarg, nullptr);
}

TEST(Getopt, WritesDiagnosticsOnlyWhenAsked)
{
    command_line cl({"prog", "-x", "-m"});
    reset_parser();
    testing::internal::CaptureStderr();
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), '?');
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), '?');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    reset_parser();
    opterr = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), '?');
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), '?');
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "?p:m:"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "prog: illegal option -- x\nprog: option requires an argument -- m\n");
}

TEST(Getopt, IndexMovedInsideAWordStartsANewWord)
{
    command_line cl({"h", "-vv", "-v"});
    reset_parser();
    ASSERT_EQ(getopt(cl.argc(), cl.argv.data(), "v?m:"), 'v');  // inside "-vv"
    optind = 2;                                                  // caller jumps to "-v"
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "v?m:"), 'v');
    EXPECT_EQ(getopt(cl.argc(), cl.argv.data(), "v?m:"), -1);
    EXPECT_EQ(optind, 3);
}
