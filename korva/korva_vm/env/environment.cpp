/*
 * Creates, searches and changes the environment records behind identifier lookup. Records live in
 * one heap vector per kind and are named by one-based handles, with 0 for none; Environment
 * switches on the handle's kind and passes the call on. Function and module records keep their
 * bindings in a declarative record of their own, while object records turn each operation into
 * property operations on the binding object. A declarative record is a vector of bindings, scanned
 * while small and searched through a BindingMap once it is larger, so both must change together.
 * The try_ variants answer nullopt when the quick path cannot decide, and the caller then takes
 * the full operation.
 */
#include "korva/korva_vm/env/environment.h"

#include <algorithm>
#include <bit>
#include <string>

#include "korva/korva_vm/base/hashing.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/env/mapped_arguments.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/propagate/propagate.h"

namespace korva {

// --- handles and keys ------------------------------------------------------

std::string EnvironmentIndex::diagnostic() const {
    static constexpr std::string_view names[] = {"None",
                                                 "DeclarativeEnvironment",
                                                 "FunctionEnvironment",
                                                 "GlobalEnvironment",
                                                 "ModuleEnvironment",
                                                 "ObjectEnvironment"};
    // The handle is one-based but printed zero-based: a declarative handle with index 3 reads
    // "DeclarativeEnvironment(2)". Index 0 prints as 0 too, and a kind outside the table gets the
    // plain name.
    std::string out(uint8_t(kind) < 6 ? names[uint8_t(kind)] : "Environment");
    out += "(" + std::to_string(index == 0 ? 0 : index - 1) + ")";
    return out;
}

void BindingKey::not_a_string() {
    panic("binding name is not a string");
}

Value BindingKey::name() const {
    // A zero first byte marks a heap string, whose zero-based position follows in four bytes, low
    // byte first: 02 01 00 00 is 258, which becomes the one-based handle 259.
    if (bytes[0] == 0) {
        uint32_t position = uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 |
                            uint32_t(bytes[3]) << 16 | uint32_t(bytes[4]) << 24;
        return Value::heap(Tag::String, position + 1);
    }
    // A small string carries its characters in the key itself, so putting the tag back into the
    // low byte restores the value.
    return Value::from_word((bits() & ~uint64_t(0xFF)) | uint8_t(Tag::SmallString));
}

// --- the binding index -----------------------------------------------------

BindingMap::BindingMap() : slots_(32, 0), shift_(64 - 5), seed_(random_u64()) {}

// Enters a position without looking for a duplicate, counting it or touching the filter, which is
// enough for grow, where the names are distinct and counted already. The probe ends because at
// least half of the slots are free. A slot holds position + 1, so that 0 can mean free.
void BindingMap::place(const std::vector<Binding>& bindings, uint32_t position) {
    const uint32_t mask = uint32_t(slots_.size() - 1);
    uint32_t at = slot_of(bindings[position].name);
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = position + 1;
}

void BindingMap::grow(const std::vector<Binding>& bindings) {
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, 0);
    // The shift follows the table size, 64 less the base-2 logarithm of the slot count: 59 for 32
    // slots, 58 for 64. It must change before the entries are placed again, as their home slots
    // depend on the size.
    --shift_;
    for (uint32_t held : old)
        if (held != 0) place(bindings, held - 1);
}

// The binding must stand in `bindings` at `position` before this call, since the map stores
// positions and reads the names from the table.
void BindingMap::insert(const std::vector<Binding>& bindings, uint32_t position) {
    // Keeps the table at most half full. With 32 slots the 16th name still fits (32 is not above
    // 32), and the 17th doubles the table to 64. This comes before the mask and the home slot are
    // computed, as both change with the size.
    if (size_t(count_ + 1) * 2 > slots_.size()) grow(bindings);
    // A held key is in the run of entries from its home slot to the first
    // free one: the run this probe walks.
    const BindingKey& key = bindings[position].name;
    const uint32_t mask = uint32_t(slots_.size() - 1);
    uint32_t at = slot_of(key);
    for (; slots_[at] != 0; at = (at + 1) & mask)
        if (bindings[slots_[at] - 1].name == key)
            panic("assertion failed: !self.has_binding(name)");
    slots_[at] = position + 1;
    ++count_;
    // The filter gains a bit for each name and erase clears none, since another name may share the
    // bit. It can thus report a name that is gone, but it does not miss one that is held. Bit 70,
    // for example, is bit 6 of word 1.
    uint32_t bit = filter_bit(bindings[position].name);
    filter_[bit >> 6] |= uint64_t(1) << (bit & 63);
}

// Finds the slot by the stored position, not by comparing names. The table must still hold at
// `position` the name it was indexed under, or the probe starts at the wrong home slot and ends in
// the panic.
uint32_t BindingMap::slot_holding(const std::vector<Binding>& bindings, uint32_t position) const {
    const uint32_t mask = uint32_t(slots_.size() - 1);
    for (uint32_t at = slot_of(bindings[position].name);; at = (at + 1) & mask) {
        if (slots_[at] == position + 1) return at;
        if (slots_[at] == 0) panic("binding index lost a name");
    }
}

