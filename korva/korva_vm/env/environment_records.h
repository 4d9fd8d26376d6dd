#pragma once
// The records of environments: the scopes of running script code, kept in
// the heap one vector per kind and named by `EnvironmentIndex`. Declarative records
// hold their bindings in a table in creation order, with a hash index built
// once the table holds more than 16 bindings; function and module records
// keep theirs in a declarative record of their own; object records (with
// statements and the global object) keep theirs as properties of a binding
// object. The global record is in global_environment.h.
//
// Operations named `try_` never run script and never collect; they answer
// break (an empty optional) where the plain form would have to. Only
// object-backed records can break.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

enum class EnvironmentKind : uint8_t {
    None = 0,
    Declarative = 1,
    Function = 2,
    Global = 3,
    Module = 4,
    Object = 5,
};

// A kind byte and a 1-based index into that kind's vector (kind None: no
// environment).
struct EnvironmentIndex {
    EnvironmentKind kind = EnvironmentKind::None;
    uint32_t index = 0;

    static constexpr EnvironmentIndex none() { return {}; }
    static constexpr EnvironmentIndex declarative(uint32_t i) {
        return {EnvironmentKind::Declarative, i};
    }
    static constexpr EnvironmentIndex function(uint32_t i) {
        return {EnvironmentKind::Function, i};
    }
    static constexpr EnvironmentIndex global(uint32_t i) { return {EnvironmentKind::Global, i}; }
    static constexpr EnvironmentIndex module(uint32_t i) { return {EnvironmentKind::Module, i}; }
    static constexpr EnvironmentIndex object(uint32_t i) { return {EnvironmentKind::Object, i}; }
    constexpr bool is_none() const { return kind == EnvironmentKind::None; }
    friend constexpr bool operator==(EnvironmentIndex a, EnvironmentIndex b) {
        return a.kind == b.kind && a.index == b.index;
    }
    // "DeclarativeEnvironment(" 0-based position ")".
    std::string diagnostic() const;
};

// Scoped-root kinds of the five environment kinds (136 + kind - 1), of a
// private environment and of a property lookup cache.
inline constexpr uint8_t kRootEnvironmentBase = 136;
inline constexpr uint8_t kRootGlobalEnvironment = 138;
inline constexpr uint8_t kRootObjectEnvironment = 140;
inline constexpr uint8_t kRootPrivateEnvironment = 141;
inline constexpr uint8_t kRootLookupCache = 142;
inline constexpr uint8_t root_kind_of(EnvironmentKind kind) {
    return uint8_t(kRootEnvironmentBase + uint8_t(kind) - 1);
}

// The 8-byte name key of a binding: byte 0 is 0 for a heap string followed
// by its 0-based heap position (little-endian u32, bytes 5..7 zero), or 1
// for a SmallString followed by its 7 payload bytes. Heap-string names are
// compared by identity: every heap string is interned.
struct BindingKey {
    uint8_t bytes[8] = {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    // `name` must be a String value (tag 4 or 5).
    // Built as one word: byte stores read back as a word stall the load.
    [[gnu::always_inline]] static BindingKey of(Value name) {
        uint64_t word;
        if (name.tag() == Tag::String) {
            word = uint64_t(name.heap_index() - 1) << 8;  // byte 0 is 0, bytes 1..4 the position
        } else if (name.tag() == Tag::SmallString) {
            word = (name.word & ~uint64_t(0xFF)) | 1;  // byte 0 is 1, bytes 1..7 the text
        } else {
            not_a_string();
        }
        BindingKey k;
        std::memcpy(k.bytes, &word, 8);
        return k;
    }
    [[noreturn]] static void not_a_string();
    Value name() const;
    uint64_t bits() const {
        uint64_t b;
        std::memcpy(&b, bytes, 8);
        return b;
    }
    // The key as the filter and hash see it: a heap position, or a small
    // string's payload with bit 63 set. Bytes 5..7 of a heap-string key are
    // zero, so both are the word past byte 0.
    uint64_t number() const { return (bits() >> 8) | (uint64_t(bytes[0] != 0) << 63); }
    friend bool operator==(const BindingKey& a, const BindingKey& b) {
        return a.bits() == b.bits();
    }
};
static_assert(sizeof(BindingKey) == 8);

struct Binding {
    BindingKey name;
    Value value = Value::empty();  // empty: uninitialized
    uint8_t strict = 0;            // set for immutable bindings
    uint8_t mutable_ = 0;
    uint8_t deletable = 0;
    // A parameter mirrored by its function's mapped arguments object: the
    // element's index plus one (0: none). Every write of the binding also
    // writes the element.
    uint32_t mapped_element = 0;

