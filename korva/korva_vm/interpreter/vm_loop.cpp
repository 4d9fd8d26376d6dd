// The dispatch loop. The loop keeps `ip`, `limit` and the fetch bound in
// locals and writes `ip` back into the record before anything outside the
// loop can see it (out-of-line instructions, polls, collections, exits).
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__i386__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/known_builtin_calls.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_instruction_forms.h"
#include "korva/korva_vm/interpreter/vm_instanceof_memo.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_iteration_quick.h"
#include "korva/korva_vm/interpreter/vm_calls_construct.h"
#include "korva/korva_vm/interpreter/vm_double_arithmetic.h"
#include "korva/korva_vm/interpreter/vm_forwarded_calls.h"
#include "korva/korva_vm/interpreter/vm_plain_calls.h"
#include "korva/korva_vm/interpreter/vm_plain_returns.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/primitive_operators.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/env/binding_site.h"
#include "korva/korva_vm/env/function_call.h"

namespace korva {

using bytecode::Instruction;

namespace {

constexpr int64_t kMaxSafe = kMaxSafeInteger;
// The key "length", for the placeholder reference of in-loop accessor calls.
constexpr Value kLengthKey = Value::inline_payload(Tag::SmallString, 0xFF6874676E656CULL);

[[noreturn]] void invalid_instruction() {
    panic("Invalid bytecode instruction");
}

// The key "name".
constexpr Value kNameKey = Value::inline_payload(Tag::SmallString, 0xFFFFFF656D616EULL);

ExecutionResult thrown(Value value) {
    return ExecutionResult{ExecutionResultKind::Throw, value, nullptr};
}

// The writes of the result and reference registers. An emplace and the
// copy of an empty optional store the value and the flag without testing the
// flag first, as the plain assignment and reset() do. The address sanitizer
// gives each such temporary a guarded slot of the loop's native frame, so
// that build writes the registers the plain way.
#if defined(__SANITIZE_ADDRESS__)
[[gnu::always_inline]] inline void put_result(Vm& vm, Value v) {
    vm.result = v;
}
[[gnu::always_inline]] inline void drop_result(Vm& vm) {
    vm.result.reset();
}
[[gnu::always_inline]] inline void empty_reference(Vm& vm) {
    vm.reference.reset();
}
#else
static_assert(std::is_trivially_copy_assignable_v<std::optional<Value>> &&
              std::is_trivially_copy_assignable_v<std::optional<Reference>>);
[[gnu::always_inline]] inline void put_result(Vm& vm, Value v) {
    vm.result.emplace(v);
}
[[gnu::always_inline]] inline void drop_result(Vm& vm) {
    vm.result = std::optional<Value>();
}
[[gnu::always_inline]] inline void empty_reference(Vm& vm) {
    vm.reference = std::optional<Reference>();
}
#endif

// The frame the loop runs: the Executable's code and tables, and the
// locals the handlers share.
struct Frame : RunningCode {
    Frame(Agent& a, Vm& v, uint32_t executable) : agent(a), vm(v) { handle = executable; }
    Agent& agent;
    Vm& vm;
    bool trace = false;

    uint32_t cache(uint32_t i) const {
        if (i >= cache_count) panic("index out of bounds: the lookup cache table of an Executable");
        return caches[i];
    }
    // The binding site `i` of the running Executable, from the table the
    // code was loaded with; a site past the table never hits.
    BindingSitePart site(uint32_t i) const {
        if (i >= binding_site_count) return BindingSitePart{0, kSiteNotCacheable, 0};
        const bytecode::BindingSiteCache& s = binding_sites[i];
        return BindingSitePart{s.slot, uint16_t(s.kind), uint16_t(s.property_index)};
    }
    // The key of the identifier of site `i`, which `site(i)` has found in
    // the table. Each site serves the one identifier its instructions name
    // (their first operand), and the collector rewrites both alike, so the
    // key read here is the key of that constant without its conversion.
    BindingKey site_key(uint32_t i) const {
        BindingKey key;
        std::memcpy(key.bytes, binding_sites[i].name, sizeof key.bytes);
        return key;
    }

    void load() { load_running_code(agent, *this); }
    // The memo of cache site `i` (one per cache).
    bytecode::PropertySiteMemo& site_memo(uint32_t i) {
        if (i >= cache_count) panic("index out of bounds: the lookup cache table of an Executable");
        return site_memos[i];
    }
    // The site reads below take the loop's own `agent`, which hides the
    // member: the member is a second copy of the pointer that the loop,
    // which cannot tell the two apart, would load from the frame and on
    // 32-bit x86 spill to another slot of it on every hit.
    //
    // A cached read of an ordinary object at cache site `site`: through the
    // site's memo first; the site's cache is read only when the memo misses.
    [[gnu::always_inline]] bool ordinary_site_read(Agent& agent, uint32_t object, uint32_t site,
                                                   Value& out) {
        bytecode::PropertySiteMemo& memo = site_memo(site);
        return memo_read(agent, memo, object, out) ||
               cached_ordinary_read_noting(agent, object, caches[site], memo, out);
    }
    // A cached write of an ordinary object at cache site `site`, of the key
    // constant `key`: through the site's memo first (the cache and the key
    // are read only when it misses); false when nothing was written (a
    // setter, a miss, a refused addition).
    [[gnu::always_inline]] bool ordinary_site_write(uint32_t object, uint32_t site, uint32_t key,
                                                    Value value) {
        bytecode::PropertySiteMemo& memo = site_memo(site);
        return memo_write(agent, memo, object, value) ||
               cached_site_write(agent, object, caches[site], constant(key), value, memo);
    }
    // A cached read at cache site `site`, of the key constant `key`, of a
    // receiver that is no ordinary object: an array's "length" (an own data
    // property whatever the array's prototype), and the named properties
    // of an array, of an arguments object, of a function with a backing
    // object, of a builtin function, a keyed collection and a RegExp
    // through the site's memo; the rest as `cached_read_of_value` answers.
    [[gnu::always_inline]] bool value_site_read(Agent& agent, Value receiver, uint32_t site,
                                                uint32_t cache, Value key, Value& out) {
        switch (receiver.tag()) {
            case Tag::Array:
                if (key.bits_equal(kLengthKey)) {
                    // Read in line, where the checked read is a call
                    // (32-bit x86): a held array's row lies in the columns
                    // (see held_elements).
                    out = Value::integer(
                        agent.heap.arrays.held_elements(ArrayIndex{receiver.heap_index()}).len);
                    return true;
                }
                if (plain_named_key(key)) {
                    // Properties added to an array live in its backing
                    // object, found as the length above.
                    const ArrayIndex array{receiver.heap_index()};
                    uint32_t backing;
                    if (!agent.heap.arrays.find_backing_object(array, backing)) [[unlikely]]
                        backing = agent.heap.arrays.backing_object(array);
                    return backing == 0
                               ? array_site_read(agent, receiver, cache, site_memos[site], out)
                               : ordinary_site_read(agent, backing, site, out);
                }
                break;
            case Tag::Arguments:
                // An arguments object keeps its indexes itself; its other
                // properties are those of its ordinary record.
                if (plain_named_key(key))
                    return ordinary_site_read(agent, receiver.heap_index(), site, out);
                break;
            case Tag::ECMAScriptFunction:
                // A function answers its "length" and "name" itself; a key
                // of eight bytes or more ("prototype") is neither. Its
                // backing object is read off its record in place.
                if ((plain_named_key(key) && !key.bits_equal(kNameKey)) || key.tag() == Tag::String)
                    if (const uint32_t backing =
                            agent.heap.functions.ecmascript
                                .in_line(HeapIndex<ECMAScriptFunctionKind>{receiver.heap_index()})
                                .backing_object)
                        return ordinary_site_read(agent, backing, site, out);
                break;
            case Tag::String:
            case Tag::SmallString:
                if (key.bits_equal(kLengthKey)) {
                    out = Value::integer(string_utf16_len(agent, receiver));
                    return true;
                }
                return string_site_read(agent, receiver, key, cache, site_memos[site], out);
            case Tag::BuiltinFunction:
            case Tag::BuiltinConstructorFunction:
                // As a script function, a builtin answers its "length" and
                // "name" itself until it has a backing object.
                if ((plain_named_key(key) && !key.bits_equal(kNameKey)) || key.tag() == Tag::String)
                    return kind_site_read(agent, receiver, cache, site_memos[site], out);
                break;
            case Tag::RegExp:
            case Tag::Map:
            case Tag::Set:
            case Tag::WeakMap:
            case Tag::WeakSet:
                // "lastIndex" is no plain key.
                if (plain_named_key(key))
                    return kind_site_read(agent, receiver, cache, site_memos[site], out);
                break;
            default:
                break;
        }
        return cached_read_of_value(agent, receiver, key, cache, out);
    }
    void reload_after_collection() {
        if (agent.loaded_code_stamp() != seen_collections) load();
    }
    uint32_t fetch_bound(uint32_t limit) const { return trace ? 0 : std::min(limit, length); }
    uint32_t code_end() const { return length >= 8 ? length - 8 : 0; }

    // The value stack and the result register through the loop's own `vm`,
    // which hides the member for the same reason as `agent` above: the
    // handlers that read the result and push it (Load) would otherwise
    // load both copies of the pointer.
    Value& slot(Vm& vm, uint32_t i) {
        if (i >= vm.stack.size()) panic("interpreter: index slot past the value stack");
        return vm.stack[i];
    }
    Value constant(uint32_t i) const {
        if (i >= constant_count) panic("interpreter: constant index past the constant table");
        return constants[i];
    }
    Value take_result(Vm& vm, const char* message = "Expected result value to not be empty") {
        if (!vm.result) panic(message);
        Value v = *vm.result;
        drop_result(vm);
        return v;
    }
    Value read_result(const Vm& vm) const {
        if (!vm.result) panic("Expected result value to not be empty");
        return *vm.result;
    }
    Value pop(Vm& vm) {
        if (vm.stack.empty()) panic("Trying to pop from empty stack");
        Value v = vm.stack.back();
        vm.stack.pop_back();
        return v;
    }
};

// The frame reload after the running code changed: the budget left
// before the switch carries over to `vm.ip` in the new code. The frame
// entry reads the callee's code, and a restored caller keeps the code it
// had read; either is read again after a collection.
[[gnu::always_inline]] inline void reload_switched_frame(Frame& f, const Vm& vm, uint32_t carried,
                                                         uint32_t& ip, uint32_t& limit,
                                                         uint32_t& bound) {
    f.reload_after_collection();
    ip = vm.ip;
    limit = checked_offset(ip, carried);
    bound = f.fetch_bound(limit);
}

// A collection with the Vm parked, so that the collector sees its values.
void collect_parked(Agent& agent, Vm& vm) {
    park_vm(agent, vm);
    agent.collect_garbage(agent);
    unpark_vm(agent, vm);
}

// The safepoint of the loop's registers `ip`, `limit` and `bound`: a
// collection that became due runs, and the fetch bound is set again.
[[gnu::always_inline]] inline void pass_safepoint(Agent& agent, Vm& vm, Frame& f, uint32_t ip,
                                                  uint32_t& limit, uint32_t& bound) {
    if (collection_due(agent)) {
        vm.ip = ip;
        vm.limit = limit;
        collect_parked(agent, vm);
        f.reload_after_collection();
        if (agent.termination_state != kTerminationRunning) limit = checked_offset(ip, 8);
    }
    bound = f.fetch_bound(limit);
}

// A taken jump to `target`: a backward jump charges its distance to the
// budget and passes the safepoint, a forward one refunds it.
[[gnu::always_inline]] inline void take_jump(Agent& agent, Vm& vm, Frame& f, uint32_t target,
                                             uint32_t& ip, uint32_t& limit, uint32_t& bound) {
    const uint32_t next = ip;
    ip = target;
    if (target < next) {
        const uint32_t distance = next - target;
        if (limit < distance) panic("interpreter: work budget underflow");
        limit -= distance;
        pass_safepoint(agent, vm, f, ip, limit, bound);
    } else {
        limit = checked_offset(limit, target - next);
        bound = f.fetch_bound(limit);
    }
}

// The copy of the loop's registers that out-of-line work runs on: the
// loop writes its registers there before such work and reads them back
// after it (see Vm::run). Under the address sanitizer, where each local
// whose address is taken has a guarded slot of the loop's frame, the copy
// is the loop's registers themselves.
#if defined(__SANITIZE_ADDRESS__)
struct ColdRegisters {
    uint32_t& ip;
    uint32_t& limit;
    uint32_t& bound;
};
[[gnu::always_inline]] inline void spill_registers(ColdRegisters&, uint32_t, uint32_t, uint32_t) {}
[[gnu::always_inline]] inline void fill_registers(const ColdRegisters&, uint32_t&, uint32_t&,
                                                  uint32_t&) {}
#else
struct ColdRegisters {
    uint32_t ip;
    uint32_t limit;
    uint32_t bound;
};
[[gnu::always_inline]] inline void spill_registers(ColdRegisters& cold, uint32_t ip, uint32_t limit,
                                                   uint32_t bound) {
    cold.ip = ip;
    cold.limit = limit;
    cold.bound = bound;
}
[[gnu::always_inline]] inline void fill_registers(const ColdRegisters& cold, uint32_t& ip,
                                                  uint32_t& limit, uint32_t& bound) {
    ip = cold.ip;
    limit = cold.limit;
    bound = cold.bound;
}
#endif
// The loop's registers as out-of-line work sees them in the record.
[[gnu::always_inline]] inline void sync_registers(Vm& vm, const ColdRegisters& cold) {
    vm.ip = cold.ip;
    vm.limit = cold.limit;
}

// Two number operands as doubles; false when either is no number.
[[gnu::always_inline]] inline bool number_operands(const Agent& agent, Value l, Value r, double& x,
                                                   double& y) {
    return number_of(agent, l, x) && number_of(agent, r, y);
}

// Whether both operands are Integers (the exact path decides first).
[[gnu::always_inline]] inline bool both_integers(Value l, Value r) {
    return l.tag() == Tag::Integer && r.tag() == Tag::Integer;
}

std::optional<bool> quick_relation(const Agent& agent, Relation relation, Value x, Value y) {
    if (x.tag() == Tag::Integer && y.tag() == Tag::Integer)
        return holds_relation<int64_t>(relation, x.signed_payload(), y.signed_payload());
    if (double l, r; number_operands(agent, x, y, l, r)) return holds_relation(relation, l, r);
    return numeric_relation(agent, relation, x, y);
}

// Whether two values have the same tag and it is no number or BigInt kind
// but Integer: their strict and their loose equality are then the identity
// of their handles (strings compare so in strictly_equal too; Integers by
// their payloads).
[[gnu::always_inline]] inline bool same_kind_without_number(Value x, Value y) {
    return x.tag() == y.tag() && (!x.is_numeric() || x.tag() == Tag::Integer);
}

// Strict equality as the loop decides it: two numbers of which one is no
// Integer (or two BigInts) take the full comparison; for every other pair
// it is the identity of their handles, which strictly_equal answers too.
[[gnu::always_inline]] inline bool loop_strictly_equal(const Agent& agent, Value x, Value y) {
    if (x.is_numeric() && y.is_numeric() && !(x.tag() == Tag::Integer && y.tag() == Tag::Integer))
        return strictly_equal(agent, x, y);
    return x.same_handle(y);
}

// The loop's Vm for one short handler (or one handler's fast path, as the
// in-line return's) in a register it keeps: short of registers, the 32-bit
// loop keeps the reference on its stack and loads it again for each of the
// handler's uses of it.
[[gnu::always_inline]] inline Vm& vm_in_register(Vm& vm) {
    if constexpr (sizeof(void*) < sizeof(uint64_t)) return *opaque_pointer(&vm);
    return vm;
}
// The same for the Agent. A handler's slow path that reads again what its
// fast path read takes it this way too: on 32-bit x86 the fast path then
// keeps no copy of those reads for the slow one.
[[gnu::always_inline]] inline Agent& in_register(Agent& agent) {
    if constexpr (sizeof(void*) < sizeof(uint64_t)) return *opaque_pointer(&agent);
    return agent;
}
// The operand word of the instruction at `at`, for a handler's slow path:
// on 32-bit x86 read again from the code, so that the fast path need not
// keep the handler's copy of it (see KORVA_HANDLER_OPERANDS).
[[gnu::always_inline]] inline uint32_t operands_again(const uint8_t* code, uint32_t at,
                                                      uint32_t word) {
    if constexpr (sizeof(void*) < sizeof(uint64_t))
        return bytecode::read_u32(opaque_pointer(code) + at + 1);
    return word;
}

// The reference `this.p++` and its kin keep for their write: the running
// context's ready this value (which the read has found) with the key `key`.
// On 32-bit x86 out of the loop's code, so that the read's hit path keeps
// no registers for it; in line elsewhere, where the call would cost more
// than the registers.
#if defined(__i386__)
[[gnu::noinline]]
#else
[[gnu::always_inline]] inline
#endif
void keep_this_property_reference(Agent& agent, Vm& vm, Value key) {
    Value receiver;
    (void)recorded_this_value(agent, receiver);
    vm.reference = Reference::property(receiver, PropertyKey{key},
                                       agent.execution_context_stack.back().strict == 1);
}

void trace_line(const char* text, uint32_t target) {
    std::fprintf(stderr, "%s%u\n", text, target);
}

// On a 32-bit machine a 64-bit division is a library call: operands that
// fit 32 bits are divided in one instruction there.
constexpr bool kNarrowDivision = sizeof(void*) < sizeof(uint64_t);

// Whether both operands fit 32 bits signed.
[[gnu::always_inline]] inline bool fit_int32(int64_t a, int64_t b) {
    return a == int64_t(int32_t(a)) && b == int64_t(int32_t(b));
}

// The exact Integer results of a binary operator (opcode 109..120, division
// only for the fused forms); false where the next tier must decide.
[[gnu::always_inline]] inline bool integer_operator(uint8_t op, int64_t a, int64_t b, bool fused,
                                                    int64_t& out) {
    switch (Instruction(op)) {
        case Instruction::ApplyAdditionBinaryOperator:
            out = a + b;
            break;
        case Instruction::ApplySubtractionBinaryOperator:
            out = a - b;
            break;
        case Instruction::ApplyMultiplicationBinaryOperator:
            if (__builtin_mul_overflow(a, b, &out)) return false;
            if (out == 0 && (a < 0 || b < 0)) return false;  // -0
            break;
        case Instruction::ApplyDivisionBinaryOperator:
            if (!fused || b == 0 || (a == 0 && b < 0)) return false;
            if (kNarrowDivision && fit_int32(a, b) && b != -1) {
                // b != -1 keeps -2^31 / b within 32 bits.
                const int32_t x = int32_t(a), y = int32_t(b);
                if (x % y != 0) return false;
                out = x / y;
                break;
            }
            if (a % b != 0) return false;
            out = a / b;
            break;
        case Instruction::ApplyRemainderBinaryOperator:
            if (a < 0 || b < 1) return false;
            if (kNarrowDivision && ((uint64_t(a) | uint64_t(b)) >> 32) == 0) {
                out = uint32_t(a) % uint32_t(b);
                break;
            }
            out = a % b;
            break;
        case Instruction::ApplyShiftLeftBinaryOperator:
            out = int32_t(uint32_t(uint64_t(a)) << (uint64_t(b) & 31));
            return true;
        case Instruction::ApplyShiftRightBinaryOperator:
            out = int32_t(uint32_t(uint64_t(a))) >> (uint64_t(b) & 31);
            return true;
        case Instruction::ApplyShiftRightZeroFillBinaryOperator:
            out = int64_t(uint32_t(uint64_t(a)) >> (uint64_t(b) & 31));
            return true;
        case Instruction::ApplyBitwiseORBinaryOperator:
            out = int32_t(uint32_t(uint64_t(a) | uint64_t(b)));
            return true;
        case Instruction::ApplyBitwiseXORBinaryOperator:
            out = int32_t(uint32_t(uint64_t(a) ^ uint64_t(b)));
            return true;
        case Instruction::ApplyBitwiseAndBinaryOperator:
            out = int32_t(uint32_t(uint64_t(a) & uint64_t(b)));
            return true;
        default:
            return false;
    }
    return out <= kMaxSafe && out >= -kMaxSafe;
}

// The arithmetic of + - * / in doubles on two numbers, the shifts and
// bitwise operators on the 32-bit integers of two numbers, else the number
// and primitive attempt.
[[gnu::noinline]] std::optional<Value> number_arithmetic(Agent& agent, uint8_t op, Value l,
                                                         Value r) {
    double x, y;
    if (op >= kOpAdd && op <= kOpDivide && number_operands(agent, l, r, x, y))
        return Number::from_f64(agent, double_arithmetic(op, x, y));
    if (op >= kOpShiftLeft && op <= kOpBitwiseAnd && l.is_number() && r.is_number()) {
        int64_t out = 0;
        if (!integer_operator(op, int64_t(Number::to_uint32(agent, l)),
                              int64_t(Number::to_uint32(agent, r)), false, out))
            panic("number_arithmetic: a shift or bitwise operator without an Integer result");
        return Value::integer(out);
    }
    return try_number_binary_operator(agent, op, l, r);
}

// StepIndex on its counter slot (++i, i--, as the operand word says): the
// slot steps and the result register gets the old or the new Integer; false
// where the general path must decide (no such slot, no Integer, past the
// safe range), with nothing changed.
[[gnu::always_inline]] inline bool step_index(Vm& vm, uint16_t word) {
    const uint32_t index = word & bytecode::kStepSlotMask;
    if (index >= vm.stack.size()) return false;
    Value& counter = vm.stack[index];
    if (counter.tag() != Tag::Integer) return false;
    const int64_t old = counter.signed_payload();
    const int64_t n = old + ((word & bytecode::kStepDecrement) ? -1 : 1);
    if (n > kMaxSafe || n < -kMaxSafe) return false;
    counter = Value::integer(n);
    put_result(vm, Value::integer((word & bytecode::kStepResultOld) ? old : n));
    return true;
}

// On a 32-bit word a value is two registers and its payload a shift
// across both, so the Integer runs and the stepped keys there work on
// the values' words themselves: a sum or difference of two Integer words
// is the result's word once the tag is set right, a step of one is a sum
// with its word, and a product of two payloads that fit 32 bits is one
// widening multiply. What these cannot settle goes to kind_operator.
constexpr bool kWordArithmetic = sizeof(void*) < sizeof(uint64_t);

// The high half of an Integer's word (its payload's bits 24..55).
[[gnu::always_inline]] inline int32_t integer_high(uint64_t word) {
    return int32_t(uint32_t(word >> 32));
}
// Whether the Integer word `w` is safe by its high half alone: |high| <
// 2^29 puts the payload within -(2^53 - 2^24) .. 2^53 - 1.
[[maybe_unused, gnu::always_inline]] inline bool safe_by_high_half(uint64_t w) {
    return uint32_t(integer_high(w)) + ((uint32_t(1) << 29) - 1) < (uint32_t(1) << 30) - 1;
}

// A stepped key's new value as the keyed reads below answer it: the
// value on a 32-bit word, else its payload.
using SteppedKey = std::conditional_t<kWordArithmetic, Value, int64_t>;
[[maybe_unused, gnu::always_inline]] inline Value stepped_key_value(Value stepped) {
    return stepped;
}
[[maybe_unused, gnu::always_inline]] inline Value stepped_key_value(int64_t stepped) {
    return Value::integer(stepped);
}

// The key of a keyed read under the key word `word`: with a step in the
// word, the Integer `key` before or after its step, whose new value
// `stepped` gets (the slot is left as it was). False, with nothing
// changed, where the full rules must decide.
template <class Stepped>
[[gnu::always_inline]] inline bool step_read_key(Value& key, uint16_t word, Stepped& stepped) {
    if (bytecode::key_word_steps(word)) {
        if (key.tag() != Tag::Integer) return false;
        if constexpr (std::is_same_v<Stepped, Value>) {
            // A step of an Integer's word by 2^8 steps its payload by one;
            // its high half alone shows most steps safe.
            stepped = Value::from_word(
                key.word + ((word & bytecode::kStepDecrement) ? ~uint64_t(0xFF) : uint64_t(0x100)));
            if (!safe_by_high_half(stepped.word)) [[unlikely]] {
                const int64_t n = stepped.signed_payload();
                if (n > kMaxSafe || n < -kMaxSafe) return false;
            }
            if (!(word & bytecode::kStepResultOld)) key = stepped;
        } else {
            const int64_t old = key.signed_payload();
            stepped = old + ((word & bytecode::kStepDecrement) ? -1 : 1);
            if (stepped > kMaxSafe || stepped < -kMaxSafe) return false;
            key = Value::integer((word & bytecode::kStepResultOld) ? old : stepped);
        }
    }
    return true;
}

// The element of `receiver` under `key`, the value of the key word
// `word`'s slot, read without script over an array's stored elements and
// the other fast reads; with a step in the key word, under the key's
// Integer before or after its step (see step_read_key). False, with
// nothing changed, where the full rules must decide. The step is written
// out here rather than called: the loop's handlers take this form, and
// through the call GCC allocates the whole loop's registers otherwise.
template <class Stepped>
[[gnu::always_inline]] inline bool keyed_read_of_slots(Agent& agent, Value receiver, Value key,
                                                       uint16_t word, Value& out,
                                                       Stepped& stepped) {
    if (bytecode::key_word_steps(word)) {
        if (key.tag() != Tag::Integer) return false;
        if constexpr (std::is_same_v<Stepped, Value>) {
            // A step of an Integer's word by 2^8 steps its payload by one;
            // its high half alone shows most steps safe.
            stepped = Value::from_word(
                key.word + ((word & bytecode::kStepDecrement) ? ~uint64_t(0xFF) : uint64_t(0x100)));
            if (!safe_by_high_half(stepped.word)) [[unlikely]] {
                const int64_t n = stepped.signed_payload();
                if (n > kMaxSafe || n < -kMaxSafe) return false;
            }
            if (!(word & bytecode::kStepResultOld)) key = stepped;
        } else {
            const int64_t old = key.signed_payload();
            stepped = old + ((word & bytecode::kStepDecrement) ? -1 : 1);
            if (stepped > kMaxSafe || stepped < -kMaxSafe) return false;
            key = Value::integer((word & bytecode::kStepResultOld) ? old : stepped);
        }
    }
    return dense_element_read(agent, receiver, key, out) ||
           keyed_fast_read_general(agent, receiver, key, out);
}

// The read above of the receiver in slot `object` under the key word
// `word`'s slot; false also where a slot lies past the value stack.
[[gnu::always_inline]] inline bool keyed_slot_read(Agent& agent, Vm& vm, uint16_t object,
                                                   uint16_t word, Value& out, SteppedKey& stepped) {
    const size_t n = vm.stack.size();
    const uint32_t index = word & bytecode::kStepSlotMask;
    if (object >= n || index >= n) return false;
    return keyed_read_of_slots(agent, vm.stack[object], vm.stack[index], word, out, stepped);
}

// Where a run ends: the instruction it stopped at and the work budget's
// limit (which its jumps move).
struct RunEnd {
    uint32_t ip;
    uint32_t limit;
};
// The same as one word, the form the runs on doubles answer in: 32-bit x86
// returns a word in two registers but a record through memory, whose
// address the callee then keeps in a register all along.
using RunEndWord = uint64_t;
[[gnu::always_inline]] inline RunEndWord run_end_word(uint32_t ip, uint32_t limit) {
    return RunEndWord(limit) << 32 | ip;
}
[[gnu::always_inline]] inline RunEnd run_end_of(RunEndWord w) {
    return RunEnd{uint32_t(w), uint32_t(w >> 32)};
}

// The stored elements of the arrays a run (on Integers or on doubles)
// reads and writes, found once per run: nothing in a run moves or resizes
// an array's storage.
// On a 32-bit word a run bounds only the keys whose word's high half is
// 0, the Integers below 2^24, by the low half alone (one register); the
// others go to the general paths. The limit there is the low half of the
// key one past the stored elements, or all ones where 2^24 or more lie
// there (every such key is below the count then).
constexpr bool kRunSmallKeys = sizeof(uintptr_t) < sizeof(uint64_t);
using RunKeyLimit = std::conditional_t<kRunSmallKeys, uint32_t, uint64_t>;
constexpr uint64_t kRunSmallKeyCount = uint64_t(1) << 24;
struct RunArrayMemo {
    uintptr_t array;  // the array's key (run_array_key); 0 for none
    Value* base;
    RunKeyLimit key_limit;  // the word of the Integer key one past the stored elements
    bool plain;             // no element attributes: stores go in directly
};

// What tells one array from another in a run's memos: its value's bits,
// or on a 32-bit word its heap index alone (the tag is checked first),
// one register.
[[gnu::always_inline]] inline uintptr_t run_array_key(Value array) {
    if constexpr (sizeof(uintptr_t) < sizeof(uint64_t))
        return array.heap_index();
    else
        return array.word;
}

// How an array goes to RunArrays::remember: on a 32-bit word its heap
// index, which is its key too, in one register; else its value.
[[gnu::always_inline]] inline auto run_array_name(Value array) {
    if constexpr (sizeof(uintptr_t) < sizeof(uint64_t))
        return array.heap_index();
    else
        return array;
}

// The last two arrays a run found, the older one replaced first, and
// `kSpares` (0 or 2) more: the last two that the first two gave up, which
// `remember` tests before it looks an array up, so that a loop over four
// arrays looks each storage up once per run. The runs' own code tests the
// first two only; it has no registers for more.
template <uint32_t kSpares>
struct RunArraysOf {
    static_assert(kSpares == 0 || kSpares == 2);
    RunArrayMemo memos[2 + kSpares];
    // The memo replaced next: bit 0 among the first two and bit 1 among
    // the spares.
    uint32_t next = 0;

