// The document-wide cascaded value of one property.

#include "vireolay/cascade/cascaded_value.h"

#include <algorithm>
#include <vector>

#include "platform/sort/stable_sort.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::cascade {

void offer_rule(CascadeWinner& winner, const MatchContext& context, ElementId element,
                StringId property, const Selector& rule) {
    if (rule.layered != 0 || !rule.style) return;
    const DeclarationView block = rule.style->store();
    const auto it = block.declarations.find(property);
    if (it == block.declarations.end() || it->second.value.tag() == css_value::kNone) return;
    if (winner.important && !it->second.important) return;
    if (!stylesheet::in_matching_media(rule)) return;
    // Bit 0 is the match; bits 1 to 3 are conditions that do not count here;
    // anything above is a match through a generated box, not the element.
    const MatchFlags r = matches(context, element, rule, true);
    if ((r & kMatched) == 0 || (r & ~MatchFlags{0xF}) != 0) return;
    winner.value = &it->second.value;
    winner.important = winner.important || it->second.important;
}

CssValue cascaded_value(const Document& document, const MatchContext& context, ElementId element,
                        StringId property) {
    MatchContext match = context;
    if (document.rule_application_depth <= 0 && document.restyle_depth <= 0) match.steps = nullptr;
    CascadeWinner winner;
    // The lists are kept sorted by specificity; a rule's order is its place
    // among the rules of its sheet list.
    std::vector<const Selector*> rules;
    for (const StyleRuleList* list :
         {&document.master_sheet, &document.author_sheet, &document.extra_sheet}) {
        rules.clear();
        for (const SharedSelector& rule : *list) {
            if (rule->layered == 0 && rule->style) rules.push_back(rule.get());
        }
        platform::stable_sort(rules.begin(), rules.end(), [](const Selector* a, const Selector* b) {
            return a->order < b->order;
        });
        for (const Selector* rule : rules) offer_rule(winner, match, element, property, *rule);
    }
    return winner.value != nullptr ? *winner.value : CssValue::none();
}

}  // namespace vireolay::cascade
