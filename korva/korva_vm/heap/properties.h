#pragma once
// Property storage of ordinary objects: the object record (a shape value and
// the index of its value storage), the two writes every property definition
// ends in, creation from entry lists, deletion and the whole-object copy.
// Slot i of an object's value storage holds the value of its shape's key i;
// attributes other than the default live as element descriptors. Nothing
// here runs script or collects garbage.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/heap/elements.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/heap/shapes.h"

namespace korva {

struct Agent;

struct OrdinaryObjectKind {
    static constexpr std::string_view name = "Object";
};
using OrdinaryObjectIndex = HeapIndex<OrdinaryObjectKind>;

inline constexpr uint32_t kObjectRecordBytes = 8;
inline constexpr uint32_t kPropertyValueBytes = 8;
inline constexpr uint32_t kDescriptorPairBytes = 24;
inline constexpr uint32_t kDescriptorListBytes = 32;

// Counts one more change on one of the heap's change counters; the stop
// that an overflow makes is out of line.
[[noreturn, gnu::cold, gnu::noinline]] void counter_overflow(const char* name);
inline void bump_counter(uint64_t& counter, const char* name) {
    if (__builtin_add_overflow(counter, uint64_t(1), &counter)) [[unlikely]]
        counter_overflow(name);
}

// A complete property descriptor as it reaches the storage. `get` and `set`
// are empty when absent, undefined when present without a function, else a
// function object. `writable`: 0 false, 1 true, 2 absent.
struct PropertyDescriptor {
    Value value = Value::empty();
    Value get = Value::empty();
    Value set = Value::empty();
    uint8_t writable = 2;
    bool enumerable = false;
    bool configurable = false;
    // Whether `enumerable` and `configurable` are present; a descriptor read
    // from script (ToPropertyDescriptor) may lack them.
    bool has_enumerable = true;
    bool has_configurable = true;

    bool is_accessor() const { return !get.is_empty() || !set.is_empty(); }
    bool is_data() const { return !value.is_empty() || writable != 2; }
    bool is_generic() const { return !is_accessor() && !is_data(); }
    static PropertyDescriptor data(Value v, bool writable, bool enumerable, bool configurable) {
        return PropertyDescriptor{
            v,          Value::empty(), Value::empty(), uint8_t(writable ? 1 : 0),
            enumerable, configurable,   true,           true};
    }
};

// The slot value and attributes of a complete descriptor (code 24: default).
struct StoredProperty {
    Value value;
    ElementDescriptor descriptor;
};
StoredProperty descriptor_to_storage(const PropertyDescriptor& d);

// One property of an object made from an entry list. `kind`: 0 data, 2
// getter only, 3 setter only, 4 getter and setter.
struct PropertyEntry {
    PropertyKey key;
    uint8_t kind = 0;
    Value value = Value::undefined();
    Value getter = Value::empty();
    Value setter = Value::empty();
    bool writable = true;
    bool enumerable = true;
    bool configurable = true;
};

// An object's keys, values and descriptor entry opened for writing.
struct PropertyStorageAccess {
    std::span<const PropertyKey> keys;
    std::span<Value> values;
    DescriptorEntry entry;
};

struct OrdinaryObject {
    uint32_t shape = 1;  // a shape value: bit 31 set when not extensible
    // The value storage, of the shape's values class. In a class that keeps
    // its storages in one column it is a whole row of that column from the
    // moment the object takes the shape: storages are appended as whole
    // rows, an object takes a shape only with a storage of the shape's class
    // (its creation, `PropertyStorage::push` and `push_by_transition`, a
    // deletion, a prototype change), and a column shrinks only in a
    // collection. The property sites' memos read slots with no bound test on
    // the strength of this.
    uint32_t values = 1;

