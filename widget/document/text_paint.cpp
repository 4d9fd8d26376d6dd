// Text and list markers as display records: text records placed piece by
// piece when spacing applies, decoration lines as filled rectangles or
// stroked dots, dashes and waves, and marker shapes and numbered marker
// texts.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "vireolay/render_layout/num_cvt.h"
#include "widget/document/drawing_container.h"
#include "widget/document/path_shape.h"
#include "widget/document/text_measure.h"

namespace document {

namespace {

// Whether the registry holds a picture for a marker image: a decoded image,
// a canvas or an SVG source (drawn as the image placeholder).
bool drawable_image(const ImageRegistry& registry, std::string_view url) {
    const auto it = registry.find(url.substr(0, url.find('\0')));
    if (it == registry.end()) return false;
    const ImageEntry& e = it->second;
    return e.svg != 0 || e.image_id != 0 || e.canvas_id != 0;
}

bool is_space_piece(std::string_view piece) {
    return piece == " " || piece == "\xC2\xA0";
}

std::string marker_text(uint32_t style, int32_t n) {
    namespace nc = vireolay::num_cvt;
    std::string text;
    switch (style) {
        case 16:
        case 18:
            text = nc::to_alpha(n, nc::lower_latin());
            break;
        case 20:
        case 21:
            text = nc::to_alpha(n, nc::upper_latin());
            break;
        case 19:
            text = nc::to_roman(n, nc::lower_roman());
            break;
        case 22:
            text = nc::to_roman(n, nc::upper_roman());
            break;
        case 9:
            text = (n < 10 ? "0" : "") + std::to_string(n);
            break;
        default:
            text = std::to_string(n);
            break;
    }
    text += '.';
    return text;
}

}  // namespace

std::vector<uint32_t> word_boundaries(std::string_view text) {
    std::vector<uint32_t> cuts{0};
    for (size_t at = 0; at < text.size();) {
        const size_t space = text[at] == ' ' ? 1
                             : (static_cast<uint8_t>(text[at]) == 0xC2 && at + 1 < text.size() &&
                                static_cast<uint8_t>(text[at + 1]) == 0xA0)
                                 ? 2
                                 : 0;
        if (space != 0) {
            if (cuts.back() != at) cuts.push_back(static_cast<uint32_t>(at));
            at += space;
            cuts.push_back(static_cast<uint32_t>(at));
        } else {
            ++at;
        }
    }
    if (cuts.back() != text.size()) cuts.push_back(static_cast<uint32_t>(text.size()));
    return cuts;
}

void DrawingContainer::paint_text(std::string_view text, uint64_t font, vireolay::WebColor color,
                                  const Rect& box, std::span<const float> underline_drops) {
    if (drawing_suppressed != 0) return;
    FontHandleEntry e;
    {
        auto state = fonts.borrow();
        const FontHandleEntry* entry = state->handle(font);
        if (entry == nullptr) return;
        e = *entry;
    }
    text = text.substr(0, text.find('\0'));
    if (text.empty()) return;
    auto measure = [&](std::string_view piece) {
        auto state = fonts.borrow_mut();
        return measure_entry(*state, remote.get(), e, piece);
    };
    const float width = box.width > 0 ? box.width : measure(text);
    const float baseline = box.y + box.height - e.metrics.descent;
    DisplayRecord base(DisplayRecordKind::Text);
    base.rect = {box.x, box.y, width, box.height};
    base.color = rgba_of(color);
    base.font = e.client_font;
    base.value0 = box.x;
    // Glyphs stand on a whole device pixel, as the browser sets them.
    const double scale = viewport.device_pixel_ratio > 0 ? viewport.device_pixel_ratio : 1.0;
    base.value1 = static_cast<float>(std::round(baseline * scale) / scale);

    // Each decorating box's under and over lines beneath the text, outermost
    // first; the line-throughs over it in the same order. Under and over
    // lines put a second line or a wave away from the text, a line-through
    // leaves a wave on itself. An underline stays at its box's baseline
    // where the text stands lower or higher than the box; over lines and
    // line-throughs go with the text.
    float length = width;
    if (!e.decorations.empty() && !(box.width > 0))
        length = remote ? remote->measure_text(e.client_font, text) : 0.0f;
    auto decorate = [&](uint32_t wanted_lines) {
        for (const DecorationLine& d : e.decorations) {
            const uint32_t bits = d.lines & wanted_lines;
            if (bits == 0) continue;
            const Rgba line_color = rgba_of(d.color.kind == 0 ? d.color : color);
            // The lines keep the decorating box's thickness and offsets on
            // every text under it, whatever the text's own font.
            const bool boxed = d.font_size > 0;
            const DecorationLines lines = decoration_lines(
                baseline - e.metrics.ascent, e.metrics.ascent, boxed ? d.font_size : e.size,
                d.thickness, boxed ? d.ascent : e.metrics.ascent, d.underline_offset);
            if (bits & 1) {
                const float drop = d.box < underline_drops.size() ? underline_drops[d.box] : 0.0f;
                float under = lines.underline;
                if (drop != 0 && std::isfinite(drop)) {
                    under =
                        decoration_lines(baseline - e.metrics.ascent - drop, e.metrics.ascent,
                                         boxed ? d.font_size : e.size, d.thickness,
                                         boxed ? d.ascent : e.metrics.ascent, d.underline_offset)
                            .underline;
                }
                paint_decoration_line(d.style, lines, under, under, 1, box.x, length, line_color);
            }
            if (bits & 2)
                paint_decoration_line(d.style, lines, lines.overline, lines.overline, -1, box.x,
                                      length, line_color);
            if (bits & 4)
                paint_decoration_line(d.style, lines, lines.line_through, lines.line_through_exact,
                                      0, box.x, length, line_color);
        }
    };
    decorate(1 | 2);

    std::vector<uint32_t> cuts;
    if (e.letter_spacing != 0)
        cuts = spacing_boundaries(text);
    else if (e.word_spacing != 0 && word_spaces(text) != 0)
        cuts = word_boundaries(text);
    if (cuts.empty()) {
        base.text = std::string(text);
        push_record(std::move(base));
    } else {
        float pen = box.x;
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const std::string_view piece = text.substr(cuts[i], cuts[i + 1] - cuts[i]);
            const float advance = measure(piece);
            if (!is_space_piece(piece)) {
                DisplayRecord record = base;
                record.rect.x = pen;
                record.rect.width = advance;
                record.value0 = pen;
                record.text = std::string(piece);
                push_record(std::move(record));
            }
            pen += advance;
        }
    }
    decorate(4);
}

