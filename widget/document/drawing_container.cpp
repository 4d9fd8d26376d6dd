/*
 * Turns a layout engine's container callbacks into display records, appended in paint order to a
 * single list. Two static tables of functions cast the opaque self pointer back to its container
 * and forward to it: the plain one answers viewport and font questions with fixed values, the
 * drawing one also records. Clips, transforms and cached runs share one display state, which is
 * borrowed briefly and released before a content callback runs, because that callback draws into
 * the same state. Pushes and pops must nest. While drawing_suppressed is set, the recording
 * operations defined here append nothing. Elements and text pieces are charged against a memory
 * budget before they are accepted.
 */
#include "widget/document/drawing_container.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "vireolay/css_length/css_length.h"
#include "vireolay/render_layout/words.h"
#include "widget/canvas/path_geometry.h"
#include "widget/document/path_shape.h"

namespace document {

using vireolay::BackgroundPaint;
using vireolay::BorderSet;
using vireolay::BorderSide;
using vireolay::DrawCallback;
using vireolay::WebColor;

// The size is passed on unscaled; the pixel ratio affects the resolution alone. CSS counts 96
// pixels to the inch, so a ratio of 2 gives 192 dots per inch while an 800 by 600 viewport still
// reports 800 by 600.
vireolay::MediaFeatures media_features_of(const Viewport& v) {
    vireolay::MediaFeatures f;
    f.media_type = 3;
    f.width = static_cast<float>(v.width);
    f.height = static_cast<float>(v.height);
    f.device_width = f.width;
    f.device_height = f.height;
    f.color = 8;
    f.color_index = 256;
    f.monochrome = 0;
    f.resolution = static_cast<float>(v.device_pixel_ratio * 96.0);
    return f;
}

vireolay::ViewportRect viewport_rect_of(const Viewport& v) {
    return {0, 0, static_cast<float>(v.width), static_cast<float>(v.height)};
}

// Changes ASCII letters in place, so the byte length stays the same and the bytes of multi-byte
// UTF-8 characters pass through untouched. An unlisted transform number leaves the text as it is.
void apply_text_transform(std::string& text, uint32_t transform) {
    auto upper = [](char& c) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    };
    switch (transform) {
        case 1:
            for (size_t i = 0; i < text.size(); ++i) {
                // Only a space starts a new word, not a tab, a line break or a hyphen: "a-b c"
                // becomes "A-b C".
                if (i == 0 || text[i - 1] == ' ') upper(text[i]);
            }
            break;
        case 2:
            for (char& c : text) upper(c);
            break;
        case 3:
            for (char& c : text) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            break;
        default:
            break;
    }
}

namespace {

// Without a NUL, find returns npos and substr then keeps the whole text. The result is a view into
// the argument, so it must not outlive the argument's storage.
std::string_view until_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The metrics of the one font of a container that measures nothing.
vireolay::FontEntry fixed_font(const vireolay::FontDescription& description) {
    // Every metric follows from the requested size: at size 16 the height and ascent are 16, the
    // descent 0, and the x-height and ch width 8. The line therefore lies wholly above the
    // baseline.
    const float s = description.size;
    vireolay::FontEntry entry;
    entry.font = 1;
    entry.has_metrics = true;
    entry.metrics.font_size = s;
    entry.metrics.height = s;
    entry.metrics.ascent = s;
    entry.metrics.descent = 0;
    entry.metrics.x_height = s * 0.5f;
    entry.metrics.ch_width = s * 0.5f;
    entry.metrics.draw_spaces = 1;
    return entry;
}

std::string default_font_family(const void*) {
    return std::string(kDefaultFontFamily);
}

// The cast is unchecked: the table below may only be paired with a self pointer to a
// PlainViewportContainer.
const PlainViewportContainer& plain(const void* self) {
    return *static_cast<const PlainViewportContainer*>(self);
}

}  // namespace

const vireolay::DocumentContainerOps PlainViewportContainer::kOps = [] {
    // Value-initialised first, so an operation that is not assigned below holds the struct's
    // default instead of an indeterminate value.
    vireolay::DocumentContainerOps ops{};
    ops.media_features = [](const void* self) { return media_features_of(plain(self).viewport); };
    ops.viewport = [](const void* self) { return viewport_rect_of(plain(self).viewport); };
    ops.create_font = [](void*, const vireolay::FontDescription& d) { return fixed_font(d); };
    ops.default_font_name = default_font_family;
    return ops;
}();

