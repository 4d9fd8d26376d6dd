/*
 * Brings a styled document in line with new HTML without creating it afresh. update_from_html
 * first tries to read the new source as edits to literal holes; when it cannot, the source is
 * parsed and matched against the tree the document keeps. The match yields style, text, attribute
 * and child-list changes, which are made on the existing elements, and only rebuilt subtrees get
 * new ones. restyle_after_edits then computes styles from the topmost changed elements down and
 * either settles the kept render items or builds the render tree again. Matching must finish
 * before the first edit, because up to then the update can still be refused.
 */
#include "vireolay/patch/update.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/document/text.h"
#include "vireolay/html_parser/mod.h"
#include "vireolay/html_tag/html_tag.h"
#include "vireolay/patch/admission.h"
#include "vireolay/patch/apply.h"
#include "vireolay/patch/attributes.h"
#include "vireolay/patch/dependencies.h"
#include "vireolay/patch/holes.h"
#include "vireolay/patch/matching.h"
#include "vireolay/patch/patch_state.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::patch {
namespace {

// The element that keeps a pseudo-state (hover, active) across an update:
// the one that held it, when it still stands on the same chain of
// ancestors; none when that chain changed (the element moved or left the
// document), and the state is then gone from every element of the old chain.
std::optional<ElementId> kept_state(const Document& document, const std::vector<ElementId>& path) {
    if (path.empty()) return std::nullopt;
    // The element is the only candidate, so any other answer, including none, means that it no
    // longer stands in the document.
    if (Document::first_attached(document, {path.front()}) != path.front()) return std::nullopt;
    // The whole chain is compared, not just its first entry. With an old path of link, item, list,
    // a link that moved to another item of the same list gives a different second entry, and the
    // state is dropped.
    if (ancestor_path(document, path.front()) != path) return std::nullopt;
    return path.front();
}

// Keeps the document's update depth raised for as long as it lives.
class UpdateDepth {
  public:
    // A count rather than a flag, so scopes may nest, and the destructor lowers it on each of the
    // early returns in update_structurally.
    explicit UpdateDepth(Document& document) : document_(document) { ++document_.restyle_depth; }
    ~UpdateDepth() { --document_.restyle_depth; }
    // A copy would lower the depth a second time when it is destroyed.
    UpdateDepth(const UpdateDepth&) = delete;
    UpdateDepth& operator=(const UpdateDepth&) = delete;

