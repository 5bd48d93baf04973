// Reading reply lines through the receive buffer: tokens, the scanner, the
// reply reader and its letter sets, and the read rules of blocking and
// non-blocking connections. The test plays the server on a socket pair.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/lib_errno.h"
#include "support/transport_fixture.h"
#include "transport/conn_io.h"
#include "transport/token_reader.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t)
{
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

std::string token(remote_conn *c, size_t size = 64)
{
    char buf[256];
    const char *t = remote_read_token(1, c, buf, size);
    return t ? std::string(t) : std::string("<null>");
}

} // namespace

TEST(TokenReader, TokensAndTheEmptyTokenAtANewline)
{
    pair_conn p;
    p.send("ab  cd\n\nx y \n");
    EXPECT_EQ(token(p.conn()), "ab");
    EXPECT_EQ(token(p.conn()), "cd");  // its newline goes with it
    EXPECT_EQ(token(p.conn()), "");    // a newline before any byte
    EXPECT_EQ(token(p.conn()), "x");
    EXPECT_EQ(token(p.conn()), "y");   // ended by the blank
    EXPECT_EQ(token(p.conn()), "");    // so the newline is a token of its own
}

TEST(TokenReader, TokenLongerThanItsBufferFailsWithoutOverflow)
{
    pair_conn p;
    p.send("abcdefghijkl next\n");
    char buf[16];
    std::memset(buf, 'Z', sizeof buf);
    set_lib_errno(0);
    EXPECT_EQ(remote_read_token(1, p.conn(), buf, 8), nullptr);
    EXPECT_EQ(lib_errno(), C_BADMSG);
    EXPECT_EQ(buf[8], 'Z');
    EXPECT_EQ(token(p.conn()), "next");  // the long token was passed with its delimiter
}

TEST(TokenReader, ServerCloseEndsTheRead)
{
    pair_conn p;
    p.send("par");
    shutdown(p.peer, SHUT_WR);
    set_lib_errno(77);
    EXPECT_EQ(token(p.conn()), "<null>");
    EXPECT_EQ(lib_errno(), 0);
}

TEST(Scanner, IntegersTextsAndRoom)
{
    pair_conn p;
    p.send("-23 text 99999999999\nOOOO 00\n");
    int32_t a = 0;
    int32_t b = 0;
    char text[8];
    ASSERT_EQ(remote_scan(1, p.conn(), "isi", {scan_int(a), scan_text(text), scan_int(b)}), 0);
    EXPECT_EQ(a, -23);
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(b, INT32_MAX);
    char letter[4];
    char code[16];
    EXPECT_EQ(remote_scan(1, p.conn(), "ss", {scan_text(letter), scan_text(code)}), -1);
    EXPECT_EQ(lib_errno(), C_BADMSG);
}

TEST(Scanner, UnknownFormatLetterDiscardsTheLine)
{
    pair_conn p;
    p.send("1 2 3\nnext\n");
    int32_t a = 0;
    EXPECT_EQ(remote_scan(1, p.conn(), "x", {scan_int(a)}), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);
    EXPECT_EQ(token(p.conn()), "next");
}

TEST(SkipLine, CopiesWhatItSkips)
{
    pair_conn p;
    p.send("rest of  line\nafter\n");
    char out[64];
    ASSERT_EQ(remote_skip_line(p.conn(), out, sizeof out), 0);
    EXPECT_STREQ(out, "rest of  line");
    char small[5];
    ASSERT_EQ(remote_skip_line(p.conn(), small, sizeof small), 0);
    EXPECT_STREQ(small, "afte");
}

// A whole line or nothing: a line longer than the buffer fails without
// overflow and is passed with its newline, so the next line reads whole.
TEST(LineReader, WholeLinesAndOneTooLong)
{
    pair_conn p;
    p.send("+ V 10\n" + std::string(20, 'x') + "\nN 0\n");
    char buf[16];
    ASSERT_NE(remote_read_line(1, p.conn(), buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "+ V 10");
    constexpr size_t room = 8;  // less than the 20 octets of the second line
    std::memset(buf, 'Z', sizeof buf);
    set_lib_errno(0);
    EXPECT_EQ(remote_read_line(1, p.conn(), buf, room), nullptr);
    EXPECT_EQ(lib_errno(), C_BADMSG);
    EXPECT_EQ(buf[room], 'Z');
    ASSERT_NE(remote_read_line(1, p.conn(), buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "N 0");
    EXPECT_EQ(p.conn()->rx_len - p.conn()->rx_pos, 0u);
}

TEST(ReplyReader, LetterSetsAndFormats)
{
    static const char *const formats[] = {"ss", "", "s"};
    pair_conn p;
    p.send("+ V 12\nH\nN 5\nG 7 x\n\n");
    char t1[32];
    char t2[32];
    char letters[8];

    std::strcpy(letters, "+HN");
    ASSERT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), 0);
    EXPECT_STREQ(letters, "+");
    EXPECT_STREQ(t1, "V");
    EXPECT_STREQ(t2, "12");

    std::strcpy(letters, "+HN");
    ASSERT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), 0);
    EXPECT_STREQ(letters, "H");

    std::strcpy(letters, "+HN");
    ASSERT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), 0);
    EXPECT_STREQ(letters, "N");
    EXPECT_STREQ(t1, "5");

    // A letter outside the set: EINVAL, and the rest of its line stays.
    std::strcpy(letters, "+HN");
    EXPECT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);
    EXPECT_EQ(token(p.conn()), "7");
    EXPECT_EQ(token(p.conn()), "x");

    // An empty first token is in no set.
    std::strcpy(letters, "+HN");
    EXPECT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);
}