void DrawingContainer::paint_decoration_line(uint32_t style, const DecorationLines& lines,
                                             float top, float exact_top, int away, float x,
                                             float length, Rgba color) {
    const float t = lines.exact;
    auto fill = [&](float y) {
        DisplayRecord record(DisplayRecordKind::FillRect);
        record.rect = {x, y, length, lines.thickness};
        record.color = color;
        push_record(std::move(record));
    };
    // The second line of a double one, a thickness and a pixel away: below
    // an underline or a line-through, above an overline.
    const float second = std::floor(exact_top + (away < 0 ? -1.0f : 1.0f) * (t + 1) + 0.5f);
    // Waves of a period that grows with the thickness, their own height up
    // and down; beyond this many half waves the line is drawn solid.
    constexpr float kMostHalfWaves = 4096;
    const float period = 2 * std::floor(2 * t) + 3;
    if (style == decoration_style::kWavy && !(length / period * 2 <= kMostHalfWaves))
        style = decoration_style::kSolid;
    switch (style) {
        case decoration_style::kDouble:
            fill(top);
            fill(second);
            return;
        case decoration_style::kDotted:
        case decoration_style::kDashed: {
            // Dots and dashes are the thickness tall, as long as a border of
            // the thickness in whole pixels has them, centred on the solid
            // line's pixels where their own whole width can be.
            const float w = std::max(std::round(t), 1.0f);
            const float h = lines.thickness;
            float y = top + h / 2;
            if (std::fmod(w - h, 2.0f) != 0) y += std::fmod(w, 2.0f) != 0 ? 0.5f : -0.5f;
            const DashPattern pattern =
                border_dash_pattern(length, w, style == decoration_style::kDotted, false);
            const float inset = pattern.round != 0 ? w / 2 : 0;
            PathShape line;
            line.verbs = {path_verb::kMove, path_verb::kLine};
            line.points = {x + inset, y, x + length - inset, y};
            line.stroke = 1;
            line.stroke_width = t;
            line.stroke_color = color;
            line.set_dash(pattern);
            DisplayRecord record(DisplayRecordKind::Shape);
            record.rect = {x, y - t / 2, length, t};
            record.shape = std::make_shared<const PathShape>(std::move(line));
            push_record(std::move(record));
            return;
        }
        case decoration_style::kWavy: {
            // Half waves of cubics close to a sine, starting downwards at
            // the line's start, cut at its end.
            const float y = (away == 0 ? top : second) + 0.5f;
            const float half = period / 2;
            PathShape wave;
            wave.verbs.push_back(path_verb::kMove);
            wave.points = {x, y};
            constexpr float kReach = 4.0f / 3, kLean = 4.0f / 3 / 3.14159265f;
            float sign = 1;
            for (float at = x; at < x + length; at += half, sign = -sign) {
                const float peak = y + sign * kReach * t;
                wave.verbs.push_back(path_verb::kCubic);
                wave.points.insert(
                    wave.points.end(),
                    {at + half * kLean, peak, at + half * (1 - kLean), peak, at + half, y});
            }
            wave.stroke = 1;
            wave.stroke_width = t;
            wave.stroke_color = color;
            const Rect reach{x, y - t * 2, length, t * 4};
            push_clip(reach, {});
            DisplayRecord record(DisplayRecordKind::Shape);
            record.rect = reach;
            record.shape = std::make_shared<const PathShape>(std::move(wave));
            push_record(std::move(record));
            pop_clip();
            return;
        }
        default:
            fill(top);
            return;
    }
}

