#pragma once

// Style sheets: the text of a sheet, or the contents of a block inside
// one, read into shared selector entries that carry their rule's
// declarations, media, specificity and source order. @media, @supports,
// @layer and @import are interpreted; every other at-rule is skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vireolay/css_selector/selector.h"
#include "vireolay/media_query/media_query.h"
#include "vireolay/stylesheet/declarations.h"

namespace vireolay::stylesheet {

// What the rules of one group of a sheet share: the sheet's base URL and
// the media of the groups around them.
struct RuleScope {
    std::string base_url;
    std::shared_ptr<RuleMedia> media;  // the enclosing groups' lists; null outside every group
};

// The declarations and scope of one rule, shared by the entries of its
// selectors. A rule is one block: its record, then its declarations in
// property order; the references that selectors hold are counted in it.
struct StyleRule : StyleRuleHeader {
  public:
    using Entry = DeclarationMap::value_type;

    // A rule holding the declarations of `store`, moved out of it (the store
    // is left empty).
    static StyleRuleRef make(std::shared_ptr<const RuleScope> scope, DeclarationStore& store);

    StyleRule(const StyleRule&) = delete;
    StyleRule& operator=(const StyleRule&) = delete;

    // The declarations and the last order the block gave out (that of its
    // latest declaration).
    DeclarationView store() const;
    const std::string& base_url() const { return scope_->base_url; }
    const std::shared_ptr<RuleMedia>& media() const { return scope_->media; }

  private:
    StyleRule(std::shared_ptr<const RuleScope> scope) : scope_(std::move(scope)) {}
    ~StyleRule();
    static void release(StyleRuleHeader* rule) noexcept;
    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }

    uint32_t count_ = 0;
    std::shared_ptr<const RuleScope> scope_;  // never null
};
static_assert(sizeof(StyleRule) % alignof(StyleRule::Entry) == 0);

// Whether a sheet's entry applies under the media as last evaluated: true
// for an entry outside every group (or one without a rule).
inline bool in_matching_media(const Selector& entry) {
    return entry.style == nullptr || entry.style->media() == nullptr ||
           entry.style->media()->matches;
}

// Bytes whose encoding is still to be detected.
using SheetSource = std::string_view;

// One per sheet text parsed for a document.
struct SheetParseContext {
    ParseEnvironment environment;
    uint8_t document_mode = 0;  // 0 no-quirks, 1 quirks, 2 limited quirks
    MediaFeatures features;
    float root_font_size = 0;  // px; 0 when the document has no root or it is unknown
    // Every media record a parse call was given, in call order.
    std::vector<std::shared_ptr<RuleMedia>> media_records;
    // Nested blocks and imports being read at this moment, and the imports
    // read so far.
    int32_t nesting = 0;
    int32_t imports = 0;
};

// Blocks and imports nested deeper than this are skipped, so that a deep
// sheet or an import cycle cannot exhaust the stack.
inline constexpr int32_t kMaxNesting = 32;
// More @import rules than this in one context are skipped: an import cycle
// that fans out must not multiply the work.
inline constexpr int32_t kMaxImports = 64;

struct Stylesheet {
    std::vector<SharedSelector> entries;
    int32_t layer_depth = 0;
    uint8_t origin = 0;  // 0 master, 1 author

    // Appends the rules of `source` to `sheet`. Property and selector names
    // are interned through the calling thread's css_parser::NameCache.
    static void parse(Stylesheet& sheet, SheetSource source, std::string_view base_url,
                      SheetParseContext& context, std::shared_ptr<RuleMedia> media, bool top_level);
};

// The selectors that the style rules of a sheet's text list at its top
// level and in its @media, @supports and @layer blocks, counted from the
// text alone, without reading it into tokens or names: each is one entry of
// the parsed sheet when its rule is valid. `simple` counts the class, id,
// attribute and pseudo-class or pseudo-element selectors written in them
// outside parentheses, each at least one simple selector of a valid entry.
// Other blocks are not looked into.
struct ListedSelectors {
    uint64_t selectors = 0;
    uint64_t simple = 0;
};
ListedSelectors listed_selectors(std::string_view text);

// Evaluates an @supports prelude from `cursor`; false when it does not
// follow the grammar.
bool eval_supports(const std::vector<ComponentValue>& values, size_t& cursor, bool& result,
                   SheetParseContext& context);
bool eval_supports_in_parens(const ComponentValue& value, bool& result, SheetParseContext& context);
// The lower-cased identifier after any whitespace at `cursor` (left on it).
std::string next_word(const std::vector<ComponentValue>& values, size_t& cursor);

}  // namespace vireolay::stylesheet