  private:
    Document& document_;
};

bool is_generated_box(const Element& element, StringId tag) {
    return is_element_box(element.kind) && element.tag == tag;
}

// What every patch does first: the marks of the last frame are dropped and
// the box list is taken again when asked for.
void patch_prologue(Document& document, const PatchOptions& options) {
    document.render.changed_elements.clear();
    document.paint_only_elements.clear();
    document.paint_only_valid = 1;
    document.box_list_valid = 0;
    document.render.laid_out = false;
    // Without a root render item there are no boxes to list, and the list then just stays marked
    // as stale.
    if (document.render.root_item && options.refresh_boxes != 0) rebuild_box_list(document);
    advance_generation(document);
}

// Counts one hold for each generated element on the path. An element on both the hover and the
// active path is held twice, once by each call.
void hold(Document& document, const std::vector<ElementId>& path) {
    for (const ElementId id : path) {
        Element& element = document.at(id);
        if (element.generated == 0) continue;
        // Checked before the increment, since an unsigned count would wrap to zero and read as not
        // held at all.
        if (element.generated_holds == std::numeric_limits<uint32_t>::max()) {
            invariant_failed("patch::update_from_html: generated holds overflow");
        }
        ++element.generated_holds;
    }
}

// The element itself is counted: a root gives 1 and its child 2.
int32_t depth_of(const Document& document, ElementId id) {
    int32_t depth = 0;
    for (std::optional<ElementId> at = id; at; at = document.at(*at).parent) ++depth;
    return depth;
}

// Gathered over all child rebuilds of one update, so that the new subtrees are styled together
// afterwards. new_elements also holds text and other nodes, while to_style holds just the element
// boxes that rules can apply to.
struct RebuildLists {
    std::vector<ElementId> new_elements;
    std::vector<ElementId> to_style;
};

// Puts together the parent's new child list in source order from kept and newly built elements,
// with its generated boxes staying at the two ends. The flags and kept lists go by the position of
// the child node: flags 0, 1, 0 with kept lists {a}, {}, {c} give a, the new element, c.
void rebuild_children(Document& document, const PatchOptions& options,
                      const html_parser::ParseOutput& tree, const ChildrenRebuild& rebuild,
                      RebuildLists& lists) {
    const ElementId parent = rebuild.parent;
    document.build_depth = depth_of(document, parent);
    // A copy, so that nothing done while building can alter the list by which old children are
    // detached below.
    const std::vector<ElementId> old_children = document.at(parent).children;
    std::vector<ElementId> children;
    std::optional<ElementId> before;
    std::optional<ElementId> after;
    if (!old_children.empty() &&
        is_generated_box(document.at(old_children.front()), names::kTagBefore)) {
        before = old_children.front();
        children.push_back(*before);
    }
    // The last test keeps an only child from being taken for both ends and listed twice.
    if (!old_children.empty() &&
        is_generated_box(document.at(old_children.back()), names::kTagAfter) &&
        old_children.back() != before) {
        after = old_children.back();
    }
    std::set<ElementId> kept;
    const html_parser::NodeList& nodes = html_parser::as_element(tree.nodes, rebuild.node).children;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Cancelled work builds no more; the list below stays a tree.
        if (work_cancelled()) break;
        if (rebuild.rebuild.at(i) != 0) {
            std::vector<ElementId> built;
            build_node(document, options, tree, nodes[i], built, true);
            for (const ElementId id : built) {
                children.push_back(id);
                lists.new_elements.push_back(id);
                if (is_element_box(document.at(id).kind)) lists.to_style.push_back(id);
            }
        } else {
            for (const ElementId id : rebuild.kept.at(i)) {
                children.push_back(id);
                kept.insert(id);
            }
        }
    }
    if (after) children.push_back(*after);
    // Old children that are not in the new list lose their parent link, so a walk up from them no
    // longer reaches the document. After a cancelled loop this also takes the kept children that
    // were not reached, and so parent links and child list still agree.
    for (const ElementId id : old_children) {
        if (!kept.contains(id) && id != before && id != after) document.at(id).parent.reset();
    }
    for (const ElementId id : children) document.at(id).parent = parent;
    document.at(parent).children = std::move(children);
}

// Styles the roots of rebuilt subtrees as creation styles a document.
void style_new_subtrees(Document& document, const PatchOptions& options,
                        const std::vector<ElementId>& roots) {
    // The lists of the elements the update replaced, with the rules of
    // sheets it may have replaced, go first.
    document.matched_rule_lists.drop_unheld();
    // Roots are often siblings: each sheet's walk over all of them counts
    // their parents' children once.
    const auto apply = [&](const StyleRuleList rules) {  // a copy, as the walk may add sheets
        const cascade::SiblingScope siblings(document);
        for (const ElementId id : roots) {
            if (work_cancelled()) return;
            cascade::apply_stylesheet(document, options, id, rules);
        }
    };
    // The order is the one apply_attribute_change follows for a single element: master rules, the
    // tag's own set-up, style attributes, then author and extra rules. The two must stay in step,
    // or an element's style would depend on the way it was updated.
    apply(document.master_sheet);
    // The return inside the lambda leaves only the lambda, so cancellation has to be asked about
    // again here.
    if (work_cancelled()) return;
    for (const ElementId id : roots) html_tag::init_html_tag(document, options, id);
    cascade::parse_style_attributes(document, options);
    apply(document.author_sheet);
    apply(document.extra_sheet);
}

// Called once for each sheet. The matched list is shared after the loop, when the rules of this
// sheet have all been tried, rather than while it is still growing.
void apply_rules_to(Document& document, const PatchOptions& options, ElementId id,
                    const StyleRuleList& rules) {
    ++document.rule_application_depth;
    for (const SharedSelector& rule : rules)
        cascade::apply_matched_rule(options, document, id, rule);
    document.matched_rule_lists.share(document.at(id).matched_rules);
    --document.rule_application_depth;
}