    bool initialized() const { return !value.is_empty(); }
};

// The hash index of a declarative table past 16 bindings: an open-addressed
// table of positions into the record's bindings (plus one; 0 is a free
// slot), at most half full, probed linearly from the top bits of the
// Fibonacci hash of the key mixed with a per-map random seed and compared by
// the binding's own key; and a 256-bit presence filter whose bit is the top
// byte of the Fibonacci hash of the key. Every operation takes the bindings
// it indexes, unchanged since the last operation but for the one it is told
// about.
class BindingMap {
  public:
    BindingMap();
    static uint32_t filter_bit(const BindingKey& key) {
        return uint32_t((key.number() * 0x9E3779B97F4A7C15ull) >> 56);
    }
    bool filter_has(const BindingKey& key) const {
        uint32_t bit = filter_bit(key);
        return (filter_[bit >> 6] >> (bit & 63)) & 1;
    }
    // Adds the binding at `position`, whose key the map does not hold yet:
    // a key it holds stops the process.
    void insert(const std::vector<Binding>& bindings, uint32_t position);
    std::optional<uint32_t> find(const std::vector<Binding>& bindings,
                                 const BindingKey& key) const {
        const uint32_t mask = uint32_t(slots_.size() - 1);
        for (uint32_t at = slot_of(key);; at = (at + 1) & mask) {
            const uint32_t held = slots_[at];
            if (held == 0) return std::nullopt;
            if (bindings[held - 1].name == key) return held - 1;
        }
    }
    // Takes out the binding at `position` (still in `bindings`).
    void erase(const std::vector<Binding>& bindings, uint32_t position);
    // The binding at `from` is about to move to `to`, whose entry is gone.
    void move_position(const std::vector<Binding>& bindings, uint32_t from, uint32_t to);
    size_t size() const { return count_; }
    // The bytes the collector counts for the index.
    uint64_t counted_bytes() const {
        return sizeof(BindingMap) + uint64_t(slots_.capacity()) * sizeof(uint32_t);
    }

    // Builds the index of a table from its bindings, replacing any previous
    // one (also after the collector rewrote the heap positions in the keys),
    // with room for `room` bindings before it grows.
    static std::unique_ptr<BindingMap> rebuild(const std::vector<Binding>& bindings,
                                               size_t room = 0);

