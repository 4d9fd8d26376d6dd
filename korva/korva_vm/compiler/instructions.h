#pragma once
// The bytecode instruction set: opcodes, their lengths and operand kinds, and
// the small readers and packers of the operand words. An instruction is one
// opcode byte followed by 0, 2, 4 or 8 operand bytes, unaligned; operands are
// little-endian u16 units, a jump target or wide-constant index one u32.
// Every instruction stream stored in an Executable ends with 8 zero bytes.
#include <array>
#include <cstdint>
#include <string_view>

#include "korva/korva_vm/compiler/instructions.def"

namespace korva::bytecode {

#define KORVA_INSTRUCTION_ENUM(name, bytes, ...) name,
enum class Instruction : uint8_t { KORVA_INSTRUCTIONS(KORVA_INSTRUCTION_ENUM) };
#undef KORVA_INSTRUCTION_ENUM

// What an operand indexes or means. Target and WideConstant are 32-bit.
enum class OperandKind : uint8_t {
    None,
    Slot,           // a value-stack slot
    Depth,          // a value-stack depth (slot count)
    Constant,       // index into the constants
    WideConstant,   // u32 index into the wide constants
    Identifier,     // index into the constants, of a property key
    Cache,          // index into the property-lookup caches
    Site,           // binding site
    KeptKey,        // key of a kept binding
    Target,         // u32 byte offset of an instruction start
    Function,       // function-expression table
    ArrowFunction,  // arrow-function table
    Class,          // class-initializer table
    Shape,          // object-shape table
    CaseTable,      // case tables
    Count,          // a small unsigned number
    Flag,           // 0 or 1
    ErrorKind,      // an ExceptionType code or 0xFFFF
    OperatorWord,   // slot bits 0-10, push flag 0x800, operator code bits 12-15
    StepWord,       // a slot in bits 0-12 and the step flags of StepIndex in bits 13-15
    Immediate,      // a unit whose meaning the emitter and reader agree on
    Zero,           // always 0
};

inline constexpr uint32_t kInstructionCount = 256;
inline constexpr uint32_t kZeroTailBytes = 8;
inline constexpr uint32_t kMaxInstructionBytes = 9;

struct InstructionInfo {
    std::string_view name;
    uint8_t bytes;  // whole length: 1, 3, 5 or 9
    uint8_t operand_count;
    std::array<OperandKind, 4> operands;
};

namespace detail {
template <class... K>
constexpr InstructionInfo make_info(std::string_view name, uint8_t bytes, K... kinds) {
    InstructionInfo info{
        name,
        bytes,
        0,
        {OperandKind::None, OperandKind::None, OperandKind::None, OperandKind::None}};
    for (OperandKind k : {kinds...}) {
        if (k == OperandKind::None) continue;
        info.operands[info.operand_count++] = k;
    }
    return info;
}
}  // namespace detail

#define KORVA_INSTRUCTION_INFO(name, bytes, ...) \
    detail::make_info(#name, bytes, KORVA_INSTRUCTION_KINDS(__VA_ARGS__)),
#define KORVA_INSTRUCTION_KINDS(...) KORVA_INSTRUCTION_KINDS_I(__VA_ARGS__, None, None, None, None)
#define KORVA_INSTRUCTION_KINDS_I(a, b, c, d, ...) \
    OperandKind::a, OperandKind::b, OperandKind::c, OperandKind::d
inline constexpr std::array<InstructionInfo, kInstructionCount> kInstructionTable = {
    KORVA_INSTRUCTIONS(KORVA_INSTRUCTION_INFO)};
#undef KORVA_INSTRUCTION_KINDS_I
#undef KORVA_INSTRUCTION_KINDS
#undef KORVA_INSTRUCTION_INFO

// Every byte is an opcode: the table has an entry for each of the 256.
static_assert(kInstructionCount == 256);

constexpr const InstructionInfo& info(Instruction op) {
    return kInstructionTable[uint8_t(op)];
}
constexpr uint32_t instruction_length(Instruction op) {
    return kInstructionTable[uint8_t(op)].bytes;
}
constexpr uint32_t operand_bytes(Instruction op) {
    return instruction_length(op) - 1u;
}
constexpr std::string_view instruction_name(Instruction op) {
    return kInstructionTable[uint8_t(op)].name;
}
constexpr uint32_t operand_units(OperandKind k) {
    return (k == OperandKind::Target || k == OperandKind::WideConstant) ? 2u : 1u;
}

// Byte offset, from the opcode, of operand `index` of `op`.
constexpr uint32_t operand_offset(Instruction op, uint32_t index) {
    uint32_t offset = 1;
    for (uint32_t i = 0; i < index; ++i) offset += 2 * operand_units(info(op).operands[i]);
    return offset;
}

// The immediate of CreateBinding: bit 0 makes the binding immutable, bit 1
// initialises it to undefined at once, and bits 2 to 15 count the bindings
// its record is made to hold (0: not known), the room an empty table takes.
inline constexpr uint16_t kCreateImmutable = 1;
inline constexpr uint16_t kCreateUndefined = 2;
inline constexpr uint32_t kCreateRoomShift = 2;
inline constexpr uint32_t kCreateMaxRoom = 0x3FFF;

// Instructions after which control never reaches the next byte.
constexpr bool ends_control(Instruction op) {
    return op == Instruction::Jump || op == Instruction::Return || op == Instruction::Throw ||
           op == Instruction::ThrowError;
}

// Whether an operand of this kind holds a jump target.
constexpr bool is_jump_target_kind(OperandKind k) {
    return k == OperandKind::Target;
}

inline uint16_t read_u16(const uint8_t* p) {
    return uint16_t(p[0] | (uint16_t(p[1]) << 8));
}
inline uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void write_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void write_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The twelve plain binary operators are 109..120; the operator code is the
// opcode minus 109. Exponentiation (code 5) is never packed.
inline constexpr uint8_t kFirstBinaryOperator = uint8_t(Instruction::ApplyAdditionBinaryOperator);
inline constexpr uint8_t kExponentiationCode = 5;
constexpr bool is_binary_operator(Instruction op) {
    return uint8_t(op) >= kFirstBinaryOperator &&
           uint8_t(op) <= uint8_t(Instruction::ApplyBitwiseAndBinaryOperator);
}
// A binary operator other than exponentiation.
constexpr bool is_plain_binary_operator(Instruction op) {
    return is_binary_operator(op) && op != Instruction::ApplyExponentialBinaryOperator;
}

// Operator words of the fused operator instructions.
inline constexpr uint16_t kOperatorSlotMask = 0x07FF;
inline constexpr uint16_t kOperatorPushFlag = 0x0800;
constexpr uint16_t operator_word(uint32_t slot, uint8_t code) {
    return uint16_t((slot & kOperatorSlotMask) | (uint32_t(code & 0xF) << 12));
}
constexpr uint8_t operator_word_code(uint16_t word) {
    return uint8_t(word >> 12);
}
constexpr uint32_t operator_word_slot(uint16_t word) {
    return word & kOperatorSlotMask;
}
// The byte offset, from the opcode, of a fused operator instruction's
// operator word.
constexpr uint32_t operator_word_offset(Instruction op) {
    return op == Instruction::ApplyBinaryOperatorWithConstant            ? 3
           : op == Instruction::ApplyBinaryOperatorToElementWithConstant ? 7
                                                                         : 1;
}
inline constexpr uint32_t kMaxPackedSlot = 2047;
// The operator word of ApplyBinaryOperatorWithConstant,
// ApplyBinaryOperatorToElementWithConstant and the stack-top form of
// ApplyBinaryOperatorToIndexWithIndex, whose left operand is no slot,
// keeps in its slot bits 1 + the slot that takes the result (0: the result
// stays in the register, or with the push flag goes to the stack).
inline constexpr uint32_t kMaxResultSlot = kMaxPackedSlot - 1;
constexpr uint16_t with_result_slot(uint16_t word, uint32_t slot) {
    return uint16_t(word | ((slot + 1) & kOperatorSlotMask));
}
// The result slot of such a word, or -1 for none.
constexpr int32_t result_slot_of(uint16_t word) {
    return int32_t(word & kOperatorSlotMask) - 1;
}

// The second slot word of ApplyBinaryOperatorToIndexWithIndex: the right
// operand's slot (at most kMaxRightSlot), with kLeftOnStackFlag when the
// left operand is the stack top, not the slot of the operator word: the
// instruction pops it, and the operator word's slot bits keep 1 + the slot
// that takes the result, as with a constant (with the push flag the result
// takes the stack top's place).
inline constexpr uint16_t kLeftOnStackFlag = 0x8000;
inline constexpr uint16_t kMaxRightSlot = 0x7FFF;
constexpr bool left_on_stack(uint16_t right_word) {
    return (right_word & kLeftOnStackFlag) != 0;
}

// Step word of StepIndex.
inline constexpr uint16_t kStepSlotMask = 0x1FFF;
inline constexpr uint16_t kStepDecrement = 0x2000;
inline constexpr uint16_t kStepResultNew = 0x4000;
inline constexpr uint16_t kStepResultOld = 0x8000;
// The key word of GetIndexValueWithIndexKey and
// ApplyBinaryOperatorToElementWithConstant, and the second slot word of
// LoadFromIndexLoadFromIndex: a slot (at most kStepSlotMask) alone, or with
// the flags of a step of that slot, whose old or new value is read
// (`a[i++]`).
constexpr bool key_word_steps(uint16_t word) {
    return word > kStepSlotMask;
}
// A key word of GetIndexValueWithIndexKey with both result flags, which no
// step has: the key a compound store (`o[k] += v`) pushed, in the slot of
// the low bits, which the read leaves converted to a property key where it
// lies, so that the put after it converts nothing again.
inline constexpr uint16_t kConvertedKeyFlags = kStepResultNew | kStepResultOld;
constexpr bool key_word_converts(uint16_t word) {
    return (word & kConvertedKeyFlags) == kConvertedKeyFlags;
}

// The error-kind operand 0xFFFF means SyntaxError, like 5.
inline constexpr uint16_t kSyntaxErrorKind = 0xFFFF;

// Comparison codes of JumpIfResultComparesWithConstant.
namespace compare_code {
inline constexpr uint16_t LessThan = 0, LessThanEquals = 1, GreaterThan = 2, GreaterThanEquals = 3,
                          NotLessThan = 4, NotLessThanEquals = 5, NotGreaterThan = 6,
                          NotGreaterThanEquals = 7, StrictlyEqual = 8, NotStrictlyEqual = 9,
                          TypeofEquals = 10, TypeofDiffers = 11, Nullish = 12, NotNullish = 13;
}

}  // namespace korva::bytecode
