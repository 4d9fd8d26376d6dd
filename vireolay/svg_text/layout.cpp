// SVG text layout: the positioning contexts gathered depth-first over the
// text element and its tspans, whitespace collapsed across all their text
// children, runs placed at the pen and shifted by text-anchor.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/svg_text/svg_text.h"

namespace vireolay::el_svg {

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool is_svg_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Collapses white space over the text children of one layout, in order:
// inner runs become one space, leading and trailing white space of the
// whole text goes, and a space between two children opens the later one.
class SpaceCollapser {
  public:
    // The flags outlive the call, so one collapser must see the text children in document order,
    // though `out` may be a different string each time.
    void append(std::string_view text, std::string& out) {
        bool after_space = false;
        for (const char c : text) {
            if (is_svg_space(c)) {
                after_space = true;
                continue;
            }
            // After white space in this child, a space is written only if some character came
            // before it, which drops leading space. Otherwise the character opens the child or
            // follows another one, and `pending_` tells whether an earlier child ended in white
            // space: "A " and then "B" give "A" and " B".
            if (after_space ? emitted_ : pending_) emit(' ', out);
            emit(c, out);
            after_space = false;
        }
        // Trailing white space is only noted here; if no later child has a visible character, it
        // is never written.
        if (after_space) pending_ = emitted_;
    }

  private:
    void emit(char c, std::string& out) {
        out.push_back(c);
        emitted_ = true;
        pending_ = false;
    }

    bool emitted_ = false;
    bool pending_ = false;
};

bool is_tspan(const StringTable& names, const Element& e) {
    return is_element_box(e.kind) &&
           html::equals_ignoring_ascii_case(*string_id::resolve(names, e.tag), "tspan");
}

// Walks with an explicit stack, so deep nesting does not use up the call stack. The result is
// never empty: the text element's own context comes first, even when it has no text.
std::vector<TextPositionContext> gather_contexts(const Document& document, const StringTable& names,
                                                 ElementId text) {
    struct Entry {
        ElementId node;
        size_t next_child;
    };
    std::vector<TextPositionContext> contexts{read_position_attributes(document, text)};
    std::vector<Entry> stack{{text, 0}};
    SpaceCollapser collapser;
    while (!stack.empty()) {
        // A push onto `stack` may move its entries, so the owner and the child are copied out
        // before one can happen.
        Entry& top = stack.back();
        const Element& node = document.at(top.node);
        if (top.next_child >= node.children.size()) {
            stack.pop_back();
            continue;
        }
        const ElementId owner = top.node;
        // The index advances before any descent, so the walk resumes at the next sibling once a
        // tspan is done.
        const ElementId child = node.children[top.next_child++];
        const Element& c = document.at(child);
        if (c.kind == ElementKind::Text || c.kind == ElementKind::Space) {
            // After a tspan the last context belongs to that tspan, so the parent's further text
            // needs a new one. It carries no position attributes; reading them again would throw
            // the pen back to the parent's x and y.
            if (contexts.back().element != owner) {
                TextPositionContext reopened;
                reopened.element = owner;
                contexts.push_back(std::move(reopened));
            }
            collapser.append(c.text, contexts.back().text);
        } else if (is_tspan(names, c) && c.style->display != display_value::kNone) {
            // Pushed even if the tspan turns out to have no text, because its position attributes
            // still move the pen for what follows.
            contexts.push_back(read_position_attributes(document, child));
            stack.push_back({child, 0});  // `top` is not used after this
        }
    }
    return contexts;
}

// The first number of a dx or dy text, in em of `font_size` when "em"
// follows it directly; 0 when it has none.
float read_shift(std::string_view text, float font_size) {
    // Relies on next_number leaving `position` just behind the number: in "1em" it stops at the
    // "e", and at 16 px the shift is 16.
    size_t position = 0;
    const std::optional<float> number = next_number(text, position);
    if (!number) return 0;
    if (position + 1 < text.size() && text[position] == 'e' && text[position + 1] == 'm')
        return *number * font_size;
    return *number;
}

// Units are ignored here, so an x of "1em" is 1, unlike in dx and dy.
float first_number(std::string_view text) {
    const std::vector<float> numbers = parse_number_list(text);
    return numbers.empty() ? 0.0f : numbers.front();
}

bool usable_shift(const std::optional<std::string>& text) {
    return text && !text->empty() && text->front() != '\0';
}

}  // namespace