// Any one of these properties is enough. For an element with nothing else set, opacity going from
// 0.5 to 0.8 leaves the answer true, while 0.5 to 1 turns it false; restyle_style_edit looks for
// such a turn.
bool needs_own_layer(const ElementStyle& s) {
    return s.clip_shape != 0 || s.position == 4 || s.opacity < 1.0f || !s.transforms.empty() ||
           s.backface_visibility != 0 || !s.filters.empty() || !s.backdrop_filters.empty();
}

// A style-attribute edit that changes only values no element inherits
// unasked: the element alone is restyled, unless a child inherits one of
// them, a declaration needs substitution or the element's layer changes.
void restyle_style_edit(Document& document, const PatchOptions& options, ElementId id,
                        const StyleEdit& edit) {
    // Also called after the short way has already restyled the element, which is why it begins by
    // restoring the saved declarations again.
    const auto full = [&] {
        cascade::restore_saved_declarations(document, id);
        computed::compute_styles(document, options, id, true);
    };
    const Element& element = document.at(id);
    // Without a saved base there is nothing to start the restyle from. Both stores are searched
    // for references, since the base is what gets restored.
    if (element.generated != 0 || element.base_saved == 0 ||
        cascade::has_var_references(element.declared) ||
        cascade::has_var_references(element.base_declared)) {
        return full();
    }
    // Looking at direct children is enough. A grandchild that inherits the property takes it from
    // its own parent, whose value changes only if that parent inherits it too, and then the loop
    // finds it there.
    for (const ElementId child : element.children) {
        const Element& c = document.at(child);
        if (!is_element_box(c.kind)) continue;
        for (const StringId property : edit.changed_properties) {
            const auto it = c.declared.declarations.find(property);
            if (it != c.declared.declarations.end() &&
                it->second.value.tag() == css_value::kInherit)
                return full();
        }
    }
    // Both answers are taken before compute_styles replaces the style they are read from.
    const bool layer = needs_own_layer(element.style);
    const bool transformed = !element.style->transforms.empty();
    cascade::restore_saved_declarations(document, id);
    computed::compute_styles(document, options, id, false);
    const ElementStyle& now = document.at(id).style;
    // The second test is true when transforms appeared or went away: if there were some and the
    // list is now empty, true equals true; if there were none and it is now filled, false equals
    // false. It is needed beside the layer test because an element with opacity 0.5 needs its
    // layer with or without a transform.
    if (needs_own_layer(now) != layer || now.transforms.empty() == transformed) full();
}

