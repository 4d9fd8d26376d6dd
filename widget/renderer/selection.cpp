// Text for mouse selections: the runs of laid-out text, the caret under a
// point and the prefix widths it is found by.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "vireolay/document/text.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/css/css.h"
#include "widget/document/drawing_container.h"
#include "widget/renderer/element_query.h"
#include "widget/renderer/input.h"
#include "widget/renderer/renderer.h"

namespace renderer {

namespace {

using vireolay::Document;
using vireolay::Element;
using vireolay::ElementId;
using vireolay::ElementKind;

// A run longer than this many bytes is never measured piece by piece: widths and offsets are taken
// in proportion to the run's width. Both text_prefix_width and caret_at_point test the limit the
// same way, so a run of exactly 4096 bytes is still measured in both.
constexpr size_t kMeasuredTextLimit = 4096;

bool is_text(ElementKind kind) {
    return kind == ElementKind::Text || kind == ElementKind::Space;
}

bool never_rendered(ElementKind kind) {
    return kind == ElementKind::Script || kind == ElementKind::Style ||
           kind == ElementKind::Comment || kind == ElementKind::CData;
}

// Decides block numbers in walk: an element whose display is not listed here opens a new block.
bool inline_level(uint32_t display) {
    using namespace vireolay::display_value;
    return display == kInline || display == kInlineBlock || display == kInlineTable ||
           display == kInlineText || display == kInlineFlex || display == kInlineGrid;
}

// user-select from the element up: "text" only where a value of 1 is found
// before any other value that is not auto.
bool selectable_from(const Document& d, std::optional<ElementId> at) {
    for (; at; at = d.at(*at).parent) {
        const Element& e = d.at(*at);
        if (!vireolay::is_element_box(e.kind)) continue;
        if (e.style->user_select != 0) return e.style->user_select == 1;
    }
    // Every ancestor was auto, so text is selectable only where some element asks for it.
    return false;
}

// Turns the document into runs in document order. The order matters twice: add hands out byte
// offsets by it, and a selection is later compared by run index.
struct Collector {
    const Document& d;
    const vireolay::DocumentContainer* container;
    std::map<uint64_t, uint32_t> used;  // bytes of runs so far per node
    std::vector<SelectionRun> runs;

    // Gives the run its place in its node's byte space. Runs "ab" and "cde" of one node get starts
    // 0 and 2. Empty runs are dropped, so a collected run has at least one byte.
    void add(SelectionRun run) {
        if (run.text.empty()) return;
        uint32_t& at = used[run.node];
        run.start = at;
        at += static_cast<uint32_t>(run.text.size());
        runs.push_back(std::move(run));
    }

    // Makes one run per laid-out piece of a text element. The element must have a parent, which
    // walk checks first, because font and selectability come from there.
    void text_runs(const Element& e, uint64_t node, int32_t block) {
        const Element& parent = d.at(*e.parent);
        SelectionRun base;
        base.node = node;
        base.block = block;
        base.font = parent.style->font;
        base.selectable = selectable_from(d, e.parent);
        for (const vireolay::RenderItemId id : e.render_items) {
            // Ids can outlive their items, so each is tested before it is dereferenced.
            if (!vireolay::render_arena::is_live(d.render, id)) continue;
            const vireolay::RenderItem& item = vireolay::render_arena::get(d.render, id);
            const vireolay::Rect rect = vireolay::render_tree::document_rect(d, id, container);
            // An item with pieces is represented by them alone; the continue below keeps its whole
            // text from being added a second time.
            if (item.fragments && !item.fragments->fragments.empty()) {
                // Pieces sit beside the item in its parent's coordinates.
                const float ox = rect.x - item.pos.x;
                const float oy = rect.y - item.pos.y;
                for (const vireolay::RenderItemId piece_id : item.fragments->fragments) {
                    if (!vireolay::render_arena::is_live(d.render, piece_id)) continue;
                    const vireolay::RenderItem& piece =
                        vireolay::render_arena::get(d.render, piece_id);
                    SelectionRun run = base;
                    // An item at document x 120 with pos.x 20 gives an ox of 100, so a piece at
                    // pos.x 35 lands at 135.
                    run.x = ox + piece.pos.x;
                    run.y = oy + piece.pos.y;
                    run.width = piece.size.width;
                    run.height = piece.size.height;
                    // Without override text the run stays empty and add drops it.
                    if (piece.fragments && piece.fragments->use_override_text)
                        run.text = piece.fragments->override_text;
                    add(std::move(run));
                }
                continue;
            }
            SelectionRun run = base;
            run.x = rect.x;
            run.y = rect.y;
            run.width = rect.width;
            run.height = rect.height;
            std::string_view text = vireolay::text_element::measured_text(e);
            // Text ends at the first NUL. Without one, find returns npos and substr keeps
            // everything.
            text = text.substr(0, text.find('\0'));
            // A negative visible_length means no cut; zero leaves an empty run, which add drops.
            if (item.fragments && item.fragments->visible_length >= 0)
                text = text.substr(0, static_cast<size_t>(item.fragments->visible_length));
            run.text.assign(text);
            add(std::move(run));
        }
    }

