// Scripts of the test server: the steps it runs on a connection, and the
// rules by which it answers a client in respond mode (test_server.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

// Answers a client line in respond mode: returns the lines to send (each
// gets its newline), possibly none.
using rule_answer = std::function<std::vector<std::string>(const std::string &line)>;

// One rule of respond mode: a client line that begins with `prefix` is
// answered by `answer`; with `then_close` the server closes the connection
// after answering. The first matching rule wins; a line matching no rule is
// recorded and left unanswered.
struct rule {
    std::string prefix;
    rule_answer answer;
    bool then_close = false;
};

// The canned table that answers a client the way a working server does:
// "o" -> "O 00", "+ v" -> "+ V 10", "n" -> "N 0", "i" -> "I 0 4 0" (list
// accepted), a heartbeat request "p 55 <aseid> <node> ..." -> the positive
// confirmation "G 54 <aseid> <node> 3 / 2 1 b3", "c" -> close; "h", "+ I",
// "+ T" and other "p" lines get no answer.
std::vector<rule> heartbeat_rules();

// The "G" line confirming the heartbeat request line `p_line` (same aseid,
// same node text); empty when `p_line` is not a heartbeat request.
std::string heartbeat_confirmation(const std::string &p_line);

enum class step_kind { expect, expect_prefix, send, pause, close, reset, silent, respond };

struct step {
    step_kind kind;
    std::string text;                 // expect / expect_prefix: the line; send: the bytes
    std::vector<std::string> pieces;  // send: written one after another, `ms` apart
    int ms = 0;                       // pause: duration; send: gap between pieces;
                                      // respond: how long (0: until the client closes)
    std::vector<rule> rules;          // respond
};

struct script {
    std::vector<step> steps;
    // Lines "h" (client heartbeats) are recorded but passed over by expect
    // steps, for clients whose heartbeat timer may fire at any moment.
    bool skip_heartbeats = false;
    // How long an expect step waits for its line before it fails.
    int expect_timeout_ms = 10000;

    script &expect(std::string line);          // the next line is exactly `line`
    script &expect_prefix(std::string prefix); // the next line begins with `prefix`
    script &send(const std::string &line);     // `line` and a newline, in one write
    script &send_raw(std::string bytes);       // `bytes` exactly, no newline added
    // The raw pieces one after another with `pause_ms` between them, e.g.
    // send_pieces({"+ V", " 10\n"}, 100) delivers one line in two pieces.
    script &send_pieces(std::vector<std::string> pieces, int pause_ms);
    script &pause(int ms);
    script &close();   // orderly close (FIN)
    script &reset();   // abortive close (RST)
    script &silent();  // read and record, never answer, until the client closes
    // Answer lines by `rules` until the client closes (ms 0), or for `ms`
    // milliseconds and then go on with the next step.
    script &respond(std::vector<rule> rules, int ms = 0);
    // expect "o 02", send "O <code>", expect "+ v 10", send "+ V <version>".
    script &open_exchange(const std::string &code = "00", const std::string &version = "10");
};
// After the last step the server goes on reading and recording until the
// client closes, as silent() does.