// The structural path; false refuses before anything changed, or stops
// cancelled work with the document half updated.
bool update_structurally(Document& document, const PatchOptions& options, std::string_view html,
                         uint8_t& changed) {
    UpdateDepth depth(document);
    if (document.sheet_generation == std::numeric_limits<uint64_t>::max()) {
        invariant_failed("patch::update_from_html: style-sheet generation overflow");
    }
    ++document.sheet_generation;
    patch_prologue(document, options);

    if (document.parse_tree == nullptr || !document.root || document.styled == 0 ||
        document.limit_reached != 0 || options.structural_updates == 0) {
        return false;
    }
    const int32_t flags = selector_dependencies(document, *options.names);
    if ((flags & kDependsOnCounting) != 0) return false;
    // The flags above describe the document as it stands, so the incoming source has to be
    // searched separately.
    if (mentions_counter(html)) return false;

    auto source = std::make_shared<std::string>(html);
    auto tree = std::make_shared<html_parser::ParseOutput>(html_parser::parse(*source));
    const html_parser::ParseOutput* old_tree = parse_output(document);
    if (old_tree == nullptr) invariant_failed("an updatable document keeps its tree");
    const uint32_t old_mode =
        html_parser::as_document(old_tree->nodes, old_tree->document).quirks_mode;
    const uint32_t new_mode = html_parser::as_document(tree->nodes, tree->document).quirks_mode;
    // The quirks mode bears on how the whole document is matched and laid out, so a change of mode
    // cannot be met by editing single elements.
    if (tree->stopped != 0 || old_mode != new_mode || work_cancelled()) return false;
    const auto [elements, levels] =
        measure_tree(tree->nodes, static_cast<uint32_t>(tree->nodes.size()), tree->document);
    // Measured before matching, so match_tree only runs on trees within both limits. A tree of
    // exactly the maximum size or depth still passes.
    if (elements > kMaxUpdateElements || levels > kMaxUpdateDepth) return false;

    MatchContext context;
    context.document = &document;
    context.options = &options;
    context.old_side = {old_tree, document.source};
    context.new_side = {tree.get(), *source};
    context.sibling_dependent = (flags & kDependsOnSiblings) != 0;
    context.structural = (flags & kDependsOnStructure) != 0;
    // The last point at which the update is refused with the elements as they were. Matching
    // gathers its findings in the context, edits begin below, and from there on false is returned
    // only for cancelled work.
    if (!match_tree(context, old_tree->document, tree->document, false, 0, false) ||
        work_cancelled())
        return false;
    MatchResult& result = context.result;

    // The chains are recorded before any edit, because rebuilding cuts parent links. kept_state
    // later compares them with the chains as they are then.
    const std::vector<ElementId> hover_path = ancestor_path(document, document.hover_element);
    const std::vector<ElementId> active_path = ancestor_path(document, document.active_element);
    hold(document, hover_path);
    hold(document, active_path);

    // Maps nodes of the new tree to their elements, in place of the map that went with the old
    // tree. Lists are written after pairs and win: a pair of node 7 with a, followed by a list a,
    // b for node 7, leaves a, b.
    std::map<uint32_t, std::vector<ElementId>> node_elements;
    for (const auto& [node, id] : result.node_pairs)
        node_elements.insert_or_assign(node, std::vector<ElementId>{id});
    for (auto& [node, ids] : result.node_lists)
        node_elements.insert_or_assign(node, std::move(ids));
    const std::map<uint32_t, std::vector<ElementId>> old_node_elements =
        std::exchange(document.node_elements, std::move(node_elements));

    StringTable& names = *options.names;
    std::vector<ElementId> edited;
    std::vector<ElementId> retexted;
    for (const auto& [id, text] : result.style_changes) {
        Document::set_attribute(document, names, id, "style", text);
        edited.push_back(id);
    }
    for (const TextChange& change : result.text_changes) {
        // Runs to the shorter of the two lists, so three texts for two elements set two.
        for (size_t j = 0; j < change.texts.size() && j < change.elements.size(); ++j) {
            const ElementId id = change.elements[j];
            const ElementKind kind = document.at(id).kind;
            if (kind == ElementKind::Text || kind == ElementKind::Space) {
                set_text_node_text(document, options, id, change.texts[j]);
            }
            // Noted even when the element is of another kind and its text was not set, so it is
            // restyled all the same.
            retexted.push_back(id);
        }
    }
    // Render items can only stay when the update consists of text and attribute changes alone;
    // rebuilt children and style edits rule it out from the start.
    bool restyle_fast = options.render_item_fast_path != 0 && result.rebuilds.empty() &&
                        result.style_changes.empty();

    const std::shared_ptr<std::string> old_source =
        std::make_shared<std::string>(std::move(document.source));
    // The source is switched before the rebuilds, which build from the new tree.
    document.source = *source;
    document.collecting = 1;
    // Starts at zero so that only elements built by this update are counted.
    document.elements_built = 0;
    RebuildLists lists;
    for (const ChildrenRebuild& rebuild : result.rebuilds)
        rebuild_children(document, options, *tree, rebuild, lists);
    document.collecting = 0;
    document.build_depth = 0;

    for (const auto& [id, attributes] : result.attribute_changes) {
        // One element whose render items cannot stay turns the fast path off for the rest, since
        // the render tree is then built again as a whole. Later elements are no longer compared
        // either.
        if (!apply_attribute_change(attributes, options, document, id, restyle_fast, nullptr))
            restyle_fast = false;
        edited.push_back(id);
    }

    const bool any = !result.style_changes.empty() || !result.rebuilds.empty() ||
                     !result.attribute_changes.empty() || !result.text_changes.empty();
    // Two sources may differ and still match without a change. Styles and render items are then
    // left alone and the changed flag stays 0, but the new tree is taken over below, as the node
    // map already refers to it.
    if (any) {
        // Rules have to be applied to the new elements before restyle_after_edits computes styles
        // from them.
        style_new_subtrees(document, options, lists.to_style);
        if (work_cancelled()) return false;
        restyle_after_edits(document, options, edited, lists.new_elements, restyle_fast, retexted);
        if (work_cancelled()) return false;
        if (restyle_fast) {
            // Placements reset without a relayout from the edited elements up
            // would stay at zero.
            LayoutContext context;
            context.options = &options;
            for (const ElementId id : edited)
                render_tree::settle_items(document, context, id, true);
            reset_render_item_caches(document, options.refresh_boxes != 0);
        }
        Document::set_hover_element(document, kept_state(document, hover_path));
        Document::set_active_element(document, kept_state(document, active_path));
    }
    // From here on this is the tree the next update is matched against, and old_tree must no
    // longer be used.
    document.parse_tree = std::move(tree);
    finish_build(document);
    if (any) changed = 1;

    // Goes over the chains as they were before the edits, so elements that lost the hover or
    // active state or left the document are included.
    for (const std::vector<ElementId>* path : {&active_path, &hover_path}) {
        for (const ElementId id : *path) reindex_after_edit(document, id);
    }
    return true;
}

}  // namespace

