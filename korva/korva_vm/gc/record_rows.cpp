// The collector's rows for the records of running code: realms,
// Executables, functions, promises and their reactions, generators; and the
// marking and rewriting of references, execution contexts and interpreter
// frames (parked or suspended).
#include <cstring>

#include "korva/korva_vm/gc/collector_kinds.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/script/script.h"

namespace korva::heap_gc {

namespace {

// The run of root shapes a realm makes for %Object.prototype%,
// %Array.prototype%, %Number.prototype% and %String.prototype%.
constexpr uint32_t kIntrinsicRootShapes = 4;

// An execution context's function slot: tag 12 with index 0 names none.
bool names_function(Value f) {
    // Both the marking and the rewriting of an execution context ask this first, so the empty
    // slot, which has an Object tag but names no object, never reaches mark_value or sweep_value.
    return !(f.tag() == Tag::Object && f.heap_index() == 0);
}

// Null comes back for an empty handle alone: a machine of another type panics, since its stacks
// could be neither marked nor rewritten. Callers may therefore read null as "nothing parked".
const SuspendedVmState* suspended_state(const SuspendedVm& vm) {
    if (!vm) return nullptr;
    auto* state = dynamic_cast<const SuspendedVmState*>(vm.get());
    if (state == nullptr) panic("a suspended machine the interpreter did not make");
    return state;
}

// An iterator entry: its iterator (or array) and next method, and a for-in
// walk's object and key lists. The walk's key set is made again from its
// list on its first use after the collection.
void mark_iterator_entry(const VmIteratorRecord& it, Marker& m) {
    m.mark_value(it.iterator);
    m.mark_value(it.next_method);
    // dynamic_cast gives null when the object is of another type. To go on would leave references
    // on its stacks unvisited, so the process stops here.
    if (const ObjectPropertiesIteratorRecord* p = it.properties.get()) {
        m.mark_value(p->object);
        for (const PropertyKey& k : p->visited_list) m.mark_key(k);
        for (const PropertyKey& k : p->pending_keys) m.mark_key(k);
        // This list is optional, unlike the two above, so the pointer is tested before it is
        // walked. The rewriting and the byte count make the same test.
        if (p->remaining_keys)
            for (const PropertyKey& k : *p->remaining_keys) m.mark_key(k);
    }
}

// Must visit the same fields as mark_iterator_entry. A field marked but not rewritten would keep
// its old index after the records have moved; one rewritten but not marked could name a record
// that is gone.
void sweep_iterator_entry(VmIteratorRecord& it, const Maps& maps) {
    maps.sweep_value(it.iterator);
    maps.sweep_value(it.next_method);
    if (ObjectPropertiesIteratorRecord* p = it.properties.get()) {
        maps.sweep_value(p->object);
        for (PropertyKey& k : p->visited_list) maps.sweep_key(k);
        for (PropertyKey& k : p->pending_keys) maps.sweep_key(k);
        if (p->remaining_keys)
            for (PropertyKey& k : *p->remaining_keys) maps.sweep_key(k);
    }
}

// The bytes a for-in walk holds beside its entry.
uint64_t iterator_entry_bytes(const VmIteratorRecord& it) {
    // Most entries of other kinds have no properties record and add nothing here; the entry itself
    // is counted by stacks_bytes. Capacity is used rather than size, because reserved room is
    // memory held too: lists with capacities 4 and 8 and no remaining_keys give the record plus 12
    // keys.
    const ObjectPropertiesIteratorRecord* p = it.properties.get();
    if (!p) return 0;
    return sizeof(ObjectPropertiesIteratorRecord) +
           uint64_t(p->visited_list.capacity() + p->pending_keys.capacity() +
                    (p->remaining_keys ? p->remaining_keys->capacity() : 0)) *
               sizeof(PropertyKey);
}

// Serves both the running Vm and the parked SuspendedVmState, which name their four stacks alike.
// A stack added to either that holds references must be joined here, in sweep_stacks and, for its
// size, in stacks_bytes.
template <class Stacks>
void mark_stacks(const Stacks& s, Marker& m) {
    m.mark_values(s.stack.whole());
    for (const Reference& r : s.reference_stack) m.mark_reference(r);
    for (const VmIteratorRecord& it : s.iterator_stack) mark_iterator_entry(it, m);
    for (const ExceptionHandler& h : s.exception_handler_stack) {
        // Environments are read from catch handlers alone. sweep_stacks skips by the same test,
        // and the two must agree, or an environment would be rewritten that this pass had not kept
        // alive.
        if (h.kind != ExceptionHandlerKind::CatchBlock) continue;
        m.mark_environment(h.lexical_environment);
        m.mark_environment(h.variable_environment);
    }
}

// The rewriting half of mark_stacks: the same stacks and the same handler test, with the entries
// changed in place.
template <class Stacks>
void sweep_stacks(Stacks& s, const Maps& maps) {
    maps.sweep_values(s.stack.whole());
    for (Reference& r : s.reference_stack) maps.sweep_reference(r);
    for (VmIteratorRecord& it : s.iterator_stack) sweep_iterator_entry(it, maps);
    for (ExceptionHandler& h : s.exception_handler_stack) {
        if (h.kind != ExceptionHandlerKind::CatchBlock) continue;
        maps.sweep_environment(h.lexical_environment);
        maps.sweep_environment(h.variable_environment);
    }
}

// Bytes held by a parked machine: the reserved room of its four stacks, plus the key lists of its
// for-in walks, which lie outside the iterator stack's own storage. An empty handle counts 0, so a
// record that is not suspended can be passed without a test.
uint64_t stacks_bytes(const SuspendedVm& vm) {
    const SuspendedVmState* s = suspended_state(vm);
    if (!s) return 0;
    uint64_t walks = 0;
    for (const VmIteratorRecord& it : s->iterator_stack) walks += iterator_entry_bytes(it);
    return uint64_t(s->stack.capacity()) * sizeof(Value) +
           uint64_t(s->reference_stack.capacity()) * sizeof(Reference) +
           uint64_t(s->iterator_stack.capacity()) * sizeof(VmIteratorRecord) +
           uint64_t(s->exception_handler_stack.capacity()) * sizeof(ExceptionHandler) + walks;
}

// A list keeps one reaction inline in `one` and further ones in `many`. No test for an empty list
// is made here: `one` goes to mark_index as it stands.
void mark_reactions(const ReactionList& list, Marker& m) {
    m.mark_index(KindPromiseReaction, list.one);
    for (uint32_t r : list.many) m.mark_index(KindPromiseReaction, r);
}

// Reactions move when their kind is compacted, so the inline handle and those in the vector are
// both replaced, in the places mark_reactions read them from.
void sweep_reactions(ReactionList& list, const Maps& maps) {
    maps.sweep_index(KindPromiseReaction, list.one);
    for (uint32_t& r : list.many) maps.sweep_index(KindPromiseReaction, r);
}

// Code that can create a function keeps that function's Executable alive, even before any such
// function exists. This is how marking goes down from an outer Executable to the nested ones.
void mark_function_expressions(const std::vector<bytecode::FunctionExpressionRecord>& list,
                               Marker& m) {
    for (const auto& f : list) {
        m.mark_index(KindExecutable, f.executable);
        m.mark_value(f.name);
    }
}

// The executable handle is marked above but left alone here: Executables are freed in place and
// keep their handles, so the name is the one field that can change.
void sweep_function_expressions(std::vector<bytecode::FunctionExpressionRecord>& list,
                                const Maps& maps) {
    for (auto& f : list) maps.sweep_value(f.name);
}

// The site stores its name as 8 raw bytes. Copying them into a BindingKey lets the collector treat
// the name as a key; the result is a copy, so a rewritten key has to be copied back into the site
// by the caller.
BindingKey site_name(const bytecode::BindingSiteCache& site) {
    BindingKey key;
    std::memcpy(key.bytes, site.name, 8);
    return key;
}

}  // namespace

// --- references, contexts, frames ------------------------------------------------

void Maps::unknown_value_kind_panic() {
    panic("rewrote a value of a kind the collector has no row for");
}

// A reference's unused fields are empty, so every kind visits the same
// fields; a property expression's key not yet converted is marked with its
// base.
void Marker::mark_reference(const Reference& r) {
    if (r.is_none()) return;
    mark_environment(r.environment);
    mark_value(r.base);
    mark_value(r.name);
    mark_value(r.this_value);
    // The cache handle is marked here but sweep_reference does not rewrite it, just as an
    // Executable's cache handles are marked and not rewritten. That holds as long as lookup caches
    // keep their places in a collection.
    mark_index(KindLookupCache, r.cache);
}

// An empty reference is skipped by the same is_none test as in marking, so the fields rewritten
// are ones that were marked.
void Maps::sweep_reference(Reference& r) const {
    if (r.is_none()) return;
    sweep_environment(r.environment);
    sweep_value(r.base);
    sweep_value(r.name);
    sweep_value(r.this_value);
}

// The part of a context that names scopes: its two environments, the optional override of `this`,
// and the private environment. mark_execution_context adds the source, function and realm to it.
void Marker::mark_code_state(const ExecutionContext& c) {
    mark_environment(c.lexical_environment);
    mark_environment(c.variable_environment);
    if (c.this_override) {
        mark_environment(c.this_override->environment);
        mark_value(c.this_override->value);
    }
    mark_index(KindPrivateEnvironment, c.private_environment);
}

void Maps::sweep_code_state(ExecutionContext& c) const {
    sweep_environment(c.lexical_environment);
    sweep_environment(c.variable_environment);
    if (c.this_override) {
        sweep_environment(c.this_override->environment);
        sweep_value(c.this_override->value);
    }
    // Called once the environments and the override hold their new values, so that whatever it
    // works out from the context is not taken from old indexes. Keep it after those rewrites.
    c.note_this();
    sweep_index(KindPrivateEnvironment, c.private_environment);
}

// Keeps alive what a context needs to go on running. Parked contexts come here from the await,
// generator and async generator rows.
void Marker::mark_execution_context(const ExecutionContext& c) {
    mark_code_state(c);
    mark_index(KindSourceCode, c.source_code);
    if (names_function(c.function)) mark_value(c.function);
    mark_index(KindRealm, c.realm);
}

// source_code was marked but is not rewritten: source records are freed in place, so a live one
// keeps its handle. The function and the realm are rewritten like other references.
void Maps::sweep_execution_context(ExecutionContext& c) const {
    sweep_code_state(c);
    if (names_function(c.function)) sweep_value(c.function);
    sweep_index(KindRealm, c.realm);
}

// A running machine names its Executable itself, so that is marked together with its stacks. The
// result and the reference are optional and are tested before they are read.
void Marker::mark_vm(const Vm& vm) {
    mark_stacks(vm, *this);
    mark_index(KindExecutable, vm.executable);
    if (vm.result) mark_value(*vm.result);
    if (vm.reference) mark_reference(*vm.reference);
}

// `executable` is left out on purpose of the rewriting: a live Executable does not move, and
// mark_vm has kept this one alive.
void Maps::sweep_vm(Vm& vm) const {
    sweep_stacks(vm, *this);
    if (vm.result) sweep_value(*vm.result);
    if (vm.reference) sweep_reference(*vm.reference);
}

// Covers the parked stacks and nothing else. The Executable to resume is not reached from here:
// the generator rows mark it from their own records.
void Marker::mark_suspended(const SuspendedVm& vm) {
    if (const SuspendedVmState* s = suspended_state(vm)) mark_stacks(*s, *this);
}

void Maps::sweep_suspended(SuspendedVm& vm) const {
    // The test on vm guards the dereference, since suspended_state returns null for an empty
    // handle. It returns a pointer to const for the sake of its reading callers, and the cast
    // takes that off so the stacks can be rewritten in place.
    if (vm) sweep_stacks(const_cast<SuspendedVmState&>(*suspended_state(vm)), *this);
}

// --- rows ------------------------------------------------------------------------

// The realm row names every field; a field added to the record must join it.
// `intrinsic_shapes` is the first of four adjacent root shapes that arrays
// and wrappers find by offset: all four are kept, so they stay adjacent.
static_assert(sizeof(RealmRecord) == 8 + (22 + 2 * kProtoIntrinsicCount + kGlobalFunctionCount +
                                          kRealmIntrinsicCount) *
                                             sizeof(Value),
              "a realm field the collector does not visit");

// A row gives the collector, in this order, a kind's name, its number of records, how to mark what
// one record names, how to drop the dead and rewrite the survivors' references, and the bytes the
// kind holds. The later rows follow the same order; the mark and rewrite functions of a row have
// to be changed together.
const KindRow kRealmRow = {
    "Realm",
    [](const Heap& h, const Agent&) { return h.realms.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const RealmRecord& r = a.heap.realms[RealmIndex{i}];
        m.mark_index(KindGlobalEnvironment, r.global_environment);
        // Zero means the realm has no such shapes yet. Otherwise the run is marked whole: a first
        // index of 5 marks shapes 5, 6, 7 and 8, though the record names just the first.
        if (r.intrinsic_shapes != 0)
            for (uint32_t k = 0; k < kIntrinsicRootShapes; ++k)
                m.mark_shape(r.intrinsic_shapes + k);
        // The fourteen values listed here and error_prototypes fill the 22 of the size check
        // above; prototypes, constructors, global_functions and intrinsics account for its other
        // terms. The list is written out again in the rewriting below, and a new field belongs in
        // both.
        for (Value v :
             {r.global_object, r.object_prototype, r.boolean_prototype, r.number_prototype,
              r.bigint_prototype, r.string_prototype, r.symbol_prototype, r.generator_prototype,
              r.async_generator_prototype, r.function_prototype, r.array_prototype,
              r.promise_prototype, r.map_prototype, r.set_prototype})
            m.mark_value(v);
        for (Value v : r.error_prototypes) m.mark_value(v);
        for (Value v : r.prototypes) m.mark_value(v);
        for (Value v : r.constructors) m.mark_value(v);
        for (Value v : r.global_functions) m.mark_value(v);
        for (Value v : r.intrinsics) m.mark_value(v);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        // Every realm is a root: none dies.
        filter(a.heap.realms, bits, range);
        for (RealmRecord& r : a.heap.realms.items()) {
            maps.sweep_index(KindGlobalEnvironment, r.global_environment);
            // One rewrite serves the four. As the run was marked whole, its members shift by the
            // same amount: if two shapes below a run at 5 to 8 die, the first becomes 3 and the
            // others are still found at 4, 5 and 6.
            if (r.intrinsic_shapes != 0) maps.sweep_shape(r.intrinsic_shapes);
            for (Value* v :
                 {&r.global_object, &r.object_prototype, &r.boolean_prototype, &r.number_prototype,
                  &r.bigint_prototype, &r.string_prototype, &r.symbol_prototype,
                  &r.generator_prototype, &r.async_generator_prototype, &r.function_prototype,
                  &r.array_prototype, &r.promise_prototype, &r.map_prototype, &r.set_prototype})
                maps.sweep_value(*v);
            for (Value& v : r.error_prototypes) maps.sweep_value(v);
            for (Value& v : r.prototypes) maps.sweep_value(v);
            for (Value& v : r.constructors) maps.sweep_value(v);
            for (Value& v : r.global_functions) maps.sweep_value(v);
            for (Value& v : r.intrinsics) maps.sweep_value(v);
        }
    },
    [](const Agent&) { return uint64_t(0); },
};

const KindRow kExecutableRow = {
    "Executable",
    [](const Heap&, const Agent& a) { return uint32_t(a.executables.size()); },
    [](Agent& a, uint32_t i, Marker& m) {
        // Handles count from 1, so handle i names element i - 1. A handle past the end has no
        // record to read, and the check comes before the element is touched.
        if (i > a.executables.size()) return;
        const bytecode::Executable& e = a.executables[i - 1];
        m.mark_index(KindExecutable, e.executable_word);
        // A record can lack a code block, so its constants and caches are looked at only when
        // there is one.
        if (e.code) {
            m.mark_values(e.code->constants);
            for (uint32_t c : e.code->caches) m.mark_index(KindLookupCache, c);
        }
        // Sites hold property names as bytes rather than as values, so they are turned into keys
        // to be marked. Without this a name used by no other record could die while the code still
        // looks it up.
        for (const auto& site : e.binding_site_caches) m.mark_binding_key(site_name(site));
        m.mark_values(e.wide_constants);
        for (uint32_t s : e.shapes)
            if (s != 0) m.mark_shape(s);
        mark_function_expressions(e.function_expressions(), m);
        mark_function_expressions(e.arrow_function_expressions(), m);
        // A class names the Executable of its field initializers as well as its name. Both are
        // kept alive here; the rewriting below changes the name alone, as the handle stays good.
        for (const auto& c : e.class_initializers()) {
            m.mark_index(KindExecutable, c.field_initializers);
            m.mark_value(c.name);
        }
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        // Freed in place: native frames name Executables by plain handles
        // across safepoints, so live handles never move. One that nothing
        // names gives back its code, constants and tables (and what they
        // keep alive); its record stays, empty, and running it stops the
        // process. The code block belongs to this Agent; the constants of
        // live code are rewritten in place, and so are the site names of
        // the Executable record. Nothing names a dead record any more, and
        // every memo that kept a handle was taken under an epoch this
        // collection ended, so its handle may be made again: the dead
        // records after the last live one are cut, and the others are the
        // free handles, the lowest taken first.
        heap_bits::MarkCursor cursor(bits.bits, range);
        // One past the last live record. Say records 2 and 4 of 6 are live: live_end ends at 4,
        // records 5 and 6 are cut, and records 1 and 3 become free handles.
        size_t live_end = 0;
        for (size_t i = 0; i < a.executables.size(); ++i) {
            bytecode::Executable& e = a.executables[i];
            // The cursor moves one mark per call, so it must be asked exactly once for each
            // record, dead or live, to stay in step with i.
            if (!cursor.next()) {
                // A record with neither instructions nor uncompiled source was already emptied by
                // an earlier collection or never filled, so it is not cleared again. Assigning a
                // fresh Executable releases what the old one owned.
                if (e.instructions || e.uncompiled) e = bytecode::Executable{};
                continue;
            }
            live_end = i + 1;
            if (e.code) {
                auto& code = const_cast<bytecode::ExecutableCode&>(*e.code);
                maps.sweep_values(code.constants);
            }
            for (auto& site : e.binding_site_caches) {
                BindingKey key = site_name(site);
                // The site is written back when sweep_binding_key reports true; otherwise its
                // bytes already stand for the right name.
                if (maps.sweep_binding_key(key)) std::memcpy(site.name, key.bytes, 8);
            }
            maps.sweep_values(e.wide_constants);
            for (uint32_t& s : e.shapes)
                if (s != 0) maps.sweep_shape(s);
            // held() gives a pointer to the tables, or null when the Executable has none, so code
            // without nested functions is passed over. Names are rewritten in these tables, while
            // their Executable handles stay as they are.
            if (bytecode::NestedFunctionTables* nested = e.nested_functions.held()) {
                sweep_function_expressions(nested->function_expressions, maps);
                sweep_function_expressions(nested->arrow_function_expressions, maps);
                for (auto& c : nested->class_initializers) maps.sweep_value(c.name);
            }
        }
        const size_t high = a.executables.size();
        a.executables.erase(a.executables.begin() + ptrdiff_t(live_end), a.executables.end());
        heap_bits::shrink_after_compaction(a.executables, high);
        // The list is made afresh rather than added to: old entries may lie past the new end, or
        // would be listed twice.
        a.free_executables.clear();
        // Going down puts the lowest handle at the back of the list. With records 1 and 3 free, it
        // becomes 3, 1, and taking from the back gives 1 first. The decrement sits in the
        // condition so that the unsigned index stops after 0 instead of wrapping.
        for (size_t i = live_end; i-- > 0;) {
            const bytecode::Executable& e = a.executables[i];
            // Being empty is not enough to be free: a record can have no code yet and still be
            // named by a live holder. The mark bit tells the two apart, and without it such a
            // handle would be given out twice. Bits are numbered by handle, hence i + 1.
            if (!e.instructions && !e.uncompiled && !bits.is_set(KindExecutable, uint32_t(i + 1)))
                a.free_executables.push_back(uint32_t(i + 1));
        }
        heap_bits::shrink_after_compaction(a.free_executables, a.free_executables.size());
    },
    [](const Agent& a) {
        // Emptied records are still counted at their fixed size, as they go on occupying the
        // table. A record with 100 bytes of instructions, 3 constants and 2 caches, and no tables,
        // comes to the fixed size + 100 + 24 + 8.
        uint64_t bytes = 0;
        for (const bytecode::Executable& e : a.executables) {
            bytes += bytecode::kExecutableRecordBytes + e.instruction_length +
                     8 * e.wide_constants.size() + 4 * e.shapes.size() +
                     sizeof(bytecode::FunctionExpressionRecord) *
                         (e.function_expressions().size() + e.arrow_function_expressions().size()) +
                     sizeof(bytecode::ClassInitializerRecord) * e.class_initializers().size() +
                     sizeof(bytecode::BindingSiteCache) * e.binding_site_caches.size();
            if (e.code) bytes += 8 * e.code->constants.size() + 4 * e.code->caches.size();
        }
        return bytes;
    },
};

// Source records are freed in place, as Executables are: a function, a
// context, a module or a script not yet evaluated names its source by a
// plain handle. A dead record gives back its text; the dead records after
// the last live one are cut. An evaluated script keeps its source's handle
// only while the source lives (nothing reads it after the evaluation).
const KindRow kSourceCodeRow = {
    "SourceCode",
    [](const Heap&, const Agent& a) {
        // The script records may not exist yet; the kind then has no rows, and the rewriting and
        // the byte count make the same test.
        return a.script_records ? uint32_t(a.script_records->source_codes.size()) : 0u;
    },
    [](Agent&, uint32_t, Marker&) {},
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps&) {
        // No references are rewritten in this kind, and its mark function is empty: a source
        // record leads to no other record, so its own mark is the whole of its tracing.
        if (!a.script_records) return;
        std::vector<script::SourceCodeRecord>& codes = a.script_records->source_codes;
        heap_bits::MarkCursor cursor(bits.bits, range);
        size_t live_end = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (cursor.next()) {
                live_end = i + 1;
                continue;
            }
            // Replacing the record with an empty one releases its text. The missing text is also
            // what the free list and the script check below go by, so this has to come before
            // them.
            codes[i] = script::SourceCodeRecord{};
        }
        const size_t high = codes.size();
        codes.resize(live_end);
        heap_bits::shrink_after_compaction(codes, high);
        // Rebuilt from the highest index down, as for Executables, so the lowest free handle ends
        // at the back.
        std::vector<uint32_t>& free_codes = a.script_records->free_source_codes;
        free_codes.clear();
        for (size_t i = live_end; i-- > 0;)
            if (!codes[i].text) free_codes.push_back(uint32_t(i + 1));
        heap_bits::shrink_after_compaction(free_codes, free_codes.size());
        // A script's handle is cleared when its record was cut or emptied, before that handle can
        // be given to another source. With live_end at 4, handle 5 becomes 0 by the first test,
        // which also keeps the lookup in range; handle 3 becomes 0 if its text is gone. The test
        // for 0 keeps the index from going below the first element.
        for (script::ScriptRecord& s : a.script_records->scripts)
            if (s.source_code > live_end || (s.source_code != 0 && !codes[s.source_code - 1].text))
                s.source_code = 0;
    },
    [](const Agent& a) {
        return a.script_records ? uint64_t(a.script_records->source_codes.size()) *
                                      script::kSourceCodeRecordBytes
                                : uint64_t(0);
    },
};