TEST(ReplyReader, LineEndingInABlankFailsTheNextReply)
{
    static const char *const formats[] = {"ss", "", "s"};
    pair_conn p;
    p.send("N 5 \nN 6\n");
    char t1[32];
    char t2[32];
    char letters[8] = "+HN";
    ASSERT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), 0);
    EXPECT_STREQ(t1, "5");
    std::strcpy(letters, "+HN");
    EXPECT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);
    std::strcpy(letters, "+HN");
    ASSERT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), 0);
    EXPECT_STREQ(t1, "6");
}

TEST(ConnRead, BlockingReadWaitsForTheServer)
{
    pair_conn p;
    std::thread server([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        p.send("late\n");
    });
    EXPECT_EQ(token(p.conn()), "late");
    server.join();
}

TEST(ConnRead, ReadGivesWhatIsBufferedWithoutLosingALaterLine)
{
    pair_conn p;
    p.send("first line\nsecond\n");
    char buf[64] = {};
    ASSERT_EQ(remote_read(p.conn(), buf, 3, 1), 3);
    EXPECT_STREQ(buf, "fir");
    char rest[64];
    ASSERT_EQ(remote_skip_line(p.conn(), rest, sizeof rest), 0);
    EXPECT_STREQ(rest, "st line");
    EXPECT_EQ(remote_read(p.conn(), buf, 64, 1), 7);
    EXPECT_EQ(std::string(buf, 7), "second\n");
}

TEST(ConnRead, NonBlockingWithNothingWaitingFailsAtOnceAndStaysUsable)
{
    pair_conn p(true);
    const auto t0 = clock_type::now();
    char c;
    EXPECT_EQ(remote_read(p.conn(), &c, 1, 1), -1);
    EXPECT_EQ(lib_errno(), WSAEWOULDBLOCK);
    EXPECT_LT(seconds_since(t0), 1.0);
    p.send("N 1\n");
    EXPECT_EQ(token(p.conn()), "N");
    EXPECT_EQ(token(p.conn()), "1");
}

TEST(ConnRead, NonBlockingStallAfterTheFirstByteFailsWithBadMessage)
{
    pair_conn p(true);
    p.send("G 7");
    static const char *const formats[] = {"ss", "s", "s", ""};
    char t1[32];
    char t2[32];
    char letters[8] = "+CGH";
    // The primitive token never ends: after about 100 slices the read fails.
    const auto t0 = clock_type::now();
    EXPECT_EQ(remote_read_reply(p.conn(), letters, formats, {scan_text(t1), scan_text(t2)}), -1);
    EXPECT_EQ(lib_errno(), C_BADMSG);
    EXPECT_GT(seconds_since(t0), 3.0);
    EXPECT_LT(seconds_since(t0), 20.0);
}

TEST(ConnWrite, WritesWholeLinesAndFailsOnAClosedConnection)
{
    pair_conn p;
    ASSERT_EQ(remote_write(p.conn(), "h\n", 2), 2);
    EXPECT_EQ(p.received(), "h\n");
    p.conn()->closing = 1;
    EXPECT_EQ(remote_write(p.conn(), "h\n", 2), -1);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
    char c;
    EXPECT_EQ(remote_read(p.conn(), &c, 1, 1), -1);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
}

TEST(ConnWrite, NoSigpipeWhenTheServerHasGone)
{
    pair_conn p;
    close(p.peer);
    p.peer = -1;
    // The process would end here with SIGPIPE if the write raised it.
    EXPECT_EQ(remote_write(p.conn(), "h\n", 2), -1);
    EXPECT_EQ(lib_errno(), WSAECONNRESET);
}

TEST(ConnWrite, NonBlockingWriteWithNoRoomFailsAtOnce)
{
    pair_conn p(true);
    // Fill the socket until nothing more goes.
    std::string chunk(65536, 'x');
    int32_t r;
    do
        r = remote_write(p.conn(), chunk.data(), static_cast<int32_t>(chunk.size()));
    while (r > 0);
    // The last write either could not start (would block) or stalled
    // part-way; the next one cannot start at all.
    EXPECT_EQ(remote_write(p.conn(), "h\n", 2), -1);
    EXPECT_EQ(lib_errno(), WSAEWOULDBLOCK);
}