// Takes a name out of the index and leaves the table alone. Call it before the binding is
// overwritten or removed, because the names of the table are read throughout.
void BindingMap::erase(const std::vector<Binding>& bindings, uint32_t position) {
    const uint32_t mask = uint32_t(slots_.size() - 1);
    uint32_t hole = slot_holding(bindings, position);
    slots_[hole] = 0;
    --count_;
    // Entries after the hole in its run move back into it when their home
    // slot is not between the hole and where they stand, so that no probe
    // stops early at the hole.
    for (uint32_t at = (hole + 1) & mask; slots_[at] != 0; at = (at + 1) & mask) {
        const uint32_t home = slot_of(bindings[slots_[at] - 1].name);
        // With the hole at 3 and an entry at 5, home 4 stays, while home 3 or 2 moves back,
        // because a probe from there would stop at the hole. The second form is for a run that
        // wraps: in 32 slots with the hole at 30 and an entry at 1, homes 31, 0 and 1 stay and
        // home 30 moves.
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (stays) continue;
        slots_[hole] = slots_[at];
        slots_[at] = 0;
        // The slot just vacated is the new hole, and the walk goes on until the run ends at a free
        // slot.
        hole = at;
    }
}

// Redirects the entry of a binding that is about to move. The binding must still be readable at
// `from`, as its name leads to the slot.
void BindingMap::move_position(const std::vector<Binding>& bindings, uint32_t from, uint32_t to) {
    slots_[slot_holding(bindings, from)] = to + 1;
}

// Builds an index over the whole table, sized for `room` bindings so that filling the table up to
// that room does not grow the index again.
std::unique_ptr<BindingMap> BindingMap::rebuild(const std::vector<Binding>& bindings, size_t room) {
    auto map = std::make_unique<BindingMap>();
    size_t slots = map->slots_.size();
    // Doubles from 32 until the slots are at least twice the bindings expected: a room of 32 gives
    // 64 slots and a shift of 58. The insertions below then never reach the growth limit.
    while (slots < 2 * std::max(room, bindings.size())) {
        slots *= 2;
        --map->shift_;
    }
    map->slots_.assign(slots, 0);
    for (uint32_t i = 0; i < bindings.size(); ++i) {
        const BindingKey& k = bindings[i].name;
        // BindingKey::name adds one to this number to form the handle, and the largest value would
        // wrap round to 0.
        if (k.bytes[0] == 0 && k.number() == UINT32_MAX)
            panic("assertion failed: index != u32::MAX");
        map->insert(bindings, i);
    }
    return map;
}

// Looks for a key in three stages: the position found last, then a scan or the filter, then the
// index. A hit is remembered in last_hit, so that a check followed by a read or write of the same
// name searches once. The position holds until a binding is deleted, since deletion moves the last
// binding.
std::optional<uint32_t> find_key_index(DeclarativeEnvironmentRecord& record, BindingKey key) {
    if (last_hit_is(record, key)) return record.last_hit;
    if (!record.index) {
        // Keys are compared as one 64-bit word, which keeps the scan of a small table cheap.
        uint64_t bits = key.bits();
        for (uint32_t i = 0; i < record.bindings.size(); ++i)
            if (record.bindings[i].name.bits() == bits) {
                record.last_hit = i;
                return i;
            }
        return std::nullopt;
    }
    // A filter miss proves the name absent without a probe, the usual outcome for scopes passed on
    // the way outwards. A filter hit proves nothing and needs the search.
    if (!record.index->filter_has(key)) return std::nullopt;
    auto found = record.index->find(record.bindings, key);
    if (found) record.last_hit = *found;
    return found;
}

// --- record access and creation ----------------------------------------------

namespace {

// Turns a one-based handle into its record and panics for 0 or an index past the end. The result
// refers to the record in the heap, not to a copy.
template <class Vector>
auto& record_at(Vector& vector, uint32_t index, const char* message) {
    if (index == 0 || index > vector.items().size()) panic(message);
    return vector.items()[index - 1];
}

}  // namespace

DeclarativeEnvironmentRecord& declarative_record(Agent& agent, uint32_t index) {
    return record_at(agent.heap.environments.declarative, index, "Invalid environment handle");
}
FunctionEnvironmentRecord& function_record(Agent& agent, uint32_t index) {
    return record_at(agent.heap.environments.function, index, "Invalid environment handle");
}
GlobalEnvironmentRecord& global_record(Agent& agent, uint32_t index) {
    return record_at(agent.heap.environments.global, index, "Invalid environment handle");
}
ModuleEnvironmentRecord& module_record(Agent& agent, uint32_t index) {
    return record_at(agent.heap.environments.module, index, "Invalid environment handle");
}
ObjectEnvironmentRecord& object_record(Agent& agent, uint32_t index) {
    return record_at(agent.heap.environments.object, index, "Invalid environment handle");
}

uint32_t push_declarative_environment(Agent& agent, EnvironmentIndex outer) {
    DeclarativeEnvironmentRecord record;
    record.outer = outer;
    agent.add_allocated(kEnvironmentRecordBytes);
    return agent.heap.environments.declarative.push(std::move(record)).one_based;
}

// `with_environment` is what makes the lookups of this record consult the @@unscopables property
// of the binding object.
uint32_t push_object_environment(Agent& agent, Value binding_object, bool with_environment,
                                 EnvironmentIndex outer) {
    agent.add_allocated(kEnvironmentRecordBytes);
    return agent.heap.environments.object
        .push(ObjectEnvironmentRecord{outer, binding_object, uint8_t(with_environment ? 1 : 0)})
        .one_based;
}

uint32_t push_module_environment(Agent& agent, EnvironmentIndex outer) {
    // A module environment is two records with a charge each. The outer environment is kept in the
    // declarative one, where get_outer reads it.
    uint32_t declarative = push_declarative_environment(agent, outer);
    ModuleEnvironmentRecord record;
    record.declarative = declarative;
    agent.add_allocated(kEnvironmentRecordBytes);
    return agent.heap.environments.module.push(std::move(record)).one_based;
}

// The outer is a bare index and not an EnvironmentIndex, because private environments have a
// vector of their own and a single kind.
uint32_t push_private_environment(Agent& agent, uint32_t outer) {
    agent.add_allocated(kEnvironmentRecordBytes);
    PrivateEnvironmentRecord record;
    record.outer = outer;
    return agent.heap.environments.private_environments.push(record).one_based;
}

