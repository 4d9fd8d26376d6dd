#pragma once

// Parsed complex selectors: the rightmost compound, the combinator that
// joins it to the rest and the selector on its left. The same record is one
// rule of a sheet once the sheet parser has filled its rule fields.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vireolay/css_parser/name_cache.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/css_tokenizer/tokenizer.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {

struct RuleMedia;
namespace stylesheet {
struct StyleRule;
}

enum class Combinator : uint8_t {
    Descendant = 0,
    Child = 1,
    NextSibling = 2,
    SubsequentSibling = 3
};

enum class SimpleSelectorKind : uint8_t {
    Class = 0,
    Id = 1,
    Attribute = 2,
    PseudoClass = 3,
    PseudoElement = 4
};

enum class AttributeOperator : uint8_t {
    Exists = 0,
    Equals = 1,
    Contains = 2,
    Includes = 3,
    Prefix = 4,
    DashMatch = 5,
    Suffix = 6,
};

struct Specificity {
    int32_t a = 0;
    int32_t ids = 0;
    int32_t others = 0;
    int32_t types = 0;
    friend bool operator==(const Specificity&, const Specificity&) = default;
};

struct Selector;
using SharedSelector = std::shared_ptr<Selector>;
using SelectorList = std::vector<SharedSelector>;

// One simple selector. The attribute value, the :lang() text and the
// argument list are rare, so they sit in a record of their own that only
// the selectors with one of them hold: a class, id or plain pseudo-class is
// 32 bytes.
class SimpleSelector {
  public:
    StringId namespace_ = names::kEmpty;
    StringId name = names::kEmpty;
    int32_t a = 0;
    int32_t b = 0;
    uint8_t case_insensitive = 0;
    SimpleSelectorKind kind = SimpleSelectorKind::Class;
    AttributeOperator op = AttributeOperator::Exists;

    SimpleSelector() = default;
    // Copies the text; the argument list is shared.
    SimpleSelector(const SimpleSelector& other);
    SimpleSelector& operator=(const SimpleSelector& other);
    SimpleSelector(SimpleSelector&&) noexcept = default;
    SimpleSelector& operator=(SimpleSelector&&) noexcept = default;
    ~SimpleSelector() = default;

    // A pseudo-class record of `name`.
    static SimpleSelector pseudo_class(StringId name);
    // The record that says nothing was recognised.
    static SimpleSelector nothing();
    bool recognised() const { return name != names::kEmpty; }

    // The attribute value (lower case with `i`) or the :lang() text; empty
    // when there is none.
    const std::string& value() const;
    void set_value(std::string value);
    // The selector list of :is(), :where(), :not() and "of"; empty when there
    // is none.
    const SelectorList& arguments() const;
    void set_arguments(std::shared_ptr<const SelectorList> arguments);

  private:
    struct Extra {
        std::string value;
        std::shared_ptr<const SelectorList> arguments;
    };
    Extra& extra();

    std::unique_ptr<Extra> extra_;
};

// The simple selectors of one compound, in one block of exactly their
// number (a count before them), held through one pointer. Copies are deep.
class SimpleSelectorList {
  public:
    SimpleSelectorList() = default;
    SimpleSelectorList(const SimpleSelectorList& other) { assign(other); }
    SimpleSelectorList(SimpleSelectorList&& other) noexcept : block_(other.block_) {
        other.block_ = nullptr;
    }
    SimpleSelectorList(std::vector<SimpleSelector>&& run) { assign_moved(run); }
    SimpleSelectorList& operator=(const SimpleSelectorList& other);
    SimpleSelectorList& operator=(SimpleSelectorList&& other) noexcept;
    SimpleSelectorList& operator=(std::vector<SimpleSelector>&& run);
    ~SimpleSelectorList() { clear(); }

