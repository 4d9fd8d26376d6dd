// Applying matched rules: recording them per element, merging their
// declarations, CSS counters, the generated ::before/::after boxes and the
// replay of the recorded rules.

#include <algorithm>
#include <limits>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/element/lookups.h"
#include "vireolay/html/strings.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::cascade {
namespace {

// The pointer refers into the view's own map, so it is good only while that entry stays in place;
// null means the property is absent.
const Declaration* find_declaration(DeclarationView store, StringId property) {
    const auto it = store.declarations.find(property);
    return it == store.declarations.end() ? nullptr : &it->second;
}

// Null covers both an absent property and a value of another kind, so callers can treat either as
// "no list given".
const std::vector<std::string>* word_list(DeclarationView store, StringId property) {
    const Declaration* d = find_declaration(store, property);
    if (d == nullptr || d->value.tag() != css_value::kTextList) return nullptr;
    return &d->value.as_text_list();
}

StringTable& names_of(const PatchOptions& options) {
    if (options.names == nullptr) invariant_failed("cascade: the options carry the name table");
    return *options.names;
}

// Rules reach this point only with their style attached; a selector without one breaks an
// invariant and is not treated as an empty rule.
DeclarationView style_of(const Selector& rule) {
    if (!rule.style) invariant_failed("a sheet's selector has its rule's style");
    return rule.style->store();
}

// The kind is tested as well as the tag, so a node that merely carries the tag but is no element
// box is not taken for one.
bool is_box_of(const Element& e, StringId tag) {
    return is_element_box(e.kind) && e.tag == tag;
}

// A generated box takes a rule through its content generation, every other
// element box through the declaration merge.
void apply_to(Document& document, const PatchOptions& options, ElementId target,
              DeclarationView declarations) {
    // The test is on the target and not on the rule, so a plain declaration rule that lands on a
    // generated box also goes through content generation.
    const ElementKind kind = document.at(target).kind;
    if (kind == ElementKind::Before || kind == ElementKind::After) {
        create_pseudo_elements(document, options, target, declarations);
    } else {
        apply_declarations(document, names_of(options), target, declarations);
    }
}

// The second match, with the pseudo-class state evaluated, that a
// state-dependent first match needs.
bool holds_with_state(const MatchContext& context, ElementId element, const Selector& rule,
                      MatchFlags r) {
    // Expects a nonzero `r`. With r = 1 the first answer stands and no second match is paid for;
    // with r = 3 (kMatched and kNeedsState) the rule is matched again, which charges the step
    // budget a second time.
    return (r & kNeedsState) == 0 || matches(context, element, rule, true) != 0;
}

bool all_digits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The sum is taken in 64 bits and then clamped, so a counter at 2147483647 raised by 1 stays there
// and does not overflow.
int32_t saturating_add(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The sibling positions of the outermost open SiblingScope of this thread,
// and the document it walks.
struct PassPositions {
    // Null means that no scope is open on this thread; SiblingScope relies on this to tell the
    // outermost scope.
    const Document* document = nullptr;
    SiblingPositions positions;
};
thread_local PassPositions t_pass;

}  // namespace

// Both pass depths are read here, so a context has to be built after enter_pass has raised one of
// them. Built outside a pass it has no step counter and no shared positions.
MatchContext match_context(Document& document, const PatchOptions& options) {
    MatchContext context;
    if (document.rule_application_depth > 0 || document.restyle_depth > 0) {
        context.steps = &document.selector_steps;
        // The positions are indexed by element id, which means something only within one document.
        // A match in another document while the scope is open therefore gets none and counts for
        // itself.
        if (t_pass.document == &document) context.siblings = &t_pass.positions;
    }
    context.document = &document;
    context.names = &names_of(options);
    context.prune_ancestors = options.prune_ancestors;
    context.free_wide_sibling_scan =
        document.rule_application_depth > 0 ? options.free_wide_sibling_scan : 0;
    return context;
}

// Both depths are tested, so a style application started inside a restyle, or the reverse, goes on
// spending the same budget. The depth is lowered by the caller, as reapply_rules does at its end.
void enter_pass(Document& document, int32_t& depth) {
    if (document.rule_application_depth == 0 && document.restyle_depth == 0)
        document.selector_steps = 0;
    ++depth;
}

// A nested scope owns nothing, whichever document it names, and leaves the outer scope's positions
// alone.
SiblingScope::SiblingScope(const Document& document) : owner_(t_pass.document == nullptr) {
    if (owner_) t_pass.document = &document;
}

SiblingScope::~SiblingScope() {
    // Only the owner clears, and it drops the positions along with the document, so that a later
    // walk cannot read places counted for an earlier tree.
    if (owner_) t_pass = PassPositions{};
}

// Each name may be followed by a number, and a name without one takes the default: {"a", "3", "b"}
// with default 1 gives a = 3 and b = 1. Entries past the sixteenth are dropped.
std::vector<CounterEntry> parse_counter_list(StringTable& names,
                                             const std::vector<std::string>& items,
                                             int32_t default_value) {
    constexpr size_t kMaxEntries = 16;
    std::vector<CounterEntry> entries;
    size_t i = 0;
    while (i < items.size() && entries.size() < kMaxEntries) {
        CounterEntry entry{string_id::intern(names, items[i]), default_value};
        ++i;
        if (i < items.size() && all_digits(items[i])) {
            int64_t value = 0;
            for (const char c : items[i]) {
                // Clamping after every digit keeps the next multiplication far inside 64 bits
                // however long the text is; "99999999999" ends as 2147483647.
                value =
                    std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
            }
            entry.value = static_cast<int32_t>(value);
            ++i;
        }
        entries.push_back(entry);
    }
    return entries;
}

void apply_declarations(Document& document, StringTable& names, ElementId element,
                        DeclarationView declarations) {
    Element& e = document.at(element);
    DeclarationStore& store = e.declared;

    // An increment counts only when it differs from the one already stored,
    // so that applying the same rule again does not count twice.
    bool increment_changed = false;
    if (const std::vector<std::string>* words = word_list(declarations, names::kCounterIncrement)) {
        // This comparison has to come before the merge below, which may replace the stored list
        // with the rule's own and make the two look equal.
        const std::vector<std::string>* mine = word_list(store, names::kCounterIncrement);
        increment_changed = mine == nullptr || *mine != *words;
    }

    // The rule's declarations keep their relative order above everything the
    // element held before.
    const int64_t base = store.next_order;
    for (const auto& [property, declaration] : declarations.declarations) {
        const int32_t before = store.next_order;
        style::store_declaration(store, property, declaration);
        // A moved next_order is the sign that the declaration was taken in; otherwise the entry
        // already held keeps its order.
        if (store.next_order != before) {
            store.declarations[property].order = static_cast<uint32_t>(base + declaration.order);
        }
    }
    // The rule's whole range is used up even when some of its declarations were not stored, so the
    // next rule starts above it. The sum is 64-bit so that the limit can be checked before
    // narrowing.
    const int64_t next = std::max<int64_t>(store.next_order, base + declarations.next_order);
    if (next >= std::numeric_limits<int32_t>::max()) {
        invariant_failed("cascade::apply_declarations: declaration orders stay within 32 bits");
    }
    store.next_order = static_cast<int32_t>(next);

    // Read from the merged store and not from the rule, so the list that counts is the one that
    // won, possibly from an earlier rule.
    if (const std::vector<std::string>* reset = word_list(store, names::kCounterReset)) {
        for (const CounterEntry& entry : parse_counter_list(names, *reset, 0))
            e.counters[entry.name] = entry.value;
        return;
    }
    if (!increment_changed || e.increment_count > 1) return;
    const std::vector<std::string>* increment = word_list(store, names::kCounterIncrement);
    if (increment == nullptr) return;
    ++e.increment_count;
    for (const CounterEntry& entry : parse_counter_list(names, *increment, 1)) {
        const std::optional<ElementId> scope =
            element::find_counter_scope(document, element, entry.name);
        // With no scope found, the element starts the counter itself at the increment: a bare name
        // gives 1, as if counted up from 0.
        if (!scope) {
            document.at(element).counters[entry.name] = entry.value;
            continue;
        }
        std::map<StringId, int32_t>& counters = document.at(*scope).counters;
        const auto it = counters.find(entry.name);
        if (it == counters.end()) invariant_failed("the counter found");
        it->second = saturating_add(it->second, entry.value);
    }
}

// Does nothing unless `child` names `parent` as its parent. The element itself stays in the
// document, which lets the caller still reach it by id afterwards.
void detach_child(Document& document, ElementId parent, ElementId child) {
    Element& p = document.at(parent);
    Element& c = document.at(child);
    if (!is_element_box(p.kind) || c.parent != parent) return;
    p.children.erase(std::remove(p.children.begin(), p.children.end(), child), p.children.end());
    c.parent.reset();
}

// Four outcomes: an existing box is styled, or removed by content: none; a missing box is made and
// styled; a bare rule styles the host. With content: none and no box nothing changes, yet the rule
// still counts as applied.
bool apply_pseudo_element_rule(Document& document, const PatchOptions& options, ElementId host,
                               const Selector& rule, MatchFlags result) {
    const bool after = (result & kAfter) != 0;
    const DeclarationView declarations = style_of(rule);
    const Declaration* content = find_declaration(declarations, names::kContent);
    // Keywords are ASCII case-insensitive: NONE removes the box as none does.
    const bool content_none = content != nullptr && content->value.tag() == css_value::kText &&
                              html::equals_ignoring_ascii_case(content->value.as_text(), "none");
    const bool may_create = !content_none && !is_bare_pseudo_element(rule);
    const StringId box_tag = after ? names::kTagAfter : names::kTagBefore;

    const Element& h = document.at(host);
    std::optional<ElementId> box;
    // A ::before box is looked for only as first child and an ::after box only as last. The tag
    // check matters when there is a single child: a lone ::after box is also the front child, and
    // must not pass for ::before.
    if (!h.children.empty()) {
        const ElementId candidate = after ? h.children.back() : h.children.front();
        if (is_box_of(document.at(candidate), box_tag)) box = candidate;
    }

    if (box) {
        if (!content_none) {
            apply_to(document, options, *box, declarations);
            return true;
        }
        detach_child(document, host, *box);
        Element& b = document.at(*box);
        // The box's share leaves the document's totals, held at zero from below, and its own
        // tallies are cleared so that the same content is not subtracted twice.
        document.generated_nodes = std::max(0, document.generated_nodes - b.content.nodes);
        document.generated_bytes -= std::min(document.generated_bytes, b.content.bytes);
        b.content.nodes = 0;
        b.content.bytes = 0;
        return true;
    }
    if (may_create) {
        const ElementId made = Document::create_element_of_kind(
            document, after ? ElementKind::After : ElementKind::Before);
        // Fetched again because the creation above adds an element to the document, and a
        // reference taken before it should not be relied on.
        Element& h2 = document.at(host);
        if (after) {
            h2.children.push_back(made);
        } else {
            h2.children.insert(h2.children.begin(), made);
        }
        // The box is linked both ways before the rule is applied, so it already has its place in
        // the tree when its content is generated.
        document.at(made).parent = host;
        apply_to(document, options, made, declarations);
        return true;
    }
    // A bare ::before or ::after rule styles the generated box it was
    // matched against.
    if (!content_none) apply_to(document, options, host, declarations);
    return true;
}

void apply_matched_rule(const PatchOptions& options, Document& document, ElementId element,
                        const SharedSelector& rule) {
    const Element& e = document.at(element);
    // A full list drops the rule entirely: it is neither applied nor recorded, so a replay will
    // not see it either.
    if (e.matched_rules.size() >= kMaxMatchedRules) return;
    const Selector& selector = *rule;
    // Cheap refusals before the matcher runs.
    if (selector.tag != names::kUniversal && selector.tag != e.tag) return;
    // Only the first simple selector is looked at; a class further along is left to the matcher.
    if (!selector.simple_selectors.empty() &&
        selector.simple_selectors[0].kind == SimpleSelectorKind::Class &&
        std::find(e.classes.begin(), e.classes.end(), selector.simple_selectors[0].name) ==
            e.classes.end()) {
        return;
    }
    const MatchContext context = match_context(document, options);
    // State is left out at first so that a rule such as one with :hover still yields a match and
    // gets recorded while the state does not hold.
    const MatchFlags r = matches(context, element, selector, false);
    if (r == 0) return;

    bool applied = false;
    if (stylesheet::in_matching_media(selector)) {
        const DeclarationView declarations = style_of(selector);
        if (holds_with_state(context, element, selector, r)) {
            if ((r & (kBefore | kAfter)) != 0) {
                applied = apply_pseudo_element_rule(document, options, element, selector, r);
            } else {
                apply_to(document, options, element, declarations);
                applied = true;
            }
        }
    }
    // Recorded even when the media or the state ruled it out, with the flag at 0, because a replay
    // tests both again and may then apply it. The element is looked up anew since applying may
    // have created a box.
    document.at(element).matched_rules.push_back(
        MatchedRule{rule, static_cast<uint8_t>(applied ? 1 : 0)});
}

void reapply_rules(Document& document, const PatchOptions& options, ElementId element) {
    if (!is_element_box(document.at(element).kind)) return;
    enter_pass(document, document.restyle_depth);
    document.at(element).base_saved = 0;
    const std::vector<ElementId> children = document.at(element).children;
    // Children go before their parent. A generated box's own replay empties its declarations, and
    // the host's replay then adds the ::before or ::after rules to it; the other order would wipe
    // those out.
    for (const ElementId child : children) {
        if (document.at(child).style->display != display_value::kInlineText)
            reapply_rules(document, options, child);
    }
    reapply_matched_rules(document, options, element);
    --document.restyle_depth;
}

void reapply_matched_rules(Document& document, const PatchOptions& options, ElementId element) {
    {
        Element& e = document.at(element);
        const bool logged = e.declared.log.has_value();
        // Everything merged from rules is dropped and rebuilt from the recorded list. A log that
        // was present stays present but starts empty, and the zeroed increment count lets counter
        // increments be taken again.
        e.declared = DeclarationStore{};
        if (logged) e.declared.log.emplace();
        e.increment_count = 0;
    }
    // The list as the replay began; the flags are written once it is done,
    // so that a list shared with alike elements is copied only when one
    // changes.
    const MatchedRuleList replayed = document.at(element).matched_rules;
    const size_t count = replayed.size();
    std::vector<uint8_t> applied(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const SharedSelector& rule = replayed[i].rule;
        if (!stylesheet::in_matching_media(*rule)) continue;
        // No rule is dropped from the list when it fails here; it just keeps its 0 flag and is
        // tried again at the next replay.
        const MatchContext context = match_context(document, options);
        const MatchFlags r = matches(context, element, *rule, false);
        if (r == 0) continue;
        const DeclarationView declarations = style_of(*rule);
        if (!holds_with_state(context, element, *rule, r)) continue;
        if ((r & (kBefore | kAfter)) != 0) {
            // Boxes are neither made nor removed by a replay.
            const Element& e = document.at(element);
            if (e.children.empty()) continue;
            const bool after = (r & kAfter) != 0;
            const ElementId box = after ? e.children.back() : e.children.front();
            if (is_box_of(document.at(box), after ? names::kTagAfter : names::kTagBefore)) {
                apply_to(document, options, box, declarations);
            }
            continue;
        }
        apply_to(document, options, element, declarations);
        applied[i] = 1;
    }
    MatchedRuleList& rules = document.at(element).matched_rules;
    // Bounded by both sizes, as the flags belong to the list as copied and the element's list is
    // looked up again after the rules have run.
    for (size_t i = 0; i < count && i < rules.size(); ++i) rules.set_applied(i, applied[i]);
    document.matched_rule_lists.share(rules);
}

}  // namespace vireolay::cascade
