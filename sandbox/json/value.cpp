#include <utility>

#include "platform/system/fatal.h"
#include "sandbox/json/json.h"

namespace json {

// A value is a tag and two words; an entry adds its key's two words.
static_assert(sizeof(void*) != 8 || (sizeof(JsonValue) == 24 && sizeof(JsonValue::Entry) == 40));

namespace detail {

void tree_vector_too_long() {
    platform::fatal_stop("json: TreeVector: too many members for one container");
}

void tree_vector_out_of_range() {
    platform::fatal_stop("json: TreeVector::at: no member at that index");
}

}  // namespace detail

JsonValue JsonValue::make_bool(bool b) {
    JsonValue v;
    v.bool_ = b;
    v.kind_ = JsonKind::boolean;
    return v;
}

JsonValue JsonValue::make_number(double d) {
    JsonValue v;
    v.number_ = d;
    v.kind_ = JsonKind::number;
    return v;
}

JsonValue JsonValue::make_string(JsonString s) {
    JsonValue v;
    new (&v.string_) JsonString(std::move(s));
    v.kind_ = JsonKind::string;
    return v;
}

JsonValue JsonValue::make_array() {
    return make_array(Array());
}

JsonValue JsonValue::make_array(Array elements) {
    JsonValue v;
    new (&v.array_) Array(std::move(elements));
    v.kind_ = JsonKind::array;
    return v;
}

JsonValue JsonValue::make_object() {
    return make_object(Object());
}

JsonValue JsonValue::make_object(Object entries) {
    JsonValue v;
    new (&v.object_) Object(std::move(entries));
    v.kind_ = JsonKind::object;
    return v;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        // Take the other payload out first: it may live inside the tree that
        // the assignment is about to drop (v = std::move(v.as_array()[0])).
        JsonValue taken(std::move(other));
        if (kind_ == JsonKind::array || kind_ == JsonKind::object) {
            destroy_container();
        } else {
            drop_payload();
        }
        take_payload(taken);
    }
    return *this;
}

namespace {

bool is_nonempty_container(const JsonValue& v) {
    if (v.is_array()) return !v.as_array().empty();
    if (v.is_object()) return !v.as_object().empty();
    return false;
}

template <class Visit>
void for_each_child(JsonValue& v, Visit&& visit) {
    if (v.is_array()) {
        for (JsonValue& e : v.as_array()) visit(e);
    } else if (v.is_object()) {
        for (JsonValue::Entry& e : v.as_object()) visit(e.value);
    }
}

}  // namespace

// Containers nested a few levels deep are destroyed the plain recursive way;
// below that level each subtree is taken apart without recursion, so that a
// tree of any depth costs at most kRecursiveLevels stack frames.
void JsonValue::destroy_container() noexcept {
    if (untouched_) {
        release_untouched();
        return;
    }
    constexpr int32_t kRecursiveLevels = 48;
    static thread_local int32_t nesting = 0;
    if (nesting < kRecursiveLevels) {
        ++nesting;
        drop_payload();
        --nesting;
        return;
    }
    release_deep_children();
    drop_payload();
}

// The container and everything below it hold nothing but arena_refs_
// references to one arena: those are given back at once, and no member's
// destructor needs to run (the blocks go back with the arena's chunks).
void JsonValue::release_untouched() noexcept {
    TreeArena* arena;
    if (kind_ == JsonKind::array) {
        arena = array_.arena();
        array_.forget();
    } else {
        arena = object_.arena();
        object_.forget();
    }
    const uint32_t refs = arena_refs_;
    kind_ = JsonKind::null;
    untouched_ = false;
    arena_refs_ = 0;
    arena->release(refs);
}

// Moves every non-empty container below this value onto a work list and
// takes the list apart one value at a time, so that the members' own
// destructors only ever see leaves and empty containers.
void JsonValue::release_deep_children() noexcept {
    bool deep = false;
    for_each_child(*this, [&](JsonValue& c) { deep = deep || is_nonempty_container(c); });
    if (!deep) return;
    Array pending;
    auto take = [&](JsonValue& c) {
        if (is_nonempty_container(c)) pending.push_back(std::move(c));
    };
    for_each_child(*this, take);
    while (!pending.empty()) {
        JsonValue v = std::move(pending.back());
        pending.pop_back();
        if (!v.untouched_) for_each_child(v, take);  // else freed at once
    }
}

