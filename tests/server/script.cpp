// Building scripts, and the canned answers of a working server.
#include "server/script.h"

#include <sstream>

script &script::expect(std::string line) {
    // Each builder appends one step and returns the script, so calls chain as open_exchange does.
    steps.push_back({step_kind::expect, std::move(line)});
    return *this;
}

script &script::expect_prefix(std::string prefix) {
    steps.push_back({step_kind::expect_prefix, std::move(prefix)});
    return *this;
}

// The newline is added here, so the whole line goes out as one piece in a single write.
script &script::send(const std::string &line) { return send_raw(line + "\n"); }

script &script::send_raw(std::string bytes) {
    // A plain send is a single piece; the runner naps only between pieces, so no gap applies.
    steps.push_back({step_kind::send, "", {std::move(bytes)}});
    return *this;
}

script &script::send_pieces(std::vector<std::string> pieces, int pause_ms) {
    steps.push_back({step_kind::send, "", std::move(pieces), pause_ms});
    return *this;
}

script &script::pause(int ms) {
    steps.push_back({step_kind::pause, "", {}, ms});
    return *this;
}

script &script::close() {
    steps.push_back({step_kind::close});
    return *this;
}

script &script::reset() {
    steps.push_back({step_kind::reset});
    return *this;
}

script &script::silent() {
    steps.push_back({step_kind::silent});
    return *this;
}

script &script::respond(std::vector<rule> rules, int ms) {
    steps.push_back({step_kind::respond, "", {}, ms, std::move(rules)});
    return *this;
}

script &script::open_exchange(const std::string &code, const std::string &version) {
    // Four chained steps; the client must send exactly "o 02" and then "+ v 10", or the expect
    // steps fail.
    return expect("o 02").send("O " + code).expect("+ v 10").send("+ V " + version);
}

std::string heartbeat_confirmation(const std::string &p_line) {
    // "p <primitive> <aseid> <node> <sao_id> <length> / <octets>"
    std::istringstream in(p_line);
    std::string letter, primitive, aseid, node;
    // Only the first four tokens are read; sao_id, length and octets are not checked, and any
    // other letter or primitive yields the empty string.
    if (!(in >> letter >> primitive >> aseid >> node) || letter != "p" || primitive != "55") return "";
    return "G 54 " + aseid + " " + node + " 3 / 2 1 b3";
}

std::vector<rule> heartbeat_rules() {
    auto fixed = [](std::string reply) {
        // Each answer captures its reply by value, so the table stays valid after this call
        // returns.
        return [reply](const std::string &) { return std::vector<std::string>{reply}; };
    };
    auto none = [](const std::string &) { return std::vector<std::string>{}; };
    return {
        {"o ", fixed("O 00")},
        {"+ v ", fixed("+ V 10")},
        {"n ", fixed("N 0")},
        {"i ", fixed("I 0 4 0")},
        {"p 55 ",
         [](const std::string &line) {
             std::string g = heartbeat_confirmation(line);
             // A heartbeat line too short to parse gets no answer rather than an empty line.
             return g.empty() ? std::vector<std::string>{} : std::vector<std::string>{g};
         }},
        {"c", none, true},
    };
}
