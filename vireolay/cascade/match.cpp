/*
 * Decides whether an element matches a selector, working from the rightmost compound leftwards.
 * matches tests the compound, then follows the combinator to a parent, ancestor or sibling and
 * calls itself there with the selector to the left. matches_compound runs the simple selectors,
 * and :is(), :where(), :not() and "of" lists lead back into matches. The result is a set of flags,
 * zero for no match. A step counter shared by the whole recursion bounds the work, and
 * SiblingPositions keeps sibling counts between calls so that structural pseudo-classes need not
 * walk the children again.
 */
#include "vireolay/cascade/match.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "vireolay/base/cancel.h"
#include "vireolay/html/strings.h"

namespace vireolay::cascade {
namespace {

// Matches between two looks at the cancel flag.
constexpr uint64_t kCancelCheckSteps = 64;

// What a search among ancestors or siblings found: nothing, a match that holds as it stands, or
// one that rests on a pseudo-class not evaluated yet.
enum class Relative : uint8_t { None, Definite, StateDependent };

Relative relative_of(MatchFlags d) {
    if (d == 0) return Relative::None;
    return (d & kNeedsState) != 0 ? Relative::StateDependent : Relative::Definite;
}

// Books work done outside matches itself, such as walking a child list. Without a counter nothing
// is limited.
void charge(const MatchContext& context, uint64_t amount) {
    if (context.steps != nullptr) *context.steps += amount;
}

const Element& at(const MatchContext& context, ElementId id) {
    return context.document->at(id);
}

// The children that sibling combinators and structural pseudo-classes count:
// text runs, comments and CDATA sections, and generated ::before/::after
// boxes are skipped. Script and style elements count.
bool counts_as_sibling(const Element& e) {
    if (e.style->display == display_value::kInlineText) return false;
    if (e.kind == ElementKind::Comment || e.kind == ElementKind::CData) return false;
    return !(is_element_box(e.kind) && (e.tag == names::kTagBefore || e.tag == names::kTagAfter));
}

bool is_generated_box(const Element& e) {
    return is_element_box(e.kind) && (e.tag == names::kTagBefore || e.tag == names::kTagAfter);
}

// The type name that the of-type pseudo-classes compare: the tag for an
// element box, fixed names for script and style, none for the rest.
StringId type_name(const Element& e) {
    if (is_element_box(e.kind)) return e.tag;
    if (e.kind == ElementKind::Script) return names::kScript;
    if (e.kind == ElementKind::Style) return names::kStyle;
    return names::kEmpty;
}

// Presence alone counts, so an empty value is as good as any other.
bool has_attribute(const Element& e, std::string_view name) {
    return is_element_box(e.kind) && e.attributes.contains(std::string(name));
}

// State is evaluated here whatever the outer call asked for. An empty list matches nothing, which
// makes a :not() without arguments hold.
bool matches_any(const MatchContext& context, ElementId element, const SelectorList& list) {
    return std::any_of(list.begin(), list.end(), [&](const SharedSelector& s) {
        return matches(context, element, *s, true) != 0;
    });
}

// Climbs from the parent upwards and stops at the first ancestor that matches, whether definitely
// or depending on state. The climb ends without a result at a node that has no parent or is not an
// element box.
Relative ancestor_search(const MatchContext& context, ElementId element, const Selector& left,
                         bool evaluate_state) {
    ElementId current = element;
    while (true) {
        const Element& e = at(context, current);
        if (!is_element_box(e.kind) || !e.parent) return Relative::None;
        const ElementId parent = *e.parent;
        const Relative d = relative_of(matches(context, parent, left, evaluate_state));
        if (d != Relative::None) return d;
        // The parent matched left's compound but not what lies above it; every
        // higher ancestor would fail the same way.
        if (context.prune_ancestors != 0 && left.left &&
            left.combinator == Combinator::Descendant &&
            matches_compound(context, parent, left, evaluate_state) != 0) {
            // This holds only when left is itself joined by a descendant step. In "a > b c" the
            // nearest b may lack an a as parent while a higher b has one, so there the climb must
            // go on.
            return Relative::None;
        }
        current = parent;
    }
}

// Walks the children from the front and remembers the last one that counts, so text and comments
// between two elements do not separate them. Only that one neighbour is tested.
Relative next_sibling(const MatchContext& context, ElementId parent, ElementId element,
                      const Selector& left, bool evaluate_state) {
    const Element& p = at(context, parent);
    const size_t count = p.children.size();
    // The walk costs one step per 64 children, rounded down: 130 children cost 2, fewer than 64
    // nothing. With the context's switch on, lists of more than 16 children are free.
    if (!(context.free_wide_sibling_scan != 0 && count > 16)) charge(context, count / 64);
    if (count == 0) return Relative::None;
    std::optional<ElementId> previous;
    for (const ElementId child : p.children) {
        if (child == element) {
            if (!previous) return Relative::None;
            return relative_of(matches(context, *previous, left, evaluate_state));
        }
        if (counts_as_sibling(at(context, child))) previous = child;
    }
    return Relative::None;
}

// Tests the siblings before the element from the first onwards; the element itself and those after
// it are not looked at.
Relative subsequent_sibling(const MatchContext& context, ElementId parent, ElementId element,
                            const Selector& left, bool evaluate_state) {
    const Element& p = at(context, parent);
    charge(context, p.children.size() / 64);
    if (p.children.empty()) return Relative::None;
    // All siblings share one parent. If a sibling matches left's compound but fails on what lies
    // above it, another sibling would fail for the same reason. That reasoning breaks down when
    // left is joined by a sibling combinator, so such selectors are not cut short.
    const bool prune =
        context.prune_ancestors != 0 && left.left &&
        (left.combinator == Combinator::Descendant || left.combinator == Combinator::Child);
    for (const ElementId child : p.children) {
        if (child == element) break;
        if (!counts_as_sibling(at(context, child))) continue;
        const Relative d = relative_of(matches(context, child, left, evaluate_state));
        if (d != Relative::None) return d;
        if (prune && matches_compound(context, child, left, evaluate_state) != 0)
            return Relative::None;
    }
    return Relative::None;
}

// Whether `e` passes the counting filter of an nth pseudo-class.
bool passes_nth_filter(const MatchContext& context, ElementId id, StringId type, bool of_type,
                       const SelectorList& of_list) {
    const Element& e = at(context, id);
    // The type filter goes first; a selector list is consulted only when no type is asked for.
    if (of_type) return type_name(e) == type;
    if (!of_list.empty()) return is_element_box(e.kind) && matches_any(context, id, of_list);
    return true;
}

// Finds the element's position, counted from 1 at the chosen end among siblings that pass the
// filter, and tests it against an+b. The element must have a parent, which match_pseudo_class
// checks before calling.
bool nth(const MatchContext& context, ElementId element, int32_t a, int32_t b, bool of_type,
         const SelectorList& of_list, bool from_end) {
    const Element& e = at(context, element);
    int64_t position = 0;
    // The remembered positions know siblings and types but not selector lists, so a form with "of"
    // has to walk the children.
    if (context.siblings != nullptr && of_list.empty()) {
        const SiblingPositions::Place* place = context.siblings->find(context, element);
        if (place == nullptr) return false;
        const uint32_t index = of_type ? place->index_of_type : place->index;
        const uint32_t count =
            of_type ? place->count_of_type : context.siblings->count(place->parent);
        // Turns a position from the front into one from the back: index 2 of 5 becomes 5 - 2 + 1 =
        // 4.
        position = from_end ? int64_t(count) - index + 1 : index;
    } else {
        const Element& parent = at(context, *e.parent);
        charge(context, parent.children.size() / 64);
        const StringId type = type_name(e);
        // The element has to pass the filter itself, or it would take the position of the last
        // passing sibling before it.
        if (!passes_nth_filter(context, element, type, of_type, of_list)) return false;
        // Returns true on reaching the element, which ends the walk. Children that do not count
        // are passed over before that test, so an element that does not count is never found and
        // the pseudo-class fails.
        auto visit = [&](ElementId child) {
            if (!counts_as_sibling(at(context, child))) return false;
            if (passes_nth_filter(context, child, type, of_type, of_list)) ++position;
            return child == element;
        };
        bool found = false;
        if (from_end) {
            for (auto it = parent.children.rbegin(); it != parent.children.rend() && !found; ++it)
                found = visit(*it);
        } else {
            for (auto it = parent.children.begin(); it != parent.children.end() && !found; ++it)
                found = visit(*it);
        }
        if (!found) return false;
    }
    const int64_t diff = position - b;
    if (a == 0) return diff == 0;
    // The product rejects a negative n and the remainder a fractional one. For 2n+1, position 5
    // gives diff 4 and matches. For -n+3, position 2 gives diff -1 and matches, while position 4
    // gives diff 1, whose product with -1 is negative.
    return diff * a >= 0 && diff % a == 0;
}

// Only element siblings with the element's parent being an element box
// take part in the structural pseudo-classes.
bool has_element_parent(const MatchContext& context, const Element& e) {
    return e.parent && is_element_box(at(context, *e.parent).kind);
}

// The remembered counts include the element itself, hence the comparison with 1. If no place is
// known for it, the siblings are walked until one contradicts. Like nth, this needs a parent.
bool only_one(const MatchContext& context, ElementId element, bool of_type) {
    if (context.siblings != nullptr) {
        if (const SiblingPositions::Place* place = context.siblings->find(context, element)) {
            return (of_type ? place->count_of_type : context.siblings->count(place->parent)) == 1;
        }
    }
    const Element& e = at(context, element);
    const StringId type = type_name(e);
    for (const ElementId child : at(context, *e.parent).children) {
        if (child == element) continue;
        const Element& c = at(context, child);
        if (!counts_as_sibling(c)) continue;
        if (!of_type || type_name(c) == type) return false;
    }
    return true;
}

// The nearest lang attribute, on the element or above, decides alone; an empty one means no match
// and does not pass the question upwards. Wanted "en" accepts "en" and "en-US" but not "eng". Only
// when no lang is found does the document's own language count.
bool lang_matches(const MatchContext& context, ElementId element, std::string_view wanted) {
    std::optional<ElementId> current = element;
    while (current) {
        const Element& e = at(context, *current);
        if (is_element_box(e.kind)) {
            const auto it = e.attributes.find("lang");
            if (it != e.attributes.end()) {
                const std::string v = html::ascii_lower(it->second);
                const std::string x = html::ascii_lower(wanted);
                if (v.empty()) return false;
                return v == x || (v.size() > x.size() && v.compare(0, x.size(), x) == 0 &&
                                  v[x.size()] == '-');
            }
        }
        current = e.parent;
    }
    return language_is(*context.document, wanted);
}

bool is_form_control(StringId tag) {
    return tag == names::kButton || tag == names::kFieldset || tag == names::kInput ||
           tag == names::kOptgroup || tag == names::kOption || tag == names::kSelect ||
           tag == names::kTextarea;
}

}  // namespace

// Numbers all children of the element's parent on first use and answers from the table afterwards;
// the numbering is redone when the number of children differs. The returned pointer reaches into a
// table that a later call may resize or renumber, so use it before calling again. Null means no
// parent or a node that does not count.
const SiblingPositions::Place* SiblingPositions::find(const MatchContext& context,
                                                      ElementId element) {
    const Element& e = at(context, element);
    if (!e.parent) return nullptr;
    const ElementId parent = *e.parent;
    const std::vector<ElementId>& children = at(context, parent).children;
    const size_t elements = context.document->elements.size();
    if (places_.size() < elements) {
        places_.resize(elements);
        parents_.resize(elements);
    }
    // Taken after the resize above, which would otherwise leave the reference dangling.
    Parent& counted = parents_[parent];
    if (!counted.counted || counted.children != children.size()) {
        charge(context, children.size() / 64);
        std::unordered_map<StringId, uint32_t> of_type;
        uint32_t index = 0;
        for (const ElementId child : children) {
            const Element& c = at(context, child);
            // For children p, span, p the indices are 1, 2, 3 and the indices of type 1, 1, 2. A
            // child that does not count gets index 0, the mark for having no place.
            places_[child] =
                counts_as_sibling(c) ? Place{parent, ++index, ++of_type[type_name(c)], 0} : Place{};
        }
        // A second pass, because the total of a type is known only once the last child has been
        // seen: 2, 1, 2 in the same example.
        for (const ElementId child : children) {
            Place& place = places_[child];
            if (place.index != 0) place.count_of_type = of_type[type_name(at(context, child))];
        }
        counted = Parent{children.size(), index, true};
    }
    const Place& place = places_[element];
    return place.index != 0 && place.parent == parent ? &place : nullptr;
}

// Answers from what find has counted, so find must have run for a child of this parent; otherwise
// the result is 0.
uint32_t SiblingPositions::count(ElementId parent) const {
    return parent < parents_.size() ? parents_[parent].count : 0;
}

// True for "::before" standing alone, false for "p::before" or ".x::before".
bool is_bare_pseudo_element(const Selector& compound) {
    return compound.tag == names::kUniversal && compound.simple_selectors.size() == 1 &&
           compound.simple_selectors[0].kind == SimpleSelectorKind::PseudoElement;
}

bool language_is(const Document& document, std::string_view text) {
    return text == document.language || text == document.culture;
}

// With evaluate_state false, pseudo-classes are assumed to hold and kNeedsState is returned along
// with the match, so the caller knows the answer is provisional.
MatchFlags matches(const MatchContext& context, ElementId element, const Selector& selector,
                   bool evaluate_state) {
    const Element& e = at(context, element);
    if (!is_element_box(e.kind)) return 0;
    if (context.steps != nullptr) {
        // Once the budget is spent each further call returns at once, so the searches still open
        // on the stack run out without matching.
        if (++*context.steps > kMaxSelectorSteps) return 0;
        // A cancelled pass spends its budget at once: no further match holds.
        // The first match of a pass looks, and then one in kCancelCheckSteps.
        if (*context.steps % kCancelCheckSteps == 1 && work_cancelled()) {
            *context.steps = kMaxSelectorSteps + 1;
            return 0;
        }
    }
    const MatchFlags r = matches_compound(context, element, selector, evaluate_state);
    if (r == 0) return 0;
    if (!selector.left) return r;
    // Something to the left needs a parent, for sibling combinators too, since siblings are found
    // through it.
    if (!e.parent) return 0;
    const Selector& left = *selector.left;
    Relative relative = Relative::None;
    switch (selector.combinator) {
        case Combinator::Child: {
            const MatchFlags d = matches(context, *e.parent, left, evaluate_state);
            // A child step keeps all flags of the parent's match. The other combinators go through
            // Relative and pass on nothing but kNeedsState.
            return d == 0 ? 0 : (r | d);
        }
        case Combinator::Descendant:
            relative = ancestor_search(context, element, left, evaluate_state);
            break;
        case Combinator::NextSibling:
            relative = next_sibling(context, *e.parent, element, left, evaluate_state);
            break;
        case Combinator::SubsequentSibling:
            relative = subsequent_sibling(context, *e.parent, element, left, evaluate_state);
            break;
    }
    switch (relative) {
        case Relative::None:
            return 0;
        case Relative::Definite:
            return r;
        case Relative::StateDependent:
            return r | kNeedsState;
    }
    return 0;
}

// All simple selectors must hold, and the first failure ends the test. The result starts as
// kMatched, so a compound of a tag alone still returns a nonzero value.
MatchFlags matches_compound(const MatchContext& context, ElementId element,
                            const Selector& selector, bool evaluate_state) {
    const Element& e = at(context, element);
    if (!is_element_box(e.kind)) return 0;
    if (selector.tag != names::kUniversal && selector.tag != e.tag) return 0;
    MatchFlags result = kMatched;
    const bool bare = is_bare_pseudo_element(selector);
    for (const SimpleSelector& s : selector.simple_selectors) {
        switch (s.kind) {
            case SimpleSelectorKind::Class:
                if (std::find(e.classes.begin(), e.classes.end(), s.name) == e.classes.end())
                    return 0;
                break;
            case SimpleSelectorKind::Id:
                if (e.id != s.name) return 0;
                break;
            case SimpleSelectorKind::Attribute:
                if (!match_attribute(*context.names, *context.document, element, s)) return 0;
                break;
            case SimpleSelectorKind::PseudoClass:
                if (evaluate_state) {
                    if (!match_pseudo_class(context, element, s)) return 0;
                } else {
                    // Structural pseudo-classes are postponed here as well, not just those that
                    // depend on user action.
                    result |= kNeedsState;
                }
                break;
            case SimpleSelectorKind::PseudoElement: {
                const bool before = s.name == names::kPseudoBefore;
                const bool after = s.name == names::kPseudoAfter;
                // No pseudo-element other than before and after can match.
                if (!before && !after) return 0;
                if (e.tag == names::kTagBefore || e.tag == names::kTagAfter) {
                    // A generated box is reached only by the bare form of its own name.
                    if (!bare || (before ? e.tag != names::kTagBefore : e.tag != names::kTagAfter))
                        return 0;
                } else if (bare) {
                    // "p::before" tested on p matches and is marked with kBefore below, telling
                    // the caller that the rule is meant for the box. A bare "::before" does not
                    // match an ordinary element.
                    return 0;
                }
                result |= before ? kBefore : kAfter;
                break;
            }
        }
    }
    return result;
}

bool match_attribute(const StringTable& names, const Document& document, ElementId element,
                     const SimpleSelector& selector) {
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return false;
    const auto it = e.attributes.find(std::string(*string_id::resolve(names, selector.name)));
    if (it == e.attributes.end()) return false;
    // Only the attribute's value is lowered. The wanted text is compared as it stands, so a
    // case-insensitive selector has to carry it in lower case.
    const std::string actual =
        selector.case_insensitive != 0 ? html::ascii_lower(it->second) : it->second;
    const std::string& wanted = selector.value();
    switch (selector.op) {
        case AttributeOperator::Exists:
            return true;
        case AttributeOperator::Equals:
            return actual == wanted;
        case AttributeOperator::Contains:
            // An empty text is found in any string, so without the guard it would match each
            // element that has the attribute. Prefix and Suffix guard against the same.
            return !wanted.empty() && actual.find(wanted) != std::string::npos;
        case AttributeOperator::Includes: {
            if (wanted.empty()) return false;
            const std::vector<std::string> parts =
                html::split_string(actual, html::kWhitespace, "");
            // Whole words are compared: "a bc" includes "bc" but not "b".
            return std::find(parts.begin(), parts.end(), wanted) != parts.end();
        }
        case AttributeOperator::Prefix:
            return !wanted.empty() && actual.starts_with(wanted);
        case AttributeOperator::DashMatch:
            // Wanted "en" accepts "en" and "en-us" but not "eng".
            return actual == wanted || actual.starts_with(wanted + "-");
        case AttributeOperator::Suffix:
            return !wanted.empty() && actual.ends_with(wanted);
    }
    return false;
}

bool match_pseudo_class(const MatchContext& context, ElementId element,
                        const SimpleSelector& selector) {
    const Element& e = at(context, element);
    const StringId name = selector.name;
    // Relies on the ids of the structural pseudo-classes being consecutive, with the nth forms at
    // the end from kNthChild on.
    if (name >= names::kOnlyChild && name <= names::kNthLastOfType) {
        // Also what makes it valid for only_one and nth to dereference the parent.
        if (!has_element_parent(context, e)) return false;
        const bool nth_form = name >= names::kNthChild;
        // 0n+0 asks for position 0, and positions start at 1.
        if (nth_form && selector.a == 0 && selector.b == 0) return false;
        const SelectorList& of = selector.arguments();
        switch (name) {
            case names::kOnlyChild:
                return only_one(context, element, false);
            case names::kOnlyOfType:
                return only_one(context, element, true);
            case names::kFirstChild:
                // The first and last forms are the nth forms with a = 0 and b = 1, counted from
                // the matching end.
                return nth(context, element, 0, 1, false, {}, false);
            case names::kFirstOfType:
                return nth(context, element, 0, 1, true, {}, false);
            case names::kLastChild:
                return nth(context, element, 0, 1, false, {}, true);
            case names::kLastOfType:
                return nth(context, element, 0, 1, true, {}, true);
            case names::kNthChild:
                return nth(context, element, selector.a, selector.b, false, of, false);
            case names::kNthOfType:
                return nth(context, element, selector.a, selector.b, true, {}, false);
            case names::kNthLastChild:
                return nth(context, element, selector.a, selector.b, false, of, true);
            // Within the tested range only kNthLastOfType is left.
            default:
                return nth(context, element, selector.a, selector.b, true, {}, true);
        }
    }
    switch (name) {
        case names::kEmptyClass:
            // Comments and generated boxes do not spoil emptiness, but any other child does, a
            // text run of mere white space included. No children at all satisfies the test.
            return std::all_of(e.children.begin(), e.children.end(), [&](ElementId child) {
                const Element& c = at(context, child);
                return c.kind == ElementKind::Comment || is_generated_box(c);
            });
        case names::kIs:
        case names::kWhere:
            return matches_any(context, element, selector.arguments());
        case names::kNot:
            return !matches_any(context, element, selector.arguments());
        case names::kLang:
            return lang_matches(context, element, selector.value());
        case names::kChecked:
            if (!is_element_box(e.kind)) return false;
            if (e.tag == names::kInput) return has_attribute(e, "checked");
            if (e.tag == names::kOption) return has_attribute(e, "selected");
            return false;
        case names::kDisabled:
            return is_element_box(e.kind) && is_form_control(e.tag) && has_attribute(e, "disabled");
        case names::kEnabled:
            // An element that is not a form control is neither enabled nor disabled.
            return is_element_box(e.kind) && is_form_control(e.tag) &&
                   !has_attribute(e, "disabled");
        default:
            // Any remaining name holds only while the element's state list contains it, so an
            // unfamiliar pseudo-class fails instead of matching.
            return std::find(e.states.begin(), e.states.end(), name) != e.states.end();
    }
}

}  // namespace vireolay::cascade
