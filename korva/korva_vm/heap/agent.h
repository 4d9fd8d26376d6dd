#pragma once
// The engine instance: the heap with its per-kind vectors, the counters that
// drive collection and the heap limit, the termination state, the root
// lists and the host's hooks. One thread uses an Agent at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/builtins/promise_records.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/elements.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/heap/module_records.h"
#include "korva/korva_vm/base/hashing.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/gc/root_stacks.h"
#include "korva/korva_vm/string/string_data.h"
#include "korva/korva_vm/heap/table.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/value/value.h"
#include "korva/korva_vm/value/value_stack.h"

namespace korva::regex_engine {
class Backtracker;
}

namespace korva {

// The kind byte of an error the engine creates; it picks the error's
// prototype in the current realm.
enum class ExceptionType : uint8_t {
    Error = 0,
    AggregateError = 1,
    EvalError = 2,
    RangeError = 3,
    ReferenceError = 4,
    SyntaxError = 5,
    TypeError = 6,
    URIError = 7,
};

// The prototype-intrinsic code of each ExceptionType, indexed by its value.
inline constexpr uint8_t kExceptionPrototypeCodes[8] = {13, 0, 14, 30, 31, 39, 40, 45};

// Error record: message (optional String), cause (optional Value), backing
// object (ordinary-object index, 0 = none), kind, and the realm whose
// prototype of that kind the error has (1-based; 0 = the running realm at
// each use, for records made before any context exists). `create_error`
// stamps the realm of the running context, so an error made inside a
// builtin of another realm keeps that realm's prototype when the caller
// catches it.
struct ErrorHeapData {
    Value message = Value::empty();  // Empty = no message
    Value cause = Value::empty();    // Empty = no cause
    uint32_t backing_object = 0;
    ExceptionType kind = ExceptionType::Error;
    uint32_t realm = 0;
};
inline constexpr uint32_t kErrorRecordBytes = 24;

// Symbol record: its description (a string value, Empty = none). Symbols
// 1..13 are the well-known symbols and keep their indexes for the life of
// the heap.
struct SymbolHeapData {
    Value description = Value::empty();
};
inline constexpr uint32_t kWellKnownSymbolCount = 13;

// Heap BigInt: the big integer itself, sign and magnitude (32-bit digits,
// least significant first, in the digit vector's own storage). Values are
// canonical: a heap BigInt is never zero and never in the SmallBigInt range.
using HeapBigInt = big_integer::BigInteger;

// The host's operations, installed by the embedding. `data` is handed back
// to every call. The interrupt check must answer without calling back into
// the engine; the measured size, when present, replaces the engine's own
// heap estimate.
struct Job;
struct ModuleLoaderHooks;
struct HostHooks {
    void* data = nullptr;
    bool (*interrupt_requested)(void* data) = nullptr;
    std::optional<uint32_t> (*measured_heap_bytes)(void* data) = nullptr;
    // HostEnqueuePromiseJob: the host keeps the job and runs it later
    // (`run_job`); HostPromiseRejectionTracker: operation 0 reject, 1
    // handle. Neither fails.
    void (*enqueue_promise_job)(void* data, const Job& job) = nullptr;
    void (*promise_rejection_tracker)(void* data, uint32_t promise, uint8_t operation) = nullptr;
    // HostEnqueueFinalizationRegistryCleanupJob: the collector hands over
    // one cleanup job per registry whose targets were collected; the host
    // runs it later (`run_job`). Without it no cleanup job is made.
    void (*enqueue_finalization_cleanup_job)(void* data, const Job& job) = nullptr;
    // The local time-zone offset in seconds at a time given in whole seconds
    // since the epoch (none: 0, UTC).
    int32_t (*time_zone_offset)(void* data, int64_t utc_seconds) = nullptr;
    // The module loader (script/module.h); none: every module load fails
    // with TypeError "modules cannot be imported here".
    const ModuleLoaderHooks* module_loader = nullptr;
};

inline constexpr uint32_t kDefaultNativeStackBudget = 6u << 20;

struct AgentOptions {
    std::optional<uint32_t> heap_limit;  // absent: unlimited
    bool terminate_on_heap_limit = false;
    HostHooks host_hooks;
    // The heap size measured at creation (for `collection_may_free`); the
    // measured hook answers it when the host has one.
    uint32_t initial_heap_size = 0;
    // The bytes of native stack that script may use below the position of
    // its outermost entry (absent: no native stack test). Script threads
    // reserve 8 MiB; the default leaves 2 MiB of it to the frames between
    // two tests and to the embedding.
    std::optional<uint32_t> native_stack_budget = kDefaultNativeStackBudget;
};

// The least allowance between two collections under a heap limit, in
// counted bytes: 2^26 / ratio with a measurement (16 .. 256 KiB), else
// 256 KiB.
inline uint32_t minimum_allowance(std::optional<uint32_t> size_ratio) {
    return size_ratio ? uint32_t((1u << 26) / *size_ratio) : uint32_t(256u << 10);
}

inline constexpr uint32_t kPollInterval = 2048;
inline constexpr uint8_t kTerminationInterrupted = 0;
inline constexpr uint8_t kTerminationOutOfMemory = 1;
inline constexpr uint8_t kTerminationRunning = 2;

// A memo epoch: a word of 32 bits that memos record and compare, raised
// with the events after which they no longer hold, so that a memo's check
// is one compare on a 32-bit machine too. It starts at 1 (a memo never
// taken holds 0, which an epoch never is) and never wraps: once it reaches
// its last value it stays there, and memos are taken under 0 from then on,
// so that none holds again.
inline constexpr uint32_t kLastMemoEpoch = UINT32_MAX;
inline void advance_memo_epoch(uint32_t& epoch) {
    if (epoch != kLastMemoEpoch) [[likely]]
        ++epoch;
}
// The epoch a memo taken now records.
inline uint32_t memo_epoch_to_take(uint32_t epoch) {
    return epoch == kLastMemoEpoch ? 0 : epoch;
}

struct Heap {
    HeapVector<StringKind, StringHeapData> strings;
    HeapVector<SymbolKind, SymbolHeapData> symbols;
    HeapVector<NumberKind, double> numbers;
    HeapVector<BigIntKind, HeapBigInt> bigints;
    HeapVector<ErrorKind, ErrorHeapData> errors;

