// Building the render tree: one item per box-making element, anonymous
// table boxes, and the initialisation that normalises the tree.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/html/strings.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/table_grid.h"
#include "platform/cstd/cstd.h"

namespace vireolay {
namespace {

using namespace display_value;

// Turns styled elements into a tree of render items in three steps. build_render_tree first lets
// create_tree and append_children make items recursively, then goes over the table items noted on
// the way to supply the table boxes around and inside them, and last runs init from the root,
// which settles whether a block holds blocks or lines and wraps loose content in anonymous boxes.
// Table grids are built during init, so the table wrapping has to come before it. init may return
// another item than it was given, and callers must store the result in place of the old one. Where
// an item is swapped by hand, the new one is retained before the old one is released.
uint32_t display_of(const Document& document, RenderItemId id) {
    return render_tree::element_of(document, id).style->display;
}

// Picks how a box lays out its inside, so inline-block and block give the same kind; whether the
// box itself sits in a line is read from the display value later. An empty result leaves the
// element and everything below it without boxes. Display contents does not get this far for
// children, as append_children handles it first.
std::optional<BoxKind> box_kind_for(uint32_t d) {
    switch (d) {
        case kBlock:
        case kFlowRoot:
        case kInlineBlock:
        case kListItem:
        case kTableCaption:
        case kTableCell:
            return BoxKind::Block;
        case kInline:
            return BoxKind::Inline;
        case kInlineText:
            return BoxKind::Text;
        case kTable:
        case kInlineTable:
            return BoxKind::Table;
        case kTableColumn:
        case kTableColumnGroup:
        case kTableHeaderGroup:
        case kTableFooterGroup:
        case kTableRowGroup:
            return BoxKind::TablePart;
        case kTableRow:
            return BoxKind::TableRow;
        case kFlex:
        case kInlineFlex:
            return BoxKind::Flex;
        case kGrid:
        case kInlineGrid:
            return BoxKind::Grid;
        default:
            return std::nullopt;
    }
}

// Whether the element's tag is the built-in name `tag` (every name table
// gives the built-in names their fixed ids).
bool tag_is(const Document& document, const LayoutContext& context, ElementId element,
            StringId tag) {
    const Element& e = document.at(element);
    // Without a name table no tag matches, so details elements are then built like any other.
    if (!is_element_box(e.kind) || context.options == nullptr || context.options->names == nullptr)
        return false;
    return e.tag == tag;
}

// The list holds a reference of its own for each entry, so a listed item does not depend on still
// being in the tree.
void push_tabular(Document& document, RenderItemId id) {
    render_arena::retain(document.render, id);
    document.render.tabular_items.push_back(id);
}

}  // namespace

// Makes an element with no markup behind it and computes its style from `style_text`. Adding an
// element may move the element table, so callers must not use an Element reference taken before
// this call; they keep ids or copies instead. A missing name table is an invariant failure, not an
// empty result.
ElementId create_anonymous_element(Document& document, const LayoutContext& context,
                                   ElementId parent, std::string_view style_text) {
    if (context.options == nullptr || context.options->names == nullptr) {
        invariant_failed("create_anonymous_element: no name table");
    }
    ElementId id;
    if (!document.free_element_slots.empty()) {
        id = document.free_element_slots.back();
        document.free_element_slots.pop_back();
        // A reused slot still holds its former element, so it is reset before anything is set on
        // it.
        document.at(id) = Element{};
    } else {
        id = Document::create_element_of_kind(document, ElementKind::Generic);
    }
    Element& e = document.at(id);
    if (context.options->style_cache != nullptr) {
        cascade::set_style_text(e.declared, *context.options->names, *context.options->style_cache,
                                style_text, context.options->container);
    } else {
        cascade::StyleTextCache local;
        cascade::set_style_text(e.declared, *context.options->names, local, style_text,
                                context.options->container);
    }
    e.generated = 1;
    // The link goes upward only. The new element is not entered in the parent's child list, so the
    // loops over child elements do not meet it and make no second box for it.
    e.parent = parent;
    if (document.at(parent).generated) document.generated_under[parent].push_back(id);
    // The element has no style attribute, so the shared style of an equal
    // element would do; computing it keeps the anonymous box's own values.
    PatchOptions options = *context.options;
    options.share_styles = 0;
    // Comes last because it needs the declarations and the parent link, from which inherited
    // values are taken.
    computed::compute_element_style(document, options, id);
    return id;
}

namespace render_tree {

void append_children(Document& document, const LayoutContext& context, ElementId element,
                     RenderItemId id);

// A ::before or ::after box exists only while its content is something:
// a rule that styles it without content (or with normal or none) makes no
// box, though the cascade keeps the element for a later rule.
bool generates_nothing(const Element& e) {
    if (e.kind != ElementKind::Before && e.kind != ElementKind::After) return false;
    static const StringId kContent = string_id::builtin_id("content");
    const auto it = e.declared.declarations.find(kContent);
    // Content that is missing, or held as anything but text, counts as no content.
    if (it == e.declared.declarations.end() || it->second.value.tag() != css_value::kText)
        return true;
    const std::string& text = it->second.value.as_text();
    return text.empty() || html::equals_ignoring_ascii_case(text, "normal") ||
           html::equals_ignoring_ascii_case(text, "none");
}

namespace {

// A fieldset's rendered legend stands in the fieldset's top border; what
// follows it goes in an anonymous box of its own formatting context, so that
// margins there join neither the legend's bottom margin (which holds the
// fieldset's top padding) nor the fieldset's bottom one.
[[gnu::cold, gnu::noinline]] void part_fieldset_content(Document& document,
                                                        const LayoutContext& context,
                                                        ElementId element, RenderItemId id) {
    const std::optional<ElementId> legend = Document::legend_child(document.elements, element);
    if (!legend) return;
    // A copy, since moving boxes into the new one and resetting the list below would change what
    // is being walked.
    const std::vector<RenderItemId> children = render_arena::get(document.render, id).children;
    const auto at = std::find_if(children.begin(), children.end(), [&](RenderItemId c) {
        return render_arena::get(document.render, c).element == *legend;
    });
    // The legend element can exist without a box, for instance when it is not displayed; the
    // fieldset then keeps its plain list.
    if (at == children.end()) return;
    const ElementId anon =
        create_anonymous_element(document, context, element, "display: flow-root");
    const RenderItemId content = create(document, context, BoxKind::Block, anon);
    // Boxes before the legend stay where they are: a, legend, b, c becomes a, legend and one box
    // holding b and c. A legend at the end is followed by an empty box.
    for (auto c = at + 1; c != children.end(); ++c) append_child(document, content, *c);
    std::vector<RenderItemId> list(children.begin(), at + 1);
    list.push_back(content);
    set_children(document, id, std::move(list));
    render_arena::get(document.render, content).parent = id;
}

}  // namespace

// Makes the item of one element and, through append_children, those of its descendants. The parent
// link is set here, but the caller has to put the item into the parent's list. The reference `e`
// is not used once children are being added, because that can create anonymous elements and move
// the element table.
std::optional<RenderItemId> create_tree(Document& document, const LayoutContext& context,
                                        ElementId element, std::optional<RenderItemId> parent) {
    const Element& e = document.at(element);
    switch (e.kind) {
        // Handled before the display value is read, so that value does not decide their kind, and
        // their child elements get no boxes here.
        case ElementKind::Image:
        case ElementKind::Svg: {
            const RenderItemId id = create(document, context, BoxKind::Replaced, element);
            render_arena::get(document.render, id).parent = parent;
            return id;
        }
        case ElementKind::Comment:
            return std::nullopt;
        case ElementKind::Before:
        case ElementKind::After:
            if (generates_nothing(e)) return std::nullopt;
            break;
        default:
            break;
    }
    const uint32_t d = e.style->display;
    const std::optional<BoxKind> kind = box_kind_for(d);
    if (!kind) return std::nullopt;
    const RenderItemId id = create(document, context, *kind, element);
    // Noted before the children are made, so a table comes before its rows and cells in the list
    // that build_render_tree goes over.
    if (is_table_display(d)) push_tabular(document, id);
    render_arena::get(document.render, id).parent = parent;
    if (e.kind == ElementKind::FieldSet && *kind == BoxKind::Block) [[unlikely]] {
        // The children must be in place first, since the split looks for the legend's box among
        // them.
        append_children(document, context, element, id);
        part_fieldset_content(document, context, element, id);
        return id;
    }

    static const StringId kDetails = string_id::builtin_id("details");
    static const StringId kSummary = string_id::builtin_id("summary");
    // A details element without the open attribute shows its first summary child and nothing else.
    // The search ends at that summary even if it makes no box, which leaves the details box empty.
    if (tag_is(document, context, element, kDetails) &&
        !document.at(element).attributes.contains("open")) {
        // Copied because create_tree may add elements and move the record that owns the list.
        const std::vector<ElementId> children = document.at(element).children;
        for (const ElementId c : children) {
            if (!tag_is(document, context, c, kSummary)) continue;
            if (const auto item = create_tree(document, context, c, id))
                append_child(document, id, *item);
            break;
        }
        return id;
    }
    // Room for a box per child element at once, rather than growing by one.
    render_arena::get(document.render, id).children.reserve(document.at(element).children.size());
    append_children(document, context, element, id);
    return id;
}

// Adds the boxes of the element's children to `id`, which need not be the element's own box: for
// display contents it calls itself with the same `id`, so grandchildren land in order among their
// parent's siblings.
void append_children(Document& document, const LayoutContext& context, ElementId element,
                     RenderItemId id) {
    // Read by index: creating boxes may add anonymous elements, which moves
    // the element table, but leaves every child list as it is. A cancelled
    // build stops adding children.
    for (size_t i = 0; i < document.at(element).children.size(); ++i) {
        // What is left then is a partial tree. build_render_tree checks for cancellation again
        // after create_tree and drops it.
        if (work_cancelled()) return;
        const ElementId c = document.at(element).children[i];
        if (document.at(c).style->display == display_value::kContents) {
            // A box-less element's children take its place.
            append_children(document, context, c, id);
        } else if (const auto item = create_tree(document, context, c, id)) {
            append_child(document, id, *item);
        }
    }
}

// Stores the item's number as text in its list_index attribute. Counting starts from the parent's
// start attribute, or 1, and goes up for each list item before this one: with a start of 5 and two
// items ahead the number is 7. Siblings with another display are not counted.
void number_list_item(Document& document, const LayoutContext& context, ElementId element) {
    const std::optional<ElementId> parent = document.at(element).parent;
    if (!parent) return;
    const Element& p = document.at(*parent);
    std::string start = "1";
    if (is_element_box(p.kind)) {
        if (const auto it = p.attributes.find("start"); it != p.attributes.end()) {
            // The value ends at its first NUL character; without one, find gives npos and the
            // whole string is taken.
            start = it->second.substr(0, it->second.find('\0'));
        }
    }
    auto counter = static_cast<int32_t>(cstd::strtoll(start).value);
    const std::vector<ElementId> siblings = p.children;
    for (const ElementId c : siblings) {
        if (c == element) {
            Document::set_attribute(document, *context.options->names, element, "list_index",
                                    std::to_string(counter));
            return;
        }
        // At the largest 32-bit value the counter stays put, since a further step would overflow.
        if (document.at(c).style->display == kListItem &&
            counter != std::numeric_limits<int32_t>::max())
            ++counter;
    }
}

// An absolutely positioned box, blockified as it is, leaves the inline
// content around it whole: it stands in the line where it would have been.
bool out_of_flow(const ElementStyle& s) {
    return s.position == position_value::kAbsolute || s.position == position_value::kFixed;
}

// Cuts an inline box at the first block-level box in its flow and returns the part before, the
// block and the part after; empty, with nothing created, when there is no such block. A span
// holding a, div, b gives a span with a, the div, and a span with b. Later blocks stay in the last
// part for the caller to split again.
std::optional<std::array<RenderItemId, 3>> split_inlines(Document& document,
                                                         const LayoutContext& context,
                                                         RenderItemId id) {
    const std::vector<RenderItemId> children = render_arena::get(document.render, id).children;
    const BoxKind kind = render_arena::get(document.render, id).box_kind;
    const ElementId element = render_arena::get(document.render, id).element;
    for (size_t i = 0; i < children.size(); ++i) {
        const Element& ce = element_of(document, children[i]);
        const uint32_t d = ce.style->display;
        std::optional<std::array<RenderItemId, 3>> inner;
        RenderItemId block = children[i];
        if (is_block_level(d) && ce.style->float_side == 0 && !out_of_flow(ce.style)) {
            // This child is the split point.
        } else if (d == kInline && ce.style->float_side == 0 && !out_of_flow(ce.style) &&
                   !render_arena::get(document.render, children[i]).children.empty()) {
            // An inline box in the flow may hold one further down; an atomic
            // inline, a float or a positioned box keeps its blocks inside.
            inner = split_inlines(document, context, children[i]);
            if (!inner) continue;
            // The block found further down rises through each inline level: for a span holding x,
            // an em with y, div, z, and then w, the parts are span(x, em(y)), the div and
            // span(em(z), w).
            block = (*inner)[1];
        } else {
            continue;
        }
        // Both halves are made for the same element, so one inline element can have several items.
        const RenderItemId first = create(document, context, kind, element);
        const RenderItemId last = create(document, context, kind, element);
        for (size_t k = 0; k < i; ++k) append_child(document, first, children[k]);
        if (inner) {
            append_child(document, first, (*inner)[0]);
            // The rest of the inner box goes in before the siblings that follow it, which keeps
            // document order.
            append_child(document, last, (*inner)[2]);
        }
        for (size_t k = i + 1; k < children.size(); ++k) append_child(document, last, children[k]);
        // The block is in neither half and still hangs on the box that was split. The caller has
        // to retain the three parts before it releases that box.
        return std::array<RenderItemId, 3>{first, block, last};
    }
    return std::nullopt;
}

namespace {

// The box of `old`'s element as a block of `kind`. A box fresh from the
// tree builder (a plain block, never laid out) becomes it in place, as flex
// and grid boxes do: a new box beside it would hold its slot while all its
// descendants were made (the whole tree twice over at the highest) and
// scatter the tree's boxes over the arena.
RenderItemId new_block_for(Document& document, const LayoutContext& context, RenderItemId old,
                           BoxKind kind) {
    RenderItem& o = render_arena::get(document.render, old);
    if (o.box_kind == BoxKind::Block) {
        o.box_kind = kind;
        if (kind == BoxKind::InlineContent && !o.line_layout) o.line_layout.emplace();
        return old;
    }
    // Reached by boxes that are no longer plain blocks, such as one that went through init before.
    // The parent id is copied first, so nothing is read through `o` once the new item exists.
    const std::optional<RenderItemId> parent = o.parent;
    const RenderItemId item = create(document, context, kind, o.element);
    if (parent && render_arena::is_live(document.render, *parent))
        render_arena::get(document.render, item).parent = parent;
    return item;
}

// Moves the items into a new block whose style derives from `under`. Only the upward link to
// `parent` is set; the caller enters the wrapper in a child list and sees that it gets its init.
RenderItemId wrap_in_anonymous_block(Document& document, const LayoutContext& context,
                                     ElementId under, const std::vector<RenderItemId>& items,
                                     RenderItemId parent) {
    const ElementId anon = create_anonymous_element(document, context, under, "display: block");
    const RenderItemId wrapper = create(document, context, BoxKind::Block, anon);
    for (const RenderItemId c : items) append_child(document, wrapper, c);
    render_arena::get(document.render, wrapper).parent = parent;
    return wrapper;
}

bool is_space_run(const Document& document, RenderItemId id) {
    return element_of(document, id).kind == ElementKind::Space;
}

// Settles a block as either BlockChildren or InlineContent, never a mix: inline boxes are split
// around blocks first, then, if any block-level child is in the flow, the inline content between
// blocks goes into anonymous blocks. The children get their init last, when the list is final.
RenderItemId init_block(Document& document, const LayoutContext& context, RenderItemId id) {
    const ElementId element = render_arena::get(document.render, id).element;
    {
        const Element& e = document.at(element);
        if (e.style->display == kListItem && e.style->list_style_type > 5)
            number_list_item(document, context, element);
    }
    // Splitting inline boxes around block-level descendants.
    for (size_t i = 0; i < render_arena::get(document.render, id).children.size();) {
        const RenderItemId child = render_arena::get(document.render, id).children[i];
        if (display_of(document, child) == kInline &&
            !render_arena::get(document.render, child).children.empty()) {
            if (const auto pieces = split_inlines(document, context, child)) {
                document.render.lifted_blocks = true;
                // The parts take the child's place by direct writes to the list, so the references
                // are counted by hand. Retaining comes before the release of the child, through
                // which the block is still held.
                for (const RenderItemId p : *pieces) render_arena::retain(document.render, p);
                std::vector<RenderItemId>& list = render_arena::get(document.render, id).children;
                list[i] = (*pieces)[0];
                list.insert(list.begin() + static_cast<ptrdiff_t>(i) + 1,
                            {(*pieces)[1], (*pieces)[2]});
                release(document, child);
                for (const RenderItemId p : *pieces)
                    render_arena::get(document.render, p).parent = id;
                // The index stays, so all the parts are looked at in turn and a second block left
                // in the last part is split out too.
                continue;
            }
        }
        ++i;
    }
    // Floats and positioned boxes do not count: a block with just text and a float still holds
    // inline content.
    bool block_content = false;
    for (const RenderItemId c : render_arena::get(document.render, id).children) {
        const Element& ce = element_of(document, c);
        if (ce.style->float_side == 0 && !out_of_flow(ce.style) &&
            is_block_level(ce.style->display)) {
            block_content = true;
            break;
        }
    }
    RenderItemId item;
    if (block_content) {
        const std::vector<RenderItemId> children = render_arena::get(document.render, id).children;
        item = new_block_for(document, context, id, BoxKind::BlockChildren);
        std::vector<RenderItemId> list;
        list.reserve(children.size());
        // Collects inline content until a block ends the run, while `substantial` tells whether
        // the run holds more than collapsible white space. The children text, div, space, div,
        // text become anonymous(text), div, div, anonymous(text).
        std::vector<RenderItemId> pending;
        bool substantial = false;
        for (const RenderItemId c : children) {
            // A positioned or floated box after inline content stays in its
            // anonymous block (a float there goes beside that content's
            // last line when it fits).
            const ElementStyle& cs = element_of(document, c).style;
            if (is_inline_level(display_of(document, c)) ||
                (substantial && (out_of_flow(cs) || cs.float_side != 0))) {
                pending.push_back(c);
                if (!is_collapsible_space(element_of(document, c))) substantial = true;
                continue;
            }
            if (substantial)
                list.push_back(wrap_in_anonymous_block(document, context, element, pending, item));
            list.push_back(c);
            render_arena::get(document.render, c).parent = item;
            // A run of nothing but collapsible space is dropped here without a wrapper, so the
            // white space between two blocks makes no empty line box.
            pending.clear();
            substantial = false;
        }
        if (substantial)
            list.push_back(wrap_in_anonymous_block(document, context, element, pending, item));
        set_children(document, item, std::move(list));
    } else {
        item = new_block_for(document, context, id, BoxKind::InlineContent);
        // A box made over in place keeps its children.
        if (!(item == id))
            set_children(document, item, render_arena::get(document.render, id).children);
        for (const RenderItemId c : render_arena::get(document.render, item).children)
            render_arena::get(document.render, c).parent = item;
    }
    // The element gets `item`, not `id`, because a new item may have replaced the one passed in.
    add_to_element(document, element, item);
    // The count can be read once, since each child is replaced by one item at its own index. The
    // child's id is read anew each time, and the anonymous blocks made above get their init here
    // as well.
    const size_t n = render_arena::get(document.render, item).children.size();
    for (size_t i = 0; i < n; ++i) {
        const RenderItemId c = render_arena::get(document.render, item).children[i];
        replace_child(document, item, i, init(document, context, c));
    }
    return item;
}

// Ends a run of text in a flex or grid container by turning it into one anonymous item. White
// space at the end of the run is cut off, so a, space, b, space wraps a, space, b. A run made up
// of spaces alone is kept whole, as cutting would leave nothing to wrap.
void flush_text_run(Document& document, const LayoutContext& context, RenderItemId container,
                    std::vector<RenderItemId>& pending, std::vector<RenderItemId>& out) {
    if (pending.empty()) return;
    const bool all_space = std::all_of(pending.begin(), pending.end(),
                                       [&](RenderItemId p) { return is_space_run(document, p); });
    if (!all_space) {
        while (!pending.empty() && is_space_run(document, pending.back())) pending.pop_back();
    }
    const ElementId element = render_arena::get(document.render, container).element;
    const RenderItemId wrapper =
        wrap_in_anonymous_block(document, context, element, pending, container);
    const RenderItemId result = init(document, context, wrapper);
    out.push_back(result);
    // init may have put another item in the wrapper's place; the wrapper was never entered in a
    // list and has to be freed here.
    if (!(result == wrapper)) free_if_unreferenced(document, wrapper);
    pending.clear();
}

// Gives an inline-level child of a flex or grid container a block of its own. The anonymous
// element hangs under the child's element, not the container's, so its inherited values come from
// the child.
RenderItemId wrap_flex_child(Document& document, const LayoutContext& context,
                             RenderItemId container, RenderItemId child) {
    const ElementId anon = create_anonymous_element(
        document, context, render_arena::get(document.render, child).element, "display: block");
    const RenderItemId wrapper = create(document, context, BoxKind::Block, anon);
    append_child(document, wrapper, init(document, context, child));
    render_arena::get(document.render, wrapper).parent = container;
    // This runs init on the wrapper's content too, so the child goes through init a second time
    // and may be replaced inside the wrapper.
    const RenderItemId result = init(document, context, wrapper);
    if (!(result == wrapper)) free_if_unreferenced(document, wrapper);
    return result;
}

// Makes each child of a flex or grid container a block-level item: text a, space, text b, div,
// span gives block(a, space, b), div, block(span). The container itself stays the same item, so
// `id` is returned.
RenderItemId init_flex_or_grid(Document& document, const LayoutContext& context, RenderItemId id) {
    add_to_element(document, render_arena::get(document.render, id).element, id);
    const std::vector<RenderItemId> children = render_arena::get(document.render, id).children;
    std::vector<RenderItemId> list;
    std::vector<RenderItemId> pending;
    for (const RenderItemId c : children) {
        // Wrapping creates elements, which may move the element records: what
        // is needed of the child is read first.
        const uint32_t d = element_of(document, c).style->display;
        if (d == kInlineText) {
            // Collapsible white space that would open a run is skipped, so the space between two
            // elements does not become an item.
            if (!(pending.empty() && is_collapsible_space(element_of(document, c))))
                pending.push_back(c);
            continue;
        }
        // Any child that is not text ends the run before it, and must do so before it is added
        // itself, to keep the order.
        flush_text_run(document, context, id, pending, list);
        if (is_block_level(d)) {
            render_arena::get(document.render, c).parent = id;
            list.push_back(init(document, context, c));
        } else {
            list.push_back(wrap_flex_child(document, context, id, c));
        }
    }
    // Text after the last element has nothing behind it to end its run.
    flush_text_run(document, context, id, pending, list);
    set_children(document, id, std::move(list));
    return id;
}

}  // namespace

// Prepares an item and everything below it for layout and returns the item to use from then on,
// which may be a new one. A caller that keeps `id` without comparing would hold a box that is no
// longer in the tree.
RenderItemId init(Document& document, const LayoutContext& context, RenderItemId id) {
    const BoxKind kind = render_arena::get(document.render, id).box_kind;
    switch (kind) {
        case BoxKind::Block:
        // Boxes that had their init before come back with one of these two kinds, as the child in
        // wrap_flex_child does; for them init_block makes a new item instead of changing the old
        // one.
        case BoxKind::BlockChildren:
        case BoxKind::InlineContent:
            return init_block(document, context, id);
        case BoxKind::Flex:
        case BoxKind::Grid:
            return init_flex_or_grid(document, context, id);
        case BoxKind::Table:
            table_grid::build(document, context, id);
            add_to_element(document, render_arena::get(document.render, id).element, id);
            return id;
        // Inline, text, replaced and table part boxes keep their item, and just their children may
        // be replaced.
        default: {
            add_to_element(document, render_arena::get(document.render, id).element, id);
            const size_t n = render_arena::get(document.render, id).children.size();
            for (size_t i = 0; i < n; ++i) {
                const RenderItemId c = render_arena::get(document.render, id).children[i];
                replace_child(document, id, i, init(document, context, c));
            }
            return id;
        }
    }
}

}  // namespace render_tree

// Builds a whole new tree and swaps it in for the old one. When cancelled before the swap it
// leaves the old tree and the change counter as they were.
void build_render_tree(Document& document, const LayoutContext& context) {
    if (!document.root || work_cancelled()) return;
    RenderTree& tree = document.render;
    tree.grid_slots_used = 0;
    if (const auto item =
            render_tree::create_tree(document, context, *document.root, std::nullopt)) {
        if (work_cancelled()) {
            // The new tree is missing children: the old one stays.
            render_tree::free_if_unreferenced(document, *item);
            return;
        }
        // The new root is held before the old tree is let go, so that tree.root_item does not name
        // a freed item in between.
        render_arena::retain(tree, *item);
        const std::optional<RenderItemId> old = std::exchange(tree.root_item, *item);
        if (old) render_tree::release(document, *old);
    }
    // The counter stops the program's invariant check at its limit instead of wrapping to 0, where
    // two different trees could share a number.
    if (tree.tree_changes == std::numeric_limits<uint64_t>::max())
        invariant_failed("build_render_tree: change counter overflow");
    ++tree.tree_changes;
    // Marks and queued work refer to items of the tree before this build, which this one lays out
    // afresh.
    tree.marked_items.clear();
    tree.relayout_queue.clear();
    tree.edited = 0;
    advance_pass_number(tree);

    // Read by index with the size checked each round, so that items which wrapping adds to the
    // list are handled in the same loop.
    for (size_t i = 0; i < tree.tabular_items.size(); ++i) {
        const RenderItemId item = tree.tabular_items[i];
        // Chosen by display value because the box kind is too coarse: row groups and columns are
        // both TablePart.
        switch (display_of(document, item)) {
            case kTable:
            case kInlineTable:
                table_structure::wrap_children(document, context, item, kTableRowGroup,
                                               "table-row-group");
                break;
            case kTableRowGroup:
            case kTableHeaderGroup:
            case kTableFooterGroup: {
                const std::optional<RenderItemId> parent = render_arena::get(tree, item).parent;
                // A group directly in an inline table already has its table and must not get a
                // block-level one around it.
                if (parent && display_of(document, *parent) != kInlineTable) {
                    table_structure::wrap_in_parent(document, context, item, kTable, "table");
                }
                table_structure::wrap_children(document, context, item, kTableRow, "table-row");
                break;
            }
            // A row is completed in both directions, with a group around it and cells for its
            // content, because it may stand alone, outside any table.
            case kTableRow:
                table_structure::wrap_in_parent(document, context, item, kTableRowGroup,
                                                "table-row-group");
                table_structure::wrap_children(document, context, item, kTableCell, "table-cell");
                break;
            case kTableCell:
                table_structure::wrap_in_parent(document, context, item, kTableRow, "table-row");
                break;
            default:
                break;
        }
    }
    if (tree.root_item) {
        const RenderItemId root = *tree.root_item;
        // Runs after the table pass, because init builds the grids from the finished rows and
        // cells. The root can be replaced like any other item, and the swap below then retains the
        // new one first.
        const RenderItemId fresh = render_tree::init(document, context, root);
        if (!(fresh == root)) {
            render_arena::retain(tree, fresh);
            tree.root_item = fresh;
            render_tree::release(document, root);
        }
    }
}

void use_box_layout(CreationStages& stages) {
    // The lambda captures nothing and ignores its context pointer, so it needs no state kept
    // alive. The layout context is made anew for each build and points at the caller's options,
    // which have to last just for the call.
    stages.build_table_items = [](const void*, Document& document, const PatchOptions& options) {
        LayoutContext context;
        context.options = &options;
        build_render_tree(document, context);
    };
}

}  // namespace vireolay