    RunArraysOf() {
        memos[0].array = memos[1].array = 0;
        if constexpr (kSpares != 0) memos[2].array = memos[3].array = 0;
    }

    // The memo of an array that neither memo holds, in place of the older
    // one; null where its storage holds no elements to take. Out of the
    // runs' code, whose values then keep their registers. The array comes
    // as run_array_name gives it.
    template <class Name>
    [[gnu::noinline]] RunArrayMemo* remember(Agent& agent, Name array) {
        uint32_t index;
        uintptr_t key;
        if constexpr (std::is_same_v<Name, Value>) {
            index = array.heap_index();
            key = run_array_key(array);
        } else {
            index = key = array;
        }
        if constexpr (kSpares != 0) {
            // A spare's array takes the place of the first two's older
            // one, which becomes that spare.
            for (uint32_t m = 2; m < 2 + kSpares; ++m) {
                if (memos[m].array == key) {
                    RunArrayMemo* memo = &memos[next & 1];
                    std::swap(*memo, memos[m]);
                    next ^= 1;
                    return memo;
                }
            }
        }
        const ElementsVector& elements = agent.heap.arrays.held_elements(ArrayIndex{index});
        Value* base;
        size_t count;
        if (!agent.heap.elements.element_span(elements, base, count)) return nullptr;
        const bool plain = !agent.heap.elements.has_element_attributes(elements);
        RunArrayMemo* memo;
        if constexpr (kSpares != 0) {
            // The older of the first two takes the older spare's place.
            memo = &memos[next & 1];
            memos[2 + (next >> 1)] = *memo;
            next ^= 3;
        } else {
            memo = &memos[next];
            next ^= 1;
        }
        // The count is at most the length, below 2^32.
        RunKeyLimit limit;
        if constexpr (kRunSmallKeys)
            limit = count >= kRunSmallKeyCount ? UINT32_MAX
                                               : uint32_t(Value::integer(int64_t(count)).word);
        else
            limit = Value::integer(int64_t(count)).word;
        *memo = RunArrayMemo{key, base, limit, plain};
        return memo;
    }