    size_t size() const { return block_ != nullptr ? block_->count : 0; }
    bool empty() const { return size() == 0; }
    SimpleSelector* begin() { return data(); }
    SimpleSelector* end() { return data() + size(); }
    const SimpleSelector* begin() const { return data(); }
    const SimpleSelector* end() const { return data() + size(); }
    SimpleSelector* data() { return block_ != nullptr ? block_->first() : nullptr; }
    const SimpleSelector* data() const { return block_ != nullptr ? block_->first() : nullptr; }
    SimpleSelector& operator[](size_t i) { return data()[i]; }
    const SimpleSelector& operator[](size_t i) const { return data()[i]; }
    // Stops the process when `i` is past the end.
    const SimpleSelector& at(size_t i) const;

    // Copies of `run` (texts copied, argument lists shared).
    void assign(std::span<const SimpleSelector> run);
    // The entries of `run`, moved.
    void assign_moved(std::span<SimpleSelector> run);
    // Drops the entries from `count` on.
    void truncate(size_t count);
    void clear();

  private:
    struct Block {
        uint32_t count = 0;
        uint32_t padding = 0;
        SimpleSelector* first() { return reinterpret_cast<SimpleSelector*>(this + 1); }
        const SimpleSelector* first() const {
            return reinterpret_cast<const SimpleSelector*>(this + 1);
        }
    };
    static_assert(sizeof(Block) % alignof(SimpleSelector) == 0);
    // Room for `count` entries, none made yet.
    static Block* allocate(size_t count);

    Block* block_ = nullptr;
};

// What a counted reference to a style sheet's rule counts. The rule itself
// is defined by the style sheets, which also free it: a selector holds one
// through a StyleRuleRef.
struct StyleRuleHeader {
    std::atomic<uint32_t> references{1};
};

namespace css_selector {
// How a rule whose last reference goes is freed; set by the module that
// makes rules before it makes the first.
void set_style_rule_release(void (*release)(StyleRuleHeader*) noexcept);
void release_style_rule(StyleRuleHeader* rule) noexcept;
}  // namespace css_selector

// A counted reference to a stylesheet::StyleRule (8 bytes; the count sits
// in the rule). Reading the rule needs its definition (stylesheet.h).
class StyleRuleRef {
  public:
    StyleRuleRef() = default;
    StyleRuleRef(std::nullptr_t) {}
    // Takes over the one reference a new rule starts with.
    static StyleRuleRef adopt(StyleRuleHeader* rule) {
        StyleRuleRef ref;
        ref.rule_ = rule;
        return ref;
    }
    StyleRuleRef(const StyleRuleRef& other) noexcept : rule_(other.rule_) {
        if (rule_ != nullptr) rule_->references.fetch_add(1, std::memory_order_relaxed);
    }
    StyleRuleRef(StyleRuleRef&& other) noexcept : rule_(other.rule_) { other.rule_ = nullptr; }
    StyleRuleRef& operator=(StyleRuleRef other) noexcept {
        std::swap(rule_, other.rule_);
        return *this;
    }
    ~StyleRuleRef() {
        if (rule_ != nullptr && rule_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            css_selector::release_style_rule(rule_);
        }
    }

    template <typename Rule = stylesheet::StyleRule>
    Rule* get() const {
        return static_cast<Rule*>(rule_);
    }
    template <typename Rule = stylesheet::StyleRule>
    Rule* operator->() const {
        return static_cast<Rule*>(rule_);
    }
    template <typename Rule = stylesheet::StyleRule>
    Rule& operator*() const {
        return *static_cast<Rule*>(rule_);
    }
    explicit operator bool() const { return rule_ != nullptr; }
    friend bool operator==(const StyleRuleRef& a, const StyleRuleRef& b) {
        return a.rule_ == b.rule_;
    }
    friend bool operator==(const StyleRuleRef& ref, std::nullptr_t) { return ref.rule_ == nullptr; }

  private:
    StyleRuleHeader* rule_ = nullptr;
};

// The compound on the left of a selector. The compounds of a parsed complex
// selector sit in one block, and a link between two of them owns nothing:
// the block lives as long as a handle to its rightmost compound. A link
// copied or moved out of a block copies the compounds it reaches, so no
// copy depends on the block.
class SelectorLink {
  public:
    SelectorLink() = default;
    SelectorLink(std::nullptr_t) {}
    SelectorLink(SharedSelector owner);
    SelectorLink(const SelectorLink& other);
    SelectorLink(SelectorLink&& other) noexcept;
    SelectorLink& operator=(const SelectorLink& other);
    SelectorLink& operator=(SelectorLink&& other) noexcept;
    ~SelectorLink() { reset(); }

