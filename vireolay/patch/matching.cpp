/*
 * Walks the retained parse tree and the new one in step and collects the edits that turn the old
 * document into the new. match_tree compares two children lists and match_element two elements;
 * they call each other down the tree and append to the lists in MatchContext::result. A child that
 * cannot stay is marked, and its parent's list is then recorded as a rebuild if the rules allow
 * it. Otherwise the refusal travels up to the first caller as false or 2. A refusal leaves the
 * entries gathered so far in the result, so they count only after a true or 0 answer.
 */
#include "vireolay/patch/matching.h"

#include <algorithm>
#include <map>
#include <set>

#include "vireolay/base/invariant.h"
#include "vireolay/html_parser/tag.h"
#include "vireolay/patch/admission.h"
#include "vireolay/patch/dependencies.h"
#include "vireolay/patch/holes.h"

namespace vireolay::patch {
namespace {

using html_parser::cut_at_nul;
using html_parser::NodeType;
using html_parser::ParseNode;
using html_parser::ParseOutput;

// Shared empty list, so that children_of can return a reference for nodes that have no children.
const html_parser::NodeList kNoChildren;

bool is_element_node(const ParseNode& node) {
    return node.node_type == NodeType::Element || node.node_type == NodeType::Template;
}

const html_parser::NodeList& children_of(const ParseOutput& tree, uint32_t node) {
    const ParseNode& n = tree.nodes.at(node);
    if (n.node_type == NodeType::Document)
        return html_parser::as_document(tree.nodes, node).children;
    if (is_element_node(n)) return html_parser::as_element(tree.nodes, node).children;
    return kNoChildren;
}

// Null for anything but an element or template node, which lets callers test the kind and fetch
// the data in one step.
const html_parser::ElementData* element_data(const ParseOutput& tree, uint32_t node) {
    if (!is_element_node(tree.nodes.at(node))) return nullptr;
    return &html_parser::as_element(tree.nodes, node);
}

bool has_text_data(const ParseNode& node) {
    return node.node_type == NodeType::Text || node.node_type == NodeType::CData ||
           node.node_type == NodeType::Comment || node.node_type == NodeType::Whitespace;
}

// The text of a span clamped to the source; absent spans give nothing.
std::optional<std::string_view> span_text(std::string_view source, html_parser::SourceSpan span) {
    if (span.present == 0) return std::nullopt;
    // Both ends are clamped: with a 10-byte source, offset 8 and length 5 give the 2 bytes from 8
    // to 10, and offset 12 gives an empty view, which is not the same as an absent span. The
    // widening to size_t comes before the addition so that, where size_t has 64 bits, two 32-bit
    // values cannot wrap.
    const size_t begin = std::min<size_t>(span.offset, source.size());
    const size_t end =
        std::min<size_t>(static_cast<size_t>(span.offset) + span.length, source.size());
    return source.substr(begin, end - begin);
}

// The one element that `node_elements` has for `node`, if exactly one.
std::optional<ElementId> single_element(const Document& document, uint32_t node) {
    const auto it = document.node_elements.find(node);
    if (it == document.node_elements.end() || it->second.size() != 1) return std::nullopt;
    return it->second.front();
}

// The holes of `node`, while holes are usable.
const std::vector<uint32_t>* holes_of(const Document& document, uint32_t node) {
    if (document.holes_usable == 0) return nullptr;
    const auto it = document.holes_by_node.find(node);
    return it == document.holes_by_node.end() ? nullptr : &it->second;
}

// The pointer refers into document.holes and holds only while that vector is left alone. Null
// means that the caller falls back on the text in the old parse tree.
const Hole* first_text_hole(const Document& document, uint32_t node) {
    const std::vector<uint32_t>* holes = holes_of(document, node);
    if (holes == nullptr) return nullptr;
    for (const uint32_t index : *holes) {
        if (document.holes.at(index).is_text != 0) return &document.holes[index];
    }
    return nullptr;
}

const Hole* attribute_hole(const Document& document, uint32_t node, std::string_view name) {
    const std::vector<uint32_t>* holes = holes_of(document, node);
    if (holes == nullptr) return nullptr;
    for (const uint32_t index : *holes) {
        const Hole& hole = document.holes.at(index);
        if (hole.is_text == 0 && hole.attribute == name) return &hole;
    }
    return nullptr;
}

// Outcome of one pair of children of equal shape.
enum class Pair : uint8_t { Keep, Mark, Refuse };

// Needs two Text nodes, which same_shape has already established. Each Keep adds a node_lists
// entry for the new node, and each Mark leaves the result untouched, so a marked child needs no
// cleaning up.
Pair match_text_pair(MatchContext& context, uint32_t old_child, uint32_t new_child, bool frozen) {
    const Document& document = *context.document;
    const html_parser::TextData& new_text =
        html_parser::as_text(context.new_side.tree->nodes, new_child);
    bool equal = false;
    if (const Hole* hole = first_text_hole(document, old_child)) {
        const std::optional<std::string_view> written =
            span_text(context.new_side.source, new_text.text_span);
        // A hole's value is compared byte for byte with the new source, not with the parsed text,
        // so "&amp;" rewritten as "&#38;" counts as a change. An absent span is never equal.
        equal = written && *written == hole->value;
    } else {
        const html_parser::TextData& old_text =
            html_parser::as_text(context.old_side.tree->nodes, old_child);
        equal = cut_at_nul(old_text.text) == cut_at_nul(new_text.text);
    }
    std::vector<ElementId> elements = elements_of_node(document, old_child);
    if (equal) {
        context.result.node_lists.emplace_back(new_child, std::move(elements));
        return Pair::Keep;
    }
    // Below a frozen element no text edit is tried; the mark then makes match_tree return false.
    if (frozen) return Pair::Mark;
    std::vector<std::string> pieces;
    if (!match_text_pieces(document, *context.options, elements, new_text.text, pieces))
        return Pair::Mark;
    // The elements are copied here because the next line moves them away; the two lines cannot
    // change places.
    context.result.text_changes.push_back({elements, std::move(pieces)});
    context.result.node_lists.emplace_back(new_child, std::move(elements));
    return Pair::Keep;
}

// Relies on same_shape having paired nodes of one type, so only the old node's type is looked at.
// element_changed is set only when an element must be built anew, not for a marked text or
// comment, because match_tree treats the two cases differently.
Pair match_pair(MatchContext& context, uint32_t old_child, uint32_t new_child, bool frozen,
                bool& element_changed) {
    const ParseNode& o = context.old_side.tree->nodes.at(old_child);
    if (o.node_type == NodeType::Text)
        return match_text_pair(context, old_child, new_child, frozen);
    if (is_element_node(o)) {
        if (const std::optional<ElementId> e = single_element(*context.document, old_child)) {
            const int answer = match_element(context, old_child, new_child, *e, frozen);
            if (answer == 2) return Pair::Refuse;
            if (answer == 1) element_changed = true;
            return answer == 0 ? Pair::Keep : Pair::Mark;
        }
        // With no single element there is nothing to edit, so the pair stays only if the whole
        // subtree is identical. Such a pair adds nothing to the result.
        if (same_subtree(context.old_side, old_child, context.new_side, new_child))
            return Pair::Keep;
        element_changed = true;
        return Pair::Mark;
    }
    if (!has_text_data(o) || !has_text_data(context.new_side.tree->nodes.at(new_child))) {
        invariant_failed("patch::match_tree: a text-like node holds text");
    }
    const std::string_view a = html_parser::as_text(context.old_side.tree->nodes, old_child).text;
    const std::string_view b = html_parser::as_text(context.new_side.tree->nodes, new_child).text;
    return a == b ? Pair::Keep : Pair::Mark;
}

// Tells whether children can be paired by position: same count, same types, same elements and
// equal data-vl-id values. Texts and other attributes are left to match_pair. Two children whose
// data-vl-id values are swapped fail here and go to keyed_pairing instead.
bool same_shape(const MatchContext& context, const html_parser::NodeList& old_children,
                const html_parser::NodeList& new_children) {
    if (old_children.size() != new_children.size()) return false;
    const auto& old_nodes = context.old_side.tree->nodes;
    const auto& new_nodes = context.new_side.tree->nodes;
    for (size_t i = 0; i < old_children.size(); ++i) {
        const ParseNode& o = old_nodes.at(old_children[i]);
        const ParseNode& n = new_nodes.at(new_children[i]);
        if (o.node_type != n.node_type) return false;
        if (is_element_node(o) &&
            (!same_element(context.old_side, old_children[i], context.new_side, new_children[i]) ||
             html_parser::data_vl_id(old_nodes, old_children[i]) !=
                 html_parser::data_vl_id(new_nodes, new_children[i]))) {
            return false;
        }
    }
    return true;
}

// Drops what was appended after a recorded size. Erasing, unlike resize, does not ask for a
// default constructor. The size must not exceed the current one, which holds because the lists
// only grow between the record and the cut.
template <class T>
void cut_back(std::vector<T>& list, size_t size) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(size), list.end());
}

