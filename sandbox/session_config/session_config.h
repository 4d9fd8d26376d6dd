#pragma once
// The client's JSON records: the session configuration of an open, the
// insets, data texts and request outcomes of later frames, and the theme of
// a hosting stream. Every reader is lenient in one way: a missing key or a
// value of the wrong type takes the default; only the few required keys
// make a record fail.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/json/json.h"

namespace helper {

// The limits of every client JSON text.
inline constexpr size_t kClientJsonMaxBytes = 1'048'576;
inline constexpr int32_t kClientJsonMaxDepth = 8;

// Parses a client JSON text: at most 1 MiB, depth at most 8, lone escaped
// surrogates kept. None for anything else.
std::optional<json::JsonValue> parse_client_json(std::string_view text);

// Sorted by key in byte order.
using StringMap = std::map<std::string, std::string>;

// An object whose values are all strings; the last of duplicate keys wins.
// None for anything else (also for a null pointer).
std::optional<StringMap> read_string_map(const json::JsonValue* value);

struct ContentSafeArea {
    double top = 0, right = 0, bottom = 0, left = 0, corner_left = 0, corner_right = 0;
    bool operator==(const ContentSafeArea&) const = default;
};
struct SafeArea {
    double top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const SafeArea&) const = default;
};
// Each inset a finite number, else 0; a value that is not an object gives
// all zeros.
ContentSafeArea read_content_safe_area(const json::JsonValue* value);
SafeArea read_safe_area(const json::JsonValue* value);

struct DataTexts {
    std::optional<std::string> chat_data;
    std::optional<std::string> public_data;
    bool operator==(const DataTexts&) const = default;
};
// `chatData` and `publicData`, each taken when it is a string.
DataTexts read_data_texts(const json::JsonValue* value);

struct StorageMaps {
    std::optional<StringMap> local;
    std::optional<StringMap> session;
};

struct SessionViewer {
    int64_t id = 0;
    std::optional<std::string> first_name;
    std::optional<std::string> last_name;
    std::optional<std::string> username;
    bool is_premium = false;
};

struct SessionContext {
    bool is_copy = false;
    bool can_query = false;
    bool background_query = false;
    bool preview = false;
    bool wallet = false;
    std::string chat_type;
    std::optional<SessionViewer> viewer;
    bool profile_surface = false;
};

struct SessionConfig {
    double inner_width = 0;
    double inner_height = 0;
    double device_pixel_ratio = 0;
    std::string theme;
    uint32_t memory_limit_bytes = 8'388'608;
    double cpu_limit_ms = 500;
    double cpu_quota_ms = 300;
    double cpu_quota_window_ms = 1000;
    double cpu_kill_after_ms = 0;
    double main_thread_quota_ms = 100;
    int32_t max_timers = 64;
    bool visible = true;
    StringMap theme_params;
    std::string locale = "en-US";
    ContentSafeArea content_safe_area;
    SafeArea safe_area;
    StorageMaps storage;
    DataTexts data;
    SessionContext context;
    std::string policy = "strict";
    std::vector<std::string> features;

    // None when the text does not parse, is not an object, lacks a finite
    // innerWidth, innerHeight or devicePixelRatio, or a string theme.
    static std::optional<SessionConfig> parse(std::string_view text);
};

// The JSON of a kind 17 frame: the outcome of an asynchronous request.
struct RequestOutcome {
    enum class Kind : uint8_t { none, unsupported, failure, answer };
    Kind kind = Kind::none;
    // For failure: TIMEOUT 1, RATE_LIMITED 2, FAILED 3, REJECTED 4,
    // BAD_REQUEST 5, any other string 6.
    uint8_t failure_code = 0;
    // For answer: the text when the answer was a string.
    std::optional<std::string> answer;

    static RequestOutcome parse(std::string_view text);
};

struct ButtonStyle {
    std::optional<std::string> bg, text, radius, font, padding, height;
    std::optional<double> pressed_opacity, disabled_opacity;
};
struct TextStyle {
    std::optional<double> font_size, line_height;
    std::optional<std::string> padding;
};

// The theme of a hosting stream.
struct HostTheme {
    std::string color_scheme;
    StringMap params;
    ButtonStyle button;
    TextStyle text;

    // None when the value is not an object or has no string colorScheme.
    static std::optional<HostTheme> parse(const json::JsonValue* value);
};

}  // namespace helper