    // The slot of element `key` of `object` where the array's storage
    // holds it and it is no hole, as dense_element_read finds it.
    [[gnu::always_inline]] bool element_slot(Agent& agent, Value object, Value key, Value*& slot,
                                             bool& plain) {
        if (object.tag() != Tag::Array || key.tag() != Tag::Integer) return false;
        const uintptr_t array = run_array_key(object);
        RunArrayMemo* memo = &memos[0];
        if (memo->array != array) {
            memo = &memos[1];
            if (memo->array != array) {
                memo = remember(agent, run_array_name(object));
                if (!memo) return false;
            }
        }
        // Integer words order as their payloads, and a negative one's word
        // is past every limit: one unsigned compare bounds the key, whose
        // payload then fits a word. (On a 32-bit word, a key with a high
        // half, 2^24 or more or negative, goes to the general path.)
        size_t index;
        if constexpr (kRunSmallKeys) {
            if (uint32_t(key.word >> 32) != 0 || uint32_t(key.word) >= memo->key_limit)
                return false;
            index = uint32_t(key.word) >> 8;
        } else {
            if (key.word >= memo->key_limit) return false;
            index = size_t(key.word >> 8);
        }
        if (memo->base[index].is_empty()) return false;
        slot = memo->base + index;
        plain = memo->plain;
        return true;
    }
};

// The arrays of a run on Integers.
using RunArrays = RunArraysOf<0>;
// Those of a run on doubles: with spares on a 32-bit word, for the loops
// of a fluid solver over four arrays (its advection and divergence), which
// go round in one run there (see below). At 64 bits the runs' code
// compiled with them ran slower than the lookups they save.
using DoubleRunArrays = RunArraysOf<kRunSmallKeys ? 2 : 0>;

// Whether a run on doubles takes the rest of a loop's element stores: the
// constant stored (`p[i] = 0`) and the array and the counter pushed for a
// key the counter steps to (`x[++c] = ...`), so that such a loop goes
// round in one run instead of starting one each time round (whose memo of
// the arrays' storages starts empty). On 32-bit x86 only: at 64 bits
// they save about as many instructions (1% of navier-stokes'), but the
// run's code laid out anew with them ran it 4-6% slower by the clock.
#if defined(__i386__)
#define KORVA_RUN_TAKES_STORES 1
#else
#define KORVA_RUN_TAKES_STORES 0
#endif

// Whether a run on doubles takes the branches of a loop body that clamps
// its values and truncates them to integers (`if (x < 0.5) x = 0.5; else
// if (x > w) x = w; i = x | 0;`): a slot compared with a constant or a
// second slot, the jump past the else branch, and `|` on doubles in the
// 32-bit range, so that such a loop goes round in one run. On 32-bit x86
// only, where each run started anew costs the most (see above).
#if defined(__i386__)
#define KORVA_RUN_TAKES_BRANCHES 1
#else
#define KORVA_RUN_TAKES_BRANCHES 0
#endif
// The operator kind (the top four bits of an operator word) of `|`.
[[maybe_unused]] constexpr uint8_t kRunBitwiseOr = kOpBitwiseOr - kOpAdd;

// The steps a run on doubles (see below) takes, one for each instruction
// it takes or a group that one handler serves; End for the others.
enum class RunStep : uint8_t {
    End,
    Add,
    Subtract,
    Multiply,
    Divide,
    Operator,
    OperatorAndMove,
    Load,
    LoadFromIndex,
    LoadFromIndexGetFromIndex,
    LoadFromIndexLoadFromIndex,
    PutValueToIndex,
    PutValueWithExpressionKeyKeepValue,
    GetValueFromIndex,
    StepIndex,
    GetValueWithExpressionKey,
    GetIndexValueWithIndexKey,
    OperatorToElement,
    CachedProperty,
    ThisProperty,
    StepCounter,
    BindingRead,
    RelationJump,
    LoadConstant,
    CountedJump,
#if KORVA_RUN_TAKES_STORES
    StoreConstant,
#endif
#if KORVA_RUN_TAKES_BRANCHES
    IndexRelationJump,
    Jump,
    OperatorToIndexWithConstant,
#endif
    Count,
};

constexpr RunStep run_step(Instruction op) {
    if (is_relation_jump(uint8_t(op))) return RunStep::RelationJump;
    if (is_counted_jump(uint8_t(op))) return RunStep::CountedJump;
#if KORVA_RUN_TAKES_BRANCHES
    if (is_index_relation_jump(uint8_t(op))) return RunStep::IndexRelationJump;
#endif
    switch (op) {
        case Instruction::ApplyAdditionBinaryOperator:
            return RunStep::Add;
        case Instruction::ApplySubtractionBinaryOperator:
            return RunStep::Subtract;
        case Instruction::ApplyMultiplicationBinaryOperator:
            return RunStep::Multiply;
        case Instruction::ApplyDivisionBinaryOperator:
            return RunStep::Divide;
#if KORVA_RUN_TAKES_BRANCHES
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
            return RunStep::OperatorToIndexWithConstant;
#else
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
#endif
        case Instruction::ApplyBinaryOperatorWithConstant:
        case Instruction::ApplyBinaryOperatorToIndexWithResult:
        case Instruction::ApplyBinaryOperatorToIndexWithIndex:
            return RunStep::Operator;
        case Instruction::ApplyBinaryOperatorAndMove:
            return RunStep::OperatorAndMove;
        case Instruction::Load:
            return RunStep::Load;
        case Instruction::LoadFromIndex:
            return RunStep::LoadFromIndex;
        case Instruction::LoadFromIndexGetFromIndex:
            return RunStep::LoadFromIndexGetFromIndex;
        case Instruction::LoadFromIndexLoadFromIndex:
            return RunStep::LoadFromIndexLoadFromIndex;
        case Instruction::PutValueToIndex:
            return RunStep::PutValueToIndex;
        case Instruction::PutValueWithExpressionKey:
        case Instruction::PutValueWithExpressionKeyKeepValue:
            return RunStep::PutValueWithExpressionKeyKeepValue;
        case Instruction::GetValueFromIndex:
            return RunStep::GetValueFromIndex;
        case Instruction::StepIndex:
            return RunStep::StepIndex;
        case Instruction::GetValueWithExpressionKey:
            return RunStep::GetValueWithExpressionKey;
        case Instruction::GetIndexValueWithIndexKey:
            return RunStep::GetIndexValueWithIndexKey;
        case Instruction::ApplyBinaryOperatorToElementWithConstant:
            return RunStep::OperatorToElement;
        case Instruction::GetThisPropertyWithCache:
        case Instruction::LoadThisPropertyWithCache:
            return RunStep::ThisProperty;
        case Instruction::GetIndexPropertyWithCache:
        case Instruction::LoadIndexPropertyWithCache:
            return RunStep::CachedProperty;
        case Instruction::IncrementIndex:
        case Instruction::DecrementIndex:
            return RunStep::StepCounter;
        case Instruction::GetBindingAtSite:
        case Instruction::GetGlobalAtSite:
        case Instruction::LoadBindingAtSite:
            return RunStep::BindingRead;
        case Instruction::LoadConstant:
            return RunStep::LoadConstant;
#if KORVA_RUN_TAKES_STORES
        case Instruction::StoreConstant:
            return RunStep::StoreConstant;
#endif
#if KORVA_RUN_TAKES_BRANCHES
        case Instruction::Jump:
            return RunStep::Jump;
#endif
        default:
            return RunStep::End;
    }
}

// The step of each opcode, so that a run decodes an instruction with one
// load.
template <typename Step>
constexpr std::array<Step, 256> step_table(Step (*step_of)(Instruction)) {
    std::array<Step, 256> steps{};
    for (uint32_t op = 0; op < 256; ++op) steps[op] = step_of(Instruction(uint8_t(op)));
    return steps;
}

constexpr std::array<RunStep, 256> kRunSteps = step_table(run_step);

// Whether a run on doubles takes the instruction `op`.
[[gnu::always_inline]] inline bool continues_run(uint8_t op) {
    return kRunSteps[op] != RunStep::End;
}

// A keyed read of a run on doubles, as keyed_fast_read: an array's stored
// element through the run's memo of its storage (`arrays`), the rest by
// the general read. On a 32-bit word an element comes back in the run's
// registers, and only the general read answers through memory: a value
// whose address an out-of-line call takes lives in the native frame, so
// every element read would write its two halves there and read them back.
template <class Arrays>
[[gnu::always_inline]] inline bool run_keyed_read(Agent& agent, Arrays& arrays, Value receiver,
                                                  Value key, Value& out) {
    Value* slot;
    bool plain;
    if (arrays.element_slot(agent, receiver, key, slot, plain)) [[likely]] {
        out = *slot;
        return true;
    }
    if constexpr (!kWordArithmetic) return keyed_fast_read_general(agent, receiver, key, out);
    Value general;
    if (!keyed_fast_read_general(agent, receiver, key, general)) return false;
    out = general;
    return true;
}
// keyed_read_of_slots with the read above.
template <class Stepped, class Arrays>
[[gnu::always_inline]] inline bool run_keyed_read_of_slots(Agent& agent, Arrays& arrays,
                                                           Value receiver, Value key, uint16_t word,
                                                           Value& out, Stepped& stepped) {
    return step_read_key(key, word, stepped) && run_keyed_read(agent, arrays, receiver, key, out);
}

// The read of `x[++c]` on a 32-bit word, `counter` the slot of the key:
// the slot takes the stepped word before the element is read, so that
// the caller keeps neither the key's nor the stepped word's halves across
// the read (four registers, which a run lacks on i386: each half went to
// the native frame and back). A run passes its memo of the arrays'
// storages (`arrays`). A read that fails puts the counter back as it lay,
// and the loop then runs the instruction on it.
template <class Arrays = RunArrays>
[[maybe_unused, gnu::always_inline]] inline bool run_stepped_read(Agent& agent, Value receiver,
                                                                  Value& counter, uint16_t word,
                                                                  Value& out,
                                                                  Arrays* arrays = nullptr) {
    if constexpr (kRunSmallKeys) {
        // A counter below 2^24 that stays there and at 0 or above (a step
        // up from below 2^24 - 1, down from 1 or more): stepped on its low
        // half alone, the key's one register, and written back once the
        // read is done (its high half stays 0). The rest goes on below.
        const uint32_t low = uint32_t(counter.word);
        if (arrays && uint32_t(counter.word >> 32) == 0 && uint8_t(low) == uint8_t(Tag::Integer) &&
            ((word & bytecode::kStepDecrement) ? low >= 0x108u : low < 0xFFFFFF08u)) {
            const uint32_t stepped = low + ((word & bytecode::kStepDecrement) ? -0x100u : 0x100u);
            Value* slot;
            bool plain;
            if (arrays->element_slot(
                    agent, receiver,
                    Value::from_word((word & bytecode::kStepResultOld) ? low : stepped), slot,
                    plain)) [[likely]] {
                counter = Value::from_word(stepped);
                out = *slot;
                return true;
            }
        }
    }
    const Value key = counter;
    if (key.tag() != Tag::Integer) return false;
    const uint64_t step = (word & bytecode::kStepDecrement) ? ~uint64_t(0xFF) : uint64_t(0x100);
    const Value stepped = Value::from_word(key.word + step);
    if (!safe_by_high_half(stepped.word)) [[unlikely]] {
        const int64_t n = stepped.signed_payload();
        if (n > kMaxSafe || n < -kMaxSafe) return false;
    }
    counter = stepped;
    // A step keeps the word's tag byte: the key read is an Integer.
    const Value read_key = (word & bytecode::kStepResultOld) ? key : stepped;
    ElementsVector* elements;
    Value* slot;
    bool plain;
    if (arrays ? arrays->element_slot(agent, receiver, read_key, slot, plain)
               : receiver.tag() == Tag::Array &&
                     array_element_slot32(agent, receiver, read_key, elements, slot) &&
                     !slot->is_empty()) [[likely]] {
        out = *slot;
        return true;
    }
    Value general;
    if (keyed_fast_read_general(agent, receiver, read_key, general)) {
        out = general;
        return true;
    }
    counter = key;
    return false;
}

// A run of + - * / on doubles, from the instruction at `ip` on, within the
// fetch bound of the work budget's `limit`. Steps that feed each other through the result register
// or through one value-stack entry keep their values as doubles, and only what the run leaves
// becomes number values: the result register and at most one stack entry (the held one, whose slot
// is stale until the run ends). Between the arithmetic the run also takes the steps that move its
// operands and results without script or collection: slot loads and stores (a stored value is boxed
// there), counter steps and keyed element reads on their fast paths, and element stores whose value
// is read over an array's stored elements (the stored value is boxed there, once), closure
// variables read through their binding sites, and the compares of numbers that jump, so that a loop
// whose body is such a run goes round inside it. Nothing can see a skipped value: no safepoint
// falls inside a run. A jump moves the work budget's `limit` as the loop's jump does, and a
// backward one where a collection is due (that is, a safepoint would collect) ends the run there. A
// step that the run cannot take ends it before anything has changed, and the loop runs that
// instruction on the values the run left. Answers `ip` past the run and the limit, or ip 0 when the
// first instruction's operands are no numbers (nothing has changed then). Kept out of the loop:
// inlined, its operand reads cost the loop's other handlers their registers. The run's double
// results push their heap numbers in line, but not on 32-bit x86: there the run has too few
// registers, and the pushes laid out in it cost more than the calls they save.
#if defined(__i386__)
constexpr bool kRunBoxesInLine = false;
#else
constexpr bool kRunBoxesInLine = true;
#endif
[[gnu::noinline]] RunEndWord arithmetic_run(Agent& agent, Vm& vm, Frame& f, const uint32_t start,
                                            uint32_t limit) {
    const uint32_t bound = f.fetch_bound(limit);
    // The value stack's frame part, which the run keeps in its own
    // variables and writes back where it ends: its base, its size (which
    // only the run's pushes and pops change) and its capacity. Nothing in
    // a run grows the buffer: a push with no room left ends the run before
    // it. (On i386 the stack's record is reached through `vm`, a reload a
    // step; the top written through it on every push and pop chained each
    // step to the last through memory.)
    Value* const stack = vm.stack.data();
    size_t depth = vm.stack.size();
    const size_t room = vm.stack.capacity();
    // The result register as a double (`result_double`), else as it is.
    bool result_double = false;
    double d = 0;
    // The held stack entry: 1 + its position, 0 for none.
    size_t held = 0;
    double held_value = 0;
    DoubleRunArrays arrays;
    // The code does not move within a run (nothing in it collects), so the
    // run walks it by pointer: one register for the position, and the
    // bound is compared where it lies.
    if (start + 9 > bound) return run_end_word(0, limit);
    const uint8_t* const first = f.code + start;
    // The last position a step may start at, which the jumps move with the
    // fetch bound (the code's length or the limit: a run never starts in
    // the trace mode).
    const uint8_t* last = f.code + (bound - 9);
    const uint8_t* pc = first;
    // Whether a jump was taken: a run that went round its loop may stop
    // where it started.
    bool jumped = false;
    auto top_number = [&](double& out) __attribute__((always_inline)) {
        if (depth == 0) return false;
        if (held == depth) {
            out = held_value;
            return true;
        }
        return number_of(agent, stack[depth - 1], out);
    };
    auto result_number = [&](double& out) __attribute__((always_inline)) {
        if (result_double) {
            out = d;
            return true;
        }
        return vm.result && number_of(agent, *vm.result, out);
    };
    auto slot_number = [&](uint32_t index, double& out) __attribute__((always_inline)) {
        if (index >= depth) return false;
        if (held == size_t(index) + 1) {
            out = held_value;
            return true;
        }
        return number_of(agent, stack[index], out);
    };
    auto plain_slot = [&](uint32_t index) __attribute__((always_inline)) {
        return index < depth && held != size_t(index) + 1;
    };
    auto pop = [&]() __attribute__((always_inline)) {
        if (held == depth) held = 0;
        --depth;
    };
    auto push_double = [&](double value) __attribute__((always_inline)) {
        if (held != 0) stack[held - 1] = Number::from_f64<kRunBoxesInLine>(agent, held_value);
        stack[depth] = Value::undefined();
        held = ++depth;
        held_value = value;
    };
    auto push_value = [&](Value v) __attribute__((always_inline)) {
        stack[depth++] = v;
    };
    // Whether `n` more values fit above the top.
    auto has_room = [&](size_t n) __attribute__((always_inline)) {
        return room - depth >= n;
    };
    auto clear_result = [&]() __attribute__((always_inline)) {
        result_double = false;
        drop_result(vm);
    };
    // A cached property read of `receiver` at the site `b`, into the result
    // register or pushed.
    auto memo_read_step = [&](Value receiver, uint16_t b, bool push)
        __attribute__((always_inline)) {
        Value v;
        if ((push && !has_room(1)) || receiver.tag() != Tag::Object || b >= f.cache_count ||
            !run_memo_read(agent, f.site_memos[b], receiver.heap_index(), v))
            return false;
        empty_reference(vm);
        if (push) {
            clear_result();
            push_value(v);
        } else {
            result_double = false;
            put_result(vm, v);
        }
        return true;
    };
    // A taken jump from the instruction that `next` follows to `target`:
    // a backward jump charges its distance and would pass a safepoint, a
    // forward one refunds it (as take_jump does), and the run goes on only
    // where its next step lies within the bound. False, with nothing
    // changed, where the loop must take it.
    auto run_jump = [&](uint32_t next, uint32_t target) __attribute__((always_inline)) {
        uint32_t moved;
        if (target < next) {
            if (limit < next - target || collection_due(agent)) return false;
            moved = limit - (next - target);
        } else {
            moved = checked_offset(limit, target - next);
        }
        if (target + 9 > std::min(moved, f.length)) return false;
        limit = moved;
        last = f.code + (std::min(limit, f.length) - 9);
        jumped = true;
        return true;
    };
    // The steps dispatch the next instruction themselves: a jump through
    // the label of its opcode's step, with no test of the steps that the
    // table already tells apart. (The table of labels lists the steps in
    // their order; the opcodes' table below is made from it once.)
    static const void* const kStepLabels[] = {
        &&done,
        &&run_add,
        &&run_subtract,
        &&run_multiply,
        &&run_divide,
        &&run_operator,
        &&run_operator_and_move,
        &&run_load,
        &&run_load_from_index,
        &&run_load_get,
        &&run_load_load,
        &&run_put_to_index,
        &&run_put_element,
        &&run_get_from_index,
        &&run_step_index,
        &&run_get_element,
        &&run_get_element_of_slots,
        &&run_operator_to_element,
        &&run_cached_property,
        &&run_this_property,
        &&run_step_counter,
        &&run_binding_read,
        &&run_relation_jump,
        &&run_load_constant,
        &&run_counted_jump,
#if KORVA_RUN_TAKES_STORES
        &&run_store_constant,
#endif
#if KORVA_RUN_TAKES_BRANCHES
        &&run_index_relation_jump,
        &&run_plain_jump,
        &&run_operator_to_index_with_constant,
#endif
    };
    static_assert(std::size(kStepLabels) == size_t(RunStep::Count));
    // The label of each opcode's step, so that a dispatch goes from the
    // opcode to its label in one load (the step's table in between cost
    // a dependent load a step).
    static const std::array<const void*, 256> kOpcodeLabels = [] {
        std::array<const void*, 256> labels{};
        for (size_t op = 0; op < labels.size(); ++op)
            labels[op] = kStepLabels[size_t(kRunSteps[op])];
        return labels;
    }();
    double x, y;
    // The opcode of the step: on i386 read again from the code where a
    // step needs it (where a spill's reload would stand), which spares each
    // dispatch a store to the native frame.
#if defined(__i386__)
#define KORVA_RUN_OP (*pc)
#define KORVA_RUN_NEXT()          \
    do {                          \
        if (pc > last) goto done; \
        goto* kOpcodeLabels[*pc]; \
    } while (0)
#else
    uint8_t op;
#define KORVA_RUN_OP op
#define KORVA_RUN_NEXT()          \
    do {                          \
        if (pc > last) goto done; \
        op = *pc;                 \
        goto* kOpcodeLabels[op];  \
    } while (0)
#endif
#define KORVA_RUN_ARITHMETIC(LABEL, OP)                 \
    LABEL:                                              \
    if (!top_number(x) || !result_number(y)) goto done; \
    pop();                                              \
    result_double = true;                               \
    d = double_arithmetic(OP, x, y);                    \
    pc += 1;                                            \
    KORVA_RUN_NEXT();
    KORVA_RUN_NEXT();
    KORVA_RUN_ARITHMETIC(run_add, kOpAdd)
    KORVA_RUN_ARITHMETIC(run_subtract, kOpSubtract)
    KORVA_RUN_ARITHMETIC(run_multiply, kOpMultiply)
    KORVA_RUN_ARITHMETIC(run_divide, kOpDivide)
#undef KORVA_RUN_ARITHMETIC
    // Each step reads the operands it takes, so that the dispatch keeps
    // none of them.
run_operator : {
    const uint16_t a = bytecode::read_u16(pc + 1), b = bytecode::read_u16(pc + 3);
    const uint16_t word =
        Instruction(KORVA_RUN_OP) == Instruction::ApplyBinaryOperatorWithConstant ? b : a;
    const uint8_t kind = uint8_t(word >> 12);
    if (kind > 3) goto done;
    const uint32_t index = word & bytecode::kOperatorSlotMask;
    const bool push = (word & bytecode::kOperatorPushFlag) != 0;
    if (push && !has_room(1)) goto done;
    switch (Instruction(KORVA_RUN_OP)) {
        case Instruction::ApplyBinaryOperatorWithConstant:
            if (!result_number(x) || !number_of(agent, f.constant(a), y)) goto done;
            if (index > depth) goto done;
            break;
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
            if (!slot_number(index, x) || !number_of(agent, f.constant(b), y)) goto done;
            break;
        case Instruction::ApplyBinaryOperatorToIndexWithResult:
            if (!slot_number(index, x) || !result_number(y)) goto done;
            break;
        default:  // ApplyBinaryOperatorToIndexWithIndex
            if (bytecode::left_on_stack(b)) {
                // x op l: x popped, as the move pops it; the
                // result's slot lies below it.
                if (!top_number(x) || !slot_number(b & bytecode::kMaxRightSlot, y)) goto done;
                if (!push && index != 0 && size_t(index) >= depth) goto done;
                const double value = double_arithmetic(uint8_t(109 + kind), x, y);
                pop();
                if (push) {
                    clear_result();
                    push_double(value);
                } else if (index != 0) {
                    clear_result();
                    if (held == size_t(index)) held = 0;
                    stack[index - 1] = Number::from_f64<kRunBoxesInLine>(agent, value);
                } else {
                    result_double = true;
                    d = value;
                }
                pc += 5;
                KORVA_RUN_NEXT();
            }
            if (!slot_number(index, x) || !slot_number(b, y)) goto done;
            break;
    }
    const double value = double_arithmetic(uint8_t(109 + kind), x, y);
    if (push) {
        clear_result();
        push_double(value);
    } else if (Instruction(KORVA_RUN_OP) == Instruction::ApplyBinaryOperatorWithConstant &&
               index != 0) {
        // The value a local keeps is boxed here, as PutValueToIndex does.
        if (held == size_t(index)) held = 0;
        stack[index - 1] = Number::from_f64<kRunBoxesInLine>(agent, value);
        clear_result();
    } else {
        result_double = true;
        d = value;
    }
    pc += 5;
    KORVA_RUN_NEXT();
}
run_operator_and_move : {
    const uint16_t a = bytecode::read_u16(pc + 1);
    // The stack top and the result register, the result into a
    // slot below the operand or pushed in its place.
    const uint8_t kind = uint8_t(a >> 12);
    const uint32_t index = a & bytecode::kOperatorSlotMask;
    const bool push = (a & bytecode::kOperatorPushFlag) != 0;
    if (kind > 3 || !top_number(x) || !result_number(y)) goto done;
    if (!push && size_t(index) + 1 >= depth) goto done;
    const double value = double_arithmetic(uint8_t(109 + kind), x, y);
    pop();
    clear_result();
    if (push) {
        push_double(value);
    } else {
        if (held == size_t(index) + 1) held = 0;
        stack[index] = Number::from_f64<kRunBoxesInLine>(agent, value);
    }
    pc += 3;
    KORVA_RUN_NEXT();
}
run_load:
    if (!has_room(1)) goto done;
    if (result_double) {
        push_double(d);
    } else {
        if (!vm.result) goto done;
        push_value(*vm.result);
    }
    clear_result();
    pc += 1;
    KORVA_RUN_NEXT();
run_load_from_index : {
    const uint16_t a = bytecode::read_u16(pc + 1);
    if (!plain_slot(a) || !has_room(1)) goto done;
    push_value(stack[a]);
    clear_result();
    pc += 3;
    KORVA_RUN_NEXT();
}
run_load_get : {
    const uint16_t a = bytecode::read_u16(pc + 1), b = bytecode::read_u16(pc + 3);
    if (!plain_slot(a) || !plain_slot(b) || !has_room(1)) goto done;
    push_value(stack[a]);
    result_double = false;
    put_result(vm, stack[b]);
    pc += 5;
    KORVA_RUN_NEXT();
}
run_load_load : {
    const uint16_t a = bytecode::read_u16(pc + 1), b = bytecode::read_u16(pc + 3);
#if KORVA_RUN_TAKES_STORES
    if (bytecode::key_word_steps(b)) {
        // `x[++c] = ...`: the array and the counter's value before or
        // after its step pushed, the counter stepped on its word, as the
        // loop does; the result register is dropped.
        const uint32_t index = b & bytecode::kStepSlotMask;
        if (!plain_slot(a) || !plain_slot(index) || !has_room(2) ||
            stack[index].tag() != Tag::Integer)
            goto done;
        const Value first = stack[a], key = stack[index];
        const Value stepped = Value::from_word(
            key.word + ((b & bytecode::kStepDecrement) ? ~uint64_t(0xFF) : uint64_t(0x100)));
        if (!safe_by_high_half(stepped.word)) [[unlikely]] {
            const int64_t n = stepped.signed_payload();
            if (n > kMaxSafe || n < -kMaxSafe) goto done;
        }
        stack[index] = stepped;
        push_value(first);
        push_value((b & bytecode::kStepResultOld) ? key : stepped);
        clear_result();
        pc += 5;
        KORVA_RUN_NEXT();
    }
#endif
    if (bytecode::key_word_steps(b) || !plain_slot(a) || !plain_slot(b) || !has_room(2)) goto done;
    push_value(stack[a]);
    push_value(stack[b]);
    pc += 5;
    KORVA_RUN_NEXT();
}
run_put_to_index : {
    const uint16_t a = bytecode::read_u16(pc + 1);
    // The value a local keeps is boxed here; the run goes on.
    if (a >= depth || (!result_double && !vm.result)) goto done;
    if (held == size_t(a) + 1) held = 0;
    stack[a] = result_double ? Number::from_f64<kRunBoxesInLine>(agent, d) : *vm.result;
    clear_result();
    pc += 3;
    KORVA_RUN_NEXT();
}
run_get_from_index : {
    const uint16_t a = bytecode::read_u16(pc + 1);
    if (!plain_slot(a)) goto done;
    result_double = false;
    put_result(vm, stack[a]);
    pc += 3;
    KORVA_RUN_NEXT();
}
run_put_element : {
    // `l = x[i] = s * t`: the array and the key lie below the
    // held entry. The register is boxed first (which nothing
    // sees), and the one number is the element and the value
    // the run goes on with; a store whose value nobody reads
    // (`x[i] = s * t;`) then drops it, and the run goes on to
    // the loop's next steps and its jump.
    const size_t n = depth;
    if (n < 2 || held >= n - 1 || (!result_double && !vm.result)) goto done;
    if (result_double) {
        put_result(vm, Number::from_f64<kRunBoxesInLine>(agent, d));
        result_double = false;
    }
    Value* slot;
    bool plain;
    if (!arrays.element_slot(agent, stack[n - 2], stack[n - 1], slot, plain) || !plain) goto done;
    *slot = *vm.result;
    depth = n - 2;
    empty_reference(vm);
    if (Instruction(*pc) == Instruction::PutValueWithExpressionKey) drop_result(vm);
    pc += 1;
    KORVA_RUN_NEXT();
}
run_step_index : {
    const uint16_t a = bytecode::read_u16(pc + 1);
    if (!plain_slot(a & bytecode::kStepSlotMask) || !step_index(vm, a)) goto done;
    result_double = false;
    pc += 3;
    KORVA_RUN_NEXT();
}
run_get_element : {
    // The key in the result register; a double key that is a 32-bit
    // integer names the element its Integer names (-0 names element 0),
    // so that keys computed in the run (`g[i + row]`) need no box.
    Value v, key;
    const size_t n = depth;
    if (result_double) {
        if (!(d > -2147483649.0 && d < 2147483648.0) || double(int32_t(d)) != d) goto done;
        key = Value::integer(int32_t(d));
    } else {
        if (!vm.result) goto done;
        key = *vm.result;
    }
    if (n == 0 || held == n || !run_keyed_read(agent, arrays, stack[n - 1], key, v)) goto done;
    --depth;
    empty_reference(vm);
    result_double = false;
    put_result(vm, v);
    pc += 1;
    KORVA_RUN_NEXT();
}
run_get_element_of_slots : {
    const uint16_t a = bytecode::read_u16(pc + 1), b = bytecode::read_u16(pc + 3);
    Value v;
    if (bytecode::key_word_steps(b)) {
        const uint32_t index = b & bytecode::kStepSlotMask;
        if (bytecode::key_word_converts(b)) {
            // o[k] += v: the key that the put takes, read as it lies.
            if (!plain_slot(a) || !plain_slot(index) ||
                !run_keyed_read(agent, arrays, stack[a], stack[index], v))
                goto done;
        } else {
            // x[++c]: the counter steps once the element is read. The
            // run steps the key's word on every width (the loop's
            // handlers do so on a 32-bit word only): the stepped word is
            // the value written back, with no payload to tag again.
            if constexpr (kWordArithmetic) {
                if (!plain_slot(a) || !plain_slot(index) ||
                    !run_stepped_read(agent, stack[a], stack[index], b, v, &arrays))
                    goto done;
            } else {
                Value stepped{};
                if (!plain_slot(a) || !plain_slot(index) ||
                    !run_keyed_read_of_slots(agent, arrays, stack[a], stack[index], b, v, stepped))
                    goto done;
                stack[index] = stepped_key_value(stepped);
            }
        }
    } else if (!plain_slot(a) || !plain_slot(b) ||
               !run_keyed_read(agent, arrays, stack[a], stack[b], v)) {
        goto done;
    }
    empty_reference(vm);
    result_double = false;
    put_result(vm, v);
    pc += 5;
    KORVA_RUN_NEXT();
}
run_operator_to_element : {
    const uint16_t a = bytecode::read_u16(pc + 1), b = bytecode::read_u16(pc + 3);
    // l = a[i] * c: the element read as above, the operator on
    // doubles, and its result where the operator word says.
    const uint32_t more = bytecode::read_u32(pc + 5);
    const uint16_t word = uint16_t(more >> 16);
    const uint8_t kind = uint8_t(word >> 12);
    const uint32_t index = b & bytecode::kStepSlotMask;
    const int32_t into = bytecode::result_slot_of(word);
    Value v;
    Value stepped{};  // the key's word stepped, as in run_get_element_of_slots
    if (kind > 3 || !plain_slot(a) || !plain_slot(index) || (into >= 0 && size_t(into) >= depth) ||
        ((word & bytecode::kOperatorPushFlag) && !has_room(1)) ||
        !run_keyed_read_of_slots(agent, arrays, stack[a], stack[index], b, v, stepped) ||
        !number_of(agent, v, x) || !number_of(agent, f.constant(uint16_t(more)), y))
        goto done;
    if (bytecode::key_word_steps(b)) stack[index] = stepped_key_value(stepped);
    empty_reference(vm);
    const double value = double_arithmetic(uint8_t(109 + kind), x, y);
    if (word & bytecode::kOperatorPushFlag) {
        clear_result();
        push_double(value);
    } else if (into >= 0) {
        if (held == size_t(into) + 1) held = 0;
        stack[into] = Number::from_f64<kRunBoxesInLine>(agent, value);
        clear_result();
    } else {
        result_double = true;
        d = value;
    }
    pc += 9;
    KORVA_RUN_NEXT();
}
run_cached_property : {
    // A property of an ordinary object in a slot, through its
    // site's memo (`w.x * s`): a read without script or
    // allocation. The result it replaces is dropped unboxed, as
    // no one sees it.
    const uint16_t receiver_slot = bytecode::read_u16(pc + 5);
    if (!plain_slot(receiver_slot) ||
        !memo_read_step(stack[receiver_slot], bytecode::read_u16(pc + 3),
                        Instruction(KORVA_RUN_OP) == Instruction::LoadIndexPropertyWithCache))
        goto done;
    pc += 9;
    KORVA_RUN_NEXT();
}
run_this_property : {
    // The same of the this value (`this.x * s`).
    Value receiver;
    if (!recorded_this_value_from_fields(agent, receiver) ||
        !memo_read_step(receiver, bytecode::read_u16(pc + 3),
                        Instruction(KORVA_RUN_OP) == Instruction::LoadThisPropertyWithCache))
        goto done;
    pc += 5;
    KORVA_RUN_NEXT();
}
run_step_counter : {
    // ++i and --i on an Integer, stepped on its word (a step of the word
    // by 2^8 steps the payload by one); the result register stays.
    const uint16_t a = bytecode::read_u16(pc + 1);
    if (!plain_slot(a) || stack[a].tag() != Tag::Integer) goto done;
    const Value stepped =
        Value::from_word(stack[a].word + (Instruction(KORVA_RUN_OP) == Instruction::DecrementIndex
                                              ? ~uint64_t(0xFF)
                                              : uint64_t(0x100)));
    if (!safe_by_high_half(stepped.word)) [[unlikely]] {
        const int64_t n = stepped.signed_payload();
        if (n > kMaxSafe || n < -kMaxSafe) goto done;
    }
    stack[a] = stepped;
    pc += 3;
    KORVA_RUN_NEXT();
}
run_binding_read : {
    // A variable through its binding site, as the loop reads it: of an
    // outer function through its environment, or a global one; a binding
    // not initialized yet, a global property that is no data property and
    // the other sites are left to the loop.
    const uint16_t b = bytecode::read_u16(pc + 3);
    const BindingSitePart p = f.site(b);
    Value v;
    if (p.depth_or_marker <= kSiteMaxDepth) {
        if (agent.execution_context_stack.empty()) goto done;
        const Binding* binding = binding_at_depth_site(
            agent, agent.execution_context_stack.back().lexical_environment, p, f.site_key(b));
        if (binding == nullptr || binding->value.is_empty()) goto done;
        v = binding->value;
    } else if (p.depth_or_marker == kSiteGlobalProperty) {
        if (!read_global_property_site(agent, p, v)) goto done;
    } else if (p.depth_or_marker == kSiteGlobalLexical) {
        if (!read_global_lexical_site(agent, p, f.constant(bytecode::read_u16(pc + 1)), v))
            goto done;
    } else {
        goto done;
    }
    if (Instruction(KORVA_RUN_OP) == Instruction::LoadBindingAtSite && !has_room(1)) goto done;
    empty_reference(vm);
    if (Instruction(KORVA_RUN_OP) == Instruction::LoadBindingAtSite) {
        clear_result();
        push_value(v);
    } else {
        result_double = false;
        put_result(vm, v);
    }
    pc += 5;
    KORVA_RUN_NEXT();
}
run_relation_jump : {
    // The stack top compared with the result register, both numbers (two
    // Integers on their payloads), as the loop's jump compares them.
    if (depth == 0 || (!result_double && !vm.result)) goto done;
    const RelationJump form = relation_jump(KORVA_RUN_OP);
    bool holds;
    if (held != depth && !result_double && both_integers(stack[depth - 1], *vm.result)) {
        holds = holds_relation<int64_t>(form.relation, stack[depth - 1].signed_payload(),
                                        vm.result->signed_payload());
    } else {
        if (!top_number(x) || !result_number(y)) goto done;
        holds = holds_relation(form.relation, x, y);
    }
    const uint32_t next = uint32_t(pc - f.code) + 5;
    uint32_t target = next;
    if (holds == form.jumps_when) {
        target = bytecode::read_u32(pc + 1);
        if (!run_jump(next, target)) goto done;
    }
    pop();
    clear_result();
    pc = f.code + target;
    KORVA_RUN_NEXT();
}
#if KORVA_RUN_TAKES_BRANCHES
run_operator_to_index_with_constant : {
    // `x | k` of a slot and a constant (`i = x | 0`), both in the 32-bit
    // range, whose ToInt32 is their truncation; the other operators as
    // above, and the loop takes the other operands of `|`. (Kept out of
    // run_operator: a test of the kind there cost the run's other steps
    // by the clock.)
    const uint16_t a = bytecode::read_u16(pc + 1);
    if (uint8_t(a >> 12) != kRunBitwiseOr) goto run_operator;
    if (!slot_number(a & bytecode::kOperatorSlotMask, x) ||
        !number_of(agent, f.constant(bytecode::read_u16(pc + 3)), y) ||
        !(x > -2147483649.0 && x < 2147483648.0 && y > -2147483649.0 && y < 2147483648.0))
        goto done;
    const double value = double(int32_t(x) | int32_t(y));
    if (a & bytecode::kOperatorPushFlag) {
        if (!has_room(1)) goto done;
        clear_result();
        push_double(value);
    } else {
        result_double = true;
        d = value;
    }
    pc += 5;
    KORVA_RUN_NEXT();
}
run_index_relation_jump : {
    // A slot compared with a constant or a second slot (`x < 0.5`), both
    // numbers, as the loop's jump compares them; the result register is
    // dropped.
    const uint16_t a = bytecode::read_u16(pc + 1), b = bytecode::read_u16(pc + 3);
    const IndexRelationJump form = index_relation_jump(KORVA_RUN_OP);
    if (!slot_number(a, x) ||
        !(form.right_is_slot ? slot_number(b, y) : number_of(agent, f.constant(b), y)))
        goto done;
    const uint32_t next = uint32_t(pc - f.code) + 9;
    uint32_t target = next;
    if (holds_relation(form.relation, x, y) == form.jumps_when) {
        target = bytecode::read_u32(pc + 5);
        if (!run_jump(next, target)) goto done;
    }
    clear_result();
    pc = f.code + target;
    KORVA_RUN_NEXT();
}
run_plain_jump : {
    // The jump past an else branch; the result register stays.
    const uint32_t target = bytecode::read_u32(pc + 1);
    if (!run_jump(uint32_t(pc - f.code) + 5, target)) goto done;
    pc = f.code + target;
    KORVA_RUN_NEXT();
}
#endif
#if KORVA_RUN_TAKES_STORES
run_store_constant:
    // A constant into the result register (`p[i] = 0`).
    result_double = false;
    put_result(vm, f.constant(bytecode::read_u16(pc + 1)));
    pc += 3;
    KORVA_RUN_NEXT();
#endif
run_load_constant:
    // A constant pushed (`0.3 * (...)`); the result register stays.
    if (!has_room(1)) goto done;
    push_value(f.constant(bytecode::read_u16(pc + 1)));
    pc += 3;
    KORVA_RUN_NEXT();
run_counted_jump : {
    // ++i < n, --i >= 0 and the like on an Integer counter, stepped on its
    // word, and a number bound (two Integers' words order as their
    // payloads), as the loop's jump takes them.
    const uint16_t a = bytecode::read_u16(pc + 1), b = bytecode::read_u16(pc + 3);
    const CountedJump form = counted_jump(KORVA_RUN_OP);
    if (!plain_slot(a) || (form.limit_is_slot && !plain_slot(b)) || stack[a].tag() != Tag::Integer)
        goto done;
    const Value bound_value = form.limit_is_slot ? stack[b] : f.constant(b);
    const Value stepped =
        Value::from_word(stack[a].word + (form.decrement ? ~uint64_t(0xFF) : uint64_t(0x100)));
    if (!safe_by_high_half(stepped.word)) [[unlikely]] {
        const int64_t n = stepped.signed_payload();
        if (n > kMaxSafe || n < -kMaxSafe) goto done;
    }
    bool taken;
    if (bound_value.tag() == Tag::Integer) {
        taken = holds_relation<int64_t>(form.relation, int64_t(stepped.word),
                                        int64_t(bound_value.word));
    } else {
        if (!number_of(agent, bound_value, y)) goto done;
        taken = holds_relation(form.relation, integer_to_f64(stepped.signed_payload()), y);
    }
    const uint32_t next = uint32_t(pc - f.code) + 9;
    uint32_t target = next;
    if (taken) {
        target = bytecode::read_u32(pc + 5);
        if (!run_jump(next, target)) goto done;
    }
    stack[a] = stepped;
    clear_result();
    pc = f.code + target;
    KORVA_RUN_NEXT();
}
#undef KORVA_RUN_NEXT
#undef KORVA_RUN_OP
done:
    vm.stack.truncate(depth);
    if (pc == first && !jumped) return run_end_word(0, limit);
    if (held != 0) stack[held - 1] = Number::from_f64<kRunBoxesInLine>(agent, held_value);
    if (result_double) put_result(vm, Number::from_f64<kRunBoxesInLine>(agent, d));
    return run_end_word(uint32_t(pc - f.code), limit);
}

// Stores the result of a fused operator instruction (at `ip`, of opcode
// `op` with its operator word) where the form says; answers `ip` past it.
// A form whose left operand is the stack top (`popped`) pops it first.
[[gnu::always_inline]] inline uint32_t store_fused_result(Vm& vm, Frame& f, uint32_t ip, uint8_t op,
                                                          uint16_t operator_word, bool popped,
                                                          Value value) {
    if (Instruction(op) == Instruction::ApplyBinaryOperatorAndMove) {
        drop_result(vm);
        if (operator_word & bytecode::kOperatorPushFlag) {
            vm.stack.back() = value;
        } else {
            vm.stack.pop_back();
            f.slot(vm, operator_word & bytecode::kOperatorSlotMask) = value;
        }
        return ip + 3;
    }
    if (popped) vm.stack.pop_back();
    if (operator_word & bytecode::kOperatorPushFlag) {
        drop_result(vm);
        vm.stack.push_back(value);
    } else if ((popped || Instruction(op) == Instruction::ApplyBinaryOperatorWithConstant) &&
               bytecode::result_slot_of(operator_word) >= 0) {
        drop_result(vm);
        f.slot(vm, uint32_t(bytecode::result_slot_of(operator_word))) = value;
    } else {
        put_result(vm, value);
    }
    return ip + 5;
}

// The exact Integer result of a fused operator form on two Integers, its
// operator in the operator word; false for any other operands and where
// the next tier must decide.
[[gnu::always_inline]] inline bool exact_fused_integer(Value left, Value right,
                                                       uint16_t operator_word, int64_t& out) {
    return both_integers(left, right) &&
           integer_operator(uint8_t(109 + (operator_word >> 12)), left.signed_payload(),
                            right.signed_payload(), true, out);
}

// Stores an Integer result of a fused operator form of 5 bytes (not the
// move) where its operator word says; answers `ip` past it.
[[gnu::always_inline]] inline uint32_t store_fused_integer(Vm& vm, uint32_t ip,
                                                           uint16_t operator_word, int64_t v) {
    if (operator_word & bytecode::kOperatorPushFlag) {
        drop_result(vm);
        vm.stack.push_back(Value::integer(v));
    } else {
        put_result(vm, Value::integer(v));
    }
    return ip + 5;
}

// A fused operator instruction on operands the exact Integer path left: a
// run on doubles for + - * /, else the number and primitive attempt;
// answers `ip` past what ran and the limit, or ip 0 where the general
// path must decide.
[[gnu::always_inline]] inline RunEndWord fused_number_operator(Agent& agent, Vm& vm, Frame& f,
                                                               uint32_t ip, uint32_t limit,
                                                               uint8_t op, uint16_t operator_word,
                                                               bool popped, Value left,
                                                               Value right) {
    const uint8_t kind = uint8_t(operator_word >> 12);
    // A result that goes to the stack or a slot starts a run only when the
    // next instruction can continue it; else boxing it at once is cheaper.
    const bool moved = Instruction(op) == Instruction::ApplyBinaryOperatorAndMove;
    const bool stored = moved || (operator_word & bytecode::kOperatorPushFlag) ||
                        (popped && bytecode::result_slot_of(operator_word) >= 0);
    if (kind <= 3 && (!stored || continues_run(f.code[ip + (moved ? 3 : 5)]))) {
        if (const RunEndWord end = arithmetic_run(agent, vm, f, ip, limit); uint32_t(end))
            return end;
    }
    const std::optional<Value> value = number_arithmetic(agent, uint8_t(109 + kind), left, right);
    if (!value) return run_end_word(0, limit);
    return run_end_word(store_fused_result(vm, f, ip, op, operator_word, popped && !moved, *value),
                        limit);
}

// A fused operator instruction at `ip` (its operand word `word`) that the
// loop's case could not take as two Integers with an exact Integer result:
// its operands read again, the exact Integer path (for a case that could
// not read its slot in line), a run on doubles for + - * /, else the
// number and primitive attempt; answers `ip` past what ran and the work
// budget's limit, or ip 0 where the general path must decide. Out of the
// loop, with the few arguments that go in registers, so that the double
// operands pay one call for the tier.
[[gnu::noinline]] RunEndWord fused_operator_beyond_integers(Agent& agent, Vm& vm, Frame& f,
                                                            uint32_t ip, uint32_t limit,
                                                            uint32_t word) {
    const uint8_t op = f.code[ip];
    const uint16_t a = uint16_t(word);
    const uint16_t b = uint16_t(word >> 16);
    const bool with_constant = Instruction(op) == Instruction::ApplyBinaryOperatorWithConstant;
    const uint16_t operator_word = with_constant ? b : a;
    const uint8_t kind = uint8_t(operator_word >> 12);
    if (kind > 11) return run_end_word(0, limit);
    const uint32_t index = operator_word & bytecode::kOperatorSlotMask;
    Value left = Value::empty(), right = Value::empty();
    switch (Instruction(op)) {
        case Instruction::ApplyBinaryOperatorWithConstant:
            if (!vm.result) break;
            left = *vm.result;
            right = f.constant(a);
            break;
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
            left = f.slot(vm, index);
            right = f.constant(b);
            break;
        case Instruction::ApplyBinaryOperatorToIndexWithResult:
            left = f.slot(vm, index);
            if (!vm.result) break;
            right = *vm.result;
            break;
        case Instruction::ApplyBinaryOperatorToIndexWithIndex:
            if (bytecode::left_on_stack(b)) {
                if (vm.stack.empty()) break;
                left = vm.stack.back();
                right = f.slot(vm, b & bytecode::kMaxRightSlot);
            } else {
                left = f.slot(vm, index);
                right = f.slot(vm, b);
            }
            break;
        default:
            if (vm.stack.empty() || !vm.result) break;
            left = vm.stack.back();
            right = *vm.result;
            break;
    }
    if (left.tag() == Tag::Empty || right.tag() == Tag::Empty) return run_end_word(0, limit);
    const bool popped = Instruction(op) == Instruction::ApplyBinaryOperatorToIndexWithIndex &&
                        bytecode::left_on_stack(b);
    if (int64_t v;
        both_integers(left, right) && integer_operator(uint8_t(109 + kind), left.signed_payload(),
                                                       right.signed_payload(), true, v)) {
        return run_end_word(
            store_fused_result(vm, f, ip, op, operator_word, popped, Value::integer(v)), limit);
    }
    return fused_number_operator(
        agent, vm, f, ip, limit, op, operator_word,
        popped || Instruction(op) == Instruction::ApplyBinaryOperatorAndMove, left, right);
}

// The steps a run on Integers (see below) takes, one for each instruction
// it takes or a group that one handler serves; End for the others.
enum class IntegerStep : uint8_t {
    End,
    Operator,
    WithConstant,
    OperatorToElement,
    GetIndexValueWithIndexKey,
    LoadFromIndexLoadFromIndex,
    PutValueWithExpressionKey,
    Load,
    LoadFromIndex,
    LoadFromIndexGetFromIndex,
    GetValueFromIndex,
    PutValueToIndex,
    CountedJump,
    Jump,
    // The forms whose operator word is their first operand have one step
    // per operator kind (the top four bits of that word), sixteen apart
    // from each form's first.
    ToIndexWithConstant = 32,
    ToIndexWithResult = 48,
    ToIndexWithIndex = 64,
    OperatorAndMove = 80,
};
static_assert(uint32_t(IntegerStep::OperatorAndMove) + 15 < 128,
              "a run on Integers decodes its steps as seven bits");

constexpr IntegerStep integer_step(Instruction op) {
    switch (op) {
        case Instruction::ApplyAdditionBinaryOperator:
        case Instruction::ApplySubtractionBinaryOperator:
        case Instruction::ApplyMultiplicationBinaryOperator:
        case Instruction::ApplyRemainderBinaryOperator:
        case Instruction::ApplyShiftLeftBinaryOperator:
        case Instruction::ApplyShiftRightBinaryOperator:
        case Instruction::ApplyShiftRightZeroFillBinaryOperator:
        case Instruction::ApplyBitwiseORBinaryOperator:
        case Instruction::ApplyBitwiseXORBinaryOperator:
        case Instruction::ApplyBitwiseAndBinaryOperator:
            return IntegerStep::Operator;
        case Instruction::ApplyBinaryOperatorWithConstant:
            return IntegerStep::WithConstant;
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
            return IntegerStep::ToIndexWithConstant;
        case Instruction::ApplyBinaryOperatorToIndexWithResult:
            return IntegerStep::ToIndexWithResult;
        case Instruction::ApplyBinaryOperatorToIndexWithIndex:
            return IntegerStep::ToIndexWithIndex;
        case Instruction::ApplyBinaryOperatorAndMove:
            return IntegerStep::OperatorAndMove;
        case Instruction::ApplyBinaryOperatorToElementWithConstant:
            return IntegerStep::OperatorToElement;
        case Instruction::GetIndexValueWithIndexKey:
            return IntegerStep::GetIndexValueWithIndexKey;
        case Instruction::LoadFromIndexLoadFromIndex:
            return IntegerStep::LoadFromIndexLoadFromIndex;
        case Instruction::PutValueWithExpressionKey:
        case Instruction::PutValueWithExpressionKeyKeepValue:
            return IntegerStep::PutValueWithExpressionKey;
        case Instruction::Load:
            return IntegerStep::Load;
        case Instruction::LoadFromIndex:
            return IntegerStep::LoadFromIndex;
        case Instruction::LoadFromIndexGetFromIndex:
            return IntegerStep::LoadFromIndexGetFromIndex;
        case Instruction::GetValueFromIndex:
            return IntegerStep::GetValueFromIndex;
        case Instruction::PutValueToIndex:
            return IntegerStep::PutValueToIndex;
        case Instruction::IncrementIndexJumpIfLessThanConstant:
        case Instruction::IncrementIndexJumpIfLessThanIndex:
        case Instruction::IncrementIndexJumpIfLessThanEqualsConstant:
        case Instruction::IncrementIndexJumpIfLessThanEqualsIndex:
        case Instruction::DecrementIndexJumpIfGreaterThanConstant:
        case Instruction::DecrementIndexJumpIfGreaterThanIndex:
        case Instruction::DecrementIndexJumpIfGreaterThanEqualsConstant:
            return IntegerStep::CountedJump;
        case Instruction::Jump:
            return IntegerStep::Jump;
        default:
            return IntegerStep::End;
    }
}

// The step of each opcode for a run on Integers (see step_table).
constexpr std::array<IntegerStep, 256> kIntegerSteps = step_table(integer_step);

// The step of each opcode (the low eight bits of the index) under each
// value of the top four bits of its first operand word (the high four
// bits): for the forms whose operator word that is, the step of its
// operator kind; the opcode's step for the others.
constexpr std::array<uint8_t, 16 * 256> integer_step_keys() {
    std::array<uint8_t, 16 * 256> keys{};
    for (uint32_t kind = 0; kind < 16; ++kind)
        for (uint32_t op = 0; op < 256; ++op) {
            const IntegerStep step = kIntegerSteps[op];
            const bool kinded = step == IntegerStep::ToIndexWithConstant ||
                                step == IntegerStep::ToIndexWithResult ||
                                step == IntegerStep::ToIndexWithIndex ||
                                step == IntegerStep::OperatorAndMove;
            keys[kind << 8 | op] = uint8_t(uint32_t(step) + (kinded ? kind : 0));
        }
    return keys;
}
constexpr std::array<uint8_t, 16 * 256> kIntegerStepKeys = integer_step_keys();

// An operator kind as a type, so that each kind's step is its own code.
template <uint8_t Kind>
using OperatorKind = std::integral_constant<uint8_t, Kind>;

// The exact Integer result of operator kind K on two Integer payloads.
template <uint8_t K>
[[gnu::always_inline]] inline bool kind_operator(int64_t l, int64_t r, int64_t& out) {
    return integer_operator(uint8_t(109 + K), l, r, true, out);
}

// Whether both Integers' payloads fit 32 bits signed: each high half is
// the sign extension of its payload's bit 31.
[[maybe_unused, gnu::always_inline]] inline bool both_fit_int32(Value l, Value r) {
    return ((uint32_t(integer_high(l.word)) + 128u) | (uint32_t(integer_high(r.word)) + 128u)) <
           256u;
}
// The low 32 bits of an Integer's payload (its ToInt32): bits 0..23 lie in
// the low half's bits 8..31, bits 24..31 in the high half's low byte. Joined
// with two single shifts, as a double shift across both halves costs several
// micro-operations on some processors and waits on both halves.
[[maybe_unused, gnu::always_inline]] inline int32_t low_payload(Value v) {
    return int32_t((uint32_t(v.word) >> 8) | (uint32_t(v.word >> 32) << 24));
}
// The Integer of a 32-bit result, signed or not, by its halves with single
// shifts (see low_payload).
[[maybe_unused, gnu::always_inline]] inline Value integer_of_int32(int32_t n) {
    return Value::from_word(uint64_t(uint32_t(n >> 24)) << 32 |
                            (uint32_t(n) << 8 | uint8_t(Tag::Integer)));
}
[[maybe_unused, gnu::always_inline]] inline Value integer_of_uint32(uint32_t n) {
    return Value::from_word(uint64_t(n >> 24) << 32 | (n << 8 | uint8_t(Tag::Integer)));
}

// Whether the Integer word of halves `lo` and `hi` has a payload that fits
// 24 bits signed: the high half is then the low half's sign.
[[maybe_unused, gnu::always_inline]] inline bool fits_24_bits(uint32_t lo, uint32_t hi) {
    return hi == uint32_t(int32_t(lo) >> 31);
}
// The product of an Integer whose payload fits 32 bits (its word's halves
// `lo` and `hi`) with one whose payload fits 24 bits (its word's low half
// `narrow_lo`) into `out`; false where the next tier must decide. The
// narrow word's low half less its tag is its payload times 2^8 as a 32-bit
// integer, so one widening multiply gives the result's word less its tag,
// with no shift across two registers.
[[maybe_unused, gnu::always_inline]] inline bool narrow_product(uint32_t lo, uint32_t hi,
                                                                uint32_t narrow_lo, Value& out) {
    const int32_t a = int32_t((lo >> 8) | (hi << 24));
    const int32_t b8 = int32_t(narrow_lo ^ uint32_t(Tag::Integer));
    const int64_t p = int64_t(a) * int64_t(b8);
    if (!safe_by_high_half(uint64_t(p))) return false;
    if (p == 0 && (a | b8) < 0) return false;  // -0
    out = Value::from_word(uint64_t(p) | uint8_t(Tag::Integer));
    return true;
}

// The exact Integer result of operator kind K on two Integers `l` and `r`
// into `out`; false where the next tier must decide (see kind_operator).
template <uint8_t K>
[[gnu::always_inline]] inline bool kind_operator_words(Value l, Value r, Value& out) {
    constexpr uint64_t kTag = uint8_t(Tag::Integer);
    if constexpr (K == 0 || K == 1) {
        // (a << 8 | tag) +- (b << 8) keeps the tag; payloads of at most
        // 2^53 leave the word far from wrapping.
        const uint64_t w = K == 0 ? l.word + (r.word ^ kTag) : l.word - (r.word ^ kTag);
        if (safe_by_high_half(w)) [[likely]] {
            out = Value::from_word(w);
            return true;
        }
        // Near the ends of the safe range the word's payload is still the
        // exact result: judged on it, the operands need not be kept.
        const int64_t n = int64_t(w) >> 8;
        if (n > kMaxSafe || n < -kMaxSafe) return false;
        out = Value::from_word(w);
        return true;
    } else if constexpr (K == 2) {
        // A right payload fitting 24 bits and a left one fitting 32
        // multiply on their words' halves (see narrow_product); the other
        // pairs on their payloads below. A second path here (the operands
        // the other way round, or each payload by a double shift) costs
        // this one registers it has no room for.
        const uint32_t l_lo = uint32_t(l.word), r_lo = uint32_t(r.word);
        const uint32_t l_hi = uint32_t(l.word >> 32), r_hi = uint32_t(r.word >> 32);
        if (fits_24_bits(r_lo, r_hi) && l_hi + 128u < 256u) [[likely]]
            return narrow_product(l_lo, l_hi, r_lo, out);
    } else if constexpr (K == 4) {
        if (both_fit_int32(l, r)) [[likely]] {
            const int32_t a = low_payload(l), b = low_payload(r);
            if (a < 0 || b < 1) return false;
            out = integer_of_uint32(uint32_t(a) % uint32_t(b));
            return true;
        }
    } else if constexpr (K >= 6 && K <= 8) {
        // The shifts take both operands' ToInt32 and the count's low five
        // bits (in the low half's bits 8..12).
        const uint32_t x = uint32_t(low_payload(l)), n = (uint32_t(r.word) >> 8) & 31;
        if constexpr (K == 6)
            out = integer_of_int32(int32_t(x << n));
        else if constexpr (K == 7)
            out = integer_of_int32(int32_t(x) >> n);
        else
            out = integer_of_uint32(x >> n);
        return true;
    } else if constexpr (K >= 9 && K <= 11) {
        // | ^ & work on the ToInt32 bits where they lie (see low_payload):
        // on the low halves, whose tags | and & keep and ^ clears, and on
        // the high halves' low bytes, whose bit 7 (the result's bit 31) is
        // then sign-extended over the high half.
        const uint32_t l_lo = uint32_t(l.word), r_lo = uint32_t(r.word);
        const uint32_t l_hi = uint32_t(l.word >> 32), r_hi = uint32_t(r.word >> 32);
        uint32_t lo, hi;
        if constexpr (K == 9) {
            lo = l_lo | r_lo;
            hi = l_hi | r_hi;
        } else if constexpr (K == 10) {
            lo = (l_lo ^ r_lo) | uint32_t(kTag);
            hi = l_hi ^ r_hi;
        } else {
            lo = l_lo & r_lo;
            hi = l_hi & r_hi;
        }
        out = Value::from_word(uint64_t(uint32_t(int32_t(int8_t(uint8_t(hi))))) << 32 | lo);
        return true;
    }
    int64_t v;
    if (!kind_operator<K>(l.signed_payload(), r.signed_payload(), v)) return false;
    out = Value::integer(v);
    return true;
}

// Operator kind K on two Integers into `out` as a value: on a 32-bit word
// through their words, else through their payloads.
template <uint8_t K>
[[gnu::always_inline]] inline bool kind_operator_value(Value l, Value r, Value& out) {
    if constexpr (kWordArithmetic) {
        return kind_operator_words<K>(l, r, out);
    } else {
        int64_t v;
        if (!kind_operator<K>(l.signed_payload(), r.signed_payload(), v)) return false;
        out = Value::integer(v);
        return true;
    }
}

// exact_fused_integer on a 32-bit word, into the result's value: each
// operator kind on the operands' words, as the runs on Integers work
// (kind_operator_words), where the payloads are shifts across both
// halves of each. Only the element form with a constant (`a[i] & c`)
// takes it: in the loop's other fused forms it changed how the whole loop
// kept its registers (its `ip` went to the frame), which cost every
// program more than the forms saved.
#if defined(__i386__)
[[gnu::always_inline]] inline bool exact_fused_integer(Value left, Value right,
                                                       uint16_t operator_word, Value& out) {
    if (!both_integers(left, right)) return false;
    switch (operator_word >> 12) {
        case 0:
            return kind_operator_words<0>(left, right, out);
        case 1:
            return kind_operator_words<1>(left, right, out);
        case 2:
            return kind_operator_words<2>(left, right, out);
        case 3:
            return kind_operator_words<3>(left, right, out);
        case 4:
            return kind_operator_words<4>(left, right, out);
        case 6:
            return kind_operator_words<6>(left, right, out);
        case 7:
            return kind_operator_words<7>(left, right, out);
        case 8:
            return kind_operator_words<8>(left, right, out);
        case 9:
            return kind_operator_words<9>(left, right, out);
        case 10:
            return kind_operator_words<10>(left, right, out);
        case 11:
            return kind_operator_words<11>(left, right, out);
        default:
            // Exponentiation, and codes past the twelve kinds.
            return false;
    }
}
#endif

// The slots of room above the stack's top a run on Integers takes (and
// its most pushes past the height it started at).
constexpr size_t kIntegerRunStackRoom = 8;

// A run of the operator forms on Integers with exact Integer results, of
// the steps that move their operands and of the counted loops around them,
// from the instruction at `start` on, within the fetch bound: each
// instruction does what its case in the loop does on those operands, with
// the stack's height and the result register in locals. Element reads and
// writes take only an array's stored elements. A backward jump is taken
// as the loop takes it, lowering the budget's limit and with it the bound,
// and ends the run where a collection is due. Nothing in a run allocates,
// calls script or collects, and no safepoint or poll point falls inside
// it. An instruction that the run cannot take ends it before anything has
// changed, and the loop runs that instruction. Answers `ip` past the run
// (`start` when nothing ran) and the limit. Out of the loop, so that its
// values stay in registers.
[[gnu::noinline]] RunEnd stepped_integer_run(Agent& agent, Vm& vm, const Frame& f,
                                             const uint32_t start, uint32_t limit, uint32_t bound) {
    ValueStack& stack = vm.stack;
    const uint8_t* const code = f.code;
    const Value* const constants = f.constants;
    const uint32_t constant_count = f.constant_count;
    // The result register as a value, Empty for none (a register that
    // holds Empty itself is left to the loop, by integer_run below).
    size_t depth = stack.size();
    // The run works on the stack's storage through a raw pointer, with a
    // few slots of room above the top within the storage it has (so
    // nothing moves); the stack takes the height the run ends at. A push
    // past that room ends the run. Nothing reads a slot at or above the
    // height before a push writes it, so the room is not filled.
    const size_t room_end =
        depth + std::min<size_t>(stack.capacity() - depth, kIntegerRunStackRoom);
    Value* const slots = stack.data();
    auto push = [&](Value v) __attribute__((always_inline)) {
        slots[depth++] = v;
    };
    Value result = vm.result ? *vm.result : Value::empty();
    bool drop_reference = false;
    uint32_t ip = start;
    RunArrays arrays;
    auto element_slot = [&](Value object, Value key, Value * &slot, bool& plain)
        __attribute__((always_inline)) {
        return arrays.element_slot(agent, object, key, slot, plain);
    };
    auto apply = [](uint16_t word, Value l, Value r, int64_t & out) __attribute__((always_inline)) {
        return exact_fused_integer(l, r, word, out);
    };
    // The same for a form's step of operator kind K, as the value (on a
    // 32-bit word taken on the operands' words).
    auto apply_kind = []<uint8_t K>(OperatorKind<K>, Value l, Value r, Value & out)
        __attribute__((always_inline)) {
        return both_integers(l, r) && kind_operator_value<K>(l, r, out);
    };
    // A fused form's result where a word without a result slot says:
    // pushed, or the register; false (nothing changed) where the stack
    // has no room.
    auto push_or_keep = [&](uint16_t word, Value v) __attribute__((always_inline)) {
        if (word & bytecode::kOperatorPushFlag) {
            if (depth >= room_end) return false;
            result = Value::empty();
            push(v);
        } else {
            result = v;
        }
        return true;
    };
    // A key word's slot stepped as the word says, into `stepped`; the key
    // read is the old or the new Integer.
    auto stepped_key =
        [](uint16_t word, Value & key, int64_t & stepped) __attribute__((always_inline)) {
        if (key.tag() != Tag::Integer) return false;
        const int64_t old = key.signed_payload();
        stepped = old + ((word & bytecode::kStepDecrement) ? -1 : 1);
        if (stepped > kMaxSafe || stepped < -kMaxSafe) return false;
        key = Value::integer((word & bytecode::kStepResultOld) ? old : stepped);
        return true;
    };
    // The instructions a step starts at lie below `starts_below`, so that
    // the nine bytes it may read lie within the fetch bound (`ip + 9 <=
    // bound`).
    auto starts_below_bound = [](uint32_t fetch_bound) __attribute__((always_inline)) {
        return fetch_bound - std::min(fetch_bound, 8u);
    };
    uint32_t starts_below = starts_below_bound(bound);
    // A taken jump from `next` to `target`: a backward one lowers the
    // limit by its distance; false (nothing changed) where the loop must
    // take it (forward, a collection due, a budget short of the distance).
    auto backward_jump = [&](uint32_t next, uint32_t target) __attribute__((always_inline)) {
        if (target >= next || limit < next - target || collection_due(agent)) return false;
        limit -= next - target;
        starts_below = starts_below_bound(std::min(limit, f.length));
        ip = target;
        return true;
    };
    while (ip < starts_below) {
        const uint8_t op = code[ip];
        const uint32_t operands = bytecode::read_u32(code + ip + 1);
        const uint16_t a = uint16_t(operands), b = uint16_t(operands >> 16);
        int64_t v;
        // The forms of one operator kind each, their result in `kv`; false
        // where the run must end (nothing changed).
        Value kv;
        auto to_index_with_constant = [&]<uint8_t K>(OperatorKind<K>)
            __attribute__((always_inline)) {
            const uint32_t index = a & bytecode::kOperatorSlotMask;
            if (index >= depth || b >= constant_count ||
                !apply_kind(OperatorKind<K>{}, slots[index], constants[b], kv))
                return false;
            if (!push_or_keep(a, kv)) return false;
            ip += 5;
            return true;
        };
        auto to_index_with_result = [&]<uint8_t K>(OperatorKind<K>) __attribute__((always_inline)) {
            const uint32_t index = a & bytecode::kOperatorSlotMask;
            if (index >= depth || result.is_empty() ||
                !apply_kind(OperatorKind<K>{}, slots[index], result, kv))
                return false;
            if (!push_or_keep(a, kv)) return false;
            ip += 5;
            return true;
        };
        auto to_index_with_index = [&]<uint8_t K>(OperatorKind<K>) __attribute__((always_inline)) {
            if (bytecode::left_on_stack(b)) {
                // x op l: the stack top with a slot, popped.
                const uint32_t right = b & bytecode::kMaxRightSlot;
                if (depth == 0 || right >= depth ||
                    !apply_kind(OperatorKind<K>{}, slots[depth - 1], slots[right], kv))
                    return false;
                if (a & bytecode::kOperatorPushFlag) {
                    slots[depth - 1] = kv;
                    result = Value::empty();
                } else if (const int32_t into = bytecode::result_slot_of(a); into >= 0) {
                    if (size_t(into) + 1 >= depth) return false;
                    slots[uint32_t(into)] = kv;
                    --depth;
                    result = Value::empty();
                } else {
                    --depth;
                    result = kv;
                }
                ip += 5;
                return true;
            }
            const uint32_t index = a & bytecode::kOperatorSlotMask;
            if (index >= depth || b >= depth ||
                !apply_kind(OperatorKind<K>{}, slots[index], slots[b], kv))
                return false;
            if (!push_or_keep(a, kv)) return false;
            ip += 5;
            return true;
        };
        auto operator_and_move = [&]<uint8_t K>(OperatorKind<K>) __attribute__((always_inline)) {
            if (depth == 0 || result.is_empty() ||
                !apply_kind(OperatorKind<K>{}, slots[depth - 1], result, kv))
                return false;
            if (a & bytecode::kOperatorPushFlag) {
                slots[depth - 1] = kv;
            } else {
                // The target slot lies below the operand.
                const uint32_t index = a & bytecode::kOperatorSlotMask;
                if (index + 1 >= depth) return false;
                slots[index] = kv;
                --depth;
            }
            result = Value::empty();
            ip += 3;
            return true;
        };
        // One jump to the step of the opcode and, for the forms of an
        // operator word first, of its operator kind. Every step lies below
        // 128, so that the switch needs no range check.
        switch (kIntegerStepKeys[(operands >> 4 & 0xF00u) | op] & 127u) {
// The sixteen operator kinds of a form's steps, each its own case.
#define KORVA_OPERATOR_KIND_CASE(FORM, STEP, K)  \
    case uint32_t(IntegerStep::FORM) + K:        \
        if (!STEP(OperatorKind<K>{})) goto done; \
        continue;
// clang-format off
#define KORVA_OPERATOR_KIND_CASES(FORM, STEP)                                                             \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 0) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 1)                       \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 2) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 3)                       \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 4) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 5)                       \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 6) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 7)                       \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 8) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 9)                       \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 10) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 11)                     \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 12) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 13)                     \
    KORVA_OPERATOR_KIND_CASE(FORM, STEP, 14) KORVA_OPERATOR_KIND_CASE(FORM, STEP, 15)
            // clang-format on
            KORVA_OPERATOR_KIND_CASES(ToIndexWithConstant, to_index_with_constant)
            KORVA_OPERATOR_KIND_CASES(ToIndexWithResult, to_index_with_result)
            KORVA_OPERATOR_KIND_CASES(ToIndexWithIndex, to_index_with_index)
            KORVA_OPERATOR_KIND_CASES(OperatorAndMove, operator_and_move)
#undef KORVA_OPERATOR_KIND_CASES
#undef KORVA_OPERATOR_KIND_CASE
            case uint32_t(IntegerStep::End):
                goto done;
            case uint32_t(IntegerStep::Operator): {
                if (depth == 0 || result.is_empty()) goto done;
                const Value l = slots[depth - 1];
                if (!both_integers(l, result) ||
                    !integer_operator(op, l.signed_payload(), result.signed_payload(), false, v))
                    goto done;
                --depth;
                result = Value::integer(v);
                ip += 1;
                continue;
            }
            case uint32_t(IntegerStep::WithConstant): {
                if (result.is_empty() || a >= constant_count || !apply(b, result, constants[a], v))
                    goto done;
                if (const int32_t into = bytecode::result_slot_of(b); into >= 0) {
                    if (size_t(into) >= depth) goto done;
                    slots[uint32_t(into)] = Value::integer(v);
                    result = Value::empty();
                } else {
                    if (!push_or_keep(b, Value::integer(v))) goto done;
                }
                ip += 5;
                continue;
            }
            case uint32_t(IntegerStep::OperatorToElement): {
                // l = a[i] & c, the key slot stepping once all of it has held.
                const uint32_t more = bytecode::read_u32(code + ip + 5);
                const uint16_t word = uint16_t(more >> 16);
                const uint32_t index = b & bytecode::kStepSlotMask;
                const int32_t into = bytecode::result_slot_of(word);
                if (a >= depth || index >= depth || uint16_t(more) >= constant_count) goto done;
                Value key = slots[index];
                int64_t stepped = 0;
                Value* slot;
                bool plain;
                if (bytecode::key_word_steps(b) && !stepped_key(b, key, stepped)) goto done;
                if (!element_slot(slots[a], key, slot, plain) ||
                    !apply(word, *slot, constants[uint16_t(more)], v))
                    goto done;
                if ((word & bytecode::kOperatorPushFlag) ? depth >= room_end
                                                         : into >= 0 && size_t(into) >= depth)
                    goto done;
                if (bytecode::key_word_steps(b)) slots[index] = Value::integer(stepped);
                drop_reference = true;
                if (word & bytecode::kOperatorPushFlag) {
                    result = Value::empty();
                    push(Value::integer(v));
                } else if (into >= 0) {
                    result = Value::empty();
                    slots[uint32_t(into)] = Value::integer(v);
                } else {
                    result = Value::integer(v);
                }
                ip += 9;
                continue;
            }
            case uint32_t(IntegerStep::GetIndexValueWithIndexKey): {
                // A compound store's key (o[k] += v) is read as it lies.
                const uint32_t index = b & bytecode::kStepSlotMask;
                const bool steps = bytecode::key_word_steps(b) && !bytecode::key_word_converts(b);
                if (a >= depth || index >= depth) goto done;
                Value key = slots[index];
                int64_t stepped = 0;
                Value* slot;
                bool plain;
                if (steps && !stepped_key(b, key, stepped)) goto done;
                if (!element_slot(slots[a], key, slot, plain)) goto done;
                if (steps) slots[index] = Value::integer(stepped);
                drop_reference = true;
                result = *slot;
                ip += 5;
                continue;
            }
            case uint32_t(IntegerStep::LoadFromIndexLoadFromIndex): {
                const uint32_t index = b & bytecode::kStepSlotMask;
                if (a >= depth || index >= depth || depth + 2 > room_end) goto done;
                const Value first = slots[a];
                if (bytecode::key_word_steps(b)) {
                    // The second push is of a counter that steps (i++, --i).
                    Value key = slots[index];
                    int64_t stepped = 0;
                    if (!stepped_key(b, key, stepped)) goto done;
                    slots[index] = Value::integer(stepped);
                    push(first);
                    push(key);
                    result = Value::empty();
                } else {
                    const Value second = slots[index];
                    push(first);
                    push(second);
                }
                ip += 5;
                continue;
            }
            case uint32_t(IntegerStep::PutValueWithExpressionKey): {
                Value* slot;
                bool plain;
                if (result.is_empty() || depth < 2 ||
                    !element_slot(slots[depth - 2], slots[depth - 1], slot, plain) || !plain)
                    goto done;
                *slot = result;
                depth -= 2;
                drop_reference = true;
                if (Instruction(op) == Instruction::PutValueWithExpressionKey)
                    result = Value::empty();
                ip += 1;
                continue;
            }
            case uint32_t(IntegerStep::Load):
                if (result.is_empty() || depth >= room_end) goto done;
                push(result);
                result = Value::empty();
                ip += 1;
                continue;
            case uint32_t(IntegerStep::LoadFromIndex):
                if (a >= depth || depth >= room_end) goto done;
                push(slots[a]);
                result = Value::empty();
                ip += 3;
                continue;
            case uint32_t(IntegerStep::LoadFromIndexGetFromIndex):
                if (a >= depth || b >= depth || depth >= room_end || slots[b].is_empty()) goto done;
                push(slots[a]);
                result = slots[b];
                ip += 5;
                continue;
            case uint32_t(IntegerStep::GetValueFromIndex):
                if (a >= depth || slots[a].is_empty()) goto done;
                result = slots[a];
                ip += 3;
                continue;
            case uint32_t(IntegerStep::PutValueToIndex):
                if (result.is_empty() || a >= depth) goto done;
                slots[a] = result;
                result = Value::empty();
                ip += 3;
                continue;
            case uint32_t(IntegerStep::CountedJump): {
                // ++i < n, --i >= 0 and the like on an Integer counter and bound.
                const uint32_t k = op - uint8_t(Instruction::IncrementIndexJumpIfLessThanConstant);
                if (a >= depth || ((k & 1) ? b >= depth : b >= constant_count)) goto done;
                const Value bound_value = (k & 1) ? slots[b] : constants[b];
                const Value counter = slots[a];
                if (!both_integers(counter, bound_value)) goto done;
                const int64_t n = counter.signed_payload() + (k < 4 ? 1 : -1);
                if (n > kMaxSafe || n < -kMaxSafe) goto done;
                // k >> 1 names < <= > >=, compared in place.
                const int64_t m = bound_value.signed_payload();
                const bool taken =
                    (k & 4) ? ((k & 2) ? n >= m : n > m) : ((k & 2) ? n <= m : n < m);
                const uint32_t next = ip + 9;
                if (taken) {
                    if (!backward_jump(next, bytecode::read_u32(code + ip + 5))) goto done;
                } else {
                    ip = next;
                }
                slots[a] = Value::integer(n);
                result = Value::empty();
                continue;
            }
            case uint32_t(IntegerStep::Jump):
                if (!backward_jump(ip + 5, operands)) goto done;
                continue;
            default:
                __builtin_unreachable();
        }
    }
done:
    // A run that went round its loop may end where it started, so the
    // registers are written back whatever ran (where nothing ran they
    // hold what they held).
    stack.truncate(depth);
    if (!result.is_empty())
        put_result(vm, result);
    else
        drop_result(vm);
    if (drop_reference) empty_reference(vm);
    return RunEnd{ip, limit};
}

// A run on Integers decoded once: the steps of a stretch of code from the
// instruction a run starts at, with the loop around it, each with its
// operands' places fixed (slots, an Integer constant's value, the stack's
// height before it) and the checks that depend only on the code and that
// height made when it was decoded. A step that could never run (a slot
// past the stack's height, a constant that is no Integer, a push past the
// room) is decoded as the plan's end. A plan is made for the stack height
// its run starts at and for whether the result register holds a value
// there, and runs only where the run starts at that height and state,
// with the stack's room for its highest push, a budget that lets every
// step start within the fetch bound and no collection due; else the
// stepped run above takes the code as it lies.

// The operations of a plan's steps. The operator forms have one operation
// per operator kind, sixteen apart from each form's first, where kinds
// that never run are the end.
enum class PlanOp : uint16_t {
    End,
    Jump,
    CountedJump,  // eight, one per opcode
    Load = CountedJump + 8,
    LoadFromIndex,
    LoadFromIndexGetFromIndex,
    GetValueFromIndex,
    PutValueToIndex,
    PutElement,
    PutElementKeepValue,
    GetElement,
    GetSteppedElement,
    LoadTwo,
    LoadSteppedTwo,
    // A slot with the result, the result with a constant, a slot with a
    // constant, two slots, and an element with a constant under a plain
    // and a stepped key: into slot `c` (the result emptied) or kept as
    // the result.
    SlotResultToSlot = 32,
    SlotResultKept = SlotResultToSlot + 16,
    ResultConstantToSlot = SlotResultKept + 16,
    ResultConstantKept = ResultConstantToSlot + 16,
    SlotConstantToSlot = ResultConstantKept + 16,
    SlotConstantKept = SlotConstantToSlot + 16,
    SlotSlotToSlot = SlotConstantKept + 16,
    SlotSlotKept = SlotSlotToSlot + 16,
    ElementToSlot = SlotSlotKept + 16,
    ElementKept = ElementToSlot + 16,
    SteppedElementToSlot = ElementKept + 16,
    SteppedElementKept = SteppedElementToSlot + 16,
    Count = SteppedElementKept + 16,
};

// On a 32-bit word the plan runner names the slots by their addresses,
// which leaves it a register more than a stack base and indexes would take.
constexpr bool kPlanSlotAddresses = kWordArithmetic;

struct PlanStep {
    const void* operation;  // the operation's code in the plan runner
    const PlanStep*
        target;          // a jump's step taken within the plan; null: the taken jump ends the run
    int64_t k = 0;       // an Integer constant's value
    Value constant{};    // the same constant as its value
    uint32_t ip = 0;     // the instruction's offset
    uint32_t depth = 0;  // the stack's height before the step
    uint32_t a = 0, b = 0, c = 0;
    // On a 32-bit word, the slots a, b and c under the plan's stack base
    // (IntegerPlan::base).
    Value *at_a = nullptr, *at_b = nullptr, *at_c = nullptr;
    uint32_t need = 0;      // a jump's least limit for the steps after it to start within the bound
    uint32_t distance = 0;  // a backward jump's distance, taken from the limit
    int32_t step = 0;       // a stepped key's step, 1 or -1
    uint64_t step_word = 0;  // the step as a difference of Integer words
    bool old_key = false;    // a stepped key reads its old value
    // Whether the result register holds a value when the step starts
    // (every way into a step leaves it alike; see settle_result_states).
    bool result_held = false;
    PlanOp op = PlanOp::End;
};

struct IntegerPlan {
    std::vector<PlanStep> steps;
    const PlanStep* entry = nullptr;
    uint32_t depth = 0;       // the stack's height at the start
    uint32_t max_depth = 0;   // the stack's highest height
    uint32_t max_ip = 0;      // the offset of the last instruction a step starts at
    bool entry_held = false;  // the result register holds a value at the start
    // The stack base the steps' slot addresses are for (0 before the first
    // run), as a number: the storage it named may be gone since.
    uintptr_t base = 0;