// Marks the sources of scripts that still have an Executable, which are those yet to be evaluated.
// The others are left unmarked, so their sources live on only if a function, context or module
// names them; if none does, the source row clears the script's handle.
void mark_script_sources(Agent& agent, Marker& m) {
    if (!agent.script_records) return;
    for (const script::ScriptRecord& s : agent.script_records->scripts)
        if (s.executable) m.mark_index(KindSourceCode, s.source_code);
}

const KindRow kBoundFunctionRow = {
    "BoundFunction",
    [](const Heap& h, const Agent&) { return h.functions.bound.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        // Calling a bound function needs its target, its `this` and its leading arguments, and
        // nothing else may be holding them, so the record keeps them alive itself.
        const BoundFunctionRecord& f = a.heap.functions.bound[HeapIndex<BoundFunctionKind>{i}];
        m.mark_value(f.name);
        m.mark_value(f.target);
        m.mark_index(KindObject, f.backing_object);
        m.mark_value(f.bound_this);
        m.mark_values(f.bound_arguments);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        // Dead records are dropped before the loop, here and in the other rows that use filter.
        // The references rewritten are then those of survivors, whose targets were marked; a dead
        // record may name targets that died with it and have no new place.
        filter(a.heap.functions.bound, bits, range);
        for (BoundFunctionRecord& f : a.heap.functions.bound.items()) {
            maps.sweep_value(f.bound_this);
            maps.sweep_value(f.target);
            maps.sweep_value(f.name);
            maps.sweep_index(KindObject, f.backing_object);
            maps.sweep_values(f.bound_arguments);
        }
    },
    [](const Agent& a) {
        // Arguments lie outside the record, so their reserved room is added at 8 bytes a value: a
        // capacity of 3 adds 24.
        uint64_t bytes = 0;
        for (const BoundFunctionRecord& f : a.heap.functions.bound.items())
            bytes += sizeof(BoundFunctionRecord) + 8 * f.bound_arguments.capacity();
        return bytes;
    },
};

