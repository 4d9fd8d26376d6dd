/*
 * Edits and queries the element tree of a document. Elements are addressed by their index in the
 * store, and parents and children refer to each other by id. Creation makes an unlinked element,
 * naming and attributes fill it in, and append_child links it or absorbs its text, depending on
 * the parent's kind. Generated elements are also counted: the hover and active slots each take a
 * hold, and reindex_after_edit gives one back and clears the element when the last is gone.
 */
#include "vireolay/document/document.h"

#include <algorithm>
#include <limits>

#include "platform/sort/stable_sort.h"
#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"
#include "vireolay/html_parser/mod.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {
namespace {

using html_parser::cut_at_nul;

// Only generated elements are counted; for others, and for an empty id, this does nothing.
void add_hold(Document& document, std::optional<ElementId> id) {
    if (!id) return;
    Element& element = document.at(*id);
    if (!element.generated) return;
    if (element.generated_holds == std::numeric_limits<uint32_t>::max()) {
        invariant_failed("Document: generated_holds overflow");
    }
    ++element.generated_holds;
}

// Points a slot at another element and moves the hold along with it. An empty id just lets go of
// the previous element.
void move_slot(Document& document, std::optional<ElementId>& slot, std::optional<ElementId> id) {
    // The new hold comes before the old one is released. If both name the same element held once,
    // the count goes 1, 2, 1; the other way round it would reach 0 and clear an element the slot
    // still names.
    add_hold(document, id);
    const std::optional<ElementId> previous = slot;
    slot = id;
    if (previous) reindex_after_edit(document, *previous);
}

}  // namespace

// Compared from left to right, so an earlier entry outweighs everything after it: with equal first
// entries, one id beats three types. The rule's order decides only between equal specificities.
std::array<int32_t, 5> order_key(const Selector& rule) {
    const Specificity& s = rule.specificity;
    return {s.a, s.ids, s.others, s.types, static_cast<int32_t>(rule.order)};
}

// Ascending, so the strongest rule ends up last. Rules with fully equal keys keep their place in
// the list.
void sort_rules(StyleRuleList& rules) {
    platform::stable_sort(rules.begin(), rules.end(),
                          [](const SharedSelector& a, const SharedSelector& b) {
                              return order_key(*a) < order_key(*b);
                          });
}

void advance_generation(Document& document) {
    ++document.generation;
    // A counter that comes round to 0 moves on to 1, so 0 is never left as the current generation.
    if (document.generation == 0) document.generation = 1;
}

// Finds the legend only if it is the first child that matters. Comments and collapsible spaces are
// passed over; anything else ends the search. Space, comment, legend gives the legend, while text,
// legend gives nothing.
std::optional<ElementId> Document::legend_child(const ElementStore& elements, ElementId element) {
    static const StringId kLegend = string_id::builtin_id("legend");
    if (element >= elements.size())
        invariant_failed("Document::legend_child: element id out of bounds");
    for (const ElementId child : elements[element].children) {
        if (child >= elements.size())
            invariant_failed("Document::legend_child: child id out of bounds");
        const Element& c = elements[child];
        if (c.kind == ElementKind::Comment) continue;
        if (c.kind == ElementKind::Space) {
            const uint32_t ws = c.style->white_space;  // normal, nowrap and pre-line collapse
            if (ws == 0 || ws == 1 || ws == 3) continue;
            // White space that is preserved counts as content and ends the search.
            return std::nullopt;
        }
        if (!is_element_box(c.kind)) return std::nullopt;
        const ElementStyle& s = c.style;
        // A legend that fails these tests is not skipped in favour of a later one; the result is
        // then empty.
        if (c.tag == kLegend && s.display != display_value::kNone && s.float_side == 0 &&
            s.position != 2 && s.position != 3)
            return child;
        return std::nullopt;
    }
    return std::nullopt;
}

// The slot's hold keeps a generated element from being cleared while it is hovered; the active
// slot below works the same way.
void Document::set_hover_element(Document& document, std::optional<ElementId> id) {
    move_slot(document, document.hover_element, id);
}

void Document::set_active_element(Document& document, std::optional<ElementId> id) {
    move_slot(document, document.active_element, id);
}

// Returns the first id whose parent chain reaches the root, passing over detached elements.
// Without a root there is nothing to reach, and the first id is returned as it is.
std::optional<ElementId> Document::first_attached(const Document& document,
                                                  const std::vector<ElementId>& ids) {
    if (ids.empty()) return std::nullopt;
    if (!document.root) {
        document.at(ids.front());
        return ids.front();
    }
    for (const ElementId id : ids) {
        ElementId at = id;
        // A parent chain longer than the element count is a cycle.
        for (size_t steps = 0;; ++steps) {
            // With 3 elements an honest chain ends by step 2, so getting to step 4 proves a cycle.
            if (steps > document.elements.size())
                invariant_failed("Document: parent links form a cycle");
            if (at == *document.root) return id;
            const std::optional<ElementId> parent = document.at(at).parent;
            // A parentless element other than the root is detached; go on to the next candidate.
            if (!parent) break;
            at = *parent;
        }
    }
    return std::nullopt;
}

