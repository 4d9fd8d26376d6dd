// Drawing commands as records for the client: fills, strokes, clears,
// clips, text, images and pixel data, within the run's output budget.
#include <cmath>
#include <numbers>
#include <utility>

#include "widget/canvas/commands.h"

namespace canvas {

namespace {

// Charges n output coordinates to the run; false when they do not fit.
bool charge(CanvasState& state, uint64_t n) {
    // Subtracting from the budget avoids the overflow that adding n to the counter could cause, as
    // long as the counter is at most the budget. With 16777210 used, n = 6 still fits, while n = 7
    // is refused and leaves the counter as it was, so a smaller drawing may still pass later. The
    // test also makes the narrowing of n below lossless.
    if (n > kOutputBudget - state.work_counter) return false;
    state.work_counter += static_cast<uint32_t>(n);
    return true;
}

// Takes the paint by value so that the gradient stops can be moved into the record instead of
// copied.
void set_paint(CanvasDrawRecord& r, ResolvedPaint paint) {
    r.stops = std::move(paint.stops);
    r.color = paint.color;
    r.paint_geometry = paint.geometry;
    r.paint_kind = paint.kind;
}

void take_stroke_settings(CanvasDrawRecord& r, const DrawingState& d) {
    r.line_width = d.line_width;
    r.line_cap = static_cast<uint32_t>(d.line_cap);
    r.line_join = static_cast<uint32_t>(d.line_join);
    r.miter_limit = d.miter_limit;
    r.line_dash = d.line_dash;
    r.line_dash_offset = d.line_dash_offset;
}

std::optional<CanvasDrawRecord> painted_record(CanvasState& state, bool path_empty, size_t coords,
                                               RecordKind kind, const PaintStyle& style) {
    // An empty path returns before anything is charged. The charge comes before the paint is
    // resolved, so a style that yields no paint still uses up its coordinates.
    if (path_empty || !charge(state, coords)) return std::nullopt;
    std::optional<ResolvedPaint> paint = resolve_paint(style, state.gradients);
    if (!paint) return std::nullopt;
    CanvasDrawRecord r = CanvasDrawRecord::make(state.drawing, kind);
    set_paint(r, std::move(*paint));
    return r;
}

// The sum of the saved states' clip sizes, a list shared with the state
// just below counted once.
uint64_t saved_clip_sizes(const std::vector<DrawingState>& saved) {
    // Only neighbours are compared, by pointer. Saved states holding lists A, A, B of sizes 40, 40
    // and 60 give 100, since the second A adds no memory.
    uint64_t sum = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        if (i > 0 && saved[i].clip == saved[i - 1].clip) continue;
        sum += saved[i].clip_size;
    }
    return sum;
}

}  // namespace

// The record comes back without geometry: coords is only the count to charge, and the caller fills
// in verbs and coords.
std::optional<CanvasDrawRecord> fill_record(CanvasState& state, bool path_empty, size_t coords,
                                            uint8_t fill_rule) {
    std::optional<CanvasDrawRecord> r =
        painted_record(state, path_empty, coords, RecordKind::Fill, state.drawing.fill_style);
    if (r) r->fill_rule = fill_rule;
    return r;
}

std::optional<CanvasDrawRecord> stroke_record(CanvasState& state, bool path_empty, size_t coords) {
    std::optional<CanvasDrawRecord> r =
        painted_record(state, path_empty, coords, RecordKind::Stroke, state.drawing.stroke_style);
    // The stroke settings are copied only once the record exists, so a refused stroke costs no
    // copy of the dash list.
    if (r) take_stroke_settings(*r, state.drawing);
    return r;
}

void fill_path(CanvasState& state, CanvasPath path, uint8_t fill_rule, DrawRecords& out) {
    // The emptiness and the size of the path are read here, before its vectors are moved out
    // below; the other order would charge nothing and drop the fill.
    std::optional<CanvasDrawRecord> r =
        fill_record(state, path.verbs.empty(), path.coords.size(), fill_rule);
    if (!r) return;
    r->verbs = std::move(path.verbs);
    r->coords = std::move(path.coords);
    out.push_back(std::move(*r));
}

void stroke_path(CanvasState& state, CanvasPath path, DrawRecords& out) {
    std::optional<CanvasDrawRecord> r =
        stroke_record(state, path.verbs.empty(), path.coords.size());
    if (!r) return;
    r->verbs = std::move(path.verbs);
    r->coords = std::move(path.coords);
    out.push_back(std::move(*r));
}