const KindRow kBuiltinFunctionRow = {
    "BuiltinFunction",
    [](const Heap& h, const Agent&) { return h.functions.builtin.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const BuiltinFunctionRecord& f =
            a.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{i}];
        // Its realm is a root, as every realm is.
        m.mark_value(f.name);
        m.mark_index(KindObject, f.backing_object);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        filter(a.heap.functions.builtin, bits, range);
        for (BuiltinFunctionRecord& f : a.heap.functions.builtin.items()) {
            maps.sweep_value(f.name);
            // The realm is rewritten although it is not marked from here. Being a root, it is
            // certain to be alive when this runs.
            maps.sweep_index(KindRealm, f.realm);
            maps.sweep_index(KindObject, f.backing_object);
        }
    },
    [](const Agent& a) {
        return uint64_t(a.heap.functions.builtin.size()) * sizeof(BuiltinFunctionRecord);
    },
};

const KindRow kECMAScriptFunctionRow = {
    "ECMAScriptFunction",
    [](const Heap& h, const Agent&) { return h.functions.ecmascript.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        // An ordinary function keeps its code, its source and its scopes alive. Both `executable`
        // and `uncompiled` are handles of the Executable kind, and both are marked, as either may
        // be the one that names its code.
        const ECMAScriptFunctionRecord& f =
            a.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{i}];
        m.mark_index(KindObject, f.backing_object);
        m.mark_index(KindExecutable, f.executable);
        m.mark_index(KindExecutable, f.uncompiled);
        m.mark_index(KindSourceCode, f.source_code);
        m.mark_value(f.name);
        m.mark_environment(f.environment);
        m.mark_index(KindPrivateEnvironment, f.private_environment);
        // Its realm is a root, as every realm is.
        m.mark_value(f.home_object);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        // executable, uncompiled and source_code are missing from the loop below because those two
        // kinds are freed in place and their live handles stay valid. If either kind were ever
        // compacted, these fields would have to join.
        filter(a.heap.functions.ecmascript, bits, range);
        for (ECMAScriptFunctionRecord& f : a.heap.functions.ecmascript.items()) {
            maps.sweep_environment(f.environment);
            maps.sweep_index(KindPrivateEnvironment, f.private_environment);
            maps.sweep_value(f.home_object);
            maps.sweep_index(KindRealm, f.realm);
            maps.sweep_index(KindObject, f.backing_object);
            maps.sweep_value(f.name);
        }
    },
    [](const Agent& a) {
        return uint64_t(a.heap.functions.ecmascript.size()) * kScriptFunctionRecordBytes;
    },
};

