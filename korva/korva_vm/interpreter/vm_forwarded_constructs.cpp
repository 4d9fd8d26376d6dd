// The constructs that a forwarding constructor (`function () {
// this.initialize.apply(this, arguments); }`) hands on to an initializer
// whose code only stores its parameters, made whole from the additions the
// forwarder's body keeps: proven once a site memo epoch from the memos of
// the initializer's stores, they make the object with its final shape and
// its storage holding the values the stores would store, before any
// register is saved. Apart from the other entries, so that their code stays
// as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/presized_objects.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_leaf_answers.h"
#include "korva/korva_vm/interpreter/vm_plain_calls.h"
#include "korva/korva_vm/interpreter/vm_plain_constructs.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/function_records.h"

namespace korva {

namespace {

using ForwardedAdditions = VmBufferPools::ForwardedAdditions;

// The proofs of a forwarder's additions tried under one site memo epoch:
// its first construct there finds the memos of the epoch before, which
// the construct then fills.
constexpr uint8_t kForwardedAdditionsTries = 4;

// The initializer that the forwarder body `body` reads off the objects of
// the root shape `from`, as its way answers it without script: its
// function's index, 0 when the way does not answer a script function.
[[gnu::always_inline]] inline uint32_t forwarded_initializer(
    Agent& agent, const VmBufferPools::ForwarderBody& body, uint32_t from) {
    Value target;
    if (!memo_read_for_shape(agent, body.initializer, from, target) ||
        target.tag() != Tag::ECMAScriptFunction) [[unlikely]]
        return 0;
    return target.heap_index();
}

// Notes in the forwarder body of `function`, whose memo holds, the
// additions its initializer's stores make to the objects its constructs
// make, when the stores' memos answer each of them as `carried_addition`
// would from the root shape the memo presizes them with: every store adds
// its key in the next slot of a storage of the root's class, past a key
// absent along the chain or held as plain data by one prototype. Nothing
// is noted otherwise, or after kForwardedAdditionsTries tries under the
// present site memo epoch.
[[gnu::noinline]] void note_forwarded_additions(Agent& agent, VmBufferPools& pools,
                                                uint32_t function) {
    using bytecode::Instruction;
    if (!pools.forwarder_bodies) return;
    VmBufferPools::ForwarderBody& body = pools.forwarder_body(function);
    if (body.function != function || body.epoch != agent.collection_epoch || !body.hands_on) return;
    ForwardedAdditions& kept = body.additions;
    const uint32_t epoch = agent.heap.site_memo_epoch_to_take();
    if (kept.tried_epoch != epoch) {
        kept.tried_epoch = epoch;
        kept.tries = 0;
    }
    if (epoch == 0 || kept.tries >= kForwardedAdditionsTries) return;
    ++kept.tries;
    const ScriptCallMemo& memo = pools.script_calls[function % kScriptCallMemos];
    // The forwarder's memo goes by `construct_from_memo`, as it does while
    // it holds.
    if (memo.parameter_flag == 1 && memo.environment_mode != 0) return;
    const ConstructedRoot& root = memo.constructed;
    const uint32_t from = root.presized.shape;
    if (from == 0) return;
    const uint32_t initializer = forwarded_initializer(agent, body, from);
    if (initializer == 0) return;
    const ScriptCallMemo& held = pools.script_calls[initializer % kScriptCallMemos];
    if (held.function != initializer || held.epoch != agent.collection_epoch || !held.plain ||
        !is_stores_form(held.leaf.form))
        return;
    // The builtin apply the initializer's "apply" reads now.
    const bytecode::LoadedCode& forwarder = agent.executables[memo.executable - 1].loaded.code;
    const uint32_t initializer_backing =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{initializer}]
            .backing_object;
    Value apply;
    if (forwarder.seen_collections != agent.loaded_code_stamp() || initializer_backing == 0 ||
        !memo_read(agent, forwarder.site_memos[body.apply_site], initializer_backing, apply) ||
        !is_builtin_apply(agent, apply))
        return;
    const bytecode::Executable& exe = agent.executables[held.executable - 1];
    const std::vector<bytecode::PropertySiteMemo>& memos = exe.property_site_memos;
    if (byte_length(memos) < held.leaf.site_bytes) return;
    const uint32_t c = uint32_t(uint8_t(root.presized.storage_class)) - 2u;
    if (c >= kColumnClassCount) return;
    const ElementArray* const column = &agent.heap.elements.stored_values(c);
    ForwardedAdditions proof;
    uint32_t shape = from;
    const uint8_t* const code = exe.code_begin();
    const uint32_t stores_end = held.leaf.code_length - kLeafStoresEndLength;
    for (uint32_t at = 0; at < stores_end;) {
        const uint8_t* const piece = code + at;
        uint32_t length = kLeafReplacementLength;
        if (piece[0] == uint8_t(Instruction::GetValueFromIndex))
            length = kLeafStoreLength;
        else if (piece[0] == uint8_t(Instruction::JumpIfIndexNot))
            length = kLeafChosenStoreLength;
        at += length;
        if (length == kLeafReplacementLength) continue;
        const bytecode::PropertySiteMemo& site = memos[stored_site(piece, length)];
        if (proof.count == ForwardedAdditions::kMaxStores ||
            proof.count >= (1u << kColumnShift[c]) || !memo_valid(agent, site) ||
            site.shape != inherited_memo_shape(shape) || site.added == 0 ||
            site.added_slot != proof.count)
            return;
        if (site.kind == bytecode::SiteMemoKind::Absent) {
            if (site.values != column || site.column_shift != kColumnShift[c]) return;
        } else {
            if (site.kind != bytecode::SiteMemoKind::Holder) return;
            const OrdinaryObject& h = memo_holder_record(agent, site);
            if ((h.shape & ~kNonExtensibleBit) != site.holder_shape ||
                memo_storage_slot(site, h.values, "a forwarded addition's holder")->is_empty() ||
                site.values->covered_descriptors_bit(h.values) ||
                uint32_t(site.added_class) - 2u != c)
                return;
            if (proof.held == 0) {
                proof.holder = site.holder;
                proof.holder_shape = site.holder_shape;
                proof.holder_values = site.values;
                proof.holder_shift = site.column_shift;
            } else if (site.holder != proof.holder || site.holder_shape != proof.holder_shape ||
                       site.values != proof.holder_values ||
                       site.column_shift != proof.holder_shift) {
                return;
            }
            proof.holder_slots[proof.held++] = site.slot;
        }
        ++proof.count;
        shape = site.added;
    }
    if (proof.count == 0) return;
    proof.epoch = epoch;
    proof.initializer = initializer;
    proof.executable = held.executable;
    proof.apply = apply;
    proof.from = from;
    proof.to = shape;
    proof.tried_epoch = kept.tried_epoch;
    proof.tries = kept.tries;
    kept = proof;
}

// The holder's tests of `memo_add` for the additions `kept`: the
// prototype they pass keeps its shape, its slots of their keys hold
// values, and its storage has no attributes.
[[gnu::always_inline]] inline bool kept_holder_holds(const Agent& agent,
                                                     const ForwardedAdditions& kept) {
    if (kept.held == 0) return true;
    const OrdinaryObject& h = live_record(agent, kept.holder);
    if ((h.shape & ~kNonExtensibleBit) != kept.holder_shape ||
        kept.holder_values->covered_descriptors_bit(h.values)) [[unlikely]]
        return false;
    for (uint32_t k = 0; k < kept.held; ++k)
        if (column_storage_slot(*kept.holder_values, kept.holder_shift, h.values,
                                kept.holder_slots[k], "a kept addition's holder")
                ->is_empty()) [[unlikely]]
            return false;
    return true;
}

// The construct instruction at `at` of the forwarder `function`, whose
// memo holds, made whole when its body's kept additions hold and every
// test of the path they stand for holds as `construct_from_memo`,
// `forwarded_construct_target` and the stores' construct would find it:
// the object is then made with the additions' final shape and its
// storage holding the values the initializer's code stores (chosen and
// replaced as its pieces choose them), with the charges and the property
// change count of the object made and its additions, and the construct
// ends as the initializer's stores end it. Nothing is changed when it
// answers no switch.
[[gnu::always_inline]] inline SwitchedRegisters construct_by_forwarded_additions(
    Agent& agent, Vm& vm, const RunningCode& running, uint32_t function, uint32_t at,
    uint32_t limit, bool& stale) {
    VmBufferPools& pools = *agent.vm_buffer_pools;
    const ScriptCallMemo& memo = pools.script_calls[function % kScriptCallMemos];
    if (!pools.forwarder_bodies) [[unlikely]]
        return not_switched();
    const VmBufferPools::ForwarderBody& body = pools.forwarder_body(function);
    const ForwardedAdditions& kept = body.additions;
    if (body.function != function || body.epoch != agent.collection_epoch ||
        kept.epoch != agent.heap.site_memo_epoch) [[unlikely]] {
        // A forwarder whose proofs failed under this epoch waits for the
        // next one.
        stale =
            kept.tried_epoch != agent.heap.site_memo_epoch || kept.tries < kForwardedAdditionsTries;
        return not_switched();
    }
    const uint16_t argument_count = bytecode::read_u16(running.code + at + 1);
    const ECMAScriptFunctionRecord& record =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}];
    InlineCallFrame* const slot = pools.frames.data() + pools.frames_in_use;
    if (agent.execution_context_stack.size() >= kMaxExecutionContexts ||
        record.constructor_status != 1 || !slot_fits(pools, vm, slot, memo) || agent.trace ||
        argument_count > kMaxCallArguments) [[unlikely]]
        return not_switched();
    // The prototype as `memo_constructed_this` reads it, with the root the
    // additions began from.
    const ConstructedRoot& root = memo.constructed;
    const uint32_t backing = record.backing_object;
    Value prototype;
    if (backing == 0 ||
        !memo_read(agent, pools.function_key_caches.prototype_memo, backing, prototype) ||
        !prototype.is_object() || root.shape == 0 || !same_object(root.prototype, prototype) ||
        root.presized.shape != kept.from) [[unlikely]]
        return not_switched();
    // The initializer and its "apply" as `forwarded_construct_target`
    // reads them.
    const bytecode::LoadedCode& code = agent.executables[memo.executable - 1].loaded.code;
    const uint32_t initializer = kept.initializer;
    if (code.seen_collections != agent.loaded_code_stamp() ||
        forwarded_initializer(agent, body, kept.from) != initializer) [[unlikely]]
        return not_switched();
    const uint32_t initializer_backing =
        agent.heap.functions.ecmascript.in_line(HeapIndex<ECMAScriptFunctionKind>{initializer})
            .backing_object;
    Value apply;
    if (initializer_backing == 0 ||
        !memo_read(agent, code.site_memos[body.apply_site], initializer_backing, apply) ||
        !apply.bits_equal(kept.apply)) [[unlikely]]
        return not_switched();
    // The initializer's memo of the fill the additions were proven for:
    // its code's pieces store `kept.count` values.
    const ScriptCallMemo& held = pools.script_calls[initializer % kScriptCallMemos];
    if (held.function != initializer || held.epoch != agent.collection_epoch ||
        held.executable != kept.executable || !slot_fits(pools, vm, slot, held) ||
        !kept_holder_holds(agent, kept)) [[unlikely]]
        return not_switched();
    // The tests of the stores' construct.
    const bytecode::Executable& exe = agent.executables[held.executable - 1];
    const uint32_t code_length = held.leaf.code_length;
    const uint32_t reach = 3 + code_length + kLeafBoundMargin;
    if (agent.termination_state != kTerminationRunning || limit < at || limit - at < reach ||
        byte_length(exe.property_site_memos) < held.leaf.site_bytes) [[unlikely]]
        return not_switched();
    // The storage of the root's class, which the additions fill in its
    // first `kept.count` slots (the rest stay empty).
    const uint32_t c = made_whole_storage_class(agent, root.presized);
    uint32_t storage;
    if (c >= kColumnClassCount ||
        !agent.heap.elements.push_vacant_in_room(root.presized.storage_class, storage)) [[unlikely]]
        return not_switched();
    Value* const row = column_storage_slot(agent.heap.elements.stored_values(c), kColumnShift[c],
                                           storage, 0, "a forwarded construct's storage");
    // The values the code stores, in the order of its stores.
    const size_t first = vm.stack.size() - argument_count;
    const Value* const arguments = vm.stack.data() + first;
    const uint8_t* const stores = exe.code_begin();
    const Value* const constants = exe.code->constants.data();
    const uint32_t stores_end = code_length - kLeafStoresEndLength;
    FrameResume resume;
    Value replaced[kMaxReplacedParameters];
    uint32_t count = 0;
    auto parameter = [&](uint32_t p) __attribute__((always_inline)) {
        if (p < kMaxReplacedParameters && ((resume.replaced >> p) & 1u)) [[unlikely]]
            return replaced[p];
        return p < argument_count ? arguments[p] : Value::undefined();
    };
    while (resume.at < stores_end) {
        Value value;
        uint32_t length;
        uint32_t used;
        if (!guarded_piece(agent, stores + resume.at, constants, parameter, resume, replaced, value,
                           length, used))
            continue;
#ifdef KORVA_CHECKED
        if (count == kept.count) panic("a forwarded construct stores past its kept additions");
#endif
        row[count++] = value;
        resume.at += length;
        resume.used += used;
    }
    return end_construct_made_whole(agent, vm, running, kept.to, storage,
                                    uint32_t(root.presized.charge), kept.count, first, at, limit,
                                    resume.used + kLeafStoresEndLength);
}

// A forwarded construct whose forwarder keeps no additions under the
// present epochs: they are proven from the memos as the earlier
// constructs left them, and this one goes by `construct_in_place`.
[[gnu::noinline]] SwitchedRegisters forwarded_construct_noting_additions(
    Agent& agent, Vm& vm, RunningCode& running, uint32_t function, uint32_t ip, uint32_t limit) {
    note_forwarded_additions(agent, *agent.vm_buffer_pools, function);
    return construct_in_place(agent, vm, running, function, ip, limit);
}

}  // namespace

// Built as hot code: the compiler otherwise leaves the push of the
// object's record as a call.
[[gnu::hot]] KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters forwarded_construct_in_place(
    Agent& agent, Vm& vm, RunningCode& running, uint32_t function, uint32_t ip, uint32_t limit) {
    bool stale = false;
    const SwitchedRegisters made =
        construct_by_forwarded_additions(agent, vm, running, function, ip, limit, stale);
    if (is_switched(made)) [[likely]]
        return made;
    if (stale) [[unlikely]]
        return forwarded_construct_noting_additions(agent, vm, running, function, ip, limit);
    return construct_in_place(agent, vm, running, function, ip, limit);
}

}  // namespace korva
