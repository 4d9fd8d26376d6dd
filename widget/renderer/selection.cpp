// Text for mouse selections: the runs of laid-out text, the caret under a
// point and the prefix widths it is found by.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "vireolay/document/text.h"
#include "vireolay/render_tree/render_tree.h"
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

constexpr size_t kMeasuredTextLimit = 4096;

bool is_text(ElementKind kind) { return kind == ElementKind::Text || kind == ElementKind::Space; }

bool never_rendered(ElementKind kind) {
    return kind == ElementKind::Script || kind == ElementKind::Style || kind == ElementKind::Comment ||
           kind == ElementKind::CData;
}

bool inline_level(uint32_t display) {
    using namespace vireolay::display_value;
    return display == kInline || display == kInlineBlock || display == kInlineTable || display == kInlineText ||
           display == kInlineFlex || display == kInlineGrid;
}

// user-select from the element up: "text" only where a value of 1 is found
// before any other value that is not auto.
bool selectable_from(const Document& d, std::optional<ElementId> at) {
    for (; at; at = d.at(*at).parent) {
        const Element& e = d.at(*at);
        if (!vireolay::is_element_box(e.kind)) continue;
        if (e.style.user_select != 0) return e.style.user_select == 1;
    }
    return false;
}

struct Collector {
    const Document& d;
    const vireolay::DocumentContainer* container;
    std::map<uint64_t, uint32_t> used;  // bytes of runs so far per node
    std::vector<SelectionRun> runs;

    void add(SelectionRun run) {
        if (run.text.empty()) return;
        uint32_t& at = used[run.node];
        run.start = at;
        at += static_cast<uint32_t>(run.text.size());
        runs.push_back(std::move(run));
    }

