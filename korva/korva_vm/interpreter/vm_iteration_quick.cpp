// Iterator steps without script or collection: the builtin iterators and
// the dispatch of the quick step by entry kind.
#include "korva/korva_vm/interpreter/vm_iteration_quick.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/map_objects.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/object/array_iterator.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/string_iterator.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/realm/realm_record.h"

namespace korva {

// Takes one step of an iterator entry, or answers Full so that the caller falls back to the full
// step. quick_step_value chooses by the entry's kind and hands GenericIterator entries to
// builtin_iterator_quick_step, which checks the iterator's tag and its next method before it steps
// anything. live_argument_list serves the argument-list entries instead: slice_step and size_hint
// use it to turn the entry's position into the list, whose cursor they read.
ScopedCollection& live_argument_list(Agent& agent, uint32_t position) {
    auto collections = agent.scoped_collections.borrow_mut();
    if (position >= collections->size() || (*collections)[position].kind != kCollectionArguments)
        panic("ScopedArgumentsList used outside of its with_scoped call");
    return (*collections)[position];
}

QuickStep builtin_iterator_quick_step(Agent& agent, const VmIteratorRecord& record) {
    // A next method that is not a builtin function would have to be called, which can run script,
    // so it goes to the full step before any iterator state is touched.
    if (record.kind != VmIteratorKind::GenericIterator ||
        record.next_method.tag() != Tag::BuiltinFunction)
        return QuickStep::full();
    const Tag tag = record.iterator.tag();
    if (tag == Tag::ArrayIterator) {
        // The full step's own shortcut: the running realm's intrinsic next.
        if (!record.next_method.same_handle(realm_intrinsic(
                realm_record(agent, current_realm(agent)), RealmIntrinsic::ArrayIteratorNext)))
            return QuickStep::full();
        // Two answers come back: the bool tells whether the step could be taken here, and the
        // optional then tells a value from the end. True with an empty optional is therefore done,
        // not full.
        std::optional<Value> step;
        if (!ArrayIterator::try_step(agent, record.iterator.heap_index(), step))
            return QuickStep::full();
        return step ? QuickStep::of(*step) : QuickStep::done();
    }
    if (tag != Tag::MapIterator && tag != Tag::SetIterator && tag != Tag::StringIterator)
        return QuickStep::full();
    const BuiltinBehaviour next =
        agent.heap.functions
            .builtin[HeapIndex<BuiltinFunctionKind>{record.next_method.heap_index()}]
            .behaviour;
    std::optional<Value> step;
    // Tag and behaviour must agree. A Set iterator paired with the Map next, for example, matches
    // no branch and is left to the real call.
    if (tag == Tag::MapIterator && next == map_iterator_prototype_next) {
        step = map_iterator_step(agent, record.iterator);
    } else if (tag == Tag::SetIterator && next == set_iterator_prototype_next) {
        step = set_iterator_step(agent, record.iterator);
    } else if (tag == Tag::StringIterator && next == string_iterator_prototype_next) {
        step = StringIterator::next_code_point(agent, record.iterator.heap_index());
    } else {
        return QuickStep::full();
    }
    return step ? QuickStep::of(*step) : QuickStep::done();
}

QuickStep quick_step_value(Agent& agent, VmIteratorRecord& record) {
    switch (record.kind) {
        case VmIteratorKind::ArrayValues:
            return array_values_quick_step(agent, record);
        case VmIteratorKind::ObjectProperties:
            return record.properties->try_step(agent);
        case VmIteratorKind::GenericIterator:
            return builtin_iterator_quick_step(agent, record);
        // Argument lists, finished entries, invalid iterators and async-from-sync entries have no
        // quick form here.
        default:
            return QuickStep::full();
    }
}

}  // namespace korva