    // Makes this a link to the next compound of the same block.
    void point_within_block(Selector* neighbour);

    Selector* get() const;
    Selector& operator*() const { return *get(); }
    Selector* operator->() const { return get(); }
    explicit operator bool() const { return bits_ != 0; }
    friend bool operator==(const SelectorLink& link, std::nullptr_t) { return link.bits_ == 0; }
    // The holders of the compound; a compound within a block has one, its
    // selector.
    long use_count() const;

  private:
    // A link that holds its compound keeps the handle in a box of its own
    // (copies out of a block and links made from a handle, both rare), so a
    // link within a block is one pointer. The low bit tells a box.
    struct Box {
        SharedSelector owner;
    };
    static constexpr uintptr_t kBoxBit = 1;
    bool in_block() const { return bits_ != 0 && (bits_ & kBoxBit) == 0; }
    Box* box() const {
        return (bits_ & kBoxBit) != 0 ? reinterpret_cast<Box*>(bits_ & ~kBoxBit) : nullptr;
    }
    void hold(SharedSelector owner);
    void reset();

    uintptr_t bits_ = 0;
};

// A sheet keeps one of these per compound: the fields are ordered so that
// none is padded.
struct Selector {
    SimpleSelectorList simple_selectors;  // type selector excluded
    StringId namespace_ = names::kEmpty;
    StringId tag = names::kUniversal;
    Specificity specificity;
    uint32_t order = 0;
    uint8_t origin = 0;  // the sheet's (Stylesheet::origin: 0 master, 1 author)
    uint8_t layered = 0;
    Combinator combinator = Combinator::Descendant;
    SelectorLink left;
    // The rule the selector belongs to (with its media); only the rightmost
    // compound of a sheet's selector has one.
    StyleRuleRef style;

    bool has_pseudo_element() const;
};
static_assert(sizeof(void*) != 8 || sizeof(Selector) == 56,
              "a sheet's compound is 56 bytes on 64-bit targets");

namespace css_selector {

// Copies of a run of simple selectors: texts copied, argument lists shared.
std::vector<SimpleSelector> copy_simple_selectors(std::span<const SimpleSelector> run);

// Drops the simple selectors from `index` on.
void truncate_simple_selectors(Selector& compound, size_t index);

// Nesting counters shared by every nested call of one top-level selector.
struct Counters {
    int32_t depth = 0;
    int32_t running = 0;
};

// More compounds than this in one top-level selector make it invalid.
inline constexpr int32_t kMaxCompounds = 128;

// Selector-list flags.
inline constexpr uint32_t kForgiving = 1;
inline constexpr uint32_t kNoPseudoElements = 2;

// Case mode: the document mode; 1 (quirks) lower-cases ids and classes.
// The list is read from grouped token records (a function or block
// followed by its contents, whitespace kept), whose texts are `texts`;
// names are interned through `cache` when one is given.
SelectorList parse_selector_list(StringTable& names, std::span<const css_tokenizer::Token> records,
                                 const css_tokenizer::TokenText& texts, uint32_t flags,
                                 uint8_t case_mode, Counters& counters,
                                 css_parser::NameCache* cache = nullptr);
// The same into `out`, whose room is reused (emptied first; empty when the
// list is invalid).
void parse_selector_list_into(StringTable& names, std::span<const css_tokenizer::Token> records,
                              const css_tokenizer::TokenText& texts, uint32_t flags,
                              uint8_t case_mode, Counters& counters, css_parser::NameCache* cache,
                              SelectorList& out);

// Writes every compound's counters; the rightmost holds the selector's
// specificity. Left compounds shared with another holder are copied first.
void compute_specificity(Selector& selector);

// A selector list parsed from text, for the script's selector queries.
SelectorList parse(StringTable& names, std::string_view text, uint8_t case_mode,
                   uint32_t flags = 0);

}  // namespace css_selector
}  // namespace vireolay
