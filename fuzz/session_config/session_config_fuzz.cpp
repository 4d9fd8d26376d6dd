// Runs the lenient client JSON readers over arbitrary text: the session
// configuration, a request outcome and a host theme. None may crash, and a
// configuration that parses keeps its required numbers finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "helper/session_config/session_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto c = helper::SessionConfig::parse(text)) {
        if (!std::isfinite(c->inner_width) || !std::isfinite(c->inner_height) ||
            !std::isfinite(c->device_pixel_ratio))
            std::abort();
    }
    helper::RequestOutcome::parse(text);
    if (auto v = helper::parse_client_json(text)) {
        helper::HostTheme::parse(&*v);
        helper::read_content_safe_area(&*v);
        helper::read_data_texts(&*v);
        helper::read_string_map(&*v);
    }
    return 0;
}