    // Walks depth first with its own stack, so deep nesting does not use up the call stack. Each
    // entry carries the node id and block number its element inherits.
    void walk(ElementId root) {
        struct Entry {
            uint64_t node;
            ElementId element;
            int32_t block;
        };
        std::vector<Entry> stack{{0, root, 0}};
        int32_t blocks = 0;
        while (!stack.empty()) {
            // Copied, not referenced: the pop and the pushes below would leave a reference
            // dangling.
            const Entry entry = stack.back();
            stack.pop_back();
            const Element& e = d.at(entry.element);
            if (is_text(e.kind)) {
                if (e.parent) text_runs(e, entry.node, entry.block);
                continue;
            }
            if (never_rendered(e.kind)) continue;
            if (e.style->display == vireolay::display_value::kNone) continue;
            uint64_t node = entry.node;
            // An element without the attribute keeps the id of its nearest ancestor that has one,
            // or 0 when there is none. Its text then shares that ancestor's byte offsets.
            if (const auto it = e.attributes.find(std::string(kNodeIdAttribute));
                it != e.attributes.end())
                node = static_cast<uint64_t>(parse_html_integer(
                    std::string_view(it->second).substr(0, it->second.find('\0'))));
            int32_t block = entry.block;
            // Numbers only rise, but text after a nested block goes back to its parent's: text,
            // div, text inside block 1 gives 1, 2, 1.
            if (!inline_level(e.style->display)) block = ++blocks;
            if (e.kind == ElementKind::Break) {
                SelectionRun run;
                run.node = node;
                run.block = block;
                // One byte long, so a break takes up one offset in its node like any character.
                run.text = "\n";
                run.line_break = true;
                run.selectable = selectable_from(d, entry.element);
                add(std::move(run));
            }
            // Pushed in reverse so that the first child is popped first, which gives document
            // order.
            for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
                stack.push_back({node, *it, block});
        }
    }
};

// The matrix that maps a point first by m, then by t.
document::Matrix compose_matrix(const document::Matrix& t, const document::Matrix& m) {
    // A point (x, y) maps to (m[0]x + m[2]y + m[4], m[1]x + m[3]y + m[5]). With t scaling by 2 and
    // m moving x by 10, x = 1 goes to 11 and then 22; the product holds scale 2 and offset 20.
    return {t[0] * m[0] + t[2] * m[1],        t[1] * m[0] + t[3] * m[1],
            t[0] * m[2] + t[2] * m[3],        t[1] * m[2] + t[3] * m[3],
            t[0] * m[4] + t[2] * m[5] + t[4], t[1] * m[4] + t[3] * m[5] + t[5]};
}

// The point in a run's own coordinates: through the inverse of the
// transform it was drawn under, combined with its layer's current
// transform. None when that transform cannot be inverted.
struct RunPlacement {
    Renderer& r;
    double now;
    std::map<int64_t, std::optional<document::Matrix>> layers;  // looked up once per call

    std::optional<document::Matrix> layer_transform(int64_t layer) {
        // A failed lookup is stored too, as an empty optional, so the service is asked at most
        // once per layer.
        const auto [it, fresh] = layers.try_emplace(layer);
        if (fresh && r.services().find_node)
            if (const std::optional<Composited> c = r.services().find_node(r, now, layer)) {
                const float* m = c->transform.m;
                it->second = document::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
            }
        return it->second;
    }