// The element comes first and its topmost ancestor last; no element gives an empty path.
std::vector<ElementId> ancestor_path(const Document& document, std::optional<ElementId> id) {
    std::vector<ElementId> path;
    for (std::optional<ElementId> at = id; at; at = document.at(*at).parent) {
        // A chain without a cycle cannot be longer than the number of elements. In a document of
        // three elements, a cycle is caught once the path holds four entries, instead of growing
        // without end.
        if (path.size() > document.elements.size())
            invariant_failed("patch::ancestor_path: parent links form a cycle");
        path.push_back(*at);
    }
    return path;
}

void set_text_node_text(Document& document, const PatchOptions& options, ElementId id,
                        std::string_view text) {
    text_element::replace_text(document, options.container, id, html_parser::cut_at_nul(text));
    element_changed(document, true, id);
}

namespace {

// Attributes that reach the element's boxes only through the selectors
// that test them; a change of any other (a source, a span, an open state,
// a list number) leaves the render items to be built again.
bool reaches_boxes_through_selectors(std::string_view name) {
    // The style attribute may be among these because settle_in_place weighs a change of its text
    // separately.
    return name == "class" || name == "id" || name == "style" || name == "title" ||
           name.starts_with("data-") || name.starts_with("aria-");
}

bool only_selector_attributes_differ(const AttributeMap& before, const AttributeMap& after) {
    // This pass finds changed and removed attributes, and the next one finds added ones. A lost
    // src fails here, while a newly set open attribute passes here and fails below.
    for (const auto& [name, value] : before) {
        const auto it = after.find(name);
        if ((it == after.end() || it->second != value) && !reaches_boxes_through_selectors(name))
            return false;
    }
    for (const auto& [name, value] : after) {
        if (!before.contains(name) && !reaches_boxes_through_selectors(name)) return false;
    }
    return true;
}

// The stronger level wins: colour with paint gives paint, and anything outweighs the rest. The
// tests are spelled out, so the result does not hang on the numeric values of the levels.
ChangeLevel combine_levels(ChangeLevel a, ChangeLevel b) {
    if (a == kChangeAnything || b == kChangeAnything) return kChangeAnything;
    if (a == kChangePaint || b == kChangePaint) return kChangePaint;
    if (a == kChangeColour || b == kChangeColour) return kChangeColour;
    return kChangeNothing;
}

// The level of a restyle in which the rules of `changed` started or
// stopped matching.
ChangeLevel rule_change_level(const StringTable& names, const std::vector<RuleKey>& changed) {
    ChangeLevel level = kChangeNothing;
    for (const RuleKey& key : changed) {
        // A rule without declarations of its own cannot alter a style, whether it matches or not.
        if (!key.first->style) continue;
        for (const auto& [property, declaration] : key.first->style->store().declarations) {
            const SharedText text = string_id::resolve(names, property);
            std::string_view name = text ? std::string_view(*text) : std::string_view();
            // The prefix is eight characters long, and the property behind it is what counts:
            // "-vl-raw-color" is folded in as "color". A name that does not resolve goes in as
            // empty text.
            if (name.starts_with("-vl-raw-")) name.remove_prefix(8);
            fold_style_property_change(level, name);
            if (level == kChangeAnything) return level;
        }
    }
    return level;
}

bool holds_replaced_element(const Document& document,
                            const std::vector<render_tree::ItemShape>& shapes) {
    for (const render_tree::ItemShape& shape : shapes) {
        if (is_replaced(document.at(shape.element))) return true;
    }
    return false;
}

// What an attribute change is compared against when the element's render
// items may be kept.
struct BeforeChange {
    std::vector<render_tree::ItemShape> shapes;
    std::vector<RuleKey> rules;
    std::vector<ElementId> children;
    // Left empty when there is no style attribute, so a missing and an empty one compare as equal.
    std::string style;
};

// Has to run before the attributes are replaced, as it reads the old ones from the element. No
// result means that the render items cannot be kept.
std::optional<BeforeChange> before_change(const Document& document, ElementId id,
                                          const AttributeMap& attributes) {
    const Element& e = document.at(id);
    if (e.generated != 0 || e.kind == ElementKind::Before || e.kind == ElementKind::After ||
        has_generated_box(document, id) ||
        !only_selector_attributes_differ(e.attributes, attributes)) {
        return std::nullopt;
    }
    std::optional<std::vector<render_tree::ItemShape>> shapes =
        render_tree::item_shapes(document, id);
    if (!shapes) return std::nullopt;
    BeforeChange before;
    before.shapes = std::move(*shapes);
    before.rules = sorted_rules(e);
    before.children = e.children;
    if (const auto it = e.attributes.find("style"); it != e.attributes.end())
        before.style = it->second;
    return before;
}

// Restyles the element's subtree and keeps its render items when they fit
// the new styles; the level of the change otherwise stays "anything".
bool settle_in_place(const PatchOptions& options, Document& document, ElementId id,
                     const BeforeChange& before, ChangeLevel& level) {
    const Element& e = document.at(id);
    // The element's set-up or the rules that now match may have added children or generated boxes,
    // for which the kept items have no place.
    if (e.children != before.children || has_generated_box(document, id)) return false;
    // Styles shared from before the change must not be handed to this subtree.
    document.style_share_cache.clear();
    computed::compute_styles(document, options, id, true);
    const std::optional<std::vector<render_tree::ItemShape>> shapes =
        render_tree::item_shapes(document, id);
    // The subtree is already restyled here, but items of another shape cannot carry the new
    // styles, so the caller has to have them built again.
    if (!shapes || *shapes != before.shapes) return false;

    std::vector<RuleKey> changed;
    const std::vector<RuleKey> after = sorted_rules(document.at(id));
    // Needs both lists in the same sorted order, which sorted_rules gives. With A, B before and B,
    // C after, the result is A, C: the rules that stopped or started matching.
    std::set_symmetric_difference(before.rules.begin(), before.rules.end(), after.begin(),
                                  after.end(), std::back_inserter(changed));
    level = rule_change_level(*options.names, changed);
    const auto style = document.at(id).attributes.find("style");
    const std::string_view now =
        style != document.at(id).attributes.end() ? std::string_view(style->second) : "";
    if (now != before.style)
        level = combine_levels(level, classify_style_text_change(before.style, now));
    // A replaced box keeps values of its last layout in its element's style.
    if (holds_replaced_element(document, *shapes)) level = kChangeAnything;

    LayoutContext context;
    context.options = &options;
    render_tree::settle_items(document, context, id, level == kChangeAnything);
    return true;
}

}  // namespace