    // Every heap string, by content hash; entries are 1-based string indexes.
    Table<uint32_t> string_table;
    uint64_t string_table_seed = 0;
    StringHasher string_hasher{3};
    // The seeded multiply-fold hash of the shape transition tables.
    uint64_t fold_seed = 0;
    uint64_t fold_multiplier = 0;

    // --- element storage, shapes and ordinary objects ---------------------
    ElementArrays elements;
    ShapeTable shapes;
    HeapVector<OrdinaryObjectKind, OrdinaryObject> objects;
    PrototypeRoots prototype_roots;
    TransitionCache transition_cache;
    LookupCaches lookup_caches;
    GlobalBindingStamp global_binding_stamp;
    // Raised when an existing property changes in place (its attributes, or
    // its removal).
    uint64_t property_write_epoch = 0;
    // Raised by every addition, attribute change or deletion of a property
    // in a property storage; facts remembered about a slot of a storage
    // (the accessor memos) hold only while it is unchanged.
    uint64_t property_change_counter = 0;
    // Raised whenever lookup caches are rewritten.
    uint64_t cache_generation_counter = 0;
    // The memo epoch raised with the cache generation and with every
    // collection: a property site's memo holds while this is the value it
    // was taken under (once it stops, the sites read through their caches).
    uint32_t site_memo_epoch = 1;
    void advance_site_memo_epoch() { advance_memo_epoch(site_memo_epoch); }
    // The epoch a memo taken now records.
    uint32_t site_memo_epoch_to_take() const { return memo_epoch_to_take(site_memo_epoch); }
    // Raises the cache generation, and with it the memo epoch.
    void advance_cache_generation() {
        bump_counter(cache_generation_counter, "cache_generation_counter");
        advance_site_memo_epoch();
    }
    // Raised whenever an object with a unique shape (a prototype) gets
    // another prototype; facts cached about prototype chains hold only while
    // it is unchanged.
    uint64_t prototype_change_counter = 0;
    // Set when a shape of its own (a prototype's or an intrinsic's) takes or
    // is made with an integer key; never cleared. While it is down, no such
    // object holds an integer key.
    bool prototype_integer_key = false;

    // --- exotic objects ---------------------------------------------------
    ArrayColumns arrays;
    ExoticVectors exotics;
    ModuleVectors modules;