// Pairs children with equal, unique data-vl-id values.
Pair keyed_pairing(MatchContext& context, const html_parser::NodeList& old_children,
                   const html_parser::NodeList& new_children, bool frozen,
                   std::vector<uint8_t>& marked, std::vector<std::vector<ElementId>>& kept) {
    const auto& old_nodes = context.old_side.tree->nodes;
    const auto& new_nodes = context.new_side.tree->nodes;
    std::map<std::string_view, uint32_t> recorded;
    std::set<std::string_view> duplicates;
    for (const uint32_t child : old_children) {
        const std::string_view value = html_parser::data_vl_id(old_nodes, child);
        if (value.empty()) continue;
        // A value that occurs twice on either side is dropped for both, since it no longer tells
        // which old child belongs to which new one.
        if (!recorded.emplace(value, child).second) duplicates.insert(value);
    }
    std::set<std::string_view> seen;
    for (const uint32_t child : new_children) {
        const std::string_view value = html_parser::data_vl_id(new_nodes, child);
        if (!value.empty() && !seen.insert(value).second) duplicates.insert(value);
    }
    for (size_t i = 0; i < new_children.size(); ++i) {
        const std::string_view value = html_parser::data_vl_id(new_nodes, new_children[i]);
        if (value.empty() || duplicates.contains(value)) continue;
        const auto it = recorded.find(value);
        if (it == recorded.end()) continue;
        if (!same_element(context.old_side, it->second, context.new_side, new_children[i]))
            continue;
        const std::optional<ElementId> e = single_element(*context.document, it->second);
        if (!e) continue;
        const int answer = match_element(context, it->second, new_children[i], *e, frozen);
        // Answer 2 ends the whole match, while answer 1 just leaves this child marked.
        if (answer == 2) return Pair::Refuse;
        if (answer == 0) {
            marked[i] = 0;
            kept[i] = {*e};
        }
    }
    return Pair::Keep;
}

