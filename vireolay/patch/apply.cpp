/*
 * Takes new values for the holes of a built document and applies them without building it again.
 * The values come straight from a caller or from comparing new html with the stored literals.
 * Every edit is checked first; what passes is collected in a Batch, whose flags start hopeful and
 * are cleared as soon as an edit does not fit a shortcut. Class edits are then applied one by one,
 * while style, src, attribute and text edits change the document and queue their elements for one
 * common restyle. Comparing measurements from before and after that restyle decides whether the
 * old layout still holds.
 */
#include "vireolay/patch/apply.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <type_traits>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/document/text.h"
#include "vireolay/patch/dependencies.h"
#include "vireolay/patch/matching.h"
#include "vireolay/patch/patch_state.h"
#include "vireolay/patch/update.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/style_queries.h"

namespace vireolay::patch {
namespace {

// Matched as whole names, so "border-color" is here while "border", which can also change a width,
// is not and counts as a layout change. Names are expected in lower case, as the declaration
// parser delivers them.
constexpr std::array<std::string_view, 36> kPaintOnlyProperties = {"color",
                                                                   "background",
                                                                   "background-color",
                                                                   "background-image",
                                                                   "background-position",
                                                                   "background-repeat",
                                                                   "opacity",
                                                                   "transform",
                                                                   "transform-origin",
                                                                   "box-shadow",
                                                                   "text-shadow",
                                                                   "filter",
                                                                   "outline",
                                                                   "outline-color",
                                                                   "outline-width",
                                                                   "outline-style",
                                                                   "outline-offset",
                                                                   "visibility",
                                                                   "fill",
                                                                   "fill-opacity",
                                                                   "stroke",
                                                                   "stroke-opacity",
                                                                   "stroke-width",
                                                                   "stroke-dasharray",
                                                                   "stroke-dashoffset",
                                                                   "stop-color",
                                                                   "stop-opacity",
                                                                   "border-color",
                                                                   "border-top-color",
                                                                   "border-right-color",
                                                                   "border-bottom-color",
                                                                   "border-left-color",
                                                                   "text-decoration-color",
                                                                   "caret-color",
                                                                   "cursor",
                                                                   "-vl-anim"};

// The names whose value differs between the two texts' declarations.
std::vector<std::string> changed_names(std::string_view old_text, std::string_view new_text) {
    // Values are compared as text, so "1px" against "1.0px" counts as a change. From
    // "color:red;width:1px" to "color:red;height:1px" the result is width, then height: a removed
    // name counts as changed too.
    const auto [before, after] = parse_style_declaration_pair(old_text, new_text);
    std::vector<std::string> out;
    for (const auto& [name, value] : before) {
        const auto it = after.find(name);
        if (it == after.end() || it->second != value) out.push_back(name);
    }
    // Names present in both texts were settled by the first loop, so this one adds just the names
    // new in the second text and no name is listed twice.
    for (const auto& [name, value] : after) {
        if (!before.contains(name)) out.push_back(name);
    }
    return out;
}

// Whether the kept render items take the change of a style text by being
// laid out again: both texts read as plain maps and every property whose
// value differs is a patchable one. Table rows and cells took their
// declared sizes (and paddings and margins) into the grid when it was
// built, so those are left out for them.
bool render_items_take_change(bool table_internal, std::string_view old_text,
                              std::string_view new_text) {
    // The plain map parser refuses texts with quotes, backslashes, braces, comments or "url(", and
    // such a text on either side means the kept items cannot take the change.
    StyleDeclarationMap before;
    StyleDeclarationMap after;
    if (!parse_style_map(old_text, before) || !parse_style_map(new_text, after)) return false;
    // A property missing from the new text is treated like a changed one, since removing a width
    // moves the layout as much as setting it.
    for (const auto& [name, value] : before) {
        const auto it = after.find(name);
        if ((it == after.end() || it->second != value) &&
            !is_patchable_property(false, table_internal, name)) {
            return false;
        }
    }
    // Properties that exist in the new text alone were not seen by the loop above and have to be
    // patchable as well.
    for (const auto& [name, value] : after) {
        if (!before.contains(name) && !is_patchable_property(false, table_internal, name))
            return false;
    }
    return true;
}

// Tells whether a style text holds something a plain comparison of declarations does not cover: a
// rebuild trigger, a url or a gradient. Such a text is never classed as paint-only.
bool needs_substitution(std::string_view text) {
    return style_text_needs_rebuild(text) || contains_bytes(text, "url(") ||
           contains_bytes(text, "gradient");
}

// One admitted class edit: its index in the caller's edit span, and the full attribute set, new
// class included, that the admission check accepted for the element.
struct ClassEdit {
    uint32_t edit = 0;
    AttributeMap attributes;
};

// What check_edits learned about the edit at the same index, kept for apply_pending_edit. The two
// flags are worked out only when the edit cannot be applied property by property, so they stay 0
// whenever `style` lists changed properties.
struct EditState {
    uint8_t paint_only = 0;
    uint8_t touches_generated_content = 0;
    StyleEdit style;
};

// Working state of one apply_patch call. `edits` runs parallel to the caller's span and `pending`
// holds indices into it. After apply_patch has set the four shortcut flags they only ever go from
// true to false, so one unfit edit settles the matter for the whole batch.
struct Batch {
    std::vector<EditState> edits;
    std::vector<uint32_t> pending;
    std::vector<ClassEdit> class_edits;
    // May name an element more than once, for instance when its src and its style both change;
    // apply_patch counts the repeats and takes such elements out of the shortcuts.
    std::vector<ElementId> edited;    // list A
    std::vector<ElementId> created;   // list B
    std::vector<ElementId> retexted;  // list C
    std::map<ElementId, StyleEdit> style_edits;
    std::set<ElementId> background_only;
    std::set<ElementId> self_only;  // restyled without their descendants
    // Every edit of the batch changes only a width; the elements so edited.
    bool widths_only = false;
    std::vector<ElementId> width_edits;
    // The size of a text node before it took its new text, to be compared with its size after the
    // restyle.
    struct MeasuredText {
        ElementId element;
        float width;
        float height;
    };
    std::vector<MeasuredText> measured_texts;
    bool layout_may_stay = false;
    bool simple_style = false;
    bool render_item_fast_path = false;
};

// Values that no descendant takes over unless it declares them `inherit`:
// sizes, margins, padding and the background.
bool is_own_box_property(std::string_view name) {
    // The sizes need exact entries because the prefixes below cover just the margin, padding and
    // background longhands. "margin-left" passes by prefix, "min-width" by this list, and "color"
    // by neither.
    static constexpr std::array<std::string_view, 9> kExact{
        "width",      "height", "min-width", "min-height", "max-width",
        "max-height", "margin", "padding",   "background"};
    if (std::find(kExact.begin(), kExact.end(), name) != kExact.end()) return true;
    for (const std::string_view family : {"margin-", "padding-", "background-"}) {
        if (name.starts_with(family)) return true;
    }
    return false;
}

// Descendants inherit custom properties, and a var() value hangs on them, so an element that
// declares either cannot be restyled without looking further than itself.
bool declares_var_or_custom(const StringTable& names, const DeclarationStore& store) {
    for (const auto& [property, declaration] : store.declarations) {
        if (declaration.has_var || string_id::resolve(names, property)->starts_with("--"))
            return true;
    }
    return false;
}

// Whether a style edit of `id` that changes `changed` leaves every
// descendant's computed style as it was, so the element alone is restyled.
bool restyles_alone(const Document& document, const StringTable& names, ElementId id,
                    const std::vector<std::string>& changed) {
    // An empty list means no difference was found to reason about, so it does not count as proof
    // that descendants are unaffected.
    if (changed.empty() || !std::all_of(changed.begin(), changed.end(), is_own_box_property))
        return false;
    const Element& x = document.at(id);
    // Only plain containers qualify; any other element kind goes through the general restyle.
    const ElementKind kind = x.kind;
    if (kind != ElementKind::Generic && kind != ElementKind::Body && kind != ElementKind::Div &&
        kind != ElementKind::Paragraph) {
        return false;
    }
    const uint32_t d = x.style->display;
    if (d != display_value::kBlock && d != display_value::kFlowRoot &&
        d != display_value::kInlineBlock && d != display_value::kFlex &&
        d != display_value::kInlineFlex && d != display_value::kGrid &&
        d != display_value::kInlineGrid) {
        return false;
    }
    // Elements with a generated mark, without a saved base style or with a pseudo-class state are
    // left to the general restyle. The base declarations are examined next, so they must have been
    // saved.
    if (x.generated != 0 || x.base_saved == 0 || !x.states.empty()) return false;
    if (declares_var_or_custom(names, x.declared) || declares_var_or_custom(names, x.base_declared))
        return false;
    // The element must also declare its width as a real length: a missing value, a keyword or
    // other non-length, or a predefined length ends the shortcut.
    const Declaration& width = declared_width(x.declared);
    if (!width.value.is_length() || width.value.as_length().is_predefined) return false;
    // Looking at direct children is enough for `inherit`: a grandchild inherits from the child,
    // whose value can only move if the child itself declares `inherit`. With a parent going from
    // 100px to 200px, a child with "width: inherit" would be stale if it were skipped.
    for (const ElementId c : x.children) {
        const Element& child = document.at(c);
        // Text and other nodes without an element box declare nothing of their own that could
        // inherit a box property.
        if (!is_element_box(child.kind)) continue;
        if (child.tag == names::kTagBefore || child.tag == names::kTagAfter || child.generated != 0)
            return false;
        if (cascade::has_var_references(child.declared) ||
            cascade::has_var_references(child.base_declared))
            return false;
        for (const auto& [property, declaration] : child.declared.declarations) {
            if (declaration.value.tag() == css_value::kInherit &&
                is_own_box_property(*string_id::resolve(names, property))) {
                return false;
            }
        }
    }
    return true;
}

// The outermost svg element among the element and its ancestors, when the
// document has svg.
std::optional<ElementId> outermost_svg(const Document& document, ElementId id) {
    // Most lookups end here: a document without svg needs no walk up the tree.
    if (document.has_svg == 0) return std::nullopt;
    std::optional<ElementId> found;
    // The climb goes on to the root after a match, so with one svg nested in another the outer one
    // wins. Callers list that element in place of the one edited inside it.
    for (std::optional<ElementId> at = id; at; at = document.at(*at).parent) {
        if (document.at(*at).kind == ElementKind::Svg) found = *at;
    }
    return found;
}

// The search starts at the parent, so a select element is not its own ancestor.
bool has_select_ancestor(const Document& document, ElementId id) {
    for (std::optional<ElementId> at = document.at(id).parent; at; at = document.at(*at).parent) {
        if (document.at(*at).kind == ElementKind::Select) return true;
    }
    return false;
}

// Decides whether a class edit can be made in place and prepares the attribute set for it. Nothing
// in the document is assigned here; the result is kept until apply_class_edit uses it. The caller
// has already made sure that the hole has an element.
std::optional<ClassEdit> admit_class_edit(Document& document, const PatchOptions& options,
                                          const Hole& hole, std::string_view value,
                                          uint32_t position) {
    const ElementId element = *hole.element;
    if (!document.at(element).parent) return std::nullopt;
    // With sibling or counting selectors, a class change can alter which rules match elements
    // outside the edited subtree, and those would not be restyled.
    if ((selector_dependencies(document, *options.names) &
         (kDependsOnSiblings | kDependsOnCounting)) != 0) {
        return std::nullopt;
    }
    if (has_select_ancestor(document, element)) return std::nullopt;
    // This is an ordered comparison, so it depends on the position of Script in ElementKind: that
    // kind and every kind after it are refused.
    if (document.at(element).kind >= ElementKind::Script) return std::nullopt;
    ClassEdit edit{position, document.at(element).attributes};
    edit.attributes.insert_or_assign("class", std::string(value));
    // The check works on a copy of the set, and the copy is taken back once it is accepted, so the
    // set applied later is exactly the one that was admitted.
    AttributeMap offered = edit.attributes;
    if (!can_change_attributes(document, options, element,
                               Document::tag_name(document, *options.names, element), 0, offered,
                               0)) {
        return std::nullopt;
    }
    edit.attributes = std::move(offered);
    return edit;
}

// Appends the element to an update list by its change level, or marks the
// list unusable.
void list_by_level(Document& document, const PatchOptions& options, ElementId element,
                   ChangeLevel level, bool attribute_hole, std::vector<ElementId>& list,
                   uint8_t& valid) {
    // Inside svg the whole outermost svg stands for the edited element. Outside svg there is
    // nothing to list for an attribute or a paint change, and the list as a whole becomes
    // unusable.
    if (attribute_hole || level == kChangePaint) {
        if (const std::optional<ElementId> svg = outermost_svg(document, element)) {
            list.push_back(*svg);
        } else {
            valid = 0;
        }
        return;
    }
    // The element alone is enough here. Paint-only style edits reach this branch too, because
    // apply_pending_edit gives them this level.
    if (level == kChangeNothing) {
        list.push_back(element);
    } else if (level == kChangeColour) {
        // A colour change shows in the text, so the text children are listed along with the
        // element. That works only outside svg and when the element holds nothing but text and
        // spaces.
        if (outermost_svg(document, element) ||
            !collect_text_children(document, options.text_children_option, 1, element, list)) {
            valid = 0;
        }
    } else {
        // This function clears `valid` but never sets it, so a later edit that could be listed
        // does not revive the list. Entries already pushed stay behind, and readers have to look
        // at the flag first.
        valid = 0;
    }
}

bool check_text_value(const Document& document, const PatchOptions& options, const Hole& hole,
                      std::string_view value) {
    // Text made of white space alone, or no text at all, is refused here, which is also why
    // value.front() further down has a character to read.
    if (value.find_first_not_of("\t\n\f ") == std::string_view::npos) return false;
    if (hole.text_elements.empty()) return false;
    const std::optional<ElementId> parent = document.at(hole.text_elements.front()).parent;
    if (!parent) return false;
    // An HTML parser drops a line feed directly after the start tag of these three elements, so a
    // value starting with one would end up different from a freshly parsed document.
    if (value.front() == '\n') {
        const std::string tag = Document::tag_name(document, *options.names, *parent);
        if (tag == "textarea" || tag == "listing" || tag == "pre") return false;
    }
    return true;
}

// Phase 1: every check before anything changes; 0 when the batch passes.
int32_t check_edits(Document& document, const PatchOptions& options,
                    std::span<const HoleEdit> edits, Batch& batch) {
    // Edits with an unknown hole index and edits that repeat the current value are skipped without
    // an error. A batch made of such edits passes with nothing pending, which apply_patch treats
    // as no change.
    for (uint32_t p = 0; p < edits.size(); ++p) {
        const HoleEdit& edit = edits[p];
        if (edit.hole >= document.holes.size()) continue;
        const Hole& hole = document.holes[edit.hole];
        if (edit.value == hole.value) continue;
        const std::string_view v = edit.value;
        // The values are used as they stand, without HTML parsing. A parser would decode "&"
        // references and rework carriage returns and NUL, so values containing them are refused.
        // The explicit length 3 is needed because the set ends in a NUL, which would otherwise cut
        // it short.
        if (v.find_first_of(std::string_view("&\r\0", 3)) != std::string_view::npos ||
            !is_well_formed_utf8(v)) {
            return kPatchNotEdits;
        }
        // Class edits go to a list of their own and never to `pending`, since they are applied
        // before the rest and by another path.
        if (hole.is_class != 0) {
            if (options.class_edits == 0 || !hole.element) return kPatchNotEdits;
            std::optional<ClassEdit> admitted = admit_class_edit(document, options, hole, v, p);
            if (!admitted) return kPatchNotEdits;
            batch.class_edits.push_back(std::move(*admitted));
            continue;
        }
        if (hole.is_text != 0) {
            // From here on, a text edit is tested for its content and a style edit for its effect,
            // while src and presentation-attribute edits go to `pending` without a further test.
            if (!check_text_value(document, options, hole, v)) return kPatchNotEdits;
        } else if (hole.is_src == 0 && hole.presentation_attribute.empty()) {
            // If a selector looks at the style attribute itself, the new text can change which
            // rules match, and no comparison of declarations would show that.
            if (document_tests_style_attribute(document, *options.names)) return kPatchRebuild;
            if (!hole.element) invariant_failed("a style hole has its element");
            EditState& state = batch.edits[p];
            if (!is_paint_only_change(options.style_diff_option != 0, *options.names, hole.value, v,
                                      state.style)) {
                // The refused attempt may have left entries behind, and apply_pending_edit reads a
                // non-empty list as leave to apply the edit property by property.
                state.style.changed_properties.clear();
                state.touches_generated_content =
                    style_change_touches_generated_content(hole.value, v) ? 1 : 0;
                if (state.touches_generated_content != 0 &&
                    has_generated_box(document, *hole.element))
                    return kPatchRebuild;
                state.paint_only =
                    style_change_is_paint_only(options.paint_only_option, hole.value, v) ? 1 : 0;
                // A paint-only change needs no such test: every changed name is then in the
                // paint-only table, which holds no name starting with "--".
                if (state.paint_only == 0 && !change_avoids_custom_properties(hole.value, v))
                    return kPatchNotEdits;
            }
        }
        batch.pending.push_back(p);
    }
    return 0;
}

// Limit of the class variants kept per element; each can hold a full style state with the styles
// of the children.
constexpr size_t kMaxClassVariants = 3;

// True for an element without children as well. The class cache needs this because a snapshot
// covers direct children only, not anything deeper.
bool only_text_children(const Document& document, ElementId id) {
    for (const ElementId child : document.at(id).children) {
        const ElementKind kind = document.at(child).kind;
        if (kind != ElementKind::Text && kind != ElementKind::Space) return false;
    }
    return true;
}

// Serial of the parent's computed style, used to notice that inherited values may have changed
// since a snapshot was taken. The root has no parent and gets 0.
uint64_t parent_stamp(const Document& document, ElementId id) {
    const std::optional<ElementId> parent = document.at(id).parent;
    return parent ? document.at(*parent).style->style_serial : 0;
}

// The newest entry for `key`, or none.
ClassVariant* find_variant(std::vector<ClassVariant>& variants, std::string_view key) {
    for (auto it = variants.rbegin(); it != variants.rend(); ++it) {
        if (it->key == key) return &*it;
    }
    return nullptr;
}

// With entries a, b and c, adding d drops a and leaves b, c, d. Both the erase and the insertion
// can move entries, so pointers into the list from before the call must not be used afterwards.
ClassVariant& append_variant(std::vector<ClassVariant>& variants, std::string_view key) {
    if (variants.size() >= kMaxClassVariants) variants.erase(variants.begin());
    ClassVariant& entry = variants.emplace_back();
    entry.key.assign(key);
    return entry;
}

// The class is what differs between variants, so it is left out of the attributes by which an
// entry is judged to fit.
AttributeMap attributes_without_class(const AttributeMap& attributes) {
    AttributeMap out = attributes;
    out.erase("class");
    return out;
}

// The element's style state and its children's computed styles, moved
// out of the element or copied.
template <bool kMove>
ClassStyleSnapshot style_state(Document& document, ElementId id) {
    // Moving saves copying whole style states but leaves the element's fields emptied, so a moving
    // call must be followed by put_style_state before anything reads the element.
    const auto grab = [](auto& field) {
        if constexpr (kMove) {
            return std::move(field);
        } else {
            return std::remove_cvref_t<decltype(field)>(field);
        }
    };
    Element& e = document.at(id);
    ClassStyleSnapshot out;
    out.computed_style = grab(e.style);
    out.declared = grab(e.declared);
    out.base_declared = grab(e.base_declared);
    out.class_ids = grab(e.classes);
    out.rule_refs = grab(e.matched_rules);
    out.base_saved = e.base_saved;
    // Styles are stored in child order without ids. put_style_state pairs them by index, so a
    // snapshot fits only while the element has the same children.
    for (const ElementId child : document.at(id).children)
        out.child_styles.push_back(grab(document.at(child).style));
    // Marks the snapshot as filled; a default one, as left behind after its state was handed back,
    // is not eligible for a restore.
    out.taken = true;
    return out;
}

// Counterpart of style_state: hands the stored fields to the element and consumes the snapshot.
// The attributes are not part of it, so the caller has to set the class itself.
void put_style_state(Document& document, ElementId id, ClassStyleSnapshot&& state) {
    Element& e = document.at(id);
    e.style = std::move(state.computed_style);
    e.declared = std::move(state.declared);
    e.base_declared = std::move(state.base_declared);
    e.classes = std::move(state.class_ids);
    e.matched_rules = std::move(state.rule_refs);
    e.base_saved = state.base_saved;
    const std::vector<ElementId>& children = document.at(id).children;
    for (size_t i = 0; i < children.size() && i < state.child_styles.size(); ++i) {
        document.at(children[i]).style = std::move(state.child_styles[i]);
    }
}

// Steps of the class-variant cache before the restyle: the entry for the
// old value is refreshed, and the element takes the stored state of the
// new value when one fits. Answers whether it did, with the level of that
// switch; otherwise the entry for the old value keeps the present state.
bool restore_class_variant(Document& document, const PatchOptions& options, ElementId id,
                           std::string_view from, std::string_view to, ChangeLevel& level) {
    const uint64_t stamp = parent_stamp(document, id);
    // The list is taken off the element while it is worked on, and both ways out of this function
    // have to put it back. No entry is added after this refresh, so the pointers `x` and `y` stay
    // valid.
    std::vector<ClassVariant> variants = std::exchange(document.at(id).class_variants, {});
    ClassVariant* x = find_variant(variants, from);
    if (x == nullptr) x = &append_variant(variants, from);
    // Recorded levels describe a switch under one set of style sheets; once the generation has
    // moved on they say nothing and are dropped.
    if (x->sheet_generation != document.sheet_generation) x->transitions.clear();
    x->sheet_generation = document.sheet_generation;
    x->parent_stamp = stamp;
    x->hover_counter = document.hover_counter;
    if (!cascade::attributes_equal_except_class(document, id, x->other_attributes)) {
        x->other_attributes = attributes_without_class(document.at(id).attributes);
    }
    const size_t children = document.at(id).children.size();
    ClassVariant* y = nullptr;
    // A stored state is reusable only if everything it was computed from still holds: sheets,
    // parent style, hover state, number of children and other attributes. A recorded switch from
    // the old value is needed as well, because it supplies the change level.
    for (auto it = variants.rbegin(); it != variants.rend(); ++it) {
        if (it->key == to && it->snapshot.taken &&
            it->sheet_generation == document.sheet_generation && it->parent_stamp == stamp &&
            it->hover_counter == document.hover_counter &&
            it->snapshot.child_styles.size() == children &&
            it->transitions.contains(std::string(from)) &&
            cascade::attributes_equal_except_class(document, id, it->other_attributes)) {
            y = &*it;
            break;
        }
    }
    if (y == nullptr) {
        // The restyle to come still needs the element's present state, so it is copied here, not
        // moved. Going from a to b misses but stores a; going back from b to a can then restore
        // it.
        x->snapshot = style_state<false>(document, id);
        document.at(id).class_variants = std::move(variants);
        return false;
    }
    level = y->transitions.at(std::string(from));
    // The order matters: the present state is moved into the old value's entry before the stored
    // one overwrites it. Exchanging the other snapshot for an empty one leaves that entry untaken
    // while its state is in use on the element.
    x->snapshot = style_state<true>(document, id);
    put_style_state(document, id, std::exchange(y->snapshot, {}));
    Document::set_attribute(document, *options.names, id, "class", to);
    document.at(id).class_variants = std::move(variants);
    // The texts measure with the font they now take.
    for (const ElementId child : document.at(id).children)
        computed::style_text_node(document, options, child);
    // The styles were swapped without the restyle that normally follows an edit, so the render
    // items are settled here. The last argument is true when the recorded level is the one for any
    // change.
    LayoutContext context;
    context.options = &options;
    render_tree::settle_items(document, context, id, level == kChangeAnything);
    return true;
}

// Records that switching between `from` and `to` settled in place at `level`.
void record_transition(std::vector<ClassVariant>& variants, std::string_view from,
                       std::string_view to, ChangeLevel level) {
    // The level is stored in both directions, so that switching back finds it too. If the list is
    // full, adding `to` drops the oldest entry; when that is the entry for `from`, the second loop
    // finds nothing to update.
    bool found = false;
    for (ClassVariant& entry : variants) {
        if (entry.key != to) continue;
        entry.transitions.insert_or_assign(std::string(from), level);
        found = true;
    }
    if (!found) append_variant(variants, to).transitions.emplace(std::string(from), level);
    for (ClassVariant& entry : variants) {
        if (entry.key == from) entry.transitions.insert_or_assign(std::string(to), level);
    }
}

// Switches one element to its new class, from the cache if possible and otherwise through the
// attribute change. The hole keeps the old value until the end, because both the cache lookup and
// the recorded transition use it as the value switched from.
void apply_class_edit(Document& document, const PatchOptions& options,
                      std::span<const HoleEdit> edits, const ClassEdit& edit, Batch& batch) {
    Hole& hole = document.holes.at(edits[edit.edit].hole);
    if (!hole.element) invariant_failed("a class hole has its element");
    const ElementId element = *hole.element;
    const std::string& to = edits[edit.edit].value;
    ChangeLevel level = kChangeAnything;
    // Pseudo-class states are not part of an entry, so an element that
    // carries one does not use the cache.
    const bool cached = options.class_cache != 0 && only_text_children(document, element) &&
                        document.at(element).states.empty();
    const bool restored =
        cached && restore_class_variant(document, options, element, hole.value, to, level);
    if (!restored) {
        // Success means the change settled in place and `level` tells how far it reached. Failure
        // makes the stored variants worthless and rules out keeping the layout and the render
        // items.
        if (apply_attribute_change(edit.attributes, options, document, element, true, &level)) {
            record_transition(document.at(element).class_variants, hole.value, to, level);
        } else {
            document.at(element).class_variants.clear();
            batch.layout_may_stay = false;
            batch.render_item_fast_path = false;
        }
    }
    // Items kept in place but laid out again do not keep the layout.
    if (level == kChangeAnything) batch.layout_may_stay = false;
    // Both lists get the same treatment; the second is skipped once it is no longer valid.
    list_by_level(document, options, element, level, false, document.paint_only_elements,
                  document.paint_only_valid);
    if (document.in_place_valid != 0) {
        list_by_level(document, options, element, level, false, document.in_place_elements,
                      document.in_place_valid);
    }
    hole.value = to;
    // A restored element already carries its full computed style, so it is left out of the common
    // restyle.
    if (!restored) batch.edited.push_back(element);
}

// Tells whether an item still hangs on the tree's root through its parents. The caller must have
// checked that there is a root item, since it is dereferenced here.
bool rooted(const RenderTree& tree, RenderItemId item) {
    for (std::optional<RenderItemId> at = item; at; at = render_arena::get(tree, *at).parent) {
        if (*at == *tree.root_item) return true;
    }
    return false;
}

// Gives the new text elements render items in the parent's inline-content
// item that held the old ones; false when no item of the parent qualifies.
bool rebuild_text_items(Document& document, const PatchOptions& options, ElementId parent,
                        const std::vector<ElementId>& made, const std::vector<ElementId>& old) {
    RenderTree& tree = document.render;
    // Works only if the new texts are now the parent's entire content; with any other child beside
    // them the caller gives up the kept render tree.
    if (document.at(parent).children != made || !tree.root_item) return false;
    const std::vector<RenderItemId> items = document.at(parent).render_items;
    for (const RenderItemId r : items) {
        // The list on the element can name items that no longer live, so this test has to come
        // before the item is read.
        if (!render_arena::is_live(tree, r)) continue;
        const RenderItem& item = render_arena::get(tree, r);
        if (item.box_kind != BoxKind::InlineContent || item.children.size() != old.size() ||
            !rooted(tree, r))
            continue;
        bool same = true;
        // The item must hold exactly the old texts in their old order, otherwise emptying it would
        // remove items of something else.
        for (size_t i = 0; same && i < old.size(); ++i)
            same = render_arena::get(tree, item.children[i]).element == old[i];
        if (!same) continue;
        const std::vector<RenderItemId> taken = item.children;
        // The old items are about to be dropped, so they leave the relayout queue first; the list
        // is a copy because set_children empties the original.
        std::erase_if(tree.relayout_queue, [&](RenderItemId queued) {
            return std::find(taken.begin(), taken.end(), queued) != taken.end();
        });
        render_tree::set_children(document, r, {});
        LayoutContext context;
        context.options = &options;
        for (const ElementId id : made) {
            const std::optional<RenderItemId> created =
                render_tree::create_tree(document, context, id, r);
            if (!created) invariant_failed("a text makes a render item");
            render_tree::append_child(document, r, render_tree::init(document, context, *created));
        }
        mark_needs_layout(document, true, r);
        // Wrapping to 0 could make a changed tree look like one seen before, so reaching the limit
        // counts as a broken invariant.
        if (tree.tree_changes == std::numeric_limits<uint64_t>::max())
            invariant_failed("patch: render-tree counter overflow");
        ++tree.tree_changes;
        return true;
    }
    return false;
}

void replace_text_elements(Document& document, const PatchOptions& options, Hole& hole,
                           std::string_view value, Batch& batch) {
    // Used when the new text does not split like the old one: new text elements are made and take
    // the place of the old. split_text_pieces calls a function without captures, so the document
    // and the collected ids travel through this context object.
    struct Runs {
        Document* document;
        std::vector<ElementId> made;
    } runs{&document, {}};
    split_text_pieces(options, value, &runs, [](void* context, std::string_view piece, bool space) {
        Runs& r = *static_cast<Runs*>(context);
        r.made.push_back(Document::create_text_element(*r.document, piece, space));
    });
    const std::optional<ElementId> parent = document.at(hole.text_elements.front()).parent;
    if (!parent) invariant_failed("a text in an element");
    std::vector<ElementId>& children = document.at(*parent).children;
    // The old texts must stand next to each other in the parent. If they are not found as one run,
    // no child is replaced and the kept render tree is given up.
    const auto first = std::search(children.begin(), children.end(), hole.text_elements.begin(),
                                   hole.text_elements.end());
    bool spliced = false;
    if (first != children.end()) {
        // erase returns the position behind the removed run, so the new texts land exactly where
        // the old ones were, between the same siblings.
        const auto at =
            children.erase(first, first + static_cast<std::ptrdiff_t>(hole.text_elements.size()));
        children.insert(at, runs.made.begin(), runs.made.end());
        for (const ElementId id : runs.made) document.at(id).parent = *parent;
        spliced = true;
    }
    if (batch.render_item_fast_path) {
        batch.render_item_fast_path = spliced && rebuild_text_items(document, options, *parent,
                                                                    runs.made, hole.text_elements);
    }
    // Assigned after the rebuild above, which recognises the right render item by the old ids.
    hole.text_elements = runs.made;
    batch.created.insert(batch.created.end(), runs.made.begin(), runs.made.end());
}

// Sets an attribute as the container admits it.
void set_admitted_attribute(Document& document, const PatchOptions& options, ElementId element,
                            const std::string& name, std::string_view value, bool is_svg) {
    // The container sees the full attribute set as it would be after the change and may alter it.
    // Just the entry for `name` is taken over from the result.
    AttributeMap attributes = document.at(element).attributes;
    attributes.insert_or_assign(name, std::string(value));
    std::string tag = Document::tag_name(document, *options.names, element);
    // Stays empty if the container refuses the element or removes the attribute, and the attribute
    // is then set to an empty value instead of the one offered. Without a container or its
    // callback the value goes through unchanged.
    std::string stored;
    const DocumentContainer* c = options.container;
    const bool admitted = c == nullptr || c->ops == nullptr || c->ops->admit_element == nullptr ||
                          c->ops->admit_element(c->self, tag, is_svg, attributes);
    if (admitted) {
        const auto it = attributes.find(name);
        if (it != attributes.end()) stored = it->second;
    }
    Document::set_attribute(document, *options.names, element, name, stored);
}

// Carries out one checked edit that is not a class edit. It first judges the shortcuts by
// comparing the hole's old value with the new one, then changes the document and queues the
// elements.
void apply_pending_edit(Document& document, const PatchOptions& options,
                        std::span<const HoleEdit> edits, uint32_t position, Batch& batch) {
    Hole& hole = document.holes.at(edits[position].hole);
    const std::string& v = edits[position].value;
    const EditState& state = batch.edits[position];
    // Exactly one of the four kinds is true; text comes before src, src before a presentation
    // attribute, and style is what remains.
    const bool is_text = hole.is_text != 0;
    const bool is_src = !is_text && hole.is_src != 0;
    const bool is_attribute = !is_text && !is_src && !hole.presentation_attribute.empty();
    const bool is_style = !is_text && !is_src && !is_attribute;

    std::vector<std::string> pieces;
    // True when the new text splits into the same pieces as the old, so that the existing text
    // nodes can be kept and just receive new text.
    const bool in_place =
        is_text && match_text_pieces(document, options, hole.text_elements, v, pieces);

    // The simple restyle survives an in-place text edit and a style edit that was classified in
    // one of three ways; anything else ends it for the batch.
    const bool keeps_simple =
        (is_style && (!state.style.changed_properties.empty() ||
                      state.touches_generated_content != 0 || state.paint_only != 0)) ||
        (is_text && in_place);
    if (!keeps_simple) batch.simple_style = false;
    if (batch.simple_style && is_style && state.touches_generated_content != 0) {
        if (!hole.element) invariant_failed("a style hole has its element");
        if (restyles_alone(document, *options.names, *hole.element, changed_names(hole.value, v))) {
            batch.self_only.insert(*hole.element);
        }
    }
    // A batch of edits that each move one element's width from a px or
    // percent length to another keeps the render tree: the elements are
    // restyled alone and laid out again from there.
    if (batch.widths_only) {
        // One edit of another sort ends this for the batch, and elements already gathered are then
        // not used. The style test comes first and guards the access to the element, which
        // check_edits made sure of for style holes.
        batch.widths_only =
            is_style && is_width_only_change(hole.value, v) &&
            restyles_alone(document, *options.names, *hole.element, {std::string("width")});
        if (batch.widths_only) batch.width_edits.push_back(*hole.element);
    }

    ChangeLevel level = kChangeAnything;
    if (is_style) {
        level = state.paint_only != 0 ? kChangeNothing : classify_style_text_change(hole.value, v);
        // Levels beyond the known ones are treated as a change of anything, which makes the lists
        // unusable instead of wrong.
        if (level > kChangeColour) level = kChangeAnything;
    }
    if (is_style || is_attribute) {
        if (!hole.element) invariant_failed("an attribute hole has its element");
        list_by_level(document, options, *hole.element, level, is_attribute,
                      document.paint_only_elements, document.paint_only_valid);
        if (document.in_place_valid != 0) {
            list_by_level(document, options, *hole.element, level, is_attribute,
                          document.in_place_elements, document.in_place_valid);
        }
    } else if (document.in_place_valid != 0) {
        if (is_text && options.text_in_place_list != 0 && in_place) {
            if (const std::optional<ElementId> svg =
                    outermost_svg(document, hole.text_elements.front())) {
                document.in_place_elements.push_back(*svg);
            } else {
                // Space nodes are left out, as an in-place match guarantees that their text did
                // not change.
                for (const ElementId id : hole.text_elements) {
                    if (document.at(id).kind == ElementKind::Text)
                        document.in_place_elements.push_back(id);
                }
            }
        } else {
            document.in_place_valid = 0;
        }
    }

    // Each kind of edit has its own condition for keeping the layout. A src edit never keeps it,
    // and text must fit in place; whether it also kept its size is measured after the restyle.
    if (batch.layout_may_stay) {
        if (is_src) {
            batch.layout_may_stay = false;
        } else if (is_text) {
            batch.layout_may_stay = in_place && options.text_keeps_layout != 0;
        } else if (is_attribute) {
            // The search starts at the parent on purpose: an attribute of the outermost svg itself
            // can change the box that the surrounding layout sees, while one further inside
            // cannot.
            const std::optional<ElementId> parent = document.at(*hole.element).parent;
            // Paint-only edits and those applied property by property pass without this test. The
            // latter can change opacity or transform, which apply_patch covers by comparing the
            // layer state.
            batch.layout_may_stay = parent && outermost_svg(document, *parent).has_value();
        } else if (state.paint_only == 0 && state.style.changed_properties.empty()) {
            for (const std::string& name : changed_names(hole.value, v)) {
                if (!is_paint_only_property(name)) batch.layout_may_stay = false;
            }
        }
    }

    if (in_place) {
        hole.value = v;
        for (size_t i = 0; i < hole.text_elements.size(); ++i) {
            const ElementId id = hole.text_elements[i];
            // Measured before the new text is set, as the old size cannot be recovered afterwards.
            const auto [width, height] = measure_text_node(document, options, id);
            batch.measured_texts.push_back({id, width, height});
            const ElementKind kind = document.at(id).kind;
            if (kind == ElementKind::Text || kind == ElementKind::Space)
                set_text_node_text(document, options, id, pieces[i]);
            batch.retexted.push_back(id);
        }
        // The nodes and their render items stay, so none of the steps for replaced elements below
        // apply.
        return;
    }

    // A style edit whose effect is not known per property keeps the render
    // tree only when every changed property leaves its structure as built.
    if (is_src) {
        batch.render_item_fast_path = false;
    } else if (batch.render_item_fast_path && is_style && state.paint_only == 0 &&
               state.style.changed_properties.empty()) {
        if (!hole.element) invariant_failed("a style hole has its element");
        const uint32_t d = document.at(*hole.element).style->display;
        // A range test over the display constants, so it depends on the table values lying next to
        // each other. The display is the one from before the edit, as the restyle has not run yet.
        const bool table_internal =
            d >= display_value::kTableCaption && d <= display_value::kTableRowGroup;
        if (!render_items_take_change(table_internal, hole.value, v))
            batch.render_item_fast_path = false;
    }

    // Only a change of the background colour is left to the element alone:
    // other paint-only values (a colour) are inherited by its descendants.
    if (is_style && state.paint_only != 0) {
        const ElementKind kind = document.at(*hole.element).kind;
        if ((kind == ElementKind::Generic || kind == ElementKind::Div ||
             kind == ElementKind::Cell) &&
            no_child_declares(document, *hole.element) &&
            is_equivalent_style(true, hole.value, v)) {
            batch.background_only.insert(*hole.element);
        }
    }

    // Every comparison above needed the old value, so the hole takes the new one only now.
    hole.value = v;
    if (is_src) {
        if (!hole.element) invariant_failed("a src hole has its element");
        const ElementId x = *hole.element;
        set_admitted_attribute(document, options, x, "src", v, false);
        if (document.at(x).kind == ElementKind::Image) {
            // Read back from the attribute, not from the edit, because the container may have
            // changed or refused the address.
            document.at(x).kind_state = ImageSource{document.at(x).attributes["src"], 0};
        }
        batch.edited.push_back(x);
    } else if (is_attribute) {
        set_admitted_attribute(document, options, *hole.element, hole.presentation_attribute, v,
                               true);
        batch.edited.push_back(*hole.element);
    } else if (is_style) {
        if (!hole.element) invariant_failed("a style hole has its element");
        Document::set_attribute(document, *options.names, *hole.element, "style", v);
        batch.edited.push_back(*hole.element);
        // Elements in svg and kinds from Script on are not entered here and take the general
        // restyle, even when the changed properties are known.
        if (!state.style.changed_properties.empty() && !outermost_svg(document, *hole.element) &&
            document.at(*hole.element).kind < ElementKind::Script) {
            batch.style_edits.insert_or_assign(*hole.element, state.style);
        }
    } else {
        replace_text_elements(document, options, hole, v, batch);
    }
}

}  // namespace

// Measures the text with the node's present text and style and stores the result in the node. The
// width is that of the text and the height that of the font, so a new font shows up even where the
// width happens to agree.
std::pair<float, float> measure_text_node(Document& document, const PatchOptions& options,
                                          ElementId id) {
    text_element::measure(document, options.container, id);
    const Element& e = document.at(id);
    return {e.text_measure.width, e.style->font_metrics.height};
}

namespace {

// Any one of these is enough. An opacity of exactly 1 does not count, so going from 1 to 0.5 turns
// the answer from false to true.
bool needs_own_layer(const ElementStyle& s) {
    return s.clip_shape != 0 || s.position == 4 || s.opacity < 1.0f || !s.transforms.empty() ||
           s.backface_visibility != 0 || !s.filters.empty() || !s.backdrop_filters.empty();
}

}  // namespace

// Walks the bytes sequence by sequence and refuses the text at the first one that is malformed; an
// empty text is well formed.
bool is_well_formed_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Plain char may be signed, and bytes from 0x80 on would then compare as negative numbers.
        const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
        const uint8_t b = byte(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        // Range of the second byte, narrowed for four lead bytes: after E0 and F0 to shut out
        // overlong forms, after ED surrogates, and after F4 values beyond U+10FFFF. ED A0 80 would
        // be the surrogate D800 and fails because A0 is above 9F.
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        // With E2 82 as the last two bytes, three are needed and two are left.
        if (i + length > text.size()) return false;
        if (byte(i + 1) < low || byte(i + 1) > high) return false;
        for (size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

// Both texts are tested, since dropping a url matters as much as adding one. From
// "color:red;width:5px" to "color:blue;width:5px" just color differs and the answer is true; if
// the width changed too it would be false. Texts without any difference also pass.
bool style_change_is_paint_only(uint8_t option, std::string_view old_text,
                                std::string_view new_text) {
    if (option == 0 || needs_substitution(old_text) || needs_substitution(new_text)) return false;
    for (const std::string& name : changed_names(old_text, new_text)) {
        if (!is_paint_only_property(name)) return false;
    }
    return true;
}

// Recovers the hole values from html that alternates literal and value and ends with a literal.
// With the literals a=" and "b around one double-quoted hole, the html a="12"b gives the value 12.
// No result means the html differs outside the holes; an empty list means nothing changed.
std::optional<std::vector<HoleEdit>> literal_edits(const Document& document,
                                                   std::string_view html) {
    if (document.literals.empty()) invariant_failed("a literal");
    std::vector<HoleEdit> edits;
    size_t p = 0;
    for (uint32_t i = 0; i < document.holes.size(); ++i) {
        const std::string& literal = document.literals.at(i);
        // The length is tested first, so the comparison never runs past the end of the html.
        if (p + literal.size() > html.size() || html.compare(p, literal.size(), literal) != 0)
            return std::nullopt;
        p += literal.size();
        const Hole& hole = document.holes[i];
        // A text value runs up to the next tag, any other value up to the quote that opened it.
        // The value itself therefore cannot contain that character.
        const char terminator = hole.is_text != 0 ? '<' : static_cast<char>(hole.quote);
        if (p == html.size()) return std::nullopt;
        const size_t end = html.find(terminator, p);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view value = html.substr(p, end - p);
        if (value != hole.value) edits.push_back({i, std::string(value)});
        // The terminator is not skipped, because it is the first character of the next literal.
        p = end;
    }
    // The whole remainder has to equal the last literal, so extra characters at the end are
    // refused too.
    if (html.substr(p) != document.literals.back()) return std::nullopt;
    return edits;
}

// Runs the whole patch: reset, check, apply, restyle, then the decision on the layout. `applied`
// is set to 1 only when changes begin, so a refusal leaves it untouched, and so does a batch
// without any difference, which still returns kPatchApplied.
int32_t apply_patch(Document& document, const PatchOptions& options,
                    std::span<const HoleEdit> edits, uint8_t& applied) {
    // These resets come before the checks, so a refused batch has them too: the change lists are
    // empty and the generation has moved on.
    document.render.changed_elements.clear();
    document.paint_only_elements.clear();
    document.paint_only_valid = 1;
    document.box_list_valid = 0;
    document.render.laid_out = false;
    if (document.render.root_item && options.refresh_boxes != 0) rebuild_box_list(document);
    advance_generation(document);

    Batch batch;
    // check_edits writes its findings by edit index, so the vector must have its full size
    // beforehand.
    batch.edits.resize(edits.size());
    if (const int32_t refused = check_edits(document, options, edits, batch); refused != 0)
        return refused;
    // Without a real change the old layout stands, and the in-place list is valid and empty,
    // meaning nothing has to be refreshed.
    if (batch.pending.empty() && batch.class_edits.empty()) {
        document.layout_still_valid = 1;
        document.in_place_valid = 1;
        document.in_place_elements.clear();
        return kPatchApplied;
    }

    applied = 1;
    // What was recorded from painting the document before (painted bounds,
    // picture budgets) does not outlive an edit, also one that keeps the
    // layout.
    advance_pass_number(document.render);
    document.in_place_elements.clear();
    document.in_place_valid = options.in_place_start;
    batch.layout_may_stay = options.keep_layout != 0;
    // The simple restyle and the width-only path both require a document without svg and without
    // tabular items, and a batch without class edits.
    batch.simple_style = batch.class_edits.empty() && document.has_svg == 0 &&
                         document.render.tabular_items.empty() && options.simple_style != 0;
    batch.render_item_fast_path = options.render_item_fast_path != 0;
    batch.widths_only = batch.class_edits.empty() && document.has_svg == 0 &&
                        document.render.tabular_items.empty() && document.render.root_item &&
                        render_arena::is_live(document.render, *document.render.root_item);
    // Class edits go first because they settle their own elements, while the pending ones leave
    // that to the common restyle further down.
    for (const ClassEdit& edit : batch.class_edits)
        apply_class_edit(document, options, edits, edit, batch);
    for (const uint32_t position : batch.pending)
        apply_pending_edit(document, options, edits, position, batch);

    // Taken before the restyle and kept in the order of `edited`, so that index i in both lists
    // means the same element when they are compared afterwards.
    std::vector<std::pair<bool, bool>> layers;
    if (batch.layout_may_stay) {
        for (const ElementId id : batch.edited) {
            const ElementStyle& s = document.at(id).style;
            layers.emplace_back(needs_own_layer(s), s.transforms.empty());
        }
    }
    // An element edited in another way, or below another touched element,
    // takes the general restyle.
    const auto drop = [&](ElementId id) {
        batch.style_edits.erase(id);
        batch.background_only.erase(id);
    };
    for (const ClassEdit& edit : batch.class_edits)
        drop(*document.holes.at(edits[edit.edit].hole).element);
    // An element edited twice has a combined effect that no single edit's classification
    // describes, so it loses every shortcut, including being restyled alone.
    std::map<ElementId, size_t> edited_count;
    for (const ElementId id : batch.edited) ++edited_count[id];
    for (const auto& [id, count] : edited_count) {
        if (count > 1) {
            drop(id);
            batch.self_only.erase(id);
        }
    }
    // The walk starts at the parent: an element above a touched one loses its shortcut, while the
    // touched element keeps its own entry unless another edit lies below it.
    for (const std::vector<ElementId>* list : {&batch.edited, &batch.created, &batch.retexted}) {
        for (const ElementId id : *list) {
            for (std::optional<ElementId> at = document.at(id).parent; at;
                 at = document.at(*at).parent)
                drop(*at);
        }
    }
    const bool widths_only = batch.widths_only && !batch.width_edits.empty();
    // Added after the repeats were removed, as the width path restyles precisely these elements
    // alone.
    if (widths_only) batch.self_only.insert(batch.width_edits.begin(), batch.width_edits.end());
    const bool keep_items = batch.render_item_fast_path || widths_only;
    // The set of elements to restyle alone is passed just for a width-only batch, or for a simple
    // one that keeps its render items and created no text. In other cases a null pointer asks for
    // the general restyle.
    restyle_after_edits(
        document, options, batch.edited, batch.created, keep_items, batch.retexted,
        &batch.style_edits, &batch.background_only,
        widths_only || (batch.simple_style && batch.render_item_fast_path && batch.created.empty())
            ? &batch.self_only
            : nullptr);
    bool stays = batch.layout_may_stay && batch.render_item_fast_path;
    for (size_t i = 0; stays && i < batch.measured_texts.size(); ++i) {
        const Batch::MeasuredText& before = batch.measured_texts[i];
        // This second measurement sees the new text and the new style. Replacing a text by one of
        // the same width and font height, such as other digits of equal width, keeps the layout;
        // the small tolerance absorbs rounding.
        const auto [width, height] = measure_text_node(document, options, before.element);
        stays = std::fabs(width - before.width) < 0.0001f &&
                std::fabs(height - before.height) < 0.0001f;
    }
    // Presence of a transform is compared separately, since an element at opacity 0.5 already
    // needs its own layer and gaining a transform would not change that first answer.
    for (size_t i = 0; stays && i < layers.size(); ++i) {
        const ElementStyle& s = document.at(batch.edited[i]).style;
        stays = layers[i] == std::make_pair(needs_own_layer(s), s.transforms.empty());
    }
    document.layout_still_valid = stays ? 1 : 0;
    if (!stays) {
        if (keep_items) {
            // The kept render tree is laid out again from the edited elements up,
            // with their descendants, which took new inherited values; placements
            // reset without that would stay at zero.
            LayoutContext context;
            // Settling comes first because it queues the work that gives the items new placements;
            // the reset then clears the old ones.
            context.options = &options;
            for (const ElementId id : batch.edited)
                render_tree::settle_items(document, context, id, true);
            reset_render_item_caches(document, options.refresh_boxes != 0);
        }
        // The in-place list presumes the old layout, so it falls together with it.
        document.in_place_valid = 0;
        document.in_place_elements.clear();
    }
    return kPatchApplied;
}

// Exact, case-sensitive search. A name that is not in the table, such as "border" or a custom
// property, counts as able to affect more than painting.
bool is_paint_only_property(std::string_view name) {
    return std::find(kPaintOnlyProperties.begin(), kPaintOnlyProperties.end(), name) !=
           kPaintOnlyProperties.end();
}

}  // namespace vireolay::patch
