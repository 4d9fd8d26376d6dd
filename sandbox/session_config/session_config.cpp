/*
 * Turns the client's JSON texts into plain structs for a session's configuration, a request's
 * outcome and a hosting theme. The record parsers that start from text go through one size- and
 * depth-limited parse, then look keys up with a null-tolerant helper and convert them with small
 * typed readers. Optional fields start from the defaults in the struct declarations and are
 * overwritten when a value of the right type is found. The readers settle types and numeric
 * conversion; whether a viewer, locale or colour is acceptable is left to later checks.
 */
#include "sandbox/session_config/session_config.h"

#include <cmath>

namespace helper {

namespace {

using json::JsonValue;

// A null or non-object parent gives null, so nested lookups chain without tests in between: a
// missing "storage" simply makes its "local" missing too. The result is borrowed from the parsed
// document and is for use while that document lives.
const JsonValue* member(const JsonValue* object, std::string_view key) {
    if (object == nullptr || !object->is_object()) return nullptr;
    return object->get(key);
}

// Besides wrong types this keeps out NaN and infinities, which the integer conversions further
// down rely on.
std::optional<double> finite(const JsonValue* v) {
    if (v == nullptr || !v->is_number() || !std::isfinite(v->as_number())) return std::nullopt;
    return v->as_number();
}

std::optional<std::string> string_of(const JsonValue* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string(v->as_string());
}

std::optional<bool> boolean(const JsonValue* v) {
    if (v == nullptr || !v->is_bool()) return std::nullopt;
    return v->as_bool();
}

// The three overloads leave the field untouched when the value is missing or of another type,
// which is how the struct initialisers become the defaults. For example, "cpuLimitMs":"200" is a
// string, so the limit stays 500.
void take(double& field, const JsonValue* v) {
    if (auto d = finite(v)) field = *d;
}
void take(bool& field, const JsonValue* v) {
    if (auto b = boolean(v)) field = *b;
}
void take(std::string& field, const JsonValue* v) {
    if (auto t = string_of(v)) field = std::move(*t);
}

// The bounds come before the cast because converting an out-of-range double to an integer is
// undefined. Fractions are cut: 1000.9 gives 1000, -5 gives 0. NaN would pass both comparisons, so
// callers must filter it first.
uint32_t to_memory_limit(double d) {
    if (d <= 0) return 0;
    if (d >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(d);
}

// Same order of bounds and cast, but negative values are kept, so -1 stays -1 and 1e12 becomes
// 2147483647.
int32_t to_i32_saturating(double d) {
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

SessionContext read_context(const JsonValue* v) {
    SessionContext c;
    if (v == nullptr || !v->is_object()) return c;
    take(c.is_copy, member(v, "isCopy"));
    take(c.can_query, member(v, "canQuery"));
    take(c.background_query, member(v, "backgroundQuery"));
    take(c.preview, member(v, "preview"));
    take(c.wallet, member(v, "wallet"));
    take(c.chat_type, member(v, "chatType"));
    const JsonValue* viewer = member(v, "viewer");
    // Without a numeric id in range there is no viewer at all, even when names are present.
    if (viewer != nullptr && viewer->is_object()) {
        auto id = finite(member(viewer, "id"));
        // [-2^63, 2^63): both bounds are exact doubles.
        if (id && *id >= -9223372036854775808.0 && *id < 9223372036854775808.0) {
            SessionViewer sv;
            // The cast drops a fraction, so 42.9 becomes 42. Zero and negative ids pass here and
            // are refused by check_viewer.
            sv.id = static_cast<int64_t>(*id);
            sv.first_name = string_of(member(viewer, "first_name"));
            sv.last_name = string_of(member(viewer, "last_name"));
            sv.username = string_of(member(viewer, "username"));
            const JsonValue* premium = member(viewer, "is_premium");
            sv.is_premium = premium != nullptr && premium->is_bool() && premium->as_bool();
            c.viewer = std::move(sv);
        }
    }
    const JsonValue* surface = member(v, "surface");
    // Anything but the exact string "profile" means false.
    c.profile_surface =
        surface != nullptr && surface->is_string() && surface->as_string() == "profile";
    return c;
}

std::vector<std::string> read_features(const JsonValue* v) {
    std::vector<std::string> out;
    if (v == nullptr || !v->is_array()) return out;
    for (const JsonValue& e : v->as_array()) {
        // One element that is not a string empties the whole list: ["a",1] gives no features, not
        // just "a".
        if (!e.is_string()) return {};
        out.emplace_back(e.as_string());
    }
    return out;
}

}  // namespace

std::optional<json::JsonValue> parse_client_json(std::string_view text) {
    // Tested before parsing, so an oversized text costs no parsing work. The limit counts bytes
    // and is inclusive.
    if (text.size() > kClientJsonMaxBytes) return std::nullopt;
    return json::parse(text, kClientJsonMaxDepth, true);
}

std::optional<StringMap> read_string_map(const JsonValue* value) {
    if (value == nullptr || !value->is_object()) return std::nullopt;
    StringMap map;
    for (const JsonValue::Entry& e : value->as_object()) {
        // A single value of another type refuses the whole map. An empty object still gives an
        // empty map, which callers can tell from a refusal.
        if (!e.value.is_string()) return std::nullopt;
        // A plain insert would keep the first of duplicate keys instead of the last.
        map.insert_or_assign(e.key.str(), std::string(e.value.as_string()));
    }
    return map;
}

namespace {

// The four insets that both kinds of safe area have.
template <class Area>
Area read_sides(const JsonValue* value) {
    // Starts at zero through the member initialisers; the template needs just these four field
    // names in the type it fills.
    Area a;
    take(a.top, member(value, "top"));
    take(a.right, member(value, "right"));
    take(a.bottom, member(value, "bottom"));
    take(a.left, member(value, "left"));
    return a;
}

}  // namespace

ContentSafeArea read_content_safe_area(const JsonValue* value) {
    ContentSafeArea a = read_sides<ContentSafeArea>(value);
    take(a.corner_left, member(value, "cornerLeft"));
    take(a.corner_right, member(value, "cornerRight"));
    return a;
}

SafeArea read_safe_area(const JsonValue* value) {
    return read_sides<SafeArea>(value);
}

DataTexts read_data_texts(const JsonValue* value) {
    return DataTexts{string_of(member(value, "chatData")), string_of(member(value, "publicData"))};
}

std::optional<SessionConfig> SessionConfig::parse(std::string_view source) {
    std::optional<JsonValue> doc = parse_client_json(source);
    if (!doc || !doc->is_object()) return std::nullopt;
    const JsonValue* root = &*doc;
    auto width = finite(member(root, "innerWidth"));
    auto height = finite(member(root, "innerHeight"));
    auto ratio = finite(member(root, "devicePixelRatio"));
    auto theme = string_of(member(root, "theme"));
    // These four have no usable default, so the record fails before a config is built. Finiteness
    // and type are the sole conditions: a zero width or an empty theme passes.
    if (!width || !height || !ratio || !theme) return std::nullopt;

    SessionConfig c;
    c.inner_width = *width;
    c.inner_height = *height;
    c.device_pixel_ratio = *ratio;
    c.theme = std::move(*theme);
    // The two integer fields, this one and maxTimers, avoid take because they need a clamping
    // conversion. When they are absent, the struct defaults remain.
    if (auto d = finite(member(root, "memoryLimitBytes")))
        c.memory_limit_bytes = to_memory_limit(*d);
    take(c.cpu_limit_ms, member(root, "cpuLimitMs"));
    take(c.cpu_quota_ms, member(root, "cpuQuotaMs"));
    take(c.cpu_quota_window_ms, member(root, "cpuQuotaWindowMs"));
    take(c.cpu_kill_after_ms, member(root, "cpuKillAfterMs"));
    take(c.main_thread_quota_ms, member(root, "mainThreadQuotaMs"));
    if (auto d = finite(member(root, "maxTimers"))) c.max_timers = to_i32_saturating(*d);
    take(c.visible, member(root, "visible"));
    // A map with one non-string colour is refused whole, which leaves the params empty.
    if (auto m = read_string_map(member(root, "themeParams"))) c.theme_params = std::move(*m);
    take(c.locale, member(root, "locale"));
    c.content_safe_area = read_content_safe_area(member(root, "contentSafeArea"));
    c.safe_area = read_safe_area(member(root, "safeArea"));
    // May be null, and both areas are then empty optionals, distinct from areas sent as {}.
    const JsonValue* storage = member(root, "storage");
    c.storage.local = read_string_map(member(storage, "local"));
    c.storage.session = read_string_map(member(storage, "session"));
    c.data = read_data_texts(member(root, "data"));
    c.context = read_context(member(root, "context"));
    take(c.policy, member(root, "policy"));
    c.features = read_features(member(root, "features"));
    return c;
}

// The keys are tried in a fixed order: unsupported, then failure, then answer. A text that fails
// to parse or has none of them leaves the kind at none.
RequestOutcome RequestOutcome::parse(std::string_view source) {
    RequestOutcome out;
    std::optional<JsonValue> doc = parse_client_json(source);
    if (!doc || !doc->is_object()) return out;
    const JsonValue* root = &*doc;
    // Presence decides, not the value, so {"unsupported":false} also counts.
    if (member(root, "unsupported") != nullptr) {
        out.kind = Kind::unsupported;
        return out;
    }
    // A failure that is not a string is passed over, and the answer is still looked at.
    if (auto failure = string_of(member(root, "failure"))) {
        static constexpr std::string_view kCodes[] = {"TIMEOUT", "RATE_LIMITED", "FAILED",
                                                      "REJECTED", "BAD_REQUEST"};
        out.kind = Kind::failure;
        // Code 6 is set first and stays unless a name matches. The code is the table position plus
        // one, so "REJECTED" at index 3 gives 4; reordering the table would change the numbers.
        out.failure_code = 6;
        for (uint8_t i = 0; i < 5; ++i)
            if (*failure == kCodes[i]) out.failure_code = uint8_t(i + 1);
        return out;
    }
    if (const JsonValue* answer = member(root, "answer")) {
        out.kind = Kind::answer;
        // An answer of another type still sets the kind: {"answer":5} is an answer without text.
        out.answer = string_of(answer);
    }
    return out;
}

std::optional<HostTheme> HostTheme::parse(const JsonValue* value) {
    // This one lookup covers a null pointer, a non-object and a missing scheme.
    auto scheme = string_of(member(value, "colorScheme"));
    if (!scheme) return std::nullopt;
    HostTheme t;
    t.color_scheme = std::move(*scheme);
    if (auto m = read_string_map(member(value, "params"))) t.params = std::move(*m);
    // When the button is missing this is null and its eight fields stay empty, so a reader can
    // tell unset from set.
    const JsonValue* b = member(value, "button");
    t.button.bg = string_of(member(b, "bg"));
    t.button.text = string_of(member(b, "text"));
    t.button.radius = string_of(member(b, "radius"));
    t.button.font = string_of(member(b, "font"));
    t.button.padding = string_of(member(b, "padding"));
    t.button.height = string_of(member(b, "height"));
    // Opacities are checked for being finite but not limited to the range 0 to 1.
    t.button.pressed_opacity = finite(member(b, "pressedOpacity"));
    t.button.disabled_opacity = finite(member(b, "disabledOpacity"));
    const JsonValue* s = member(value, "text");
    t.text.font_size = finite(member(s, "fontSize"));
    t.text.line_height = finite(member(s, "lineHeight"));
    t.text.padding = string_of(member(s, "padding"));
    return t;
}

}  // namespace helper
