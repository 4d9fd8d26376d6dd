/*
 * Reduces the selectors of the three sheets to a summary, the names they test plus three flag
 * bits, and uses it to judge whether an element may change its attributes in place.
 * selector_dependencies fills the summary in the document once, by walking each rule through its
 * compounds and nested selector lists. can_change_attributes then compares the old and new
 * attributes with the collected names, so it must run after that; with an empty summary hardly any
 * change would seem to matter. The style attribute has its own text check and a separately cached
 * answer on whether selectors test it.
 */
#include "vireolay/patch/dependencies.h"

#include <utility>

#include "vireolay/html/strings.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::patch {
namespace {

// The range of pseudo-class ids that selectors on structure use.
constexpr StringId kFirstStructural = names::kOnlyChild;
// Both ends are included and the test is a plain comparison of ids, so the structural
// pseudo-classes have to stay contiguous in the name table, with no unrelated name between them.
constexpr StringId kLastStructural = names::kNthLastOfType;

// Relies on the enumerator order: every combinator declared after Child is taken to link siblings.
bool is_sibling_combinator(Combinator combinator) {
    return static_cast<uint8_t>(combinator) > static_cast<uint8_t>(Combinator::Child);
}

// Collects the names one simple selector tests.
void collect_simple(StringTable& names, const SimpleSelector& simple,
                    SelectorDependencies& summary) {
    switch (simple.kind) {
        case SimpleSelectorKind::Class:
            summary.classes.insert(simple.name);
            break;
        case SimpleSelectorKind::Id:
            summary.ids.insert(simple.name);
            break;
        case SimpleSelectorKind::Attribute:
            summary.attributes.insert(simple.name);
            break;
        case SimpleSelectorKind::PseudoClass:
            // These states follow from attributes, so the attribute names are recorded in place of
            // the pseudo-class: a change of "disabled" can switch both :disabled and :enabled.
            if (simple.name == names::kDisabled || simple.name == names::kEnabled) {
                summary.attributes.insert(string_id::intern(names, "disabled"));
            } else if (simple.name == names::kChecked) {
                summary.attributes.insert(string_id::intern(names, "checked"));
                // :checked is recorded under two attributes, since in HTML it also covers options,
                // which use "selected".
                summary.attributes.insert(string_id::intern(names, "selected"));
            }
            break;
        case SimpleSelectorKind::PseudoElement:
            break;
    }
}

// At least one character must follow the two dashes, so "--x" counts and "--" alone does not.
bool declares_custom_property(const StringTable& names, const Selector& rule) {
    if (rule.style == nullptr) return false;
    for (const auto& [property, declaration] : rule.style->store().declarations) {
        const SharedText name = string_id::resolve(names, property);
        if (name->size() >= 3 && name->starts_with("--")) return true;
    }
    return false;
}

void add_bits(const StyleRuleList& rules, StringTable& names, bool& sibling, bool& structural,
              bool& empty, SelectorDependencies& summary) {
    for (const SharedSelector& rule : rules) {
        if (rule == nullptr) continue;
        selector_dependency_bits(*rule, sibling, structural, empty);
        // The subject's own tests are normally left out, because they decide only whether the
        // changed element itself matches. `.a { color: red }` adds nothing and `.a p` adds "a". A
        // rule that sets a custom property, as in `.a { --x: 1 }`, does add "a", so switching that
        // class is treated as mattering.
        collect_dependency_names(names, *rule, !declares_custom_property(names, *rule), summary);
    }
}

// The view points into the map's string and holds only while that entry is unchanged. An absent
// attribute and an empty one stay distinct here.
std::optional<std::string_view> find_attribute(const AttributeMap& attributes,
                                               std::string_view name) {
    const auto it = attributes.find(std::string(name));
    if (it == attributes.end()) return std::nullopt;
    return std::string_view(it->second);
}

// Class and id selectors ignore ASCII case in quirks mode, so the value is lowered before the
// lookup. That finds a name only if the summary holds it in lower case too.
StringId intern_value(const AttributeChangeContext& context, std::string_view value) {
    return string_id::intern(*context.names,
                             context.quirks ? html::ascii_lower(value) : std::string(value));
}

// Whether a class that only one of the two values holds is tested.
bool class_change_matters(const AttributeChangeContext& context, std::string_view old_value,
                          std::string_view new_value) {
    const auto split = [](std::string_view value) {
        std::vector<std::string> words = html::split_string(value, html::kWhitespace, "");
        std::set<std::string> out;
        for (std::string& word : words) {
            if (!word.empty()) out.insert(std::move(word));
        }
        return out;
    };
    // Sets make order and repetition irrelevant: "a b b" and "b a" count as the same value. From
    // "a b" to "b c" only "a" and "c" are looked up.
    const std::set<std::string> before = split(old_value);
    const std::set<std::string> after = split(new_value);
    const auto tested_among = [&](const std::set<std::string>& from,
                                  const std::set<std::string>& other) {
        for (const std::string& word : from) {
            if (other.contains(word)) continue;
            if (context.summary->classes.contains(intern_value(context, word))) return true;
        }
        return false;
    };
    return tested_among(before, after) || tested_among(after, before);
}

}  // namespace