// Answers the declarative record that holds the environment's own bindings. Global and object
// environments, and no environment, answer 0, which the declarative functions refuse with a panic.
uint32_t own_declarative_record(Agent& agent, EnvironmentIndex env) {
    switch (env.kind) {
        case EnvironmentKind::Declarative:
            return env.index;
        case EnvironmentKind::Function:
            return function_record(agent, env.index).declarative;
        case EnvironmentKind::Module:
            return module_record(agent, env.index).declarative;
        default:
            return 0;
    }
}

// Puts the environment on the root stack and answers its slot, which scoped_environment turns back
// into a handle. The kind is stored with the index, since an index alone does not say which vector
// it belongs to.
uint32_t scope_environment(Agent& agent, EnvironmentIndex env) {
    if (env.is_none()) panic("rooting no environment");
    auto roots = agent.scoped_roots.borrow_mut();
    if (roots->size() >= UINT32_MAX) panic("scoped roots overflow");
    uint32_t slot = uint32_t(roots->size());
    roots.push(RootEntry{root_kind_of(env.kind), {0, 0, 0}, env.index});
    return slot;
}

EnvironmentIndex scoped_environment(const Agent& agent, uint32_t slot) {
    auto roots = agent.scoped_roots.borrow();
    // A slot at or past the end belongs to a root that has been dropped since.
    if (slot >= roots->size()) panic("Attempted to access dropped Scoped");
    RootEntry e = (*roots)[slot];
    // Environment roots take five consecutive root kinds, matching environment kinds 1 to 5: the
    // base itself is kind 1 and base + 2 is kind 3. Any other entry, or a zero index, is not an
    // environment.
    if (e.kind < kRootEnvironmentBase || e.kind > kRootEnvironmentBase + 4 || e.index == 0)
        panic("Attempted to convert mismatched Scoped");
    return EnvironmentIndex{EnvironmentKind(e.kind - kRootEnvironmentBase + 1), e.index};
}

// --- declarative records -----------------------------------------------------

namespace {

// Joins the name between the two pieces of text, so that the caller supplies the message and the
// name apart, and throws the result as a ReferenceError.
JsError reference_error(Agent& agent, std::string_view before, Value name, std::string_view after) {
    std::string text(before);
    text += text_for_message(agent, name);
    text += after;
    return throw_exception_with_message(agent, ExceptionType::ReferenceError, text);
}

JsError type_error(Agent& agent, std::string_view before, Value name, std::string_view after) {
    std::string text(before);
    text += text_for_message(agent, name);
    text += after;
    return throw_exception_with_message(agent, ExceptionType::TypeError, text);
}

// For callers that know the name to be bound: a missing one is an internal error here, not a
// ReferenceError for the script.
uint32_t bound_position(Agent& agent, uint32_t record, Value name) {
    auto found = find_key_index(declarative_record(agent, record), BindingKey::of(name));
    if (!found) panic("the binding does not exist in its DeclarativeEnvironment");
    return *found;
}

}  // namespace

void DeclarativeEnvironment::set_or_create_binding(Agent& agent,
                                                   DeclarativeEnvironmentRecord& record,
                                                   const Binding& binding) {
    if (auto found = find_key_index(record, binding.name)) {
        // The whole binding is replaced, flags as well as value, so an earlier mutable binding of
        // the name becomes whatever `binding` says.
        record.bindings[*found] = binding;
        return;
    }
    append_binding(agent, record, binding);
}

// Makes room for `room` bindings in all, not for that many more, and charges just the bytes
// gained. A room of 5 reserves 8.
void DeclarativeEnvironment::reserve_room(Agent& agent, DeclarativeEnvironmentRecord& record,
                                          uint32_t room) {
    const size_t before = record.bindings.capacity();
    if (room <= before) return;
    // The capacity the table would reach growing one binding at a time, so
    // that a record takes no other room than before, only at once.
    record.bindings.reserve(std::bit_ceil(room));
    agent.add_allocated(uint32_t((record.bindings.capacity() - before) * sizeof(Binding)));
}

// Adds a binding at the end and keeps the index and the memory account in step. The caller has
// made sure that the name is unbound: without an index nothing here would notice a duplicate.
void DeclarativeEnvironment::append_binding(Agent& agent, DeclarativeEnvironmentRecord& record,
                                            const Binding& binding) {
    size_t before = record.bindings.size();
    if (before >= UINT32_MAX) panic("binding table is full");
    const size_t room = record.bindings.capacity();
    record.bindings.push_back(binding);
    // A table is its record's larger part: its growth, and the index past
    // 16 bindings, are charged as the collector counts them, so that what
    // a closure-heavy program takes between collections follows its
    // allowance.
    if (record.bindings.capacity() != room)
        agent.add_allocated(uint32_t((record.bindings.capacity() - room) * sizeof(Binding)));
    // A new binding is often initialised next, and this lets that lookup succeed at its first
    // test.
    record.last_hit = uint32_t(before);
    if (record.index) {
        // The insertion may double the slots, so the charge is the difference in size, which is 0
        // when the index did not grow.
        const uint64_t counted = record.index->counted_bytes();
        record.index->insert(record.bindings, uint32_t(before));
        agent.add_allocated(uint32_t(record.index->counted_bytes() - counted));
    } else if (before >= kBindingIndexThreshold) {
        // The new binding is in the table already, so the rebuild indexes it with the others.
        // Sizing by capacity leaves room for the bindings that fit before the vector grows again.
        record.index = BindingMap::rebuild(record.bindings, record.bindings.capacity());
        agent.add_allocated(uint32_t(record.index->counted_bytes()));
    }
}