// Replaces the element's attributes as a whole and matches its rules from scratch. True means that
// the subtree is restyled and its render items were kept, with the level telling how far the
// change goes. On false the level stays at "anything", and the caller still has to restyle the
// element. The map passed in must not be the element's own, which is emptied before the new values
// are read.
bool apply_attribute_change(const AttributeMap& attributes, const PatchOptions& options,
                            Document& document, ElementId id, bool restyle_fast,
                            ChangeLevel* level) {
    if (level != nullptr) *level = kChangeAnything;
    if (!is_element_box(document.at(id).kind)) return false;
    StringTable& names = *options.names;
    std::optional<BeforeChange> before;
    // The old state has to be recorded now, as the next step wipes it.
    if (restyle_fast && document.render.root_item) before = before_change(document, id, attributes);
    {
        Element& element = document.at(id);
        // The map given is the full new set, so attributes it lacks must vanish, together with the
        // classes and id taken from them.
        element.attributes.clear();
        element.classes.clear();
        element.id = names::kEmpty;
    }
    for (const auto& [name, value] : attributes)
        Document::set_attribute(document, names, id, name, value);

    // The generated boxes are made again by the rules that now match.
    for (const bool after : {false, true}) {
        // Looked up again for each side, because detaching the box in front changes the list. If
        // that box was the only child, the second pass finds the list empty.
        const std::vector<ElementId>& children = document.at(id).children;
        if (children.empty()) continue;
        const ElementId box = after ? children.back() : children.front();
        if (!is_generated_box(document.at(box), after ? names::kTagAfter : names::kTagBefore))
            continue;
        cascade::detach_child(document, id, box);
        release_content_charges(document, box);
    }
    {
        Element& element = document.at(id);
        // Whether declarations are logged outlives the reset: an element that kept a log gets a
        // new, empty one.
        const bool logged = element.declared.log.has_value();
        element.declared = DeclarationStore{};
        if (logged) element.declared.log.emplace();
        element.base_declared = DeclarationStore{};
        element.base_saved = 0;
        element.matched_rules.clear();
        element.pending_declarations.clear();
        element.pending_processed = 0;
        element.increment_count = 0;
        element.counters.clear();
    }
    apply_rules_to(document, options, id, document.master_sheet);
    // The element's own set-up, without its subtree's.
    std::vector<ElementId> children = std::exchange(document.at(id).children, {});
    html_tag::init_html_tag(document, options, id);
    std::vector<ElementId>& made = document.at(id).children;
    children.insert(children.end(), made.begin(), made.end());
    made = std::move(children);
    cascade::store_pending_declarations(document, options, id);
    apply_rules_to(document, options, id, document.author_sheet);
    apply_rules_to(document, options, id, document.extra_sheet);
    if (!before) return false;
    ChangeLevel settled = kChangeAnything;
    if (!settle_in_place(options, document, id, *before, settled)) return false;
    if (level != nullptr) *level = settled;
    return true;
}