// std::string_view::find reports an empty needle at position 0, so the emptiness test is what
// makes such a call answer false.
bool contains_bytes(std::string_view text, std::string_view needle) {
    return !needle.empty() && text.find(needle) != std::string_view::npos;
}

bool mentions_counter(std::string_view text) {
    constexpr std::string_view kWord = "counter";
    if (text.size() < kWord.size()) return false;
    // The strict bound guarantees a character after the word, so `next` can be read; a text that
    // ends in "counter" does not match. "counter-reset" matches through "-" and "counters("
    // through "s". No word boundary is required in front, so "encounter(" matches as well.
    for (size_t i = 0; i + kWord.size() < text.size(); ++i) {
        if (!html::equals_ignoring_ascii_case(text.substr(i, kWord.size()), kWord)) continue;
        const char next = text[i + kWord.size()];
        if (next == '(' || next == '-' || next == 's' || next == 'S') return true;
    }
    return false;
}

bool style_text_needs_rebuild(std::string_view text) {
    return contains_bytes(text, "counter") || contains_bytes(text, "var(") ||
           contains_bytes(text, "--");
}

void selector_dependency_bits(const Selector& selector, bool& sibling, bool& structural,
                              bool& empty) {
    // The walk starts at the subject, the rightmost compound, and follows `left`; a compound's
    // combinator is the one that joins it to its left neighbour.
    for (const Selector* compound = &selector; compound != nullptr;
         compound = compound->left.get()) {
        if (compound->left != nullptr && is_sibling_combinator(compound->combinator)) {
            // A sibling combinator depends on the order of elements too, so it sets both bits.
            sibling = true;
            structural = true;
        }
        for (const SimpleSelector& simple : compound->simple_selectors) {
            if (simple.kind == SimpleSelectorKind::PseudoClass) {
                if (simple.name >= kFirstStructural && simple.name <= kLastStructural) {
                    structural = true;
                    // Arguments here are a selector list, as in `:nth-child(2 of .a)`. The
                    // position then depends on which siblings match `.a`, not just on how many
                    // there are.
                    if (!simple.arguments().empty()) sibling = true;
                } else if (simple.name == names::kEmptyClass) {
                    // `empty` has no flag bit of its own; selector_dependencies folds it into
                    // kDependsOnCounting.
                    sibling = true;
                    empty = true;
                }
            }
            for (const SharedSelector& nested : simple.arguments()) {
                if (nested != nullptr)
                    selector_dependency_bits(*nested, sibling, structural, empty);
            }
        }
    }
}

void collect_dependency_names(StringTable& names, const Selector& selector, bool skip_subject,
                              SelectorDependencies& summary) {
    bool subject = true;
    for (const Selector* compound = &selector; compound != nullptr;
         compound = compound->left.get()) {
        const bool collected = !(subject && skip_subject);
        for (const SimpleSelector& simple : compound->simple_selectors) {
            if (collected) collect_simple(names, simple, summary);
            // A list nested in a skipped compound skips only its own subject. With skip_subject,
            // `.x:not(.p .q)` leaves out "x" and "q" but collects "p", which is tested on an
            // ancestor. Below a collected compound everything is collected.
            for (const SharedSelector& nested : simple.arguments()) {
                if (nested != nullptr)
                    collect_dependency_names(names, *nested, !collected, summary);
            }
        }
        subject = false;
    }
}

bool selector_tests_style_attribute(const StringTable& names, const Selector& selector) {
    for (const Selector* compound = &selector; compound != nullptr;
         compound = compound->left.get()) {
        for (const SimpleSelector& simple : compound->simple_selectors) {
            if (simple.kind == SimpleSelectorKind::Attribute &&
                html::equals_ignoring_ascii_case(*string_id::resolve(names, simple.name),
                                                 "style")) {
                return true;
            }
            for (const SharedSelector& nested : simple.arguments()) {
                if (nested != nullptr && selector_tests_style_attribute(names, *nested))
                    return true;
            }
        }
    }
    return false;
}

bool document_tests_style_attribute(Document& document, const StringTable& names) {
    // A negative value means not yet computed. Storing 0 before the scan makes "none found" the
    // remembered result, so sheets changed later are not examined unless the field is made
    // negative again.
    if (document.style_attribute_selectors < 0) {
        document.style_attribute_selectors = 0;
        for (const StyleRuleList* list :
             {&document.master_sheet, &document.author_sheet, &document.extra_sheet}) {
            for (const SharedSelector& rule : *list) {
                if (rule != nullptr && selector_tests_style_attribute(names, *rule)) {
                    document.style_attribute_selectors = 1;
                    return true;
                }
            }
        }
    }
    return document.style_attribute_selectors == 1;
}