    // The steps' slot addresses under the stack base `slots`: each moves
    // by the distance between the bases once they were set for one.
    [[gnu::noinline]] void rebase(Value* slots) {
        const uintptr_t to = reinterpret_cast<uintptr_t>(slots);
        if (base) {
            const uintptr_t move = to - base;
            auto moved = [move](Value* at) {
                return reinterpret_cast<Value*>(reinterpret_cast<uintptr_t>(at) + move);
            };
            for (PlanStep& step : steps) {
                step.at_a = moved(step.at_a);
                step.at_b = moved(step.at_b);
                step.at_c = moved(step.at_c);
            }
        } else {
            for (PlanStep& step : steps) {
                step.at_a = slots + step.a;
                step.at_b = slots + step.b;
                step.at_c = slots + step.c;
            }
        }
        base = to;
    }
};

// An Executable's plans by the offset their runs start at; a null plan
// where none pays.
struct IntegerPlans : bytecode::DecodedForms {
    std::vector<std::pair<uint32_t, std::unique_ptr<IntegerPlan>>> plans;
};

// Runs `plan` from its entry (see IntegerPlan) and answers where it ended
// and the limit; without a plan, answers nothing and sets `operations` to
// the runner's table of operation code addresses, by PlanOp.
[[gnu::noinline]] RunEnd run_integer_plan(Agent& agent, Vm& vm, IntegerPlan* plan, uint32_t limit,
                                          const void* const** operations) {
#define KORVA_PLAN_KIND_ADDRESSES(FORM)                                                       \
    &&FORM##_0, &&FORM##_1, &&FORM##_2, &&FORM##_3, &&FORM##_4, &&plan_end, &&FORM##_6,       \
        &&FORM##_7, &&FORM##_8, &&FORM##_9, &&FORM##_10, &&FORM##_11, &&plan_end, &&plan_end, \
        &&plan_end, &&plan_end
    static const void* const kOperations[uint32_t(PlanOp::Count)] = {
        &&plan_end,
        &&jump,
        &&counted_0,
        &&counted_1,
        &&counted_2,
        &&counted_3,
        &&counted_4,
        &&counted_5,
        &&counted_6,
        &&counted_7,
        &&load,
        &&load_from_index,
        &&load_from_index_get_from_index,
        &&get_value_from_index,
        &&put_value_to_index,
        &&put_element,
        &&put_element_keep_value,
        &&get_element,
        &&get_stepped_element,
        &&load_two,
        &&load_stepped_two,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        &&plan_end,
        KORVA_PLAN_KIND_ADDRESSES(slot_result_to_slot),
        KORVA_PLAN_KIND_ADDRESSES(slot_result_kept),
        KORVA_PLAN_KIND_ADDRESSES(result_constant_to_slot),
        KORVA_PLAN_KIND_ADDRESSES(result_constant_kept),
        KORVA_PLAN_KIND_ADDRESSES(slot_constant_to_slot),
        KORVA_PLAN_KIND_ADDRESSES(slot_constant_kept),
        KORVA_PLAN_KIND_ADDRESSES(slot_slot_to_slot),
        KORVA_PLAN_KIND_ADDRESSES(slot_slot_kept),
        KORVA_PLAN_KIND_ADDRESSES(element_to_slot),
        KORVA_PLAN_KIND_ADDRESSES(element_kept),
        KORVA_PLAN_KIND_ADDRESSES(stepped_element_to_slot),
        KORVA_PLAN_KIND_ADDRESSES(stepped_element_kept),
    };
#undef KORVA_PLAN_KIND_ADDRESSES
    if (!plan) {
        *operations = kOperations;
        return RunEnd{0, limit};
    }
    // The stack takes the plan's highest height within the storage it has
    // (a few slots at most), and the height the plan ends at.
    ValueStack& stack = vm.stack;
    while (stack.size() < plan->max_depth) stack.push_back(Value::empty());
    [[maybe_unused]] Value* const slots = stack.data();
    if constexpr (kPlanSlotAddresses) {
        if (plan->base != reinterpret_cast<uintptr_t>(slots)) [[unlikely]]
            plan->rebase(slots);
    }
    Value result = vm.result ? *vm.result : Value::empty();
    bool drop_reference = false;
    RunArrays arrays;
    Value out;
    const PlanStep* s = plan->entry;
    // The step's slots a, b and c.
    auto slot_a = [&]() __attribute__((always_inline))->Value& {
        if constexpr (kPlanSlotAddresses) return *s->at_a;
        return slots[s->a];
    };
    auto slot_b = [&]() __attribute__((always_inline))->Value& {
        if constexpr (kPlanSlotAddresses) return *s->at_b;
        return slots[s->b];
    };
    auto slot_c = [&]() __attribute__((always_inline))->Value& {
        if constexpr (kPlanSlotAddresses) return *s->at_c;
        return slots[s->c];
    };
    // Whether the result register holds a value is known for each step
    // from its decoding (PlanStep::result_held), so a step that empties
    // the register leaves its old value there and no step tests it for
    // one; the run's end writes it back by the state of the step it ends
    // at.
    auto element_slot = [&](Value object, Value key, Value * &slot, bool& plain)
        __attribute__((always_inline)) {
        return arrays.element_slot(agent, object, key, slot, plain);
    };
    // The key of a stepped key's step into `key` and the stepped value
    // into `stepped`; false for a key that is no Integer or a step past
    // the safe range.
    auto stepped_key = [&](Value & key, Value & stepped) __attribute__((always_inline)) {
        if (key.tag() != Tag::Integer) return false;
        if constexpr (kWordArithmetic) {
            stepped = Value::from_word(key.word + s->step_word);
            if (!safe_by_high_half(stepped.word)) [[unlikely]] {
                const int64_t n = stepped.signed_payload();
                if (n > kMaxSafe || n < -kMaxSafe) return false;
            }
            if (!s->old_key) key = stepped;
        } else {
            const int64_t old = key.signed_payload();
            const int64_t n = old + s->step;
            if (n > kMaxSafe || n < -kMaxSafe) return false;
            stepped = Value::integer(n);
            key = Value::integer(s->old_key ? old : n);
        }
        return true;
    };
    // The operands of each form into `v`; false where the run must end
    // (nothing changed). An element form steps its key and notes the
    // dropped reference once all of it has held.
    // Operator kind K on two Integers into `out` (a constant operand of
    // + - * / % as its value on a 32-bit word, else as its payload).
    auto values = [&]<uint8_t K>(OperatorKind<K>, Value l, Value r) __attribute__((always_inline)) {
        return kind_operator_value<K>(l, r, out);
    };
    auto with_constant = [&]<uint8_t K>(OperatorKind<K> kind, Value l)
        __attribute__((always_inline)) {
        if constexpr (kWordArithmetic) {
            return values(kind, l, s->constant);
        } else {
            int64_t v;
            if (!kind_operator<K>(l.signed_payload(), s->k, v)) return false;
            out = Value::integer(v);
            return true;
        }
    };
    auto slot_result = [&]<uint8_t K>(OperatorKind<K> kind) __attribute__((always_inline)) {
        const Value l = slot_a();
        return both_integers(l, result) && values(kind, l, result);
    };
    auto result_constant = [&]<uint8_t K>(OperatorKind<K> kind) __attribute__((always_inline)) {
        return result.tag() == Tag::Integer && with_constant(kind, result);
    };
    auto slot_constant = [&]<uint8_t K>(OperatorKind<K> kind) __attribute__((always_inline)) {
        const Value l = slot_a();
        return l.tag() == Tag::Integer && with_constant(kind, l);
    };
    auto slot_slot = [&]<uint8_t K>(OperatorKind<K> kind) __attribute__((always_inline)) {
        const Value l = slot_a(), r = slot_b();
        return both_integers(l, r) && values(kind, l, r);
    };
    auto element = [&]<uint8_t K>(OperatorKind<K> kind) __attribute__((always_inline)) {
        Value* slot;
        bool plain;
        if (!element_slot(slot_a(), slot_b(), slot, plain)) return false;
        const Value e = *slot;
        if (e.tag() != Tag::Integer || !with_constant(kind, e)) return false;
        drop_reference = true;
        return true;
    };
    auto stepped_element = [&]<uint8_t K>(OperatorKind<K> kind) __attribute__((always_inline)) {
        Value key = slot_b();
        Value stepped;
        Value* slot;
        bool plain;
        if (!stepped_key(key, stepped) || !element_slot(slot_a(), key, slot, plain)) return false;
        const Value e = *slot;
        if (e.tag() != Tag::Integer || !with_constant(kind, e)) return false;
        slot_b() = stepped;
        drop_reference = true;
        return true;
    };
    // The counter of a counted loop one up or down into `next`; false
    // past the safe range. Integer words order as their payloads, so on a
    // 32-bit word the loop compares words.
    auto counted_step = [&](Value counter, bool up, Value& next) __attribute__((always_inline)) {
        if constexpr (kWordArithmetic) {
            next = Value::from_word(up ? counter.word + 256 : counter.word - 256);
            if (safe_by_high_half(next.word)) [[likely]]
                return true;
            const int64_t n = next.signed_payload();
            return n <= kMaxSafe && n >= -kMaxSafe;
        } else {
            const int64_t n = counter.signed_payload() + (up ? 1 : -1);
            if (n > kMaxSafe || n < -kMaxSafe) return false;
            next = Value::integer(n);
            return true;
        }
    };
    // A store of the result into an element with no attributes.
    auto put_element_step = [&]() __attribute__((always_inline)) {
        Value* slot;
        bool plain;
        if (!element_slot(slot_a(), slot_b(), slot, plain) || !plain) return false;
        *slot = result;
        drop_reference = true;
        return true;
    };
#define KORVA_PLAN_NEXT()    \
    do {                     \
        ++s;                 \
        goto * s->operation; \
    } while (0)
#define KORVA_PLAN_TO_SLOT(FORM, OPERANDS, K)                     \
    FORM##_##K : if (!OPERANDS(OperatorKind<K>{})) goto plan_end; \
    slot_c() = out;                                               \
    KORVA_PLAN_NEXT();
#define KORVA_PLAN_KEPT(FORM, OPERANDS, K)                        \
    FORM##_##K : if (!OPERANDS(OperatorKind<K>{})) goto plan_end; \
    result = out;                                                 \
    KORVA_PLAN_NEXT();
// clang-format off
#define KORVA_PLAN_KINDS(STORE, FORM, OPERANDS)                                                            \
    STORE(FORM, OPERANDS, 0) STORE(FORM, OPERANDS, 1) STORE(FORM, OPERANDS, 2) STORE(FORM, OPERANDS, 3)       \
    STORE(FORM, OPERANDS, 4) STORE(FORM, OPERANDS, 6) STORE(FORM, OPERANDS, 7) STORE(FORM, OPERANDS, 8)       \
    STORE(FORM, OPERANDS, 9) STORE(FORM, OPERANDS, 10) STORE(FORM, OPERANDS, 11)
    // clang-format on
    goto * s->operation;
    KORVA_PLAN_KINDS(KORVA_PLAN_TO_SLOT, slot_result_to_slot, slot_result)
    KORVA_PLAN_KINDS(KORVA_PLAN_KEPT, slot_result_kept, slot_result)
    KORVA_PLAN_KINDS(KORVA_PLAN_TO_SLOT, result_constant_to_slot, result_constant)
    KORVA_PLAN_KINDS(KORVA_PLAN_KEPT, result_constant_kept, result_constant)
    KORVA_PLAN_KINDS(KORVA_PLAN_TO_SLOT, slot_constant_to_slot, slot_constant)
    KORVA_PLAN_KINDS(KORVA_PLAN_KEPT, slot_constant_kept, slot_constant)
    KORVA_PLAN_KINDS(KORVA_PLAN_TO_SLOT, slot_slot_to_slot, slot_slot)
    KORVA_PLAN_KINDS(KORVA_PLAN_KEPT, slot_slot_kept, slot_slot)
    KORVA_PLAN_KINDS(KORVA_PLAN_TO_SLOT, element_to_slot, element)
    KORVA_PLAN_KINDS(KORVA_PLAN_KEPT, element_kept, element)
    KORVA_PLAN_KINDS(KORVA_PLAN_TO_SLOT, stepped_element_to_slot, stepped_element)
    KORVA_PLAN_KINDS(KORVA_PLAN_KEPT, stepped_element_kept, stepped_element)
#undef KORVA_PLAN_KINDS
#undef KORVA_PLAN_KEPT
#undef KORVA_PLAN_TO_SLOT
// ++i < n, --i >= 0 and the like; J is the opcode's place among the eight
// (odd: the bound is a slot; below 4: a step up; bit 1: or equal). On a
// 32-bit word a constant bound is compared where the step holds it: a
// copy kept in a register pair is spilled and read back.
#define KORVA_PLAN_COUNTED(J)                                                                 \
    counted_##J : {                                                                           \
        const Value counter = slot_a();                                                       \
        if (counter.tag() != Tag::Integer) goto plan_end;                                     \
        Value bound = s->constant;                                                            \
        if ((J)&1) {                                                                          \
            bound = slot_b();                                                                 \
            if (bound.tag() != Tag::Integer) goto plan_end;                                   \
        }                                                                                     \
        Value next;                                                                           \
        int64_t n, m;                                                                         \
        if (!counted_step(counter, (J) < 4, next)) goto plan_end;                             \
        if constexpr (kWordArithmetic) {                                                      \
            n = int64_t(next.word);                                                           \
            m = int64_t((J)&1 ? bound.word : s->constant.word);                               \
        } else {                                                                              \
            n = next.signed_payload();                                                        \
            m = (J)&1 ? bound.signed_payload() : s->k;                                        \
        }                                                                                     \
        const bool taken = ((J)&4) ? (((J)&2) ? n >= m : n > m) : (((J)&2) ? n <= m : n < m); \
        if (taken) {                                                                          \
            if (!s->target || limit < s->need) goto plan_end;                                 \
            limit -= s->distance;                                                             \
            slot_a() = next;                                                                  \
            s = s->target;                                                                    \
            goto * s->operation;                                                              \
        }                                                                                     \
        slot_a() = next;                                                                      \
        KORVA_PLAN_NEXT();                                                                    \
    }
    KORVA_PLAN_COUNTED(0)
    KORVA_PLAN_COUNTED(1)
    KORVA_PLAN_COUNTED(2)
    KORVA_PLAN_COUNTED(3)
    KORVA_PLAN_COUNTED(4)
    KORVA_PLAN_COUNTED(5)
    KORVA_PLAN_COUNTED(6)
    KORVA_PLAN_COUNTED(7)
#undef KORVA_PLAN_COUNTED
jump:
    if (!s->target || limit < s->need) goto plan_end;
    limit -= s->distance;
    s = s->target;
    goto * s->operation;
load:
    slot_c() = result;
    KORVA_PLAN_NEXT();
load_from_index:
    slot_c() = slot_a();
    KORVA_PLAN_NEXT();
load_from_index_get_from_index:
    if (slot_b().is_empty()) goto plan_end;
    slot_c() = slot_a();
    result = slot_b();
    KORVA_PLAN_NEXT();
get_value_from_index:
    if (slot_a().is_empty()) goto plan_end;
    result = slot_a();
    KORVA_PLAN_NEXT();
put_value_to_index:
    slot_a() = result;
    KORVA_PLAN_NEXT();
put_element:
    if (!put_element_step()) goto plan_end;
    KORVA_PLAN_NEXT();
put_element_keep_value:
    if (!put_element_step()) goto plan_end;
    KORVA_PLAN_NEXT();
get_element : {
    Value* slot;
    bool plain;
    if (!element_slot(slot_a(), slot_b(), slot, plain)) goto plan_end;
    drop_reference = true;
    result = *slot;
    KORVA_PLAN_NEXT();
}
get_stepped_element : {
    Value key = slot_b();
    Value stepped;
    Value* slot;
    bool plain;
    if (!stepped_key(key, stepped) || !element_slot(slot_a(), key, slot, plain)) goto plan_end;
    slot_b() = stepped;
    drop_reference = true;
    result = *slot;
    KORVA_PLAN_NEXT();
}
load_two:
    slot_c() = slot_a();
    (&slot_c())[1] = slot_b();
    KORVA_PLAN_NEXT();
load_stepped_two : {
    Value key = slot_b();
    Value stepped;
    if (!stepped_key(key, stepped)) goto plan_end;
    const Value first = slot_a();
    slot_b() = stepped;
    slot_c() = first;
    (&slot_c())[1] = key;
    KORVA_PLAN_NEXT();
}
#undef KORVA_PLAN_NEXT
plan_end:
    stack.resize(s->depth);
    if (s->result_held)
        put_result(vm, result);
    else
        drop_result(vm);
    if (drop_reference) empty_reference(vm);
    return RunEnd{s->ip, limit};
}

// The step of the instruction at `ip` where the stack's height before it
// is `depth` and pushes reach at most `room_end`, into `step`, and the
// change of the stack's height into `change`; false where the step ends
// the plan (an instruction no run takes, or checks that fail). `change` is
// set for every instruction a run takes, whatever the checks answer.
bool decode_plan_step(const Frame& f, uint32_t ip, uint32_t depth, uint32_t room_end,
                      const void* const* operations, PlanStep& step, int32_t& change) {
    const uint8_t* const code = f.code;
    const uint8_t op = code[ip];
    const uint16_t a = bytecode::read_u16(code + ip + 1), b = bytecode::read_u16(code + ip + 3);
    const uint32_t more = bytecode::read_u32(code + ip + 5);
    step.ip = ip;
    step.depth = depth;
    change = 0;
    auto set = [&](PlanOp operation) {
        step.operation = operations[uint32_t(operation)];
        step.op = operation;
        return operation != PlanOp::End;
    };
    // A kind's operation of an operator form; the end for kinds that never
    // run (exponentiation and codes past the twelve).
    auto kinded = [&](PlanOp form, uint16_t word) {
        const uint32_t kind = word >> 12;
        return set(kind > 11 || kind == 5 ? PlanOp::End : PlanOp(uint32_t(form) + kind));
    };
    // An Integer constant's value into the step's `k`.
    auto integer_constant = [&](uint32_t index) {
        if (index >= f.constant_count || f.constants[index].tag() != Tag::Integer) return false;
        step.k = f.constants[index].signed_payload();
        step.constant = f.constants[index];
        return true;
    };
    const bool pushes_word_a = (a & bytecode::kOperatorPushFlag) != 0;
    switch (kIntegerSteps[op]) {
        case IntegerStep::Operator:
            change = -1;
            if (depth == 0) return false;
            step.a = depth - 1;
            return kinded(PlanOp::SlotResultKept, uint16_t((op - 109u) << 12));
        case IntegerStep::WithConstant: {
            const int32_t into = bytecode::result_slot_of(b);
            const bool pushes = into < 0 && (b & bytecode::kOperatorPushFlag);
            change = pushes ? 1 : 0;
            if (!integer_constant(a)) return false;
            if (into >= 0) {
                if (uint32_t(into) >= depth) return false;
                step.c = uint32_t(into);
                return kinded(PlanOp::ResultConstantToSlot, b);
            }
            if (pushes) {
                if (depth + 1 > room_end) return false;
                step.c = depth;
                return kinded(PlanOp::ResultConstantToSlot, b);
            }
            return kinded(PlanOp::ResultConstantKept, b);
        }
        case IntegerStep::OperatorToElement: {
            const uint16_t word = uint16_t(more >> 16);
            const bool pushes = (word & bytecode::kOperatorPushFlag) != 0;
            const int32_t into = bytecode::result_slot_of(word);
            const bool steps = bytecode::key_word_steps(b);
            change = pushes ? 1 : 0;
            step.a = a;
            step.b = b & bytecode::kStepSlotMask;
            step.step = (b & bytecode::kStepDecrement) ? -1 : 1;
            step.old_key = (b & bytecode::kStepResultOld) != 0;
            step.step_word = uint64_t(int64_t(step.step) * 256);
            if (a >= depth || step.b >= depth || !integer_constant(uint16_t(more))) return false;
            if (pushes || into >= 0) {
                if (pushes ? depth + 1 > room_end : uint32_t(into) >= depth) return false;
                step.c = pushes ? depth : uint32_t(into);
                return kinded(steps ? PlanOp::SteppedElementToSlot : PlanOp::ElementToSlot, word);
            }
            return kinded(steps ? PlanOp::SteppedElementKept : PlanOp::ElementKept, word);
        }
        case IntegerStep::GetIndexValueWithIndexKey: {
            step.a = a;
            step.b = b & bytecode::kStepSlotMask;
            step.step = (b & bytecode::kStepDecrement) ? -1 : 1;
            step.old_key = (b & bytecode::kStepResultOld) != 0;
            step.step_word = uint64_t(int64_t(step.step) * 256);
            if (a >= depth || step.b >= depth) return false;
            const bool steps = bytecode::key_word_steps(b) && !bytecode::key_word_converts(b);
            return set(steps ? PlanOp::GetSteppedElement : PlanOp::GetElement);
        }
        case IntegerStep::LoadFromIndexLoadFromIndex:
            change = 2;
            step.a = a;
            step.b = b & bytecode::kStepSlotMask;
            step.c = depth;
            step.step = (b & bytecode::kStepDecrement) ? -1 : 1;
            step.old_key = (b & bytecode::kStepResultOld) != 0;
            step.step_word = uint64_t(int64_t(step.step) * 256);
            if (a >= depth || step.b >= depth || depth + 2 > room_end) return false;
            return set(bytecode::key_word_steps(b) ? PlanOp::LoadSteppedTwo : PlanOp::LoadTwo);
        case IntegerStep::PutValueWithExpressionKey:
            change = -2;
            if (depth < 2) return false;
            step.a = depth - 2;
            step.b = depth - 1;
            return set(Instruction(op) == Instruction::PutValueWithExpressionKey
                           ? PlanOp::PutElement
                           : PlanOp::PutElementKeepValue);
        case IntegerStep::Load:
            change = 1;
            step.c = depth;
            if (depth + 1 > room_end) return false;
            return set(PlanOp::Load);
        case IntegerStep::LoadFromIndex:
            change = 1;
            step.a = a;
            step.c = depth;
            if (a >= depth || depth + 1 > room_end) return false;
            return set(PlanOp::LoadFromIndex);
        case IntegerStep::LoadFromIndexGetFromIndex:
            change = 1;
            step.a = a;
            step.b = b;
            step.c = depth;
            if (a >= depth || b >= depth || depth + 1 > room_end) return false;
            return set(PlanOp::LoadFromIndexGetFromIndex);
        case IntegerStep::GetValueFromIndex:
            step.a = a;
            if (a >= depth) return false;
            return set(PlanOp::GetValueFromIndex);
        case IntegerStep::PutValueToIndex:
            step.a = a;
            if (a >= depth) return false;
            return set(PlanOp::PutValueToIndex);
        case IntegerStep::CountedJump: {
            const uint32_t k = op - uint8_t(Instruction::IncrementIndexJumpIfLessThanConstant);
            step.a = a;
            step.b = b;
            if (a >= depth || ((k & 1) ? b >= depth : !integer_constant(b))) return false;
            return set(PlanOp(uint32_t(PlanOp::CountedJump) + k));
        }
        case IntegerStep::Jump:
            return set(PlanOp::Jump);
        case IntegerStep::End:
            return false;
        default: {
            const uint32_t step_key = uint32_t(kIntegerSteps[op]);
            const uint32_t index = a & bytecode::kOperatorSlotMask;
            if (step_key == uint32_t(IntegerStep::ToIndexWithConstant) ||
                step_key == uint32_t(IntegerStep::ToIndexWithResult)) {
                const bool constant = step_key == uint32_t(IntegerStep::ToIndexWithConstant);
                change = pushes_word_a ? 1 : 0;
                step.a = index;
                step.c = depth;
                if (index >= depth || (constant && !integer_constant(b)) ||
                    (pushes_word_a && depth + 1 > room_end))
                    return false;
                return kinded(
                    constant
                        ? (pushes_word_a ? PlanOp::SlotConstantToSlot : PlanOp::SlotConstantKept)
                        : (pushes_word_a ? PlanOp::SlotResultToSlot : PlanOp::SlotResultKept),
                    a);
            }
            if (step_key == uint32_t(IntegerStep::ToIndexWithIndex)) {
                if (bytecode::left_on_stack(b)) {
                    // x op l: the stack top with a slot, popped but where
                    // the result takes its place.
                    const int32_t into = bytecode::result_slot_of(a);
                    change = pushes_word_a ? 0 : -1;
                    step.a = depth - 1;
                    step.b = b & bytecode::kMaxRightSlot;
                    if (depth == 0 || step.b >= depth) return false;
                    if (pushes_word_a) {
                        step.c = depth - 1;
                        return kinded(PlanOp::SlotSlotToSlot, a);
                    }
                    if (into >= 0) {
                        if (uint32_t(into) + 1 >= depth) return false;
                        step.c = uint32_t(into);
                        return kinded(PlanOp::SlotSlotToSlot, a);
                    }
                    return kinded(PlanOp::SlotSlotKept, a);
                }
                change = pushes_word_a ? 1 : 0;
                step.a = index;
                step.b = b;
                step.c = depth;
                if (index >= depth || b >= depth || (pushes_word_a && depth + 1 > room_end))
                    return false;
                return kinded(pushes_word_a ? PlanOp::SlotSlotToSlot : PlanOp::SlotSlotKept, a);
            }
            if (step_key == uint32_t(IntegerStep::OperatorAndMove)) {
                // The target slot lies below the operand.
                change = pushes_word_a ? 0 : -1;
                step.a = depth - 1;
                step.c = pushes_word_a ? depth - 1 : index;
                if (depth == 0 || (!pushes_word_a && index + 1 >= depth)) return false;
                return kinded(PlanOp::SlotResultToSlot, a);
            }
            return false;
        }
    }
}

// The most steps a plan holds.
constexpr uint32_t kMaxPlanSteps = 256;

// How a step leaves the result register.
enum class ResultChange : uint8_t { Empties, Holds, Keeps };

// What the step of operation `op` needs of the result register (an Integer
// in it, or any value) and how it leaves it.
struct ResultUse {
    bool needs;
    ResultChange change;
};
ResultUse result_use(PlanOp op) {
    if (uint32_t(op) >= uint32_t(PlanOp::SlotResultToSlot)) {
        // The operator forms: slot with result and result with constant
        // read it; each form's first is into a slot, its second kept.
        const uint32_t form = (uint32_t(op) - uint32_t(PlanOp::SlotResultToSlot)) / 16;
        return {form < 4, (form & 1) ? ResultChange::Holds : ResultChange::Empties};
    }
    switch (op) {
        case PlanOp::Load:
        case PlanOp::PutValueToIndex:
        case PlanOp::PutElement:
            return {true, ResultChange::Empties};
        case PlanOp::PutElementKeepValue:
            return {true, ResultChange::Holds};
        case PlanOp::LoadFromIndexGetFromIndex:
        case PlanOp::GetValueFromIndex:
        case PlanOp::GetElement:
        case PlanOp::GetSteppedElement:
            return {false, ResultChange::Holds};
        case PlanOp::Jump:
        case PlanOp::LoadTwo:
        case PlanOp::End:
            return {false, ResultChange::Keeps};
        default:  // the counted jumps, the loads from slots
            return {false, ResultChange::Empties};
    }
}

// Sets each step's result_held from the entry's state `entry_held` along
// the ways a run takes through the plan; a step that needs a value in the
// result register where it is empty becomes the plan's end (its
// instruction would end the run there). False where two ways into a step
// leave the register differently.
bool settle_result_states(IntegerPlan& plan, bool entry_held, const void* const* operations) {
    std::vector<PlanStep>& steps = plan.steps;
    std::vector<uint8_t> seen(steps.size(), 0);
    std::vector<uint32_t> pending;
    auto reach = [&](const PlanStep* step, bool held) {
        const size_t i = size_t(step - steps.data());
        if (seen[i]) return steps[i].result_held == held;
        seen[i] = 1;
        steps[i].result_held = held;
        pending.push_back(uint32_t(i));
        return true;
    };
    if (!reach(plan.entry, entry_held)) return false;
    while (!pending.empty()) {
        PlanStep& step = steps[pending.back()];
        pending.pop_back();
        const ResultUse use = result_use(step.op);
        if (use.needs && !step.result_held) {
            step.op = PlanOp::End;
            step.operation = operations[uint32_t(PlanOp::End)];
            step.target = nullptr;
        }
        if (step.op == PlanOp::End) continue;
        const bool held = use.change == ResultChange::Keeps ? step.result_held
                                                            : use.change == ResultChange::Holds;
        if (step.target && !reach(step.target, held)) return false;
        if (step.op != PlanOp::Jump && !reach(&step + 1, held)) return false;
    }
    return true;
}

// The plan of a run from `start` where the stack's height there is
// `depth` and the result register holds a value if `entry_held`; null
// where none pays or where the ways into a step leave the register
// differently. The plan starts at the earliest target of
// a backward jump after `start` from which the code leads to `start` with
// steps alone, so that its loop runs within it.
std::unique_ptr<IntegerPlan> decode_integer_plan(const Frame& f, uint32_t start, uint32_t depth,
                                                 bool entry_held) {
    const void* const* operations = nullptr;
    run_integer_plan(f.agent, f.vm, nullptr, 0, &operations);
    const uint32_t code_end = f.code_end();
    auto runnable = [&](uint32_t ip) {
        return ip < code_end && kIntegerSteps[f.code[ip]] != IntegerStep::End;
    };
    auto next_of = [&](uint32_t ip) {
        return ip + bytecode::instruction_length(Instruction(f.code[ip]));
    };
    auto target_of = [&](uint32_t ip) {
        const uint8_t op = f.code[ip];
        return kIntegerSteps[op] == IntegerStep::Jump ? bytecode::read_u32(f.code + ip + 1)
                                                      : bytecode::read_u32(f.code + ip + 5);
    };
    auto jumps = [&](uint32_t ip) {
        const IntegerStep step = kIntegerSteps[f.code[ip]];
        return step == IntegerStep::Jump || step == IntegerStep::CountedJump;
    };
    // The earliest backward jump target before `start` among the steps
    // from `start` on.
    uint32_t first = start;
    {
        uint32_t ip = start;
        for (uint32_t n = 0; n < kMaxPlanSteps && runnable(ip); ++n) {
            if (jumps(ip)) first = std::min(first, target_of(ip));
            if (kIntegerSteps[f.code[ip]] == IntegerStep::Jump) break;
            ip = next_of(ip);
        }
    }
    // The stack's height at `first`, from the changes of the steps up to
    // `start`; `first` is `start` where the code from it leads elsewhere.
    uint32_t first_depth = depth;
    if (first < start) {
        int64_t change_to_start = 0;
        uint32_t ip = first;
        PlanStep scratch{};
        for (uint32_t n = 0; n < kMaxPlanSteps && ip < start && runnable(ip) &&
                             kIntegerSteps[f.code[ip]] != IntegerStep::Jump;
             ++n) {
            int32_t change;
            decode_plan_step(f, ip, 0, 0, operations, scratch, change);
            change_to_start += change;
            ip = next_of(ip);
        }
        if (ip == start && int64_t(depth) - change_to_start >= 0)
            first_depth = uint32_t(int64_t(depth) - change_to_start);
        else
            first = start;
    }
    const uint32_t room_end = depth + kIntegerRunStackRoom;
    for (;;) {
        auto plan = std::make_unique<IntegerPlan>();
        uint32_t ip = first, d = first_depth;
        plan->max_depth = std::max(depth, first_depth);
        for (;;) {
            PlanStep step{};
            int32_t change = 0;
            const bool runs = plan->steps.size() < kMaxPlanSteps && ip < code_end &&
                              decode_plan_step(f, ip, d, room_end, operations, step, change);
            if (!runs) {
                step = PlanStep{};
                step.operation = operations[uint32_t(PlanOp::End)];
                step.ip = ip;
                step.depth = d;
                plan->steps.push_back(step);
                break;
            }
            plan->steps.push_back(step);
            plan->max_ip = std::max(plan->max_ip, ip);
            d = uint32_t(int64_t(d) + change);
            plan->max_depth = std::max(plan->max_depth, d);
            if (kIntegerSteps[f.code[ip]] == IntegerStep::Jump) break;
            ip = next_of(ip);
        }
        // The steps stay where they are from here on, as the plan's
        // pointers name them.
        plan->steps.shrink_to_fit();
        // The step at each offset.
        auto step_at = [&](uint32_t offset) -> PlanStep* {
            for (PlanStep& step : plan->steps)
                if (step.ip == offset && step.operation != operations[uint32_t(PlanOp::End)])
                    return &step;
            return nullptr;
        };
        plan->entry = step_at(start);
        if (!plan->entry || plan->entry->depth != depth) {
            if (first == start) return nullptr;
            first = start;
            first_depth = depth;
            continue;
        }
        // Backward jumps to a step of the plan at the height they leave
        // run within it.
        for (PlanStep& step : plan->steps) {
            if (step.operation == operations[uint32_t(PlanOp::End)] || !jumps(step.ip)) continue;
            const uint32_t next = next_of(step.ip), target = target_of(step.ip);
            PlanStep* to = target < next ? step_at(target) : nullptr;
            if (!to || to->depth != step.depth) continue;
            const uint64_t need = uint64_t(next - target) + plan->max_ip + 9;
            if (need > UINT32_MAX) continue;
            step.target = to;
            step.distance = next - target;
            step.need = uint32_t(need);
        }
        plan->depth = depth;
        plan->entry_held = entry_held;
        if (!settle_result_states(*plan, entry_held, operations)) return nullptr;
        return plan;
    }
}

// A run on Integers from `start`: through the plan made for it where one
// can run, else stepped.
[[gnu::noinline]] RunEnd integer_run(Agent& agent, Vm& vm, const Frame& f, const uint32_t start,
                                     uint32_t limit, uint32_t bound) {
    if (vm.result && vm.result->is_empty()) return RunEnd{start, limit};
    executable_at(agent, f.handle);  // checks the handle
    bytecode::DecodedCodeMemo& decoded = agent.executables[f.handle - 1].decoded;
    if (!decoded.forms) decoded.forms = std::make_unique<IntegerPlans>();
    auto& plans = static_cast<IntegerPlans*>(decoded.forms.get())->plans;
    IntegerPlan* plan = nullptr;
    bool found = false;
    for (const auto& [offset, p] : plans)
        if (offset == start) {
            plan = p.get();
            found = true;
            break;
        }
    if (!found) {
        plans.emplace_back(
            start, decode_integer_plan(f, start, uint32_t(vm.stack.size()), vm.result.has_value()));
        plan = plans.back().second.get();
    }
    if (plan && plan->depth == vm.stack.size() && plan->entry_held == vm.result.has_value() &&
        vm.stack.capacity() >= plan->max_depth && plan->max_ip < bound - std::min(bound, 8u) &&
        !collection_due(agent))
        return run_integer_plan(agent, vm, plan, limit, nullptr);
    return stepped_integer_run(agent, vm, f, start, limit, bound);
}

// Handlers that run rarely stay out of the loop's code, so that the
// compiler keeps the hot handlers' helpers inline and their values in
// registers: the switch tables and the parameter lists taken from an
// argument list below, and in the loop, as cold lambdas called in place,
// iterator steps, yields, awaits and super calls. Those lambdas take the
// loop's per-instruction values (`op`, `word`, `a`) by copy, as a capture
// by reference would keep them in memory for every instruction.

// How the loop goes on after a handler that runs out of it: with the next
// instruction, with the instruction's general path, or by ending the run.
enum class HandlerEnd : uint8_t { Next, General, End };

// The first and the second 16-bit operand of an instruction's operand word.
[[gnu::always_inline]] inline uint16_t first_operand(uint32_t word) {
    return uint16_t(word);
}
[[gnu::always_inline]] inline uint16_t second_operand(uint32_t word) {
    return uint16_t(word >> 16);
}

// The target that the case table `table` gives the value `v` when its
// cases are not one dense range of Integers: by the sorted Integers, or
// the first case strictly equal to it; false when no case matches.
[[gnu::cold, gnu::noinline]] bool searched_case_target(Agent& agent, const Frame& f, Value v,
                                                       const bytecode::CaseTableEntry& table,
                                                       uint32_t& target) {
    if (v.tag() == Tag::Integer && !table.sorted.empty()) {
        // Every case value is an Integer: only an equal one matches.
        const int64_t n = v.signed_payload();
        const auto at = std::lower_bound(
            table.sorted.begin(), table.sorted.end(), n,
            [](const bytecode::CaseKey& k, int64_t value) { return k.value < value; });
        if (at == table.sorted.end() || at->value != n) return false;
        target = at->target;
        return true;
    }
    for (const bytecode::CasePair& pair : table.pairs) {
        if (pair.constant >= f.constant_count) continue;
        if (strictly_equal(agent, f.constants[pair.constant], v)) {
            target = pair.target;
            return true;
        }
    }
    return false;
}

// The target that case table `table_index` gives the value in slot
// `index`; false when no case matches (the code after the instruction
// runs). A dense table answers here, without a call, so that the switches
// of a large program's visitors save no registers; the others are
// searched by `searched_case_target`, the last act (a jump).
[[gnu::cold, gnu::noinline]] bool case_table_target(Agent& agent, Frame& f, uint16_t index,
                                                    uint16_t table_index, uint32_t& target) {
    Value v = f.slot(f.vm, index);
    // The tables by address: a copy of their shared handle would take two
    // atomic count changes a switch.
    const std::vector<bytecode::CaseTableEntry>* tables =
        executable_at(agent, f.handle).case_tables.get();
    // Bounded by byte offsets: the count of the 80-byte records would take
    // a division.
    if (!tables || !holds_position(*tables, table_index)) return false;
    const bytecode::CaseTableEntry& table = (*tables)[table_index];
    const std::vector<uint32_t>& dense = table.dense;
    if (v.tag() == Tag::Integer && !dense.empty()) {
        int64_t d;
        if (__builtin_sub_overflow(v.signed_payload(), table.minimum, &d))
            panic("interpreter: case value far from the table minimum");
        // A value below the minimum wraps past every table.
        if (!holds_position(dense, uint64_t(d))) return false;
        target = dense[size_t(d)];
        return target != 0;
    }
    return searched_case_target(agent, f, v, table, target);
}

// The next argument of the argument list on top of the iterator stack into
// the result, undefined past its end; false when the top is no argument
// list.
[[gnu::cold, gnu::noinline]] bool step_argument_list(Agent& agent, Vm& vm) {
    if (vm.iterator_stack.empty() || vm.iterator_stack.back().kind != VmIteratorKind::SliceIterator)
        return false;
    put_result(vm, slice_step(agent, vm.iterator_stack.back()).value_or(Value::undefined()));
    return true;
}

// The rest of the argument list on top, at most 16 values, as a new array
// in the result; false where the general path must take it.
[[gnu::cold, gnu::noinline]] bool rest_of_argument_list(Agent& agent, Vm& vm) {
    if (vm.iterator_stack.empty() || vm.iterator_stack.back().kind != VmIteratorKind::SliceIterator)
        return false;
    Value rest[16];
    size_t count = 0;
    {
        ScopedCollection& list = live_argument_list(agent, vm.iterator_stack.back().index);
        count = list.values.size() - list.taken;
        if (count > 16) return false;
        std::copy(list.values.begin() + list.taken, list.values.end(), rest);
        list.taken = uint32_t(list.values.size());
    }
    put_result(vm, create_array_from_list(agent, std::span<const Value>(rest, count)));
    return true;
}

// Each handler starts from a copy of the fetched opcode and operand word
// of its own. On 32-bit x86, short of registers, the loop would give the
// fetched pair one place for every handler and the second stage, and so
// store both at each dispatch for the few that read them after a call;
// with a copy of its own in each handler, the pair dies at the jump, and
// a handler that needs its copy past a call keeps that copy itself. The
// second stage reads the pair from the code again there.
// What the relations of two Integers in the handlers below compare. On a
// 32-bit word a payload is a shift across both halves of its word, and
// Integer words order as their payloads: there the words are compared
// whole. (The loop's counted jumps keep their payloads: taken on words
// there too, they changed how the whole loop kept its registers, and
// every program ran more instructions.)
#if defined(__i386__)
#define KORVA_INTEGER_ORDER(v) int64_t((v).word)
#else
#define KORVA_INTEGER_ORDER(v) (v).signed_payload()
#endif

#if defined(__i386__)
#define KORVA_HANDLER_OPERANDS() asm("" : "+r"(op), "+r"(word))
#else
#define KORVA_HANDLER_OPERANDS() static_cast<void>(0)
#endif

// The loop of Vm::run.
[[gnu::noinline]] ExecutionResult run_loop(Agent& agent, Vm& vm, uint32_t handle) {
    // 1. Native stack guard. The position comes from a call: reading this
    // frame's own address would tie a register to a frame pointer here.
    if (agent.native_stack_base != 0 && agent.native_stack_budget) {
        uintptr_t here = native_stack_position();
        uintptr_t used = agent.native_stack_base > here ? agent.native_stack_base - here : 0;
        if (used > *agent.native_stack_budget)
            return thrown(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                              "Maximum call stack size exceeded")
                              .value);
    }
    // 2. Root heights of this frame.
    Frame f(agent, vm, handle);
    vm.executable = handle;
    f.scoped_height = uint32_t(agent.scoped_roots.size());
    f.collections_height = uint32_t(agent.scoped_collections.size());
    // 3. One poll point's units of the poll countdown.
    if (agent.poll_countdown < kRunPollUnits + 1) {
        agent.poll_countdown = 1;
        auto checked = check_termination(agent);
        if (!checked) return thrown(checked.error().value);
    } else {
        agent.poll_countdown -= kRunPollUnits;
    }
    // 4. A collection that became due.
    if (collection_due(agent)) {
        collect_parked(agent, vm);
        if (agent.termination_state != kTerminationRunning)
            return thrown(throw_termination_error(agent).value);
    }
    // 5. The code.
    f.trace = agent.trace;
    f.load();
    // 6. The work budget.
    uint32_t budget;
    if (!agent.vm_stack.empty()) {
        const Vm& inner = *agent.vm_stack.back();
        budget = remaining_budget_of(inner.ip, inner.limit);
    } else {
        budget = std::min(agent.interpreter_poll_countdown, kBudgetBytes);
    }
    uint32_t ip = vm.ip;
    uint32_t limit = checked_offset(checked_offset(ip, budget), 8);
    // 7. The fetch bound.
    uint32_t bound = f.fetch_bound(limit);