const KindRow kResolvingFunctionRow = {
    "BuiltinPromiseResolvingFunction",
    [](const Heap& h, const Agent&) { return h.functions.resolving.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        // A resolving function keeps its promise alive, so that it can still be settled, and also
        // its partner, which it names by index. Both indexes are rewritten below, since both kinds
        // are compacted.
        const PromiseResolvingFunctionRecord& f =
            a.heap.functions.resolving[HeapIndex<PromiseResolvingFunctionKind>{i}];
        m.mark_index(KindObject, f.backing_object);
        m.mark_index(KindPromise, f.promise);
        m.mark_index(KindResolvingFunction, f.partner);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        filter(a.heap.functions.resolving, bits, range);
        for (PromiseResolvingFunctionRecord& f : a.heap.functions.resolving.items()) {
            maps.sweep_index(KindPromise, f.promise);
            maps.sweep_index(KindObject, f.backing_object);
            maps.sweep_index(KindResolvingFunction, f.partner);
        }
    },
    [](const Agent& a) {
        return uint64_t(a.heap.functions.resolving.size()) * sizeof(PromiseResolvingFunctionRecord);
    },
};

const KindRow kPromiseRow = {
    "Promise",
    [](const Heap& h, const Agent&) { return h.promises.promises.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const PromiseRecord& p = a.heap.promises.promises[HeapIndex<PromiseKind>{i}];
        m.mark_index(KindObject, p.backing_object);
        // A pending promise is what holds on to the work waiting for it: through these lists
        // marking reaches the reactions, and from them the suspended functions and generators.
        mark_reactions(p.fulfill_reactions, m);
        mark_reactions(p.reject_reactions, m);
        m.mark_value(p.result);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        filter(a.heap.promises.promises, bits, range);
        for (PromiseRecord& p : a.heap.promises.promises.items()) {
            maps.sweep_index(KindObject, p.backing_object);
            sweep_reactions(p.fulfill_reactions, maps);
            sweep_reactions(p.reject_reactions, maps);
            maps.sweep_value(p.result);
        }
    },
    [](const Agent& a) {
        // The inline reaction is part of the record; the overflow vectors add 4 bytes for each
        // index they have room for. Capacities of 4 and 0 add 16.
        uint64_t bytes = 0;
        for (const PromiseRecord& p : a.heap.promises.promises.items())
            bytes += sizeof(PromiseRecord) +
                     4 * (p.fulfill_reactions.many.capacity() + p.reject_reactions.many.capacity());
        return bytes;
    },
};