bool attribute_change_matters(const AttributeChangeContext& context, std::string_view name,
                              std::optional<std::string_view> old_value,
                              std::optional<std::string_view> new_value) {
    const SelectorDependencies& summary = *context.summary;
    // This comes first because a selector such as `[class]` or `[id]` reacts to any change of the
    // attribute, whichever names its value holds.
    if (summary.attributes.contains(string_id::intern(*context.names, name))) return true;
    if (name == "id") {
        return (old_value && summary.ids.contains(intern_value(context, *old_value))) ||
               (new_value && summary.ids.contains(intern_value(context, *new_value)));
    }
    // An absent class attribute is treated like an empty one.
    if (name == "class")
        return class_change_matters(context, old_value.value_or(""), new_value.value_or(""));
    return false;
}

int32_t selector_dependencies(Document& document, StringTable& names) {
    SelectorDependencies& summary = document.dependencies;
    // Negative flags mark a summary not yet computed. The name sets are filled in the same run, so
    // flags of 0 or more also tell that the sets are complete.
    if (summary.flags >= 0) return summary.flags;
    bool sibling = false;
    bool structural = false;
    bool empty = false;
    add_bits(document.master_sheet, names, sibling, structural, empty, summary);
    add_bits(document.author_sheet, names, sibling, structural, empty, summary);
    add_bits(document.extra_sheet, names, sibling, structural, empty, summary);
    // Creation empties the sheet sources as it reads them, so the source
    // text, which holds the document's own style elements, is examined too.
    bool counting =
        empty || mentions_counter(document.master_css_text) || mentions_counter(document.source);
    for (size_t i = 0; !counting && i < document.sheet_sources.size(); ++i) {
        counting = mentions_counter(document.sheet_sources[i].text);
    }
    // `.a + .b` alone sets siblings and structure, giving 1 + 2 = 3; `:empty` alone sets siblings
    // and counting, giving 1 + 4 = 5.
    summary.flags = (sibling ? kDependsOnSiblings : 0) + (structural ? kDependsOnStructure : 0) +
                    (counting ? kDependsOnCounting : 0);
    return summary.flags;
}

// Gives up at the first obstacle, going from cheap checks to the attribute comparison. The
// container may have altered `new_attributes` even when the answer is false, so the caller cannot
// take the map to be as it was.
bool can_change_attributes(Document& document, const PatchOptions& options, ElementId id,
                           std::string tag_name, uint8_t is_svg, AttributeMap& new_attributes,
                           uint8_t refuse) {
    if (refuse != 0) return false;
    const Element& element = document.at(id);
    switch (element.kind) {
        case ElementKind::Generic:
        case ElementKind::Body:
        case ElementKind::Div:
        case ElementKind::Paragraph:
        case ElementKind::Cell:
        case ElementKind::Row:
            break;
        default:
            return false;
    }
    StringTable& names = *options.names;
    const std::string current_tag = Document::tag_name(document, names, id);
    if (tag_name.empty() || html::ascii_lower(tag_name) != current_tag) return false;
    const DocumentContainer* c = options.container;
    if (c != nullptr && c->ops != nullptr && c->ops->admit_element != nullptr &&
        !c->ops->admit_element(c->self, tag_name, is_svg != 0, new_attributes)) {
        return false;
    }
    // The tag is checked again because the container was handed `tag_name` and may have changed
    // it; an element cannot become another tag in place.
    if (tag_name.empty() || html::ascii_lower(tag_name) != current_tag) return false;

    const std::string_view old_style = find_attribute(element.attributes, "style").value_or("");
    const std::string_view new_style = find_attribute(new_attributes, "style").value_or("");
    // A missing style attribute equals an empty one here, and equal texts pass even if they
    // contain "var(".
    if (old_style != new_style &&
        (style_text_needs_rebuild(old_style) || style_text_needs_rebuild(new_style))) {
        return false;
    }

    const AttributeChangeContext context{&document.dependencies, &names, document.mode == 1};
    // This loop covers changed and removed attributes and the next one covers added ones. Going
    // from {class, title} to {class, id} with the same class, "title" is tested here against no
    // value and "id" below.
    for (const auto& [name, value] : element.attributes) {
        const std::optional<std::string_view> replacement = find_attribute(new_attributes, name);
        if (replacement == value) continue;
        if (attribute_change_matters(context, name, value, replacement)) return false;
    }
    for (const auto& [name, value] : new_attributes) {
        if (element.attributes.contains(name)) continue;
        if (attribute_change_matters(context, name, std::nullopt, value)) return false;
    }
    return true;
}

}  // namespace vireolay::patch