// Appends an unlinked element and returns its index as the id. Kinds with state of their own get
// it here, so later code can find it in place.
ElementId Document::create_element_of_kind(Document& document, ElementKind kind) {
    // Checked before the cast below, which would otherwise cut off a larger size and repeat an id.
    if (document.elements.size() >= std::numeric_limits<ElementId>::max()) {
        invariant_failed("Document: element ids exhausted");
    }
    const auto id = static_cast<ElementId>(document.elements.size());
    Element& element = document.elements.emplace_back();
    element.kind = kind;
    if (kind == ElementKind::Svg) {
        document.has_svg = 1;
        element.kind_state = SvgState{};
    }
    if (kind == ElementKind::Image) element.kind_state = ImageSource{};
    if (kind == ElementKind::Input) element.kind_state = FormControlState{};
    if (kind == ElementKind::Image || kind == ElementKind::Svg)
        element.style = SharedStyle(display_value::kInlineBlock);
    if (kind == ElementKind::Text || kind == ElementKind::Space)
        element.style = SharedStyle(display_value::kInlineText);
    if (kind == ElementKind::Before) element.tag = names::kTagBefore;
    if (kind == ElementKind::After) element.tag = names::kTagAfter;
    return id;
}

// Names are cut at the first NUL, lowercased and interned, so "DIV" and "div" give the same tag.
// Elements that are not boxes are left unchanged.
void Document::set_element_name(Document& document, StringTable& names, ElementId id,
                                std::string_view name) {
    Element& element = document.at(id);
    if (!is_element_box(element.kind)) return;
    element.tag = string_id::intern(names, html::ascii_lower(cut_at_nul(name)));
}

// Stores the attribute and, for id and class, also the interned forms. In quirks mode class="Foo
// Bar" gives the classes foo and bar, while the stored attribute keeps "Foo Bar".
void Document::set_attribute(Document& document, StringTable& names, ElementId id,
                             std::string_view name, std::string_view value) {
    Element& element = document.at(id);
    if (!is_element_box(element.kind)) return;
    const std::string key = html::ascii_lower(cut_at_nul(name));
    const std::string_view text = cut_at_nul(value);
    // Quirks mode compares ids and classes without letter case.
    const std::string folded = document.mode == 1 ? html::ascii_lower(text) : std::string(text);
    if (key == "id") element.id = string_id::intern(names, folded);
    if (key == "class") {
        // A repeated class attribute replaces the earlier classes instead of adding to them.
        element.classes.clear();
        for (const std::string& chunk : html::split_string(folded, html::kWhitespace, "")) {
            element.classes.push_back(string_id::intern(names, chunk));
        }
    }
    element.attributes.insert_or_assign(key, std::string(text));
}

ElementId Document::create_text_element(Document& document, std::string_view text, bool space) {
    const ElementId id =
        create_element_of_kind(document, space ? ElementKind::Space : ElementKind::Text);
    document.elements[id].text.assign(cut_at_nul(text));
    return id;
}

// The parent's kind decides what happens to the child. A refused child stays in the store without
// a parent, and the caller is not told. The child should not be linked elsewhere, since an earlier
// parent's list is not updated.
void Document::append_child(Document& document, ElementId parent, ElementId child) {
    Element& p = document.at(parent);
    Element& c = document.at(child);
    switch (p.kind) {
        case ElementKind::Table:
            // A table takes only its row groups, its columns and its caption.
            if (is_element_box(c.kind) &&
                (c.tag == names::kTbody || c.tag == names::kTfoot || c.tag == names::kThead ||
                 c.tag == names::kCaption || c.tag == names::kColgroup || c.tag == names::kCol)) {
                break;
            }
            return;
        case ElementKind::Script: {
            // A script takes over the child's text and does not link the child itself.
            std::string content;
            append_text_content(document, child, content);
            document.at(parent).text.append(content);
            return;
        }
        case ElementKind::Style:
            // A style element records the ids of its text pieces apart from its children, and
            // their parent stays unset.
            if (c.kind == ElementKind::Text || c.kind == ElementKind::Space)
                p.style_texts.push_back(child);
            return;
        default:
            if (!is_element_box(p.kind)) return;
            break;
    }
    // Both directions are set together; first_attached relies on the parent link, and text
    // collection on the child list.
    c.parent = parent;
    p.children.push_back(child);
}