    void text_runs(const Element& e, uint64_t node, int32_t block) {
        const Element& parent = d.at(*e.parent);
        SelectionRun base;
        base.node = node;
        base.block = block;
        base.font = parent.style.font;
        base.selectable = selectable_from(d, e.parent);
        for (const vireolay::RenderItemId id : e.render_items) {
            if (!vireolay::render_arena::is_live(d.render, id)) continue;
            const vireolay::RenderItem& item = vireolay::render_arena::get(d.render, id);
            const vireolay::Rect rect = vireolay::render_item::document_rect(d, id, container);
            if (item.fragments && !item.fragments->fragments.empty()) {
                // Pieces sit beside the item in its parent's coordinates.
                const float ox = rect.x - item.pos.x;
                const float oy = rect.y - item.pos.y;
                for (const vireolay::RenderItemId piece_id : item.fragments->fragments) {
                    if (!vireolay::render_arena::is_live(d.render, piece_id)) continue;
                    const vireolay::RenderItem& piece = vireolay::render_arena::get(d.render, piece_id);
                    SelectionRun run = base;
                    run.x = ox + piece.pos.x;
                    run.y = oy + piece.pos.y;
                    run.width = piece.size.width;
                    run.height = piece.size.height;
                    if (piece.fragments && piece.fragments->use_override_text) run.text = piece.fragments->override_text;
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
            text = text.substr(0, text.find('\0'));
            if (item.fragments && item.fragments->visible_length >= 0)
                text = text.substr(0, static_cast<size_t>(item.fragments->visible_length));
            run.text.assign(text);
            add(std::move(run));
        }
    }

    void walk(ElementId root) {
        struct Entry {
            uint64_t node;
            ElementId element;
            int32_t block;
        };
        std::vector<Entry> stack{{0, root, 0}};
        int32_t blocks = 0;
        while (!stack.empty()) {
            const Entry entry = stack.back();
            stack.pop_back();
            const Element& e = d.at(entry.element);
            if (is_text(e.kind)) {
                if (e.parent) text_runs(e, entry.node, entry.block);
                continue;
            }
            if (never_rendered(e.kind)) continue;
            if (e.style.display == vireolay::display_value::kNone) continue;
            uint64_t node = entry.node;
            if (const auto it = e.attributes.find(std::string(kNodeIdAttribute)); it != e.attributes.end())
                node = static_cast<uint64_t>(parse_html_integer(std::string_view(it->second).substr(0, it->second.find('\0'))));
            int32_t block = entry.block;
            if (!inline_level(e.style.display)) block = ++blocks;
            if (e.kind == ElementKind::Break) {
                SelectionRun run;
                run.node = node;
                run.block = block;
                run.text = "\n";
                run.line_break = true;
                run.selectable = selectable_from(d, entry.element);
                add(std::move(run));
            }
            for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) stack.push_back({node, *it, block});
        }
    }
};

bool is_boundary(std::string_view text, size_t at) {
    return at == text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

const std::vector<SelectionRun>& selection_runs(Renderer& r) {
    InputState& in = r.input;
    const uint64_t key[3] = {r.layout.layout_count, r.layout.state.documents_built,
                             r.layout.document_layout_generation};
    if (in.runs_valid && std::equal(std::begin(key), std::end(key), std::begin(in.runs_key))) return in.runs;
    std::copy(std::begin(key), std::end(key), std::begin(in.runs_key));
    in.runs_valid = true;
    in.runs.clear();
    Document* d = r.layout.loaded() ? r.layout.document() : nullptr;
    if (d == nullptr || !d->root) return in.runs;
    Collector c{*d, &r.layout.container_handle, {}, {}};
    c.walk(*d->root);
    in.runs = std::move(c.runs);
    return in.runs;
}

float text_prefix_width(Renderer& r, const SelectionRun& run, size_t n) {
    if (n == 0 || run.line_break) return 0;
    if (n >= run.text.size()) return run.width;
    if (run.text.size() > kMeasuredTextLimit)
        return static_cast<float>(n) * run.width / static_cast<float>(run.text.size());
    std::string_view prefix = std::string_view(run.text).substr(0, n);
    prefix = prefix.substr(0, prefix.find('\0'));
    return r.layout.container.text_width(prefix, run.font);
}

std::optional<CaretPosition> caret_at_point(Renderer& r, double x, double y) {
    const std::vector<SelectionRun>& runs = selection_runs(r);
    const SelectionRun* best = nullptr;
    double best_v = 0;
    double best_h = 0;
    const auto distance = [](double p, double a, double size) {
        if (p >= a && p <= a + size) return 0.0;
        return p < a ? a - p : p - (a + size);
    };
    for (const SelectionRun& run : runs) {
        if (run.line_break) continue;
        const double v = distance(y, run.y, run.height);
        const double h = distance(x, run.x, run.width);
        if (best == nullptr || v < best_v || (v == best_v && h < best_h)) {
            best = &run;
            best_v = v;
            best_h = h;
        }
    }
    if (best == nullptr) return std::nullopt;
    const SelectionRun& run = *best;
    const double local = x - run.x;
    const std::string_view text = run.text;
    size_t offset = 0;
    if (text.size() <= kMeasuredTextLimit) {
        std::vector<size_t> bounds;
        for (size_t i = 0; i <= text.size(); ++i)
            if (is_boundary(text, i)) bounds.push_back(i);
        // The first boundary whose prefix reaches the point.
        size_t lo = 0;
        size_t hi = bounds.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (text_prefix_width(r, run, bounds[mid]) >= local)
                hi = mid;
            else
                lo = mid + 1;
        }
        const size_t found = std::min(lo, bounds.size() - 1);
        offset = bounds[found];
        if (found > 0) {
            const double at = text_prefix_width(r, run, bounds[found]);
            const double before = text_prefix_width(r, run, bounds[found - 1]);
            if (local - before <= at - local) offset = bounds[found - 1];
        }
    } else {
        double fraction = run.width > 0 ? local / run.width : 0;
        fraction = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
        offset = static_cast<size_t>(std::llround(static_cast<double>(text.size()) * fraction));
        while (offset > 0 && offset < text.size() && !is_boundary(text, offset)) --offset;
    }
    return CaretPosition{run.node, run.start + static_cast<uint32_t>(offset)};
}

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
