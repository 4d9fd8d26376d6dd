/*
 * Appends the bytecode of one compilation to a byte vector and, as it appends, merges neighbouring
 * instructions into single wider ones. The starts of up to eight of the latest instructions are
 * kept in a ring; the fusing methods look back through it, read the operands of what they can
 * absorb, cut that off the end and emit the merged form. Constants, lookup caches and function
 * records go into side tables that instructions index, mostly with 16-bit operands. Jumps go out
 * with a zero target whose offset is returned for patching. mark_jump_target has to be called
 * where a jump can land, since it empties the ring and so stops merging across that place.
 */
#include "korva/korva_vm/compiler/executable_context.h"

#include <cstring>
#include <random>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/string/string_data.h"

namespace korva::bytecode {

namespace {

using I = Instruction;

// One generator per thread, seeded from the system's random source on the thread's first call and
// advanced by each later one, so that the three indexes of a context get separately drawn seeds
// without a lock.
uint64_t fresh_seed() {
    thread_local std::mt19937_64 source{std::random_device{}()};
    return source();
}

bool is_relational(Instruction op) {
    return op == I::LessThan || op == I::LessThanEquals || op == I::GreaterThan ||
           op == I::GreaterThanEquals;
}

// Gives the truth jump taken in the opposite case. Any argument other than JumpIfNot gives
// JumpIfNot, so callers must have checked that they hold one of the two.
Instruction swap_truth(Instruction jump) {
    return jump == I::JumpIfNot ? I::JumpIfTrue : I::JumpIfNot;
}

}  // namespace

// Copies the characters out, so the returned text does not depend on where the string lies. A
// small string carries its characters in the value itself; a heap string is reached through its
// index in the agent's string table.
std::string string_value_text(const Agent& agent, Value string) {
    if (string.is_small_string())
        return std::string(reinterpret_cast<const char*>(string.small_string_text()),
                           string.small_string_length());
    if (!string.is_heap_string()) panic("string_value_text of a value that is no string");
    return agent.heap.strings[StringIndex{string.heap_index()}].with_text(
        [](Text t) { return std::string(t.view()); });
}

ExecutableContext::ExecutableContext(Agent& agent, const CompileServices& services)
    : agent_(&agent),
      services_(services),
      cache_index_(fresh_seed()),
      constant_index_(fresh_seed()),
      wide_constant_index_(fresh_seed()) {
    // Room for most functions' code at once: growing byte by byte from
    // nothing moves the code seven times before it is 128 bytes long.
    instructions_.reserve(128);
}

// ---- raw appending ------------------------------------------------------------

void ExecutableContext::begin_opcode(Instruction op) {
    // The ring has 8 entries: the head goes from 7 back to 0, and the count grows up to 8 and
    // stays there (min(8, 7) + 1 = 8), so the oldest start is overwritten. The start is noted
    // before the byte is appended, which makes it the offset of the opcode itself.
    recent_head_ = (recent_head_ + 1) & 7;
    recent_starts_[recent_head_] = length();
    recent_count_ = std::min<uint32_t>(recent_count_, 7) + 1;
    instructions_.push_back(uint8_t(op));
    // Each opcode overwrites the flag, so it speaks of the newest instruction alone.
    unreachable_ = ends_control(op);
}

void ExecutableContext::push_opcode(Instruction op) {
    begin_opcode(op);
}

void ExecutableContext::emit_u16(uint16_t v) {
    // Operands lie low byte first: 0x1234 is appended as 0x34, 0x12. emit_u32 keeps the same order
    // by sending its low half first.
    instructions_.push_back(uint8_t(v));
    instructions_.push_back(uint8_t(v >> 8));
}

void ExecutableContext::emit_u32(uint32_t v) {
    emit_u16(uint16_t(v));
    emit_u16(uint16_t(v >> 16));
}

void ExecutableContext::emit_instruction(Instruction op, std::initializer_list<uint16_t> words) {
    begin_opcode(op);
    for (uint16_t w : words) emit_u16(w);
}

// `offset` is that of the operand's first byte, not of the instruction. With one opcode byte and
// two-byte words, an instruction at s has its words at s + 1, s + 3, s + 5 and so on, which is
// where the + 1 and + 3 of the callers come from.
uint16_t ExecutableContext::read_operand(uint32_t offset) const {
    if (offset + 2 > length()) panic("operand read past the instruction stream");
    return read_u16(instructions_.data() + offset);
}

void ExecutableContext::write_operand(uint32_t offset, uint16_t value) {
    if (offset + 2 > length()) panic("operand write past the instruction stream");
    write_u16(instructions_.data() + offset, value);
}

uint32_t ExecutableContext::read_target(uint32_t offset) const {
    if (offset + 4 > length()) panic("jump target read past the instruction stream");
    return read_u32(instructions_.data() + offset);
}

// Fills in a target that add_jump_instruction left as zero. `offset` is the value that method
// returned, the first of the four target bytes. A jump that has since been cut off the end is
// caught here only if nothing as long was appended after it.
void ExecutableContext::write_target(uint32_t offset, uint32_t target) {
    if (offset + 4 > length()) panic("jump target patched outside the instruction stream");
    write_u32(instructions_.data() + offset, target);
}

// ---- errors -------------------------------------------------------------------

void ExecutableContext::record_error(std::string_view message) {
    // The first error is the one kept; those that follow from going on after it are dropped.
    if (!first_error_) first_error_ = message;
}

// Narrows a table index or immediate to an operand. 0xFFFF still fits; 0x10000 records the error
// and gives 0, so that emission can go on with an instruction of the right length. Code made after
// such an error holds wrong operands and must not be run.
uint16_t ExecutableContext::limited(uint32_t value, std::string_view message) {
    if (value > 0xFFFF) {
        record_error(message);
        return 0;
    }
    return uint16_t(value);
}

// Empties the context so that new code can be appended from offset 0. The recorded error goes too,
// so a caller that needs the message must take it first. Each table is cleared together with its
// index, since an index left behind would give positions in a table that no longer has them. The
// ring's head can stay as it is, because no entry is read beyond the count.
void ExecutableContext::reset_for_error() {
    first_error_.reset();
    instructions_.clear();
    recent_count_ = 0;
    kept_reads_.clear();
    kept_read_repeat_ = {};
    case_tables_.clear();
    constants_.clear();
    wide_constants_.clear();
    caches_.clear();
    shapes_.clear();
    function_expressions_.clear();
    arrow_function_expressions_.clear();
    class_initializers_.clear();
    constant_index_.clear();
    wide_constant_index_.clear();
    cache_index_.clear();
    stack_depth_ = 0;
    unreachable_ = false;
    direct_argument_count_.reset();
    executable_word_ = 0;
    executable_byte_ = 0;
}

// ---- the window -----------------------------------------------------------------

uint32_t ExecutableContext::mark_jump_target() {
    // With an empty window nothing appended from here on can absorb an instruction before this
    // offset. Without that, a merge could cut away or rewrite the very place a jump lands. The
    // kept reads are forgotten as well, because control may arrive by a path that never ran them.
    recent_count_ = 0;
    kept_reads_.clear();
    kept_read_repeat_ = {};
    unreachable_ = false;
    return length();
}

void ExecutableContext::window_index_panic() {
    panic("instruction window index past 7");
}

// Cuts the code back to `start` and takes the newest n instructions out of the window; n must be
// the number of instructions that begin at or after `start`, or the window would no longer match
// the bytes. Kept reads in the removed bytes are dropped, so that a later read of the same key
// does not count as a repeat of one that is gone.
void ExecutableContext::remove_instructions_from(uint32_t start, uint32_t n) {
    if (length() > start) instructions_.resize(start);
    std::erase_if(kept_reads_, [start](const KeptRead& r) { return r.start >= start; });
    if (kept_read_repeat_.flag && kept_read_repeat_.start >= start) kept_read_repeat_ = {};
    if (n > recent_count_) panic("removing more instructions than the window holds");
    recent_head_ = (recent_head_ - n) & 7;
    recent_count_ -= n;
}

// Answers only when the newest instruction is a plain operator of one byte that ends exactly at
// the end of the code. The code returned is its distance from the first operator, the number that
// goes into the top four bits of an operator word.
std::optional<ExecutableContext::LastOperator> ExecutableContext::last_binary_operator() const {
    if (recent_count_ == 0) return std::nullopt;
    const uint32_t s = recent_start(0);
    if (s + 1 != length()) return std::nullopt;
    const Instruction op = Instruction(byte_at(s));
    if (!is_plain_binary_operator(op)) return std::nullopt;
    return LastOperator{s, uint8_t(uint8_t(op) - kFirstBinaryOperator)};
}

// Makes the instruction n places back leave its value in the result register instead of pushing
// it, and drops the n instructions after it. On false nothing has changed, so callers can try
// another form with the offsets they hold. On true the dropped instructions are gone, so their
// operands must have been read before the call.
bool ExecutableContext::unpush_instruction(uint32_t n) {
    if (n >= recent_count_) return false;
    const uint32_t s = recent_start(n);
    const uint32_t e = end_of(n);
    if (s >= length()) return false;
    const Instruction op = Instruction(byte_at(s));
    // The opcode's length has to reach exactly to the next instruction; otherwise the bytes
    // between are not what the window suggests, and no rewrite is tried.
    if (s + instruction_length(op) != e) return false;
    auto rewrite = [&](Instruction to) {
        set_opcode(s, to);
        remove_instructions_from(e, n);
        return true;
    };
    switch (op) {
        // A plain Load pushes what is already in the result register, so it goes away together
        // with the n instructions after it: n + 1 in all.
        case I::Load:
            remove_instructions_from(s, n + 1);
            return true;
        case I::LoadFromIndex:
            return rewrite(I::GetValueFromIndex);
        case I::LoadBindingAtSite:
            return rewrite(I::GetBindingAtSite);
        case I::LoadBindingAtSiteOnce:
            return rewrite(I::GetBindingAtSiteOnce);
        case I::PushReferenceAndLoad:
            return rewrite(I::PushReference);
        case I::LoadIndexPropertyWithCache:
            return rewrite(I::GetIndexPropertyWithCache);
        case I::LoadThisPropertyWithCache:
            return rewrite(I::GetThisPropertyWithCache);
        case I::ApplyBinaryOperatorToIndexWithConstant:
        case I::ApplyBinaryOperatorToIndexWithResult:
        case I::ApplyBinaryOperatorToIndexWithIndex:
        case I::ApplyBinaryOperatorWithConstant:
        case I::ApplyBinaryOperatorToElementWithConstant: {
            // The operator word lies at a different offset in each form.
            // ApplyBinaryOperatorWithConstant is emitted as constant, word, which puts it at s +
            // 3; the element form as object, key, constant, word, which puts it at s + 7.
            const uint32_t word_at = s + operator_word_offset(op);
            const uint16_t word = read_operand(word_at);
            // Without the push flag the operator leaves its value in the result register or a
            // slot, so there is no push to take back.
            if (!(word & kOperatorPushFlag)) return false;
            write_operand(word_at, uint16_t(word & ~kOperatorPushFlag));
            remove_instructions_from(e, n);
            return true;
        }
        // The merged form is split again into the two steps it stood for: the property read that
        // keeps its reference, rewritten in place, and a new PushReference after it. Only the push
        // of the value is lost.
        case I::LoadPropertyWithCachePushReference:
            set_opcode(s, I::GetPropertyWithCacheKeepReference);
            remove_instructions_from(e, n);
            begin_opcode(I::PushReference);
            return true;
        case I::ApplyBinaryOperatorAndMove: {
            // This three-byte form either pushes or writes a slot, as the flag tells. Only the
            // pushing one can be undone; it becomes the one-byte operator again, so it is removed
            // and emitted anew rather than patched.
            const uint16_t word = read_operand(s + 1);
            const uint8_t code = operator_word_code(word);
            if (!(word & kOperatorPushFlag) || code > 11) return false;
            remove_instructions_from(s, n + 1);
            begin_opcode(Instruction(kFirstBinaryOperator + code));
            return true;
        }
        default:
            return false;
    }
}

// Tells whether the result register holds nothing when the newest instruction, a StoreConstant, is
// about to overwrite it. Instruction 0 is that StoreConstant, so the search starts at 1, skips a
// run of LoadConstant, which leave the result alone, and looks at what came before. For the code
// Load, LoadConstant, StoreConstant it passes the LoadConstant at 1, finds the Load at 2 and
// answers true. If the window runs out first the answer is false, which merely forgoes a merge.
bool ExecutableContext::result_is_empty() const {
    uint32_t c = 1;
    while (c < recent_count_ && c < 8) {
        const uint32_t s = recent_start(c);
        if (byte_at(s) == uint8_t(I::LoadConstant) && s + 3 == recent_start(c - 1)) {
            ++c;
            continue;
        }
        break;
    }
    if (c >= recent_count_ || c >= 8) return false;
    const uint32_t s = recent_start(c);
    const uint32_t e = recent_start(c - 1);
    const Instruction op = Instruction(byte_at(s));
    if (s + instruction_length(op) != e) return false;
    switch (op) {
        case I::Load:
        case I::LoadFromIndex:
        case I::LoadBindingAtSite:
        case I::LoadBindingAtSiteOnce:
        case I::PushReferenceAndLoad:
        case I::LoadPropertyWithCachePushReference:
        case I::LoadIndexPropertyWithCache:
        case I::LoadThisPropertyWithCache:
        case I::PutValueToIndex:
        case I::ApplyBinaryOperatorAndMove:
            return true;
        case I::ApplyBinaryOperatorToIndexWithConstant:
        case I::ApplyBinaryOperatorToIndexWithResult:
            return (read_operand(s + 1) & kOperatorPushFlag) != 0;
        // The slot bits mean two things here. When the left operand comes from the stack they name
        // a slot the result goes to, and a result sent there leaves the register empty just as a
        // push does. Otherwise they name the left operand, and only the push flag counts.
        case I::ApplyBinaryOperatorToIndexWithIndex:
            if (left_on_stack(read_operand(s + 3)))
                return (read_operand(s + 1) & (kOperatorPushFlag | kOperatorSlotMask)) != 0;
            return (read_operand(s + 1) & kOperatorPushFlag) != 0;
        case I::ApplyBinaryOperatorWithConstant:
        case I::ApplyBinaryOperatorToElementWithConstant:
            return (read_operand(s + operator_word_offset(op)) &
                    (kOperatorPushFlag | kOperatorSlotMask)) != 0;
        default:
            return false;
    }
}

// ---- fused appending ---------------------------------------------------------------

void ExecutableContext::add_instruction(Instruction op) {
    // A Load is folded into whatever produced the value. Forms with the same operands in the same
    // order only need another opcode in place; the others are cut off and emitted anew. A producer
    // not listed here gets a Load of its own.
    if (op == I::Load && recent_count_ > 0) {
        if (auto s = instruction_back_is(0, I::GetValueFromIndex))
            return set_opcode(*s, I::LoadFromIndex);
        // The second word of the double load can also carry the step bits of a key, so a slot
        // above kStepSlotMask would be read as a stepping one; such a pair keeps its separate
        // Load.
        if (auto s = instruction_back_is(0, I::LoadFromIndexGetFromIndex);
            s && read_operand(*s + 3) <= kStepSlotMask)
            return set_opcode(*s, I::LoadFromIndexLoadFromIndex);
        if (auto s = instruction_back_is(0, I::StepIndex)) {
            if (auto l = instruction_back_is(1, I::LoadFromIndex)) {
                // a[i++] = v, f(a, i++): both pushes in one, the second of
                // the key that steps.
                const uint16_t first = read_operand(*l + 1);
                const uint16_t word = read_operand(*s + 1);
                remove_instructions_from(*l, 2);
                emit_instruction(I::LoadFromIndexLoadFromIndex, {first, word});
                return;
            }
        }
        // A reference push followed by a value push becomes one instruction. If the value came
        // from a cached property read that kept its reference, all three become one, with the
        // read's operands unchanged.
        if (auto s = instruction_back_is(0, I::PushReference)) {
            if (auto g = instruction_back_is(1, I::GetPropertyWithCacheKeepReference)) {
                set_opcode(*g, I::LoadPropertyWithCachePushReference);
                remove_instructions_from(*s, 1);
                return;
            }
            return set_opcode(*s, I::PushReferenceAndLoad);
        }
        // These forms have room for a push flag in their operator word, so the push costs no
        // bytes. The flag is set only once: a second Load after a pushing operator is a push of
        // its own.
        for (Instruction fused :
             {I::ApplyBinaryOperatorToIndexWithConstant, I::ApplyBinaryOperatorToIndexWithResult,
              I::ApplyBinaryOperatorToIndexWithIndex, I::ApplyBinaryOperatorWithConstant,
              I::ApplyBinaryOperatorToElementWithConstant}) {
            if (auto s = instruction_back_is(0, fused)) {
                const uint32_t at = *s + operator_word_offset(fused);
                const uint16_t word = read_operand(at);
                const bool stores = fused == I::ApplyBinaryOperatorToIndexWithIndex &&
                                    left_on_stack(read_operand(*s + 3)) &&
                                    (word & kOperatorSlotMask);
                if (!(word & kOperatorPushFlag) && !stores)
                    return write_operand(at, uint16_t(word | kOperatorPushFlag));
            }
        }
        // The one-byte operator has no word to carry a flag and is replaced by a three-byte form.
        // For operator code 3 the word is 0x3000 with the push flag set and the slot bits zero.
        if (auto last = last_binary_operator()) {
            remove_instructions_from(last->start, 1);
            emit_instruction(I::ApplyBinaryOperatorAndMove,
                             {uint16_t((uint32_t(last->code) << 12) | kOperatorPushFlag)});
            return;
        }
        if (auto s = instruction_back_is(0, I::GetBindingAtSite))
            return set_opcode(*s, I::LoadBindingAtSite);
        if (auto s = instruction_back_is(0, I::GetBindingAtSiteOnce))
            return set_opcode(*s, I::LoadBindingAtSiteOnce);
        if (auto s = instruction_back_is(0, I::GetIndexPropertyWithCache))
            return set_opcode(*s, I::LoadIndexPropertyWithCache);
        if (auto s = instruction_back_is(0, I::GetThisPropertyWithCache))
            return set_opcode(*s, I::LoadThisPropertyWithCache);
        // StoreConstant and Load leave the result register empty, whereas LoadConstant does not
        // touch it. The two agree only when it was empty before, which is why result_is_empty is
        // asked first.
        if (auto s = instruction_back_is(0, I::StoreConstant); s && result_is_empty())
            return set_opcode(*s, I::LoadConstant);
        return begin_opcode(I::Load);
    }
    // Pops right before a return are dropped one after another. The loop stops at the first other
    // instruction, or at a jump target, where the window is empty.
    if (op == I::Return) {
        while (auto s = instruction_back_is(0, I::PopStack)) remove_instructions_from(*s, 1);
        return begin_opcode(I::Return);
    }
    if (op == I::GetValue) {
        // An element read under a computed key. The aim is to name the key's slot, and the
        // object's if it is a local too, in the read itself, so that neither passes over the
        // stack.
        if (auto key = instruction_back_is(0, I::EvaluatePropertyAccessWithExpressionKey)) {
            if (auto g = instruction_back_is(1, I::GetValueFromIndex)) {
                const uint16_t slot = read_operand(*g + 1);
                if (unpush_instruction(2)) {
                    emit_instruction(I::GetValueWithIndexKey, {slot});
                    return;
                }
                // The failed attempt above changed nothing, so the offsets still hold. The object
                // is the second push of the pair; it cannot be taken if that word also steps a
                // slot, because the object operand has no room for a step.
                if (auto ll = instruction_back_is(2, I::LoadFromIndexLoadFromIndex);
                    ll && slot <= kStepSlotMask && !key_word_steps(read_operand(*ll + 3))) {
                    // s + a[i]: the first load stays, the element is one read.
                    const uint16_t first = read_operand(*ll + 1);
                    const uint16_t object = read_operand(*ll + 3);
                    remove_instructions_from(*ll, 3);
                    emit_instruction(I::LoadFromIndex, {first});
                    emit_instruction(I::GetIndexValueWithIndexKey, {object, slot});
                    return;
                }
            }
            if (auto lg = instruction_back_is(1, I::LoadFromIndexGetFromIndex);
                lg && read_operand(*lg + 3) <= kStepSlotMask) {
                // An element of a local under a local key.
                const uint16_t object = read_operand(*lg + 1);
                const uint16_t index = read_operand(*lg + 3);
                remove_instructions_from(*lg, 2);
                emit_instruction(I::GetIndexValueWithIndexKey, {object, index});
                return;
            }
            // The word of StepIndex is passed on whole as the key operand, so its slot, its
            // direction and the choice of old or new value all reach the merged read.
            if (auto step = instruction_back_is(1, I::StepIndex)) {
                // a[i++]: the key word carries the step of the key.
                const uint16_t word = read_operand(*step + 1);
                if (auto load = instruction_back_is(2, I::LoadFromIndex)) {
                    const uint16_t object = read_operand(*load + 1);
                    remove_instructions_from(*load, 3);
                    emit_instruction(I::GetIndexValueWithIndexKey, {object, word});
                    return;
                }
                if (auto ll = instruction_back_is(2, I::LoadFromIndexLoadFromIndex);
                    ll && !key_word_steps(read_operand(*ll + 3))) {
                    // s + a[i++]: the first load stays.
                    const uint16_t first = read_operand(*ll + 1);
                    const uint16_t object = read_operand(*ll + 3);
                    remove_instructions_from(*ll, 3);
                    emit_instruction(I::LoadFromIndex, {first});
                    emit_instruction(I::GetIndexValueWithIndexKey, {object, word});
                    return;
                }
            }
            return set_opcode(*key, I::GetValueWithExpressionKey);
        }
        return begin_opcode(op);
    }
    if (op == I::IsStrictlyEqual) {
        // The constant index is read first, because unpush_instruction cuts the StoreConstant off.
        // What remains leaves the left operand in the result register, where the constant form
        // expects it.
        if (auto s = instruction_back_is(0, I::StoreConstant)) {
            const uint16_t c = read_operand(*s + 1);
            if (unpush_instruction(1)) {
                emit_instruction(I::IsStrictlyEqualConstant, {c});
                return;
            }
        } else if (auto s = instruction_back_is(0, I::LoadFromIndexStoreConstant)) {
            // Here the left operand is a slot pushed by the same instruction that sets the
            // constant. It is read into the result instead, giving two instructions that
            // add_jump_instruction can join again if a jump follows.
            const uint16_t slot = read_operand(*s + 1);
            const uint16_t c = read_operand(*s + 3);
            remove_instructions_from(*s, 1);
            emit_instruction(I::GetValueFromIndex, {slot});
            emit_instruction(I::IsStrictlyEqualConstant, {c});
            return;
        }
        return begin_opcode(op);
    }
    if (is_plain_binary_operator(op)) {
        const uint8_t code = uint8_t(uint8_t(op) - kFirstBinaryOperator);
        // The constant is the right operand. For `a[i] & 3` the code ends in the element read,
        // Load and StoreConstant; taking back the Load leaves the element read newest, and it is
        // then replaced by one instruction with object, key, constant and operator code. For
        // another left operand the operator takes it from the result register.
        if (auto s = instruction_back_is(0, I::StoreConstant)) {
            const uint16_t c = read_operand(*s + 1);
            if (unpush_instruction(1)) {
                if (auto g = instruction_back_is(0, I::GetIndexValueWithIndexKey);
                    g && !key_word_converts(read_operand(*g + 3))) {
                    // a[i] & c: the element and the operator in one.
                    const uint16_t object = read_operand(*g + 1);
                    const uint16_t key = read_operand(*g + 3);
                    remove_instructions_from(*g, 1);
                    emit_instruction(I::ApplyBinaryOperatorToElementWithConstant,
                                     {object, key, c, uint16_t(uint32_t(code) << 12)});
                    return;
                }
                emit_instruction(I::ApplyBinaryOperatorWithConstant,
                                 {c, uint16_t(uint32_t(code) << 12)});
                return;
            }
            // Reached when the left operand could not be taken back alone because it is the second
            // of two pushed slots. The pair is split: the first slot keeps its own push, and the
            // second goes into the operator word.
            if (recent_count_ >= 2) {
                if (auto ll = instruction_back_is(1, I::LoadFromIndexLoadFromIndex)) {
                    const uint16_t a = read_operand(*ll + 1);
                    const uint16_t t = read_operand(*ll + 3);
                    if (t <= kMaxPackedSlot) {  // no stepped key either
                        remove_instructions_from(*ll, 2);
                        emit_instruction(I::LoadFromIndex, {a});
                        emit_instruction(I::ApplyBinaryOperatorToIndexWithConstant,
                                         {operator_word(t, code), c});
                        return;
                    }
                }
            }
        } else if (auto s = instruction_back_is(0, I::LoadFromIndexStoreConstant)) {
            const uint16_t slot = read_operand(*s + 1);
            const uint16_t c = read_operand(*s + 3);
            if (slot <= kMaxPackedSlot) {
                remove_instructions_from(*s, 1);
                emit_instruction(I::ApplyBinaryOperatorToIndexWithConstant,
                                 {operator_word(slot, code), c});
                return;
            }
        } else if (auto s = instruction_back_is(0, I::GetValueFromIndex);
                   s && read_operand(*s + 1) <= kMaxRightSlot) {
            // x op l, x computed: the operator pops x and reads the slot.
            const uint16_t right = read_operand(*s + 1);
            // The slot bits of the operator word stay zero, as the left operand is on the stack,
            // and the flag beside the right slot says so. A later PutValueToIndex may fill those
            // bits with a destination.
            remove_instructions_from(*s, 1);
            emit_instruction(I::ApplyBinaryOperatorToIndexWithIndex,
                             {uint16_t(uint32_t(code) << 12), uint16_t(right | kLeftOnStackFlag)});
            return;
        } else if (auto s = instruction_back_is(0, I::LoadFromIndexGetFromIndex)) {
            // Two slot operands: the operator reads both.
            const uint16_t left = read_operand(*s + 1);
            const uint16_t right = read_operand(*s + 3);
            // Only the left slot shares its word with the operator code, so only it is held to
            // kMaxPackedSlot; the right one has a word of its own.
            if (left <= kMaxPackedSlot) {
                remove_instructions_from(*s, 1);
                emit_instruction(I::ApplyBinaryOperatorToIndexWithIndex,
                                 {operator_word(left, code), right});
                return;
            }
        }
        return begin_opcode(op);
    }
    begin_opcode(op);
}

// ---- constants ------------------------------------------------------------------------

uint32_t ExecutableContext::add_constant(Value value) {
    return constant_index_.add(constants_, value);
}

uint32_t ExecutableContext::wide_index(Value value) {
    return wide_constant_index_.add(wide_constants_, value);
}

void ExecutableContext::emit_constant_operand(Value value) {
    emit_u16(limited(add_constant(value), limit_message::kConstants));
}

// Once the constant table has reached the threshold, a value not yet in it goes to the wide table
// with a 32-bit operand, if the instruction has a wide form. A value already there keeps the short
// form. This leaves the remaining 16-bit indices to operands that have no wide form, such as
// identifiers.
uint32_t ExecutableContext::add_instruction_with_constant(Instruction op, Value value) {
    if ((op == I::StoreConstant || op == I::LoadConstant) &&
        constants_.size() >= kWideConstantThreshold &&
        !constant_index_.find(constants_, constant_bits(value))) {
        const uint32_t index = wide_index(value);
        begin_opcode(op == I::StoreConstant ? I::StoreConstantWide : I::LoadConstantWide);
        emit_u32(index);
        // This index is into the wide table, while the return at the end gives one into the
        // ordinary table; the number alone does not tell which.
        return index;
    }
    if (op == I::StoreConstant) {
        // A slot pushed just before the constant joins it in one instruction, slot first. This
        // pair is what the operators, comparisons and jumps look for to take a slot and a constant
        // directly.
        if (auto s = instruction_back_is(0, I::LoadFromIndex)) {
            const uint16_t slot = read_operand(*s + 1);
            remove_instructions_from(*s, 1);
            begin_opcode(I::LoadFromIndexStoreConstant);
            emit_u16(slot);
        } else {
            begin_opcode(op);
        }
    } else {
        begin_opcode(op);
    }
    const uint32_t index = add_constant(value);
    emit_u16(limited(index, limit_message::kConstants));
    return index;
}

void ExecutableContext::store_property_key_constant(PropertyKey key) {
    add_instruction_with_constant(I::StoreConstant, key.value);
}

void ExecutableContext::add_instruction_with_identifier(Instruction op, PropertyKey key) {
    begin_opcode(op);
    emit_constant_operand(key.value);
}

// Lets a caller ask before emitting whether an identifier operand will fit. Below the threshold it
// does; from there on it does only if the key is already in the table at an index of 16 bits.
bool ExecutableContext::can_add_identifier(PropertyKey key) const {
    if (constants_.size() < kIdentifierThreshold) return true;
    const std::optional<uint32_t> at = constant_index_.find(constants_, constant_bits(key.value));
    return at && *at < 0x10000;
}

// ---- immediates ------------------------------------------------------------------------

void ExecutableContext::add_index(uint32_t value) {
    emit_u16(limited(value, limit_message::kImmediates));
}

void ExecutableContext::add_instruction_with_immediate_and_identifier(Instruction op,
                                                                      uint32_t value,
                                                                      PropertyKey key) {
    begin_opcode(op);
    add_index(value);
    emit_constant_operand(key.value);
}

void ExecutableContext::add_instruction_with_immediate(Instruction op, uint32_t value) {
    if (op == I::GetValueFromIndex) {
        // The push of one slot and the read of another become one instruction with the pushed slot
        // first. Operators rely on that order: the first word is the left operand, the second the
        // right.
        if (auto s = instruction_back_is(0, I::LoadFromIndex)) {
            const uint16_t slot = read_operand(*s + 1);
            remove_instructions_from(*s, 1);
            emit_instruction(I::LoadFromIndexGetFromIndex,
                             {slot, limited(value, limit_message::kImmediates)});
            return;
        }
    } else if (op == I::EvaluateCall) {
        if (auto s = instruction_back_is(0, I::PopReference)) {
            remove_instructions_from(*s, 1);
            begin_opcode(I::PopReferenceAndEvaluateCall);
            add_index(value);
            return;
        }
    } else if (op == I::PutValueToIndex && value <= kMaxPackedSlot) {
        for (Instruction fused :
             {I::ApplyBinaryOperatorWithConstant, I::ApplyBinaryOperatorToElementWithConstant,
              I::ApplyBinaryOperatorToIndexWithIndex}) {
            // An operator whose left operand is no slot stores its result itself.
            if (auto s = instruction_back_is(0, fused);
                s && value <= kMaxResultSlot &&
                (fused != I::ApplyBinaryOperatorToIndexWithIndex ||
                 left_on_stack(read_operand(*s + 3)))) {
                const uint32_t at = *s + operator_word_offset(fused);
                // The operator can store its own result only if it has no destination yet, that
                // is, if neither the push flag nor a slot is set in its word.
                const uint16_t word = read_operand(at);
                if (!(word & (kOperatorPushFlag | kOperatorSlotMask)))
                    return write_operand(at, with_result_slot(word, value));
            }
        }
        // A bare operator followed by a store becomes one instruction that writes the slot. Its
        // push flag stays clear, and by that unpush_instruction and the interpreter's operand tell
        // it from the pushing form.
        if (auto last = last_binary_operator()) {
            remove_instructions_from(last->start, 1);
            emit_instruction(I::ApplyBinaryOperatorAndMove, {operator_word(value, last->code)});
            return;
        }
    }
    begin_opcode(op);
    add_index(value);
}

void ExecutableContext::add_instruction_with_two_immediates(Instruction op, uint32_t a,
                                                            uint32_t b) {
    begin_opcode(op);
    add_index(a);
    add_index(b);
}

// ---- caches --------------------------------------------------------------------------------

uint32_t ExecutableContext::add_cache(uint32_t handle) {
    return cache_index_.add(caches_, handle);
}

// Gets the handle of the key's lookup cache from the service the context was made with. Callers
// that use cached property instructions must supply that service, as a context without it panics
// here.
uint32_t ExecutableContext::cache_handle(PropertyKey key) {
    if (!services_.lookup_cache_for_key) panic("the compiler has no lookup-cache service");
    return services_.lookup_cache_for_key(services_.data, *agent_, key);
}

void ExecutableContext::add_instruction_with_identifier_and_cache(Instruction op, PropertyKey key) {
    begin_opcode(op);
    emit_constant_operand(key.value);
    emit_u16(limited(add_cache(cache_handle(key)), limit_message::kCaches));
}

void ExecutableContext::add_instruction_with_cache(Instruction op, PropertyKey key) {
    // The key operand of a merged form is copied from the access just emitted, while the cache
    // comes from `key`, so `key` must be the identifier of that access. The object is sought one
    // instruction further back, and the merged form names it directly if it is `this`, a slot or a
    // kept binding.
    const uint16_t cache = limited(add_cache(cache_handle(key)), limit_message::kCaches);
    const bool keep = op == I::GetValueWithCacheKeepReference;
    if (op == I::GetValueWithCache || keep) {
        if (auto access = instruction_back_is(0, I::EvaluatePropertyAccessWithIdentifierKey)) {
            const uint16_t k = read_operand(*access + 1);
            if (auto t = instruction_back_is(1, I::ResolveThisBinding)) {
                remove_instructions_from(*t, 2);
                emit_instruction(
                    keep ? I::GetThisPropertyWithCacheKeepReference : I::GetThisPropertyWithCache,
                    {k, cache});
                return;
            }
            if (auto g = instruction_back_is(1, I::GetValueFromIndex)) {
                const uint16_t slot = read_operand(*g + 1);
                remove_instructions_from(*g, 2);
                emit_instruction(
                    keep ? I::GetIndexPropertyWithCacheKeepReference : I::GetIndexPropertyWithCache,
                    {k, cache, slot, 0});
                return;
            }
            if (!keep) {
                // The binding was already read in this stretch of straight code, as note_kept_read
                // found, so the property read can use the kept value. The comparison with the
                // start makes sure that the repeat is this very read and not another one.
                if (auto once = instruction_back_is(1, I::GetBindingAtSiteOnce);
                    once && kept_read_repeat_.flag && kept_read_repeat_.start == *once) {
                    const uint16_t site = read_operand(*once + 3);
                    const uint16_t kept = read_operand(*once + 5);
                    remove_instructions_from(*once, 2);
                    emit_instruction(I::GetKeptPropertyWithCache, {k, cache, kept, site});
                    return;
                }
            }
            // Two locals in a row: the first was pushed for someone else and keeps its push, and
            // the second is the object of this read.
            if (auto lg = instruction_back_is(1, I::LoadFromIndexGetFromIndex)) {
                const uint16_t s = read_operand(*lg + 1);
                const uint16_t t = read_operand(*lg + 3);
                remove_instructions_from(*lg, 2);
                emit_instruction(I::LoadFromIndex, {s});
                emit_instruction(
                    keep ? I::GetIndexPropertyWithCacheKeepReference : I::GetIndexPropertyWithCache,
                    {k, cache, t, 0});
                return;
            }
            // The object is any other value, already in the result register. Only the separate
            // access step is folded in.
            remove_instructions_from(*access, 1);
            emit_instruction(keep ? I::GetPropertyWithCacheKeepReference : I::GetPropertyWithCache,
                             {k, cache});
            return;
        }
    }
    emit_instruction(op, {cache});
}

// ---- binding sites ---------------------------------------------------------------------------

std::optional<uint16_t> ExecutableContext::allocate_site() {
    // A new site has the identifier 0xFFFF, meaning none, until an instruction is emitted for it.
    // Without a value the sites are used up, and the caller has to choose a form that needs none.
    if (site_identifiers_.size() >= kMaxSites) return std::nullopt;
    site_identifiers_.push_back(0xFFFF);
    return uint16_t(site_identifiers_.size() - 1);
}

void ExecutableContext::add_instruction_with_binding_site(Instruction op, PropertyKey key,
                                                          uint16_t site) {
    const uint32_t index = add_constant(key.value);
    // Reading a binding right after writing it takes the value from the write. The identifiers
    // must be the same constant; the write keeps its own site, and `site` gets no identifier from
    // this call.
    if (op == I::GetBindingAtSite) {
        if (auto put = instruction_back_is(0, I::PutBindingAtSite);
            put && read_operand(*put + 1) == index) {
            set_opcode(*put, I::PutBindingAtSiteAndGet);
            return;
        }
    }
    begin_opcode(op);
    // Only throws end control here; the binding-site forms are never jumps.
    unreachable_ = op == I::Throw || op == I::ThrowError;
    // An index too large for 16 bits is noted as 0xFFFF, the mark for no identifier, and does not
    // wrap round to another constant's index.
    if (site < site_identifiers_.size())
        site_identifiers_[site] = uint16_t(std::min<uint32_t>(index, 0xFFFF));
    emit_u16(limited(index, limit_message::kConstants));
    emit_u16(site);
}

// Must be called immediately before the read is emitted, because the present length is taken as
// its start. The first read of a key in a stretch is remembered; if key 5 is read at offset 10 and
// again at 40, the second call finds the entry and marks the read at 40 as a repeat. A jump target
// begins a new stretch.
void ExecutableContext::note_kept_read(uint16_t key) {
    const uint32_t start = length();
    for (const KeptRead& r : kept_reads_) {
        if (r.key == key) {
            kept_read_repeat_ = {1, start};
            return;
        }
    }
    kept_reads_.push_back({key, start});
    kept_read_repeat_ = {0, start};
}

// ---- function records
// ----------------------------------------------------------------------------

uint32_t ExecutableContext::add_instruction_with_function(Instruction op,
                                                          FunctionExpressionRecord record,
                                                          uint32_t extra) {
    // The record's index is its position before the push, so the first record has index 0. Beyond
    // 16 bits the record is still stored and the full index returned, but the operand becomes 0
    // and the error is recorded.
    const uint32_t index = uint32_t(function_expressions_.size());
    function_expressions_.push_back(record);
    begin_opcode(op);
    emit_u16(limited(index, limit_message::kFunctions));
    add_index(extra);
    return index;
}

uint32_t ExecutableContext::add_instruction_with_function_expression(
    Instruction op, FunctionExpressionRecord record) {
    const uint32_t index = uint32_t(function_expressions_.size());
    function_expressions_.push_back(record);
    begin_opcode(op);
    emit_u16(limited(index, limit_message::kFunctions));
    return index;
}

uint32_t ExecutableContext::add_instruction_with_arrow_function(FunctionExpressionRecord record) {
    const uint32_t index = uint32_t(arrow_function_expressions_.size());
    arrow_function_expressions_.push_back(record);
    begin_opcode(I::InstantiateArrowFunctionExpression);
    emit_u16(limited(index, limit_message::kFunctions));
    return index;
}

// Takes a cache handle that is already known, and not a position in this code's cache table;
// add_cache turns it into that position for the operand.
void ExecutableContext::emit_put_index_property_with_cache(Value key, uint32_t cache_handle,
                                                           uint32_t slot) {
    begin_opcode(I::PutIndexPropertyWithCache);
    emit_constant_operand(key);
    emit_u16(limited(add_cache(cache_handle), limit_message::kCaches));
    add_index(slot);
    emit_u16(0);
}

// Tests a copy of the value, so that the value itself survives the test. Store follows the jump
// and therefore runs only when the value is undefined; on the taken path the copy is still where
// LoadCopy put it, and the code at the target must reckon with it. The offset returned is that of
// the target to patch.
uint32_t ExecutableContext::jump_if_not_undefined_keep() {
    begin_opcode(I::LoadCopy);
    begin_opcode(I::IsUndefined);
    const uint32_t operand = add_jump_instruction(I::JumpIfNot);
    begin_opcode(I::Store);
    return operand;
}

// ---- binary operators into slots
// -----------------------------------------------------------------

void ExecutableContext::apply_binary_operator_to_index(Instruction op, uint32_t slot) {
    // Applies `op` with the slot as left operand and the value just emitted as right operand. How
    // that value was produced decides the form: a constant or a slot is read by the operator
    // directly, and anything else is taken from the result register.
    if (!is_plain_binary_operator(op))
        panic(
            "internal error: entered unreachable code: an operator that no instruction is fused "
            "with");
    const uint8_t code = uint8_t(uint8_t(op) - kFirstBinaryOperator);
    const uint16_t packed = operator_word(slot, code);
    if (auto s = instruction_back_is(0, I::StoreConstant)) {
        const uint16_t c = read_operand(*s + 1);
        remove_instructions_from(*s, 1);
        emit_instruction(I::ApplyBinaryOperatorToIndexWithConstant, {packed, c});
        return;
    }
    // Only the constant belongs to this operator. The slot pushed along with it is an earlier
    // operand of something else, so its push is put back.
    if (auto s = instruction_back_is(0, I::LoadFromIndexStoreConstant)) {
        const uint16_t a = read_operand(*s + 1);
        const uint16_t c = read_operand(*s + 3);
        remove_instructions_from(*s, 1);
        emit_instruction(I::LoadFromIndex, {a});
        emit_instruction(I::ApplyBinaryOperatorToIndexWithConstant, {packed, c});
        return;
    }
    // The two slots are set up as the pair that add_instruction knows how to merge. For slot 4 and
    // a right operand in slot 7 the pair is {4, 7}, and the operator becomes one instruction that
    // reads both, provided slot 4 fits the packed word.
    if (auto s = instruction_back_is(0, I::GetValueFromIndex)) {
        const uint16_t b = read_operand(*s + 1);
        remove_instructions_from(*s, 1);
        emit_instruction(I::LoadFromIndexGetFromIndex,
                         {limited(slot, limit_message::kImmediates), b});
        add_instruction(op);
        return;
    }
    emit_instruction(I::ApplyBinaryOperatorToIndexWithResult, {packed, 0});
}

// ---- jumps
// -----------------------------------------------------------------------------------------

namespace {

// The slot forms (Constant, Index) of the compare-and-jumps that have them.
std::optional<std::pair<Instruction, Instruction>> slot_forms(Instruction jump) {
    // The relational jumps taken when the comparison holds are not listed. add_jump_instruction
    // picks their slot forms itself when it merges a comparison with JumpIfTrue.
    switch (jump) {
        case I::JumpIfNotLessThan:
            return {{I::JumpIfIndexNotLessThanConstant, I::JumpIfIndexNotLessThanIndex}};
        case I::JumpIfNotLessThanEquals:
            return {
                {I::JumpIfIndexNotLessThanEqualsConstant, I::JumpIfIndexNotLessThanEqualsIndex}};
        case I::JumpIfNotGreaterThan:
            return {{I::JumpIfIndexNotGreaterThanConstant, I::JumpIfIndexNotGreaterThanIndex}};
        case I::JumpIfNotGreaterThanEquals:
            return {{I::JumpIfIndexNotGreaterThanEqualsConstant,
                     I::JumpIfIndexNotGreaterThanEqualsIndex}};
        case I::JumpIfNotStrictlyEqual:
            return {{I::JumpIfIndexNotStrictlyEqualConstant, I::JumpIfIndexNotStrictlyEqualIndex}};
        case I::JumpIfStrictlyEqual:
            return {{I::JumpIfIndexStrictlyEqualConstant, I::JumpIfIndexStrictlyEqualIndex}};
        default:
            return std::nullopt;
    }
}

// Also serves as the test for which jumps can take a constant operand at all. The loose equalities
// have no code here; add_jump_instruction treats them apart, for undefined and null only.
std::optional<uint16_t> constant_compare_code(Instruction jump) {
    switch (jump) {
        case I::JumpIfLessThan:
            return compare_code::LessThan;
        case I::JumpIfLessThanEquals:
            return compare_code::LessThanEquals;
        case I::JumpIfGreaterThan:
            return compare_code::GreaterThan;
        case I::JumpIfGreaterThanEquals:
            return compare_code::GreaterThanEquals;
        case I::JumpIfNotLessThan:
            return compare_code::NotLessThan;
        case I::JumpIfNotLessThanEquals:
            return compare_code::NotLessThanEquals;
        case I::JumpIfNotGreaterThan:
            return compare_code::NotGreaterThan;
        case I::JumpIfNotGreaterThanEquals:
            return compare_code::NotGreaterThanEquals;
        case I::JumpIfStrictlyEqual:
            return compare_code::StrictlyEqual;
        case I::JumpIfNotStrictlyEqual:
            return compare_code::NotStrictlyEqual;
        default:
            return std::nullopt;
    }
}

// The Not jumps are instructions of their own because the opposite comparison is not the same
// thing: with NaN both `a < b` and `a >= b` are false, so JumpIfNotLessThan is taken where
// JumpIfGreaterThanEquals would not be. The default stands for GreaterThanEquals, so callers must
// pass a relational operator.
Instruction relational_jump(Instruction compare, bool taken_when_true) {
    switch (compare) {
        case I::LessThan:
            return taken_when_true ? I::JumpIfLessThan : I::JumpIfNotLessThan;
        case I::LessThanEquals:
            return taken_when_true ? I::JumpIfLessThanEquals : I::JumpIfNotLessThanEquals;
        case I::GreaterThan:
            return taken_when_true ? I::JumpIfGreaterThan : I::JumpIfNotGreaterThan;
        default:
            return taken_when_true ? I::JumpIfGreaterThanEquals : I::JumpIfNotGreaterThanEquals;
    }
}

}  // namespace

// The position in the list is the operand of the typeof comparisons: "undefined" gives 0 and
// "string" gives 2, so the order must match what the interpreter expects. Any other constant gives
// nothing, and the caller falls back to an ordinary comparison.
std::optional<uint16_t> typeof_name_code(Agent& agent, Value constant) {
    if (!constant.is_string()) return std::nullopt;
    const std::string text = string_value_text(agent, constant);
    static constexpr std::string_view kNames[] = {"undefined", "boolean", "string", "symbol",
                                                  "number",    "bigint",  "object", "function"};
    for (uint16_t i = 0; i < 8; ++i)
        if (text == kNames[i]) return i;
    return std::nullopt;
}

// Emits a conditional or plain jump, first drawing the test before it into the jump where a merged
// form exists. Returns the offset of the four target bytes, which are zero until write_target
// fills them in. The operand words come before the target, so that offset depends on the form
// chosen and has to be taken from the return value.
uint32_t ExecutableContext::add_jump_instruction(Instruction op) {
    auto finish = [&](Instruction jump, std::initializer_list<uint16_t> units) {
        emit_instruction(jump, units);
        const uint32_t at = length();
        emit_u32(0);
        return at;
    };
    auto compare_with_constant = [&](uint16_t kind, uint16_t c) {
        return finish(I::JumpIfResultComparesWithConstant, {kind, c});
    };
    bool slot_stage = false;  // continue with the slot and constant fusions
    if (op == I::JumpIfNot || op == I::JumpIfTrue) {
        // `!x` is dropped by turning the jump round. This comes before when_true is set, so that
        // the comparisons below see the final sense: `!(a < b)` under JumpIfNot becomes
        // JumpIfLessThan. One negation is removed for each jump.
        if (auto s = instruction_back_is(0, I::LogicalNot)) {
            remove_instructions_from(*s, 1);
            op = swap_truth(op);
        }
        const bool when_true = op == I::JumpIfTrue;
        if (auto s = instruction_back_is(0, I::IsStrictlyEqual)) {
            remove_instructions_from(*s, 1);
            op = when_true ? I::JumpIfStrictlyEqual : I::JumpIfNotStrictlyEqual;
            slot_stage = true;
        } else if (auto s = instruction_back_is(0, I::IsLooselyEqual)) {
            // The shape of `typeof x == "string"`: Typeof, Load, StoreConstant, IsLooselyEqual. As
            // typeof gives a string, loose and strict equality agree on it. All four instructions
            // go, x stays in the result register, and the jump compares its type with code 2.
            auto c = instruction_back_is(1, I::StoreConstant);
            auto load = c ? instruction_back_is(2, I::Load) : std::nullopt;
            auto type = load ? instruction_back_is(3, I::Typeof) : std::nullopt;
            std::optional<uint16_t> code;
            if (type) {
                const uint16_t index = read_operand(*c + 1);
                if (index < constants_.size()) code = typeof_name_code(*agent_, constants_[index]);
            }
            if (code) {
                remove_instructions_from(*type, 4);
                return compare_with_constant(
                    when_true ? compare_code::TypeofEquals : compare_code::TypeofDiffers, *code);
            }
            remove_instructions_from(*s, 1);
            op = when_true ? I::JumpIfLooselyEqual : I::JumpIfNotLooselyEqual;
            slot_stage = true;
        } else if (auto s = instruction_back_is(0, I::IsStrictlyEqualConstant)) {
            const uint16_t c = read_operand(*s + 1);
            // add_instruction had split the slot and constant pair to compare in the result
            // register. The pair is put back, so that the slot stage below can choose the jump
            // that reads the slot itself.
            if (auto g = instruction_back_is(1, I::GetValueFromIndex)) {
                const uint16_t slot = read_operand(*g + 1);
                remove_instructions_from(*g, 2);
                emit_instruction(I::LoadFromIndexStoreConstant, {slot, c});
                op = when_true ? I::JumpIfStrictlyEqual : I::JumpIfNotStrictlyEqual;
                slot_stage = true;
            } else {
                // The comparison is cut off before Typeof is looked for, so Typeof is then the
                // newest instruction. If the constant is no type name or there is no Typeof, the
                // left operand is still in the result and is compared with the constant as it is.
                remove_instructions_from(*s, 1);
                std::optional<uint16_t> code;
                if (c < constants_.size()) code = typeof_name_code(*agent_, constants_[c]);
                if (auto t = code ? instruction_back_is(0, I::Typeof) : std::nullopt) {
                    remove_instructions_from(*t, 1);
                    return compare_with_constant(
                        when_true ? compare_code::TypeofEquals : compare_code::TypeofDiffers,
                        *code);
                }
                return compare_with_constant(
                    when_true ? compare_code::StrictlyEqual : compare_code::NotStrictlyEqual, c);
            }
        } else if (recent_count_ > 0 && is_relational(Instruction(byte_at(recent_start(0)))) &&
                   instruction_back_is(0, Instruction(byte_at(recent_start(0))))) {
            const uint32_t s = recent_start(0);
            const Instruction compare = Instruction(byte_at(s));
            // For the jump taken when the comparison fails, the operator is removed and its
            // operands are left for the slot stage below. The jump taken when it holds is merged
            // right here, because it also has the counted loop forms.
            if (!when_true) {
                remove_instructions_from(s, 1);
                op = relational_jump(compare, false);
                slot_stage = true;
            } else {
                auto lc = instruction_back_is(1, I::LoadFromIndexStoreConstant);
                auto lg = lc ? std::nullopt : instruction_back_is(1, I::LoadFromIndexGetFromIndex);
                if (lc || lg) {
                    const uint32_t at = lc ? *lc : *lg;
                    const uint16_t a = read_operand(at + 1);
                    const uint16_t b = read_operand(at + 3);
                    const bool index_form = bool(lg);
                    const bool up = compare == I::LessThan || compare == I::LessThanEquals;
                    const bool equals =
                        compare == I::LessThanEquals || compare == I::GreaterThanEquals;
                    // The end of a counting loop such as `i++; i < n`: the step must go in the
                    // direction the comparison tests, upward for less and downward for greater,
                    // and must be the instruction right before the operands.
                    std::optional<uint32_t> step =
                        instruction_back_is(2, up ? I::IncrementIndex : I::DecrementIndex);
                    // A decrement to a slot's bound, inclusive (`--i >= j`), has
                    // no counted form: the step stays before the jump.
                    const bool counted = up || !equals || !index_form;
                    // The stepped slot must be the left operand, and a right slot must be another
                    // one. With IncrementIndex 2, the pair {2, c} and LessThan, three instructions
                    // are removed and IncrementIndexJumpIfLessThanConstant {2, c} takes their
                    // place. A jump target between step and test prevents this, as the window then
                    // begins after the step.
                    if (step && counted && read_operand(*step + 1) == a &&
                        (!index_form || b != a)) {
                        remove_instructions_from(*step, 3);
                        Instruction fused;
                        if (up)
                            fused = equals ? (index_form
                                                  ? I::IncrementIndexJumpIfLessThanEqualsIndex
                                                  : I::IncrementIndexJumpIfLessThanEqualsConstant)
                                           : (index_form ? I::IncrementIndexJumpIfLessThanIndex
                                                         : I::IncrementIndexJumpIfLessThanConstant);
                        else
                            fused = equals
                                        ? I::DecrementIndexJumpIfGreaterThanEqualsConstant
                                        : (index_form ? I::DecrementIndexJumpIfGreaterThanIndex
                                                      : I::DecrementIndexJumpIfGreaterThanConstant);
                        return finish(fused, {a, b});
                    }
                    remove_instructions_from(at, 2);
                    Instruction fused;
                    switch (compare) {
                        case I::LessThan:
                            fused = index_form ? I::JumpIfIndexLessThanIndex
                                               : I::JumpIfIndexLessThanConstant;
                            break;
                        case I::LessThanEquals:
                            fused = index_form ? I::JumpIfIndexLessThanEqualsIndex
                                               : I::JumpIfIndexLessThanEqualsConstant;
                            break;
                        case I::GreaterThan:
                            fused = index_form ? I::JumpIfIndexGreaterThanIndex
                                               : I::JumpIfIndexGreaterThanConstant;
                            break;
                        default:
                            fused = index_form ? I::JumpIfIndexGreaterThanEqualsIndex
                                               : I::JumpIfIndexGreaterThanEqualsConstant;
                            break;
                    }
                    return finish(fused, {a, b});
                }
                if (auto c = instruction_back_is(1, I::StoreConstant)) {
                    const uint16_t index = read_operand(*c + 1);
                    // Drops the comparison and the constant and leaves the left operand in the
                    // result register. The constant's index was read beforehand, since its
                    // instruction is now gone.
                    if (unpush_instruction(2)) {
                        // ++i < c and --i >= c: the slot steps, and the jump
                        // compares what it holds then.
                        if (auto step = instruction_back_is(0, I::StepIndex)) {
                            const uint16_t word = read_operand(*step + 1);
                            const bool up = compare == I::LessThan || compare == I::LessThanEquals;
                            const bool equals =
                                compare == I::LessThanEquals || compare == I::GreaterThanEquals;
                            // Only a step that yields the new value qualifies: `++i < c` compares
                            // the stepped slot, while `i++ < c` compares the old value. The second
                            // test holds when the direction fits, an increment for less and a
                            // decrement for greater.
                            if ((word & kStepResultNew) && bool(word & kStepDecrement) != up) {
                                remove_instructions_from(*step, 1);
                                const Instruction fused =
                                    up ? (equals ? I::IncrementIndexJumpIfLessThanEqualsConstant
                                                 : I::IncrementIndexJumpIfLessThanConstant)
                                       : (equals ? I::DecrementIndexJumpIfGreaterThanEqualsConstant
                                                 : I::DecrementIndexJumpIfGreaterThanConstant);
                                return finish(fused, {uint16_t(word & kStepSlotMask), index});
                            }
                        }
                        // The value is certain to be there, because each of the four relational
                        // jumps taken when true has a code.
                        const uint16_t kind =
                            *constant_compare_code(relational_jump(compare, true));
                        return compare_with_constant(kind, index);
                    }
                }
                // Nothing was removed by the attempts above, so s is still the start of the
                // comparison. Both operands stay where they are for the plain compare-and-jump.
                remove_instructions_from(s, 1);
                return finish(relational_jump(compare, true), {});
            }
        } else if (auto g = instruction_back_is(0, I::GetValueFromIndex)) {
            // A bare local as the condition: the jump tests the slot itself, and no read into the
            // result register is needed.
            const uint16_t slot = read_operand(*g + 1);
            remove_instructions_from(*g, 1);
            return finish(when_true ? I::JumpIfIndexTrue : I::JumpIfIndexNot, {slot, 0});
        }
    } else {
        slot_stage = constant_compare_code(op).has_value();
    }
    if (slot_stage) {
        // The slot forms are tried before the constant ones, as they take both operands from the
        // instruction and use neither the stack nor the result register.
        if (auto forms = slot_forms(op)) {
            if (auto lc = instruction_back_is(0, I::LoadFromIndexStoreConstant)) {
                const uint16_t a = read_operand(*lc + 1);
                const uint16_t c = read_operand(*lc + 3);
                remove_instructions_from(*lc, 1);
                return finish(forms->first, {a, c});
            }
            if (auto lg = instruction_back_is(0, I::LoadFromIndexGetFromIndex)) {
                const uint16_t a = read_operand(*lg + 1);
                const uint16_t b = read_operand(*lg + 3);
                remove_instructions_from(*lg, 1);
                return finish(forms->second, {a, b});
            }
        }
        // The left operand was computed and pushed before the constant. If its push can be taken
        // back, the jump compares the result register with the constant; if not, the code is
        // unchanged and the plain form below is used.
        if (auto kind = constant_compare_code(op)) {
            if (auto c = instruction_back_is(0, I::StoreConstant)) {
                const uint16_t index = read_operand(*c + 1);
                if (unpush_instruction(1)) return compare_with_constant(*kind, index);
            }
        }
    }
    // `x == null` and `x != undefined`: whether x is undefined or null,
    // tested on the result without the operand pushed (a local read into
    // the result for it).
    if (op == I::JumpIfLooselyEqual || op == I::JumpIfNotLooselyEqual) {
        const uint16_t code =
            op == I::JumpIfLooselyEqual ? compare_code::Nullish : compare_code::NotNullish;
        auto nullish = [&](uint16_t index) {
            return index < constants_.size() && constants_[index].is_undefined_or_null();
        };
        if (auto c = instruction_back_is(0, I::StoreConstant)) {
            const uint16_t index = read_operand(*c + 1);
            // The constant is checked before unpush_instruction is called, since that call
            // rewrites the code when it succeeds and must not happen for a constant such as 0.
            if (nullish(index) && unpush_instruction(1)) return compare_with_constant(code, index);
        } else if (auto lc = instruction_back_is(0, I::LoadFromIndexStoreConstant)) {
            const uint16_t slot = read_operand(*lc + 1);
            const uint16_t index = read_operand(*lc + 3);
            if (nullish(index)) {
                remove_instructions_from(*lc, 1);
                emit_instruction(I::GetValueFromIndex, {slot});
                return compare_with_constant(code, index);
            }
        }
    }
    // No merged form applied: the operands are left as they were emitted, and the jump has no
    // words before its target.
    return finish(op, {});
}

}  // namespace korva::bytecode
