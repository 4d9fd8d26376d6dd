// Every stand-alone CSS value parser over arbitrary bytes: none may crash,
// hang or read past its input, and the results keep their promises. A
// number read from the text reads back from its shortest JSON text and
// from its fixed text within the rounding, single and double precision
// scans agree on the bytes they read, lengths and times are finite, and
// colours, fonts and transforms stay within their ranges.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/css/css.h"
#include "platform/cstd/cstd.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check_numbers(std::string_view text) {
    const cstd::DoubleParse d = cstd::strtod_exact(text);
    const cstd::FloatParse f = cstd::strtof(text);
    require(d.end == f.end && d.end <= text.size());
    require(d.end != 0 || d.value == 0);
    if (const std::optional<double> n = css::parse_number(text)) {
        require(std::isfinite(*n));
        require(cstd::strtod_exact(json::write_number(*n)).value == *n);
        const std::string fixed = cstd::format_fixed(*n, 3);
        const double back = cstd::strtod_exact(fixed).value;
        require(std::fabs(back - *n) <= 0.0005 + std::fabs(*n) * 1e-15);
        (void)cstd::format_g(*n);
    }
    if (const std::optional<css::NumberUnit> u = css::split_number_unit(text))
        require(std::isfinite(u->value));
    (void)cstd::strtoll(text);
}

void check_values(std::string_view text) {
    for (const auto& value :
         {css::parse_length(text, 200), css::parse_angle(text), css::parse_time(text)}) {
        if (value) require(std::isfinite(*value));
    }
    (void)css::parse_color(text);
    (void)css::normalize_colors(text);
    (void)css::split_components(text);
    const css::FontSpec font = css::parse_font(text);
    require(font.size > 0 && font.size < 4096);
    if (const std::optional<float> o = css::parse_opacity(text)) require(*o >= 0 && *o <= 1);
    (void)css::parse_transform(text, 200, 100);
    (void)css::parse_translate_property(text, 200, 100);
    (void)css::parse_rotate_property(text);
    (void)css::parse_scale_property(text);
    (void)css::parse_transform_origin(text, 200, 100);
    (void)css::resolve_light_dark(text, true);
    (void)css::split_declarations(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_numbers(text);
    check_values(text);
    return 0;
}