    std::optional<std::pair<double, double>> map(const SelectionRun& run, double x, double y) {
        // A run not matched to a drawn record is compared in plain layout coordinates.
        if (!run.drawn) return std::make_pair(x, y);
        document::Matrix m = run.transform;
        // The run's transform is applied first and the layer's outside it; when the layer has
        // none, the run's own is used alone.
        if (run.layer != 0)
            if (const std::optional<document::Matrix> outer = layer_transform(run.layer))
                m = compose_matrix(*outer, m);
        if (m == document::kIdentity) return std::make_pair(x, y);
        const double det = double(m[0]) * m[3] - double(m[1]) * m[2];
        // A scale of 0, for instance, flattens the plane, so no single point in the run
        // corresponds to (x, y).
        if (det == 0 || !std::isfinite(det)) return std::nullopt;
        const double dx = x - m[4];
        const double dy = y - m[5];
        // The 2x2 inverse applied after taking off the translation. For scale 2 and offset (10,
        // 0), point (30, 8) gives dx 20, dy 8, det 4 and so (10, 4).
        return std::make_pair((m[3] * dx - m[2] * dy) / det, (m[0] * dy - m[1] * dx) / det);
    }
};

// True where a UTF-8 character starts, or at the end; bytes of the form 10xxxxxx continue a
// character. In "é" (C3 A9) offsets 0 and 2 are boundaries and 1 is not. The offset must not
// exceed the size.
bool is_boundary(std::string_view text, size_t at) {
    return at == text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

// Returns the cached runs, rebuilding them when one of the three layout counters has moved. The
// reference points into r.input, so a later rebuild replaces what it shows.
const std::vector<SelectionRun>& selection_runs(Renderer& r) {
    InputState& in = r.input;
    const uint64_t key[3] = {r.layout.layout_count, r.layout.state.documents_built,
                             r.layout.document_layout_generation};
    if (in.runs_valid && std::equal(std::begin(key), std::end(key), std::begin(in.runs_key)))
        return in.runs;
    // Stored before the document is looked at, so the empty result for an unloaded document is
    // cached as well.
    std::copy(std::begin(key), std::end(key), std::begin(in.runs_key));
    in.runs_valid = true;
    std::vector<SelectionRun> old = std::move(in.runs);
    // A moved-from vector has no guaranteed contents; the early return below needs it to be empty.
    in.runs.clear();
    Document* d = r.layout.loaded() ? r.layout.document() : nullptr;
    if (d == nullptr || !d->root) return in.runs;
    Collector c{*d, &r.layout.container_handle, {}, {}};
    c.walk(*d->root);
    // Runs equal to the old ones keep their measured prefixes, and where
    // they were drawn until the next drawing says otherwise.
    if (c.runs.size() == old.size())
        for (size_t i = 0; i < old.size(); ++i) {
            SelectionRun& now = c.runs[i];
            SelectionRun& was = old[i];
            // Compared by index, on what the measured widths and the drawn position depend on.
            // Block and selectable are left out, and the new run keeps its own values for them.
            if (now.node != was.node || now.start != was.start || now.font != was.font ||
                now.text != was.text || now.x != was.x || now.y != was.y ||
                now.width != was.width || now.height != was.height)
                continue;
            now.drawn = was.drawn;
            now.transform = was.transform;
            now.layer = was.layer;
            now.width_cache = std::move(was.width_cache);
        }
    in.runs = std::move(c.runs);
    return in.runs;
}

// Width of the run's first n bytes. The ends are not measured: 0 gives 0 and the full length gives
// the laid-out width, so a fully covered run matches its box.
float text_prefix_width(Renderer& r, const SelectionRun& run, size_t n) {
    if (n == 0 || run.line_break) return 0;
    if (n >= run.text.size()) return run.width;
    // In proportion to bytes: 2048 of 8192 bytes in a run 1000 wide gives 250.
    if (run.text.size() > kMeasuredTextLimit)
        return static_cast<float>(n) * run.width / static_cast<float>(run.text.size());
    // The cache fills through a const run, and selection_runs carries it over to an equal run
    // after a rebuild.
    const auto [cached, fresh] = run.width_cache.try_emplace(static_cast<uint32_t>(n), 0.0f);
    if (!fresh) return cached->second;
    std::string_view prefix = std::string_view(run.text).substr(0, n);
    prefix = prefix.substr(0, prefix.find('\0'));
    cached->second = r.layout.container.text_width(prefix, run.font);
    return cached->second;
}

// Picks the run nearest to the point, each measured in its own coordinates, then the character
// boundary in it nearest to the point. The result counts bytes from the start of the node, not of
// the run.
std::optional<CaretPosition> caret_at_point(Renderer& r, double x, double y) {
    const std::vector<SelectionRun>& runs = selection_runs(r);
    // The time is read once, so all runs are placed at the same moment of a moving layer.
    RunPlacement placement{r, r.now_seconds(), {}};
    const SelectionRun* best = nullptr;
    double best_x = 0;
    double best_v = 0;
    double best_h = 0;
    // Distance from p to the span from a to a + size, both ends included: for 10 to 30, p = 5 and
    // p = 35 both give 5.
    const auto distance = [](double p, double a, double size) {
        if (p >= a && p <= a + size) return 0.0;
        return p < a ? a - p : p - (a + size);
    };
    for (const SelectionRun& run : runs) {
        if (run.line_break) continue;
        const std::optional<std::pair<double, double>> at = placement.map(run, x, y);
        if (!at) continue;
        const double v = distance(at->second, run.y, run.height);
        const double h = distance(at->first, run.x, run.width);
        // Vertical distance decides first: a run on the pointer's line but far to the side beats
        // one a pixel above it. On a full tie the earlier run stays.
        if (best == nullptr || v < best_v || (v == best_v && h < best_h)) {
            best = &run;
            best_x = at->first;
            best_v = v;
            best_h = h;
        }
    }
    if (best == nullptr) return std::nullopt;
    const SelectionRun& run = *best;
    // Negative left of the run; the search then stops at its first boundary.
    const double local = best_x - run.x;
    const std::string_view text = run.text;
    size_t offset = 0;
    if (text.size() <= kMeasuredTextLimit) {
        // Never empty, since the end of the text counts as a boundary.
        std::vector<size_t> bounds;
        for (size_t i = 0; i <= text.size(); ++i)
            if (is_boundary(text, i)) bounds.push_back(i);
        // The first boundary whose prefix reaches the point.
        size_t lo = 0;
        size_t hi = bounds.size();
        // Halving the range relies on prefix widths not shrinking as the prefix grows.
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (text_prefix_width(r, run, bounds[mid]) >= local)
                hi = mid;
            else
                lo = mid + 1;
        }
        // Right of the whole run the search ends one past the last boundary, which becomes the end
        // of the text.
        const size_t found = std::min(lo, bounds.size() - 1);
        offset = bounds[found];
        if (found > 0) {
            const double at = text_prefix_width(r, run, bounds[found]);
            const double before = text_prefix_width(r, run, bounds[found - 1]);
            // The nearer side wins and a tie goes left. Between widths 10 and 18, a point at 13
            // takes the left boundary (3 against 5) and one at 15 the right.
            if (local - before <= at - local) offset = bounds[found - 1];
        }
    } else {
        double fraction = run.width > 0 ? local / run.width : 0;
        // NaN is replaced first because clamp would let it through, and llround has no defined
        // result for it.
        fraction = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
        // Rounding can land inside a character, so the loop below steps back to its first byte.
        offset = static_cast<size_t>(std::llround(static_cast<double>(text.size()) * fraction));
        while (offset > 0 && offset < text.size() && !is_boundary(text, offset)) --offset;
    }
    return CaretPosition{run.node, run.start + static_cast<uint32_t>(offset)};
}

// Copies the runs in document order, line breaks included as fragments of their own.
std::vector<TextFragment> text_fragments(Renderer& r) {
    std::vector<TextFragment> out;
    for (const SelectionRun& run : selection_runs(r)) {
        TextFragment f;
        f.block_id = static_cast<uint32_t>(run.block);
        f.y = run.y;
        f.h = run.height;
        f.text = run.text;
        f.selectable = run.selectable;
        f.node_id = run.node;
        f.node_offset = run.start;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace renderer

namespace renderer {

namespace {

// The default highlight: rgb(51, 144, 236) at 30 %.
constexpr document::Rgba kHighlight{51, 144, 236, 255};
// Positions less than this apart count as the same place when drawn text is matched to runs.
constexpr float kMatchSlack = 0.05f;

// The whole-pixel row used as a map key: 12.7 gives 12 and -0.3 gives -1. The clamp keeps the cast
// within int32_t.
int32_t line_key(float y) {
    if (!std::isfinite(y)) return 0;
    const double clamped = std::clamp(static_cast<double>(y), -1e9, 1e9);
    return static_cast<int32_t>(std::floor(clamped));
}

document::Rgba highlight_colour(const Renderer& r) {
    document::Rgba c = kHighlight;
    for (const auto& [name, value] : r.shadow.root_variables()) {
        if (name != "--mv-theme-link-color") continue;
        if (const std::optional<css::RgbaColor> parsed = css::parse_color(value))
            c = document::Rgba{parsed->r, parsed->g, parsed->b, parsed->a};
    }
    // Scales the colour's own alpha, so 200 becomes 60 and a translucent theme colour gets fainter
    // still.
    c.a = static_cast<uint8_t>(std::lround(static_cast<double>(c.a) * 0.3));
    return c;
}

// The selection as run indexes and offsets, start before end.
struct RunRange {
    // Run indexes are inclusive; start and end are bytes within their run, with end exclusive.
    size_t first = 0;
    uint32_t start = 0;
    size_t last = 0;
    uint32_t end = 0;
};

// Finds the run holding a caret. Where two runs of a node meet, the later one wins: with "ab" at 0
// and "cde" at 2, offset 2 is the second run's byte 0, while offset 5 falls back to its end, byte
// 3.
std::optional<std::pair<size_t, uint32_t>> locate(const std::vector<SelectionRun>& runs,
                                                  const CaretPosition& at) {
    std::optional<std::pair<size_t, uint32_t>> ending;
    for (size_t i = 0; i < runs.size(); ++i) {
        const SelectionRun& run = runs[i];
        if (run.node != at.node) continue;
        const uint64_t end = uint64_t(run.start) + run.text.size();
        if (at.offset >= run.start && at.offset < end) return std::pair{i, at.offset - run.start};
        if (at.offset == end) ending = std::pair{i, at.offset - run.start};
    }
    return ending;
}

std::optional<RunRange> run_range(const std::vector<SelectionRun>& runs,
                                  const TextSelection& selection) {
    if (selection.anchor == selection.focus || runs.empty()) return std::nullopt;
    std::optional<std::pair<size_t, uint32_t>> a = locate(runs, selection.anchor);
    std::optional<std::pair<size_t, uint32_t>> b = locate(runs, selection.focus);
    // An end whose node or offset is no longer in the runs leaves nothing to highlight.
    if (!a || !b) return std::nullopt;
    // Pairs compare by run, then by offset, so a backward drag gives the same range as a forward
    // one.
    if (*b < *a) std::swap(a, b);
    return RunRange{a->first, a->second, b->first, b->second};
}

}  // namespace

bool any_user_select_text(Renderer& r) {
    Document* d = r.layout.loaded() ? r.layout.document() : nullptr;
    if (d == nullptr || !d->root) return false;
    std::vector<ElementId> stack{*d->root};
    while (!stack.empty()) {
        // The reference is into the document, so popping the stack does not affect it.
        const Element& e = d->at(stack.back());
        stack.pop_back();
        if (is_text(e.kind) || !vireolay::is_element_box(e.kind)) continue;
        if (e.style->display == vireolay::display_value::kNone) continue;
        if (e.style->user_select == 1) return true;
        stack.insert(stack.end(), e.children.begin(), e.children.end());
    }
    return false;
}

// Walks the display list once for two ends: it notes on each matched run where it was drawn, for
// caret_at_point, and puts fills behind the selected text. The first happens even without a
// selection; the list is rewritten only with one.
void draw_selection_highlight(Renderer& r, std::vector<document::DisplayRecord>& list, bool show,
                              int64_t layer) {
    if (!r.frame.links_present) return;
    selection_runs(r);
    std::vector<SelectionRun>& runs = r.input.runs;
    std::map<int32_t, std::vector<size_t>> lines;
    // Runs that are not selectable stay out of the map, so they are neither marked as drawn nor
    // highlighted.
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].selectable && !runs[i].line_break) lines[line_key(runs[i].y)].push_back(i);
    if (lines.empty()) return;
    const bool selecting = show && r.input.selection.anchor != r.input.selection.focus;
    RunRange selected{};
    bool range = false;
    if (selecting)
        if (const std::optional<RunRange> found = run_range(runs, r.input.selection)) {
            selected = *found;
            range = true;
        }
    const document::Rgba colour = range ? highlight_colour(r) : document::Rgba{};
    // Each run is used once, so several texts at the same position go to successive runs.
    std::vector<bool> matched(runs.size(), false);
    std::vector<document::Matrix> transforms{document::kIdentity};
    std::vector<document::DisplayRecord> out;
    if (range) out.reserve(list.size() + 8);
    for (document::DisplayRecord& record : list) {
        if (record.kind == document::DisplayRecordKind::PushTransform) {
            transforms.push_back(compose_matrix(transforms.back(), record.transform));
        } else if (record.kind == document::DisplayRecordKind::PopTransform) {
            // The identity at the bottom is kept, so transforms.back() is valid even after an
            // extra pop.
            if (transforms.size() > 1) transforms.pop_back();
        } else if (record.kind == document::DisplayRecordKind::Text) {
            const float x = record.rect.x;
            const float y = record.rect.y;
            std::optional<size_t> hit;
            // The slack can cross a row: for y = 12.02 rows 11 and 12 are searched, which finds a
            // run at 11.99.
            for (int32_t key = line_key(y - kMatchSlack); key <= line_key(y + kMatchSlack) && !hit;
                 ++key) {
                const auto line = lines.find(key);
                if (line == lines.end()) continue;
                for (const size_t i : line->second) {
                    if (matched[i] || std::fabs(runs[i].x - x) >= kMatchSlack ||
                        std::fabs(runs[i].y - y) >= kMatchSlack)
                        continue;
                    hit = i;
                    break;
                }
            }
            if (hit) {
                matched[*hit] = true;
                SelectionRun& run = runs[*hit];
                run.drawn = true;
                run.transform = transforms.back();
                run.layer = layer;
            }
            if (hit && range && *hit >= selected.first && *hit <= selected.last) {
                const SelectionRun& run = runs[*hit];
                // Only the first and last runs are cut; those between are covered whole.
                const size_t from = *hit == selected.first ? selected.start : 0;
                const size_t to = *hit == selected.last ? selected.end : run.text.size();
                if (from < to) {
                    const float x0 = text_prefix_width(r, run, from);
                    const float x1 = text_prefix_width(r, run, to);
                    if (x0 < x1) {
                        document::DisplayRecord fill(document::DisplayRecordKind::FillRect);
                        fill.rect = {x + x0, y, x1 - x0, run.height};
                        fill.color = colour;
                        // Pushed before its text record, so the text is painted over the fill.
                        out.push_back(std::move(fill));
                    }
                }
            }
        }
        if (range) out.push_back(std::move(record));
    }
    if (range) list = std::move(out);
}

// Fills only empty slots, so a service set earlier stays in place.
void install_selection_services(Services& s) {
    if (!s.has_link_targets)
        s.has_link_targets = [](Renderer& r) { return any_user_select_text(r); };
    // Every composition finds the drawn runs afresh: a run that left the
    // frame no longer maps the caret through the transform it had.
    if (!s.clear_link_found)
        s.clear_link_found = [](Renderer& r) {
            // The transform and layer stay on the run, but RunPlacement::map ignores them until
            // drawn is set again.
            for (SelectionRun& run : r.input.runs) run.drawn = false;
        };
    if (!s.apply_link_pass)
        s.apply_link_pass = [](Renderer& r, std::vector<document::DisplayRecord>& list,
                               int64_t layer) { draw_selection_highlight(r, list, true, layer); };
}

}  // namespace renderer