const KindRow kPromiseReactionRow = {
    "PromiseReaction",
    [](const Heap& h, const Agent&) { return h.promises.reactions.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const PromiseReactionRecord& r =
            a.heap.promises.reactions[HeapIndex<PromiseReactionKind>{i}];
        // A reaction need not have a capability. Where it has one, the promise it will settle is
        // kept alive through it.
        if (r.capability) {
            m.mark_index(KindPromise, r.capability->promise);
            m.mark_index(KindRealm, r.capability->realm);
        }
        // The kind decides whether the reference is in handler.function or handler.index, and for
        // an index, which table it belongs to. A new kind needs a case both here and in the
        // rewriting switch below, in the same field and table.
        switch (r.handler.kind) {
            case kHandlerFunction:
                m.mark_value(r.handler.function);
                break;
            case kHandlerAwait:
                m.mark_index(KindAwaitReaction, r.handler.index);
                break;
            case 2:
                m.mark_index(KindAsyncGenerator, r.handler.index);
                break;
            // These kinds name no record the collector has to follow.
            case 3:
            case 9:
                break;
            case 4:
                m.mark_value(r.handler.function);
                break;
            case kHandlerPromiseGroupElement:
                // The index names another reaction, so marking can go from one reaction to the
                // next within this same kind.
                m.mark_index(KindPromiseReaction, r.handler.index);
                break;
            case kHandlerPromiseGroupAll:
            case kHandlerPromiseGroupAllSettled:
            case kHandlerPromiseGroupAny:
                m.mark_value(r.handler.function);
                break;
            // Module records and dynamic-import states are traced as roots.
            case kHandlerAsyncModule:
            case kHandlerDynamicImportLoaded:
            case kHandlerDynamicImportEvaluated:
                break;
            default:
                // What an unlisted kind refers to cannot be known, so marking reports it instead
                // of passing on and letting a record still in use be taken for dead.
                m.give_up("promise reaction handler of an unhandled kind");
        }
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        filter(a.heap.promises.reactions, bits, range);
        for (PromiseReactionRecord& r : a.heap.promises.reactions.items()) {
            if (r.capability) {
                maps.sweep_index(KindPromise, r.capability->promise);
                maps.sweep_index(KindRealm, r.capability->realm);
            }
            switch (r.handler.kind) {
                case kHandlerFunction:
                    maps.sweep_value(r.handler.function);
                    break;
                case kHandlerAwait:
                    maps.sweep_index(KindAwaitReaction, r.handler.index);
                    break;
                case 2:
                    maps.sweep_index(KindAsyncGenerator, r.handler.index);
                    break;
                case 4:
                    maps.sweep_value(r.handler.function);
                    break;
                case kHandlerPromiseGroupElement:
                    maps.sweep_index(KindPromiseReaction, r.handler.index);
                    break;
                case kHandlerPromiseGroupAll:
                case kHandlerPromiseGroupAllSettled:
                case kHandlerPromiseGroupAny:
                    maps.sweep_value(r.handler.function);
                    break;
                // Kinds 3 and 9, the module kind and the two dynamic-import kinds arrive here:
                // marking followed no reference for them, and there is none to rewrite from this
                // row. An unlisted kind has already been reported by the marking switch.
                default:
                    break;
            }
        }
    },
    [](const Agent& a) {
        return uint64_t(a.heap.promises.reactions.size()) * sizeof(PromiseReactionRecord);
    },
};