bool DeclarativeEnvironment::has_binding(Agent& agent, uint32_t record, Value name) {
    auto& vector = agent.heap.environments.declarative.items();
    if (record == 0 || record > vector.size())
        panic("DeclarativeEnvironment did not match to any vector index");
    return find_key_index(vector[record - 1], BindingKey::of(name)).has_value();
}

// The empty value marks the binding as uninitialised: reads and writes throw a ReferenceError
// until initialize_binding stores a value.
void DeclarativeEnvironment::create_mutable_binding(Agent& agent, uint32_t record, Value name,
                                                    bool deletable) {
    auto& r = declarative_record(agent, record);
    BindingKey key = BindingKey::of(name);
    if (find_key_index(r, key)) panic("assertion failed: !self.has_binding(name)");
    append_binding(agent, r, Binding{key, Value::empty(), 0, 1, uint8_t(deletable ? 1 : 0)});
}

// Immutable bindings carry the strict flag, so that an assignment throws even from sloppy code.
// Unlike a mutable declaration, a name bound before is replaced and does not panic.
void DeclarativeEnvironment::create_immutable_binding(Agent& agent, uint32_t record, Value name) {
    set_or_create_binding(agent, declarative_record(agent, record),
                          Binding{BindingKey::of(name), Value::empty(), 1, 0, 0});
}

// Creates and initialises a binding in one step, so it has no uninitialised phase unless `value`
// is itself empty. `room` is the number of bindings expected in the table as a whole; a value
// within the present capacity changes nothing.
void DeclarativeEnvironment::declare_binding(Agent& agent, uint32_t record, Value name,
                                             bool immutable, Value value, uint32_t room) {
    auto& r = declarative_record(agent, record);
    if (room > r.bindings.capacity()) reserve_room(agent, r, room);
    const BindingKey key = BindingKey::of(name);
    if (immutable) {
        set_or_create_binding(agent, r, Binding{key, value, 1, 0, 0});
        return;
    }
    const size_t size = r.bindings.size();
    // At the threshold the next binding needs an index, and at full capacity push_back would
    // reallocate and need a charge; both cases are left to append_binding.
    if (!r.index && size < kBindingIndexThreshold && size < r.bindings.capacity()) {
        // A small table with room: nothing to grow, charge or index, and
        // the name is not bound when no binding bears it.
        const uint64_t bits = key.bits();
        for (const Binding& b : r.bindings)
            if (b.name.bits() == bits) panic("assertion failed: !self.has_binding(name)");
        r.bindings.push_back(Binding{key, value, 0, 1, 0});
        r.last_hit = uint32_t(size);
        return;
    }
    // An index finds a name bound already as it places the new one.
    if (!r.index && find_key_index(r, key)) panic("assertion failed: !self.has_binding(name)");
    append_binding(agent, r, Binding{key, value, 0, 1, 0});
}

// Adds a prepared run of bindings at once. `index`, when given, must describe the table as it
// stands after the addition, with the same positions. If the record has no index of its own, the
// added names must be distinct and unbound, as no duplicate is looked for.
void DeclarativeEnvironment::append_declared(Agent& agent, DeclarativeEnvironmentRecord& record,
                                             std::span<const Binding> added, size_t capacity,
                                             const BindingMap* index) {
    if (added.empty()) return;
    const size_t before = record.bindings.capacity();
    const size_t first = record.bindings.size();
    if (capacity > before) record.bindings.reserve(capacity);
    record.bindings.insert(record.bindings.end(), added.begin(), added.end());
    uint64_t charged = uint64_t(record.bindings.capacity() - before) * sizeof(Binding);
    if (record.index) {
        // An index the table has already takes the names one by one: a name
        // bound before stops the process, as its declaration would.
        const uint64_t counted = record.index->counted_bytes();
        for (size_t i = first; i < record.bindings.size(); ++i)
            record.index->insert(record.bindings, uint32_t(i));
        charged += record.index->counted_bytes() - counted;
    } else if (index) {
        // The record gets its own copy, because later declarations and deletions change the index
        // while the caller's may serve again.
        record.index = std::make_unique<BindingMap>(*index);
        charged += record.index->counted_bytes();
    }
    // The early return for an empty run guarantees that there is a last binding here.
    record.last_hit = uint32_t(record.bindings.size() - 1);
    agent.add_allocated(uint32_t(charged));
}

// The name must be declared already; a missing one panics. initialize_held_binding does the same
// work but leaves a missing name to its caller.
void DeclarativeEnvironment::initialize_binding(Agent& agent, uint32_t record, Value name,
                                                Value value) {
    if (!initialize_held_binding(agent, record, BindingKey::of(name), value))
        panic("the binding does not exist in its DeclarativeEnvironment");
}

bool DeclarativeEnvironment::initialize_held_binding(Agent& agent, uint32_t record, BindingKey key,
                                                     Value value) {
    DeclarativeEnvironmentRecord& r = declarative_record(agent, record);
    const std::optional<uint32_t> position = find_key_index(r, key);
    if (!position) return false;
    Binding& binding = r.bindings[*position];
    binding.value = value;
    // A nonzero mapped_element ties the binding to an element of an arguments object, which has to
    // receive the new value as well. set_mutable_binding does the same.
    if (binding.mapped_element != 0) write_mapped_element(agent, r, *position, value);
    return true;
}

JsResult<Value> DeclarativeEnvironment::get_binding_value(Agent& agent, uint32_t record,
                                                          Value name) {
    uint32_t position = bound_position(agent, record, name);
    Value v = declarative_record(agent, record).bindings[position].value;
    // The name is in scope but its declaration has not run yet, as for `x` in `{ x; let x = 1; }`.
    if (v.is_empty())
        return fail(reference_error(agent, "Could not get value of binding '", name,
                                    "': binding is uninitialized."));
    return v;
}

