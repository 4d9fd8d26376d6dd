// Runs the lenient client JSON readers over arbitrary text: the session
// configuration, a request outcome, a host theme and a hosting stream's
// open options. None may crash, a configuration that parses keeps its
// required numbers finite, and open options keep a finite viewport height
// and a stopped label within its cut.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "helper/runtime/hosted_backend.h"
#include "sandbox/session_config/session_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto c = helper::SessionConfig::parse(text)) {
        if (!std::isfinite(c->inner_width) || !std::isfinite(c->inner_height) ||
            !std::isfinite(c->device_pixel_ratio))
            std::abort();
    }
    if (auto o = helper::OpenOptions::parse(text)) {
        if (!std::isfinite(o->viewport_height) ||
            o->stopped_label.size() > helper::kStoppedLabelCut)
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
