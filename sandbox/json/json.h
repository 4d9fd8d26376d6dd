#pragma once
// The helper's JSON document type and its text form.
//
// A JsonValue is null, a bool, a number (one double; integers are doubles
// too), a byte string (a JsonString, which never changes once made), an array, or an object held as
// an ordered list of entries that is searched linearly. Entry order is kept exactly as the entries
// were appended, duplicates included, and the writer emits them in that order.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/json/arena.h"
#include "sandbox/json/tree_string.h"
#include "sandbox/json/tree_vector.h"

namespace json {

namespace detail {
struct TreeBuilder;
}

enum class JsonKind : uint8_t { null, boolean, number, string, array, object };

class JsonValue {
  public:
    struct Entry;
    // A parsed tree's containers share one arena (see arena.h); containers
    // made in code use the heap.
    using Array = TreeVector<JsonValue>;
    using Object = TreeVector<Entry>;

    JsonValue() noexcept {}  // null
    static JsonValue make_null() { return JsonValue(); }
    static JsonValue make_bool(bool b);
    static JsonValue make_number(double d);
    static JsonValue make_string(JsonString s);
    static JsonValue make_array();  // empty
    static JsonValue make_array(Array elements);
    static JsonValue make_object();  // empty
    static JsonValue make_object(Object entries);

    // Values own their whole tree: moving hands it over, copying is only
    // done on purpose through clone().
    // A moved-from value is null.
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    JsonValue(const JsonValue&) = delete;
    JsonValue& operator=(const JsonValue&) = delete;
    // Destruction does not recurse, so a tree of any depth is safe to drop.
    ~JsonValue();

    JsonKind kind() const { return kind_; }
    bool is_null() const { return kind() == JsonKind::null; }
    bool is_bool() const { return kind() == JsonKind::boolean; }
    bool is_number() const { return kind() == JsonKind::number; }
    bool is_string() const { return kind() == JsonKind::string; }
    bool is_array() const { return kind() == JsonKind::array; }
    bool is_object() const { return kind() == JsonKind::object; }

    // Payload access; the caller tests the kind first. Reading the payload
    // of another kind stops the process.
    bool as_bool() const;
    double as_number() const;
    // A string's bytes stay valid while the value holds them.
    std::string_view as_string() const;
    const JsonString& as_json_string() const;
    const Array& as_array() const;
    Array& as_array();
    const Object& as_object() const;
    Object& as_object();

    // The value of the first entry whose key has the same bytes, or null for
    // no such entry and for every value that is not an object.
    const JsonValue* get(std::string_view key) const;
    JsonValue* get(std::string_view key);

    // Makes this value an object (dropping what it held if it was not one)
    // and sets the key: the first entry with that key gets the new value in
    // place, otherwise a new entry is appended. Returns *this for chaining.
    JsonValue& insert(std::string_view key, JsonValue value);
    JsonValue& insert_str(std::string_view key, std::string_view text);
    JsonValue& insert_owned_str(std::string_view key, std::string&& text);
    JsonValue& insert_f64(std::string_view key, double number);
    JsonValue& insert_int(std::string_view key, int32_t number);
    JsonValue& insert_bool(std::string_view key, bool b);

    // Deep copy, entries and elements in the same order; any depth is safe.
    JsonValue clone() const;

  private:
    friend struct detail::TreeBuilder;
    // Stops the process: a payload was read as the wrong kind.
    [[noreturn]] static void wrong_kind(const char* message);
    void take_payload(JsonValue& other) noexcept;
    void drop_payload() noexcept;
    void release_deep_children() noexcept;
    void destroy_container() noexcept;
    void release_untouched() noexcept;