// The order of the checks decides the error: a missing name first, then an uninitialised one, then
// a constant. Assigning to a `const` before its declaration runs is therefore a ReferenceError and
// not a TypeError.
JsResult<> DeclarativeEnvironment::set_mutable_binding(Agent& agent, uint32_t record, Value name,
                                                       Value value, bool strict) {
    auto& r = declarative_record(agent, record);
    BindingKey key = BindingKey::of(name);
    auto found = find_key_index(r, key);
    if (!found) {
        if (strict)
            return fail(
                reference_error(agent, "Cannot assign to nonexisting binding '", name, "'."));
        // A sloppy assignment to an unbound name creates it, initialised, mutable and deletable.
        append_binding(agent, r, Binding{key, value, 0, 1, 1});
        return {};
    }
    Binding& b = r.bindings[*found];
    if (b.value.is_empty())
        return fail(reference_error(agent, "Identifier '", name, "' has not been initialized."));
    if (b.mutable_) {
        b.value = value;
        if (b.mapped_element != 0) write_mapped_element(agent, r, *found, value);
        return {};
    }
    // Sloppy code writing to an immutable binding without the strict flag has no effect and
    // reports no error.
    if (strict || b.strict)
        return fail(type_error(agent, "invalid assignment to const '", name, "'"));
    return {};
}

// Deletes by moving the last binding into the gap: removing b from a, b, c, d leaves a, d, c. The
// order of the table is not kept, and positions taken before the call no longer hold. Answers
// false for a binding that may not be deleted.
bool DeclarativeEnvironment::delete_binding(Agent& agent, uint32_t record, Value name) {
    auto& r = declarative_record(agent, record);
    BindingKey key = BindingKey::of(name);
    auto found = find_key_index(r, key);
    if (!found) panic("Invalid environment handle");
    uint32_t p = *found;
    if (!r.bindings[p].deletable) return false;
    uint32_t last = uint32_t(r.bindings.size() - 1);
    if (r.index) {
        // Both index steps come before the table changes: erase reads the name at p, and
        // move_position reads the one at the end, which pop_back would remove.
        r.index->erase(r.bindings, p);
        if (p != last) r.index->move_position(r.bindings, last, p);
    }
    if (p != last) r.bindings[p] = r.bindings[last];
    r.bindings.pop_back();
    return true;
}

// --- function and module records ---------------------------------------------

void FunctionEnvironment::create_mutable_binding(Agent& agent, uint32_t env, Value name,
                                                 bool deletable) {
    DeclarativeEnvironment::create_mutable_binding(agent, function_record(agent, env).declarative,
                                                   name, deletable);
}

JsResult<> FunctionEnvironment::set_mutable_binding(Agent& agent, uint32_t env, Value name,
                                                    Value value, bool strict) {
    const uint32_t declarative = function_record(agent, env).declarative;
    // Checked here for the message of its own. A sloppy write passes on to the declarative record,
    // which creates the binding.
    if (strict && !find_key_index(declarative_record(agent, declarative), BindingKey::of(name)))
        return fail(reference_error(agent, "Could not set mutable binding '", name, "'."));
    return DeclarativeEnvironment::set_mutable_binding(agent, declarative, name, value, strict);
}

// An imported name counts as bound even while the exporting module has not initialised it; lookup
// is what follows the import to a value.
bool ModuleEnvironment::has_binding(Agent& agent, uint32_t env, Value name) {
    auto& m = module_record(agent, env);
    if (!m.imports.empty() && m.imports.contains(BindingKey::of(name).bits())) return true;
    return DeclarativeEnvironment::has_binding(agent, m.declarative, name);
}

void ModuleEnvironment::create_binding(Agent& agent, uint32_t env, Value name, bool deletable) {
    DeclarativeEnvironment::create_mutable_binding(agent, module_record(agent, env).declarative,
                                                   name, deletable);
}

// Takes no strict flag: module code is strict by definition, so the declarative write gets true.
// Writing to an import is an error whatever the state of its target.
JsResult<> ModuleEnvironment::set_mutable_binding(Agent& agent, uint32_t env, Value name,
                                                  Value value) {
    auto& m = module_record(agent, env);
    if (m.imports.contains(BindingKey::of(name).bits()))
        return fail(type_error(agent, "Cannot assign to immutable binding '", name, "'."));
    return DeclarativeEnvironment::set_mutable_binding(agent, m.declarative, name, value, true);
}

// Follows imports to the module that holds the binding. A missing name and an uninitialised one
// both answer nullopt, so the caller has to tell them apart if it matters.
std::optional<Value> ModuleEnvironment::lookup(Agent& agent, uint32_t env, Value name) {
    // Import chains end: every step leaves the importing module, and the
    // module code never links a binding to itself.
    for (uint32_t hops = 0; hops <= agent.heap.environments.module.size(); ++hops) {
        auto& m = module_record(agent, env);
        BindingKey key = BindingKey::of(name);
        auto it = m.imports.find(key.bits());
        if (it == m.imports.end()) {
            auto& d = declarative_record(agent, m.declarative);
            auto found = find_key_index(d, key);
            if (!found || d.bindings[*found].value.is_empty()) return std::nullopt;
            return d.bindings[*found].value;
        }
        // The search restarts in the target module under the name used there: if module 1 imports
        // `a` from module 2 as its `b`, the next round looks for `b` in module 2.
        env = it->second.module_environment;
        name = it->second.name.name();
    }
    panic("import bindings form a cycle");
}

