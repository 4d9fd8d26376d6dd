/*
 * Assembles one-line JSON messages by plain concatenation around validated fragments, so a caller
 * must pass a body that is already complete JSON. Text that arrives raw, such as a stop label or a
 * rewritten media query, goes through the JSON writer instead, which supplies the escaping.
 */
#include "helper/widget_host/served_lines.h"

#include "sandbox/json/json.h"

namespace helper::served {

namespace {

// `head` is an object left open after a key and its colon; the extra reserved byte is for the
// brace that closes it.
std::string wrap(std::string_view head, std::string_view body) {
    std::string line;
    line.reserve(head.size() + body.size() + 1);
    line += head;
    line += body;
    line += '}';
    return line;
}

constexpr std::string_view kMediaMarker = "\"matchMedia\"";

}  // namespace

std::string listen_line(std::string_view types) {
    return wrap(R"({"type":"listen","types":)", types);
}

std::string prevent_default_line(std::string_view keys) {
    return wrap(R"({"type":"preventDefault","keys":)", keys);
}

std::string anim_line(double now_ms, std::string_view anims) {
    std::string line = R"({"type":"anim","now":)";
    line += json::write_exponent(now_ms);
    line += R"(,"anims":)";
    line += anims;
    line += '}';
    return line;
}

std::string ops_line(std::string_view ops) {
    return wrap(R"({"type":"ops","ops":)", ops);
}

// With qid 7 and the query {"q":"viewport"} this gives
// {"type":"query","qid":7,"query":{"q":"viewport"}}.
std::string query_line(int32_t qid, std::string_view query) {
    std::string line = R"({"type":"query","qid":)";
    line += std::to_string(qid);
    line += R"(,"query":)";
    line += query;
    line += '}';
    return line;
}

std::string frozen_line(std::string_view label) {
    json::JsonValue line = json::JsonValue::make_object();
    line.insert_str("type", "frozen");
    line.insert_str("reason", label);
    line.insert_bool("fatal", true);
    return json::to_string(line);
}

std::string prepare_media_query(std::string validated,
                                const std::function<std::string(std::string)>& rewrite) {
    // A plain text search spares most queries the parse. It can also hit on a mere value, so the
    // parsed shape is checked before anything is rewritten.
    if (validated.size() < kMediaMarker.size() || validated.find(kMediaMarker) == std::string::npos)
        return validated;
    std::optional<json::JsonValue> parsed = json::parse(validated, json::kDefaultMaxDepth);
    if (!parsed || !parsed->is_object()) return validated;
    const json::JsonValue* query = parsed->get("query");
    if (!query || !query->is_string()) return validated;
    std::string rewritten = rewrite(std::string(query->as_string()));
    parsed->insert_owned_str("query", std::move(rewritten));
    return json::to_string(*parsed);
}

}  // namespace helper::served
