#pragma once
// Checks of what the client hands the widget about its viewer, chat, data,
// theme and storage. Each check is a pure function over untrusted input: it
// answers a normalised value or a refusal (an empty optional), or a value
// with the fields it removed named; the caller decides what a refusal means.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/session_config/session_config.h"
#include "sandbox/json/json.h"

namespace sandbox::sdk_policy {

inline constexpr size_t kBotDataMaxBytes = 1024;
inline constexpr size_t kStorageQuota = 4096;

// Names of the fields a check removed, in the order it met them.
using DroppedFields = std::vector<std::string_view>;

struct Viewer {
    int64_t id = 0;
    std::optional<std::string> first_name;
    std::optional<std::string> last_name;
    std::optional<std::string> username;
    bool is_premium = false;
};

struct CheckedViewer {
    std::optional<Viewer> viewer;
    DroppedFields dropped;
};

struct CheckedData {
    helper::DataTexts data;
    DroppedFields dropped;
};

// Theme key -> "#rrggbb" in lower case, sorted by key.
using ThemeParams = std::map<std::string, std::string>;

struct CheckedStorage {
    json::JsonValue value;  // {"local":{…},"session":{…}}, or {} when refused
    bool accepted = false;
};

// UTF-8 without a malformed or truncated sequence.
bool well_formed(std::string_view text);
// The UTF-16 length of well-formed text.
size_t utf16_length(std::string_view text);

CheckedViewer check_viewer(const std::optional<helper::SessionViewer>& raw);
json::JsonValue viewer_json(const Viewer& viewer);
std::optional<std::string> check_locale(std::string_view text);
std::optional<std::string> check_chat_type(std::string_view text);
// A forwarded copy never sees its chat data.
CheckedData check_bot_data(const helper::DataTexts& raw, bool forwarded_copy);
ThemeParams check_theme_params(const helper::StringMap& params);
json::JsonValue theme_params_json(const ThemeParams& params);
// The sum of the key and value bytes of an area.
size_t area_size(const helper::StringMap& area);
CheckedStorage check_storage_preload(const helper::StorageMaps& preload);

}  // namespace sandbox::sdk_policy