const KindRow kAwaitReactionRow = {
    "AwaitReaction",
    [](const Heap& h, const Agent&) { return h.promises.await_reactions.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const AwaitReactionRecord& r =
            a.heap.promises.await_reactions[HeapIndex<AwaitReactionKind>{i}];
        // An await keeps the whole paused call: its stacks, the async function, its context if
        // there is one, and the promise it will settle. The function also leads to its Executable,
        // which this record does not name itself.
        m.mark_suspended(r.vm);
        m.mark_value(r.async_function);
        if (r.context) m.mark_execution_context(*r.context);
        m.mark_index(KindPromise, r.promise);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        filter(a.heap.promises.await_reactions, bits, range);
        for (AwaitReactionRecord& r : a.heap.promises.await_reactions.items()) {
            // The parked machine and the context are changed where they stand, so the call resumes
            // with new indexes on its stacks and in its scopes.
            maps.sweep_suspended(r.vm);
            maps.sweep_value(r.async_function);
            if (r.context) maps.sweep_execution_context(*r.context);
            maps.sweep_index(KindPromise, r.promise);
        }
    },
    [](const Agent& a) {
        uint64_t bytes = 0;
        for (const AwaitReactionRecord& r : a.heap.promises.await_reactions.items())
            bytes += kAwaitReactionBytes + stacks_bytes(r.vm);
        return bytes;
    },
};