// Stored keys are lowercase and the name is not folded here, so pass it in lowercase. The view
// points into the element's own value and must not outlive a change to that attribute.
std::optional<std::string_view> Document::attribute(const Document& document, ElementId id,
                                                    std::string_view name) {
    const Element& e = document.at(id);
    if (e.kind >= ElementKind::Script) return std::nullopt;
    const auto it = e.attributes.find(std::string(name));
    if (it == e.attributes.end()) return std::nullopt;
    return std::string_view(it->second);
}

std::string Document::tag_name(const Document& document, const StringTable& names, ElementId id) {
    const Element& element = document.at(id);
    // Script and style are named by their kind, without consulting the tag.
    if (element.kind == ElementKind::Script) return "script";
    if (element.kind == ElementKind::Style) return "style";
    if (!is_element_box(element.kind)) return {};
    return *string_id::resolve(names, element.tag);
}

bool Document::is_inner_box(const Document& document, const StringTable& names, ElementId id) {
    const Element& e = document.at(id);
    if (!is_element_box(e.kind)) return false;
    const SharedText tag = string_id::resolve(names, e.tag);
    return tag->size() >= 3 && tag->starts_with("vl-");
}

// The child gets its name, style and text before it is linked. If the parent refuses it, the id is
// still returned, but the element stays detached.
ElementId Document::create_child_element(Document& document, StringTable& names, ElementId parent,
                                         std::string_view tag, std::string_view style,
                                         std::string_view text) {
    const ElementId id = create_element_of_kind(document, ElementKind::Generic);
    set_element_name(document, names, id, tag);
    set_attribute(document, names, id, "style", style);
    if (!cut_at_nul(text).empty())
        append_child(document, id, create_text_element(document, text, false));
    append_child(document, parent, id);
    return id;
}

void Document::remove_inner_boxes(Document& document, const StringTable& names, ElementId id) {
    // Collected first, because erasing from the child list while walking it would upset the loop.
    std::vector<ElementId> inner;
    for (const ElementId child : document.at(id).children) {
        if (is_inner_box(document, names, child)) inner.push_back(child);
    }
    for (const ElementId child : inner) {
        std::vector<ElementId>& children = document.at(id).children;
        children.erase(std::find(children.begin(), children.end(), child));
        // The box is only unlinked; it keeps its slot in the store and its own children.
        document.at(child).parent.reset();
    }
}

// Only direct children are tested, so the text of an inner box nested deeper is included.
std::string Document::text_without_inner_boxes(const Document& document, const StringTable& names,
                                               ElementId id) {
    std::string out;
    for (const ElementId child : document.at(id).children) {
        if (!is_inner_box(document, names, child)) append_text_content(document, child, out);
    }
    return out;
}

void Document::append_text_content(const Document& document, ElementId id, std::string& out) {
    // An explicit stack: trees are as deep as the builder's depth cap allows.
    std::vector<ElementId> pending{id};
    while (!pending.empty()) {
        const Element& e = document.at(pending.back());
        pending.pop_back();
        // Skipped before the text is read, as append_child gathers script source in the element's
        // text.
        if (e.kind == ElementKind::Script || e.kind == ElementKind::Style) continue;
        if (!is_element_box(e.kind)) {
            out += e.text;
            continue;
        }
        // Pushed in reverse so that the first child is popped first: children 1, 2, 3 go on as 3,
        // 2, 1 and are read in document order.
        pending.insert(pending.end(), e.children.rbegin(), e.children.rend());
    }
}

// Queues a copy of the sheet; create_from_html later takes the queue and adds each entry. Text
// that is empty once cut at its first NUL is not queued.
void Document::add_css_text(Document& document, std::string_view text, std::string_view base_url,
                            std::string_view media) {
    const std::string_view css = cut_at_nul(text);
    if (css.empty()) return;
    document.sheet_sources.push_back(SheetSource{
        std::string(css), std::string(cut_at_nul(base_url)), std::string(cut_at_nul(media))});
}

// Gives back one hold. Going from 2 to 1 changes nothing else; going from 1 to 0 resets the
// element and lists its slot as free. Elements that are not generated, or have no holds, are left
// alone.
void reindex_after_edit(Document& document, ElementId id) {
    Element& element = document.at(id);
    if (!element.generated || element.generated_holds == 0) return;
    if (--element.generated_holds > 0) return;
    element = Element{};
    document.free_element_slots.push_back(id);
    const auto under = document.generated_under.find(id);
    if (under == document.generated_under.end()) return;
    for (const ElementId other : under->second) {
        Element& e = document.at(other);
        // Elements still held that name the cleared one as parent lose that link, so they do not
        // end up under whatever next occupies the slot. Those since moved to another parent keep
        // theirs.
        if (e.generated && e.generated_holds > 0 && e.parent == id) e.parent.reset();
    }
    // Dropped so that a later element with this id does not inherit the old list.
    document.generated_under.erase(under);
}

}  // namespace vireolay
