/*
 * Turns raw session data into checked values and renders part of them as JSON. Faults are handled
 * at two levels: a bad name, data text or color is left out on its own, while a bad viewer id or
 * an oversized storage area voids the whole result. The text helpers serve these checks and those
 * of the script interface; well_formed should come before utf16_length, which counts without
 * judging. No state is kept between calls.
 */
#include "sandbox/sdk_policy/sdk_policy.h"

#include <array>

#include "platform/utf8/utf8.h"

namespace sandbox::sdk_policy {

namespace {

// Serves both as the list of accepted keys and as the order in which theme_params_json inserts
// them.
constexpr std::array<std::string_view, 15> kThemeKeys = {
    "bg_color",
    "text_color",
    "hint_color",
    "link_color",
    "button_color",
    "button_text_color",
    "secondary_bg_color",
    "accent_text_color",
    "subtitle_text_color",
    "destructive_text_color",
    "section_bg_color",
    "section_header_text_color",
    "section_separator_color",
    "header_bg_color",
    "bottom_bar_bg_color",
};

// This is 2^53 - 1. Up to here each integer has an exact double, which viewer_json relies on when
// it writes the id as a number.
constexpr int64_t kLargestViewerId = 9'007'199'254'740'991;

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool name_ok(const std::string& text) {
    if (!well_formed(text)) return false;
    size_t n = utf16_length(text);
    return n >= 1 && n <= 64;
}

bool username_ok(const std::string& text) {
    if (text.size() < 5 || text.size() > 32) return false;
    for (char c : text)
        if (!is_alpha(c) && !is_digit(c) && c != '_') return false;
    return true;
}

json::JsonValue area_json(const std::optional<helper::StringMap>& area) {
    json::JsonValue obj = json::JsonValue::make_object();
    if (area)
        for (const auto& [k, v] : *area) obj.insert_str(k, v);
    return obj;
}

}  // namespace

// The limit is in bytes, and a zero byte is refused although it is valid UTF-8.
bool plain_text(std::string_view text, size_t max) {
    return !text.empty() && text.size() <= max && text.find('\0') == std::string_view::npos &&
           well_formed(text);
}

bool well_formed(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        platform::utf8::Decoded d = platform::utf8::decode(text, pos);
        if (d.status != platform::utf8::DecodeStatus::kOk) return false;
        pos += d.length;
    }
    return true;
}

size_t utf16_length(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size();) {
        platform::utf8::Decoded d = platform::utf8::decode(text, pos);
        // A 4-byte sequence lies above U+FFFF and takes a surrogate pair. A decoded length of 0
        // still moves on by one byte, so the loop ends on malformed input as well.
        n += d.length == 4 ? 2 : 1;
        pos += d.length ? d.length : 1;
    }
    return n;
}

// Without a usable id there is no viewer at all, and nothing is listed as dropped. With one, each
// bad text field is left unset and its name noted, while the viewer stays.
CheckedViewer check_viewer(const std::optional<helper::SessionViewer>& raw) {
    CheckedViewer out;
    if (!raw || raw->id < 1 || raw->id > kLargestViewerId) return out;
    Viewer v;
    v.id = raw->id;
    v.is_premium = raw->is_premium;
    auto take = [&](const std::optional<std::string>& field, std::optional<std::string>& into,
                    std::string_view name, bool (*ok)(const std::string&)) {
        if (!field) return;
        if (ok(*field))
            into = *field;
        else
            out.dropped.push_back(name);
    };
    take(raw->first_name, v.first_name, "first_name", name_ok);
    take(raw->last_name, v.last_name, "last_name", name_ok);
    take(raw->username, v.username, "username", username_ok);
    out.viewer = std::move(v);
    return out;
}