// --- The drawing container's small operations -----------------------------

DrawingContainer::DrawingContainer() {
    display.set_name("document::DrawingContainer: display state");
    images.set_name("document::DrawingContainer: image registry");
    image_counts.set_name("document::DrawingContainer: image counts");
    canvas_list.set_name("document::DrawingContainer: canvas list");
    image_diagnostics.set_name("document::DrawingContainer: image diagnostics");
    kept_opacity.set_name("document::DrawingContainer: kept-opacity ids");
    element_colors.set_name("document::DrawingContainer: element colours");
    hit_text.set_name("document::DrawingContainer: hit text");
    fonts.set_name("document::DrawingContainer: font state");
    text_runs.set_name("document::DrawingContainer: text runs");
    pending_texts.set_name("document::DrawingContainer: pending texts");
}

// The body of a destructor runs before the members are destroyed, so the font state still exists
// while the fonts are released.
DrawingContainer::~DrawingContainer() {
    release_all_fonts();
}

// Runs recorded earlier may hold blurred shadows, filters and partial opacities that reduced
// painting leaves out, and a replay would bring them back. The cache is therefore emptied, and its
// record total goes to zero with it, since draw_cached evicts by that total.
void DrawingContainer::reduce_paint() {
    paint_reduced = 1;
    auto state = display.borrow_mut();
    state->replay_cache.clear();
    state->cached_record_total = 0;
}