void ModuleEnvironment::create_import_binding(Agent& agent, uint32_t env, Value name,
                                              uint32_t target, Value target_name) {
    // Called for its range check alone: a wrong target panics here, before the import is stored,
    // and not at some later lookup.
    module_record(agent, target);
    module_record(agent, env).imports[BindingKey::of(name).bits()] =
        ImportBindingTarget{target, BindingKey::of(target_name)};
}

// --- object records ------------------------------------------------------------

namespace {

const ObjectOperations& ops(Agent& agent) {
    return object_operations(agent);
}

Value binding_object(Agent& agent, uint32_t env) {
    return object_record(agent, env).binding_object;
}

constexpr Value kUnscopables = Value::heap(Tag::Symbol, 13);

}  // namespace

// Tries the quick path first and uses its answer when it is a plain yes or no. An undecided or
// failed attempt goes through the full operations, which may run script.
JsResult<bool> ObjectEnvironment::has_binding(Agent& agent, uint32_t env, Value name) {
    auto& o = ops(agent);
    ObjectEnvironmentRecord r = object_record(agent, env);
    PropertyKey key = property_key_from_string(agent, name);
    if (o.try_has_property) {
        if (auto quick = try_has_binding(agent, env, name, 0); quick && quick->has_value())
            return **quick;
    }
    // A proxy trap or a getter can run in the calls below, so the object and the key are rooted
    // and read back after them.
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, r.binding_object);
    ScopedValue key_root = ScopedValue::scope(agent, key.value);
    if (!o.has_property) object_operation_missing("has_property");
    KORVA_TRY(found, o.has_property(agent, r.binding_object, key));
    if (!*found) return false;
    // Objects that do not come from a `with` statement are done here: for them having the property
    // is enough.
    if (!r.with_environment) return true;
    Value obj = object.get(agent);
    if (!o.get) object_operation_missing("get");
    KORVA_TRY(unscopables, o.get(agent, obj, PropertyKey{kUnscopables}, obj));
    if (unscopables->is_object()) {
        key = PropertyKey{key_root.get(agent)};
        // A truthy entry hides the property from the `with` scope. Inside `with ([])` the name
        // `values` is found on the array but listed as unscopable, so the lookup goes on outwards.
        KORVA_TRY(blocked, o.get(agent, *unscopables, key, *unscopables));
        if (to_boolean(agent, *blocked)) return false;
    }
    return true;
}

// The same test without the full operations: nullopt at any step leaves the whole question
// undecided, while an error is a decided answer and is passed on.
TryResult<bool> ObjectEnvironment::try_has_binding(Agent& agent, uint32_t env, Value name,
                                                   uint32_t cache) {
    auto& o = ops(agent);
    if (!o.try_has_property) return std::nullopt;
    ObjectEnvironmentRecord r = object_record(agent, env);
    PropertyKey key = property_key_from_string(agent, name);
    auto found = o.try_has_property(agent, r.binding_object, key, cache);
    if (!found || !found->has_value()) return found;
    if (!**found) return JsResult<bool>(false);
    if (!r.with_environment) return JsResult<bool>(true);
    if (!o.try_get) return std::nullopt;
    // `cache` belongs to the lookup of the name itself, so the two reads for @@unscopables pass 0.
    auto unscopables =
        o.try_get(agent, r.binding_object, PropertyKey{kUnscopables}, r.binding_object, 0);
    if (!unscopables) return std::nullopt;
    if (!unscopables->has_value()) return JsResult<bool>(fail(unscopables->error()));
    if ((*unscopables)->is_object()) {
        Value u = **unscopables;
        auto blocked = o.try_get(agent, u, key, u, 0);
        if (!blocked) return std::nullopt;
        if (!blocked->has_value()) return JsResult<bool>(fail(blocked->error()));
        if (to_boolean(agent, **blocked)) return JsResult<bool>(false);
    }
    return JsResult<bool>(true);
}

// Defines an own property instead of assigning one, so an inherited setter is not called. It
// starts as undefined, and `deletable` decides whether it can be removed later. A refusal by the
// object becomes a TypeError.
JsResult<> ObjectEnvironment::create_mutable_binding(Agent& agent, uint32_t env, Value name,
                                                     bool deletable) {
    auto& o = ops(agent);
    if (!o.define_own_property) object_operation_missing("define_own_property");
    Value object = binding_object(agent, env);
    PropertyKey key = property_key_from_string(agent, name);
    KORVA_TRY(defined, o.define_own_property(
                           agent, object, key,
                           PropertyDescriptor::data(Value::undefined(), true, true, deletable)));
    if (!*defined) return fail(type_error(agent, "Cannot define property '", name, "'."));
    return {};
}

JsResult<> ObjectEnvironment::initialize_binding(Agent& agent, uint32_t env, Value name,
                                                 Value value) {
    // Initialising is a sloppy write, so an object that refuses the value raises no error here.
    return set_mutable_binding(agent, env, name, value, false);
}

TryResult<> ObjectEnvironment::try_initialize_binding(Agent& agent, uint32_t env, Value name,
                                                      Value value) {
    return try_set_mutable_binding(agent, env, name, value, false, 0);
}