    // Out-of-line work (the lambdas below that stay out of the loop's
    // code, and the calls and returns) runs on a copy of the loop's
    // registers in `cold`: the loop writes its registers there before such
    // work and reads them back after it. Nothing takes the addresses of the
    // loop's own, so they stay in machine registers.
    ColdRegisters cold{ip, limit, bound};

    auto sync = [&]() __attribute__((always_inline)) {
        vm.ip = ip;
        vm.limit = limit;
    };
    auto finish = [&](ExecutionResult result) __attribute__((always_inline)) {
        sync();
        Vm::hand_back_budget(agent, vm);
        return result;
    };
    auto cold_finish = [&](ExecutionResult result) {
        sync_registers(vm, cold);
        Vm::hand_back_budget(agent, vm);
        return result;
    };
    // Charge and refund of a taken jump (continuation codes 1 and 2).
    auto jump = [&](uint32_t target) __attribute__((always_inline)) {
        take_jump(agent, vm, f, target, ip, limit, bound);
    };
    // A call of a builtin with a known id answered by its fast path: the
    // arguments, the callee and the call's this value leave the stack as
    // the general path takes them, and the answer is the result.
    auto try_known_builtin_call = [&](uint8_t id, uint16_t count, uint8_t opcode, bool length_only)
        __attribute__((noinline)) {
        if (id == kNotAKnownBuiltin) return false;
        const size_t length = vm.stack.size();
        const bool on_this = opcode == uint8_t(Instruction::EvaluateCallOnThis);
        const bool pops_reference = opcode == uint8_t(Instruction::PopReferenceAndEvaluateCall);
        if (on_this && length < size_t(count) + 2) return false;
        if (pops_reference && vm.reference_stack.empty()) return false;
        Value this_value;
        const Value* receiver = nullptr;
        if (known_builtin_uses_receiver(id)) {
            if (on_this) {
                this_value = vm.stack[length - count - 2];
                receiver = &this_value;
            } else {
                const Reference* reference = pops_reference ? &vm.reference_stack.back()
                                             : vm.reference ? &*vm.reference
                                                            : nullptr;
                if (reference && (reference->plain_kind() == ReferenceKind::Property ||
                                  reference->plain_kind() == ReferenceKind::PropertyExpression)) {
                    this_value = reference->base;
                    receiver = &this_value;
                }
            }
        }
        const std::span<const Value> arguments(vm.stack.data() + (length - count), count);
        std::optional<Value> answer =
            length_only ? try_call_known_builtin_for_length(agent, id, receiver, arguments)
                        : try_call_known_builtin(agent, id, receiver, arguments);
        if (!answer) return false;
        vm.stack.resize(length - count - (on_this ? 2 : 1));
        if (pops_reference) vm.reference_stack.pop_back();
        empty_reference(vm);
        put_result(vm, *answer);
        return true;
    };