json::JsonValue viewer_json(const Viewer& v) {
    json::JsonValue obj = json::JsonValue::make_object();
    obj.insert_f64("id", double(v.id));
    if (v.first_name) obj.insert_str("first_name", *v.first_name);
    if (v.last_name) obj.insert_str("last_name", *v.last_name);
    if (v.username) obj.insert_str("username", *v.username);
    if (v.is_premium) obj.insert_bool("is_premium", true);
    return obj;
}

// Wants 2 to 8 letters, then groups of 1 to 8 letters or digits, each after a hyphen. "en-US"
// passes with its case kept; "en-" fails on the empty group and "e-US" on the short first part.
std::optional<std::string> check_locale(std::string_view text) {
    if (text.empty() || text.size() > 35) return std::nullopt;
    size_t i = 0;
    while (i < text.size() && is_alpha(text[i])) ++i;
    if (i < 2 || i > 8) return std::nullopt;
    while (i < text.size()) {
        if (text[i] != '-') return std::nullopt;
        size_t start = ++i;
        while (i < text.size() && (is_alpha(text[i]) || is_digit(text[i]))) ++i;
        if (i == start || i - start > 8) return std::nullopt;
    }
    return std::string(text);
}

std::optional<std::string> check_chat_type(std::string_view text) {
    if (text == "private" || text == "group" || text == "supergroup" || text == "channel")
        return std::string(text);
    return std::nullopt;
}

CheckedData check_bot_data(const helper::DataTexts& raw, bool forwarded_copy) {
    CheckedData out;
    auto take = [&](const std::optional<std::string>& field, std::optional<std::string>& into,
                    std::string_view name) {
        // An empty text counts as not sent, so it is not reported as dropped.
        if (!field || field->empty()) return;
        if (plain_text(*field, kBotDataMaxBytes))
            into = *field;
        else
            out.dropped.push_back(name);
    };
    // For a forwarded copy the chat data is passed over without being listed as dropped; the
    // public data is still taken.
    if (!forwarded_copy) take(raw.chat_data, out.data.chat_data, "chatData");
    take(raw.public_data, out.data.public_data, "publicData");
    return out;
}

// Looks up only the known keys, so unknown ones are ignored, and a malformed color is skipped
// without a report. Colors come out in lower case: "#1A2B3C" becomes "#1a2b3c".
ThemeParams check_theme_params(const helper::StringMap& params) {
    ThemeParams out;
    for (std::string_view key : kThemeKeys) {
        auto it = params.find(std::string(key));
        if (it == params.end()) continue;
        const std::string& v = it->second;
        if (v.size() != 7 || v[0] != '#') continue;
        bool hex = true;
        for (size_t i = 1; i < 7; ++i) hex = hex && is_hex(v[i]);
        if (!hex) continue;
        std::string lower = v;
        for (char& c : lower)
            if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
        out.emplace(std::string(key), std::move(lower));
    }
    return out;
}

json::JsonValue theme_params_json(const ThemeParams& params) {
    json::JsonValue obj = json::JsonValue::make_object();
    for (std::string_view key : kThemeKeys) {
        auto it = params.find(std::string(key));
        if (it != params.end()) obj.insert_str(key, it->second);
    }
    return obj;
}

size_t area_size(const helper::StringMap& area) {
    size_t n = 0;
    for (const auto& [k, v] : area) n += k.size() + v.size();
    return n;
}

// The quota applies to each area by itself, counting the bytes of keys and values. If either area
// is over it, both are discarded and the flag is false. Otherwise both keys are present, with an
// empty object for an area that was not sent.
CheckedStorage check_storage_preload(const helper::StorageMaps& preload) {
    auto fits = [](const std::optional<helper::StringMap>& a) {
        return !a || area_size(*a) <= kStorageQuota;
    };
    if (!fits(preload.local) || !fits(preload.session))
        return CheckedStorage{json::JsonValue::make_object(), false};
    json::JsonValue obj = json::JsonValue::make_object();
    obj.insert("local", area_json(preload.local));
    obj.insert("session", area_json(preload.session));
    return CheckedStorage{std::move(obj), true};
}

}  // namespace sandbox::sdk_policy