    // --- Map and Set data -------------------------------------------------
    MapColumns maps;
    SetColumns sets;

    // --- environments, realms, functions, promises ------------------------
    Environments environments;
    HeapVector<RealmKind, RealmRecord> realms;
    FunctionVectors functions;
    PromiseVectors promises;
    GeneratorVectors generators;
};

struct ObjectOperations;
struct InterpreterOperations;
namespace script {
struct ScriptRecords;
}
struct Vm;
struct VmBufferPools;

struct Agent {
    explicit Agent(const AgentOptions& options = {});
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    Heap heap;

    // --- collection and heap-limit accounting ----------------------------
    uint32_t heap_size_at_collection = 0;
    uint32_t allocated_since_collection = 0;
    uint32_t payload_bytes_since_collection = 0;
    uint32_t collection_threshold = 0;
    uint64_t collection_counter = 0;
    // The memo epoch raised with `collection_counter`, which the memos of
    // the hot paths that hold until the next collection record: a
    // function's call memo, the global this, the function key caches.
    uint32_t collection_epoch = 1;
    uint32_t collection_epoch_to_take() const { return memo_epoch_to_take(collection_epoch); }
    // The stamp under which a loaded code holds (`bytecode::LoadedCode`),
    // and the one a code loaded now records.
    bytecode::LoadedCodeStamp loaded_code_stamp() const {
        if constexpr (sizeof(bytecode::LoadedCodeStamp) == sizeof(collection_epoch))
            return collection_epoch;
        else
            return collection_counter;
    }
    bytecode::LoadedCodeStamp loaded_code_stamp_to_take() const {
        if constexpr (sizeof(bytecode::LoadedCodeStamp) == sizeof(collection_epoch))
            return collection_epoch_to_take();
        else
            return collection_counter;
    }
    // The getter and the setter last found through a lookup cache: the
    // ECMAScript function (0 = none) of the accessor at `slot` of the
    // ordinary object `holder`, valid while neither the collection counter
    // nor the property-change counter has moved since.
    struct AccessorMemo {
        uint64_t collections = 0;
        uint64_t property_changes = 0;
        uint32_t slot = 0;
        uint32_t holder = 0;
        uint32_t function = 0;
    };
    AccessorMemo getter_memo;
    AccessorMemo setter_memo;
    // The global this of the realm a sloppy call last bound it for, valid
    // while the collection epoch is `epoch`: a realm's global this
    // never changes, and only a collection renumbers it or frees the realm.
    struct GlobalThisMemo {
        uint32_t epoch = 0;
        uint32_t realm = 0;
        Value value = Value::empty();
    };
    GlobalThisMemo global_this_memo;
    // An interned static text reached without hashing it again, valid
    // while the collection counter is `collections` (a collection may move
    // or free it); empty until first used.
    struct StaticStringMemo {
        Value value = Value::empty();
        uint64_t collections = 0;
    };
    // "prototype", which constructs read, and "lastIndex", which the RegExp
    // methods read and write.
    StaticStringMemo prototype_key_memo;
    StaticStringMemo last_index_key_memo;
    // "constructor", the one key of every new constructor's prototype.
    StaticStringMemo constructor_key_memo;
    // The shape walks of new functions' backing objects and of their
    // prototype objects, the same each time.
    ShapeWalkMemo backing_shape_memo;
    ShapeWalkMemo prototype_shape_memo;
    // The parts and the heap-string result of the latest short
    // concatenation that looked its text up in the string table, valid while
    // the collection counter is `collections`: the same parts join to the
    // same interned string, and only a collection renumbers or frees one.
    // `count` is 0 while nothing is kept.
    struct ConcatMemo {
        static constexpr uint32_t kMaxParts = 4;
        uint64_t collections = 0;
        uint32_t count = 0;
        Value parts[kMaxParts] = {Value::empty(), Value::empty(), Value::empty(), Value::empty()};
        Value result = Value::empty();
    };
    ConcatMemo concat_memo;
    // The ordinary object last found to hold, as own properties, the
    // intrinsic flag getters of RegExp.prototype and a data property "exec"
    // at `exec_slot`: it stays so while no collection ran, no property
    // changed in place (the write epoch) and the object keeps its shape.
    // The value of "exec" is read again at every use.
    struct RegExpHolderMemo {
        Value holder = Value::empty();
        uint64_t collections = 0;
        uint64_t write_epoch = 0;
        uint32_t shape = 0;
        uint32_t exec_slot = 0;
        // The slots of its own data properties Symbol.replace, "constructor"
        // and Symbol.match, each kNoSlot when it has none.
        static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
        uint32_t replace_slot = kNoSlot;
        uint32_t constructor_slot = kNoSlot;
        uint32_t match_slot = kNoSlot;
        // The highest of the slots above that the holder has.
        uint32_t highest_slot = 0;
    };
    RegExpHolderMemo regexp_holder_memo;
    // The shape of a match array's backing object ("index", "input",
    // "groups" over the Array.prototype of `realm`), valid while no
    // collection ran.
    struct MatchArrayShapeMemo {
        uint32_t realm = 0;
        uint64_t collections = 0;
        uint32_t shape = 0;
    };
    MatchArrayShapeMemo match_array_shape_memo;
    // The matcher the RegExp builtins run their patterns on, kept with its
    // buffers between runs; made on first use. Marked while a run holds it:
    // a run that starts meanwhile gets a matcher of its own.
    std::shared_ptr<regex_engine::Backtracker> regexp_matcher;
    bool regexp_matcher_lent = false;
    // Set by the collector: the least allowance between collections, and the
    // host's measured size over the counted size x 256 (absent without a
    // measurement).
    uint32_t allowance_floor = 2u << 20;
    std::optional<uint32_t> size_ratio;
    std::optional<uint32_t> heap_limit;
    bool terminate_on_heap_limit = false;
    bool collection_may_free = false;
    // Set when a heap-limit check asks for a collection because the heap is
    // over the limit; the collector moves it into `limit_collection_ran`,
    // which says the last collection was one of those. When the heap is over
    // the limit again before the script has allocated the least allowance
    // since, that collection bought nothing and the checks stop instead of
    // collecting again. `reset_termination` clears it.
    bool limit_collection_requested = false;
    bool limit_collection_ran = false;
    std::shared_ptr<StringStoreAccounting> string_store_accounting;

