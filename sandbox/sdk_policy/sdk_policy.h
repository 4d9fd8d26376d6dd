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

#include "sandbox/session_config/session_config.h"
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
// Non-empty, well formed, without NUL and at most `max` bytes.
bool plain_text(std::string_view text, size_t max);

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

// ----- what a widget may ask of the client

// The messenger's own link hosts: "openMarvolenLink" goes only to them (or
// their subdomains), "openLink" never.
inline constexpr std::string_view kMessengerLinkHosts[3] = {"marvolen.me", "mrvl.link",
                                                            "marvolen.link"};

struct HapticRequest {
    std::string kind;  // "impact", "notification" or "selection"
    std::optional<std::string> style;
};

struct WalletTarget {
    std::optional<std::string> network;  // "-239" or "-3"
    std::optional<std::string> from;     // a friendly or raw address
};

struct SignDataRequest {
    enum class Variant : uint8_t { text, binary, cell } variant = Variant::text;
    std::string text;    // text variant
    std::string bytes;   // binary variant
    std::string schema;  // cell variant
    std::string cell;    // cell variant
    WalletTarget target;
};

struct TransactionMessage {
    std::string address;
    std::string amount;
    std::optional<std::string> payload;
    std::optional<std::string> state_init;
};

struct TransactionRequest {
    std::optional<int64_t> valid_until;
    WalletTarget target;
    std::vector<TransactionMessage> messages;
};

struct RequestOptions {
    bool wallet = false;
};

bool is_messenger_link_host(std::string_view host);
std::optional<std::string> check_link_url(std::string_view method, std::string_view url);
std::optional<std::string> check_copy_text(std::string_view text);
std::optional<std::string> check_label(const json::JsonValue& value);
std::optional<std::string> check_resize_anchor(const json::JsonValue& value);
std::optional<RequestOptions> check_request_options(const json::JsonValue& value);
std::optional<HapticRequest> check_haptic(const json::JsonValue::Array& args);
std::optional<SignDataRequest> check_sign_data(const json::JsonValue& params);
std::optional<TransactionRequest> check_send_transaction(const json::JsonValue& params);
bool needs_activation(std::string_view method);

}  // namespace sandbox::sdk_policy
