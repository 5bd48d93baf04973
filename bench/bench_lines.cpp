// Protocol line work: parsing a long "G" line (from text, and read through
// a connection's receive buffer) and formatting a "p" line.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/records.h"
#include "transport/conn_io.h"
#include "transport/message_lines.h"
#include "transport/msg_text.h"
#include "transport/token_reader.h"

namespace {

// The rest of a "G" line after its primitive with `octets` data octets.
std::string g_rest(int octets)
{
    // For 3 octets the text is "12 signal01 3 / ab 1 7f": the octet number, a slash, then one
    // token per octet, cycling through four samples.
    std::string line = "12 signal01 " + std::to_string(octets) + " /";
    for (int i = 0; i < octets; ++i) {
        static const char *const tokens[] = {" ab", " 1", " 7f", " 0"};
        line += tokens[i % 4];
    }
    return line;
}

void BM_ParseGetLine(benchmark::State &state)
{
    const std::string rest = g_rest(static_cast<int>(state.range(0)));
    std::vector<char> line(rest.size() + 1);
    uint8_t data[CBUF_SIZE];
    for (auto _ : state) {
        // Copied afresh each iteration so every parse starts from the same text, whatever the
        // parser writes into its writable buffer.
        std::memcpy(line.data(), rest.c_str(), rest.size() + 1);
        int32_t aseid;
        char node[16];
        strbuf d{CBUF_SIZE, 0, reinterpret_cast<char *>(data)};
        benchmark::DoNotOptimize(parse_msg_text(line.data(), &aseid, node, &d));
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rest.size()));
}
BENCHMARK(BM_ParseGetLine)->Arg(3)->Arg(1000);

// Reads whole "G" lines through a connection whose server end is a socket
// pair: the reply reader, the line reader and the parser.
void BM_ReadGetLine(benchmark::State &state)
{
    // The reply reader takes "G" as its letter, so only "7" is read there, and the parser gets the
    // rest of the line.
    const std::string line = "G 7 " + g_rest(static_cast<int>(state.range(0))) + "\n";
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    // A 1 MiB send buffer lets each line be written in one call while timing is paused.
    int size = 1 << 20;
    setsockopt(s[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    // The client end is nonblocking, so a socket read that finds nothing returns at once instead
    // of hanging the benchmark.
    fcntl(s[0], F_SETFL, O_NONBLOCK);
    auto *conn = new remote_conn;
    conn->sock = s[0];
    // Paired by position with "+CGH": '+' reads two tokens, 'C' and 'G' one each, and 'H' none.
    static const char *const formats[] = {"ss", "s", "s", ""};
    uint8_t data[CBUF_SIZE];
    for (auto _ : state) {
        state.PauseTiming();
        if (write(s[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            state.SkipWithError("write");
        state.ResumeTiming();
        // Reset each time because remote_read_reply overwrites the set with the one letter that
        // came.
        char letters[8] = "+CGH";
        char t1[SCAN_SCRATCH];
        char t2[SCAN_SCRATCH];
        remote_read_reply(conn, letters, formats, {scan_text(t1), scan_text(t2)});
        int32_t aseid;
        char node[16];
        strbuf d{CBUF_SIZE, 0, reinterpret_cast<char *>(data)};
        benchmark::DoNotOptimize(remote_parse_msg(conn, &aseid, node, &d));
    }
    // Counts whole lines, the "G 7 " prefix and the newline included.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
    close(s[0]);
    close(s[1]);
    delete conn;
}
BENCHMARK(BM_ReadGetLine)->Arg(1000);

void BM_FormatPutLine(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<uint8_t> octets(static_cast<size_t>(n));
    // Multiplying by 37, which is odd, cycles the octets through all 256 values every 256
    // positions.
    for (int i = 0; i < n; ++i)
        octets[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37);
    ctl_part ctl{55, 2, "signal01", 0};
    char line[PUTMSG_LINE_MAX + 2];
    int len = 0;
    for (auto _ : state) {
        len = format_msg_line(ctl, octets.data(), n, line, sizeof line);
        benchmark::DoNotOptimize(line);
    }
    // Uses the length of the last formatted line; every iteration formats the same octets, so each
    // gives the same length.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * len);
}
BENCHMARK(BM_FormatPutLine)->Arg(3)->Arg(1012);

} // namespace