// Computes styles once for each topmost changed element and then updates the render items. The
// edited, new and retexted elements must already be in their final places, as parent links decide
// which of them are restyled through an ancestor.
void restyle_after_edits(Document& document, const PatchOptions& options,
                         const std::vector<ElementId>& edited_elements,
                         const std::vector<ElementId>& new_elements, bool restyle_fast,
                         const std::vector<ElementId>& retexted_elements,
                         const std::map<ElementId, StyleEdit>* style_edits,
                         const std::set<ElementId>* background_only,
                         const std::set<ElementId>* self_only) {
    advance_generation(document);
    document.style_share_cache.clear();
    std::set<ElementId> dirty(edited_elements.begin(), edited_elements.end());
    dirty.insert(new_elements.begin(), new_elements.end());
    dirty.insert(retexted_elements.begin(), retexted_elements.end());

    // An element is covered when a changed ancestor will be restyled with its subtree. If a list
    // and an item in it are both edited, only the list is a root; if the list is in self_only, its
    // restyle stops at itself and the item is a root too.
    const auto covered = [&](ElementId id) {
        for (std::optional<ElementId> at = document.at(id).parent; at;
             at = document.at(*at).parent) {
            if (dirty.contains(*at) && (self_only == nullptr || !self_only->contains(*at)))
                return true;
        }
        return false;
    };
    std::map<ElementId, const StyleEdit*> fast_edits;
    for (const ElementId id : edited_elements) {
        if (style_edits != nullptr) {
            // Only an uncovered edit can take the short way. A covered one is reached through its
            // ancestor's restyle, so its saved declarations have to be restored here first;
            // restyle_style_edit does that itself for the others.
            if (const auto it = style_edits->find(id); it != style_edits->end() && !covered(id)) {
                fast_edits.emplace(id, &it->second);
                continue;
            }
        }
        if (is_element_box(document.at(id).kind)) cascade::restore_saved_declarations(document, id);
    }
    if (!restyle_fast || !new_elements.empty()) document.box_list_valid = 0;

    std::vector<ElementId> roots;
    for (const std::vector<ElementId>* list :
         {&edited_elements, &new_elements, &retexted_elements}) {
        for (const ElementId id : *list) {
            if (!covered(id)) roots.push_back(id);
        }
    }
    for (const ElementId id : roots) {
        const auto fast = fast_edits.find(id);
        if (fast != fast_edits.end() && is_element_box(document.at(id).kind)) {
            restyle_style_edit(document, options, id, *fast->second);
        } else if (background_only != nullptr && background_only->contains(id) &&
                   is_element_box(document.at(id).kind)) {
            computed::compute_styles(document, options, id, false);
        } else {
            computed::compute_styles(document, options, id,
                                     self_only == nullptr || !self_only->contains(id));
        }
    }

    if (restyle_fast && document.render.root_item) {
        // The kept items take the new styles: anonymous boxes are restyled
        // from their parents and edges taken afresh.
        LayoutContext context;
        context.options = &options;
        for (const ElementId id : roots) {
            if (is_element_box(document.at(id).kind))
                render_tree::settle_items(document, context, id, false);
        }
        return;
    }
    // The list is moved out first, so the loop does not walk a list that still belongs to the
    // document while its items are released.
    const std::vector<RenderItemId> listed = std::exchange(document.render.tabular_items, {});
    for (const RenderItemId item : listed) render_tree::release(document, item);
    LayoutContext context;
    context.options = &options;
    build_render_tree(document, context);
}