    // A scanner reads its text unit by unit: charCodeAt on a string at an
    // Integer position (`t.charCodeAt(i)`) takes the code unit without the
    // receiver and argument list the other fast paths are offered. Apart
    // from the routine above, so that the other known builtins' calls pay
    // only the loop's test of the id for it.
    auto try_char_code_at_call = [&](uint16_t count, uint8_t opcode) __attribute__((noinline)) {
        const size_t length = vm.stack.size();
        if (opcode != uint8_t(Instruction::EvaluateCallOnThis) || count != 1 || length < 3)
            return false;
        const Value receiver = vm.stack[length - 3];
        const Value position = vm.stack[length - 1];
        if (!receiver.is_string() || position.tag() != Tag::Integer) return false;
        const Value unit = utf16_code_unit_at(agent, receiver, position.signed_payload());
        vm.stack.resize(length - 3);
        empty_reference(vm);
        put_result(vm, unit);
        return true;
    };

    // Continue after an out-of-line instruction: the budget moves with `ip`.
    auto cold_after_out_of_line = [&](uint32_t next, uint8_t opcode) {
        if (vm.ip != next && opcode != uint8_t(Instruction::BeginSimpleObjectBindingPattern) &&
            opcode != uint8_t(Instruction::BeginSimpleArrayBindingPattern)) {
            cold.limit = checked_offset(vm.ip, cold.limit > next ? cold.limit - next : 0);
        }
        cold.ip = vm.ip;
        if (agent.scoped_roots.size() > f.scoped_height) {
            auto roots = agent.scoped_roots.borrow_mut();
            roots->resize(f.scoped_height);
        }
        if (agent.scoped_collections.size() > f.collections_height) {
            auto lists = agent.scoped_collections.borrow_mut();
            lists->resize(f.collections_height);
        }
        pass_safepoint(agent, vm, f, cold.ip, cold.limit, cold.bound);
        f.reload_after_collection();
    };
    // Ends the innermost in-loop frame; its caller continues after the call.
    auto cold_return_to_caller = [&](bool deliver) {
        const uint32_t carried = budget_left(cold.ip, cold.limit);
        vm.ip = cold.ip;
        auto completed = pop_call_frame(agent, vm, f, deliver);
        reload_switched_frame(f, vm, carried, cold.ip, cold.limit, cold.bound);
        return completed;
    };
    // An abnormal completion inside in-loop frames ends them all.
    auto cold_unwind_all = [&] {
        while (vm.depth != 0) (void)cold_return_to_caller(false);
    };
    // Exception routing. Answers whether the run goes on.
    auto cold_route = [&](const JsError& error) -> bool {
        for (;;) {
            uint32_t from = cold.ip;
            vm.ip = cold.ip;
            if (Vm::handle_error(agent, vm, error)) {
                uint32_t remaining = cold.limit > from ? cold.limit - from : 0;
                cold.ip = vm.ip;
                cold.limit = checked_offset(cold.ip, remaining);
                cold.bound = f.fetch_bound(cold.limit);
                return true;
            }
            if (vm.depth == 0) break;
            // Not caught in the callee: its frame ends, and the caller's
            // handlers are asked with the same error.
            (void)cold_return_to_caller(false);
        }
        if (f.trace) std::fputs("Exiting function with error\n\n", stderr);
        return false;
    };
    // Ends the innermost frame with the callee's completion in `result`;
    // an error of the completion is routed in the caller. Answers the end
    // of the run when nothing catches it.
    auto cold_deliver_to_caller = [&]() -> std::optional<ExecutionResult> {
        auto completed = cold_return_to_caller(true);
        if (completed || cold_route(completed.error())) return std::nullopt;
        return cold_finish(thrown(completed.error().value));
    };
    // The return of the outermost frame of a run of successive calls: the
    // next call starts at the first instruction, with the budget this one
    // left (and whatever a run inside `restart` handed back); answers the
    // end of the run when there is no next call.
    auto cold_next_call = [&](Value completion) -> std::optional<ExecutionResult> {
        const uint32_t from = cold.ip;
        sync_registers(vm, cold);
        JsResult<bool> more = vm.restart->restart(agent, vm, completion);
        if (!more) return cold_finish(thrown(more.error().value));
        if (!*more)
            return cold_finish(ExecutionResult{ExecutionResultKind::Return, completion, nullptr});
        const uint32_t carried = vm.limit > from ? vm.limit - from : 0;
        vm.ip = 0;
        reload_switched_frame(f, vm, carried, cold.ip, cold.limit, cold.bound);
        return std::nullopt;
    };
    // The frame entry of an in-loop call or generator step; `ip` is past
    // the instruction.
    auto cold_enter_frame = [&](auto&& enter) {
        uint32_t carried = budget_left(cold.ip, cold.limit);
        vm.ip = cold.ip;
        vm.limit = cold.limit;
        enter();
        if (collection_due(agent)) {
            collect_parked(agent, vm);
            if (agent.termination_state != kTerminationRunning) carried = 8;
        }
        // The entry has read the callee's code.
        reload_switched_frame(f, vm, carried, cold.ip, cold.limit, cold.bound);
    };
    auto cold_enter_callee = [&](const InlineCallRequest& request) {
        cold_enter_frame([&] { enter_inline_frame(agent, vm, f, request); });
    };

    // A getter or setter found through the cache runs in this loop; false
    // when the call may not run in place (the full path then calls it).
    auto cold_call_cached_getter = [&](Value receiver, uint32_t cache, uint32_t length) {
        const uint32_t getter =
            cached_accessor_function(agent, receiver.heap_index(), cache, false);
        if (getter == 0) return false;
        auto request =
            Vm::prepare_script_call(agent, getter, 0, uint8_t(Instruction::EvaluateCall));
        if (!request) return false;
        vm.stack.push_back(Value::heap(Tag::ECMAScriptFunction, getter));
        vm.reference = Reference::property(receiver, PropertyKey{kLengthKey}, false);
        drop_result(vm);
        cold.ip += length;
        cold_enter_callee(*request);
        return true;
    };
    auto cold_call_cached_setter = [&](uint32_t object, uint32_t cache) {
        const uint32_t setter = cached_accessor_function(agent, object, cache, true);
        if (setter == 0) return false;
        auto request =
            Vm::prepare_script_call(agent, setter, 1, uint8_t(Instruction::EvaluateCall));
        if (!request) return false;
        request->kind = InlineFrameKind::SetterCall;
        const Value receiver = vm.stack.back();
        vm.stack.back() = Value::heap(Tag::ECMAScriptFunction, setter);
        vm.stack.push_back(*vm.result);
        drop_result(vm);
        vm.reference = Reference::property(receiver, PropertyKey{kLengthKey}, false);
        cold.ip += 5;
        cold_enter_callee(*request);
        return true;
    };

    // The loop's entries to the out-of-line work above: each hands the
    // work a copy of the registers and takes the new ones back.
#if defined(__SANITIZE_ADDRESS__)
    auto& after_out_of_line = cold_after_out_of_line;
    auto& unwind_all = cold_unwind_all;
    auto& route = cold_route;
    auto& deliver_to_caller = cold_deliver_to_caller;
    auto& next_call = cold_next_call;
    auto& enter_callee = cold_enter_callee;
    auto& call_cached_getter = cold_call_cached_getter;
    auto& call_cached_setter = cold_call_cached_setter;
#else
    auto after_out_of_line = [&](uint32_t next, uint8_t opcode) __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        cold_after_out_of_line(next, opcode);
        fill_registers(cold, ip, limit, bound);
    };
    auto unwind_all = [&]() __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        cold_unwind_all();
        fill_registers(cold, ip, limit, bound);
    };
    auto route = [&](const JsError& error) __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        const bool goes_on = cold_route(error);
        fill_registers(cold, ip, limit, bound);
        return goes_on;
    };
    auto deliver_to_caller = [&]() __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        std::optional<ExecutionResult> end = cold_deliver_to_caller();
        fill_registers(cold, ip, limit, bound);
        return end;
    };
    auto next_call = [&](Value completion) __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        std::optional<ExecutionResult> end = cold_next_call(completion);
        fill_registers(cold, ip, limit, bound);
        return end;
    };
    auto enter_callee = [&](const InlineCallRequest& request) __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        cold_enter_callee(request);
        fill_registers(cold, ip, limit, bound);
    };
    auto call_cached_getter = [&](Value receiver, uint32_t cache, uint32_t length)
        __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        const bool entered = cold_call_cached_getter(receiver, cache, length);
        fill_registers(cold, ip, limit, bound);
        return entered;
    };
    auto call_cached_setter = [&](uint32_t object, uint32_t cache) __attribute__((always_inline)) {
        spill_registers(cold, ip, limit, bound);
        const bool entered = cold_call_cached_setter(object, cache);
        fill_registers(cold, ip, limit, bound);
        return entered;
    };
