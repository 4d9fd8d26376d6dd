// New attributes for an element in place, with the per-element cache of
// matched rules and the paint-only probe.

#include "vireolay/patch/attributes.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/css_selector/selector.h"
#include "vireolay/patch/apply.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::patch {
namespace {

bool is_pseudo_child(const Document& document, ElementId child) {
    const ElementKind k = document.at(child).kind;
    return k == ElementKind::Before || k == ElementKind::After;
}

// Backgrounds are matched by prefix, so a longhand such as "background-size" falls in here too. A
// name that no test below catches, "opacity" for one, ends as kRepaintEffects. The caller has
// already turned away names that move a box.
uint32_t property_class(std::string_view name) {
    if (name.starts_with("background")) return kRepaintBackground;
    if (name == "caret-color" || name == "border-color" || name == "border-top-color" ||
        name == "border-right-color" || name == "border-bottom-color" ||
        name == "border-left-color" || name == "cursor") {
        return kRepaintBackground;
    }
    if (name == "color" || name == "text-decoration-color") return kRepaintText;
    return kRepaintEffects;
}

// The presentational attributes of the element, set up again.
void apply_attribute_style(Document& document, const PatchOptions& options, ElementId element) {
    cascade::set_up_element(document, options, element);
}

// Offers every rule of the list to the element alone and returns those
// that it recorded as matched.
std::vector<SharedSelector> apply_rules(Document& document, const PatchOptions& options,
                                        ElementId element, const StyleRuleList& rules) {
    // Matches are found by how far the element's own list grows: with 4 entries before the loop
    // and 6 after it, entries 4 and 5 are returned. This relies on rule application appending at
    // the end.
    const size_t before = document.at(element).matched_rules.size();
    for (const SharedSelector& rule : rules)
        cascade::apply_matched_rule(options, document, element, rule);
    std::vector<SharedSelector> matched;
    const MatchedRuleList& now = document.at(element).matched_rules;
    for (size_t i = before; i < now.size(); ++i) matched.push_back(now[i].rule);
    return matched;
}

}  // namespace

// The order is by rule address and then by the applied flag, not cascade order. It only has to be
// the same for both lists that replace_attributes hands to std::set_symmetric_difference, which
// needs sorted input.
std::vector<RuleKey> sorted_rules(const Element& e) {
    std::vector<RuleKey> out;
    out.reserve(e.matched_rules.size());
    for (const MatchedRule& m : e.matched_rules) out.emplace_back(m.rule.get(), m.applied);
    std::sort(out.begin(), out.end());
    return out;
}