  private:
    uint32_t slot_of(const BindingKey& key) const {
        return uint32_t(((key.number() ^ seed_) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    uint32_t slot_holding(const std::vector<Binding>& bindings, uint32_t position) const;
    void place(const std::vector<Binding>& bindings, uint32_t position);
    void grow(const std::vector<Binding>& bindings);

    std::vector<uint32_t> slots_;  // a power of two in size
    uint32_t count_ = 0;
    uint32_t shift_ = 0;  // 64 - log2 of the slot count
    uint64_t seed_ = 0;
    uint64_t filter_[4] = {0, 0, 0, 0};
};

inline constexpr uint32_t kBindingIndexThreshold = 16;

struct DeclarativeEnvironmentRecord {
    std::vector<Binding> bindings;
    std::unique_ptr<BindingMap> index;
    uint32_t last_hit = 0;
    EnvironmentIndex outer;
    // The mapped arguments object (an ordinary object index) whose elements
    // mirror bindings of this record; 0: none.
    uint32_t mapped_arguments = 0;
};

// The parameter map of a mapped arguments object: the declarative record of
// the function's parameters and, per element index, the position of the
// binding it mirrors plus one (0: not mapped, or no longer).
struct MappedArgumentsRecord {
    uint32_t declarative = 0;
    std::vector<uint32_t> positions;
};

// this-binding status of a function record.
enum class ThisBindingStatus : uint8_t { Lexical = 0, Initialized = 1, Uninitialized = 2 };

struct FunctionEnvironmentRecord {
    Value this_value = Value::empty();  // empty: absent
    Value new_target = Value::empty();  // an object, or empty
    Value function = Value::empty();    // the script function (tag 15)
    Value override_object = Value::empty();
    uint32_t declarative = 0;  // the record holding the function's bindings
    ThisBindingStatus this_binding_status = ThisBindingStatus::Lexical;
    uint8_t override_flag = 0;
    // A class static element's environment: the variable environment to
    // return to when it is left, and the flag that marks it.
    EnvironmentIndex saved_variable_environment;
    uint8_t class_element_environment = 0;
};

struct GlobalEnvironmentRecord {
    Value global_this = Value::empty();
    uint32_t object_record = 0;
    uint32_t declarative = 0;
};

// The target of an import binding: the binding `name` of the module whose
// environment is `module_environment`. Written and read by the module code.
struct ImportBindingTarget {
    uint32_t module_environment = 0;
    BindingKey name;
};

struct ModuleEnvironmentRecord {
    std::unordered_map<uint64_t, ImportBindingTarget> imports;
    uint32_t declarative = 0;
};

struct ObjectEnvironmentRecord {
    EnvironmentIndex outer;
    Value binding_object = Value::empty();
    uint8_t with_environment = 0;
};

// One private method, accessor or field of a class's instances, in the
// order the class declares them. `kind`: 0 field, 1 getter, 2 setter, 3
// getter and setter, 4 method; `first` is the method, the getter or the
// lone setter, `second` the setter of kind 3.
struct PrivateElementRecord {
    uint32_t kind = 0;
    uint32_t name = 0;
    Value first = Value::empty();
    Value second = Value::empty();
};

// A class body's private names; `outer` is the enclosing private
// environment (0 = none).
struct PrivateEnvironmentRecord {
    uint32_t outer = 0;
    std::vector<Value> names;
    // The block of private-name numbers reserved for the class: the k-th
    // distinct name is `first_name + k`; `unassigned` starts at the count.
    uint32_t first_name = 0;
    uint32_t unassigned = 0;
    uint32_t instance_methods = 0;
    uint32_t static_fields = 0;
    // What every instance receives, in declaration order (accessor pairs
    // merged).
    std::vector<PrivateElementRecord> elements;
};

struct DeclarativeEnvironmentKind {
    static constexpr std::string_view name = "DeclarativeEnvironment";
};
struct FunctionEnvironmentKind {
    static constexpr std::string_view name = "FunctionEnvironment";
};
struct GlobalEnvironmentKind {
    static constexpr std::string_view name = "GlobalEnvironment";
};
struct ModuleEnvironmentKind {
    static constexpr std::string_view name = "ModuleEnvironment";
};
struct ObjectEnvironmentKind {
    static constexpr std::string_view name = "ObjectEnvironment";
};
struct PrivateEnvironmentKind {
    static constexpr std::string_view name = "PrivateEnvironment";
};

inline constexpr uint32_t kEnvironmentRecordBytes = 40;

// The environment vectors of the heap.
struct Environments {
    HeapVector<DeclarativeEnvironmentKind, DeclarativeEnvironmentRecord> declarative;
    HeapVector<FunctionEnvironmentKind, FunctionEnvironmentRecord> function;
    HeapVector<GlobalEnvironmentKind, GlobalEnvironmentRecord> global;
    HeapVector<ModuleEnvironmentKind, ModuleEnvironmentRecord> module;
    HeapVector<ObjectEnvironmentKind, ObjectEnvironmentRecord> object;
    HeapVector<PrivateEnvironmentKind, PrivateEnvironmentRecord> private_environments;
    // The mapped arguments objects, by ordinary object index.
    std::unordered_map<uint32_t, MappedArgumentsRecord> mapped_arguments;
};

}  // namespace korva
