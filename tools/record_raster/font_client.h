#pragma once
// The client's answers to a renderer's requests as the fixed-metric test
// font gives them: every font request gets a fresh id with the metrics of
// that font at its size (ascent 0.8 em, descent 0.2 em, no line gap), each
// code point of a measured text is 0.5 em wide, images decode to 20 × 10
// and canvas pixels are not ready.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace record_raster {

class TestFontClient {
public:
    // The answer to one request of the renderer's remote channel; none for
    // a request it does not know.
    std::optional<std::string> answer(std::string_view request);
    // The size of a font this client created; 16 for another.
    float size_of(uint32_t font) const;

private:
    std::map<uint32_t, float> sizes_;
    uint32_t next_id_ = 100;
};

}  // namespace record_raster