JsResult<Value> ObjectEnvironment::get_binding_value(Agent& agent, uint32_t env, Value name,
                                                     bool strict) {
    auto& o = ops(agent);
    if (!o.has_property || !o.get) object_operation_missing("has_property");
    RootScope scope(agent);
    Value object = binding_object(agent, env);
    PropertyKey key = property_key_from_string(agent, name);
    ScopedValue object_root = ScopedValue::scope(agent, object);
    ScopedValue key_root = ScopedValue::scope(agent, key.value);
    ScopedValue name_root = ScopedValue::scope(agent, name);
    // The property may have gone since the name was resolved, so it is asked for again. If it is
    // gone, strict code gets a ReferenceError and sloppy code undefined.
    KORVA_TRY(found, o.has_property(agent, object, key));
    if (!*found) {
        if (strict)
            return fail(reference_error(agent, "Property '", name_root.get(agent),
                                        "' does not exist in object."));
        return Value::undefined();
    }
    // has_property may have run script, so the object and the key come from their roots and not
    // from the locals.
    object = object_root.get(agent);
    return o.get(agent, object, PropertyKey{key_root.get(agent)}, object);
}

// Mirrors get_binding_value on the quick operations. No roots are taken, and an undecided step
// answers nullopt so that the caller can start over with the full one.
TryResult<Value> ObjectEnvironment::try_get_binding_value(Agent& agent, uint32_t env, Value name,
                                                          bool strict, uint32_t cache) {
    auto& o = ops(agent);
    if (!o.try_has_property || !o.try_get) return std::nullopt;
    Value object = binding_object(agent, env);
    PropertyKey key = property_key_from_string(agent, name);
    auto found = o.try_has_property(agent, object, key, cache);
    if (!found) return std::nullopt;
    if (!found->has_value()) return JsResult<Value>(fail(found->error()));
    if (!**found) {
        if (strict)
            return JsResult<Value>(
                fail(reference_error(agent, "Property '", name, "' does not exist in object.")));
        return JsResult<Value>(Value::undefined());
    }
    return o.try_get(agent, object, key, object, cache);
}

// SetMutableBinding first asks whether the binding still exists: a strict
// write to a name that the binding object lost (a getter of the global
// object that deleted itself) throws instead of creating the property.
JsResult<> ObjectEnvironment::set_mutable_binding(Agent& agent, uint32_t env, Value name,
                                                  Value value, bool strict) {
    auto& o = ops(agent);
    if (!o.set || !o.has_property) object_operation_missing("set");
    RootScope scope(agent);
    ScopedValue name_root = ScopedValue::scope(agent, name);
    Value object = binding_object(agent, env);
    PropertyKey key = property_key_from_string(agent, name);
    ScopedValue object_root = ScopedValue::scope(agent, object);
    ScopedValue key_root = ScopedValue::scope(agent, key.value);
    ScopedValue value_root = ScopedValue::scope(agent, value);
    KORVA_TRY(found, o.has_property(agent, object, key));
    // A sloppy write carries on when the property is missing, and the set below then creates it.
    if (!*found && strict)
        return fail(reference_error(agent, "Property '", name_root.get(agent),
                                    "' does not exist in object."));
    object = object_root.get(agent);
    auto done =
        o.set(agent, object, PropertyKey{key_root.get(agent)}, value_root.get(agent), object);
    KORVA_RETURN_IF_ERROR(done);
    // The object turned the write down without throwing, for example because the property is
    // read-only. Strict code reports that and sloppy code ignores it.
    if (!*done && strict)
        return fail(type_error(agent, "Could not set property '", name_root.get(agent), "'."));
    return {};
}

TryResult<> ObjectEnvironment::try_set_mutable_binding(Agent& agent, uint32_t env, Value name,
                                                       Value value, bool strict, uint32_t cache) {
    auto& o = ops(agent);
    if (!o.try_set || !o.try_has_property) return std::nullopt;
    Value object = binding_object(agent, env);
    PropertyKey key = property_key_from_string(agent, name);
    // A missing property matters to strict code alone, so a sloppy write skips the question and
    // goes straight to the set.
    if (strict) {
        auto found = o.try_has_property(agent, object, key, cache);
        if (!found) return std::nullopt;
        if (!found->has_value()) return JsResult<>(fail(found->error()));
        if (!**found)
            return JsResult<>(
                fail(reference_error(agent, "Property '", name, "' does not exist in object.")));
    }
    auto done = o.try_set(agent, object, key, value, object, cache);
    if (!done) return std::nullopt;
    if (!done->has_value()) return JsResult<>(fail(done->error()));
    if (!**done && strict)
        return JsResult<>(fail(type_error(agent, "Could not set property '", name, "'.")));
    return JsResult<>();
}

JsResult<bool> ObjectEnvironment::delete_binding(Agent& agent, uint32_t env, Value name) {
    auto& o = ops(agent);
    if (!o.delete_property) object_operation_missing("delete_property");
    Value object = binding_object(agent, env);
    return o.delete_property(agent, object, property_key_from_string(agent, name));
}

// --- dispatch by kind ----------------------------------------------------------

EnvironmentIndex Environment::get_outer(Agent& agent, EnvironmentIndex env) {
    switch (env.kind) {
        case EnvironmentKind::Declarative:
            return declarative_record(agent, env.index).outer;
        case EnvironmentKind::Function:
            // Function and module records have no outer field in use here; the link is held by
            // their declarative record.
            return declarative_record(agent, function_record(agent, env.index).declarative).outer;
        case EnvironmentKind::Module:
            return declarative_record(agent, module_record(agent, env.index).declarative).outer;
        case EnvironmentKind::Object:
            return object_record(agent, env.index).outer;
        case EnvironmentKind::Global:
            // The record is fetched just to check the handle, as nothing lies outside the global
            // environment.
            global_record(agent, env.index);
            return EnvironmentIndex::none();
        default:
            panic("Invalid environment handle");
    }
}