void JsonValue::wrong_kind(const char* message) {
    platform::fatal_stop(message);
}

JsonValue::Array& JsonValue::as_array() {
    untouched_ = false;
    return const_cast<Array&>(std::as_const(*this).as_array());
}

JsonValue::Object& JsonValue::as_object() {
    untouched_ = false;
    return const_cast<Object&>(std::as_const(*this).as_object());
}

const JsonValue* JsonValue::get(std::string_view key) const {
    if (kind_ != JsonKind::object) return nullptr;
    for (const Entry& e : object_) {
        if (e.key == key) return &e.value;
    }
    return nullptr;
}

JsonValue* JsonValue::get(std::string_view key) {
    untouched_ = false;
    return const_cast<JsonValue*>(std::as_const(*this).get(key));
}

JsonValue& JsonValue::insert(std::string_view key, JsonValue value) {
    // The key is copied before anything is dropped: it may point into the
    // contents that a non-object target is about to lose.
    JsonString owned_key(key);
    if (kind_ != JsonKind::object) *this = make_object();
    untouched_ = false;
    for (Entry& e : object_) {
        if (e.key == owned_key) {
            e.value = std::move(value);
            return *this;
        }
    }
    object_.push_back(Entry{std::move(owned_key), std::move(value)});
    return *this;
}

JsonValue& JsonValue::insert_str(std::string_view key, std::string_view text) {
    return insert(key, make_string(text));
}

JsonValue& JsonValue::insert_owned_str(std::string_view key, std::string&& text) {
    return insert(key, make_string(std::move(text)));
}

JsonValue& JsonValue::insert_f64(std::string_view key, double number) {
    return insert(key, make_number(number));
}

JsonValue& JsonValue::insert_int(std::string_view key, int32_t number) {
    return insert(key, make_number(static_cast<double>(number)));
}

JsonValue& JsonValue::insert_bool(std::string_view key, bool b) {
    return insert(key, make_bool(b));
}

namespace {

// A copy of a leaf, or an empty container with room for the source's
// members.
JsonValue shallow_copy(const JsonValue& v) {
    switch (v.kind()) {
        case JsonKind::null:
            return JsonValue();
        case JsonKind::boolean:
            return JsonValue::make_bool(v.as_bool());
        case JsonKind::number:
            return JsonValue::make_number(v.as_number());
        case JsonKind::string:
            return JsonValue::make_string(v.as_string());
        case JsonKind::array: {
            JsonValue::Array copy;
            copy.reserve(v.as_array().size());
            return JsonValue::make_array(std::move(copy));
        }
        case JsonKind::object: {
            JsonValue::Object copy;
            copy.reserve(v.as_object().size());
            return JsonValue::make_object(std::move(copy));
        }
    }
    platform::fatal_stop("json: JsonValue::clone: unknown kind");
}

size_t member_count(const JsonValue& v) {
    if (v.is_array()) return v.as_array().size();
    if (v.is_object()) return v.as_object().size();
    return 0;
}

}  // namespace

// Copies without recursion: a work stack holds each container still being
// filled. Every copied container was reserved at its final size, so the
// pointers into it stay valid while its members are appended.
JsonValue JsonValue::clone() const {
    struct Frame {
        const JsonValue* source;
        JsonValue* copy;
        size_t next;
    };
    JsonValue root = shallow_copy(*this);
    if (member_count(*this) == 0) return root;
    std::vector<Frame> stack;
    stack.push_back(Frame{this, &root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == member_count(*top.source)) {
            stack.pop_back();
            continue;
        }
        const size_t at = top.next++;
        const JsonValue* child;
        JsonValue* made;
        if (top.source->is_array()) {
            child = &top.source->array_[at];
            top.copy->array_.push_back(shallow_copy(*child));
            made = &top.copy->array_.back();
        } else {
            const Entry& entry = top.source->object_[at];
            child = &entry.value;
            top.copy->object_.push_back(Entry{entry.key, shallow_copy(*child)});
            made = &top.copy->object_.back().value;
        }
        if (member_count(*child) != 0) stack.push_back(Frame{child, made, 0});
    }
    return root;
}

}  // namespace json