    // --- compiled code ---------------------------------------------------
    // Every Executable the compiler made; a handle is its 1-based index.
    std::vector<bytecode::Executable> executables;
    // The first capacity error of a compilation, for the compile drivers
    // (they clear it before compiling and read it afterwards).
    std::optional<std::string_view> pending_compile_error;
    // Compiles the body of an Executable that waits for its first call
    // into the same handle (set by the compile drivers that leave bodies
    // for later).
    void (*compile_uncompiled_body)(Agent& agent, uint32_t executable) = nullptr;
    // The next [[AsyncEvaluationOrder]] of a module that becomes asynchronous.
    uint32_t module_async_evaluation_counter = 0;
    // Compiled scripts and their source texts (`script/script.h`); made on
    // first use.
    std::shared_ptr<script::ScriptRecords> script_records;
    // PerformEval (`script/eval.h`), installed by the script drivers when
    // they compile; the global eval and direct eval calls go through it.
    JsResult<Value> (*perform_eval)(Agent& agent, Value x, bool direct,
                                    bool strict_caller) = nullptr;
    // CreateDynamicFunction (`script/dynamic_function.h`), installed with
    // PerformEval; the Function constructors go through it.
    JsResult<Value> (*create_dynamic_function)(Agent& agent, Value constructor, uint8_t kind,
                                               std::span<Value> parameters, Value body) = nullptr;

    // --- termination -----------------------------------------------------
    uint8_t termination_state = kTerminationRunning;
    uint32_t poll_countdown = kPollInterval;
    uint32_t interpreter_poll_countdown = kPollInterval;
    // The termination checks made so far (it wraps): a clock of the work
    // done, which ticks about every 2048 bytes of executed instructions.
    uint32_t polls = 0;
    HostHooks host_hooks;

    // --- roots -----------------------------------------------------------
    GuardedVector<RootEntry> scoped_roots;
    GuardedVector<ScopedCollection> scoped_collections;
    GuardedVector<RootEntry> global_roots;
    // The realm-root list: a realm handle per entry, 0 for a free entry (a
    // RealmRoot is an entry's position).
    std::vector<uint32_t> realm_roots;
    GuardedVector<uint32_t> global_free_slots;