void clip_path(CanvasState& state, CanvasPath path, uint8_t fill_rule) {
    DrawingState& d = state.drawing;
    // Each entry costs 16 on top of its coordinates, so clips with empty paths also reach the
    // limits. A list of size 24 plus a path of 4 points gives 24 + 8 + 16 = 48. The sum is 64 bits
    // wide so that it can't wrap before it is compared.
    const uint64_t size = uint64_t{d.clip_size} + path.coords.size() + 16;
    // The charge stands last because it changes the counter, so a clip over either size limit uses
    // no output budget. It covers the whole new list, not just the new entry, because the list is
    // copied for each clip.
    if (size > kMaxClipSize || saved_clip_sizes(state.saved) + size > kMaxSavedClipSize ||
        !charge(state, size)) {
        // One default entry with an empty path covers no area, so later drawing is hidden rather
        // than let out past the requested clip. Its size is the 16 of an entry without
        // coordinates.
        d.clip = std::make_shared<const ClipList>(ClipList(1));
        d.clip_size = 16;
        return;
    }
    // Published lists are const and may be shared with saved states and records, so the entry goes
    // into a copy. A null clip means that nothing clips yet.
    ClipList list = d.clip ? copy_clip_list(*d.clip) : ClipList{};
    list.push_back(ClipEntry{std::move(path.verbs), std::move(path.coords), fill_rule});
    d.clip = std::make_shared<const ClipList>(std::move(list));
    d.clip_size = static_cast<uint32_t>(size);
}

void draw_text(CanvasState& state, const CanvasContext& context, std::string_view text, double x,
               double y, const CanvasArg* max_width, bool stroke, DrawRecords& out) {
    if (text.size() > kMaxTextBytes) {
        // Steps back over UTF-8 continuation bytes so that the cut doesn't split a character. If a
        // three-byte character starts at byte 4095, byte 4096 is a continuation, n becomes 4095
        // and the whole character is dropped. Reading text[n] at the start is in range because the
        // text is longer than the limit.
        size_t n = kMaxTextBytes;
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
        text = text.substr(0, n);
    }
    if (text.empty() || context.font == nullptr) return;
    const DrawingState& d = state.drawing;
    const FontInfo font = context.font(context.self, d.font);
    if (font.id == 0) return;
    const double width =
        context.text_width != nullptr ? context.text_width(context.self, font.id, text) : 0;
    std::optional<ResolvedPaint> paint =
        resolve_paint(stroke ? d.stroke_style : d.fill_style, state.gradients);
    if (!paint) return;
    double scale = 1;
    // A maximum that is absent or not a number leaves the scale at 1, and one of zero or less
    // draws nothing. Text is only ever shrunk: width 200 with maximum 50 gives 0.25, with maximum
    // 300 it stays 1.
    if (max_width != nullptr && max_width->tag == CanvasArg::Number) {
        const double max = max_width->number;
        if (max <= 0) return;
        if (max < width) scale = max / width;
    }
    // The offset is taken from the unscaled width and recorded apart from the scale: a width of
    // 200 gives -200 for end or right and -100 for center.
    double align = 0;
    switch (d.text_align) {
        case 1:
        case 3:
            align = -width;
            break;  // end, right
        case 4:
            align = -0.5 * width;
            break;  // center
        default:
            break;  // start, left
    }
    const FontMetrics& m = font.metrics;
    // The shift is added to y, which grows downwards, so ascents move the text down and descents
    // move it up. In case 3, an em ascent of 12 and an em descent of 4 give a shift of 4.
    double baseline = 0;
    switch (d.text_baseline) {
        case 1:
            baseline = m.em_ascent;
            break;
        case 2:
            baseline = 0.8 * m.ascent;
            break;
        case 3:
            baseline = (m.em_ascent - m.em_descent) * 0.5;
            break;
        case 4:
            baseline = -m.descent;
            break;
        case 5:
            baseline = -m.em_descent;
            break;
        default:
            break;
    }
    CanvasDrawRecord r = CanvasDrawRecord::make(d, RecordKind::Text);
    set_paint(r, std::move(*paint));
    r.text.assign(text);
    r.font_id = font.id;
    r.text_x = static_cast<float>(x);
    r.text_y = static_cast<float>(y + baseline);
    r.text_scale = static_cast<float>(scale);
    r.text_align_offset = static_cast<float>(align);
    if (stroke) {
        take_stroke_settings(r, d);
        r.stroke_text = 1;
    }
    out.push_back(std::move(r));
}