// Elements with these tags are not matched child by child: match_element keeps them whole when
// nothing differs and otherwise has them built anew.
bool is_raw_text_tag(uint32_t tag) {
    switch (tag) {
        case 2:
        case 6:
        case 7:
        case 8:
        case 73:
        case 116:
        case 131:
        case 134:
        case 136:
        case 137:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool has_generated_box(const Document& document, ElementId id) {
    // Looks at direct children only; a generated box deeper down belongs to another element.
    for (const ElementId child : document.at(id).children) {
        const Element& c = document.at(child);
        if (is_element_box(c.kind) && (c.tag == names::kTagBefore || c.tag == names::kTagAfter))
            return true;
    }
    return false;
}

// Uses its own stack instead of recursion, so a deep tree does not use up the call stack. A
// Document node is not counted and adds no level: for a document holding html holding body the
// result is {2, 1}.
std::pair<int32_t, int32_t> measure_tree(const std::vector<ParseNode>& nodes, uint32_t count,
                                         uint32_t root) {
    int32_t elements = 0;
    int32_t depth = 0;
    std::vector<std::pair<uint32_t, int32_t>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [index, level] = stack.back();
        stack.pop_back();
        // Indexes at or past count are skipped even if the vector has such nodes, and an invalid
        // root gives {0, 0}.
        if (index >= count || index >= nodes.size()) continue;
        const ParseNode& node = nodes[index];
        const html_parser::NodeList* children = nullptr;
        int32_t below = level;
        if (node.node_type == NodeType::Document) {
            children = &std::get<html_parser::DocumentData>(node.data).children;
        } else if (is_element_node(node)) {
            ++elements;
            depth = std::max(depth, level);
            below = level + 1;
            children = &html_parser::as_element(nodes, index).children;
        }
        if (children == nullptr) continue;
        for (const uint32_t child : *children) stack.emplace_back(child, below);
    }
    return {elements, depth};
}

std::string tag_name_of_node(const TreeSide& side, uint32_t node) {
    const html_parser::ElementData& element = html_parser::as_element(side.tree->nodes, node);
    // Tags below kUnknown have a name in the table. From kUnknown to kLast the name has to be read
    // from the source, and a larger number breaks an invariant.
    if (element.tag > html_parser::tag::kLast)
        invariant_failed("patch::tag_name_of_node: a tag number");
    if (element.tag < html_parser::tag::kUnknown)
        return std::string(html_parser::tag::name(element.tag));
    const std::optional<std::string_view> written = span_text(side.source, element.start_tag);
    if (!written) return {};
    // Text that is not enclosed in angle brackets is returned whole as the name.
    if (written->size() < 2 || written->front() != '<' || written->back() != '>')
        return std::string(*written);
    // The span is rebuilt from the clamped view because the recorded one may run past the end of
    // the source. The pointer difference is valid since written is a view into side.source.
    const html_parser::SourceSpan clamped =
        html_parser::SourceSpan::of(static_cast<uint32_t>(written->data() - side.source.data()),
                                    static_cast<uint32_t>(written->size()));
    const html_parser::SourceSpan name =
        html_parser::tag::name_span_in_source(side.source, clamped);
    return std::string(span_text(side.source, name).value_or(""));
}

bool same_element(const TreeSide& old_side, uint32_t old_node, const TreeSide& new_side,
                  uint32_t new_node) {
    const ParseNode& o = old_side.tree->nodes.at(old_node);
    const ParseNode& n = new_side.tree->nodes.at(new_node);
    // Checking the old node's kind is enough for both, because the types must be equal before
    // as_element is called.
    if (!is_element_node(o) || o.node_type != n.node_type) return false;
    const html_parser::ElementData& a = html_parser::as_element(old_side.tree->nodes, old_node);
    const html_parser::ElementData& b = html_parser::as_element(new_side.tree->nodes, new_node);
    if (a.tag != b.tag || a.namespace_ != b.namespace_) return false;
    // All tags outside the table share kUnknown, so two custom elements differ only by their
    // written names.
    return a.tag != html_parser::tag::kUnknown ||
           tag_name_of_node(old_side, old_node) == tag_name_of_node(new_side, new_node);
}

// Compares parsed content and not spans, so a subtree that merely moved within the source still
// counts as identical. Pairs wait on a stack, and the first difference ends the walk.
bool same_subtree(const TreeSide& old_side, uint32_t old_node, const TreeSide& new_side,
                  uint32_t new_node) {
    std::vector<std::pair<uint32_t, uint32_t>> stack{{old_node, new_node}};
    while (!stack.empty()) {
        const auto [o, n] = stack.back();
        stack.pop_back();
        const ParseNode& a = old_side.tree->nodes.at(o);
        const ParseNode& b = new_side.tree->nodes.at(n);
        if (a.node_type != b.node_type) return false;
        if (is_element_node(a)) {
            if (!same_element(old_side, o, new_side, n)) return false;
            const auto& x = html_parser::as_element(old_side.tree->nodes, o).attributes;
            const auto& y = html_parser::as_element(new_side.tree->nodes, n).attributes;
            if (x.size() != y.size()) return false;
            // Attributes are compared by position, so the same attributes in another order count
            // as a difference.
            for (size_t i = 0; i < x.size(); ++i) {
                if (cut_at_nul(x[i].name) != cut_at_nul(y[i].name) ||
                    cut_at_nul(x[i].value) != cut_at_nul(y[i].value)) {
                    return false;
                }
            }
        } else if (has_text_data(a)) {
            if (cut_at_nul(html_parser::as_text(old_side.tree->nodes, o).text) !=
                cut_at_nul(html_parser::as_text(new_side.tree->nodes, n).text)) {
                return false;
            }
        }
        const html_parser::NodeList& oc = children_of(*old_side.tree, o);
        const html_parser::NodeList& nc = children_of(*new_side.tree, n);
        if (oc.size() != nc.size()) return false;
        for (size_t i = 0; i < oc.size(); ++i) stack.emplace_back(oc[i], nc[i]);
    }
    return true;
}

// The node itself is tested along with all its descendants, so a div that merely holds a script is
// special too.
bool contains_special_element(const ParseOutput& tree, uint32_t node) {
    std::vector<uint32_t> stack{node};
    while (!stack.empty()) {
        const uint32_t index = stack.back();
        stack.pop_back();
        if (const html_parser::ElementData* element = element_data(tree, index)) {
            const uint32_t t = element->tag;
            if (t <= 7 || t == 10 || (t >= 112 && t <= 115) || t == 130) return true;
        }
        const html_parser::NodeList& children = children_of(tree, index);
        stack.insert(stack.end(), children.begin(), children.end());
    }
    return false;
}

bool style_change_touches_generated_content(std::string_view old_text, std::string_view new_text) {
    for (const std::string_view marker : {"/*", "var(", "--", "counter", "-vl-", "url("}) {
        if (contains_bytes(old_text, marker) || contains_bytes(new_text, marker)) return false;
    }
    const auto [before, after] = parse_style_declaration_pair(old_text, new_text);
    if (before.size() != after.size()) return false;
    return before != after;
}

// Three outcomes: true with no rebuild when every pair was kept, true with one rebuild entry for
// this list, or false, which refuses the whole update. Inner lists are finished first, so their
// rebuild entries come before the outer one.
bool match_tree(MatchContext& context, uint32_t old_node, uint32_t new_node, bool rebuild_allowed,
                ElementId parent, bool frozen) {
    MatchResult& r = context.result;
    // Sizes on entry, in the order in which the cut_back calls below use them; a new list in
    // MatchResult needs an entry in both places.
    const size_t sizes[] = {r.style_changes.size(), r.attribute_changes.size(),
                            r.rebuilds.size(),      r.node_pairs.size(),
                            r.node_lists.size(),    r.text_changes.size()};
    const ParseOutput& old_tree = *context.old_side.tree;
    const ParseOutput& new_tree = *context.new_side.tree;
    const html_parser::NodeList& old_children = children_of(old_tree, old_node);
    const html_parser::NodeList& new_children = children_of(new_tree, new_node);
    std::vector<uint8_t> marked(new_children.size(), 0);
    std::vector<std::vector<ElementId>> kept(new_children.size());

    if (same_shape(context, old_children, new_children)) {
        bool any = false;
        bool element_changed = false;
        for (size_t i = 0; i < new_children.size(); ++i) {
            const Pair outcome =
                match_pair(context, old_children[i], new_children[i], frozen, element_changed);
            if (outcome == Pair::Refuse) return false;
            if (outcome == Pair::Mark) {
                marked[i] = 1;
                any = true;
            }
        }
        if (!any) return true;
        // When siblings depend on each other, one element built anew forces the whole list to be
        // built anew. Entries already added for its siblings and their descendants must then go,
        // or they would refer to elements that are being replaced.
        if (element_changed && context.sibling_dependent) {
            cut_back(r.style_changes, sizes[0]);
            cut_back(r.attribute_changes, sizes[1]);
            cut_back(r.rebuilds, sizes[2]);
            cut_back(r.node_pairs, sizes[3]);
            cut_back(r.node_lists, sizes[4]);
            cut_back(r.text_changes, sizes[5]);
            std::fill(marked.begin(), marked.end(), 1);
        } else {
            for (size_t i = 0; i < new_children.size(); ++i) {
                const ParseNode& o = old_tree.nodes.at(old_children[i]);
                // Comments and other nodes that are neither text nor elements have no elements to
                // keep, so a rebuilt list always makes them anew, even unchanged ones.
                if (!is_element_node(o) && o.node_type != NodeType::Text) marked[i] = 1;
                if (marked[i] != 0) continue;
                if (o.node_type == NodeType::Text) {
                    // An unmarked text may have several elements, and all of them are kept; an
                    // unmarked element gives its single one or nothing.
                    kept[i] = elements_of_node(*context.document, old_children[i]);
                } else if (const std::optional<ElementId> e =
                               single_element(*context.document, old_children[i])) {
                    kept[i] = {*e};
                }
            }
        }
    } else {
        // With shapes that differ, everything starts as marked, and keyed_pairing may rescue
        // children by id. A structural context skips that step, so the whole list is built anew.
        std::fill(marked.begin(), marked.end(), 1);
        if (!context.structural && keyed_pairing(context, old_children, new_children, frozen,
                                                 marked, kept) == Pair::Refuse) {
            return false;
        }
    }

    // Reached only when a child is marked or the shapes differ, so from here on a rebuild of this
    // list is the only way forward. Lists that must not be rebuilt refuse the update.
    if (!rebuild_allowed || frozen) return false;
    if (const html_parser::ElementData* element = element_data(old_tree, old_node)) {
        if (element->tag == html_parser::tag::kHtml || element->tag == html_parser::tag::kHead)
            return false;
    }
    std::set<ElementId> kept_elements;
    for (size_t i = 0; i < new_children.size(); ++i) {
        // Special elements may not be built anew, so a marked new child that contains one refuses
        // the update.
        if (marked[i] != 0 && contains_special_element(new_tree, new_children[i])) return false;
        kept_elements.insert(kept[i].begin(), kept[i].end());
    }
    for (const uint32_t child : old_children) {
        if (!is_element_node(old_tree.nodes.at(child))) continue;
        const std::optional<ElementId> e = single_element(*context.document, child);
        // An old child whose element is kept is not removed, so what it contains does not matter.
        // One without a single element never counts as kept here, and a special element inside it
        // refuses the update even if its pair was unchanged.
        if (e && kept_elements.contains(*e)) continue;
        if (contains_special_element(old_tree, child)) return false;
    }
    r.rebuilds.push_back({std::move(kept), std::move(marked), parent, new_node});
    return true;
}

// Each return of 1 comes before anything is added to the result, so the parent can mark the child
// without undoing entries. Answer 2 may leave entries behind, as the whole match is then given up.
int match_element(MatchContext& context, uint32_t old_node, uint32_t new_node, ElementId element,
                  bool frozen) {
    Document& document = *context.document;
    const html_parser::ElementData& o =
        html_parser::as_element(context.old_side.tree->nodes, old_node);
    const html_parser::ElementData& n =
        html_parser::as_element(context.new_side.tree->nodes, new_node);
    const std::string_view new_source = context.new_side.source;

    bool differ = o.attributes.size() != n.attributes.size();
    bool style_changed = false;
    size_t style_index = 0;
    for (size_t i = 0; !differ && i < o.attributes.size(); ++i) {
        const std::string_view name = cut_at_nul(o.attributes[i].name);
        if (name != cut_at_nul(n.attributes[i].name)) {
            differ = true;
            break;
        }
        std::string_view old_value;
        bool unchanged = false;
        if (const Hole* hole = attribute_hole(document, old_node, name)) {
            old_value = hole->value;
            const std::optional<std::string_view> written =
                span_text(new_source, n.attributes[i].value_span);
            const html_parser::SourceSpan span = n.attributes[i].value_span;
            // A view shorter than its span was clamped, which means the value runs past the source
            // and cannot count as unchanged.
            const bool within = written && written->size() == span.length;
            // The quotes must match as well: for a hole with value red and double quotes, "red" is
            // unchanged, but 'red' or a bare red is not. The size test comes first because front,
            // back and the subtraction need two characters.
            unchanged = within && written->size() >= 2 &&
                        written->front() == static_cast<char>(hole->quote) &&
                        written->back() == static_cast<char>(hole->quote) &&
                        written->substr(1, written->size() - 2) == hole->value;
        } else {
            old_value = cut_at_nul(o.attributes[i].value);
            unchanged = old_value == cut_at_nul(n.attributes[i].value);
        }
        if (unchanged) continue;
        // Any other changed attribute ends the loop, since the full set of new attributes is then
        // taken over below.
        if (name != "style") {
            differ = true;
            break;
        }
        const std::string_view new_value = cut_at_nul(n.attributes[i].value);
        if (style_text_needs_rebuild(old_value) || style_text_needs_rebuild(new_value)) return 1;
        // A selector that tests the style attribute can affect more than this element, so the
        // answer is 2 and not a rebuild of this element alone.
        if (document_tests_style_attribute(document, *context.options->names)) return 2;
        if (has_generated_box(document, element) &&
            style_change_touches_generated_content(old_value, new_value)) {
            return 2;
        }
        style_changed = true;
        style_index = i;
    }

    // Comes before any entry is added and before match_tree, so these elements are kept or built
    // anew as a whole.
    if (is_raw_text_tag(o.tag)) {
        if (differ || style_changed) return 1;
        if (!same_subtree(context.old_side, old_node, context.new_side, new_node)) return 1;
        context.result.node_pairs.emplace_back(new_node, element);
        return 0;
    }

    if (differ) {
        AttributeMap attributes;
        for (const html_parser::ParseAttribute& attribute : n.attributes) {
            attributes.insert_or_assign(std::string(cut_at_nul(attribute.name)),
                                        std::string(cut_at_nul(attribute.value)));
        }
        std::string tag = tag_name_of_node(context.new_side, new_node);
        const bool refuse = context.sibling_dependent || frozen;
        // The map is moved into the result only after this check has read it. A refusal here gives
        // 1, so the parent builds the element anew instead of changing it.
        if (!can_change_attributes(document, *context.options, element, std::move(tag),
                                   n.namespace_ == html_parser::kNamespaceSvg ? 1 : 0, attributes,
                                   refuse ? 1 : 0)) {
            return 1;
        }
        context.result.attribute_changes.emplace_back(element, std::move(attributes));
        // The map already holds the new style text, so a style change found earlier in the loop
        // must not be recorded a second time.
        style_changed = false;
    }

    // Frozen passes down to every level below. If the text of an option in a select changes, its
    // pair is marked, match_tree returns false for the option's children, and the answer 2 travels
    // up and refuses the update.
    const bool frozen_below = frozen || o.tag == 112;  // select
    if (!match_tree(context, old_node, new_node, true, element, frozen_below)) return 2;
    if (style_changed) {
        context.result.style_changes.emplace_back(
            element, std::string(cut_at_nul(n.attributes[style_index].value)));
    }
    // Added after the children, so node_pairs lists descendants before their ancestors.
    context.result.node_pairs.emplace_back(new_node, element);
    return 0;
}

}  // namespace vireolay::patch
