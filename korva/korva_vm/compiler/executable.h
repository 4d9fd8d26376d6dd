#pragma once
// The finished product of one compilation: the instruction bytes (followed
// by 8 zero bytes) and the tables their operands index. An Executable lives
// in the Agent's executables vector and is named by its 1-based handle; it
// never changes after it is made. The instruction array and the code block
// are shared (atomically counted), since compiled code may be handed to
// another Agent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "korva/korva_vm/value/value.h"

namespace korva {
struct ElementArray;
}

namespace korva::bytecode {

// One binding site's cache as the interpreter starts it: slot 0, kind 0xFFFF
// (empty), property index 0 and the site's identifier as an 8-byte string
// key: byte 0 then the 0-based index of a heap string, or byte 1 then the 7
// inline bytes of a small string. The interpreter fills slot, kind and
// property index together (the position, the depth or marker and the key
// offset of env/binding_site.h). What it caches names the running Agent's
// heap, so the table belongs to the Executable record (one per Agent), not
// to the shared code block.
struct BindingSiteCache {
    uint32_t slot = 0;
    uint32_t kind = 0xFFFF;
    uint32_t property_index = 0;
    uint8_t name[8] = {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// The binding-site cache of a site whose identifier is `identifier` (a
// String; anything else gives the empty name).
BindingSiteCache binding_site_cache_for(Value identifier);

struct ExecutableCode {
    std::shared_ptr<const std::vector<uint8_t>> instructions;  // with the zero tail
    std::vector<Value> constants;
    std::vector<uint32_t> caches;
};

// One case of a switch: the constant index of its value and its target.
struct CasePair {
    uint16_t constant = 0;
    uint32_t target = 0;
};

// One Integer case value and the target of its first case.
struct CaseKey {
    int64_t value = 0;
    uint32_t target = 0;
};

// The cases of one JumpToCase in source order and, when every value is an
// Integer, either the dense targets indexed by value - minimum (0 = no case
// there) when they span at most 256 values or 16 per case, or else the
// values in ascending order, each once with the target of its first case.
struct CaseTableEntry {
    std::vector<CasePair> pairs;
    int64_t minimum = 0;
    std::vector<uint32_t> dense;
    std::vector<CaseKey> sorted;
};

// The kind of a compiled function.
enum class FunctionKind : uint8_t {
    Function = 0,
    AsyncFunction = 1,
    Generator = 2,
    AsyncGenerator = 3,
    ClassConstructor = 4,
    Arrow = 5,
    AsyncArrow = 6,
};

// Where an anonymous function takes its name from: the result register, the
// value on the stack top, or nowhere.
enum class NamedEvaluationName : uint8_t { InResultRegister = 0, OnStackTop = 1, None = 2 };

// What an instruction needs to create a function object: the compiled body
// and its description. Function expressions, methods, accessors and class
// constructors use one table, arrow functions another.
struct FunctionExpressionRecord {
    uint32_t executable = 0;  // handle; 0 = not compiled (a class constructor left without code)
    uint32_t source_start = 0;
    uint32_t source_end = 0;
    uint32_t expected_argument_count = 0;
    FunctionKind kind = FunctionKind::Function;
    bool strict = false;
    NamedEvaluationName naming = NamedEvaluationName::None;
    bool own_name_binding = false;
    Value name = Value::empty();  // the function's own name, empty = none
};

// A class without a written constructor: what ClassDefineDefaultConstructor
// needs.
struct ClassInitializerRecord {
    uint32_t field_initializers = 0;  // Executable handle, 0 = none
    bool derived = false;
    Value name = Value::empty();
};

// The records of the functions and classes a code creates, which its
// instructions index.
struct NestedFunctionTables {
    std::vector<FunctionExpressionRecord> function_expressions;
    std::vector<FunctionExpressionRecord> arrow_function_expressions;
    std::vector<ClassInitializerRecord> class_initializers;

    bool empty() const {
        return function_expressions.empty() && arrow_function_expressions.empty() &&
               class_initializers.empty();
    }
};

// Most code creates no function or class: an Executable holds its tables
// behind one pointer, null while all three would be empty, so that its
// record stays small. A copy copies the tables.
class NestedFunctionTablesHolder {
  public:
    NestedFunctionTablesHolder() = default;
    NestedFunctionTablesHolder(const NestedFunctionTablesHolder& other)
        : tables_(other.tables_ ? std::make_unique<NestedFunctionTables>(*other.tables_)
                                : nullptr) {}
    NestedFunctionTablesHolder(NestedFunctionTablesHolder&&) noexcept = default;
    NestedFunctionTablesHolder& operator=(const NestedFunctionTablesHolder& other) {
        if (this != &other) *this = NestedFunctionTablesHolder(other);
        return *this;
    }
    NestedFunctionTablesHolder& operator=(NestedFunctionTablesHolder&&) noexcept = default;

    const NestedFunctionTables& get() const { return tables_ ? *tables_ : kNone; }
    // The tables to rewrite in place, or null when there are none.
    NestedFunctionTables* held() { return tables_.get(); }
    void set(NestedFunctionTables tables) {
        tables_ =
            tables.empty() ? nullptr : std::make_unique<NestedFunctionTables>(std::move(tables));
    }

  private:
    static inline const NestedFunctionTables kNone{};
    std::unique_ptr<NestedFunctionTables> tables_;
};

// What a property site last met on ordinary objects of one shape (0: none):
// - Own (`shape` is theirs): their own data property at `slot` of their
//   value storage; reads take it, writes replace it in place when the
//   storage keeps default attributes;
// - Holder: a data property at `slot` of the ordinary object `holder` on
//   their prototype chain, while that object has the shape `holder_shape`;
//   reads take it;
// - Absent: no such key along the chain; reads answer undefined.
// For Holder and Absent, `shape` is theirs with the top bit set, and
// `added` (when not 0) is the shape a write took when it gave such an
// object the key as an own property: the next write adds it by that
// transition (for Holder while the holder's property is still a writable
// data property). The key takes slot `added_slot`; `added_class` is the
// values class of such objects when `added` keeps it and, for a class of
// one column, the slot lies within a storage (0 otherwise), so that the
// addition writes the slot in the storage they have.
// For Own and Holder, the storage's class keeps its storages in one column of
// 1 << `column_shift` slots each, `slot` is below that, and `values` is the
// class's values in the Agent's heap: the slot is found from the storage
// index with one bound check. For Absent with an `added_class` of one
// column, `values` and `column_shift` name that column, in which the
// addition finds the key's slot the same way.
// It holds while the heap's memo epoch (raised by every collection and
// every rewrite of the lookup caches) is the `epoch` it was taken under.
// `other_ways` belongs to the site, not to the way it holds: the entry of
// the interpreter's table where the site keeps the ways it held before (0
// until it first keeps one), given in the order sites first do, so that
// which sites share an entry does not depend on where their memos lie. A
// memo that takes another way keeps it.
enum class SiteMemoKind : uint8_t { Own, Holder, Absent };
struct PropertySiteMemo {
    uint32_t epoch = 0;
    ElementArray* values = nullptr;
    uint32_t shape = 0;
    uint32_t holder = 0;
    uint32_t holder_shape = 0;
    uint32_t added = 0;
    uint16_t slot = 0;
    SiteMemoKind kind = SiteMemoKind::Own;
    uint8_t other_ways = 0;
    uint16_t added_slot = 0;
    uint8_t added_class = 0;
    uint8_t column_shift = 0;
};
// (`other_ways` takes a hole the others leave.)
static_assert(sizeof(PropertySiteMemo) == (sizeof(ElementArray*) == 8 ? 40 : 32));

// The stamp of the collection a `LoadedCode` was read under: on 32-bit
// targets the Agent's collection epoch, which one compare tests there;
// elsewhere its collection count.
using LoadedCodeStamp = std::conditional_t<sizeof(void*) == 4, uint32_t, uint64_t>;

// The code and tables of an Executable as the interpreter's loop reads
// them (`code` and `length` with the 8 padding bytes). They stay valid
// until a collection, which may free or renumber the record.
// The widest field comes last, so that the record ends without padding: a
// record that extends it begins its own fields past its end, and a copy
// of the whole record (in wide pieces) leaves them alone.
struct LoadedCode {
    const uint8_t* code = nullptr;
    const Value* constants = nullptr;
    const uint32_t* caches = nullptr;
    PropertySiteMemo* site_memos = nullptr;  // one per cache site
    // The Executable's binding-site table, whose entries are written in
    // place and never move while the record lives.
    const BindingSiteCache* binding_sites = nullptr;
    uint32_t handle = 0;
    uint32_t length = 0;
    uint32_t constant_count = 0;
    uint32_t cache_count = 0;
    uint32_t binding_site_count = 0;
    LoadedCodeStamp seen_collections = 0;  // the collection it was read under
};
static_assert(sizeof(LoadedCode) ==
              offsetof(LoadedCode, seen_collections) + sizeof(LoadedCodeStamp));

// An Executable's own `LoadedCode`, read once per collection by the first
// call that runs it; it holds while `code.seen_collections` is the present
// stamp. A copied or moved record starts without one, since its memos may
// lie elsewhere.
struct LoadedCodeMemo {
    // A stamp no collection has: the count never reaches it, and the epoch
    // is never 0.
    static constexpr LoadedCodeStamp kUnread =
        sizeof(LoadedCodeStamp) == 4 ? LoadedCodeStamp(0) : LoadedCodeStamp(-1);
    LoadedCode code;

    LoadedCodeMemo() { code.seen_collections = kUnread; }
    LoadedCodeMemo(const LoadedCodeMemo&) noexcept : LoadedCodeMemo() {}
    LoadedCodeMemo& operator=(const LoadedCodeMemo&) noexcept {
        code.seen_collections = kUnread;
        return *this;
    }
};

// The interpreter's decoded forms of stretches of an Executable's code,
// made when they first run and kept with the record (whose code never
// changes), so that they go away with it. Their type belongs to the
// interpreter. A copied record starts without them, as its tables may lie
// elsewhere; a moved one keeps them.
struct DecodedForms {
    virtual ~DecodedForms() = default;
};
struct DecodedCodeMemo {
    std::unique_ptr<DecodedForms> forms;

    DecodedCodeMemo() = default;
    DecodedCodeMemo(const DecodedCodeMemo&) noexcept {}
    DecodedCodeMemo(DecodedCodeMemo&&) noexcept = default;
    DecodedCodeMemo& operator=(const DecodedCodeMemo&) noexcept {
        forms.reset();
        return *this;
    }
    DecodedCodeMemo& operator=(DecodedCodeMemo&&) noexcept = default;
};

// What the compiler keeps of a function whose body is compiled when the
// function is first called (its tree, the tables of its script, how the
// enclosing code compiled it). Its type belongs to the compiler.
struct UncompiledBody {
    virtual ~UncompiledBody() = default;
};

// The additions the last construct by the stores of a constructor's code
// made, when each of its stores added a key the new object's chain lacked
// into the next slot of the object's storage: the object's shape before
// (`from`) and after them (`to`), and the column of its storage. It holds
// while the site memo epoch is `epoch` (0: none), as the stores' memos it
// was taken from did: the same stores into another object of shape `from`
// make the same additions then. `in_order` tells that store k stores
// parameter k, so that the slots take the leading arguments as they lie.
struct ConstructedAdditions {
    ElementArray* column = nullptr;
    uint32_t epoch = 0;
    uint32_t from = 0;
    uint32_t to = 0;
    uint8_t shift = 0;
    bool in_order = false;
};

struct Executable {
    // Present when the parameters are taken as registers: the number of
    // leading argument registers.
    std::optional<uint16_t> direct_argument_count;
    uint32_t instruction_length = 0;  // emitted bytes + 8
    std::shared_ptr<const std::vector<uint8_t>> instructions;
    std::shared_ptr<const ExecutableCode> code;
    std::vector<Value> wide_constants;
    // The binding-site caches, written in place while the code runs.
    std::vector<BindingSiteCache> binding_site_caches;
    // One memo per lookup-cache site of the code, made when the code first
    // runs.
    std::vector<PropertySiteMemo> property_site_memos;
    ConstructedAdditions constructed_additions;
    std::vector<uint32_t> shapes;
    NestedFunctionTablesHolder nested_functions;
    std::shared_ptr<const std::vector<CaseTableEntry>> case_tables;
    uint32_t executable_word = 0;
    // The function-environment mode of a call: 0 a full function
    // environment, 1 a declarative environment only, 2 or more none.
    uint8_t executable_byte = 0;
    LoadedCodeMemo loaded;
    DecodedCodeMemo decoded;
    // Set while the body waits for its first call: the record holds no code
    // until then. A function object made meanwhile keeps the handle in
    // `ECMAScriptFunctionRecord::uncompiled`.
    std::shared_ptr<const UncompiledBody> uncompiled;

    const std::vector<FunctionExpressionRecord>& function_expressions() const {
        return nested_functions.get().function_expressions;
    }
    const std::vector<FunctionExpressionRecord>& arrow_function_expressions() const {
        return nested_functions.get().arrow_function_expressions;
    }
    const std::vector<ClassInitializerRecord>& class_initializers() const {
        return nested_functions.get().class_initializers;
    }

    // The emitted code, without the zero tail.
    const uint8_t* code_begin() const { return instructions->data(); }
    uint32_t code_length() const { return instruction_length >= 8 ? instruction_length - 8 : 0; }
};

// The Agent's vector of Executables moves its records when it grows: a
// running frame's memo pointer stays valid only if they move, not copy.
static_assert(std::is_nothrow_move_constructible_v<Executable>);

// The byte charge of one Executable record against the heap counters.
inline constexpr uint32_t kExecutableRecordBytes = 96;

// Builds the case-table entry of one switch's pairs (the rules above).
CaseTableEntry make_case_table_entry(std::vector<CasePair> pairs,
                                     const std::vector<Value>& constants);

}  // namespace korva::bytecode
