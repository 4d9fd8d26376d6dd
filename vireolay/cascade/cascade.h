#pragma once

// The cascade's rule application: sheets offered to an element and its
// descendants, each matched rule's declarations merged into the element's
// declared values (or into its generated ::before and ::after boxes), CSS
// counters, the replay of recorded rules, and the inline-style pass that
// parses the declarations element set-up queued. Rules are applied in
// list order: the master sheet, then the document's own sheets, each
// sorted by specificity and position; an important declaration survives a
// later normal one (style::store_declaration).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/cascade/match.h"
#include "vireolay/declarations/declarations.h"
#include "vireolay/document/document.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay::cascade {

// Parses every element's queued declarations that were not parsed yet
// into its declared values, and gives elements created late the master
// sheet's rules once.
void parse_style_attributes(Document& document, const PatchOptions& options);
// Parses the element's queued declarations that were not parsed yet (a
// refused one counts as parsed).
void store_pending_declarations(Document& document, const PatchOptions& options, ElementId id);

// The element services of a document edit. Sets the element up again by
// its tag (html_tag::init_html_tag) and stores the presentational
// declarations that this queued, without the late matching of the pass.
void set_up_element(Document& document, const PatchOptions& options, ElementId element);
// Puts the element's declared values back to what they were before its
// style attribute was first applied; nothing when no copy was taken.
void restore_saved_declarations(Document& document, ElementId element);
// Whether any declared value of the store holds var().
bool has_var_references(const DeclarationStore& store);
// The element's attributes other than "class" against `attributes` (whose
// own "class" entry is compared like any other), names and values byte for
// byte.
bool attributes_equal_except_class(const Document& document, ElementId element,
                                   const AttributeMap& attributes);
bool attributes_equal(const AttributeMap& first, const AttributeMap& second);

// Offers every rule of `rules` to the element and its descendants (text
// runs excluded). Anchors with an href gain the "link" state once.
void apply_stylesheet(Document& document, const PatchOptions& options, ElementId element,
                      const StyleRuleList& rules);

// Matches the rule against the element and, on a match, records it and
// applies its declarations (through the ::before or ::after box for a
// pseudo-element rule). At most kMaxMatchedRules rules are recorded.
void apply_matched_rule(const PatchOptions& options, Document& document, ElementId element,
                        const SharedSelector& rule);

// A rule that matched through ::before or ::after (`result` says which):
// feeds, creates or removes the host's generated box. Answers whether the
// rule counts as applied.
bool apply_pseudo_element_rule(Document& document, const PatchOptions& options, ElementId host,
                               const Selector& rule, MatchFlags result);

// Unlinks `child` from `parent`; nothing when `parent` is no element box
// or not the child's parent.
void detach_child(Document& document, ElementId parent, ElementId child);

// Merges a rule's declarations into the element's declared values, then
// applies its counter-reset or counter-increment.
void apply_declarations(Document& document, StringTable& names, ElementId element,
                        DeclarationView declarations);

// A rule applied to a generated ::before or ::after box: its declarations,
// and the nodes its content generates.
void create_pseudo_elements(Document& document, const PatchOptions& options, ElementId pseudo,
                            DeclarationView declarations);

// Generated content budget of a document: nodes, bytes of one node, bytes
// of all nodes. The first refusal sets the document's limit flag, stops
// every later adoption and reports "content" to the container.
inline constexpr int32_t kMaxGeneratedNodes = 20000;
inline constexpr uint32_t kMaxGeneratedNodeBytes = 32768;
inline constexpr uint32_t kMaxGeneratedBytes = 1048576;

// Links `node` under the generated box when the budget admits
// `byte_length` more bytes.
bool adopt_generated(Document& document, const PatchOptions& options, ElementId pseudo,
                     ElementId node, uint32_t byte_length);
// Adds a text as word and white-space nodes, decoding "\" escapes of up to
// four letters and digits when asked; false once an adoption was refused.
bool add_generated_text(Document& document, const PatchOptions& options, ElementId pseudo,
                        std::string_view text, bool decode_escapes);
// Adds the opening or closing quotation mark for the nesting depth of q
// elements around the originating element.
bool add_quote(Document& document, const PatchOptions& options, ElementId pseudo, bool open);

// The UTF-8 text of a hexadecimal code point ("201C", "0x41"); empty for 0,
// surrogates and values past U+10FFFF.
std::string css_escape_code_point_text(std::string_view text);

// The author's declared value of a property that keeps a raw copy, as CSS
// text; empty for other properties, for nodes that are no element box and
// when nothing is declared.
std::string property_text(const Document& document, StringTable& names, ElementId element,
                          std::string_view name);

// Replays the recorded rules of the element's subtree (children first)
// without matching the sheets again, after a state or media change.
void reapply_rules(Document& document, const PatchOptions& options, ElementId element);
void reapply_matched_rules(Document& document, const PatchOptions& options, ElementId element);

struct CounterEntry {
    StringId name = names::kEmpty;
    int32_t value = 0;
};
// The words of counter-reset or counter-increment as at most 16 entries; a
// name followed by a word of ASCII digits takes that number (clamped to
// 32 bits), any other name takes `default_value`.
std::vector<CounterEntry> parse_counter_list(StringTable& names,
                                             const std::vector<std::string>& items,
                                             int32_t default_value);

// Parses a sheet text and appends its rules to the master or the author
// sheet; a media list given applies to all of them.
void add_stylesheet(Document& document, const PatchOptions& options, SheetOrigin origin,
                    std::string_view text, std::string_view base_url,
                    std::shared_ptr<MediaQueryList> media);

// Installs the cascade's stages (sheets, media lists, rule application and
// the inline-style pass) into document creation.
void use_cascade(CreationStages& stages);

}  // namespace vireolay::cascade