DecorationLines decoration_lines(float text_top, float ascent, float font_size, float thickness,
                                 float box_ascent, std::optional<float> underline_offset) {
    // Without a thickness of its own the line is a tenth of the decorating
    // box's font size, drawn in whole pixels. Lines sit on whole pixels
    // against the text as its glyphs stand (on a whole pixel, the text's top
    // its whole ascent above): the underline half its thickness (at least
    // 1 px) under the baseline, the line-through two thirds of the box's
    // whole ascent below the top less half the thickness, the overline just
    // above the text.
    const float wanted = thickness > 0 ? thickness : font_size / 10;
    DecorationLines out;
    out.thickness = std::max(std::floor(wanted), 1.0f);
    const float baseline = std::round(text_top + ascent);
    const float top = baseline - std::round(ascent);
    // A given offset puts the underline's top that far below the baseline,
    // in whole pixels.
    out.underline = underline_offset ? baseline + std::round(*underline_offset)
                                     : baseline + std::max(std::ceil(wanted / 2), 1.0f);
    const float through = std::round(box_ascent) * 2 / 3 - wanted / 2;
    out.line_through_exact = text_top + through;
    out.line_through = top + std::round(through);
    out.overline = top - out.thickness;
    out.exact = wanted;
    return out;
}

void DrawingContainer::paint_list_marker(const vireolay::ListMarker& marker) {
    if (drawing_suppressed != 0) return;
    const Rect& box = marker.box;
    // A marker image takes the shape's place, drawn over the marker box as
    // an unrepeated background; one the registry refused or could not
    // decode leaves the marker of the list style.
    if (!marker.image_url.empty() && drawable_image(*images.borrow(), marker.image_url)) {
        vireolay::BackgroundPaint layer;
        layer.border_box = box;
        layer.clip_box = box;
        layer.image_rect = box;
        layer.repeat = vireolay::background_repeat::kNoRepeat;
        draw_background_image(layer, marker.image_url);
        return;
    }
    const Rgba color = rgba_of(marker.color);
    auto shape_marker = [&](DisplayRecordKind kind) {
        DisplayRecord record(kind);
        record.rect = box;
        record.color = color;
        if (kind == DisplayRecordKind::StrokeEllipse) record.line_width = 1.0f;
        push_record(std::move(record));
    };
    switch (marker.list_style) {
        case 0:
            return;
        case 1:
            return shape_marker(DisplayRecordKind::StrokeEllipse);
        case 2:
            return shape_marker(DisplayRecordKind::FillEllipse);
        case 3:
            return shape_marker(DisplayRecordKind::FillRect);
        case 4:
        case 5: {
            static constexpr std::array<float, 6> kOpen{-0.25f, -0.2f, 0.25f, -0.2f, 0.0f, 0.25f};
            static constexpr std::array<float, 6> kClosed{-0.2f, -0.25f, 0.25f, 0.0f, -0.2f, 0.25f};
            const std::array<float, 6>& unit = marker.list_style == 4 ? kOpen : kClosed;
            const float s = box.width * 3;
            const float cx = box.x + s * 0.3f;
            const float cy = box.y + box.height * 0.5f;
            std::array<float, 6> points{};
            for (size_t i = 0; i < 6; i += 2) {
                points[i] = cx + unit[i] * s;
                points[i + 1] = cy + unit[i + 1] * s;
            }
            static constexpr std::array<uint8_t, 4> kVerbs{path_verb::kMove, path_verb::kLine,
                                                           path_verb::kLine, path_verb::kClose};
            PathShape triangle = PathShape::from_path(kVerbs, points);
            triangle.fill = 1;
            triangle.stroke = 0;
            triangle.fill_color = color;
            DisplayRecord record(DisplayRecordKind::Shape);
            record.rect = box;
            record.shape = std::make_shared<const PathShape>(std::move(triangle));
            push_record(std::move(record));
            return;
        }
        default:
            break;
    }
    FontHandleEntry e;
    {
        auto state = fonts.borrow();
        const FontHandleEntry* entry = state->handle(marker.font);
        if (entry == nullptr) return;
        e = *entry;
    }
    DisplayRecord record(DisplayRecordKind::Text);
    record.rect = box;
    record.color = color;
    record.font = e.client_font;
    record.value0 = box.x;
    record.value1 = box.y + box.height - e.metrics.descent;
    record.text = marker_text(marker.list_style, marker.ordinal);
    push_record(std::move(record));
}

}  // namespace document
