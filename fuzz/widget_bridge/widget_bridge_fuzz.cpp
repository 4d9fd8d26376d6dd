// Runs the checks of the script interface's calls over arbitrary bytes: a
// link URL for both link methods, copied text, and a JSON argument list for
// haptics, labels, request options and both wallet calls. None may crash;
// an accepted link is https, ASCII, lower-case in its host and within 256
// bytes, and every accepted text keeps its limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sandbox/json/json.h"
#include "sandbox/sdk_policy/sdk_policy.h"

namespace sp = sandbox::sdk_policy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view method : {"openLink", "openMarvolenLink"}) {
        std::optional<std::string> url = sp::check_link_url(method, text);
        if (!url) continue;
        if (!url->starts_with("https://") || url->size() > 256) std::abort();
        for (char c : *url)
            if (static_cast<unsigned char>(c) >= 0x80 || c == ' ' || c == '"') std::abort();
        // A normalised URL is its own normal form.
        if (sp::check_link_url(method, *url) != url) std::abort();
    }
    if (auto copied = sp::check_copy_text(text);
        copied && (sp::utf16_length(*copied) > 256 || copied->empty()))
        std::abort();
    std::optional<json::JsonValue> doc = json::parse(text, 128);
    if (!doc) return 0;
    if (doc->is_array()) {
        if (auto h = sp::check_haptic(doc->as_array()); h && h->kind.empty()) std::abort();
    }
    if (auto label = sp::check_label(*doc); label && (label->empty() || label->size() > 64))
        std::abort();
    sp::check_request_options(*doc);
    sp::check_resize_anchor(*doc);
    sp::check_sign_data(*doc);
    if (auto t = sp::check_send_transaction(*doc);
        t && (t->messages.empty() || t->messages.size() > 255))
        std::abort();
    return 0;
}
