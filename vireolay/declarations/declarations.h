#pragma once

// Declared values: the parsed value of one longhand property, the
// declaration that carries it with its order and flags, and the store that
// maps each property of an element or rule to its winning declaration.

#include <cstdint>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/css_tokenizer/packed_values.h"
#include "vireolay/gradient/gradient.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay {

// Tags of CssValue. A length uses its own unit (0 to 16) as the tag.
namespace css_value {
inline constexpr uint32_t kLengthLast = 16;
inline constexpr uint32_t kNone = 17;
inline constexpr uint32_t kInherit = 18;
inline constexpr uint32_t kCssWide = 19;
inline constexpr uint32_t kInteger = 20;
inline constexpr uint32_t kIntegerList = 21;
inline constexpr uint32_t kLengthList = 23;
inline constexpr uint32_t kNumber = 24;
inline constexpr uint32_t kColor = 25;
inline constexpr uint32_t kBackgroundImages = 26;
inline constexpr uint32_t kText = 27;
inline constexpr uint32_t kTextList = 28;
inline constexpr uint32_t kSizeList = 29;
inline constexpr uint32_t kRaw = 30;
// CssWide payloads.
inline constexpr uint8_t kInitial = 0;
inline constexpr uint8_t kUnset = 1;
inline constexpr uint8_t kRevert = 2;
}  // namespace css_value

using LengthPair = std::pair<CssLength, CssLength>;

// The parsed value of one longhand. Copies are deep, except that a length's
// calc tree is shared.
class CssValue {
  public:
    CssValue() = default;

    static CssValue none() { return CssValue(); }
    static CssValue inherit();
    static CssValue css_wide(uint8_t which);
    static CssValue length(CssLength value);
    static CssValue integer(int32_t value);
    static CssValue integer_list(std::vector<uint32_t> values);
    static CssValue length_list(std::vector<CssLength> values);
    static CssValue number(float value);
    static CssValue color(WebColor value);
    static CssValue background_images(std::vector<CssImage> images);
    static CssValue text(std::string value);
    static CssValue text_list(std::vector<std::string> values);
    static CssValue size_list(std::vector<LengthPair> values);
    // Kept packed (PackedValues): copies share one block.
    static CssValue raw(const std::vector<ComponentValue>& values);
    static CssValue raw(PackedValues values);

    uint32_t tag() const { return tag_; }
    bool is_length() const { return tag_ <= css_value::kLengthLast; }

    // Each accessor stops the process when the tag does not match.
    const CssLength& as_length() const;
    uint8_t as_css_wide() const;
    int32_t as_integer() const;
    const std::vector<uint32_t>& as_integer_list() const;
    const std::vector<CssLength>& as_length_list() const;
    float as_number() const;
    WebColor as_color() const;
    const std::vector<CssImage>& as_background_images() const;
    const std::string& as_text() const;
    const std::vector<std::string>& as_text_list() const;
    const std::vector<LengthPair>& as_size_list() const;
    // The raw values unpacked into records of their own.
    std::vector<ComponentValue> as_raw() const;

  private:
    using Payload =
        std::variant<std::monostate, CssLength, uint8_t, int32_t, std::vector<uint32_t>,
                     std::vector<CssLength>, float, WebColor, std::vector<CssImage>, std::string,
                     std::vector<std::string>, std::vector<LengthPair>, PackedValues>;
    CssValue(uint32_t tag, Payload payload)
        : payload_(std::move(payload)), tag_(static_cast<uint8_t>(tag)) {}
    // Made in place, without a move of the whole payload.
    template <typename T>
    CssValue(uint32_t tag, std::in_place_type_t<T> type, T&& value)
        : payload_(type, std::forward<T>(value)), tag_(static_cast<uint8_t>(tag)) {}

    // The tag sits in the padding after the payload's own index, and the
    // declaration's flags after it (see Declaration).
    [[no_unique_address]] Payload payload_;
    uint8_t tag_ = css_value::kNone;
};

// A store keeps one per property: the flags and the order share the value's
// last eight bytes, so a store's entry with its property is 48 bytes.
struct Declaration {
    [[no_unique_address]] CssValue value;
    bool important = false;
    bool has_var = false;  // a raw value that holds var()
    uint32_t order = 0;    // given by the store
};

struct LoggedDeclaration {
    StringId property = 0;
    Declaration declaration;
};

// The declarations of one store, one per property, kept in a vector sorted
// by property: a block holds few of them, and a map's node per declaration
// cost more than the declaration itself. Inserting moves later entries, so
// references and iterators last only until the next insertion.
class DeclarationMap {
  public:
    using value_type = std::pair<StringId, Declaration>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    // Gives back the room that growth left, once a block is complete.
    void shrink_to_fit() { entries_.shrink_to_fit(); }
    void reserve(size_t count) { entries_.reserve(count); }
    // The entries in property order, for moving them out whole.
    std::span<value_type> entries() { return entries_; }
    std::span<const value_type> entries() const { return entries_; }

