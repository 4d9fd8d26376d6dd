/*
 * Answers the calls a widget's script makes to the engine. host_call first refuses an oversized
 * payload, then picks a branch by the operation's name and passes the payload to the current host
 * or to another Engine method. Branches without a result, and unknown names, end in undefined.
 * Batches of ops are also measured by two text scanners, which feed the usage count and the task's
 * estimated cost before the batch leaves. Binary query results take a second path: host_binary
 * hands over the bytes held in latest_query_binary, once.
 */
#include <cmath>

#include "sandbox/engine/engine.h"

namespace sandbox::engine {

namespace {

constexpr size_t kMessageCut = 4000;
constexpr size_t kKindCut = 64;

// The payload cap of an operation, or 0 for none.
size_t payload_cap(std::string_view name) {
    if (name == "stat" || name == "intl" || name == "timer") return 65536;
    if (name == "bridge") return 131840;
    return 0;
}

// Splits "a:b" at the first colon; without one the whole text is the head.
std::pair<std::string_view, std::string_view> split_colon(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return {text, std::string_view()};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

bool json_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Searches the raw text instead of parsing it, so the batch must be written without a blank
// between the key and its colon. `[{"op":1},{"op":2}]` gives 2; an empty batch gives 0.
uint32_t count_ops(std::string_view batch) {
    constexpr std::string_view kOp = "\"op\":";
    uint32_t n = 0;
    for (size_t at = batch.find(kOp); at != std::string_view::npos;
         at = batch.find(kOp, at + kOp.size()))
        ++n;
    return n;
}

// Adds up the elements of each "cmds" array by counting the commas at depth 1, plus one when the
// array holds anything. `"cmds":[["a",1],["b"]]` has one such comma, as the other lies at depth 2,
// and so counts 2; `"cmds":[]` counts 0.
uint32_t count_canvas_commands(std::string_view batch) {
    constexpr std::string_view kCmds = "\"cmds\":[";
    uint32_t n = 0;
    size_t at = batch.find(kCmds);
    while (at != std::string_view::npos) {
        size_t i = at + kCmds.size();
        uint32_t depth = 1;
        bool content = false;
        while (i < batch.size() && depth > 0) {
            char c = batch[i];
            if (json_blank(c)) {
                ++i;
            } else if (c == '"') {
                content = true;
                // Strings are skipped whole, so that brackets and commas inside them change
                // neither depth nor count. A backslash also skips the character after it, which
                // keeps an escaped quote from ending the string.
                for (++i; i < batch.size() && batch[i] != '"'; ++i)
                    if (batch[i] == '\\') ++i;
                ++i;
            } else if (c == '[' || c == '{') {
                content = true;
                ++depth;
                ++i;
            } else if (c == ']' || c == '}') {
                --depth;
                ++i;
            } else {
                if (c == ',' && depth == 1)
                    ++n;
                else
                    content = true;
                ++i;
            }
        }
        if (content) ++n;
        // The search goes on behind the array just scanned, so a "cmds" key nested in it is not
        // counted again. An unterminated string can leave i past the end, hence the clamp.
        at = batch.find(kCmds, std::min(i, batch.size()));
    }
    return n;
}

HostReturn Engine::host_call(std::string_view name, std::string_view payload) {
    // Holds the engine until the call returns, even if a callback below releases the last other
    // reference. The engine must therefore be owned by a shared_ptr.
    std::shared_ptr<Engine> self = shared_from_this();
    if (stopped) return HostReturn::undefined();
    std::shared_ptr<helper::EngineHost> host = current_host();
    if (size_t cap = payload_cap(name); cap && payload.size() > cap)
        return HostReturn::raise("arguments too long: " + std::to_string(payload.size()) +
                                 " bytes of JSON, at most " + std::to_string(cap) + " (" +
                                 std::string(name) + ")");
    if (name == "ops") {
        uint32_t ops = count_ops(payload);
        // Added in 64 bits, so a count near INT32_MAX saturates instead of overflowing.
        int64_t total = int64_t(usage.ops) + ops;
        usage.ops = total > INT32_MAX ? INT32_MAX : int32_t(total);
        uint32_t cmds = count_canvas_commands(payload);
        // 40 ops with 500 canvas commands add 1.0 + 1.0 = 2.0 to the running task's cost.
        task_op_ms += cmds * 0.002 + ops * 0.025;
        if (host) host->send_ops(*this, payload);
    } else if (name == "pd") {
        if (host) host->prevent_default(payload);
    } else if (name == "listen") {
        if (host) host->listen(payload);
    } else if (name == "anim") {
        if (host) host->anim(payload);
    } else if (name == "log") {
        // "warn:a:b" gives the level "warn" and the message "a:b"; without a colon the message is
        // empty.
        auto [level, message] = split_colon(payload);
        if (host) host->log(level, cut_bytes(message, kMessageCut));
    } else if (name == "diag") {
        auto [kind, text] = split_colon(payload);
        if (host) host->diagnostic(cut_bytes(kind, kKindCut), cut_bytes(text, kMessageCut));
    } else if (name == "now") {
        // Rounds down to tenths of a millisecond: 1.23456 s becomes 1234.56 ms and is answered as
        // 1234.5.
        return HostReturn::of_number(std::floor(steady_seconds() * 1000 / 0.1) * 0.1);
    } else if (name == "raf") {
        if (!visible)
            frame_wanted_while_hidden = true;
        else if (host)
            host->request_frame();
    } else if (name == "stat") {
        std::optional<json::JsonValue> v = parse_json_text(payload);
        if (v && v->is_object()) {
            // A missing or non-numeric member reads as 0, so a report with one of the two keys
            // still overwrites both counters.
            auto count = [&](std::string_view key) {
                const json::JsonValue* m = v->get(key);
                return m && m->is_number() ? to_i32(m->as_number()) : 0;
            };
            usage.cache_hits = count("cacheHits");
            usage.cache_misses = count("missed");
        }
    } else if (name == "intl") {
        std::optional<json::JsonValue> v = parse_json_text(payload);
        if (!v || !v->is_object() || !intl) return HostReturn::of_text(std::string());
        return HostReturn::of_text(intl->request(*v));
    } else if (name == "query") {
        return HostReturn::of_text(query(payload));
    } else if (name == "timer") {
        arm_timer(payload);
    } else if (name == "clearTimer") {
        ParsedInt id = parse_int(payload);
        // The id counts only if parsing stopped at the payload's end; "12x" cancels nothing.
        if (id.end == payload.size()) clear_timer(id.value);
    } else if (name == "bridge") {
        dispatch_bridge(payload, host);
    } else if (name == "storage") {
        commit_storage(payload, host);
    } else if (name == "random") {
        int32_t n = parse_int(payload).value;
        // Clamps the request to 0..65536 before anything is allocated: -5 gives no bytes and the
        // answer "[]".
        uint32_t count = n < 0 ? 0 : uint32_t(std::min(n, 65536));
        std::vector<uint8_t> bytes(count, 0);
        if (count > 0 && !platform().random(bytes.data(), count))
            std::fill(bytes.begin(), bytes.end(), 0);
        std::string out = "[";
        for (uint32_t i = 0; i < count; ++i) {
            if (i) out += ',';
            out += std::to_string(bytes[i]);
        }
        out += ']';
        return HostReturn::of_text(std::move(out));
    }
    return HostReturn::undefined();
}

HostReturn Engine::host_binary() {
    if (!latest_query_binary) return HostReturn::null();
    // The move alone would leave the holder set, so the reset is what makes a second call answer
    // null.
    std::string bytes = std::move(*latest_query_binary);
    latest_query_binary.reset();
    return HostReturn::of_bytes(std::move(bytes));
}

}  // namespace sandbox::engine
