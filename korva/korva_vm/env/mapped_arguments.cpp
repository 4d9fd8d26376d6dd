/*
 * Keeps the elements of a sloppy function's arguments object and its parameter bindings equal
 * while they are tied. The map, found by object index, stores binding position plus one per
 * element, and the binding stores element index plus one, with 0 meaning untied on both sides.
 * map_arguments_element sets the two sides together; later binding writes, property definitions
 * and deletes follow them to the other side or clear them together.
 */
#include "korva/korva_vm/env/mapped_arguments.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/define_property.h"

namespace korva {

namespace {

MappedArgumentsRecord* map_of(Agent& agent, uint32_t object) {
    auto& maps = agent.heap.environments.mapped_arguments;
    // Spares the lookup when no mapped arguments object exists, the common case for definitions on
    // unmapped ones.
    if (maps.empty()) return nullptr;
    auto it = maps.find(object);
    return it == maps.end() ? nullptr : &it->second;
}

// The element index a key names in the map, when it is tied.
std::optional<uint32_t> tied_index(const MappedArgumentsRecord& map, PropertyKey key) {
    if (key.tag() != Tag::Integer) return std::nullopt;
    const int64_t i = key.value.signed_payload();
    // The sign is tested before the cast, as -1 would turn into a huge unsigned number. With
    // positions [1, 0], key 0 is tied, while key 1 and key 2 are not.
    if (i < 0 || uint64_t(i) >= map.positions.size() || map.positions[size_t(i)] == 0)
        return std::nullopt;
    return uint32_t(i);
}

Binding& tied_binding(Agent& agent, const MappedArgumentsRecord& map, uint32_t index) {
    DeclarativeEnvironmentRecord& record = declarative_record(agent, map.declarative);
    // The index must be tied: a 0 entry would wrap to 4294967295 and run into the panic below.
    const uint32_t position = map.positions[index] - 1;
    if (position >= record.bindings.size())
        panic("mapped arguments: a tied binding outside its record");
    return record.bindings[position];
}

void untie(Agent& agent, MappedArgumentsRecord& map, uint32_t index) {
    // The binding side goes first, because finding it needs the position that the next line
    // erases.
    tied_binding(agent, map, index).mapped_element = 0;
    map.positions[index] = 0;
}

}  // namespace

void map_arguments_element(Agent& agent, uint32_t object, uint32_t index, uint32_t declarative,
                           uint32_t position) {
    DeclarativeEnvironmentRecord& record = declarative_record(agent, declarative);
    if (position >= record.bindings.size())
        panic("mapped arguments: a parameter outside its record");
    // With `function f(a, a)` called as f(1, 2), element 1 is tied first; the call for element 0
    // finds the binding taken and leaves that element untied.
    if (record.bindings[position].mapped_element != 0) return;
    if (record.mapped_arguments != 0 && record.mapped_arguments != object)
        panic("mapped arguments: a record tied to two arguments objects");
    MappedArgumentsRecord& map = agent.heap.environments.mapped_arguments[object];
    if (map.declarative != 0 && map.declarative != declarative)
        panic("mapped arguments: an object tied to two records");
    map.declarative = declarative;
    // Tying element 2 to position 0 in an empty map grows it to [0, 0, 1] and sets the binding's
    // mapped_element to 3. The gaps stay untied.
    if (map.positions.size() <= index) map.positions.resize(size_t(index) + 1, 0);
    map.positions[index] = position + 1;
    record.mapped_arguments = object;
    record.bindings[position].mapped_element = index + 1;
    agent.add_allocated(8);
}

void write_mapped_element(Agent& agent, DeclarativeEnvironmentRecord& record, uint32_t position,
                          Value value) {
    Binding& binding = record.bindings[position];
    const uint32_t index = binding.mapped_element - 1;
    MappedArgumentsRecord* map = map_of(agent, record.mapped_arguments);
    // Both sides must name each other; a mismatch means that one was changed without the other.
    if (!map || index >= map->positions.size() || map->positions[index] != position + 1)
        panic("mapped arguments: a tied binding without its element");
    const uint32_t object = record.mapped_arguments;
    const std::optional<uint32_t> slot =
        OrdinaryObject::find_property(agent, object, PropertyKey{Value::integer(index)});
    if (slot && agent.heap.elements.try_set_existing(OrdinaryObject::values_vector(agent, object),
                                                     *slot, value))
        return;
    // Deleted or redefined behind the map's back: the tie is over.
    binding.mapped_element = 0;
    map->positions[index] = 0;
}

JsResult<bool> arguments_define_own_property(Agent& agent, Value object, PropertyKey key,
                                             const PropertyDescriptor& descriptor) {
    const uint32_t storage = object.heap_index();
    MappedArgumentsRecord* map = map_of(agent, storage);
    // Taken before the definition runs, since the tie tells whether the binding has to follow it.
    const std::optional<uint32_t> index = map ? tied_index(*map, key) : std::nullopt;
    if (!index) return ordinary_define_own_property(agent, object, storage, key, descriptor);
    // A read-only redefinition without a value keeps the binding's value.
    PropertyDescriptor applied = descriptor;
    // For example, {writable: false} on an element whose parameter holds 7 defines the element
    // with 7 before the tie is cut.
    if (applied.is_data() && applied.value.is_empty() && applied.writable == 0)
        applied.value = tied_binding(agent, *map, *index).value;
    JsResult<bool> allowed = ordinary_define_own_property(agent, object, storage, key, applied);
    // A refused or failed definition changes neither the binding nor the tie.
    if (!allowed || !*allowed) return allowed;
    // The definition allocates at most; the map is where it was.
    map = map_of(agent, storage);
    if (!map || !tied_index(*map, key)) return true;
    if (descriptor.is_accessor()) {
        untie(agent, *map, *index);
        return true;
    }
    // The value goes in before the untie: {value: 9, writable: false} sets the parameter to 9 and
    // then freezes the element, so a later parameter write no longer reaches it. The caller's
    // descriptor is read here, so a value filled in above is not written back.
    if (!descriptor.value.is_empty()) tied_binding(agent, *map, *index).value = descriptor.value;
    if (descriptor.writable == 0) untie(agent, *map, *index);
    return true;
}

AllocResult<bool> arguments_delete(Agent& agent, Value object, PropertyKey key) {
    const uint32_t storage = object.heap_index();
    AllocResult<bool> deleted = ordinary_delete(agent, object, storage, key);
    // The tie survives a refused delete. After a successful one the parameter keeps its value, and
    // an element added again under that index is independent.
    if (!deleted || !*deleted) return deleted;
    if (MappedArgumentsRecord* map = map_of(agent, storage))
        if (const std::optional<uint32_t> index = tied_index(*map, key)) untie(agent, *map, *index);
    return true;
}

}  // namespace korva