    iterator find(StringId property) {
        const iterator it = lower_bound(property);
        return it != entries_.end() && it->first == property ? it : entries_.end();
    }
    const_iterator find(StringId property) const {
        const const_iterator it = lower_bound(property);
        return it != entries_.end() && it->first == property ? it : entries_.end();
    }
    bool contains(StringId property) const { return find(property) != end(); }
    size_t count(StringId property) const { return contains(property) ? 1 : 0; }
    // Stops the process when the property has no declaration.
    const Declaration& at(StringId property) const;
    Declaration& at(StringId property);

    // The declaration of `property`, a default one inserted when it has none.
    Declaration& operator[](StringId property);
    void insert_or_assign(StringId property, Declaration declaration);
    // Inserts only when the property has no declaration yet.
    void emplace(StringId property, Declaration declaration);
    // The entry of `property`, or the place where it would go.
    iterator position(StringId property) { return lower_bound(property); }
    // Inserts at a place that `position` gave for the same property.
    void insert_at(iterator at, StringId property, Declaration declaration) {
        entries_.emplace(at, property, std::move(declaration));
    }

  private:
    iterator lower_bound(StringId property) {
        return std::lower_bound(entries_.begin(), entries_.end(), property,
                                [](const value_type& e, StringId p) { return e.first < p; });
    }
    const_iterator lower_bound(StringId property) const {
        return std::lower_bound(entries_.begin(), entries_.end(), property,
                                [](const value_type& e, StringId p) { return e.first < p; });
    }

    std::vector<value_type> entries_;
};

// The log a store keeps when its owner asks for one. Few stores do (style
// sheets never), so the list sits behind a pointer: a store without a log
// pays 8 bytes for it. Copies are deep.
class DeclarationLog {
  public:
    DeclarationLog() = default;
    DeclarationLog(const DeclarationLog& other)
        : list_(other.list_ ? std::make_unique<std::vector<LoggedDeclaration>>(*other.list_)
                            : nullptr) {}
    DeclarationLog& operator=(const DeclarationLog& other) {
        if (this != &other) *this = DeclarationLog(other);
        return *this;
    }
    DeclarationLog(DeclarationLog&&) noexcept = default;
    DeclarationLog& operator=(DeclarationLog&&) noexcept = default;

    bool has_value() const { return list_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Starts an empty log, dropping any earlier one.
    std::vector<LoggedDeclaration>& emplace() {
        list_ = std::make_unique<std::vector<LoggedDeclaration>>();
        return *list_;
    }
    void reset() { list_.reset(); }
    std::vector<LoggedDeclaration>& operator*() { return *list_; }
    const std::vector<LoggedDeclaration>& operator*() const { return *list_; }
    std::vector<LoggedDeclaration>* operator->() { return list_.get(); }
    const std::vector<LoggedDeclaration>* operator->() const { return list_.get(); }

  private:
    std::unique_ptr<std::vector<LoggedDeclaration>> list_;
};

struct DeclarationStore {
    // Every store call as it was made, when the owner asked for a log.
    DeclarationLog log;
    DeclarationMap declarations;
    int32_t next_order = 0;  // the last order given out
    // Set while an animation's internal declaration is parsed: no raw copies.
    bool suppress_raw_copies = false;
};

// Declarations sorted by property, read in place: a store's or those a
// style sheet's rule keeps beside its record.
class DeclarationSpan {
  public:
    using value_type = DeclarationMap::value_type;
    using const_iterator = const value_type*;

    DeclarationSpan() = default;
    explicit DeclarationSpan(std::span<const value_type> entries) : entries_(entries) {}
    DeclarationSpan(const DeclarationMap& map) : entries_(map.entries()) {}

    const_iterator begin() const { return entries_.data(); }
    const_iterator end() const { return entries_.data() + entries_.size(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator find(StringId property) const {
        const const_iterator it = std::lower_bound(
            begin(), end(), property, [](const value_type& e, StringId p) { return e.first < p; });
        return it != end() && it->first == property ? it : end();
    }
    bool contains(StringId property) const { return find(property) != end(); }

  private:
    std::span<const value_type> entries_;
};

// What applying a block of declarations reads: the declarations and the
// last order the block gave out. A store converts to one.
struct DeclarationView {
    DeclarationSpan declarations;
    int32_t next_order = 0;

    DeclarationView() = default;
    DeclarationView(DeclarationSpan declarations, int32_t next_order)
        : declarations(declarations), next_order(next_order) {}
    DeclarationView(const DeclarationStore& store)
        : declarations(store.declarations), next_order(store.next_order) {}
};

namespace style {

// A later declaration replaces an earlier one of the same property unless
// the earlier one is important and the later one is not; every stored
// declaration gets the next order.
void store_declaration(DeclarationStore& store, StringId property, Declaration declaration);

// Stores a copy under every longhand of a shorthand, or the declaration
// itself under a property without longhands.
void apply_to_longhands(DeclarationStore& store, StringId property, Declaration declaration);

}  // namespace style
}  // namespace vireolay