// Returns false to refuse a declaration. Only single-component values are examined, and nothing is
// refused while user_agent_mode is set, so the engine's own styles may use the values refused
// here.
bool DrawingContainer::filter_declaration(
    std::string_view name, const std::vector<vireolay::ComponentValue>& value) const {
    if (value.size() != 1 || user_agent_mode != 0) return true;
    // Stays empty for a value that is not an identifier, and so matches none of the names below.
    // Lower-casing makes "Sticky" and "sticky" equal; the property name is compared exactly as it
    // arrives.
    std::string ident;
    if (value[0].kind == vireolay::css_kind::kIdent) {
        ident = value[0].text;
        for (char& c : ident) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (name == "display" && (ident == "list-item" || ident == "inline-text")) return false;
    if (name == "position" && ident == "sticky") return false;
    return true;
}

vireolay::ImageSize DrawingContainer::image_size(std::string_view url) const {
    auto registry = images.borrow();
    const auto it = registry->find(until_nul(url));
    // An image that is not registered reports a default ImageSize instead of an error. The lookup
    // adds no entry.
    if (it == registry->end()) return {};
    return {it->second.width, it->second.height};
}

// --- Display records -------------------------------------------------------

void DrawingContainer::push_record(DisplayRecord record) {
    // The borrow is a temporary that ends with this statement, which lets draw_with_filters run
    // its content between two calls.
    display.borrow_mut()->list.push_back(std::move(record));
}

// Draws content through a cache keyed by `key`. A hit appends copies of the recorded run between a
// transform pair; a miss runs content, then stores what it appended if it is short enough. Returns
// false, without running content, when drawing is suppressed or the rectangle is empty.
bool DrawingContainer::draw_cached(uint64_t key, const Rect& rect, DrawCallback content) {
    if (drawing_suppressed != 0) return false;
    // Written as a negated comparison so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(rect.width > 0) || !(rect.height > 0)) return false;
    DisplayRecord push(DisplayRecordKind::PushTransform);
    push.rect = rect;
    size_t start = 0;
    {
        auto state = display.borrow_mut();
        ++state->use_counter;
        const auto hit = state->replay_cache.find(key);
        if (hit != state->replay_cache.end()) {
            ReplayEntry& entry = hit->second;
            // Cached records keep the coordinates they were recorded at, so the pair carries the
            // old origin and a translation by the difference. A run recorded at (10, 20) and
            // replayed at (10, 120) gets the offsets 0 and 100.
            push.rect.x = entry.origin_x;
            push.rect.y = entry.origin_y;
            push.transform[4] = rect.x - entry.origin_x;
            push.transform[5] = rect.y - entry.origin_y;
            // The counter serves as a clock for eviction: a larger last_use means a more recent
            // use.
            entry.last_use = state->use_counter;
            state->list.push_back(std::move(push));
            state->list.insert(state->list.end(), entry.records.begin(), entry.records.end());
            state->list.emplace_back(DisplayRecordKind::PopTransform);
            return true;
        }
        // A miss takes its tick back, so the counter advances only when an entry is replayed or
        // stored.
        --state->use_counter;
        state->list.push_back(std::move(push));
        // Taken after the PushTransform, so the stored run leaves out the enclosing pair, which a
        // replay supplies anew with its own offset. The block ends here to release the state
        // before content draws into it.
        start = state->list.size();
    }
    content();
    auto state = display.borrow_mut();
    // Counts everything content appended, including runs that nested draw_cached calls replayed or
    // recorded.
    const size_t count = state->list.size() - std::min(start, state->list.size());
    // A longer run has been drawn all the same; it is just not kept, and content will run again
    // next time.
    if (count <= kReplayMaxRun) {
        auto& cache = state->replay_cache;
        // Evicts the least recently used entry until both bounds hold. With a total of 45000
        // records and a run of 6000, 51000 exceeds 50000, so entries go until the sum fits. The
        // loop ends at the latest with an empty cache, where any run admitted above fits.
        while (!cache.empty() && (cache.size() >= kReplayMaxEntries ||
                                  state->cached_record_total + count > kReplayMaxTotal)) {
            auto oldest = cache.begin();
            // A linear scan is enough, as the cache holds at most kReplayMaxEntries entries.
            for (auto it = cache.begin(); it != cache.end(); ++it) {
                if (it->second.last_use < oldest->second.last_use) oldest = it;
            }
            state->cached_record_total -= static_cast<uint32_t>(oldest->second.records.size());
            cache.erase(oldest);
        }
        // Stamped after content has run, so an enclosing run counts as more recent than the runs
        // nested in it.
        ++state->use_counter;
        ReplayEntry entry{key, state->use_counter,
                          clone_records(std::span<const DisplayRecord>(state->list).subspan(start)),
                          rect.x, rect.y};
        // The key was absent before content ran, but a nested call with the same key may have
        // stored it since. The replaced run's records must leave the total before the new count is
        // added below, or the total would drift upwards.
        const auto same = cache.find(key);
        if (same != cache.end()) {
            state->cached_record_total -= static_cast<uint32_t>(same->second.records.size());
            same->second = std::move(entry);
        } else {
            cache.emplace(key, std::move(entry));
        }
        state->cached_record_total += static_cast<uint32_t>(count);
    }
    // Closes the pair opened before content, whether or not the run was stored.
    state->list.emplace_back(DisplayRecordKind::PopTransform);
    return true;
}

// --- Clips, transforms, shadows, filters and SVG shapes --------------------

namespace {

std::vector<GradientStop> stops_of(std::span<const vireolay::GradientStopArg> stops) {
    std::vector<GradientStop> out;
    out.reserve(stops.size());
    for (const auto& s : stops) out.push_back(stop_of(s));
    return out;
}

// An absent length, a calc() without an expression and a calc() whose result is infinite or NaN
// all give 0, so no such value reaches a filter step. Any other unit returns its number
// unconverted.
float length_of(const vireolay::LengthArg& length) {
    if (length.absent != 0) return 0;
    if (length.unit == static_cast<uint32_t>(vireolay::css_unit::kCalc)) {
        if (length.expression == nullptr) return 0;
        const float v = vireolay::css_length::evaluate(*length.expression, nullptr, 0);
        return std::isfinite(v) ? v : 0;
    }
    return length.value;
}

}  // namespace

// Records the clip twice: in the list for drawing, and on clip_stack so that resume_clips can open
// it again later. The copy has to come first, because the second push moves the record away.
void DrawingContainer::open_clip(DisplayRecord clip) {
    auto state = display.borrow_mut();
    state->clip_stack.push_back(clip);
    state->list.push_back(std::move(clip));
}

void DrawingContainer::push_clip(const Rect& rect, const CornerRadii& radii) {
    // drawing_suppressed must have the same value at a push and at its matching pop; otherwise one
    // half of the pair would be missing from the list and the stack.
    if (drawing_suppressed != 0) return;
    DisplayRecord clip(DisplayRecordKind::PushClip);
    clip.rect = rect;
    clip.radii = radii;
    open_clip(std::move(clip));
}

void DrawingContainer::push_clip_path(const vireolay::ShapePath& path) {
    if (drawing_suppressed != 0) return;
    PathShape shape = PathShape::from_path(path.verbs, path.points);
    // Set before the shape goes into its shared const handle, since the record and its copy on
    // clip_stack then share that one shape.
    shape.fill_rule = path.fill_rule;
    DisplayRecord clip(DisplayRecordKind::PushClip);
    clip.rect = path_shape::bounds_of(path.points);
    clip.shape = std::make_shared<const PathShape>(std::move(shape));
    open_clip(std::move(clip));
}

void DrawingContainer::pop_clip() {
    if (drawing_suppressed != 0) return;
    auto state = display.borrow_mut();
    // Calling pop_back on an empty vector is undefined, hence the test.
    if (!state->clip_stack.empty()) state->clip_stack.pop_back();
    state->list.emplace_back(DisplayRecordKind::PopClip);
}

// Lets content be drawn outside all open clips. With two clips open it appends two PopClip records
// and puts both clips aside; clips opened afterwards start a fresh stack.
void DrawingContainer::suspend_clips() {
    if (drawing_suppressed != 0) return;
    auto state = display.borrow_mut();
    for (size_t i = 0; i < state->clip_stack.size(); ++i) {
        state->list.emplace_back(DisplayRecordKind::PopClip);
    }
    // An empty stack is kept as well, so that nested suspend and resume calls stay matched one to
    // one.
    state->kept_clip_stacks.push_back(std::exchange(state->clip_stack, {}));
}

// Undoes the most recent suspend_clips. If clips A and B were put aside and C has been opened
// since, the list receives a PopClip for C, then the PushClip records of A and B, oldest first,
// which restores the original nesting.
void DrawingContainer::resume_clips() {
    if (drawing_suppressed != 0) return;
    auto state = display.borrow_mut();
    if (state->kept_clip_stacks.empty()) return;
    // Moved out before pop_back destroys the element it came from.
    std::vector<DisplayRecord> kept = std::move(state->kept_clip_stacks.back());
    state->kept_clip_stacks.pop_back();
    for (size_t i = 0; i < state->clip_stack.size(); ++i) {
        state->list.emplace_back(DisplayRecordKind::PopClip);
    }
    state->clip_stack = std::move(kept);
    // The list needs records of its own, because clip_stack must keep its copies for a later
    // suspend and resume. The clones are then moved, so the text and stops are copied only once.
    std::vector<DisplayRecord> again = clone_records(state->clip_stack);
    state->list.insert(state->list.end(), std::make_move_iterator(again.begin()),
                       std::make_move_iterator(again.end()));
}

void DrawingContainer::draw_box_shadow(const Rect& box, const CornerRadii& radii,
                                       const vireolay::BoxShadowPaint& shadow) {
    if (drawing_suppressed != 0) return;
    // A fully transparent shadow would leave no mark. Reduced painting also drops blurred shadows,
    // but a shadow with a blur of 0 is still recorded.
    if (shadow.color.alpha == 0) return;
    if (paint_reduced == 1 && shadow.blur > 0) return;
    DisplayRecord record(DisplayRecordKind::BoxShadow);
    record.rect = box;
    record.radii = radii;
    record.color = rgba_of(shadow.color);
    // The order within geometry is part of the record's meaning: horizontal offset, vertical
    // offset, blur, spread.
    record.geometry = {shadow.offset_x, shadow.offset_y, shadow.blur, shadow.spread};
    record.inset = shadow.inset != 0 ? 1 : 0;
    push_record(std::move(record));
}

// Reads nothing but its arguments, so it answers even while drawing is suppressed.
bool DrawingContainer::point_in_path(const vireolay::ShapePath& path, float x, float y) const {
    return canvas::path_contains_point(path.verbs, path.points, path.fill_rule, x, y);
}

// The record carries the group's own matrix, as records nest in the list. The composed matrix goes
// only onto transform_stack, where it serves the backface test and later nested groups.
void DrawingContainer::push_transform(const vireolay::TransformGroup& group) {
    if (drawing_suppressed != 0) return;
    DisplayRecord record(DisplayRecordKind::PushTransform);
    record.rect = group.bounds;
    record.transform = group.matrix;
    record.opacity = group.opacity;
    // Reduced painting avoids partial opacity: a group at 0.5 is drawn at 1 unless its id is among
    // the kept ones. A group at 0 is hidden instead, since raising it to 1 would reveal it.
    if (paint_reduced == 1 && group.opacity < 1) {
        if (group.opacity <= 0) {
            record.hidden = 1;
        } else {
            const bool kept = group.has_id != 0 && kept_opacity.borrow()->contains(group.id);
            if (!kept) record.opacity = 1;
        }
    }
    auto state = display.borrow_mut();
    const Matrix t = state->transform_stack.empty() ? kIdentity : state->transform_stack.back();
    const Matrix& l = group.matrix;
    // The product applies the group's matrix first and the enclosing one second. With an enclosing
    // shift of 10 along x and a group scale of 2, the point x = 5 goes to 10 and then to 20; here
    // m[0] is 2 and m[4] is 10.
    const Matrix m{t[0] * l[0] + t[2] * l[1],        t[1] * l[0] + t[3] * l[1],
                   t[0] * l[2] + t[2] * l[3],        t[1] * l[2] + t[3] * l[3],
                   t[0] * l[4] + t[2] * l[5] + t[4], t[1] * l[4] + t[3] * l[5] + t[5]};
    // A negative determinant means the plane is mirrored, so its back is showing. The composed
    // matrix is tested because two flips cancel: -1 times -1 gives 1, and the group stays visible.
    if (group.backface_hidden != 0 && m[0] * m[3] - m[1] * m[2] < 0) record.hidden = 1;
    // Pushed for hidden groups too, so that each pop_transform removes the matrix of its own
    // group.
    state->transform_stack.push_back(m);
    state->list.push_back(std::move(record));
}

// Serves groups opened by push_transform. The pair that draw_cached writes never enters
// transform_stack, which is why that method appends its own PopTransform.
void DrawingContainer::pop_transform() {
    if (drawing_suppressed != 0) return;
    auto state = display.borrow_mut();
    if (!state->transform_stack.empty()) state->transform_stack.pop_back();
    state->list.emplace_back(DisplayRecordKind::PopTransform);
}

// Returns null for an empty filter list, which both callers take as nothing to apply. The finished
// chain is const and shared, so copying a record that refers to it stays cheap.
FilterChainHandle DrawingContainer::build_filter_chain(const vireolay::FilterArgs& args) {
    if (args.filters.empty()) return nullptr;
    bool has_current = false;
    Rgba current;
    if (args.uses_element_color != 0) {
        auto table = element_colors.borrow();
        const auto it = table->find(args.element_id);
        // An entry tagged kNoElementColor counts the same as a missing one; in both cases a drop
        // shadow falls back to the colour in its own arguments.
        if (it != table->end() && it->second.tag != kNoElementColor) {
            has_current = true;
            current = Rgba{it->second.r, it->second.g, it->second.b, it->second.a};
        }
    }
    FilterChain chain;
    chain.reserve(args.filters.size());
    for (const vireolay::FilterArg& f : args.filters) {
        FilterStep step;
        step.function = f.function;
        if (f.function >= 1 && f.function <= 8) {
            step.amount = f.amount;
        } else if (f.function == vireolay::filter_function::kDropShadow) {
            step.amount = length_of(f.blur);
            step.dx = length_of(f.dx);
            step.dy = length_of(f.dy);
            step.color = f.current_color != 0 && has_current ? current : rgba_of(f.color);
        } else {
            step.amount = length_of(f.blur);
        }
        // Mirrors the colour's alpha and so must follow the choice of colour. Steps other than
        // drop shadows keep the default colour and get 255.
        step.alpha = step.color.a;
        chain.push_back(step);
    }
    return std::make_shared<const FilterChain>(std::move(chain));
}

// Content runs exactly once on either path. Without a chain, because of reduced painting,
// suppressed drawing or an empty filter list, it is drawn plainly with no pair around it.
void DrawingContainer::draw_with_filters(const vireolay::FilterArgs& args, DrawCallback content) {
    FilterChainHandle chain;
    if (paint_reduced == 0 && drawing_suppressed == 0) chain = build_filter_chain(args);
    if (chain == nullptr) {
        content();
        return;
    }
    DisplayRecord push(DisplayRecordKind::PushFilter);
    push.rect = args.box;
    push.filters = std::move(chain);
    push_record(std::move(push));
    content();
    push_record(DisplayRecord(DisplayRecordKind::PopFilter));
}

void DrawingContainer::draw_backdrop_filter(const vireolay::FilterArgs& args) {
    // There is no content to run here, so skipping the effect can simply return. The record stands
    // alone and needs no closing one.
    if (paint_reduced != 0 || drawing_suppressed != 0) return;
    FilterChainHandle chain = build_filter_chain(args);
    if (chain == nullptr) return;
    DisplayRecord record(DisplayRecordKind::BackdropFilter);
    record.rect = args.backdrop_box;
    record.radii = args.backdrop_radii;
    record.filters = std::move(chain);
    push_record(std::move(record));
}

// Copies the whole path description into one immutable shape. The record's own rect and colour
// keep their defaults, so whatever draws it must take everything from the shape.
void DrawingContainer::draw_svg_shape(const vireolay::ShapePath& path) {
    if (drawing_suppressed != 0) return;
    if (!path.fill && !path.stroke) return;
    PathShape shape = PathShape::from_path(path.verbs, path.points);
    // The fill and stroke settings are copied even when one of the two is off; these flags alone
    // say which applies.
    shape.fill = path.fill ? 1 : 0;
    shape.fill_rule = path.fill_rule;
    shape.fill_color = rgba_of(path.fill_color);
    shape.fill_paint = path.fill_paint;
    shape.fill_geometry = path.fill_geometry;
    shape.fill_stops = stops_of(path.fill_stops);
    shape.stroke = path.stroke ? 1 : 0;
    shape.stroke_color = rgba_of(path.stroke_color);
    shape.stroke_width = path.stroke_width;
    shape.line_cap = path.line_cap;
    shape.line_join = path.line_join;
    shape.miter_limit = path.miter_limit;
    shape.dash = path.dash;
    shape.dash_offset = path.dash_offset;
    shape.stroke_paint = path.stroke_paint;
    shape.stroke_geometry = path.stroke_geometry;
    shape.stroke_stops = stops_of(path.stroke_stops);
    DisplayRecord record(DisplayRecordKind::Shape);
    record.shape = std::make_shared<const PathShape>(std::move(shape));
    push_record(std::move(record));
}

// Estimates what the attributes will cost: each name counts once, each value once per expected
// copy, with a separate factor for "style". For title="abcd" that is 5 + 4 * kTextCopies.
uint64_t DrawingContainer::attribute_bytes(const vireolay::AttributeMap& attributes) {
    uint64_t bytes = 0;
    for (const auto& [name, value] : attributes)
        bytes += name.size() + value.size() * (name == "style" ? kStyleTextCopies : kTextCopies);
    return bytes;
}

// Adds the bytes to the document's total, or refuses them and leaves the total unchanged. A
// refusal sticks: while memory_refused is set, even a charge that would fit is turned down.
bool DrawingContainer::charge_document(uint64_t bytes) {
    // The test subtracts instead of adding, so a huge size cannot wrap around, and comparing bytes
    // with the limit first keeps the subtraction from going below zero. With a limit of 100 and 90
    // used, 10 more passes (90 <= 90) and 11 does not (90 > 89).
    if (memory_refused == 0 && bytes <= kDocumentMemoryLimit &&
        document_bytes <= kDocumentMemoryLimit - bytes) {
        document_bytes += bytes;
        return true;
    }
    memory_refused = 1;
    return false;
}

// Replaces the previous text with an owned copy, cut at the first NUL, so the caller's view need
// not stay valid after the call.
void DrawingContainer::set_hit_text(std::string_view text) {
    *hit_text.borrow_mut() = std::string(until_nul(text));
}

// --- The table -------------------------------------------------------------

namespace {

// Two overloads, so that operations given a const self reach only const methods; the one
// exception, text_width, casts explicitly.
DrawingContainer& drawing(void* self) {
    return *static_cast<DrawingContainer*>(self);
}
const DrawingContainer& drawing(const void* self) {
    return *static_cast<const DrawingContainer*>(self);
}

}  // namespace

const vireolay::DocumentContainerOps DrawingContainer::kOps = [] {
    using vireolay::SurfaceHandle;
    vireolay::DocumentContainerOps ops{};
    ops.media_features = [](const void* self) { return drawing(self).media_features(); };
    // Switches user_agent_mode, which filter_declaration reads at each call, so the switch must be
    // set before the declarations it is meant for are checked.
    ops.set_trusted_styles = [](void* self, bool trusted) {
        drawing(self).user_agent_mode = trusted ? 1 : 0;
    };
    ops.allow_declaration = [](void* self, std::string_view name,
                               const std::vector<vireolay::ComponentValue>& value) {
        return drawing(self).filter_declaration(name, value);
    };
    ops.create_font = [](void* self, const vireolay::FontDescription& d) {
        return drawing(self).create_font(d);
    };
    ops.default_font_name = default_font_family;
    // The charge covers a fixed cost per element, the tag name and the attributes. The result
    // tells the engine whether the budget still had room.
    ops.admit_element = [](void* self, std::string& tag, bool, vireolay::AttributeMap& attributes) {
        return drawing(self).charge_document(DrawingContainer::kElementBytes + tag.size() +
                                             DrawingContainer::attribute_bytes(attributes));
    };
    // The layout engine's own split into words and white-space characters
    // (a line breaks only between its pieces, after a hyphen between letters
    // or beside an ideograph too), each piece charged; past the limit the
    // rest of the text is dropped.
    ops.split_text = [](void* self, std::string_view text, void* sink_context,
                        vireolay::TextPieceSink sink) {
        // Carries the container and the caller's sink through the single context pointer of
        // split_words. It lives in this stack frame, so it is valid only until the call returns.
        struct Charged {
            DrawingContainer* container;
            void* context;
            vireolay::TextPieceSink sink;
        } charged{&drawing(self), sink_context, sink};
        vireolay::split_words(
            text, &charged, [](void* context, std::string_view piece, bool space) {
                auto& c = *static_cast<Charged*>(context);
                // Even a very short piece costs kTextPieceBytes. Because a refusal sticks, a
                // shorter piece after a refused one is dropped too, so the text ends at one point
                // and has no gaps.
                if (c.container->charge_document(DrawingContainer::kTextPieceBytes +
                                                 piece.size() * DrawingContainer::kTextCopies))
                    c.sink(c.context, piece, space);
            });
    };
    ops.viewport = [](const void* self) { return drawing(self).viewport_rect(); };
    // Measuring fills the width caches: the container behind the table is
    // never const.
    ops.text_width = [](const void* self, std::string_view text, uint64_t font) {
        return const_cast<DrawingContainer&>(drawing(self)).text_width(text, font);
    };
    // Widths are measured ahead of each layout run, in batches.
    ops.defers_text_measurement = [](const void*) { return true; };
    ops.create_text_run = [](void* self, std::string_view text, uint64_t font) {
        return drawing(self).create_text_run(text, font);
    };
    ops.text_run_width = [](void* self, uint64_t run) { return drawing(self).text_run_width(run); };
    ops.text_run_break = [](void* self, uint64_t run, size_t start, float room) {
        return drawing(self).text_run_break(run, start, room);
    };
    ops.release_text_run = [](void* self, uint64_t run) { drawing(self).delete_text_run(run); };
    ops.image_size = [](const void* self, std::string_view url, std::string_view) {
        return drawing(self).image_size(url);
    };
    ops.transform_text = [](void*, std::string& text, uint32_t transform) {
        apply_text_transform(text, transform);
    };
    ops.load_image = [](void* self, std::string_view source, const std::string*, bool) {
        drawing(self).load_image(source);
    };
    // The surface handle is ignored here and in the drawing entries below, since everything goes
    // into the container's one display list.
    ops.paint_text = [](void* self, SurfaceHandle, std::string_view text, uint64_t font,
                        WebColor color, float x, float y, float width, float height,
                        std::span<const float> underline_drops) {
        drawing(self).paint_text(text, font, color, Rect{x, y, width, height}, underline_drops);
    };
    ops.paint_list_marker = [](void* self, SurfaceHandle, const vireolay::ListMarker& marker) {
        drawing(self).paint_list_marker(marker);
    };
    ops.draw_background_image = [](void* self, SurfaceHandle, const BackgroundPaint& layer,
                                   std::string_view url, std::string_view) {
        drawing(self).draw_background_image(layer, url);
    };
    ops.fill_background_color = [](void* self, SurfaceHandle, const BackgroundPaint& layer,
                                   WebColor color) {
        drawing(self).fill_background_color(layer, color);
    };
    // The three gradient entries share fill_gradient; the record kind passed along is what tells
    // them apart.
    ops.fill_linear_gradient = [](void* self, SurfaceHandle, const BackgroundPaint& layer,
                                  const vireolay::GradientArgs& g) {
        drawing(self).fill_gradient(DisplayRecordKind::LinearGradient, layer, g);
    };
    ops.fill_radial_gradient = [](void* self, SurfaceHandle, const BackgroundPaint& layer,
                                  const vireolay::GradientArgs& g) {
        drawing(self).fill_gradient(DisplayRecordKind::RadialGradient, layer, g);
    };
    ops.fill_conic_gradient = [](void* self, SurfaceHandle, const BackgroundPaint& layer,
                                 const vireolay::GradientArgs& g) {
        drawing(self).fill_gradient(DisplayRecordKind::ConicGradient, layer, g);
    };
    ops.draw_borders = [](void* self, SurfaceHandle, const BorderSet& borders, const Rect& box,
                          uint8_t) { drawing(self).draw_borders(borders, box); };
    ops.push_clip = [](void* self, const Rect& rect, const CornerRadii& radii) {
        drawing(self).push_clip(rect, radii);
    };
    ops.pop_clip = [](void* self) { drawing(self).pop_clip(); };
    ops.suspend_clips = [](void* self) { drawing(self).suspend_clips(); };
    ops.resume_clips = [](void* self) { drawing(self).resume_clips(); };
    ops.draw_box_shadow = [](void* self, SurfaceHandle, const Rect& box, const CornerRadii& radii,
                             const vireolay::BoxShadowPaint& shadow) {
        drawing(self).draw_box_shadow(box, radii, shadow);
    };
    ops.push_clip_path = [](void* self, const vireolay::ShapePath& path) {
        drawing(self).push_clip_path(path);
    };
    ops.point_in_path = [](const void* self, const vireolay::ShapePath& path, float x, float y) {
        return drawing(self).point_in_path(path, x, y);
    };
    ops.push_transform = [](void* self, const vireolay::TransformGroup& group) {
        drawing(self).push_transform(group);
    };
    ops.draw_with_filters = [](void* self, const vireolay::FilterArgs& args, DrawCallback content) {
        drawing(self).draw_with_filters(args, content);
    };
    ops.draw_backdrop_filter = [](void* self, const vireolay::FilterArgs& args) {
        drawing(self).draw_backdrop_filter(args);
    };
    ops.draw_svg_shape = [](void* self, SurfaceHandle, const vireolay::ShapePath& path) {
        drawing(self).draw_svg_shape(path);
    };
    ops.pop_transform = [](void* self) { drawing(self).pop_transform(); };
    // The result is passed back to the engine: false means that content was not run and nothing
    // was appended.
    ops.draw_cached = [](void* self, SurfaceHandle, uint64_t key, const Rect& rect,
                         DrawCallback content) {
        return drawing(self).draw_cached(key, rect, content);
    };
    ops.set_hit_text = [](void* self, std::string_view text) { drawing(self).set_hit_text(text); };
    return ops;
}();

}  // namespace document
