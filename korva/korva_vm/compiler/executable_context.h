#pragma once
// The emission state of one Executable: the instruction stream, the tables
// that its operands index, the window of recent instruction starts that the
// peephole fusion reads, and the first capacity error. Every emitter writes
// bytecode through these operations; the superinstructions are formed here,
// as instructions are appended, by looking at the window only.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/korva_vm/base/hashing.h"
#include "korva/korva_vm/compiler/compile_services.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/table.h"
#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva {
struct Agent;
}

namespace korva::bytecode {

// The capacity messages, one per table.
namespace limit_message {
inline constexpr std::string_view kConstants =
    "too many identifiers and constants in one function or script";
inline constexpr std::string_view kImmediates =
    "too many variables, arguments or values in one function or script";
inline constexpr std::string_view kCaches = "too many property names in one function or script";
inline constexpr std::string_view kShapes = "too many object literals in one function or script";
inline constexpr std::string_view kFunctions = "too many functions in one function or script";
inline constexpr std::string_view kClasses = "too many classes in one function or script";
}  // namespace limit_message

// From this many constants on, new constants of StoreConstant and
// LoadConstant go to the wide table.
inline constexpr uint32_t kWideConstantThreshold = 60000;
// From this many constants on, only identifiers already present may be added.
inline constexpr uint32_t kIdentifierThreshold = 64000;
inline constexpr uint32_t kMaxSites = 65536;

// The positions of the entries of one table vector of an Executable, found
// by a 64-bit key of each entry (`KeyOf`). A short vector (most functions
// hold a few constants) is searched in place; from kScanned entries on, the
// 1-based positions go to the engine's open-addressing table, whose seed is
// drawn per context.
template <class T, class KeyOf>
class PositionIndex {
  public:
    static constexpr uint32_t kScanned = 8;

    explicit PositionIndex(uint64_t seed) : seed_(seed) {}

    // The position of an entry with this key, or none.
    std::optional<uint32_t> find(const std::vector<T>& entries, uint64_t key) const {
        if (entries.size() <= kScanned) {
            for (uint32_t p = 0; p < entries.size(); ++p)
                if (KeyOf{}(entries[p]) == key) return p;
            return std::nullopt;
        }
        const uint32_t* at =
            table_.find(hash(key), [&](uint32_t p) { return KeyOf{}(entries[p - 1]) == key; });
        if (!at) return std::nullopt;
        return *at - 1;
    }
    // The position of `entry`, appended to `entries` when its key is new.
    uint32_t add(std::vector<T>& entries, T entry) {
        const uint64_t key = KeyOf{}(entry);
        if (std::optional<uint32_t> p = find(entries, key)) return *p;
        if (entries.empty()) entries.reserve(kScanned);
        entries.push_back(entry);
        const uint32_t size = uint32_t(entries.size());
        // Past the scanned length: the table takes every entry so far.
        const uint32_t first = size == kScanned + 1 ? 1 : size;
        for (uint32_t p = first; p <= size && size > kScanned; ++p) {
            table_.reserve_one([&](uint32_t q) { return hash(KeyOf{}(entries[q - 1])); });
            table_.insert(hash(KeyOf{}(entries[p - 1])), p);
        }
        return size - 1;
    }
    void clear() { table_ = Table<uint32_t>(); }

  private:
    uint64_t hash(uint64_t key) const { return splitmix64_finish(key ^ seed_); }

    // Probing does not change the table; its find is not const.
    mutable Table<uint32_t> table_;
    uint64_t seed_;
};

// The bits that identify a Value as a constant: tag and payload or index.
inline uint64_t constant_bits(Value value) {
    uint64_t bits = value.word;
    if (tag_has_heap_index(value.tag())) bits &= 0xFFFFFFFF000000FFull;
    return bits;
}
struct ConstantBits {
    uint64_t operator()(Value value) const { return constant_bits(value); }
};
struct CacheHandleKey {
    uint64_t operator()(uint32_t handle) const { return handle; }
};

struct KeptRead {
    uint16_t key = 0;
    uint32_t start = 0;
};

class ExecutableContext {
  public:
    ExecutableContext(Agent& agent, const CompileServices& services);

    Agent& agent() { return *agent_; }
    const CompileServices& services() const { return services_; }

    // --- appending -----------------------------------------------------------
    void add_instruction(Instruction op);
    // The opcode alone, without fusion; recorded in the window.
    void push_opcode(Instruction op);
    uint32_t add_constant(Value value);
    uint32_t add_instruction_with_constant(Instruction op, Value value);
    void add_instruction_with_identifier(Instruction op, PropertyKey key);
    void add_instruction_with_identifier_and_cache(Instruction op, PropertyKey key);
    void add_instruction_with_immediate(Instruction op, uint32_t value);
    void add_instruction_with_two_immediates(Instruction op, uint32_t a, uint32_t b);
    void add_instruction_with_immediate_and_identifier(Instruction op, uint32_t value,
                                                       PropertyKey key);
    // One u16 immediate after an opcode begun with `push_opcode`.
    void add_index(uint32_t value);
    uint32_t add_cache(uint32_t handle);
    // The instruction with the cache operand of `key`'s lookup cache.
    void add_instruction_with_cache(Instruction op, PropertyKey key);
    void add_instruction_with_binding_site(Instruction op, PropertyKey key, uint16_t site);
    bool can_add_identifier(PropertyKey key) const;
    // A conditional or unconditional jump with an unresolved target, after
    // the compare fusions; answers the byte offset of its target operand.
    uint32_t add_jump_instruction(Instruction op);
    // Loads a property key as a constant into the result register.
    void store_property_key_constant(PropertyKey key);
    // Appends a function record and the instruction naming it, then `extra`.
    uint32_t add_instruction_with_function(Instruction op, FunctionExpressionRecord record,
                                           uint32_t extra);
    uint32_t add_instruction_with_function_expression(Instruction op,
                                                      FunctionExpressionRecord record);
    uint32_t add_instruction_with_arrow_function(FunctionExpressionRecord record);
    // PutIndexPropertyWithCache: the key's constant, its cache, the slot, 0.
    void emit_put_index_property_with_cache(Value key, uint32_t cache_handle, uint32_t slot);
    // LoadCopy, IsUndefined, JumpIfNot (unresolved), Store: at run time a
    // value that is not undefined jumps with its copy on the stack; answers
    // the jump's operand.
    uint32_t jump_if_not_undefined_keep();
    // slot := slot OP (the value just computed), in the fused slot forms.
    void apply_binary_operator_to_index(Instruction op, uint32_t slot);
    // Allocates a binding site; none when all 65,536 are taken.
    std::optional<uint16_t> allocate_site();

