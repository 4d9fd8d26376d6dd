// The image registry's intake: which sources a widget may show (data URLs
// of six image types and the renderer's own canvases), raster images handed
// to the client for decoding, the SVG placeholder size, the limits, and the
// texts reported for refused sources.
#include <algorithm>
#include <string>

#include "widget/document/drawing_container.h"
#include "widget/document/path_shape.h"

namespace document {

namespace {

constexpr std::string_view kCanvasScheme = "mw-canvas:";

// Maps only ASCII letters, whatever the locale; other bytes pass through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool white(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Drops tabs and line breaks anywhere in the text, then trims spaces and control bytes at both
// ends, so a data URL wrapped over several lines still matches. A text of nothing else gives an
// empty string.
std::string clean_source(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    for (char c : source) {
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
    // The cast matters where char is signed: a byte of 0x80 or more would compare as negative and
    // be trimmed as if it were a control byte.
    auto low = [](char c) { return static_cast<uint8_t>(c) <= 0x20; };
    const auto first = std::find_if_not(out.begin(), out.end(), low);
    const auto last = std::find_if_not(out.rbegin(), out.rend(), low).base();
    // When every byte is low, first is the end and last the beginning; the test keeps that
    // reversed range from the string constructor.
    return first < last ? std::string(first, last) : std::string();
}

// The media type of a data URL, lower-cased and trimmed; empty when the
// text is none.
std::string data_media_type(std::string_view c) {
    if (c.size() < 5) return {};
    for (size_t i = 0; i < 5; ++i) {
        if (lower(c[i]) != "data:"[i]) return {};
    }
    const std::string_view rest = c.substr(5);
    // Without a comma there is no data part, so the text does not count as a data URL. "DATA:
    // Image/PNG ;base64,AA" passes and yields "image/png".
    if (rest.find(',') == std::string_view::npos) return {};
    std::string_view type = rest.substr(0, rest.find_first_of(",;"));
    while (!type.empty() && white(type.front())) type.remove_prefix(1);
    while (!type.empty() && white(type.back())) type.remove_suffix(1);
    std::string out(type);
    for (char& ch : out) ch = lower(ch);
    return out;
}

// Compares exactly, so the type must already be lower-cased and trimmed, as data_media_type leaves
// it.
bool raster_type(std::string_view type) {
    return type == "image/png" || type == "image/jpg" || type == "image/gif" ||
           type == "image/jpeg" || type == "image/webp";
}

// Optional white space, one optional sign and at least one digit, wrapping
// at 32 bits.
std::optional<uint32_t> read_integer(std::string_view text, size_t& at) {
    while (at < text.size() && white(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const size_t digits = at;
    uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        value = value * 10u + uint32_t(text[at++] - '0');
    if (at == digits) return std::nullopt;
    // Negation wraps too: "-1" gives 4294967295, which parse_canvas_source turns back into -1 for
    // a width.
    return negative ? 0u - value : value;
}

// "id/widthxheight" after the scheme, up to the first NUL.
std::optional<CanvasListEntry> parse_canvas_source(std::string_view source) {
    // The caller must have checked the scheme. "mw-canvas:7/300x150" gives canvas 7, 300 by 150;
    // text after the height's last digit is ignored.
    std::string_view text = source.substr(kCanvasScheme.size());
    text = text.substr(0, text.find('\0'));
    size_t at = 0;
    const std::optional<uint32_t> id = read_integer(text, at);
    // A separator must have at least one more character after it, so "7/" ends here.
    if (!id || at + 1 >= text.size() || text[at] != '/') return std::nullopt;
    ++at;
    const std::optional<uint32_t> width = read_integer(text, at);
    if (!width || at + 1 >= text.size() || text[at] != 'x') return std::nullopt;
    ++at;
    const std::optional<int32_t> height = parse_decimal_prefix(text, at);
    if (!height) return std::nullopt;
    return CanvasListEntry{*id, static_cast<int32_t>(*width), *height};
}

}  // namespace

std::string refusal_text(std::string_view source) {
    return "image refused: " + std::string(source.substr(0, kRefusalSourceBytes));
}

void DrawingContainer::report_image_problem(std::string text) {
    image_diagnostics.borrow_mut()->push_back(std::move(text));
}

// Hands over the collected texts and leaves an empty list, so each text is returned once.
std::vector<std::string> DrawingContainer::take_image_diagnostics() {
    return std::exchange(*image_diagnostics.borrow_mut(), {});
}

// Registers a source under its exact text, and a source already present costs nothing more.
// Refused data sources are stored as empty entries, so they are reported once; refused canvases
// and sources over the limit are not stored and are examined again on the next call.
void DrawingContainer::load_image(std::string_view source) {
    auto registry = images.borrow_mut();
    if (registry->contains(source)) return;
    if (source.size() >= kCanvasScheme.size() && source.starts_with(kCanvasScheme)) {
        const std::optional<CanvasListEntry> wanted = parse_canvas_source(source);
        auto canvases = canvas_list.borrow();
        auto listed = [&](uint32_t id, int32_t width, int32_t height) {
            return std::any_of(canvases->begin(), canvases->end(), [&](const CanvasListEntry& c) {
                return c.canvas_id == id && c.width == width && c.height == height;
            });
        };
        // Id, width and height must all match a listed canvas, so a source naming a canvas's
        // former size is refused.
        if (!wanted || !listed(wanted->canvas_id, wanted->width, wanted->height)) {
            report_image_problem(refusal_text(source));
            return;
        }
        // Accepting a canvas also drops entries for canvases no longer listed at their recorded
        // size. Entries with canvas id 0 come from data sources and stay.
        std::erase_if(*registry, [&](const auto& item) {
            const ImageEntry& e = item.second;
            return e.canvas_id != 0 && !listed(e.canvas_id, static_cast<int32_t>(e.width),
                                               static_cast<int32_t>(e.height));
        });
        registry->emplace(std::string(source),
                          ImageEntry{0, wanted->canvas_id, static_cast<float>(wanted->width),
                                     static_cast<float>(wanted->height), 0});
        return;
    }
    auto counts = image_counts.borrow_mut();
    // The sum is taken in 64 bits so that it cannot wrap past the limit; a source that reaches the
    // byte limit exactly is still accepted. Canvases returned earlier and count towards neither
    // limit.
    if (counts->sources >= kMaxImageSources ||
        uint64_t(counts->bytes) + source.size() > kMaxImageSourceBytes) {
        // Only the first source over a limit is reported, with the totals before it.
        if (counts->limit_reported == 0) {
            counts->limit_reported = 1;
            report_image_problem("image limit: " + std::to_string(counts->sources) + " sources, " +
                                 std::to_string(counts->bytes) + " bytes");
        }
        return;
    }
    const std::string type = data_media_type(clean_source(source));
    ImageEntry entry;
    if (type == "image/svg+xml") {
        // An SVG is not sent to the client; it gets a fixed 48 by 48 size and the flag that marks
        // it.
        entry = ImageEntry{0, 0, 48, 48, 1};
    } else if (raster_type(type)) {
        // Incremented before use, so the first id is one above the starting count. A failed
        // request still uses up its id.
        const uint32_t id = ++counts->last_id;
        float width = 0;
        float height = 0;
        const bool decoded = remote && remote->request_image(id, source, width, height);
        // Id 0 records that there is no decoded image, either because the client failed or because
        // there is no remote. The entry is kept, so the client is not asked again for this source.
        entry = ImageEntry{decoded ? id : 0, 0, width, height, 0};
    } else {
        report_image_problem(refusal_text(source));
    }
    // Refused types reach this point as well and count towards both limits.
    ++counts->sources;
    counts->bytes += static_cast<uint32_t>(source.size());
    registry->emplace(std::string(source), entry);
}

}  // namespace document