    static OrdinaryObject& record(Agent& agent, uint32_t object);
    static Value value_of(uint32_t object) { return Value::heap(Tag::Object, object); }
    static bool is_extensible(Agent& agent, uint32_t object);
    // The handle through which the object's values are viewed.
    static ElementsVector values_vector(Agent& agent, uint32_t object);
    static ValuesReference values_reference(Agent& agent, uint32_t object);
    // The slot of `key` among the object's own keys.
    static std::optional<uint32_t> find_property(Agent& agent, uint32_t object, PropertyKey key);
    // The same, asking `expected` first: the slot a walk over the keys in
    // their order meets the key at, unless the object changed on the way.
    static std::optional<uint32_t> find_property_expected_at(Agent& agent, uint32_t object,
                                                             PropertyKey key, uint32_t expected);
    // The own property `key`: its value (empty for accessors) and attributes.
    static std::optional<StoredProperty> get_own_property(Agent& agent, uint32_t object,
                                                          PropertyKey key);
    // The stored data value of `key` on an ordinary object whose shape has
    // one to eight keys; nothing otherwise (other kinds, larger shapes,
    // accessors). Runs no script and allocates nothing.
    static std::optional<Value> find_small_shape_value(Agent& agent, Value object, PropertyKey key);
    // Builds an object from a shape and its entries, in the shape's key
    // order; running out of memory stops with "Failed to create object".
    // With `share_attributes` the storage shares its class's attribute map
    // when that holds exactly the entries' attributes (and sets it when the
    // class has none), for objects made many times with one layout.
    static uint32_t create_with_entries(Agent& agent, uint32_t shape_value,
                                        std::span<const PropertyEntry> entries,
                                        bool share_attributes = false);
    // The same for plain writable, enumerable, configurable data
    // properties, one value per key of the shape.
    static uint32_t create_with_values(Agent& agent, uint32_t shape_value,
                                       std::span<const Value> values);
    // Gives the object a shape of its own (parent 0) unless it has one.
    static AllocResult<> make_shape_unique(Agent& agent, uint32_t object);
    // Copies every own property of a plain source into an empty target at
    // once; false leaves both untouched and sends the caller down the walk.
    static bool try_copy_properties_from(Agent& agent, uint32_t target, uint32_t source);
};

struct PropertyStorage {
    // Defines or overwrites a property from a complete descriptor.
    static AllocResult<> set(Agent& agent, uint32_t object, Value object_value, PropertyKey key,
                             const PropertyDescriptor& descriptor);
    // Appends a property the object does not have (descriptor code 24 for
    // the default).
    static AllocResult<> push(Agent& agent, uint32_t object, Value object_value, PropertyKey key,
                              Value value, ElementDescriptor descriptor);
    // Appends a writable, enumerable, configurable data property to an
    // extensible object of a shared shape whose storage keeps default
    // attributes, by the transition to `child`, a child of that shape that
    // lists the key last; `cls` is the value class of the object's shape.
    // An allocation that fails leaves the object as it was.
    static AllocResult<> push_by_transition(Agent& agent, uint32_t object, ElementArrayKey cls,
                                            uint32_t child, Value value);
    // The object's keys, values and descriptor entry; nothing for an object
    // without keys.
    static std::optional<PropertyStorageAccess> get_mut(Agent& agent, uint32_t object);
    // A new object with `prototype` and at most three entries, with a
    // unique shape of its own.
    static AllocResult<uint32_t> fill_from_entries(Agent& agent, Value prototype,
                                                   const PropertyEntry* entries, uint32_t count);
};

// A key list of the smallest class for `count` keys (0: Empty, index 1).
AllocResult<KeyList> allocate_keys_for(ElementArrays& arrays, uint32_t count);

// Creates a new ordinary object with `prototype` and no properties.
uint32_t create_empty_object(Agent& agent, Value prototype);

// The this object of `new` with `prototype`: an empty object whose storage,
// once a constructed object with this prototype has ended with its keys
// (`note_constructed_object`), already holds as many slots, so that the
// constructor's additions are written in place. One that adds more grows as
// any object does.
uint32_t create_constructed_object(Agent& agent, Value prototype);
// The same for the prototype whose root shape is `root`, as
// `ObjectShape::get_shape_for_prototype` answers it.
uint32_t create_constructed_object_of_root(Agent& agent, uint32_t root);
// The this object of `new` for the prototype root `root`, which presizes
// no objects yet. The objects of a constructor that returns its this
// object itself (`return _this`, as classes compiled to functions end),
// or that ends its construct with no keys and has them added later, are
// noted at no construct's end: once `kUnpresizedBeforeNote` of them have
// been made since the last collection, the one made before this is noted
// as one that ended its construct, and this one is made presized when
// that presizes the root. Constructs that were still running when the
// next began (constructors that make objects of their own kind) have
// ended by then.
uint32_t create_unpresized_constructed_object(Agent& agent, uint32_t root);
// How the objects of a prototype's root shape are made presized: the
// presized root (`ShapeLinks::presized`, 0: none yet), the class of its
// storages and the bytes each new object is charged (its record and the
// slots past the keys the first object ended with; each key added later is
// charged as it comes). A root keeps its presized root until a collection.
struct PresizedObjects {
    uint32_t shape = 0;
    uint16_t charge = 0;
    ElementArrayKey storage_class = ElementArrayKey::Empty;
};
PresizedObjects presized_objects_of(Agent& agent, uint32_t root);
// A new object of the presized root `objects` names, its storage taken
// wherever its class has room (see `create_presized_object_in_line`, in
// `heap/presized_objects.h`, for the common case).
uint32_t create_presized_object(Agent& agent, const PresizedObjects& objects);
// Remembers the key count a constructed object ended with for later objects
// of its prototype, the first time one ends with keys (nothing for objects
// of other kinds, unique shapes or more than `kPresizedKeyLimit` keys). For
// an object made presized it settles the charge instead, so that its whole
// storage is counted once, used or not.
void note_constructed_object(Agent& agent, Value object);

// OrdinaryDelete on the ordinary storage `object` of `owner` (the object as
// script sees it): true when the property was absent or is gone, false when
// it is not configurable. A storage allocation that fails leaves the object
// as it was and is answered as the error.
AllocResult<bool> ordinary_delete(Agent& agent, Value owner, uint32_t object, PropertyKey key);

}  // namespace korva