TextPositionContext read_position_attributes(const Document& document, ElementId element) {
    TextPositionContext context;
    context.element = element;
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return context;
    // A missing attribute leaves `out` unset, while an empty one sets it to an empty string.
    // layout_text treats them differently for x and y: unset keeps the pen, a text without a
    // number puts it at 0.
    const auto read = [&e](std::string_view name, std::optional<std::string>& out) {
        const auto it = e.attributes.find(std::string(name));
        if (it != e.attributes.end()) out = it->second;
    };
    read("x", context.x);
    read("y", context.y);
    read("dx", context.dx);
    read("dy", context.dy);
    return context;
}

std::optional<SvgTextLayout> layout_text(const Document& document, const LayoutContext& context,
                                         SvgUseStack use_stack, ElementId text) {
    if (context.options == nullptr || context.options->names == nullptr) {
        invariant_failed("el_svg::layout_text: options with a name table");
    }
    const std::vector<TextPositionContext> contexts =
        gather_contexts(document, *context.options->names, text);
    const DocumentContainer* container = context.container();

    SvgTextLayout layout;
    // The pen (px, py) runs on from one context to the next; py is the baseline, not the top edge.
    float px = 0, py = 0, start_x = 0;
    bool first = true;
    for (const TextPositionContext& c : contexts) {
        const ElementStyle& style = document.at(c.element).style;
        const float font_size = font_size_px(style);
        // The absolute position has to come before the shift, since dx and dy add to the new pen.
        if (c.x) px = first_number(*c.x);
        if (c.y) py = first_number(*c.y);
        if (usable_shift(c.dx)) px += read_shift(*c.dx, font_size);
        if (usable_shift(c.dy)) py += read_shift(*c.dy, font_size);
        // Taken after the first context's x and dx, so that the text's own offset does not count
        // towards the anchored length.
        if (first) start_x = px;
        first = false;
        // Skipped only after the pen has moved, which is how an empty tspan with x=50 still places
        // the text behind it.
        if (style.font == 0 || c.text.empty()) continue;
        float width = 0;
        // Without a way to measure, the width stays 0 and the run does not advance the pen.
        if (container != nullptr && container->ops != nullptr &&
            container->ops->text_width != nullptr) {
            width = container->ops->text_width(container->self, c.text, style.font);
        }
        layout.runs.push_back({c.text, c.element, px, py - style.font_metrics.ascent, width,
                               style.font_metrics.height});
        px += width;
    }
    // Returning here also keeps the infinities below from reaching the bounds.
    if (layout.runs.empty()) return std::nullopt;

    // Looked up on the text element alone; a tspan's own text-anchor has no effect.
    const std::string anchor = svg_paint::property_text(document, *context.options, use_stack, text,
                                                        string_id::builtin_id("text-anchor"));
    // This is the distance the pen travelled, not the sum of the widths, so jumps count. With A at
    // x=10 and B at x=50, each 8 wide, the pen ends at 58 and the total is 48; "end" moves A to
    // -38 and B to 2.
    const float total = px - start_x;
    const float shift = anchor == "end" ? -total : anchor == "middle" ? -0.5f * total : 0.0f;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float left = kInf, top = kInf, right = -kInf, bottom = -kInf;
    for (SvgTextRun& run : layout.runs) {
        run.x += shift;
        // The union is taken after the shift, so the bounds describe the final positions.
        left = std::min(left, run.x);
        top = std::min(top, run.y);
        right = std::max(right, run.x + run.width);
        bottom = std::max(bottom, run.y + run.height);
    }
    layout.bounds = {left, top, right - left, bottom - top};
    return layout;
}

std::optional<Rect> text_bounds(const Document& document, ElementId element,
                                const LayoutContext& context) {
    // The use stack is empty, so text-anchor is inherited through tree parents only.
    const std::optional<SvgTextLayout> layout = layout_text(document, context, {}, element);
    if (!layout) return std::nullopt;
    return layout->bounds;
}

}  // namespace vireolay::el_svg