// True means that the document now stands for the new HTML, even if nothing in it had to change;
// the changed flag tells the two apart.
bool update_from_html(Document& document, const PatchOptions& options, std::string_view html,
                      uint8_t& changed) {
    changed = 0;
    advance_generation(document);
    document.layout_still_valid = 0;
    document.in_place_valid = 0;
    document.in_place_elements.clear();
    bool updated = false;
    if (document.parse_tree != nullptr && document.root && document.styled != 0) {
        // Starts as "not edits", so the structural path also runs when the literal one was not
        // tried. Any result other than this and "applied" ends the update as failed, without a
        // structural attempt.
        int32_t literal = kPatchNotEdits;
        if (document.holes_usable != 0 && options.literal_updates != 0) {
            advance_generation(document);
            if (const std::optional<std::vector<HoleEdit>> edits = literal_edits(document, html)) {
                // Covers the literal patch alone, as update_structurally raises the depth for
                // itself.
                UpdateDepth depth(document);
                literal = apply_patch(document, options, *edits, changed);
            }
        }
        if (literal == kPatchApplied) {
            updated = true;
        } else if (literal == kPatchNotEdits) {
            updated = update_structurally(document, options, html, changed);
        }
    }
    // The single way out after the attempts, so the patch state is released whether the update was
    // made, refused or cancelled.
    release_patch_state(document);
    return updated;
}

}  // namespace vireolay::patch