const KindRow kGeneratorRow = {
    "Generator",
    [](const Heap& h, const Agent&) { return h.generators.generators.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const GeneratorRecord& g = a.heap.generators.generators[HeapIndex<GeneratorKind>{i}];
        m.mark_index(KindObject, g.backing_object);
        m.mark_index(KindRealm, g.realm);
        // Marked separately because mark_suspended visits only stacks. It is not among the
        // rewrites below, as a live Executable keeps its handle.
        m.mark_index(KindExecutable, g.executable);
        m.mark_suspended(g.vm);
        // The context is optional, so it is tested here and again before it is rewritten.
        if (g.context) m.mark_execution_context(*g.context);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        filter(a.heap.generators.generators, bits, range);
        for (GeneratorRecord& g : a.heap.generators.generators.items()) {
            maps.sweep_index(KindObject, g.backing_object);
            maps.sweep_index(KindRealm, g.realm);
            maps.sweep_suspended(g.vm);
            if (g.context) maps.sweep_execution_context(*g.context);
        }
    },
    [](const Agent& a) {
        // Stacks are measured one generator at a time, since their size depends on what was
        // parked; a generator with no parked machine adds just its record size.
        uint64_t bytes = 0;
        for (const GeneratorRecord& g : a.heap.generators.generators.items())
            bytes += kGeneratorRecordBytes + stacks_bytes(g.vm);
        return bytes;
    },
};