    // --- execution -------------------------------------------------------
    ExecutionContextStack execution_context_stack;
    // The native stack test of the call guard: the budget, the stack
    // position recorded at the outermost entry into script, and how many
    // entries are open.
    std::optional<uint32_t> native_stack_budget;
    uintptr_t native_stack_base = 0;
    uint32_t native_stack_entries = 0;
    // Released machine stacks and argument vectors, reused by later runs.
    std::vector<ValueStack> machine_stack_pool;
    std::vector<std::vector<Value>> argument_vector_pool;
    // Print every Executable before it runs.
    bool trace = false;
    // Set by the collector: whether the last collection freed under an
    // eighth of the items it found (the live set was growing). It sits
    // here, in the padding after `trace`, so that the record keeps its size.
    bool last_collection_reclaimed_little = false;
    // The interpreter: the frames parked while a collection or a call out
    // of an instruction runs (the collector reads and rewrites their
    // values), the spare Vm buffers, and the collector the safepoints call
    // (none installed: a safepoint only checks the termination state).
    std::vector<Vm*> vm_stack;
    std::shared_ptr<VmBufferPools> vm_buffer_pools;
    void (*collect_garbage)(Agent& agent) = nullptr;
    // When set, a cached global-object write skips the realm comparison.
    uint8_t global_binding_any_realm = 0;
    // The next private-name number; classes reserve blocks of it.
    uint32_t private_name_counter = 0;
    // The global symbol registry of Symbol.for: a Map from key strings to
    // symbols held by the global root in this slot (none before the first
    // registration). Math.random's xorshift128+ state, seeded on first use.
    std::optional<uint32_t> symbol_registry_slot;
    uint64_t math_random_state[2] = {0, 0};
    // The object model's and the interpreter's operations.
    const ObjectOperations* object_operations = nullptr;
    const InterpreterOperations* interpreter_operations = nullptr;
    // The handles of Executables the collector freed, which new ones take
    // again (the lowest last), and the Executables made less those given
    // back at once (a count that a handle made again does not hide).
    std::vector<uint32_t> free_executables;
    uint64_t executables_made = 0;

    // Stores a new Executable, in a freed handle when there is one, and
    // answers its handle.
    uint32_t add_executable(bytecode::Executable executable);
    // Gives back at once an Executable that nothing can name any more and
    // that no memo was keyed on (a body run once, an eval's or a script's,
    // or a compiled body moved to another handle).
    void give_back_executable(uint32_t executable);

    // Adds a heap record's byte charge; reaching 2^32 stops the engine.
    [[gnu::always_inline]] void add_allocated(uint32_t bytes) {
        if (__builtin_add_overflow(allocated_since_collection, bytes, &allocated_since_collection))
            [[unlikely]]
            panic("attempt to add with overflow: allocated_since_collection");
    }
    void add_payload(uint32_t bytes);
    // Takes back the charge of a record released at once (a discarded eval
    // Executable); the count stops at 0, since a collection in between may
    // have reset it.
    void release_allocated(uint32_t bytes);

    // The collection token of this Agent.
    GcToken& gc() { return gc_token_; }
    // Called by the collector at the start of every collection, before
    // anything moves: raises `collection_counter`. In checked builds, a
    // collection while a no-collection scope is open stops the process.
    void begin_collection(GcToken& gc);

    uint32_t open_no_gc_scopes() const { return open_no_gc_scopes_; }

  private:
    friend class NoGc;
    GcToken gc_token_{*this};
    uint32_t open_no_gc_scopes_ = 0;
};

// The embedding takes a run's outcome: sets the state back to running and
// both countdowns to 2048, forgets that the last collection was one the
// heap limit asked for (a new run gets one more), and answers the old state.
uint8_t reset_termination(Agent& agent);

inline std::span<Value> Array::stored_elements(Agent& agent, uint32_t array) {
    return stored_elements(agent.heap.elements, agent.heap.arrays.elements(ArrayIndex{array}));
}
inline Value Array::element(Agent& agent, uint32_t array, uint32_t index) {
    std::span<Value> slots = stored_elements(agent, array);
    if (index < slots.size() && !slots[index].is_empty()) return slots[index];
    return element_past_storage(agent, array, index);
}

}  // namespace korva