// The restyle is carried out in full for any element box, whatever the answer. A false result
// therefore means "not shown to be paint-only", not failure, and `level` then stays 0, which is
// also the value of kRepaintEffects, so read it only after true.
bool replace_attributes(Document& document, const LayoutContext& context, ElementId element,
                        const AttributeMap& attributes, bool probe, uint32_t* level) {
    if (level != nullptr) *level = 0;
    if (!is_element_box(document.at(element).kind)) return false;
    const PatchOptions& options = *context.options;
    StringTable& names = *options.names;

    bool probing = probe;
    std::vector<RuleKey> old_rules;
    AttributeMap old_attributes;
    if (probing) {
        // An element that already has a ::before or ::after child is not probed, because those
        // children are dropped below and comparing the element's rules would not account for that.
        for (const ElementId c : document.at(element).children)
            probing = probing && !is_pseudo_child(document, c);
        if (probing) {
            // Both snapshots must be taken before the reset below, which empties the very lists
            // they copy.
            old_rules = sorted_rules(document.at(element));
            old_attributes = document.at(element).attributes;
        }
    }

    {
        Element& e = document.at(element);
        // `attributes` is read only after this clear, so it must not refer to the element's own
        // map. The declared style and matched rules go as well, otherwise results of the old
        // attributes would mix with the new ones.
        e.attributes.clear();
        e.classes.clear();
        e.id = names::kEmpty;
        e.declared = DeclarationStore{};
        e.base_declared = DeclarationStore{};
        e.base_saved = 0;
        e.matched_rules.clear();
        e.pending_declarations.clear();
        e.pending_processed = 0;
        e.counters.clear();
        e.increment_count = 0;
    }
    for (const auto& [name, value] : attributes)
        Document::set_attribute(document, names, element, name, value);

    {
        std::vector<ElementId> kept;
        for (const ElementId c : document.at(element).children) {
            if (is_pseudo_child(document, c)) {
                document.at(c).parent.reset();
            } else {
                kept.push_back(c);
            }
        }
        document.at(element).children = std::move(kept);
    }

    cascade::enter_pass(document, document.rule_application_depth);
    // The generation is read once the pass has been entered, and it decides which cached entries
    // still count.
    const uint32_t generation = document.generation;
    const bool use_cache = context.style_cache_enabled;
    const AttributeStyleEntry* hit = nullptr;
    if (use_cache) {
        for (const AttributeStyleEntry& entry : document.at(element).attribute_styles) {
            if (entry.generation == generation &&
                cascade::attributes_equal(entry.attributes, document.at(element).attributes)) {
                hit = &entry;
            }
        }
    }
    if (hit != nullptr) {
        // The rules are copied because `hit` points into the element's own cache while the calls
        // below are free to modify the document. The order master sheet, presentational
        // attributes, author sheet, extra sheet is the same as on a miss, so both paths cascade
        // alike.
        const std::array<std::vector<SharedSelector>, 3> rules = hit->rules;
        for (const SharedSelector& r : rules[0])
            cascade::apply_matched_rule(options, document, element, r);
        apply_attribute_style(document, options, element);
        for (const SharedSelector& r : rules[1])
            cascade::apply_matched_rule(options, document, element, r);
        for (const SharedSelector& r : rules[2])
            cascade::apply_matched_rule(options, document, element, r);
    } else {
        AttributeStyleEntry entry;
        entry.generation = generation;
        // The key is the attribute set as the element stores it after set_attribute, which is also
        // what the lookup above compares with.
        entry.attributes = document.at(element).attributes;
        const StyleRuleList master = document.master_sheet;
        const StyleRuleList author = document.author_sheet;
        const StyleRuleList extra = document.extra_sheet;
        entry.rules[0] = apply_rules(document, options, element, master);
        apply_attribute_style(document, options, element);
        entry.rules[1] = apply_rules(document, options, element, author);
        entry.rules[2] = apply_rules(document, options, element, extra);
        bool plain = true;
        for (const ElementId c : document.at(element).children)
            plain = plain && is_pseudo_child(document, c);
        if (use_cache && plain) {
            std::vector<AttributeStyleEntry>& cached = document.at(element).attribute_styles;
            // At most two entries are kept and the older one goes first: with A and B cached,
            // adding C leaves B and C. A hit does not renew an entry's place.
            if (cached.size() >= 2) cached.erase(cached.begin());
            cached.push_back(std::move(entry));
        }
    }
    --document.rule_application_depth;
    document.matched_rule_lists.share(document.at(element).matched_rules);

    {
        // Children made by the rules may stand behind the existing ones, so ::before is moved to
        // the front while the others keep their order: text, before, after becomes before, text,
        // after.
        std::vector<ElementId> before, rest;
        for (const ElementId c : document.at(element).children) {
            (document.at(c).kind == ElementKind::Before ? before : rest).push_back(c);
        }
        before.insert(before.end(), rest.begin(), rest.end());
        document.at(element).children = std::move(before);
    }

    if (!probing) return false;
    AttributeMap now = document.at(element).attributes;
    old_attributes.erase("class");
    now.erase("class");
    if (!cascade::attributes_equal(old_attributes, now)) return false;
    const std::vector<RuleKey> new_rules = sorted_rules(document.at(element));
    std::vector<RuleKey> changed;
    // Keys include the applied flag, so a rule that matches both times but with another flag
    // appears here twice, once per state, and its properties are examined as well.
    std::set_symmetric_difference(old_rules.begin(), old_rules.end(), new_rules.begin(),
                                  new_rules.end(), std::back_inserter(changed));
    uint32_t result = kRepaintBackground;
    bool effects = false;
    for (const RuleKey& key : changed) {
        const Selector& rule = *key.first;
        if (!rule.style) continue;
        for (const auto& [property, declaration] : rule.style->store().declarations) {
            const SharedText text = string_id::resolve(names, property);
            std::string_view name = text ? std::string_view(*text) : std::string_view();
            // The prefix is 8 characters long, so "-vl-raw-color" is judged as "color".
            if (name.size() >= 8 && name.starts_with("-vl-raw-")) name.remove_prefix(8);
            if (!is_paint_only_property(name)) return false;
            const uint32_t cls = property_class(name);
            // kRepaintEffects is 0 and would be lost in std::max, hence the separate flag.
            // "background-color" with "color" gives max(1, 3) = 3, while "color" with "opacity"
            // gives 0.
            if (cls == kRepaintEffects) effects = true;
            result = std::max(result, cls);
        }
    }
    if (level != nullptr) *level = effects ? kRepaintEffects : result;
    return true;
}

}  // namespace vireolay::patch