const KindRow kAsyncGeneratorRow = {
    "AsyncGenerator",
    [](const Heap& h, const Agent&) { return h.generators.async_generators.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const AsyncGeneratorRecord& g =
            a.heap.generators.async_generators[HeapIndex<AsyncGeneratorKind>{i}];
        m.mark_index(KindObject, g.backing_object);
        m.mark_index(KindRealm, g.realm);
        m.mark_index(KindExecutable, g.executable);
        m.mark_suspended(g.vm);
        if (g.context) m.mark_execution_context(*g.context);
        // Requests wait in the queue until the generator gets to them. Until then the value passed
        // in and the promise to be settled may be held by nothing else, so both are marked for
        // every request.
        for (const AsyncGeneratorRequest& r : g.queue) {
            m.mark_value(r.value);
            m.mark_index(KindPromise, r.promise);
        }
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        filter(a.heap.generators.async_generators, bits, range);
        for (AsyncGeneratorRecord& g : a.heap.generators.async_generators.items()) {
            maps.sweep_index(KindObject, g.backing_object);
            maps.sweep_index(KindRealm, g.realm);
            maps.sweep_suspended(g.vm);
            if (g.context) maps.sweep_execution_context(*g.context);
            // Taken by reference, so that the rewritten value and promise index land in the queue
            // itself and not in a copy.
            for (AsyncGeneratorRequest& r : g.queue) {
                maps.sweep_value(r.value);
                maps.sweep_index(KindPromise, r.promise);
            }
        }
    },
    [](const Agent& a) {
        uint64_t bytes = 0;
        for (const AsyncGeneratorRecord& g : a.heap.generators.async_generators.items())
            bytes += kAsyncGeneratorRecordBytes + stacks_bytes(g.vm);
        return bytes;
    },
};

}  // namespace korva::heap_gc