JsResult<bool> Environment::has_binding(Agent& agent, EnvironmentIndex env, Value name) {
    switch (env.kind) {
        case EnvironmentKind::Declarative:
        case EnvironmentKind::Function:
            return DeclarativeEnvironment::has_binding(agent, own_declarative_record(agent, env),
                                                       name);
        case EnvironmentKind::Module:
            return ModuleEnvironment::has_binding(agent, env.index, name);
        case EnvironmentKind::Global:
            return GlobalEnvironment::has_binding(agent, env.index, name);
        case EnvironmentKind::Object:
            return ObjectEnvironment::has_binding(agent, env.index, name);
        default:
            panic("Invalid environment handle");
    }
}

TryResult<bool> Environment::try_has_binding(Agent& agent, EnvironmentIndex env, Value name,
                                             uint32_t cache) {
    switch (env.kind) {
        case EnvironmentKind::Global:
            return GlobalEnvironment::try_has_binding(agent, env.index, name, cache);
        case EnvironmentKind::Object:
            return ObjectEnvironment::try_has_binding(agent, env.index, name, cache);
        case EnvironmentKind::Module:
            // Module and declarative lookups run no script, so their answer is complete and never
            // nullopt.
            return JsResult<bool>(ModuleEnvironment::has_binding(agent, env.index, name));
        default:
            // A handle of no kind also arrives here; its record index is 0, which has_binding
            // refuses with a panic.
            return JsResult<bool>(DeclarativeEnvironment::has_binding(
                agent, own_declarative_record(agent, env), name));
    }
}

JsResult<> Environment::create_mutable_binding(Agent& agent, EnvironmentIndex env, Value name,
                                               bool deletable) {
    switch (env.kind) {
        case EnvironmentKind::Declarative:
            DeclarativeEnvironment::create_mutable_binding(agent, env.index, name, deletable);
            return {};
        case EnvironmentKind::Function:
            FunctionEnvironment::create_mutable_binding(agent, env.index, name, deletable);
            return {};
        case EnvironmentKind::Module:
            ModuleEnvironment::create_binding(agent, env.index, name, deletable);
            return {};
        case EnvironmentKind::Global:
            return GlobalEnvironment::create_mutable_binding(agent, env.index, name, deletable);
        case EnvironmentKind::Object:
            return ObjectEnvironment::create_mutable_binding(agent, env.index, name, deletable);
        default:
            panic("Invalid environment handle");
    }
}

// Object environments have no immutable bindings, so a request for one is an internal error. The
// three kinds with a declarative record share one path through own_declarative_record.
JsResult<> Environment::create_immutable_binding(Agent& agent, EnvironmentIndex env, Value name) {
    switch (env.kind) {
        case EnvironmentKind::Global:
            return GlobalEnvironment::create_immutable_binding(agent, env.index, name);
        case EnvironmentKind::Object:
            panic(
                "internal error: entered unreachable code: The CreateImmutableBinding concrete "
                "method of an Object "
                "Environment Record is never used.");
        case EnvironmentKind::Declarative:
        case EnvironmentKind::Function:
        case EnvironmentKind::Module:
            DeclarativeEnvironment::create_immutable_binding(
                agent, own_declarative_record(agent, env), name);
            return {};
        default:
            panic("Invalid environment handle");
    }
}

JsResult<> Environment::initialize_binding(Agent& agent, EnvironmentIndex env, Value name,
                                           Value value) {
    switch (env.kind) {
        case EnvironmentKind::Global:
            return GlobalEnvironment::initialize_binding(agent, env.index, name, value);
        case EnvironmentKind::Object:
            return ObjectEnvironment::initialize_binding(agent, env.index, name, value);
        case EnvironmentKind::Declarative:
        case EnvironmentKind::Function:
        case EnvironmentKind::Module:
            DeclarativeEnvironment::initialize_binding(agent, own_declarative_record(agent, env),
                                                       name, value);
            return {};
        default:
            panic("Invalid environment handle");
    }
}

TryResult<> Environment::try_initialize_binding(Agent& agent, EnvironmentIndex env, Value name,
                                                Value value) {
    switch (env.kind) {
        case EnvironmentKind::Global:
            return GlobalEnvironment::try_initialize_binding(agent, env.index, name, value);
        case EnvironmentKind::Object:
            return ObjectEnvironment::try_initialize_binding(agent, env.index, name, value);
        default:
            // The other kinds store into a declarative record at once, so the full operation
            // serves as the quick one.
            return initialize_binding(agent, env, name, value);
    }
}

JsResult<> Environment::set_mutable_binding(Agent& agent, EnvironmentIndex env, Value name,
                                            Value value, bool strict) {
    switch (env.kind) {
        case EnvironmentKind::Declarative:
            return DeclarativeEnvironment::set_mutable_binding(agent, env.index, name, value,
                                                               strict);
        case EnvironmentKind::Function:
            return FunctionEnvironment::set_mutable_binding(agent, env.index, name, value, strict);
        case EnvironmentKind::Module:
            // `strict` is dropped for modules, where the write counts as strict in any case.
            return ModuleEnvironment::set_mutable_binding(agent, env.index, name, value);
        case EnvironmentKind::Object:
            return ObjectEnvironment::set_mutable_binding(agent, env.index, name, value, strict);
        case EnvironmentKind::Global: {
            // Global declarations shadow properties of the global object: with a `let x` at the
            // top level, an assignment to `x` changes that binding even if the object has a
            // property `x`. A name that the declarative part lacks goes to the object, where a
            // sloppy write can create it.
            auto& g = global_record(agent, env.index);
            uint32_t declarative = g.declarative, object = g.object_record;
            if (DeclarativeEnvironment::has_binding(agent, declarative, name))
                return DeclarativeEnvironment::set_mutable_binding(agent, declarative, name, value,
                                                                   strict);
            return ObjectEnvironment::set_mutable_binding(agent, object, name, value, strict);
        }
        default:
            panic("Invalid environment handle");
    }
}

}  // namespace korva