#endif

    // After an element read with an operator on Integers (where digit
    // loops start their bodies), a run of the steps on Integers that
    // follow, where at least three do (a shorter run costs more than the
    // cases). The zero tail of the code holds the bytes after any
    // instruction.
    // The end of a run on doubles (or of what stood in for one): false
    // where nothing ran, else the loop goes on where it ended.
    auto took_run = [&](RunEndWord word) __attribute__((always_inline)) {
        const RunEnd end = run_end_of(word);
        if (end.ip == 0) return false;
        ip = end.ip;
        if (end.limit != limit) {
            limit = end.limit;
            bound = f.fetch_bound(limit);
        }
        return true;
    };
    auto run_integers = [&]() __attribute__((always_inline)) {
        const uint8_t first = f.code[ip];
        if (kIntegerSteps[first] == IntegerStep::End) return;
        const uint32_t second_at = ip + bytecode::instruction_length(Instruction(first));
        const uint8_t second = f.code[second_at];
        if (kIntegerSteps[second] == IntegerStep::End ||
            kIntegerSteps[f.code[second_at + bytecode::instruction_length(Instruction(second))]] ==
                IntegerStep::End)
            return;
        const RunEnd end = integer_run(agent, vm, f, ip, limit, bound);
        ip = end.ip;
        if (end.limit != limit) {
            limit = end.limit;
            bound = f.fetch_bound(limit);
        }
    };

    for (;;) {
        uint8_t op;
        uint32_t word;
        if (ip + 9 <= bound) [[likely]] {
            op = f.code[ip];
            word = bytecode::read_u32(f.code + ip + 1);
        } else {
            const uint32_t end = f.code_end();
            if (ip >= end) {
                // End of code: an in-loop callee returns undefined.
                if (vm.depth != 0) {
                    put_result(vm, Value::undefined());
                    if (auto end = deliver_to_caller()) return std::move(*end);
                    continue;
                }
                if (agent.termination_state == kTerminationRunning) {
                    if (vm.restart) {
                        if (auto end = next_call(Value::undefined())) return std::move(*end);
                        continue;
                    }
                    return finish(
                        ExecutionResult{ExecutionResultKind::Return, Value::undefined(), nullptr});
                }
                return finish(thrown(throw_termination_error(agent).value));
            }
            op = f.code[ip];
            uint32_t operand_length = bytecode::operand_bytes(Instruction(op));
            if (uint64_t(ip) + 1 + operand_length > end) invalid_instruction();
            if (uint64_t(ip) + 5 <= end) {
                word = bytecode::read_u32(f.code + ip + 1);
            } else {
                word = operand_length >= 2 ? bytecode::read_u16(f.code + ip + 1) : 0;
            }
            if (limit <= uint64_t(ip) + 8) {
                // Poll point.
                sync();
                auto checked = check_termination(agent);
                bool failed = !checked;
                JsError error = failed ? checked.error() : JsError{Value::undefined()};
                if (!failed) {
                    limit = checked_offset(checked_offset(ip, 8), kBudgetBytes);
                    if (collection_due(agent)) {
                        sync();
                        collect_parked(agent, vm);
                        if (agent.termination_state != kTerminationRunning) {
                            limit = checked_offset(ip, 8);
                            error = throw_termination_error(agent);
                            failed = true;
                        }
                    }
                    f.reload_after_collection();
                }
                if (failed) {
                    if (route(error)) continue;
                    return finish(thrown(error.value));
                }
            }
            bound = f.fetch_bound(limit);
#if defined(__i386__)
            // Read again past the poll point, so that the pair is not kept
            // across its calls (see KORVA_HANDLER_OPERANDS).
            op = f.code[ip];
            word = bytecode::read_u32(f.code + ip + 1);
#endif
            if (f.trace) {
                std::string_view name = bytecode::instruction_name(Instruction(op));
                std::fprintf(stderr, "Executing: %.*s\n", int(name.size()), name.data());
            }
        }

        // The handlers. Each advances `ip` and either continues the loop
        // or falls to the second stage below. A handler takes its operands
        // from `word` itself, so that the dispatch computes none for the
        // handlers that read none.
        switch (Instruction(op)) {
            // --- value stack and index slots ---------------------------------
            case Instruction::Load: {
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                Vm& v = vm_in_register(vm);
                v.stack.push_back(f.take_result(v));
                continue;
            }
            case Instruction::PutValueToIndex: {
                KORVA_HANDLER_OPERANDS();
                ip += 3;
                Vm& in = vm_in_register(vm);
                Value v = f.take_result(in);
                f.slot(in, first_operand(word)) = v;
                continue;
            }
            case Instruction::LoadCopy: {
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                Vm& v = vm_in_register(vm);
                v.stack.push_back(f.read_result(v));
                continue;
            }
            case Instruction::Store: {
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                Vm& v = vm_in_register(vm);
                put_result(v, f.pop(v));
                continue;
            }
            case Instruction::GetValueFromIndex: {
                KORVA_HANDLER_OPERANDS();
                ip += 3;
                Vm& v = vm_in_register(vm);
                put_result(v, f.slot(v, first_operand(word)));
                continue;
            }
            case Instruction::StoreConstant:
                KORVA_HANDLER_OPERANDS();
                ip += 3;
                put_result(vm, f.constant(first_operand(word)));
                continue;
            case Instruction::PopStack:
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                f.pop(vm);
                continue;
            case Instruction::LoadFromIndex: {
                KORVA_HANDLER_OPERANDS();
                ip += 3;
                Vm& in = vm_in_register(vm);
                Value v = f.slot(in, first_operand(word));
                in.stack.push_back(v);
                drop_result(in);
                continue;
            }
            case Instruction::LoadReplace:
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                if (vm.result) {
                    if (vm.stack.empty()) panic("Trying to replace top of empty stack");
                    vm.stack.back() = *vm.result;
                    drop_result(vm);
                }
                continue;
            case Instruction::LoadConstant:
                KORVA_HANDLER_OPERANDS();
                ip += 3;
                vm.stack.push_back(f.constant(first_operand(word)));
                continue;
            case Instruction::UpdateEmpty: {
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                Value v = f.pop(vm);
                if (!vm.result) put_result(vm, v);
                continue;
            }
            case Instruction::Empty:
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                drop_result(vm);
                continue;
            case Instruction::StoreCopy:
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                if (vm.stack.empty()) panic("Trying to get from empty stack");
                put_result(vm, vm.stack.back());
                continue;
            case Instruction::LoadFromIndexStoreConstant: {
                KORVA_HANDLER_OPERANDS();
                ip += 5;
                Value v = f.slot(vm, first_operand(word));
                vm.stack.push_back(v);
                put_result(vm, f.constant(second_operand(word)));
                continue;
            }
            case Instruction::LoadFromIndexGetFromIndex: {
                KORVA_HANDLER_OPERANDS();
                ip += 5;
                Value v = f.slot(vm, first_operand(word));
                vm.stack.push_back(v);
                put_result(vm, f.slot(vm, second_operand(word)));
                continue;
            }
            case Instruction::LoadFromIndexLoadFromIndex: {
                KORVA_HANDLER_OPERANDS();
                if (bytecode::key_word_steps(second_operand(word))) {
                    // The second push is of a counter that steps (i++, --i).
                    const uint32_t index = second_operand(word) & bytecode::kStepSlotMask;
                    if (index >= vm.stack.size() || vm.stack[index].tag() != Tag::Integer) break;
                    const int64_t old = vm.stack[index].signed_payload();
                    const int64_t stepped =
                        old + ((second_operand(word) & bytecode::kStepDecrement) ? -1 : 1);
                    if (stepped > kMaxSafe || stepped < -kMaxSafe) break;
                    ip += 5;
                    Value v = f.slot(vm, first_operand(word));
                    vm.stack[index] = Value::integer(stepped);
                    vm.stack.make_room(2);
                    vm.stack.push_in_room(v);
                    vm.stack.push_in_room(Value::integer(
                        (second_operand(word) & bytecode::kStepResultOld) ? old : stepped));
                    drop_result(vm);
                    continue;
                }
                ip += 5;
                Vm& in = vm_in_register(vm);
                in.stack.make_room(2);
                in.stack.push_in_room(f.slot(in, first_operand(word)));
                // The second slot may be the one the first push makes.
                in.stack.push_in_room(f.slot(in, second_operand(word)));
                continue;
            }

            // --- jumps --------------------------------------------------------
            case Instruction::Jump:
                KORVA_HANDLER_OPERANDS();
                ip += 5;
                if (f.trace) trace_line("Jumping to ", word);
                jump(word);
                continue;
            case Instruction::JumpIfNot:
                KORVA_HANDLER_OPERANDS();
                ip += 5;
                if (!boolean_of(agent, f.take_result(vm))) {
                    if (f.trace) trace_line("Comparison failed, jumping to ", word);
                    jump(word);
                }
                continue;
            case Instruction::JumpIfTrue: {
                KORVA_HANDLER_OPERANDS();
                ip += 5;
                // A Boolean is answered here, ahead of boolean_of. With the
                // test only inside boolean_of, GCC's jump threading of its
                // Integer case on 32-bit x86 leaves a block without an
                // estimated count on a path back to the loop's head, and the
                // head then misses the line alignment (see CMakeLists.txt).
                const Value v = f.take_result(vm);
                if (v.tag() == Tag::Boolean ? v.as_boolean() : boolean_of(agent, v)) {
                    if (f.trace) trace_line("Comparison succeeded, jumping to ", word);
                    jump(word);
                }
                continue;
            }
            case Instruction::JumpIfTrueKeep:
            case Instruction::JumpIfNotKeep:
            case Instruction::JumpIfNotNullishKeep: {
                KORVA_HANDLER_OPERANDS();
                ip += 5;
                Value v = f.read_result(vm);
                bool taken = Instruction(op) == Instruction::JumpIfTrueKeep ? boolean_of(agent, v)
                             : Instruction(op) == Instruction::JumpIfNotKeep
                                 ? !boolean_of(agent, v)
                                 : !v.is_undefined_or_null();
                if (taken) {
                    jump(word);
                } else {
                    drop_result(vm);
                }
                continue;
            }
            case Instruction::JumpIfIndexNot:
            case Instruction::JumpIfIndexTrue: {
                KORVA_HANDLER_OPERANDS();
                uint32_t target = bytecode::read_u32(f.code + ip + 5);
                ip += 9;
                bool truthy = boolean_of(agent, f.slot(vm, first_operand(word)));
                drop_result(vm);
                if (truthy == (Instruction(op) == Instruction::JumpIfIndexTrue)) jump(target);
                continue;
            }
            case Instruction::JumpToCase: {
                KORVA_HANDLER_OPERANDS();
                ip += 5;
                if (uint32_t target;
                    case_table_target(agent, f, first_operand(word), second_operand(word), target))
                    jump(target);
                continue;
            }

            // --- compare and jump: the stack forms -------------------------------
            case Instruction::JumpIfNotLessThan:
            case Instruction::JumpIfNotLessThanEquals:
            case Instruction::JumpIfNotGreaterThan:
            case Instruction::JumpIfNotGreaterThanEquals:
            case Instruction::JumpIfLessThan:
            case Instruction::JumpIfLessThanEquals:
            case Instruction::JumpIfGreaterThan:
            case Instruction::JumpIfGreaterThanEquals: {
                KORVA_HANDLER_OPERANDS();
                if (vm.stack.empty() || !vm.result) break;
                const Relation relation = relation_jump(op).relation;
                const Value left = vm.stack.back(), right = *vm.result;
                std::optional<bool> decided =
                    both_integers(left, right)
                        ? std::optional<bool>(holds_relation<int64_t>(
                              relation, KORVA_INTEGER_ORDER(left), KORVA_INTEGER_ORDER(right)))
                        : quick_relation(agent, relation, left, right);
                if (!decided) break;
                ip += 5;
                vm.stack.pop_back();
                drop_result(vm);
                if (*decided == relation_jump(op).jumps_when) jump(word);
                continue;
            }
            case Instruction::JumpIfNotStrictlyEqual:
            case Instruction::JumpIfStrictlyEqual:
            case Instruction::JumpIfNotLooselyEqual:
            case Instruction::JumpIfLooselyEqual: {
                KORVA_HANDLER_OPERANDS();
                if (vm.stack.empty() || !vm.result) break;
                const bool loose = equality_jump(op).loose;
                Value left = vm.stack.back();
                Value right = *vm.result;
                bool equal;
                if (same_kind_without_number(left, right))
                    equal = left.same_handle(right);
                else if (loose ? !loosely_equal_without_conversion(agent, left, right, equal)
                               : false)
                    break;
                else if (!loose)
                    equal = strictly_equal(agent, left, right);
                ip += 5;
                Vm& in = vm_in_register(vm);
                in.stack.pop_back();
                drop_result(in);
                if (equal == equality_jump(op).jumps_when_equal) jump(word);
                continue;
            }

            // --- compare and jump: the index forms --------------------------------
            case Instruction::JumpIfIndexNotLessThanConstant:
            case Instruction::JumpIfIndexNotLessThanIndex:
            case Instruction::JumpIfIndexNotLessThanEqualsConstant:
            case Instruction::JumpIfIndexNotLessThanEqualsIndex:
            case Instruction::JumpIfIndexNotGreaterThanConstant:
            case Instruction::JumpIfIndexNotGreaterThanIndex:
            case Instruction::JumpIfIndexNotGreaterThanEqualsConstant:
            case Instruction::JumpIfIndexNotGreaterThanEqualsIndex:
            case Instruction::JumpIfIndexLessThanConstant:
            case Instruction::JumpIfIndexLessThanIndex:
            case Instruction::JumpIfIndexLessThanEqualsConstant:
            case Instruction::JumpIfIndexLessThanEqualsIndex:
            case Instruction::JumpIfIndexGreaterThanConstant:
            case Instruction::JumpIfIndexGreaterThanIndex:
            case Instruction::JumpIfIndexGreaterThanEqualsConstant:
            case Instruction::JumpIfIndexGreaterThanEqualsIndex: {
                KORVA_HANDLER_OPERANDS();
                const IndexRelationJump form = index_relation_jump(op);
                Value left = f.slot(vm, first_operand(word));
                Value right = form.right_is_slot ? f.slot(vm, second_operand(word))
                                                 : f.constant(second_operand(word));
                auto decided = quick_relation(agent, form.relation, left, right);
                if (!decided) break;
                uint32_t target = bytecode::read_u32(f.code + ip + 5);
                ip += 9;
                drop_result(vm);
                if (*decided == form.jumps_when) jump(target);
                continue;
            }
            case Instruction::JumpIfIndexNotStrictlyEqualConstant:
            case Instruction::JumpIfIndexNotStrictlyEqualIndex:
            case Instruction::JumpIfIndexStrictlyEqualConstant:
            case Instruction::JumpIfIndexStrictlyEqualIndex: {
                KORVA_HANDLER_OPERANDS();
                uint32_t k = op - uint8_t(Instruction::JumpIfIndexNotStrictlyEqualConstant);
                Value left = f.slot(vm, first_operand(word));
                Value right =
                    (k & 1) ? f.slot(vm, second_operand(word)) : f.constant(second_operand(word));
                uint32_t target = bytecode::read_u32(f.code + ip + 5);
                ip += 9;
                drop_result(vm);
                if (loop_strictly_equal(agent, left, right) == (k >= 2)) jump(target);
                continue;
            }
            case Instruction::JumpIfResultComparesWithConstant: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result) break;
                Value v = *vm.result;
                const ResultComparison form = result_comparison(first_operand(word));
                std::optional<bool> holds;
                if (form.test == ResultTest::Relation) {
                    const Value c = f.constant(second_operand(word));
                    holds =
                        both_integers(v, c)
                            ? std::optional<bool>(holds_relation<int64_t>(
                                  form.relation, KORVA_INTEGER_ORDER(v), KORVA_INTEGER_ORDER(c)))
                            : quick_relation(agent, form.relation, v, c);
                } else if (form.test == ResultTest::StrictlyEqual) {
                    holds = loop_strictly_equal(agent, v, f.constant(second_operand(word)));
                } else if (form.test == ResultTest::TypeofCode) {
                    if (vm.reference) break;
                    holds = typeof_code(agent, v) == second_operand(word);
                } else {
                    holds = v.is_undefined_or_null();
                }
                if (!holds) break;
                uint32_t target = bytecode::read_u32(f.code + ip + 5);
                ip += 9;
                drop_result(vm);
                if (*holds == form.jumps_when) jump(target);
                continue;
            }

            // --- index steps and counted loops --------------------------------------
            case Instruction::IncrementIndex:
            case Instruction::DecrementIndex: {
                KORVA_HANDLER_OPERANDS();
                Value& counter = f.slot(vm, first_operand(word));
                if (counter.tag() != Tag::Integer) break;
                int64_t n = counter.signed_payload() +
                            (Instruction(op) == Instruction::IncrementIndex ? 1 : -1);
                if (n > kMaxSafe || n < -kMaxSafe) break;
                ip += 3;
                counter = Value::integer(n);
                continue;
            }
            case Instruction::StepIndex:
                KORVA_HANDLER_OPERANDS();
                if (!step_index(vm, first_operand(word))) break;
                ip += 3;
                continue;
            case Instruction::IncrementIndexJumpIfLessThanConstant:
            case Instruction::IncrementIndexJumpIfLessThanIndex:
            case Instruction::IncrementIndexJumpIfLessThanEqualsConstant:
            case Instruction::IncrementIndexJumpIfLessThanEqualsIndex:
            case Instruction::DecrementIndexJumpIfGreaterThanConstant:
            case Instruction::DecrementIndexJumpIfGreaterThanIndex:
            case Instruction::DecrementIndexJumpIfGreaterThanEqualsConstant: {
                KORVA_HANDLER_OPERANDS();
                const CountedJump form = counted_jump(op);
                Value bound_value = form.limit_is_slot ? f.slot(vm, second_operand(word))
                                                       : f.constant(second_operand(word));
                Value& counter = f.slot(vm, first_operand(word));
                if (counter.tag() != Tag::Integer) break;
                int64_t n = counter.signed_payload() + (form.decrement ? -1 : 1);
                if (n > kMaxSafe || n < -kMaxSafe) break;
                const Relation relation = form.relation;
                bool taken;
                if (bound_value.tag() == Tag::Integer) {
                    taken = holds_relation<int64_t>(relation, n, bound_value.signed_payload());
                } else {
                    auto decided =
                        numeric_relation(agent, relation, Value::integer(n), bound_value);
                    if (!decided) break;
                    taken = *decided;
                }
                uint32_t target = bytecode::read_u32(f.code + ip + 5);
                ip += 9;
                counter = Value::integer(n);
                drop_result(vm);
                if (taken) jump(target);
                continue;
            }

            // --- completions and exception targets ---------------------------------
            case Instruction::Return:
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                if (agent.termination_state == kTerminationRunning) {
                    if (f.trace) std::fputs("Exiting function with result\n\n", stderr);
                    if (vm.depth != 0) {
                        Vm& v = vm_in_register(vm);
                        if (!v.result) put_result(v, Value::undefined());
                        if (return_from_plain_call(agent, v, f, ip, limit, bound)) continue;
                        if (const SwitchedRegisters back = return_in_place(agent, vm, f, ip, limit);
                            is_switched(back)) {
                            ip = switched_ip(back);
                            limit = switched_limit(back);
                            bound = switched_bound(back, f.trace, f);
                            continue;
                        }
                        if (auto end = deliver_to_caller()) return std::move(*end);
                        continue;
                    }
                    Value v = vm.result ? *vm.result : Value::undefined();
                    if (vm.restart) {
                        if (auto end = next_call(v)) return std::move(*end);
                        continue;
                    }
                    return finish(ExecutionResult{ExecutionResultKind::Return, v, nullptr});
                }
                unwind_all();
                return finish(thrown(Value::undefined()));
            case Instruction::PushExceptionJumpTarget: {
                KORVA_HANDLER_OPERANDS();
                if (agent.execution_context_stack.empty() ||
                    !agent.execution_context_stack.back().runs_script())
                    panic("Agent is corrupted");
                if (vm.exception_handler_stack.capacity() == 0) [[unlikely]] {
                    auto& pool = pools_of(agent);
                    if (!pool.empty()) {
                        vm.exception_handler_stack = std::move(pool.back());
                        pool.pop_back();
                    }
                }
                const ExecutionContext& context = agent.execution_context_stack.back();
                vm.exception_handler_stack.push_back(
                    ExceptionHandler{ExceptionHandlerKind::CatchBlock, word,
                                     context.lexical_environment, context.variable_environment});
                ip += 5;
                continue;
            }
            case Instruction::PopExceptionJumpTarget:
                KORVA_HANDLER_OPERANDS();
                if (vm.exception_handler_stack.empty())
                    panic("interpreter: no exception handler to pop");
                vm.exception_handler_stack.pop_back();
                ip += 1;
                continue;
            case Instruction::Yield:
            case Instruction::YieldValue: {
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                // Out of the loop's code, as yields are rare.
                spill_registers(cold, ip, limit, bound);
                auto end =
                    [&, op ]() __attribute__((cold, noinline))->std::optional<ExecutionResult> {
                    if (vm.depth != 0 && !in_generator_step_frame(agent)) {
                        // Only a resumed generator's frame may yield to its
                        // in-loop caller; any other frame ends the run.
                        cold_unwind_all();
                        return cold_finish(thrown(Value::undefined()));
                    }
                    if (!vm.result) panic("interpreter: a yield without a value");
                    Value v = *vm.result;
                    drop_result(vm);
                    if (vm.depth != 0) {
                        // The stepping code continues after its step with the
                        // value; yield* hands on its inner result, read as a
                        // step reads one.
                        uint32_t carried = budget_left(cold.ip, cold.limit);
                        vm.ip = cold.ip;
                        const uint32_t target = yield_from_generator_frame(agent, vm, f);
                        reload_switched_frame(f, vm, carried, cold.ip, cold.limit, cold.bound);
                        if (Instruction(op) == Instruction::YieldValue) {
                            put_result(vm, v);
                            return std::nullopt;
                        }
                        sync_registers(vm, cold);
                        auto step = delegated_step_result(agent, vm, v);
                        f.reload_after_collection();
                        if (!step) {
                            if (cold_route(step.error())) return std::nullopt;
                            return cold_finish(thrown(step.error().value));
                        }
                        if (*step) {
                            put_result(vm, **step);
                        } else {
                            drop_result(vm);
                            take_jump(agent, vm, f, target, cold.ip, cold.limit, cold.bound);
                        }
                        return std::nullopt;
                    }
                    if (f.trace)
                        std::fprintf(stderr, "Yielding value from function %s\n\n",
                                     debug_value(agent, v).c_str());
                    sync_registers(vm, cold);
                    Vm::hand_back_budget(agent, vm);
                    ExecutionResult result{ExecutionResultKind::Yield, v, Vm::suspend(vm)};
                    result.yield_value = Instruction(op) == Instruction::YieldValue;
                    return result;
                }
                ();
                fill_registers(cold, ip, limit, bound);
                if (end) return std::move(*end);
                continue;
            }
            // --- operators -----------------------------------------------------------
            case Instruction::ApplyAdditionBinaryOperator:
            case Instruction::ApplySubtractionBinaryOperator:
            case Instruction::ApplyMultiplicationBinaryOperator:
            case Instruction::ApplyDivisionBinaryOperator:
            case Instruction::ApplyRemainderBinaryOperator:
            case Instruction::ApplyExponentialBinaryOperator:
            case Instruction::ApplyShiftLeftBinaryOperator:
            case Instruction::ApplyShiftRightBinaryOperator:
            case Instruction::ApplyShiftRightZeroFillBinaryOperator:
            case Instruction::ApplyBitwiseORBinaryOperator:
            case Instruction::ApplyBitwiseXORBinaryOperator:
            case Instruction::ApplyBitwiseAndBinaryOperator: {
                KORVA_HANDLER_OPERANDS();
                if (vm.stack.empty() || !vm.result) break;
                // The exact Integer path, then a run on doubles, then the
                // number and primitive attempt.
                const Value l = vm.stack.back(), r = *vm.result;
                std::optional<Value> value;
                if (int64_t v;
                    both_integers(l, r) &&
                    integer_operator(op, l.signed_payload(), r.signed_payload(), false, v)) {
                    value = Value::integer(v);
                } else {
                    if (op <= kOpDivide && !both_integers(l, r)) {
                        if (took_run(arithmetic_run(agent, vm, f, ip, limit))) {
                            continue;
                        }
                    }
                    value = number_arithmetic(agent, op, l, r);
                    if (!value) break;
                }
                ip += 1;
                vm.stack.pop_back();
                put_result(vm, *value);
                continue;
            }
            // The fused operator forms on two Integers with an exact
            // Integer result, each in its own case; the rest (and every
            // operand the case cannot read in line) out of line.
            case Instruction::ApplyBinaryOperatorAndMove: {
                KORVA_HANDLER_OPERANDS();
                const size_t n = vm.stack.size();
                int64_t v;
                if (n == 0 || !vm.result) goto fused_operator;
                if (const Value l = vm.stack[n - 1], r = *vm.result;
                    !exact_fused_integer(l, r, first_operand(word), v)) {
                    // Numbers start a run here where the next instruction
                    // goes on with the result.
                    if ((first_operand(word) >> 12) <= 3 && l.is_number() && r.is_number() &&
                        !both_integers(l, r) && continues_run(f.code[ip + 3])) {
                        if (took_run(arithmetic_run(agent, vm, f, ip, limit))) {
                            continue;
                        }
                    }
                    goto fused_operator;
                }
                if (first_operand(word) & bytecode::kOperatorPushFlag) {
                    vm.stack[n - 1] = Value::integer(v);
                } else {
                    // The target slot lies below the operand.
                    const uint32_t index = first_operand(word) & bytecode::kOperatorSlotMask;
                    if (index + 1 >= n) goto fused_operator;
                    vm.stack[index] = Value::integer(v);
                    vm.stack.pop_back();
                }
                drop_result(vm);
                ip += 3;
                continue;
            }
            case Instruction::ApplyBinaryOperatorWithConstant: {
                KORVA_HANDLER_OPERANDS();
                int64_t v;
                if (!vm.result || !exact_fused_integer(*vm.result, f.constant(first_operand(word)),
                                                       second_operand(word), v))
                    goto fused_operator;
                if (const int32_t into = bytecode::result_slot_of(second_operand(word));
                    into >= 0) {
                    if (size_t(into) >= vm.stack.size()) goto fused_operator;
                    vm.stack[into] = Value::integer(v);
                    drop_result(vm);
                    ip += 5;
                    continue;
                }
                ip = store_fused_integer(vm, ip, second_operand(word), v);
                continue;
            }
            case Instruction::ApplyBinaryOperatorToElementWithConstant: {
                KORVA_HANDLER_OPERANDS();
                // l = a[i] & c: the element read over an array's stored
                // elements (and the other reads without script), then the
                // operator on two Integers or two numbers; the key slot
                // steps once all of it has held. Anything else runs the
                // read and the operator by their full rules.
                Value element;
                SteppedKey stepped{};
                if (!keyed_slot_read(agent, vm, first_operand(word), second_operand(word), element,
                                     stepped))
                    break;
                const uint32_t more = bytecode::read_u32(f.code + ip + 5);
                const Value right = f.constant(uint16_t(more));
                const uint16_t operator_word = uint16_t(more >> 16);
                Value value;
#if defined(__i386__)
                if (exact_fused_integer(element, right, operator_word, value)) {
#else
                if (int64_t v; exact_fused_integer(element, right, operator_word, v)) {
                    value = Value::integer(v);
#endif
                } else {
                    // + - * / on numbers start a run on doubles where the
                    // result stays in the register or the next instruction
                    // goes on with it.
                    const uint8_t kind = uint8_t(operator_word >> 12);
                    if (kind <= 3 && element.is_number() && right.is_number() &&
                        (!(operator_word &
                           (bytecode::kOperatorPushFlag | bytecode::kOperatorSlotMask)) ||
                         continues_run(f.code[ip + 9]))) {
                        if (took_run(arithmetic_run(agent, vm, f, ip, limit))) {
                            continue;
                        }
                    }
                    const std::optional<Value> number =
                        number_arithmetic(agent, uint8_t(109 + kind), element, right);
                    if (!number) break;
                    value = *number;
                }
                if (bytecode::key_word_steps(second_operand(word)))
                    vm.stack[second_operand(word) & bytecode::kStepSlotMask] =
                        stepped_key_value(stepped);
                empty_reference(vm);
                if (operator_word & bytecode::kOperatorPushFlag) {
                    drop_result(vm);
                    vm.stack.push_back_in_line(value);
                } else if (const int32_t into = bytecode::result_slot_of(operator_word);
                           into >= 0) {
                    drop_result(vm);
                    f.slot(vm, uint32_t(into)) = value;
                } else {
                    put_result(vm, value);
                }
                ip += 9;
                if (value.tag() == Tag::Integer) run_integers();
                continue;
            }
            case Instruction::ApplyBinaryOperatorToIndexWithConstant: {
                KORVA_HANDLER_OPERANDS();
                const uint32_t index = first_operand(word) & bytecode::kOperatorSlotMask;
                int64_t v;
                if (index >= vm.stack.size() ||
                    !exact_fused_integer(vm.stack[index], f.constant(second_operand(word)),
                                         first_operand(word), v))
                    goto fused_operator;
                ip = store_fused_integer(vm, ip, first_operand(word), v);
                continue;
            }
            case Instruction::ApplyBinaryOperatorToIndexWithResult: {
                KORVA_HANDLER_OPERANDS();
                const uint32_t index = first_operand(word) & bytecode::kOperatorSlotMask;
                int64_t v;
                if (index >= vm.stack.size() || !vm.result ||
                    !exact_fused_integer(vm.stack[index], *vm.result, first_operand(word), v))
                    goto fused_operator;
                ip = store_fused_integer(vm, ip, first_operand(word), v);
                continue;
            }
            case Instruction::ApplyBinaryOperatorToIndexWithIndex: {
                KORVA_HANDLER_OPERANDS();
                const uint32_t index = first_operand(word) & bytecode::kOperatorSlotMask;
                const size_t n = vm.stack.size();
                int64_t v;
                if (bytecode::left_on_stack(second_operand(word))) {
                    // x op l: the stack top with a slot, popped.
                    const uint32_t right = second_operand(word) & bytecode::kMaxRightSlot;
                    if (n == 0 || right >= n) goto fused_operator;
                    const Value l = vm.stack[n - 1], r = vm.stack[right];
                    if (!exact_fused_integer(l, r, first_operand(word), v)) {
                        // Doubles start a run here, as the plain operator does.
                        if ((first_operand(word) >> 12) <= 3 && !both_integers(l, r) &&
                            (!(first_operand(word) &
                               (bytecode::kOperatorPushFlag | bytecode::kOperatorSlotMask)) ||
                             continues_run(f.code[ip + 5]))) {
                            if (took_run(arithmetic_run(agent, vm, f, ip, limit))) {
                                continue;
                            }
                        }
                        goto fused_operator;
                    }
                    if (first_operand(word) & bytecode::kOperatorPushFlag) {
                        vm.stack[n - 1] = Value::integer(v);
                        drop_result(vm);
                    } else if (const int32_t into = bytecode::result_slot_of(first_operand(word));
                               into >= 0) {
                        if (size_t(into) + 1 >= n) goto fused_operator;
                        vm.stack[into] = Value::integer(v);
                        vm.stack.pop_back();
                        drop_result(vm);
                    } else {
                        vm.stack.pop_back();
                        put_result(vm, Value::integer(v));
                    }
                    ip += 5;
                    continue;
                }
                if (index >= n || second_operand(word) >= n ||
                    !exact_fused_integer(vm.stack[index], vm.stack[second_operand(word)],
                                         first_operand(word), v))
                    goto fused_operator;
                ip = store_fused_integer(vm, ip, first_operand(word), v);
                continue;
            }
            fused_operator:
                if (took_run(fused_operator_beyond_integers(agent, vm, f, ip, limit, word)))
                    continue;
                break;
            case Instruction::GreaterThan:
            case Instruction::GreaterThanEquals:
            case Instruction::LessThan:
            case Instruction::LessThanEquals: {
                KORVA_HANDLER_OPERANDS();
                if (vm.stack.empty() || !vm.result) break;
                Value l = vm.stack.back(), r = *vm.result;
                bool holds;
                if (l.tag() == Tag::Integer && r.tag() == Tag::Integer) {
                    int64_t x = KORVA_INTEGER_ORDER(l), y = KORVA_INTEGER_ORDER(r);
                    holds = holds_relation(relational_operator(op), x, y);
                } else {
                    auto decided = try_number_binary_operator(agent, op, l, r);
                    if (!decided) break;
                    holds = decided->as_boolean();
                }
                ip += 1;
                vm.stack.pop_back();
                put_result(vm, Value::boolean(holds));
                continue;
            }
            case Instruction::Increment:
            case Instruction::Decrement: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || vm.result->tag() != Tag::Integer) break;
                int64_t n = vm.result->signed_payload() +
                            (Instruction(op) == Instruction::Increment ? 1 : -1);
                if (n > kMaxSafe || n < -kMaxSafe) break;
                ip += 1;
                put_result(vm, Value::integer(n));
                continue;
            }
            case Instruction::UnaryMinus:
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || !vm.result->is_number()) break;
                ip += 1;
                put_result(vm, numeric_unary_minus(agent, *vm.result));
                continue;
            case Instruction::BitwiseNot:
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || !vm.result->is_number()) break;
                ip += 1;
                put_result(vm, Value::integer(~Number::to_int32(agent, *vm.result)));
                continue;

            // --- equality, type tests and conversions ------------------------------
            case Instruction::IsStrictlyEqual: {
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                Value r = f.take_result(vm);
                Value l = f.pop(vm);
                bool equal =
                    same_kind_without_number(l, r) ? l.same_handle(r) : strictly_equal(agent, l, r);
                put_result(vm, Value::boolean(equal));
                continue;
            }
            case Instruction::IsStrictlyEqualConstant: {
                KORVA_HANDLER_OPERANDS();
                ip += 3;
                Value l = f.take_result(vm);
                put_result(vm, Value::boolean(
                                   loop_strictly_equal(agent, l, f.constant(first_operand(word)))));
                continue;
            }
            case Instruction::IsLooselyEqual: {
                KORVA_HANDLER_OPERANDS();
                bool equal;
                if (vm.stack.empty() || !vm.result) break;
                if (same_kind_without_number(vm.stack.back(), *vm.result))
                    equal = vm.stack.back().same_handle(*vm.result);
                else if (!loosely_equal_without_conversion(agent, vm.stack.back(), *vm.result,
                                                           equal))
                    break;
                ip += 1;
                drop_result(vm);
                vm.stack.pop_back();
                put_result(vm, Value::boolean(equal));
                continue;
            }
            case Instruction::IsNullOrUndefined:
            case Instruction::IsNull:
            case Instruction::IsUndefined: {
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                Value v = f.take_result(vm);
                bool holds = Instruction(op) == Instruction::IsNull ? v.tag() == Tag::Null
                             : Instruction(op) == Instruction::IsUndefined
                                 ? v.tag() == Tag::Undefined
                                 : v.is_undefined_or_null();
                put_result(vm, Value::boolean(holds));
                continue;
            }
            case Instruction::LogicalNot:
                KORVA_HANDLER_OPERANDS();
                ip += 1;
                put_result(vm, Value::boolean(!boolean_of(agent, f.take_result(vm))));
                continue;
            case Instruction::InstanceofOperator: {
                KORVA_HANDLER_OPERANDS();
                // An answer kept for the target and the left operand's shape.
                bool holds;
                if (vm.stack.empty() || !vm.result ||
                    !instanceof_from_memo(agent, vm.stack.back(), *vm.result, holds))
                    break;
                ip += 1;
                vm.stack.pop_back();
                put_result(vm, Value::boolean(holds));
                continue;
            }
            case Instruction::Typeof:
                KORVA_HANDLER_OPERANDS();
                if (vm.reference || !vm.result) break;
                ip += 1;
                put_result(vm, typeof_operator(agent, *vm.result));
                continue;
            case Instruction::ToNumeric:
            case Instruction::ToNumber:
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || !vm.result->is_number()) break;
                ip += 1;
                continue;
            case Instruction::ToObject:
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || !vm.result->is_object()) break;
                ip += 1;
                continue;
            case Instruction::ToStringOperand:
            case Instruction::ToStringSubstitution: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result) break;
                Value v = *vm.result;
                if (!v.is_string()) {
                    if (!v.is_primitive() || v.is_symbol()) break;
                    auto text = primitive_to_string(agent, v);
                    if (!text) break;
                    put_result(vm, *text);
                }
                ip += 1;
                continue;
            }
            case Instruction::ConcatStrings: {
                KORVA_HANDLER_OPERANDS();
                if (vm.stack.size() < first_operand(word)) break;
                std::span<const Value> parts(
                    vm.stack.data() + (vm.stack.size() - first_operand(word)), first_operand(word));
                auto joined = concat_strings(agent, parts, false);
                if (!joined || !*joined) break;
                ip += 3;
                vm.stack.resize(vm.stack.size() - first_operand(word));
                put_result(vm, **joined);
                continue;
            }

            // --- cached property access -------------------------------------------
            // Hits complete here; misses, and receivers of other kinds, go
            // out of line, where the full read fills the cache.
            case Instruction::GetPropertyWithCache:
            case Instruction::LoadPropertyWithCachePushThis: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result) break;
                Value v;
                {
                    const Value receiver = *vm.result;
                    if (receiver.tag() != Tag::Object ||
                        !memo_read(agent, f.site_memo(second_operand(word)), receiver.heap_index(),
                                   v)) {
                        // The memo's miss, and receivers of other kinds,
                        // take the receiver (still the result) and the
                        // operands afresh and read into a value of their
                        // own, so that the memo's hit keeps neither the
                        // receiver nor the value in the loop's frame. As
                        // the this-reads' miss below; one routine for the
                        // two, in line, came out slower for both.
                        Agent& a = in_register(agent);
                        const Value again = *vm.result;
                        const bool ordinary = again.tag() == Tag::Object;
                        const uint32_t operands = operands_again(f.code, ip, word);
                        const uint32_t site = second_operand(operands);
                        Value found;
                        if (ordinary
                                ? cached_ordinary_read_noting(a, again.heap_index(), f.cache(site),
                                                              f.site_memo(site), found)
                                : f.value_site_read(a, again, site, f.cache(site),
                                                    f.constant(first_operand(operands)), found)) {
                            v = found;
                        } else {
                            if (ordinary && op == uint8_t(Instruction::GetPropertyWithCache) &&
                                call_cached_getter(again, f.cache(site), 5))
                                continue;
                            break;
                        }
                    }
                }
                ip += 5;
                Vm& in = vm_in_register(vm);
                empty_reference(in);
                if (op == uint8_t(Instruction::GetPropertyWithCache)) {
                    put_result(in, v);
                } else {
                    // The receiver is the result yet.
                    const Value receiver = *in.result;
                    drop_result(in);
                    in.stack.make_room(2);
                    in.stack.push_in_room(receiver);
                    in.stack.push_in_room(v);
                }
                continue;
            }
            case Instruction::GetThisPropertyWithCache:
            case Instruction::LoadThisPropertyWithCache:
            case Instruction::GetThisPropertyWithCacheKeepReference: {
                KORVA_HANDLER_OPERANDS();
                Value v;
                {
                    Agent& held = in_register(agent);
                    Value receiver;
                    if (!recorded_this_value(held, receiver)) break;
                    if (receiver.tag() != Tag::Object ||
                        !memo_read(held, f.site_memo(second_operand(word)), receiver.heap_index(),
                                   v)) {
                        // The memo's miss takes the receiver and the
                        // operands afresh, so that the hit keeps neither for
                        // it.
                        Agent& a = in_register(agent);
                        Value again;
                        (void)recorded_this_value(a, again);
                        const bool ordinary = again.tag() == Tag::Object;
                        const uint32_t operands = operands_again(f.code, ip, word);
                        const uint32_t site = second_operand(operands);
                        Value found;
                        if (ordinary
                                ? cached_ordinary_read_noting(a, again.heap_index(), f.cache(site),
                                                              f.site_memo(site), found)
                                : f.value_site_read(a, again, site, f.cache(site),
                                                    f.constant(first_operand(operands)), found)) {
                            v = found;
                        } else {
                            if (ordinary && op == uint8_t(Instruction::GetThisPropertyWithCache) &&
                                call_cached_getter(again, f.cache(site), 5))
                                continue;
                            break;
                        }
                    }
                }
                ip += 5;
                Vm& in = vm_in_register(vm);
                if (op == uint8_t(Instruction::LoadThisPropertyWithCache)) {
                    // `this.p` as an operand: the result register is left
                    // empty, as the Load would have left it.
                    empty_reference(in);
                    drop_result(in);
                    in.stack.push_back_in_line(v);
                    continue;
                }
                if (op == uint8_t(Instruction::GetThisPropertyWithCache)) {
                    empty_reference(in);
                } else {
                    keep_this_property_reference(
                        agent, in, f.constant(first_operand(operands_again(f.code, ip - 5, word))));
                }
                put_result(in, v);
                continue;
            }
            case Instruction::LoadThisPropertyWithCachePushThis: {
                KORVA_HANDLER_OPERANDS();
                // `this.m(...)`: the this value and the method pushed for
                // the call. A handler apart from the reads above, which
                // would pay one more test each for it.
                Value receiver;
                if (!recorded_this_value(agent, receiver)) break;
                const bool ordinary = receiver.tag() == Tag::Object;
                if (Value v; ordinary ? f.ordinary_site_read(agent, receiver.heap_index(),
                                                             second_operand(word), v)
                                      : f.value_site_read(agent, receiver, second_operand(word),
                                                          f.cache(second_operand(word)),
                                                          f.constant(first_operand(word)), v)) {
                    ip += 5;
                    empty_reference(vm);
                    drop_result(vm);
                    vm.stack.make_room(2);
                    vm.stack.push_in_room(receiver);
                    vm.stack.push_in_room(v);
                    continue;
                }
                break;
            }
            case Instruction::ResolveThisBinding: {
                KORVA_HANDLER_OPERANDS();
                Value v;
                if (!recorded_this_value(agent, v)) break;
                ip += 1;
                put_result(vm, v);
                continue;
            }
            case Instruction::StepValueWithCache: {
                KORVA_HANDLER_OPERANDS();
                // o.p++ and its kin on an Integer, written back through the
                // cache in place.
                if (!vm.reference || !vm.result || vm.result->tag() != Tag::Integer) break;
                const Reference& r = *vm.reference;
                if (r.plain_kind() != ReferenceKind::Property || uint8_t(r.name.tag()) == 0x86 ||
                    r.base.tag() != Tag::Object)
                    break;
                const int64_t old = vm.result->signed_payload();
                const int64_t stepped = old + ((second_operand(word) & 1) ? -1 : 1);
                if (stepped > kMaxSafe || stepped < -kMaxSafe) break;
                const uint32_t object = r.base.heap_index();
                const uint32_t cache = f.cache(first_operand(word));
                if (!memo_write(agent, f.site_memos[first_operand(word)], object,
                                Value::integer(stepped)) &&
                    cached_ordinary_write(agent, object, cache, Value::integer(stepped),
                                          &f.site_memos[first_operand(word)]) !=
                        CachedWrite::Written)
                    break;
                ip += 5;
                empty_reference(vm);
                if (second_operand(word) & 2) {
                    put_result(vm, Value::integer(stepped));
                } else if (second_operand(word) & 4) {
                    put_result(vm, Value::integer(old));
                } else {
                    drop_result(vm);
                }
                continue;
            }

            // --- keyed access --------------------------------------------------------
            // A property reference by an expression key, and the read and
            // write through it under an Integer key that the keyed paths
            // answer; the read converts the key in place, as the full read
            // does.
            case Instruction::EvaluatePropertyAccessWithExpressionKey: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || vm.stack.empty() || agent.execution_context_stack.empty() ||
                    !agent.execution_context_stack.back().runs_script())
                    break;
                ip += 1;
                vm.reference = Reference::property_expression(
                    vm.stack.back(), *vm.result, agent.execution_context_stack.back().strict == 1);
                vm.stack.pop_back();
                drop_result(vm);
                continue;
            }
            case Instruction::GetValueKeepReference: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.reference) break;
                Reference& r = *vm.reference;
                const ReferenceKind kind = r.plain_kind();
                if ((kind != ReferenceKind::PropertyExpression &&
                     kind != ReferenceKind::Property) ||
                    r.name.tag() != Tag::Integer)
                    break;
                Value v;
                if (!keyed_fast_read(agent, r.base, r.name, v)) break;
                ip += 1;
                if (kind == ReferenceKind::PropertyExpression)
                    r = Reference::property(r.base, PropertyKey{r.name}, r.strict());
                put_result(vm, v);
                continue;
            }
            case Instruction::PutValue: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || !vm.reference) break;
                const Reference& r = *vm.reference;
                const ReferenceKind kind = r.plain_kind();
                if ((kind != ReferenceKind::PropertyExpression &&
                     kind != ReferenceKind::Property) ||
                    r.name.tag() != Tag::Integer ||
                    !keyed_fast_write(agent, r.base, r.name, *vm.result))
                    break;
                ip += 1;
                empty_reference(vm);
                drop_result(vm);
                continue;
            }
            case Instruction::GetValueWithExpressionKey: {
                KORVA_HANDLER_OPERANDS();
                Value v;
                if (!vm.result || vm.stack.empty() ||
                    !(dense_element_read(agent, vm.stack.back(), *vm.result, v) ||
                      keyed_fast_read_general(agent, vm.stack.back(), *vm.result, v)))
                    break;
                ip += 1;
                vm.stack.pop_back();
                empty_reference(vm);
                put_result(vm, v);
                continue;
            }
            case Instruction::GetIndexValueWithIndexKey: {
                KORVA_HANDLER_OPERANDS();
                Value v;
                if (bytecode::key_word_steps(second_operand(word))) {
                    if (bytecode::key_word_converts(second_operand(word))) {
                        // o[k] += v: a key that the fast paths answer is a
                        // primitive, which converting changes nothing in.
                        const Value object = f.slot(vm, first_operand(word)),
                                    key =
                                        f.slot(vm, second_operand(word) & bytecode::kStepSlotMask);
                        if (!(dense_element_read(agent, object, key, v) ||
                              keyed_fast_read_general(agent, object, key, v)))
                            break;
                    } else {
                        // a[i++]: the key slot steps once the element is read.
                        if constexpr (kWordArithmetic) {
                            const size_t n = vm.stack.size();
                            const uint32_t index = second_operand(word) & bytecode::kStepSlotMask;
                            if (first_operand(word) >= n || index >= n ||
                                !run_stepped_read(agent, vm.stack[first_operand(word)],
                                                  vm.stack[index], second_operand(word), v))
                                break;
                        } else {
                            SteppedKey stepped{};
                            if (!keyed_slot_read(agent, vm, first_operand(word),
                                                 second_operand(word), v, stepped))
                                break;
                            vm.stack[second_operand(word) & bytecode::kStepSlotMask] =
                                stepped_key_value(stepped);
                        }
                    }
                } else {
                    const Value object = f.slot(vm, first_operand(word)),
                                key = f.slot(vm, second_operand(word));
                    if (!(dense_element_read(agent, object, key, v) ||
                          keyed_fast_read_general(agent, object, key, v)))
                        break;
                }
                ip += 5;
                empty_reference(vm);
                put_result(vm, v);
                continue;
            }
            case Instruction::GetValueWithIndexKey: {
                KORVA_HANDLER_OPERANDS();
                Value v;
                if (!vm.result ||
                    !keyed_fast_read(agent, *vm.result, f.slot(vm, first_operand(word)), v))
                    break;
                ip += 3;
                empty_reference(vm);
                put_result(vm, v);
                continue;
            }
            case Instruction::PutValueWithExpressionKey:
            case Instruction::PutValueWithExpressionKeyKeepValue: {
                KORVA_HANDLER_OPERANDS();
                const size_t height = vm.stack.size();
                if (!vm.result || height < 2) break;
                if (!keyed_write_in_line(agent, vm.stack[height - 2], vm.stack[height - 1],
                                         *vm.result))
                    break;
                ip += 1;
                vm.stack.resize(height - 2);
                empty_reference(vm);
                if (op == uint8_t(Instruction::PutValueWithExpressionKey)) drop_result(vm);
                continue;
            }
            case Instruction::GetIndexPropertyWithCache:
            case Instruction::GetIndexPropertyWithCacheKeepReference:
            case Instruction::LoadIndexPropertyWithCache:
            case Instruction::LoadIndexPropertyWithCachePushThis: {
                KORVA_HANDLER_OPERANDS();
                if (op == uint8_t(Instruction::GetIndexPropertyWithCacheKeepReference) &&
                    (agent.execution_context_stack.empty() ||
                     !agent.execution_context_stack.back().runs_script()))
                    break;
                const Value receiver = f.slot(vm, bytecode::read_u16(f.code + ip + 5));
                const bool ordinary = receiver.tag() == Tag::Object;
                if (Value v; ordinary ? f.ordinary_site_read(agent, receiver.heap_index(),
                                                             second_operand(word), v)
                                      : f.value_site_read(agent, receiver, second_operand(word),
                                                          f.cache(second_operand(word)),
                                                          f.constant(first_operand(word)), v)) {
                    ip += 9;
                    switch (Instruction(op)) {
                        case Instruction::GetIndexPropertyWithCache:
                            empty_reference(vm);
                            put_result(vm, v);
                            break;
                        case Instruction::GetIndexPropertyWithCacheKeepReference: {
                            const Value key = f.constant(first_operand(word));
                            vm.reference = Reference::property(
                                receiver,
                                key.is_string() ? PropertyKey::from_string(key) : PropertyKey{key},
                                agent.execution_context_stack.back().strict == 1);
                            put_result(vm, v);
                            break;
                        }
                        case Instruction::LoadIndexPropertyWithCache:
                            empty_reference(vm);
                            drop_result(vm);
                            vm.stack.push_back(v);
                            break;
                        default:
                            empty_reference(vm);
                            vm.stack.push_back(receiver);
                            vm.stack.push_back(v);
                            break;
                    }
                    continue;
                }
                if (ordinary && op == uint8_t(Instruction::GetIndexPropertyWithCache) &&
                    call_cached_getter(receiver, f.cache(second_operand(word)), 9))
                    continue;
                break;
            }
            case Instruction::PutPropertyWithCache: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || vm.stack.empty()) break;
                if (vm.stack.back().tag() != Tag::Object) {
                    if (vm.stack.back().tag() != Tag::RegExp ||
                        !regexp_last_index_site_write(agent, vm.stack.back(),
                                                      f.constant(first_operand(word)), *vm.result))
                        break;
                } else {
                    const uint32_t object = vm.stack.back().heap_index();
                    if (!f.ordinary_site_write(object, second_operand(word), first_operand(word),
                                               *vm.result)) {
                        if (call_cached_setter(object, f.cache(second_operand(word)))) continue;
                        break;
                    }
                }
                ip += 5;
                vm.stack.pop_back();
                drop_result(vm);
                continue;
            }

            case Instruction::PutThisPropertyWithCache: {
                KORVA_HANDLER_OPERANDS();
                // this.p = v with the context's ready this value; a setter
                // found through the cache runs as PutPropertyWithCache's
                // does, from its receiver pushed first; misses go out of
                // line.
                Agent& held = in_register(agent);
                Value receiver;
                if (!vm.result || !recorded_this_value(held, receiver) ||
                    receiver.tag() != Tag::Object)
                    break;
                if (!memo_write(held, f.site_memo(second_operand(word)), receiver.heap_index(),
                                *vm.result)) {
                    // The memo's miss takes the receiver, the value and the
                    // operands afresh, so that the hit keeps none of them
                    // for it.
                    Agent& a = in_register(agent);
                    Vm& in = vm_in_register(vm);
                    Value again;
                    (void)recorded_this_value(a, again);
                    const uint32_t operands = operands_again(f.code, ip, word);
                    const uint32_t site = second_operand(operands);
                    if (!cached_site_write(a, again.heap_index(), f.cache(site),
                                           f.constant(first_operand(operands)), *in.result,
                                           f.site_memo(site))) {
                        in.stack.push_back_in_line(again);
                        if (call_cached_setter(again.heap_index(), f.cache(site))) continue;
                        in.stack.pop_back();
                        break;
                    }
                }
                ip += 5;
                drop_result(vm);
                continue;
            }
            case Instruction::PutIndexPropertyWithCache: {
                KORVA_HANDLER_OPERANDS();
                // o.p = v with o in a slot; setters and misses go out of line.
                if (!vm.result) break;
                const Value object = f.slot(vm, bytecode::read_u16(f.code + ip + 5));
                if (object.tag() != Tag::Object) {
                    if (object.tag() != Tag::RegExp ||
                        !regexp_last_index_site_write(agent, object,
                                                      f.constant(first_operand(word)), *vm.result))
                        break;
                } else if (!f.ordinary_site_write(object.heap_index(), second_operand(word),
                                                  first_operand(word), *vm.result)) {
                    break;
                }
                ip += 9;
                drop_result(vm);
                continue;
            }

            // --- iterator steps -----------------------------------------------------
            case Instruction::IteratorStepValue: {
                KORVA_HANDLER_OPERANDS();
                // An array walked by index (its stored next element, or the
                // end), a Map, Set or String iterator, a for-in walk that
                // meets no script, a generator resumed as a frame of this
                // loop; a hole and every other entry go out of line. Out of
                // the loop's code, as steps are rare in its hot paths; an
                // error that nothing catches ends the run with `error`.
                if (vm.iterator_stack.empty()) break;
                Value error;
                spill_registers(cold, ip, limit, bound);
                const HandlerEnd end = [&, word ]() __attribute__((cold, noinline)) {
                    VmIteratorRecord& top = vm.iterator_stack.back();
                    if (top.kind == VmIteratorKind::GenericIterator &&
                        top.iterator.tag() == Tag::Generator) {
                        const uint32_t generator =
                            generator_step_eligible(vm.iterator_stack, agent);
                        if (generator == 0) return HandlerEnd::General;
                        cold.ip += 5;
                        cold_enter_frame(
                            [&] { enter_generator_frame(agent, vm, f, generator, word); });
                        return HandlerEnd::Next;
                    }
                    const QuickStep quick = top.kind == VmIteratorKind::ArrayValues
                                                ? array_values_quick_step(agent, top)
                                                : quick_step_value(agent, top);
                    if (quick.kind == QuickStep::Kind::Full) return HandlerEnd::General;
                    cold.ip += 5;
                    if (quick.kind == QuickStep::Kind::Value) {
                        put_result(vm, quick.value);
                        return HandlerEnd::Next;
                    }
                    if (quick.kind == QuickStep::Kind::Error) {
                        Vm::release_top_iterator(vm.iterator_stack);
                        if (cold_route(JsError{quick.value})) return HandlerEnd::Next;
                        error = quick.value;
                        return HandlerEnd::End;
                    }
                    drop_result(vm);
                    if (f.trace) trace_line("Iterator finished, jumping to ", word);
                    take_jump(agent, vm, f, word, cold.ip, cold.limit, cold.bound);
                    return HandlerEnd::Next;
                }
                ();
                fill_registers(cold, ip, limit, bound);
                if (end == HandlerEnd::Next) continue;
                if (end == HandlerEnd::End) return finish(thrown(error));
                break;
            }
            // An argument list on top: the next argument, the rest of at
            // most 16, the pop and the parameter copy run here.
            case Instruction::IteratorStepValueOrUndefined:
                KORVA_HANDLER_OPERANDS();
                if (!step_argument_list(agent, vm)) break;
                ip += 1;
                continue;
            case Instruction::IteratorRestIntoArray:
                KORVA_HANDLER_OPERANDS();
                if (!rest_of_argument_list(agent, vm)) break;
                ip += 1;
                continue;
            case Instruction::IteratorPop: {
                KORVA_HANDLER_OPERANDS();
                if (vm.iterator_stack.empty()) break;
                const VmIteratorKind kind = vm.iterator_stack.back().kind;
                if (kind != VmIteratorKind::SliceIterator &&
                    kind != VmIteratorKind::EmptySliceIterator)
                    break;
                ip += 1;
                vm.iterator_stack.pop_back();
                continue;
            }

            // --- binding sites -----------------------------------------------------
            case Instruction::GetBindingAtSite:
            case Instruction::GetGlobalAtSite:
            case Instruction::LoadBindingAtSite: {
                KORVA_HANDLER_OPERANDS();
                const BindingSitePart p = f.site(second_operand(word));
                // An environment site, then the two global kinds; any other
                // marker goes out of line.
                Value v;
                if (p.depth_or_marker <= kSiteMaxDepth) {
                    if (agent.execution_context_stack.empty()) break;
                    const Binding* binding = binding_at_depth_site(
                        agent, agent.execution_context_stack.back().lexical_environment, p,
                        f.site_key(second_operand(word)));
                    if (binding == nullptr || binding->value.is_empty()) break;
                    v = binding->value;
                } else if (p.depth_or_marker == kSiteGlobalProperty) {
                    if (!read_global_property_site(agent, p, v)) break;
                } else if (p.depth_or_marker == kSiteGlobalLexical) {
                    if (!read_global_lexical_site(agent, p, f.constant(first_operand(word)), v))
                        break;
                } else {
                    break;
                }
                ip += 5;
                empty_reference(vm);
                if (op == uint8_t(Instruction::LoadBindingAtSite)) {
                    drop_result(vm);
                    vm.stack.push_back_in_line(v);
                } else {
                    put_result(vm, v);
                }
                continue;
            }
            case Instruction::PutBindingAtSite:
            case Instruction::PutGlobalAtSite:
            case Instruction::PutBindingAtSiteAndGet: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result) break;
                const BindingSitePart p = f.site(second_operand(word));
                bool written;
                if (p.depth_or_marker <= kSiteMaxDepth) {
                    // A plain mutable binding in place; one that mirrors an
                    // arguments element, and every refusal, on the full form.
                    Binding* binding =
                        agent.execution_context_stack.empty() ||
                                !agent.execution_context_stack.back().runs_script()
                            ? nullptr
                            : binding_at_depth_site(
                                  agent, agent.execution_context_stack.back().lexical_environment,
                                  p, f.site_key(second_operand(word)));
                    if (binding != nullptr && binding->mutable_ && !binding->value.is_empty() &&
                        binding->mapped_element == 0) {
                        binding->value = *vm.result;
                        written = true;
                    } else {
                        written = try_put_binding_at_depth(
                            agent, p, f.constant(first_operand(word)), *vm.result);
                    }
                } else if (p.depth_or_marker == kSiteGlobalProperty &&
                           write_global_property_site(agent, p, *vm.result)) {
                    written = true;
                } else {
                    // The attribute test, and the lexical kind, out of line.
                    written = (p.depth_or_marker == kSiteGlobalProperty ||
                               p.depth_or_marker == kSiteGlobalLexical) &&
                              try_put_cached_global_binding(
                                  agent, p, f.constant(first_operand(word)), *vm.result);
                }
                if (!written) break;
                ip += 5;
                if (op != uint8_t(Instruction::PutBindingAtSiteAndGet)) drop_result(vm);
                continue;
            }
            case Instruction::ResolveGlobalAtSite:
            case Instruction::CheckGlobalAtSite: {
                KORVA_HANDLER_OPERANDS();
                if (agent.execution_context_stack.empty() ||
                    !agent.execution_context_stack.back().runs_script())
                    break;
                const uint32_t global = global_site_environment(agent, f.site(second_operand(word)),
                                                                f.constant(first_operand(word)));
                if (global == 0) break;
                ip += 5;
                if (op == uint8_t(Instruction::CheckGlobalAtSite)) {
                    empty_reference(vm);
                } else {
                    vm.reference = Reference::variable(
                        EnvironmentIndex::global(global), f.constant(first_operand(word)), 0,
                        agent.execution_context_stack.back().strict == 1);
                }
                continue;
            }
            case Instruction::PutValueAtSite: {
                KORVA_HANDLER_OPERANDS();
                if (!vm.result || agent.execution_context_stack.empty() ||
                    !agent.execution_context_stack.back().runs_script())
                    break;
                if (const BindingSitePart p = f.site(second_operand(word));
                    !put_value_at_global_property_site(agent, p, vm.reference, *vm.result) &&
                    !try_put_value_at_global_site(agent, p, vm.reference,
                                                  f.constant(first_operand(word)), *vm.result))
                    break;
                ip += 5;
                drop_result(vm);
                empty_reference(vm);
                continue;
            }

            // --- the reference stack -------------------------------------------------
            case Instruction::PushReference:
                KORVA_HANDLER_OPERANDS();
                // Only into room the stack already has; the first push borrows
                // a pooled buffer out of line.
                if (!vm.reference || vm.reference->is_none() ||
                    vm.reference_stack.size() == vm.reference_stack.capacity())
                    break;
                ip += 1;
                vm.reference_stack.push_back(*vm.reference);
                empty_reference(vm);
                continue;
            case Instruction::PopReference:
                KORVA_HANDLER_OPERANDS();
                if (vm.reference_stack.empty()) break;
                ip += 1;
                vm.reference = vm.reference_stack.back();
                vm.reference_stack.pop_back();
                continue;

            // --- calls -------------------------------------------------------------
            case Instruction::EvaluateCall:
            case Instruction::PopReferenceAndEvaluateCall:
            case Instruction::EvaluateCallOnThis: {
                KORVA_HANDLER_OPERANDS();
                // A script function runs in this loop; every other callee,
                // and a spread call, takes the general path.
                const size_t length = vm.stack.size();
                if (first_operand(word) == 0xFFFF || length <= first_operand(word)) break;
                Value callee = vm.stack[length - first_operand(word) - 1];
                if (callee.tag() == Tag::BuiltinFunction) {
                    const uint8_t id =
                        agent.heap.functions
                            .builtin[HeapIndex<BuiltinFunctionKind>{callee.heap_index()}]
                            .known_builtin_id;
                    // apply and call of a script function enter its frame.
                    if (known_builtin_forwards_call(id)) {
                        std::optional<InlineCallRequest> forwarded =
                            prepare_forwarded_call(agent, vm, id, first_operand(word), op);
                        if (forwarded) {
                            ip += 3;
                            enter_callee(*forwarded);
                            continue;
                        }
                    }
                    if (id == kKnownCharCodeAt && try_char_code_at_call(first_operand(word), op)) {
                        ip += 3;
                        continue;
                    }
                    // A call whose answer is read only for its "length" (a
                    // cached read of it follows) may be answered with the
                    // length alone; the read is then done too.
                    const bool length_only =
                        known_builtin_answers_length(id) && ip + 12 <= bound &&
                        f.code[ip + 3] == uint8_t(Instruction::GetPropertyWithCache) &&
                        f.constant(bytecode::read_u16(f.code + ip + 4)).bits_equal(kLengthKey);
                    if (try_known_builtin_call(id, first_operand(word), op, length_only)) {
                        ip += length_only ? 8 : 3;
                        continue;
                    }
                    // Any other builtin call goes straight to the call's
                    // out-of-line work, past the table of cold instructions.
                    ip += 3;
                    vm.ip = ip;
                    vm.limit = limit;
                    if (auto done = execute_call_instruction(agent, vm, ColdInstruction{op, word});
                        !done) {
                        if (route(done.error())) continue;
                        return finish(thrown(done.error().value));
                    }
                    after_out_of_line(ip, op);
                    continue;
                }
                if (callee.tag() == Tag::ECMAScriptFunction) {
                    if (call_plain_in_line(agent, vm_in_register(vm), f, callee.heap_index(), op,
                                           first_operand(word), ip, limit, bound)) [[likely]]
                        continue;
                    const SwitchedRegisters entered =
                        call_in_place(agent, vm, f, ip, limit, callee.heap_index());
                    if (!is_switched(entered)) break;
                    ip = switched_ip(entered);
                    limit = switched_limit(entered);
                    bound = switched_bound(entered, f.trace, f);
                    continue;
                }
                // Initialized from the preparing call itself, without a copy.
                std::optional<InlineCallRequest> request =
                    callee.tag() == Tag::BoundFunction
                        ? Vm::prepare_inline_bound_call(agent, vm, callee.heap_index(),
                                                        first_operand(word), op)
                        : std::optional<InlineCallRequest>{};
                if (!request) break;
                ip += 3;
                enter_callee(*request);
                continue;
            }
            case Instruction::ArgumentsOfForwardingCall: {
                KORVA_HANDLER_OPERANDS();
                // The entry of a forwarding function keeps the position of
                // its argument list; a call site hands the list to the
                // builtin apply, past its Load and call. Every other case
                // runs out of line.
                if (second_operand(word) == 0) {
                    if (vm.iterator_stack.empty() ||
                        vm.iterator_stack.back().kind != VmIteratorKind::SliceIterator)
                        break;
                    put_result(vm, Value::integer(vm.iterator_stack.back().index));
                    ip += 5;
                    continue;
                }
                const SwitchedRegisters entered = forwarding_call_in_place(
                    agent, vm, f, first_operand(word), second_operand(word), ip, limit);
                if (is_switched(entered)) {
                    ip = switched_ip(entered);
                    limit = switched_limit(entered);
                    bound = switched_bound(entered, f.trace, f);
                    continue;
                }
                std::optional<InlineCallRequest> forwarded = prepare_arguments_forwarding_call(
                    agent, vm, first_operand(word), second_operand(word));
                if (!forwarded) break;
                ip += 5 + 1 + 3;
                enter_callee(*forwarded);
                continue;
            }
            case Instruction::EvaluateNew: {
                KORVA_HANDLER_OPERANDS();
                const size_t length = vm.stack.size();
                if (first_operand(word) == 0xFFFF || length <= first_operand(word)) break;
                Value constructor = vm.stack[length - first_operand(word) - 1];
                if (constructor.tag() != Tag::ECMAScriptFunction) break;
                if (const ConstructRoute route = construct_route(agent, constructor.heap_index());
                    route != ConstructRoute::Refused) {
                    const SwitchedRegisters entered =
                        route == ConstructRoute::ByStores
                            ? construct_by_stores_in_place(agent, vm, f, constructor.heap_index(),
                                                           ip, limit)
                        : route == ConstructRoute::ByForwarder
                            ? forwarded_construct_in_place(agent, vm, f, constructor.heap_index(),
                                                           ip, limit)
                            : construct_in_place(agent, vm, f, constructor.heap_index(), ip, limit);
                    if (is_switched(entered)) {
                        ip = switched_ip(entered);
                        limit = switched_limit(entered);
                        bound = switched_bound(entered, f.trace, f);
                        continue;
                    }
                }
                auto request = prepare_inline_construct(agent, vm, constructor.heap_index(),
                                                        first_operand(word));
                if (!request) break;
                ip += 3;
                enter_callee(*request);
                continue;
            }
            case Instruction::EvaluateSuper: {
                KORVA_HANDLER_OPERANDS();
                // Out of the loop's code, as super calls are rare.
                spill_registers(cold, ip, limit, bound);
                const bool entered = [&, word ]() __attribute__((cold, noinline)) {
                    auto request = prepare_inline_super_call(agent, vm, first_operand(word));
                    if (!request) return false;
                    cold.ip += 3;
                    cold_enter_callee(*request);
                    return true;
                }
                ();
                fill_registers(cold, ip, limit, bound);
                if (!entered) break;
                continue;
            }
            default:
                break;
        }

        // The second stage: the instruction runs out of line.
        {
#if defined(__i386__)
            op = f.code[ip];
            word = bytecode::read_u32(f.code + ip + 1);
#endif
            const uint32_t next = checked_offset(ip, bytecode::instruction_length(Instruction(op)));
            ip = next;
            vm.ip = next;
            vm.limit = limit;
            ColdInstruction instruction{op, word};
            if (is_hot_instruction(op)) {
                auto done = execute_hot_instruction(agent, vm, f.handle, instruction);
                if (!done) {
                    if (route(done.error())) continue;
                    return finish(thrown(done.error().value));
                }
                after_out_of_line(next, op);
                continue;
            }
            auto answer = execute_cold_instruction(agent, vm, f.handle, instruction);
            if (!answer) {
                if (route(answer.error())) continue;
                return finish(thrown(answer.error().value));
            }
            switch (*answer) {
                case ColdResult::Continue:
                    after_out_of_line(next, op);
                    continue;
                case ColdResult::Await:
                    // Out of the loop's code, as awaits are rare.
                    spill_registers(cold, ip, limit, bound);
                    return [&]() __attribute__((cold, noinline)) {
                        if (vm.depth != 0) {
                            cold_unwind_all();
                            return cold_finish(thrown(Value::undefined()));
                        }
                        if (f.trace) std::fputs("Awaiting value in function\n\n", stderr);
                        if (!vm.result || vm.result->tag() != Tag::Promise)
                            panic("interpreter: an await without a promise");
                        Value promise = *vm.result;
                        drop_result(vm);
                        sync_registers(vm, cold);
                        Vm::hand_back_budget(agent, vm);
                        return ExecutionResult{ExecutionResultKind::Await, promise,
                                               Vm::suspend(vm)};
                    }
                    ();
                case ColdResult::Return:
                case ColdResult::Yield:
                case ColdResult::YieldValue:
                case ColdResult::SuperCall:
                    // An abnormal result outside a running Agent ends the run.
                    unwind_all();
                    return finish(thrown(Value::undefined()));
            }
        }
    }
}

#undef KORVA_HANDLER_OPERANDS
#undef KORVA_INTEGER_ORDER

}  // namespace

// The Windows 32-bit ABI promises a stack aligned to 4 bytes at a call,
// and GCC there realigns every function that keeps a more aligned local
// on its stack, which costs it %ebp for a frame pointer. This file is
// built there as if calls came with the 16-byte alignment that the code
// GCC builds keeps (cmake: -mincoming-stack-boundary=4), and the one way
// into it realigns the stack once, here, for the loop and all it calls.
#if defined(_WIN32) && defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#define KORVA_REALIGNING_ENTRY __attribute__((force_align_arg_pointer))
#else
#define KORVA_REALIGNING_ENTRY
#endif
KORVA_REALIGNING_ENTRY ExecutionResult Vm::run(Agent& agent, Vm& vm, uint32_t handle) {
    // The loop's in-line calls and returns take the pools as made.
    vm_pools(agent);
    return run_loop(agent, vm, handle);
}

}  // namespace korva