    JsonKind kind_ = JsonKind::null;
    // Set on a container that the parser built, while its whole subtree is
    // as parsed: every block and long string in one arena, holding
    // arena_refs_ references to it in all. Such a subtree is freed with one
    // release and no walk. Any access that could change the container (the
    // non-const accessors, get and insert) clears it; a descendant can only
    // be changed through such accesses on each of its ancestors.
    bool untouched_ = false;
    uint32_t arena_refs_ = 0;
    union {
        bool bool_;
        double number_;
        JsonString string_;
        Array array_;
        Object object_;
    };
};

struct JsonValue::Entry {
    JsonString key;
    JsonValue value;
};

// The const accessors are inline: the writer and every reader call them
// once per value.
inline bool JsonValue::as_bool() const {
    if (kind_ != JsonKind::boolean) wrong_kind("json: JsonValue::as_bool: the value is not a bool");
    return bool_;
}
inline double JsonValue::as_number() const {
    if (kind_ != JsonKind::number)
        wrong_kind("json: JsonValue::as_number: the value is not a number");
    return number_;
}
inline std::string_view JsonValue::as_string() const {
    if (kind_ != JsonKind::string)
        wrong_kind("json: JsonValue::as_string: the value is not a string");
    return string_.view();
}
inline const JsonString& JsonValue::as_json_string() const {
    if (kind_ != JsonKind::string)
        wrong_kind("json: JsonValue::as_json_string: the value is not a string");
    return string_;
}
inline const JsonValue::Array& JsonValue::as_array() const {
    if (kind_ != JsonKind::array)
        wrong_kind("json: JsonValue::as_array: the value is not an array");
    return array_;
}
inline const JsonValue::Object& JsonValue::as_object() const {
    if (kind_ != JsonKind::object)
        wrong_kind("json: JsonValue::as_object: the value is not an object");
    return object_;
}

// Moves and destruction are inline: they run for every element that a
// container's growth relocates.

// Moves other's payload into this value, which holds none, and leaves
// other null.
inline void JsonValue::take_payload(JsonValue& other) noexcept {
    switch (other.kind_) {
        case JsonKind::null:
            break;
        case JsonKind::boolean:
            bool_ = other.bool_;
            break;
        case JsonKind::number:
            number_ = other.number_;
            break;
        case JsonKind::string:
            new (&string_) JsonString(std::move(other.string_));
            break;
        case JsonKind::array:
            new (&array_) Array(std::move(other.array_));
            break;
        case JsonKind::object:
            new (&object_) Object(std::move(other.object_));
            break;
    }
    kind_ = other.kind_;
    untouched_ = other.untouched_;
    arena_refs_ = other.arena_refs_;
    other.drop_payload();
}

// Destroys the payload member itself; deep trees are taken apart first by
// release_deep_children.
inline void JsonValue::drop_payload() noexcept {
    switch (kind_) {
        case JsonKind::string:
            string_.~JsonString();
            break;
        case JsonKind::array:
            array_.~Array();
            break;
        case JsonKind::object:
            object_.~Object();
            break;
        default:
            break;
    }
    kind_ = JsonKind::null;
    untouched_ = false;
}

inline JsonValue::JsonValue(JsonValue&& other) noexcept {
    take_payload(other);
}

inline JsonValue::~JsonValue() {
    if (kind_ == JsonKind::array || kind_ == JsonKind::object) {
        destroy_container();
    } else {
        drop_payload();
    }
}

// The nesting limit that callers use unless they need a tighter one.
inline constexpr int32_t kDefaultMaxDepth = 128;
// The deepest nesting the parser ever reads, whatever max_depth asks: it
// recurses once per level, and this many levels fit the stack of any thread
// that parses, sanitizer builds included.
inline constexpr int32_t kMaxParseDepth = 1000;

// Parses one JSON text strictly: exactly the JSON grammar, surrounded only by
// tab, line feed, carriage return and space. The top-level value has depth
// 0 and every element or member value one more than its container; a value
// deeper than max_depth (at most kMaxParseDepth) fails the parse. An escaped surrogate that is not
// part of a pair becomes U+FFFD, or with keep_lone_surrogates its own
// three-byte generalized UTF-8 form. Any failure gives no value.
std::optional<JsonValue> parse(std::string_view text, int32_t max_depth = kDefaultMaxDepth,
                               bool keep_lone_surrogates = false);

// Appends the compact text of the value to out: no whitespace, entries in
// stored order, numbers as write_number gives them. Any depth is safe.
void write(const JsonValue& value, std::string& out);
std::string to_string(const JsonValue& value);

// The JSON text of a number: "null" for NaN and the infinities, integers
// below 1e15 in full, otherwise the shorter of the positional and the
// exponent form of the shortest digits that read back as the same double.
std::string write_number(double x);

// A finite number with 17 significant digits: positional for decimal
// exponents from -4 to 16, otherwise d.dddddddddddddddde+XX. Trailing zeros
// are kept. A non-finite argument stops the process.
std::string write_exponent(double x);

}  // namespace json
