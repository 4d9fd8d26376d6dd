/*
 * Builds tagged property values and keeps one winning declaration per property. Each CssValue
 * factory pairs a tag with the payload type that its accessor asks for, and payload_as stops the
 * process on any other type. The DeclarationMap methods search the sorted vector first and insert
 * at the place found, which keeps it sorted. On top of these, store_declaration decides by
 * importance and call order and numbers what it stores, and apply_to_longhands calls it once per
 * longhand. The map's own insert methods apply neither rule.
 */
#include "vireolay/declarations/declarations.h"

#include <limits>

#include "vireolay/base/invariant.h"
#include "vireolay/style/value_items.h"

namespace vireolay {

#if defined(__GNUC__)
// The flags and the order sit in the value's padding (64-bit layout).
static_assert(sizeof(void*) != 8 || sizeof(DeclarationMap::value_type) == 48);
#endif

namespace {

// The check looks at the payload's type, not at the tag. That is enough because tags with an
// accessor do not share a type, apart from the length units, which all hold a CssLength. A new tag
// that reused a type would pass the other tag's accessor.
template <typename T, typename Payload>
const T& payload_as(const Payload& payload, const char* place) {
    const T* held = std::get_if<T>(&payload);
    if (held == nullptr) invariant_failed(place);
    return *held;
}

}  // namespace

CssValue CssValue::inherit() {
    return CssValue(css_value::kInherit, std::monostate{});
}
CssValue CssValue::css_wide(uint8_t which) {
    return CssValue(css_value::kCssWide, which);
}
CssValue CssValue::length(CssLength value) {
    // The unit becomes the tag, so a unit of 17 let through here would read back as none while the
    // payload held a length.
    if (value.unit < 0 || static_cast<uint32_t>(value.unit) > css_value::kLengthLast) {
        invariant_failed("CssValue::length: a unit of 0 to 16");
    }
    const uint32_t tag = static_cast<uint32_t>(value.unit);
    return CssValue(tag, std::move(value));
}
CssValue CssValue::integer(int32_t value) {
    return CssValue(css_value::kInteger, value);
}
CssValue CssValue::integer_list(std::vector<uint32_t> values) {
    return CssValue(css_value::kIntegerList, std::move(values));
}
CssValue CssValue::length_list(std::vector<CssLength> values) {
    return CssValue(css_value::kLengthList, std::move(values));
}
CssValue CssValue::number(float value) {
    return CssValue(css_value::kNumber, value);
}
CssValue CssValue::color(WebColor value) {
    return CssValue(css_value::kColor, value);
}
CssValue CssValue::background_images(std::vector<CssImage> images) {
    return CssValue(css_value::kBackgroundImages, std::move(images));
}
CssValue CssValue::text(std::string value) {
    return CssValue(css_value::kText, std::move(value));
}
CssValue CssValue::text_list(std::vector<std::string> values) {
    return CssValue(css_value::kTextList, std::move(values));
}
CssValue CssValue::size_list(std::vector<LengthPair> values) {
    return CssValue(css_value::kSizeList, std::move(values));
}
CssValue CssValue::raw(const std::vector<ComponentValue>& values) {
    return CssValue(css_value::kRaw, PackedValues(values));
}
CssValue CssValue::raw(PackedValues values) {
    return CssValue(css_value::kRaw, std::in_place_type<PackedValues>, std::move(values));
}

const CssLength& CssValue::as_length() const {
    return payload_as<CssLength>(payload_, "CssValue::as_length: a length");
}
uint8_t CssValue::as_css_wide() const {
    return payload_as<uint8_t>(payload_, "CssValue::as_css_wide: a CSS-wide keyword");
}
int32_t CssValue::as_integer() const {
    return payload_as<int32_t>(payload_, "CssValue::as_integer: an integer");
}
const std::vector<uint32_t>& CssValue::as_integer_list() const {
    return payload_as<std::vector<uint32_t>>(payload_,
                                             "CssValue::as_integer_list: an integer list");
}
const std::vector<CssLength>& CssValue::as_length_list() const {
    return payload_as<std::vector<CssLength>>(payload_, "CssValue::as_length_list: a length list");
}
float CssValue::as_number() const {
    return payload_as<float>(payload_, "CssValue::as_number: a number");
}
WebColor CssValue::as_color() const {
    return payload_as<WebColor>(payload_, "CssValue::as_color: a colour");
}
const std::vector<CssImage>& CssValue::as_background_images() const {
    return payload_as<std::vector<CssImage>>(payload_,
                                             "CssValue::as_background_images: background images");
}
const std::string& CssValue::as_text() const {
    return payload_as<std::string>(payload_, "CssValue::as_text: a text");
}
const std::vector<std::string>& CssValue::as_text_list() const {
    return payload_as<std::vector<std::string>>(payload_, "CssValue::as_text_list: a text list");
}
const std::vector<LengthPair>& CssValue::as_size_list() const {
    return payload_as<std::vector<LengthPair>>(payload_, "CssValue::as_size_list: a size list");
}
// Each call unpacks into a new vector, so a caller that reads the values repeatedly does better to
// keep the result.
std::vector<ComponentValue> CssValue::as_raw() const {
    return payload_as<PackedValues>(payload_, "CssValue::as_raw: raw component values").unpack();
}

const Declaration& DeclarationMap::at(StringId property) const {
    const const_iterator it = find(property);
    if (it == entries_.end())
        invariant_failed("DeclarationMap::at: the property has a declaration");
    return it->second;
}

Declaration& DeclarationMap::at(StringId property) {
    const iterator it = find(property);
    if (it == entries_.end())
        invariant_failed("DeclarationMap::at: the property has a declaration");
    return it->second;
}

// Even a read through this operator inserts when the property is absent: the new entry has the
// value none and order 0, and no store's next_order moves. Use find or contains to test for
// presence.
Declaration& DeclarationMap::operator[](StringId property) {
    const iterator it = lower_bound(property);
    if (it != entries_.end() && it->first == property) return it->second;
    return entries_.emplace(it, property, Declaration{})->second;
}

// Replaces whatever is there, important or not, and keeps the order that the argument carries.
void DeclarationMap::insert_or_assign(StringId property, Declaration declaration) {
    const iterator it = lower_bound(property);
    if (it != entries_.end() && it->first == property) {
        it->second = std::move(declaration);
    } else {
        entries_.emplace(it, property, std::move(declaration));
    }
}

void DeclarationMap::emplace(StringId property, Declaration declaration) {
    const iterator it = lower_bound(property);
    if (it == entries_.end() || it->first != property)
        entries_.emplace(it, property, std::move(declaration));
}

namespace style {

// Starting from next_order 0, an important value gets order 1, a normal one after it is refused
// and leaves next_order at 1, and a second important one replaces the first with order 2.
void store_declaration(DeclarationStore& store, StringId property, Declaration declaration) {
    // Logged before the importance test and before an order is given, so the log also holds
    // refused calls, with the order the caller passed.
    if (store.log) store.log->push_back(LoggedDeclaration{property, declaration});
    // Nothing is inserted between this search and the write below, so the one iterator serves the
    // test, the replacement and the insertion.
    const auto it = store.declarations.position(property);
    const bool present = it != store.declarations.end() && it->first == property;
    if (present && it->second.important && !declaration.important) return;
    // Tested before the increment, because overflowing a signed integer is undefined behaviour.
    if (store.next_order == std::numeric_limits<int32_t>::max()) {
        invariant_failed("style::store_declaration: next_order stays below the largest i32");
    }
    declaration.order = static_cast<uint32_t>(++store.next_order);
    if (present) {
        it->second = std::move(declaration);
    } else {
        store.declarations.insert_at(it, property, std::move(declaration));
    }
}

// Each longhand competes on its own: an important margin-top already stored survives a normal
// margin, while the other sides are replaced. The log receives one entry per longhand and none for
// the shorthand.
void apply_to_longhands(DeclarationStore& store, StringId property, Declaration declaration) {
    const std::span<const StringId> longhands = shorthand_longhands(property);
    if (longhands.empty()) {
        store_declaration(store, property, std::move(declaration));
        return;
    }
    // Passed as a copy each time, since the next longhand still needs it. Orders rise along the
    // list, so four accepted longhands starting from next_order 0 get 1 to 4.
    for (StringId longhand : longhands) store_declaration(store, longhand, declaration);
}

}  // namespace style
}  // namespace vireolay