void draw_image(CanvasState& state, const CanvasContext& context, const CanvasArgs& args,
                DrawRecords& out) {
    if (args.empty() || args[0].tag != CanvasArg::ImageRef || context.image_source == nullptr)
        return;
    const ImageSourceInfo source = context.image_source(context.self, int64_t{args[0].id});
    // The negated comparisons also turn away NaN sizes, which a plain test for zero or less would
    // let through.
    if (!source.found || !(source.width > 0) || !(source.height > 0)) return;
    const auto n = [&](size_t i) { return number_arg(args, i); };
    double sx = 0, sy = 0, sw = source.width, sh = source.height, dx, dy, dw, dh;
    // The count includes the image itself, so 3, 5 and 9 stand for two, four and eight numbers.
    switch (args.size()) {
        case 3:
            dx = n(1), dy = n(2), dw = source.width, dh = source.height;
            break;
        case 5:
            dx = n(1), dy = n(2), dw = n(3), dh = n(4);
            break;
        case 9:
            sx = n(1), sy = n(2), sw = n(3), sh = n(4), dx = n(5), dy = n(6), dw = n(7), dh = n(8);
            // The source size is a divisor in the placeholder's mapping, so zero must be turned
            // away here. Negative sizes pass.
            if (sw == 0 || sh == 0) return;
            break;
        default:
            return;
    }
    if (dw == 0 || dh == 0) return;
    const DrawingState& d = state.drawing;
    if (source.resource != 0 || source.canvas_id != 0) {
        CanvasDrawRecord r = CanvasDrawRecord::make(d, RecordKind::Image);
        r.image_resource = source.resource;
        r.source_canvas = source.canvas_id;
        // The source rectangle is recorded only for the nine-argument form; otherwise the record
        // keeps its defaults.
        if (args.size() == 9) {
            r.sx = static_cast<float>(sx), r.sy = static_cast<float>(sy);
            r.sw = static_cast<float>(sw), r.sh = static_cast<float>(sh);
        }
        r.dx = static_cast<float>(dx), r.dy = static_cast<float>(dy);
        r.dw = static_cast<float>(dw), r.dh = static_cast<float>(dh);
        out.push_back(std::move(r));
        return;
    }
    // A source without pixels of its own: a placeholder picture.
    const IconMapping m{dx, dy, dw, dh, source.width, source.height, sx, sy, sw, sh};
    const Transform& t = d.transform;
    CanvasPath frame = rect_path(t, dx, dy, dw, dh);
    CanvasPath hills;
    constexpr double kHills[5][2] = {{8, 36}, {18, 24}, {26, 33}, {32, 26}, {40, 36}};
    for (size_t i = 0; i < 5; ++i) {
        const FlatPoint p = icon_point(m, kHills[i][0], kHills[i][1]);
        if (i == 0)
            move_to(hills, t, p.x, p.y);
        else
            line_to(hills, t, p.x, p.y);
    }
    close(hills);
    CanvasPath sun;
    const FlatPoint centre = icon_point(m, 33, 15);
    // Scales from the 48-unit picture to the destination. A 96 by 96 source drawn whole at 48 by
    // 48 gives 96 / 48 * 48 / 96 = 1, so the sun has radius 4. A negative size makes the scale
    // negative, hence the fabs for the radii.
    const double hscale = source.width / 48 * dw / sw, vscale = source.height / 48 * dh / sh;
    arc(sun, t, centre.x, centre.y, 4 * std::fabs(hscale), 4 * std::fabs(vscale), 0, 0,
        2 * std::numbers::pi, false);
    // The three shapes are charged together, so the placeholder is drawn complete or not at all.
    if (!charge(state, uint64_t{frame.coords.size()} + hills.coords.size() + sun.coords.size()))
        return;
    ClipList clip = d.clip ? copy_clip_list(*d.clip) : ClipList{};
    // The frame is copied into the clip before its vectors are moved into the first fill. It cuts
    // hills and sun at the destination rectangle when a source rectangle pushes them outside. The
    // list serves these three records and leaves the canvas's own clip as it is.
    clip.push_back(ClipEntry{frame.verbs, frame.coords, 0});
    const SharedClip shared = std::make_shared<const ClipList>(std::move(clip));
    push_solid_fill(shared, out, d, std::move(frame.verbs), std::move(frame.coords), 0x22888888u);
    push_solid_fill(shared, out, d, std::move(hills.verbs), std::move(hills.coords), 0x66888888u);
    push_solid_fill(shared, out, d, std::move(sun.verbs), std::move(sun.coords), 0x66888888u);
}

void put_image_data(const CanvasArgs& args, DrawRecords& out) {
    if (args.empty() || args[0].tag != CanvasArg::Pixels) return;
    const CanvasArg& p = args[0];
    const int64_t w = p.id, h = p.height;
    // For pixel arguments, id holds the width. Both sides are bounded before they are multiplied,
    // and the area before it is turned into bytes.
    if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || w * h > kPixelBudget) return;
    // Four bytes are needed per pixel, so 2 by 3 pixels take at least 24; a longer buffer is
    // accepted.
    if (p.pixels == nullptr ||
        static_cast<uint64_t>(p.pixels->size()) < static_cast<uint64_t>(w * h * 4))
        return;
    // Starts from a default record, not from the drawing state, so the canvas's transform, clip
    // and paint are not taken over.
    CanvasDrawRecord r;
    r.kind = RecordKind::Pixels;
    r.pixels = p.pixels;
    r.pixels_width = static_cast<uint32_t>(w);
    r.pixels_height = static_cast<uint32_t>(h);
    r.dx = static_cast<float>(number_arg(args, 1));
    r.dy = static_cast<float>(number_arg(args, 2));
    out.push_back(std::move(r));
}

}  // namespace canvas