    // --- the window ------------------------------------------------------------
    // The current end of the stream becomes a jump target: no fusion reaches
    // back across it. Answers the offset.
    uint32_t mark_jump_target();
    // The start of the instruction n places back when it is `op` with exactly
    // its table length. Asked at nearly every instruction emitted: inline.
    std::optional<uint32_t> instruction_back_is(uint32_t n, Instruction op) const {
        if (n > 7) [[unlikely]]
            window_index_panic();
        if (n >= recent_count_) return std::nullopt;
        const uint32_t s = recent_start(n);
        if (s >= length() || byte_at(s) != uint8_t(op) || s + instruction_length(op) != end_of(n))
            return std::nullopt;
        return s;
    }
    void remove_instructions_from(uint32_t start, uint32_t n);
    struct LastOperator {
        uint32_t start;
        uint8_t code;
    };
    std::optional<LastOperator> last_binary_operator() const;
    bool unpush_instruction(uint32_t n);
    bool result_is_empty() const;

    uint16_t read_operand(uint32_t offset) const;
    void write_operand(uint32_t offset, uint16_t value);
    uint32_t read_target(uint32_t offset) const;
    void write_target(uint32_t offset, uint32_t target);
    uint32_t length() const { return uint32_t(instructions_.size()); }
    const std::vector<uint8_t>& instructions() const { return instructions_; }

    // --- errors ------------------------------------------------------------------
    // Records a capacity message unless one is recorded already.
    void record_error(std::string_view message);
    std::optional<std::string_view> first_error() const { return first_error_; }
    // A u16 operand value: above 0xFFFF the message is recorded and 0 used.
    uint16_t limited(uint32_t value, std::string_view message);

    // Drops everything emitted (the throwing code starts from an empty context);
    // the site identifiers are kept.
    void reset_for_error();

    // Called when a kept binding is read (Part of the binding-site read).
    void note_kept_read(uint16_t key);

    // --- tables and bookkeeping (read by finish and by emitters) --------------
    std::vector<uint8_t> instructions_;
    std::vector<uint32_t> caches_;
    std::vector<KeptRead> kept_reads_;
    std::vector<uint16_t> site_identifiers_;
    std::vector<std::vector<CasePair>> case_tables_;
    std::vector<Value> constants_;
    std::vector<Value> wide_constants_;
    std::vector<uint32_t> shapes_;
    std::vector<FunctionExpressionRecord> function_expressions_;
    std::vector<FunctionExpressionRecord> arrow_function_expressions_;
    std::vector<ClassInitializerRecord> class_initializers_;
    std::optional<uint16_t> direct_argument_count_;
    uint32_t stack_depth_ = 0;
    uint32_t executable_word_ = 0;
    bool unreachable_ = false;
    uint8_t executable_byte_ = 0;
    struct {
        uint32_t flag = 0;
        uint32_t start = 0;
    } kept_read_repeat_;

  private:
    void begin_opcode(Instruction op);
    void emit_u16(uint16_t v);
    void emit_u32(uint32_t v);
    // An instruction with its operand words, as a fold writes it in place
    // of the ones it takes.
    void emit_instruction(Instruction op, std::initializer_list<uint16_t> words);
    [[noreturn]] static void window_index_panic();
    uint8_t byte_at(uint32_t offset) const { return instructions_[offset]; }
    // The start of the instruction `n` back from the newest (0 the newest).
    uint32_t recent_start(uint32_t n) const { return recent_starts_[(recent_head_ - n) & 7]; }
    uint32_t end_of(uint32_t n) const { return n == 0 ? length() : recent_start(n - 1); }
    void set_opcode(uint32_t start, Instruction op) { instructions_[start] = uint8_t(op); }
    uint32_t wide_index(Value value);
    uint32_t cache_handle(PropertyKey key);
    void emit_constant_operand(Value value);

    Agent* agent_;
    CompileServices services_;
    PositionIndex<uint32_t, CacheHandleKey> cache_index_;
    PositionIndex<Value, ConstantBits> constant_index_;
    PositionIndex<Value, ConstantBits> wide_constant_index_;
    // The window: the starts of the last instructions, newest at
    // `recent_head_`, read through recent_start().
    uint32_t recent_starts_[8] = {};
    uint32_t recent_head_ = 0;
    uint32_t recent_count_ = 0;
    std::optional<std::string_view> first_error_;
};

// The text of a String value (WTF-8).
std::string string_value_text(const Agent& agent, Value string);
// The type-name code of a constant for `typeof` comparisons (0 "undefined"
// .. 7 "function"), or none.
std::optional<uint16_t> typeof_name_code(Agent& agent, Value constant);

}  // namespace korva::bytecode
