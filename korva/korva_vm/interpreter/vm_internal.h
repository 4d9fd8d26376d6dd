#pragma once
// Pieces the loop and the executors of the interpreter share.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/base/copy_by_moves.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/builtins/known_builtin_calls.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/presized_objects.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/object_operations.h"

namespace korva {

// The shapes of arguments objects with 0 to 8 values, by count (0: not
// known), each for the prototype beside it: valid while the collection
// counter equals `stamp`.
struct ArgumentsShapeCache {
    static constexpr uint32_t kCounts = 9;
    uint64_t stamp = 0;
    std::array<Value, kCounts> prototypes{};
    std::array<uint32_t, kCounts> shapes{};
};

// The whole code of a script function that is one read off its this
// value: `return this.NAME;` (Own), `return this.NAME.NAME2;` (Named,
// with `length` set when NAME2 is "length") or `return this.NAME[p];` for
// its first parameter p (Indexed); None for any other code. The sites are
// the cache sites of the reads (the second is the first for Own), and
// `code_length` is the length of the code, the work bound a call of it
// uses up. `site_bytes` is the byte length the function's site memos must
// have to hold both sites, so that a call tests it without a multiply.
// Stores is the code of a constructor that only stores parameters into
// its this value, `this.NAME = p; ...` (see `leaf_stores_of`), which a
// construct answers without a frame; its sites are read off the code, and
// `site_bytes` covers every one. GuardedStores is such code that also
// chooses a constant in place of a falsy parameter.
// Method is `return this.NAME.m();` and MethodOfFirst
// `return this.NAME.m(p);` for the first parameter p: a call of a method
// read off a property of the this value, which the call answers when the
// method is a function whose code is one of the reads above (see
// `answered_method_call`); the sites are those of the property and the
// method reads.
// Evaluated is a short straight run of reads, equality tests, bitwise
// operators, calls of other such code and one store at the end, with
// forward jumps (see `leaf_evaluation_of`), which the call runs without a
// frame (vm_leaf_evaluation.h); `site_bytes` covers every property site of
// the code, `steps` says whether it calls or stores, and `refusals` counts
// the calls that had to enter the frame since the fill. EvaluatedNumbers
// is such code that also reads its parameters' properties or computes
// `+ - * /`, which runs in an instance of its own.
enum class LeafForm : uint8_t {
    None,
    Own,
    Named,
    Indexed,
    Method,
    MethodOfFirst,
    Evaluated,
    EvaluatedNumbers,
    Stores,
    GuardedStores
};
// Whether `form` is one of a call's reads (Own, Named, Indexed).
[[gnu::always_inline]] inline bool is_read_form(LeafForm form) {
    return form >= LeafForm::Own && form <= LeafForm::Indexed;
}
[[gnu::always_inline]] inline bool is_method_form(LeafForm form) {
    return form == LeafForm::Method || form == LeafForm::MethodOfFirst;
}
[[gnu::always_inline]] inline bool is_stores_form(LeafForm form) {
    return form >= LeafForm::Stores;
}
struct LeafRead {
    LeafForm form = LeafForm::None;
    bool length = false;
    // The read forms' first site; the Evaluated form's kinds of steps
    // (kEvaluatedCalls, kEvaluatedStores, kEvaluatedThis).
    union {
        uint16_t first_site = 0;
        uint16_t steps;
    };
    // The read forms' second site; the Evaluated form's refusals.
    union {
        uint16_t second_site = 0;
        uint16_t refusals;
    };
    uint16_t code_length = 0;
    uint32_t site_bytes = 0;
};

// ToBoolean of `v`, with the frequent kinds answered in line (the jumps,
// `!` and the evaluated bodies). Left to the compiler to inline: forced,
// the loop came out differently.
inline bool boolean_of(const Agent& agent, Value v) {
    switch (v.tag()) {
        case Tag::Undefined:
        case Tag::Null:
            return false;
        case Tag::Boolean:
            return v.as_boolean();
        case Tag::Integer:
            return v.payload() != 0;
        case Tag::Object:
            return true;
        default:
            return to_boolean(agent, v);
    }
}

// What an in-loop call of the script function `function` takes from its
// record and its Executable, as the last such call found them (`function`
// 0: none), with the context a call in mode 1 or 2 pushes. It holds while
// the collection epoch is `epoch`: until then the function keeps
// its heap index and its Executable, and the fields the entry is made of
// stay as they were (a function's constructor status, which may still
// change, is no class constructor's before the class is made). The calls
// of a function share the entry of its index modulo kScriptCallMemos; an
// entry is 128 bytes wide, so that finding it takes a shift. A large
// library calls thousands of functions in turn: with 64 entries most of
// its calls found another function's memo and filled it again; with 256, a
// compiler's calls still missed their entry as often as not, and 4,096
// (512 KiB, whose pages only the functions' indices touch: see
// `ZeroFilledTable`) hold most of its functions at work at once.
// The root shape of the objects a construct makes with `prototype` (0:
// none yet), and how they are made presized once that root presizes them,
// which both hold until a collection.
struct ConstructedRoot {
    Value prototype = Value::empty();
    uint32_t shape = 0;
    PresizedObjects presized;
};
// A new object of the root `root` keeps (its shape not 0): until the root
// presizes its objects, asked again at each object.
uint32_t create_object_of_unpresized_root(Agent& agent, ConstructedRoot& root);
[[gnu::always_inline]] inline uint32_t create_object_of_root(Agent& agent, ConstructedRoot& root) {
    if (root.presized.shape != 0) [[likely]]
        return create_presized_object_in_line(agent, root.presized);
    return create_object_of_unpresized_root(agent, root);
}
// Whether the objects `a` and `b` are one: their tags and heap indices
// compared in one step (bytes 1..3 are no part of an object's handle).
[[gnu::always_inline]] inline bool same_object(Value a, Value b) {
    constexpr uint64_t kTagAndIndex = 0xFFFFFFFF000000FFull;
    return ((a.word ^ b.word) & kTagAndIndex) == 0;
}

struct alignas(64) ScriptCallMemo {
    uint32_t epoch = 0;
    uint32_t function = 0;
    uint32_t executable = 0;
    uint16_t parameter_count = 0;
    uint8_t parameter_flag = 2;
    uint8_t environment_mode = 0;
    uint8_t this_mode = 0;
    // Set when the plain entry serves the call: the callee takes its
    // arguments as its first stack slots, runs in mode 1 or 2 and is no
    // read off its this value (`leaf`), which the general entry tries.
    bool plain = false;
    // Set when a construct of the function, while it is a base
    // constructor, may run in place: its fields run as no code of their
    // own.
    bool constructs = false;
    // Set when the forwarding entry serves the call: the callee's code
    // begins by keeping its argument list's position in its first stack
    // slot and has no parameters, and it runs in mode 1 or 2. Its frame
    // then begins above its arguments, which stay on the caller's stack,
    // and its code past that beginning (see `forwarding_entry_length`).
    bool forwards = false;
    ExecutionContext context;
    // The bytes the callee's parameters take on its stack (for the
    // forwarding entry, the slot of its arguments' count).
    uint32_t parameter_bytes = 0;
    // The callee's code when it is one read off its this value.
    LeafRead leaf;
    // The root shape of the last object a construct of the function made
    // in place, for its prototype then.
    ConstructedRoot constructed;
    // Of the entry rather than of its memo: the function whose memo the
    // entry's last fill put out (0: none), which may be stale.
    uint32_t put_out = 0;
    // Of a displaced or spilled memo: the calls it has served since it was
    // put there (see `kDisplacedCallsBeforeTake`, `kSpilledCallsBeforeTake`).
    uint32_t displaced_calls = 0;
};
static_assert(sizeof(ScriptCallMemo) == 128);
inline constexpr uint32_t kScriptCallMemos = 4096;
// A table of the Vm's pools whose entries start as zero bytes, which read
// as default entries (each type that takes it says so): the pools are
// allocated zero-filled (`VmBufferPools::operator new`) and their
// constructor leaves such a table as it is, so that the pages of entries a
// program never writes stay untouched, and cost it no memory.
template <class T, size_t N>
struct ZeroFilledTable {
    alignas(T) unsigned char bytes[N * sizeof(T)];
    T* data() { return reinterpret_cast<T*>(bytes); }
    const T* data() const { return reinterpret_cast<const T*>(bytes); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    static constexpr size_t size() { return N; }
    T* begin() { return data(); }
    T* end() { return data() + N; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + N; }
};
// A memo of zero bytes names no function and holds under no epoch.
using ScriptCallMemoTable = ZeroFilledTable<ScriptCallMemo, kScriptCallMemos>;
static_assert(std::is_trivially_default_constructible_v<ScriptCallMemoTable>);
// The memos that a fill for another function put out of their entries:
// two functions whose calls alternate and whose indices share an entry
// would otherwise fill it in turn at every call. Displaced entry j keeps
// the memo last put out of an entry whose index is j modulo
// kDisplacedCallMemos (the functions of one entry share it), while the
// collection epoch is its own. A large library has such pairs in many
// entries at once: with 8 of them, most put each other's memos out.
inline constexpr uint32_t kDisplacedCallMemos = 16;
static_assert(kScriptCallMemos % kDisplacedCallMemos == 0);
// Calls that find their memo among the displaced ones go out of the loop,
// while the other function of the entry keeps its calls in line, however
// rarely it is called: the order of the two fills decides which. A
// displaced memo that has served kDisplacedCallsBeforeTake calls since it
// was put there (its `displaced_calls`) is taken back into its entry, and
// the memo there goes to the displaced ones: each of the two then takes
// its turn out of the loop for as many calls, so the more frequently
// called one runs in line for the longer part of the time.
inline constexpr uint32_t kDisplacedCallsBeforeTake = 64;
// Better still, the more frequent one keeps the entry: a displaced memo's
// take back is refused when its calls came more slowly (in the Agent's
// polls) than those of the memo in the entry did while that one was
// displaced, up to kDisplacedTakeRefusals times in a row (the rates may
// change; the next take back measures the entry's memo again). Displaced
// entry j keeps this clock for its memo.
inline constexpr uint32_t kDisplacedTakeRefusals = 8;
struct DisplacedCallClock {
    // The polls when the displaced memo was put there, or when its last
    // take back was refused.
    uint32_t since = 0;
    // The polls that the memo in the entry took for its last
    // kDisplacedCallsBeforeTake displaced calls (0: not known).
    uint32_t entry_period = 0;
    uint32_t refusals = 0;
};
// A program that calls more functions in turn than the entries hold keeps
// the memos its fills put out in a larger table, made once its fills have
// put out many memos that still held between two collections: a call then
// finds most memos there, where a fill would have made them again (the
// displaced ones are then unused). Spilled entry j keeps the
// memo last put out for a function whose index is j modulo
// kSpilledCallMemos. A memo taken back into its entry is copied and stays
// in the table, where the entry's copy (which a construct may have added
// to) goes back when it is put out. Programs whose functions fit never
// make it. A large library keeps thousands of functions at work at once:
// with 2,048 entries (256 KiB), more than a quarter of a compiler's fills
// were of memos that another function had put out of their spilled entry;
// 8,192 (1 MiB) keep most.
inline constexpr uint32_t kSpilledCallMemos = 8192;
// A call that finds its memo among the spilled ones runs from there, out
// of the loop; the kSpilledCallsBeforeTake-th call since the memo was
// spilled takes it into its entry. Two functions of one entry called in
// turn would otherwise trade the entry at every call, while a function
// called many times in a row takes its memo in after a few calls.
inline constexpr uint32_t kSpilledCallsBeforeTake = 8;
inline constexpr uint32_t kSpillsBeforeTable = 8192;
static_assert(kSpilledCallMemos % kScriptCallMemos == 0);
using SpilledCallMemos = std::array<ScriptCallMemo, kSpilledCallMemos>;
// The leaf form that a fill found for the code of the Executable
// `executable`, a function of its parameters, this mode and entry, while
// the collection epoch is `epoch` (the Executable keeps its handle and its
// code until then). A library that spills makes many closures of one code
// and calls each a few times: the fill of a closure finds its code's form
// here in place of walking the code again. Entry j keeps the form last
// found for an Executable whose handle is j modulo kLeafFormMemos; the
// table is made with the spilled memos.
struct LeafFormMemo {
    uint32_t epoch = 0;
    uint32_t executable = 0;
    uint16_t parameter_count = 0;
    uint8_t this_mode = 0;
    bool plain = false;
    bool constructs = false;
    LeafRead leaf;
};
inline constexpr uint32_t kLeafFormMemos = 8192;
using LeafFormMemos = std::array<LeafFormMemo, kLeafFormMemos>;

struct VmBufferPools {
    // Zero-filled memory, which the tables of zero bytes below take as
    // their entries.
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* pools, std::align_val_t alignment) noexcept;

    std::vector<std::vector<Reference>> references;
    std::vector<ExceptionHandlerStack> handlers;
    std::vector<std::pair<ValueStack, std::vector<VmIteratorRecord>>> stack_pairs;
    // The in-loop call frames: slot n is the frame of the n-th in-loop call
    // still running.
    std::vector<InlineCallFrame> frames;
    uint32_t frames_in_use = 0;
    ArgumentsShapeCache arguments_shapes;
    std::array<DisplacedCallClock, kDisplacedCallMemos> displaced_clocks;
    // The spilled memos (null until the fills have put out
    // kSpillsBeforeTable memos that held between two collections), and
    // until then that count since the collection `put_out_collections`.
    std::unique_ptr<SpilledCallMemos> spilled_calls;
    // Made with the spilled memos.
    std::unique_ptr<LeafFormMemos> leaf_forms;
    uint64_t put_out_collections = UINT64_MAX;
    uint32_t memos_put_out = 0;
    // The lookup caches of Symbol.hasInstance and "prototype" that
    // instanceof and constructs read, valid while the collection epoch is
    // `epoch` (see `function_key_caches`).
    struct FunctionKeyCaches {
        uint32_t epoch = 0;
        uint32_t has_instance = 0;
        uint32_t prototype = 0;
        // The way the last construct read a script function's "prototype":
        // functions share their backing objects' shapes, so one memo serves
        // them all.
        bytecode::PropertySiteMemo prototype_memo;
        // The way the last instanceof read a function's Symbol.hasInstance,
        // and the method it last found to be Function.prototype's own (empty
        // until then): a read that yields these bits needs no second look.
        bytecode::PropertySiteMemo has_instance_memo;
        Value default_has_instance = Value::empty();
        // The last backing-object shape found to inherit Symbol.hasInstance
        // as a method that cannot change (see `instanceof_memos`); 0: none.
        uint32_t fixed_has_instance_shape = 0;
    } function_key_caches;
    // What instanceof answered for one target function and the objects of
    // one shape on its left (`value_shape` 0: the primitives), while
    // `prototype_way` (the way to the own "prototype" of the target's
    // backing object) holds: under the memo epoch it was taken in (a
    // collection renumbers what the memo names, and every prototype change
    // of an object on a chain rewrites the lookup caches) and while that
    // object keeps the tree shape it had, which does not hold
    // Symbol.hasInstance but inherits it as the fixed method of its
    // prototype. The slot must still hold `prototype`. The walk took `steps`
    // poll units, which a hit charges too. A table by target and shape of
    // pairs of entries (the latest first), so that sites testing objects of
    // a few kinds against a few constructors each keep theirs.
    struct InstanceofMemo {
        Value target = Value::empty();
        Value prototype = Value::empty();
        bytecode::PropertySiteMemo prototype_way;
        uint32_t backing = 0;
        uint32_t value_shape = 0;
        uint32_t steps = 0;
        bool answer = false;
    };
    static constexpr uint32_t kInstanceofMemoBits = 6;
    // What the last construct of the forwarder `function` (0: none) found
    // of its code while the collection epoch is `epoch`: whether its body
    // past its forwarding entry only hands its arguments on to its
    // initializer (`hands_on`), with the sites of the initializer's read
    // and of "apply", and the way the initializer's read last answered for
    // the objects its constructs make. Its code is shared by every class a
    // class library makes, so that the site's own memo meets every class's
    // objects in turn; this one meets one class's. The way is about the
    // key and the receivers' shape only, and is validated as every memo
    // is. The forwarders of one entry share it. Made at the first such
    // construct: programs without them keep the pools' size.
    // `additions` are what the initializer's stores add to the objects
    // such a construct makes, as its stores' memos answered them while the
    // site memo epoch was `additions.epoch` (0: none): from the root shape
    // `from` to `to`, the k-th store into slot k of the root's storage
    // class, and the prototype `holder` (0: none) holding keys the stores
    // add past as plain data in the slots `holder_slots`. They hold while
    // that epoch does, but for what a holder's memo tests at each addition
    // (its shape, its slots holding values, the attributes of its
    // storage), which is tested at each construct they make. `executable`
    // is the initializer's code they were proven for, and `apply` the
    // builtin apply its read of "apply" answered.
    struct ForwardedAdditions {
        static constexpr uint32_t kMaxStores = 16;
        uint32_t epoch = 0;
        uint32_t initializer = 0;
        uint32_t executable = 0;
        Value apply = Value::empty();
        uint32_t from = 0;
        uint32_t to = 0;
        uint32_t holder = 0;
        uint32_t holder_shape = 0;
        ElementArray* holder_values = nullptr;
        uint8_t holder_shift = 0;
        uint8_t count = 0;
        uint8_t held = 0;
        // The proofs tried and failed under the epoch `tried_epoch`.
        uint8_t tries = 0;
        uint32_t tried_epoch = 0;
        uint16_t holder_slots[kMaxStores] = {};
    };
    struct ForwarderBody {
        uint32_t function = 0;
        uint32_t epoch = 0;
        uint16_t read_site = 0;
        uint16_t apply_site = 0;
        bool hands_on = false;
        bytecode::PropertySiteMemo initializer;
        ForwardedAdditions additions;
    };
    static constexpr uint32_t kForwarderBodyBits = 4;
    std::unique_ptr<std::array<ForwarderBody, size_t(1) << kForwarderBodyBits>> forwarder_bodies;
    // The entry of the forwarder `function`, by a multiplicative hash of
    // its index: the functions of a class library's classes are made at
    // steps of one stride, which the low bits would put in a few entries.
    ForwarderBody& forwarder_body(uint32_t function) const {
        return (*forwarder_bodies)[uint32_t(function * 0x9E3779B9u) >> (32 - kForwarderBodyBits)];
    }
    // What a run of CreateBinding instructions that declares more bindings
    // in its record than take an index made of the record: the run at
    // offset `at` (past its first instruction) of the code `handle` (0:
    // none), found while the collection epoch is `epoch` (its keys name
    // strings by heap position), ends at `end`, with the union of its flags
    // in `flags`; once `ready`, the length and room of the table it met
    // (`start`, `start_capacity`) and whether that had an index, the room
    // it left, and the bindings: for a table without an index all of them
    // with the index it left (null: none), for one with an index only those
    // it added. A later run there into a table of the same length and room
    // (and, without an index, the same first bindings) takes them whole
    // (`DeclarativeEnvironment::append_declared`): a library function whose
    // scope holds hundreds of names declares them at every call. A run
    // that may overwrite a binding (an immutable one) into an indexed table
    // is made one by one. A run is filled when it is taken. The table is
    // made once a run has passed twice (`declared_runs_seen`, a filter of
    // the runs passed), with 1 << kDeclaredRunMinBits entries, and made
    // large (1 << kDeclaredRunMaxBits) once kDeclaredRunConflicts takes
    // have put out a filled entry of the epoch: a library function may
    // declare its names in a hundred runs, which then put each other out.
    // Each run has two entries (`uses`: the runs an entry served, which
    // tells the one to take). Programs that run each such run once keep the
    // pools' size.
    struct DeclaredRun {
        uint32_t handle = 0;
        uint32_t at = 0;
        uint32_t epoch = 0;
        uint32_t end = 0;
        uint16_t flags = 0;
        bool ready = false;
        bool start_indexed = false;
        uint32_t uses = 0;
        uint32_t start = 0;
        size_t start_capacity = 0;
        size_t capacity = 0;
        std::vector<Binding> bindings;
        std::unique_ptr<BindingMap> index;
    };
    static constexpr uint32_t kDeclaredRunMinBits = 4;
    static constexpr uint32_t kDeclaredRunMaxBits = 10;
    static constexpr uint32_t kDeclaredRunConflicts = 32;
    std::vector<DeclaredRun> declared_runs;
    uint32_t declared_runs_shift = 32;  // 32 - log2 of the size
    uint32_t declared_run_conflicts = 0;
    std::array<uint64_t, 4> declared_runs_seen{};
    // The ways a property site's memo (`site`) held before its present one,
    // the latest first, for the key whose lookup cache is `cache` (0:
    // none), in the entry the memo names (`PropertySiteMemo::other_ways`):
    // a site that meets objects of a few shapes in turn finds the others
    // here on a miss (see `cached_ordinary_read_noting`). Sites take the
    // entries from 1 up in the order they first keep a way, and again from
    // 1 once all are taken (`other_ways_given` counts them); entry 0 is
    // never held. A way is about its key and the receivers' shape only, so
    // a memo that took another's place (its vector moved) may take them
    // too; each is validated as every memo is.
    static constexpr uint32_t kOtherWays = 3;
    struct OtherWays {
        const bytecode::PropertySiteMemo* site = nullptr;
        uint32_t cache = 0;
        std::array<bytecode::PropertySiteMemo, kOtherWays> ways;
    };
    static constexpr uint32_t kOtherWaysEntries = 256;
    static_assert(kOtherWaysEntries - 1 == decltype(bytecode::PropertySiteMemo::other_ways)(~0u));
    uint32_t other_ways_given = 0;
    // The ways that reads at sites of more shapes than their memo and other
    // ways hold found through the lookup caches, for any site: a table by
    // the key's cache and the receivers' shape, of the way (a memo) the
    // lookup noted for them. A way is validated as every memo is. The table
    // is made with 1 << kSharedWaysMinBits ways once such lookups are many,
    // and with 1 << kSharedWaysMaxBits once the ways that lookups put out
    // show that the sites' ways do not fit (`shared_way_to_fill`): a program
    // whose sites see few shapes does without it or keeps it small.
    struct SharedWay {
        uint32_t cache = 0;
        bytecode::PropertySiteMemo way;
    };
    static constexpr uint32_t kSharedWaysMinBits = 8;
    static constexpr uint32_t kSharedWaysMaxBits = 12;
    std::vector<SharedWay> shared_ways;
    uint32_t shared_ways_shift = 32;  // 32 - log2 of the size
    // The probes of the table since its last size (before it is made, the
    // lookups that would have filled it), and the ways its fills put out.
    uint32_t shared_ways_probes = 0;
    uint32_t shared_ways_conflicts = 0;
    // The shapes under which the objects without a backing object of the
    // kinds whose prototype is then the home realm's default one for the
    // kind (the builtin functions of that realm, the keyed collections,
    // RegExps, typed arrays, DataViews and ArrayBuffers) are cached, a slot
    // for each of those kinds (0: not yet known; the slots are
    // `kKindShapeSlots`): their prototypes' root shapes, valid while the
    // collection counter is `collections`, as shapes keep their numbers
    // until a collection.
    static constexpr uint32_t kKindShapes = 21;
    struct KindShapeMemo {
        uint64_t collections = UINT64_MAX;
        std::array<uint32_t, kKindShapes> shapes{};
    } kind_shapes;
    // The ordinary object that holds the named properties of realm
    // `realm`'s String.prototype (the wrapper's backing object), valid
    // while the collection counter is `collections`.
    struct StringHolderMemo {
        uint64_t collections = UINT64_MAX;
        uint32_t realm = 0;
        uint32_t holder = 0;
    } string_holder;

    // The tables whose entries start as zero bytes come last, so that the
    // fields above share the record's first pages. The call memos (see
    // `ScriptCallMemo`), the displaced ones, the instanceof memos (an entry
    // of zero bytes names no target) and the other ways (one of zero bytes
    // holds no site's ways).
    ScriptCallMemoTable script_calls;
    ZeroFilledTable<ScriptCallMemo, kDisplacedCallMemos> displaced_calls;
    ZeroFilledTable<InstanceofMemo, size_t(1) << kInstanceofMemoBits> instanceof_memos;
    ZeroFilledTable<OtherWays, kOtherWaysEntries> other_ways;
};

// Whether a collection became due: the loop runs it at its safepoints,
// and a call once its callee's frame is entered.
[[gnu::always_inline]] inline bool collection_due(const Agent& agent) {
    return agent.collect_garbage && agent.allocated_since_collection >= agent.collection_threshold;
}

// The loop's frame entry: saves the caller (`running`, with `vm.ip` after
// the call) in the next pool slot, moves the arguments, pushes the callee's
// context and switches `running` to the callee, whose code starts at 0.
void enter_inline_frame(Agent& agent, Vm& vm, RunningCode& running,
                        const InlineCallRequest& request);
// The loop's registers after a call or return switched the running code:
// the offset `ip`, the work bound `limit` and the fetch bound `bound` (0 in
// trace mode: the Agent's flag holds for a whole run), or nothing done.
// The loop gets them back by value, so that its own registers never have
// their addresses taken. Made by `switched_to` and `not_switched`, read by
// the accessors below.
//
// On 32-bit x86 a record comes back in memory, through a hidden pointer,
// and a call whose result does so is never made a jump: every hop of the
// call paths would then be a call and a copy. There the registers are one
// 64-bit word, which comes back in two registers: `ip` in the low half
// (kNotSwitched when nothing was done; no code is that long) and `limit`
// in the high half. The fetch bound follows from `limit` and the running
// code, and is worked out again where the word is read.
#if defined(__i386__)
enum class SwitchedRegisters : uint64_t {};
inline constexpr uint32_t kNotSwitched = UINT32_MAX;
[[gnu::always_inline]] inline SwitchedRegisters switched_to(uint32_t ip, uint32_t limit,
                                                            uint32_t /*bound*/) {
    return SwitchedRegisters(uint64_t(limit) << 32 | ip);
}
[[gnu::always_inline]] inline SwitchedRegisters not_switched() {
    return SwitchedRegisters(kNotSwitched);
}
[[gnu::always_inline]] inline bool is_switched(SwitchedRegisters s) {
    return uint32_t(uint64_t(s)) != kNotSwitched;
}
[[gnu::always_inline]] inline uint32_t switched_ip(SwitchedRegisters s) {
    return uint32_t(uint64_t(s));
}
[[gnu::always_inline]] inline uint32_t switched_limit(SwitchedRegisters s) {
    return uint32_t(uint64_t(s) >> 32);
}
// The fetch bound of the registers `s` of code `running`, in or out of
// trace mode (`trace`).
[[gnu::always_inline]] inline uint32_t switched_bound(SwitchedRegisters s, bool trace,
                                                      const RunningCode& running) {
    return trace ? 0 : std::min(switched_limit(s), running.length);
}
#else
struct SwitchedRegisters {
    uint32_t switched = 0;
    uint32_t ip = 0;
    uint32_t limit = 0;
    uint32_t bound = 0;
};
[[gnu::always_inline]] inline SwitchedRegisters switched_to(uint32_t ip, uint32_t limit,
                                                            uint32_t bound) {
    return SwitchedRegisters{1, ip, limit, bound};
}
[[gnu::always_inline]] inline SwitchedRegisters not_switched() {
    return SwitchedRegisters{};
}
[[gnu::always_inline]] inline bool is_switched(SwitchedRegisters s) {
    return s.switched;
}
[[gnu::always_inline]] inline uint32_t switched_ip(SwitchedRegisters s) {
    return s.ip;
}
[[gnu::always_inline]] inline uint32_t switched_limit(SwitchedRegisters s) {
    return s.limit;
}
[[gnu::always_inline]] inline uint32_t switched_bound(SwitchedRegisters s, bool,
                                                      const RunningCode&) {
    return s.bound;
}
#endif
// The form of the code `exe` of the function whose call memo is `memo`
// (its other fields filled): a form other than None only for a function
// that the plain entry would serve and that takes its this value from the
// call.
LeafRead leaf_read_of(const bytecode::Executable& exe, const ScriptCallMemo& memo);
// The longest code of the Evaluated form (its instructions' starts are
// kept as bits of a 64-bit word while it is checked), and the refusals
// after which its calls give it up until the memo is filled again.
inline constexpr uint32_t kMaxEvaluatedCodeLength = 64;
inline constexpr uint16_t kEvaluatedRefusalsBeforeGivingUp = 64;
// The Evaluated form's code calls, stores, or uses its this value.
inline constexpr uint16_t kEvaluatedCalls = 1;
inline constexpr uint16_t kEvaluatedStores = 2;
inline constexpr uint16_t kEvaluatedThis = 4;
// The Evaluated form of the code, when it has one (as `leaf_read_of`).
LeafRead leaf_evaluation_of(const bytecode::Executable& exe, const ScriptCallMemo& memo);
// The stack's height (above the parameters) and whether the result
// register holds a value where the instruction at `at` of that code
// begins, as every way into it agrees.
void evaluated_state_at(const bytecode::Executable& exe, const ScriptCallMemo& memo, uint32_t at,
                        uint32_t& height, bool& held);
// Where a frame entered part-way through its callee's code goes on (see
// `enter_plain_frame`): the offset, the bytes of the work bound the
// instructions before it used (a jump among them passed over some of the
// code), the parameters they replaced, by bit, with their values in
// `values`, and the `height` values they left on the stack above the
// parameters, at `stack`.
inline constexpr uint32_t kMaxReplacedParameters = 16;
struct FrameResume {
    uint32_t at = 0;
    uint32_t used = 0;
    uint32_t replaced = 0;
    const Value* values = nullptr;
    uint32_t height = 0;
    const Value* stack = nullptr;
};

// The code of `exe` as a Stores form when it is only stores of parameters
// into its this value, 1 to kMaxLeafStores of them, then the return of
// undefined (`StoreConstant, Return`); None otherwise. A store is
// `GetValueFromIndex p, PutThisPropertyWithCache` (kLeafStoreLength bytes,
// as the compiler makes `this.NAME = p;` of a plain function) with p one of
// its parameters, or the code of `this.NAME = (p ? p : K);` with K a
// constant (`JumpIfIndexNot p` past `GetValueFromIndex p, Jump` to
// `StoreConstant K`, then the put: kLeafChosenStoreLength bytes). Between
// them may stand up to kMaxLeafStores replacements `if (!p) p = K;`
// (`JumpIfIndexTrue p` past `StoreConstant K, PutValueToIndex p`:
// kLeafReplacementLength bytes) of parameters below
// kMaxReplacedParameters. The memo's other fields are filled. A taken
// jump uses none of the work bound for the code it passes over, so each
// piece uses the bytes its path runs.
inline constexpr uint32_t kLeafStoreLength = 8;
inline constexpr uint32_t kLeafPutLength = 5;
inline constexpr uint32_t kLeafChosenStoreLength = 25;
inline constexpr uint32_t kLeafChosenConstantAt = 17;
inline constexpr uint32_t kLeafChosenStoreUsedTruthy = 22;
inline constexpr uint32_t kLeafChosenStoreUsedFalsy = 17;
inline constexpr uint32_t kLeafReplacementLength = 15;
inline constexpr uint32_t kLeafReplacementUsedTruthy = 9;
inline constexpr uint32_t kLeafStoresEndLength = 4;
inline constexpr uint32_t kMaxLeafStores = 16;
static_assert(VmBufferPools::ForwardedAdditions::kMaxStores == kMaxLeafStores);
LeafRead leaf_stores_of(const bytecode::Executable& exe, const ScriptCallMemo& memo);
// The opcode the code of `exe` begins with, 0xFF (no instruction's) when
// it has none. Most functions a memo is filled for begin as no leaf form
// does: the fill asks the analyses above only for those that may.
[[gnu::always_inline]] inline uint8_t leading_opcode(const bytecode::Executable& exe) {
    return exe.instructions && !exe.instructions->empty() && exe.code_length() != 0
               ? (*exe.instructions)[0]
               : uint8_t(0xFF);
}
// Whether code beginning with `first` may be one of the forms of
// `leaf_read_of` (a read off the this value first) or of `leaf_stores_of`
// (a parameter's read or test first).
[[gnu::always_inline]] inline bool may_begin_leaf_read(uint8_t first) {
    return first == uint8_t(bytecode::Instruction::GetThisPropertyWithCache);
}
[[gnu::always_inline]] inline bool may_begin_leaf_stores(uint8_t first) {
    return first == uint8_t(bytecode::Instruction::GetValueFromIndex) ||
           first == uint8_t(bytecode::Instruction::JumpIfIndexNot) ||
           first == uint8_t(bytecode::Instruction::JumpIfIndexTrue);
}
// The entry of a call instruction at `ip` (3 bytes) whose memo `memo` holds
// but does not serve the plain entry: the arguments as a list, a function
// environment of its own, a pool without a free slot, a callee buffer
// without room for the parameters, or a callee whose code is one read off
// its this value. Its frame is entered as `call_in_place` enters one.
SwitchedRegisters enter_call_from_memo(Agent& agent, Vm& vm, RunningCode& running,
                                       const ScriptCallMemo& memo, uint32_t ip, uint32_t limit);
// The loop's common call and return, which switch the loop's registers
// (`ip` and `limit` in, the three of the code that runs next out) with
// the budget left before the switch.
// A call instruction at `ip` (3 bytes; its callee, the script function
// `function`, below its arguments): when `script_call_request` lets the
// callee run in place, its frame is entered and a collection that became
// due runs; nothing is done otherwise.
KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters call_in_place(Agent& agent, Vm& vm,
                                                             RunningCode& running, uint32_t ip,
                                                             uint32_t limit, uint32_t function);
// ArgumentsOfForwardingCall at `ip` with its operands `slot` and `call`,
// ahead of the Load and the call it stands for: when it would hand the
// running call's argument list to the builtin apply of a script function
// whose memo lets it run in place, the stack becomes that function's call
// with the list's values and its frame is entered as a direct call's is,
// to return past the call; nothing is done otherwise.
KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters forwarding_call_in_place(Agent& agent, Vm& vm,
                                                                        RunningCode& running,
                                                                        uint16_t slot,
                                                                        uint16_t call, uint32_t ip,
                                                                        uint32_t limit);
// A construct instruction at `ip` (3 bytes) of the script function
// `function`, which lies below its arguments: when the function's memo
// lets a base constructor run in place and its "prototype" is read without
// script, the this object is made and waits below the callee's frame (of
// kind Construct) on the caller's stack, and the frame is entered as a
// call of the memo's function is; nothing is done otherwise.
KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters construct_in_place(Agent& agent, Vm& vm,
                                                                  RunningCode& running,
                                                                  uint32_t function, uint32_t ip,
                                                                  uint32_t limit);
// The same for a function whose memo holds with the Stores form and lets
// its constructs run in place (`construct_route` answers ByStores): the
// construct is made whole when the code's kept additions answer it, and
// goes as `construct_in_place` otherwise.
KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters construct_by_stores_in_place(
    Agent& agent, Vm& vm, RunningCode& running, uint32_t function, uint32_t ip, uint32_t limit);
// The same for a forwarding function whose memo holds: a construct that it
// would hand on to an initializer of a stores form is made whole when the
// additions its forwarder body keeps answer it, and goes as
// `construct_in_place` otherwise.
KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters forwarded_construct_in_place(
    Agent& agent, Vm& vm, RunningCode& running, uint32_t function, uint32_t ip, uint32_t limit);
// Ends the innermost in-loop frame and restores its caller into `vm` and
// `running`; with `deliver`, the callee's completion in the result register
// is applied by the frame's kind, else nothing is delivered (the this
// object made for a base constructor is dropped). An error of the
// completion (a derived constructor's result, the this binding after
// super(...), field initializers) belongs to the restored caller.
JsResult<> pop_call_frame(Agent& agent, Vm& vm, RunningCode& running, bool deliver);
// A return (`ip` past it) from a plain call, whose completion stays in
// the result register as it is, a setter call, whose completion is
// dropped, or a base constructor's construct, whose result is the object
// made before the entry unless the completion is an object: the caller is
// restored to go on after its call; nothing is done when the innermost
// frame is of another kind.
SwitchedRegisters return_in_place(Agent& agent, Vm& vm, RunningCode& running, uint32_t ip,
                                  uint32_t limit);

// The pieces of a frame entry and end that calls and generator steps
// share. `take_frame_slot` answers the next free slot of the pool (grown by
// one when all are in use); `save_caller` records the caller's return
// offset (`vm.ip`), code and root heights in it and counts the frame;
// `switch_to_code` roots the Executable the frame runs and makes it the
// running code.
InlineCallFrame& take_frame_slot(Agent& agent);
void save_caller(Agent& agent, Vm& vm, RunningCode& running, InlineCallFrame& slot,
                 InlineFrameKind kind);
void switch_to_code(Agent& agent, Vm& vm, RunningCode& running, uint32_t executable);

// What the end of an in-loop frame hands to the completion of its kind.
struct EndedFrame {
    InlineFrameKind kind = InlineFrameKind::Call;
    Value created = Value::empty();  // the this object made before a base constructor's entry
    uint32_t function_environment = 0;
    uint32_t generator = 0;
    SuspendedVm generator_state;
    uint32_t step_target = 0;
    bool reference_pushed = false;
};
// Pops the innermost frame's context and restores its caller into `vm`
// and `running` (stacks, heights, handler base, return offset, code, root
// lists); nothing is delivered.
EndedFrame end_inline_frame(Agent& agent, Vm& vm, RunningCode& running);

// Generator steps in the loop (vm_generator_frames.cpp). The generator
// (1-based) when the top entry of the iterator stack may be stepped by
// resuming its generator in this loop: a GenericIterator over a Generator
// whose next is the running realm's own %GeneratorPrototype%.next, the
// generator suspended, at most 3500 execution contexts; else 0.
uint32_t generator_step_eligible(const std::vector<VmIteratorRecord>& iterator_stack, Agent& agent);
// Opens a frame of kind GeneratorStep: the caller (`vm.ip` after the step)
// waits in a pool slot, the generator's saved stacks become the Vm's above
// the caller's entries, its context is pushed and its code runs from its
// saved offset with undefined in the result register. `target` is the
// step's jump target for a finished generator.
void enter_generator_frame(Agent& agent, Vm& vm, RunningCode& running, uint32_t generator,
                           uint32_t target);
// Whether the innermost in-loop frame is a generator step.
bool in_generator_step_frame(Agent& agent);
// A yield of the innermost generator step frame (`vm.ip` after the yield):
// the generator's stacks and context go back into its record, it is
// suspended again, and the caller continues after its step with the
// reference register it had. Answers the step's jump target.
uint32_t yield_from_generator_frame(Agent& agent, Vm& vm, RunningCode& running);
// The end of a generator step frame by a return (`delivered`: the caller
// jumps to the step's target with an empty result register) or by an
// error that leaves the generator (no jump; the caller's iterator entry is
// finished, as a failed step finishes it). The generator is completed.
void complete_generator_frame(Agent& agent, Vm& vm, EndedFrame& ended, bool delivered);
// The inner result a delegating yield hands to the stepping caller, read as
// a step reads an iterator result (the Vm parked): the value, or none when
// done. A failed read finishes the caller's iterator entry.
JsResult<std::optional<Value>> delegated_step_result(Agent& agent, Vm& vm, Value result);

// The this value a call takes from the reference that named its callee:
// undefined without one, the base of a property reference, the this of a
// super reference, the binding object of a with environment.
Value call_this_of_reference(Agent& agent, const std::optional<Reference>& reference);
Value call_this_of_reference(Agent& agent, const Reference* reference);
// The same, with the common answers in line.
[[gnu::always_inline]] inline Value call_this_value(Agent& agent, const Reference* reference) {
    if (!reference || reference->is_none()) return Value::undefined();
    switch (reference->plain_kind()) {
        case ReferenceKind::Property:
        case ReferenceKind::PropertyExpression:
            return reference->base;
        case ReferenceKind::Variable:
            if (reference->environment.kind != EnvironmentKind::Object) return Value::undefined();
            break;
        default:
            break;
    }
    return call_this_of_reference(agent, reference);
}

// The call, construct and new.target instructions out of line.
JsResult<> execute_call_instruction(Agent& agent, Vm& vm, ColdInstruction instruction);
// A call written `eval(...)`: PerformEval when the callee is the realm's
// %eval%, else an ordinary call.
JsResult<> execute_direct_eval_call(Agent& agent, Vm& vm, uint16_t count);
// The in and instanceof operators out of line.
bool is_property_operator(uint8_t opcode);
JsResult<> execute_property_operator(Agent& agent, Vm& vm, ColdInstruction instruction);
// A script, builtin or default-constructor function's "prototype" as its
// lookup cache reads it from the function's named properties; false on a
// miss, and for a function without named properties yet.
bool cached_function_prototype(Agent& agent, Value function, Value& out);
// `value instanceof target` answered without a call or script: when the
// target (through up to four bound functions) is a function whose
// Symbol.hasInstance the caches read as Function.prototype's own, whose
// "prototype" the caches read as an object, and whose chain walk meets no
// Proxy. False leaves the full operator to run; nothing observable has
// happened then.
bool instanceof_without_call(Agent& agent, Value value, Value target, bool& answer);
// The same for the instruction's operands (the left one on the stack, the
// right one in the result register), which the instruction's hot executor
// tries before the full operator: on success they are consumed and the
// answer is in the result register.
bool instanceof_of_operands_without_call(Agent& agent, Vm& vm);
// import() and import.meta.
bool is_module_instruction(uint8_t opcode);
JsResult<> execute_module_instruction(Agent& agent, Vm& vm, ColdInstruction instruction);
// The array-literal instructions.
KORVA_ARGUMENTS_IN_REGISTERS JsResult<> execute_array_literal_instruction(
    Agent& agent, Vm& vm, ColdInstruction instruction);

VmBufferPools& make_vm_pools(Agent& agent);
inline VmBufferPools& vm_pools(Agent& agent) {
    if (!agent.vm_buffer_pools) [[unlikely]]
        return make_vm_pools(agent);
    return *agent.vm_buffer_pools;
}
// How the loop makes a construct of the script function `function` by its
// call memo: not in place when the memo holds and lets no construct of it
// enter in place (`construct_in_place` would do nothing, and the loop
// takes the request path at once), by `construct_by_stores_in_place` when
// it holds with the Stores form, by `forwarded_construct_in_place` when it
// holds for a forwarding function, by `construct_in_place` otherwise.
enum class ConstructRoute : uint8_t { Refused, ByStores, ByForwarder, ByMemo };
inline ConstructRoute construct_route(Agent& agent, uint32_t function) {
    const ScriptCallMemo& memo = vm_pools(agent).script_calls[function % kScriptCallMemos];
    if (memo.function != function || memo.epoch != agent.collection_epoch)
        return ConstructRoute::ByMemo;
    if (!memo.constructs) return ConstructRoute::Refused;
    if (memo.leaf.form == LeafForm::Stores) return ConstructRoute::ByStores;
    return memo.forwards ? ConstructRoute::ByForwarder : ConstructRoute::ByMemo;
}
// Whether `callee` is the builtin Function.prototype.apply.
[[gnu::always_inline]] inline bool is_builtin_apply(const Agent& agent, Value callee) {
    return callee.tag() == Tag::BuiltinFunction &&
           agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{callee.heap_index()}]
                   .known_builtin_id == kKnownFunctionApply;
}
inline std::vector<ExceptionHandlerStack>& pools_of(Agent& agent) {
    return vm_pools(agent).handlers;
}
// The lookup caches of Symbol.hasInstance and "prototype", fetched again
// after each collection.
VmBufferPools::FunctionKeyCaches& refresh_function_key_caches(Agent& agent);
inline VmBufferPools::FunctionKeyCaches& function_key_caches(Agent& agent) {
    VmBufferPools::FunctionKeyCaches& caches = vm_pools(agent).function_key_caches;
    if (caches.epoch != agent.collection_epoch) [[unlikely]]
        return refresh_function_key_caches(agent);
    return caches;
}

// `ip` and `limit` arithmetic: overflow is a broken invariant.
inline uint32_t checked_offset(uint32_t a, uint32_t b) {
    uint32_t r;
    if (__builtin_add_overflow(a, b, &r)) panic("interpreter: instruction offset overflow");
    return r;
}
// The budget left between `ip` and `limit`, at least 0: what a switch of
// the running code carries over.
[[gnu::always_inline]] inline uint32_t budget_left(uint32_t ip, uint32_t limit) {
    return limit > ip ? limit - ip : 0;
}

// The budget left between `ip` and `limit`: limit - ip - 8, at least 0.
inline uint32_t remaining_budget_of(uint32_t ip, uint32_t limit) {
    uint64_t used = uint64_t(ip) + 8;
    return limit > used ? uint32_t(limit - used) : 0;
}

// The Executable a rooted handle names.
[[gnu::always_inline]] inline const bytecode::Executable& executable_at(const Agent& agent,
                                                                        uint32_t handle) {
    if (handle == 0 || !holds_position(agent.executables, handle - 1))
        panic("interpreter: the rooted handle does not hold an Executable");
    return agent.executables[handle - 1];
}

// The request of an in-loop frame of `kind` for the compiled script
// function `function` whose record is `f`; the call opcode `selector`
// gives its this value.
[[gnu::always_inline]] inline std::optional<InlineCallRequest> call_request_for(
    const Agent& agent, const ECMAScriptFunctionRecord& f, uint32_t function,
    uint16_t argument_count, InlineFrameKind kind, uint8_t selector) {
    const bytecode::Executable& exe = executable_at(agent, f.executable);
    // Filled where the caller keeps it: a copy made after these narrow
    // stores would wait on each of them.
    std::optional<InlineCallRequest> answer(std::in_place);
    InlineCallRequest& request = *answer;
    request.parameter_flag = exe.direct_argument_count ? 1 : 0;
    request.parameter_count = exe.direct_argument_count.value_or(0);
    request.function = function;
    request.executable = f.executable;
    request.environment_mode = exe.executable_byte;
    request.kind = kind;
    request.argument_count = argument_count;
    request.selector = selector;
    return answer;
}

// Reads the code and tables of `running.handle` into `running`, as of the
// Agent's present collection count.
[[gnu::always_inline]] inline void load_running_code(Agent& agent, RunningCode& running) {
    executable_at(agent, running.handle);  // checks the handle
    bytecode::Executable& exe = agent.executables[running.handle - 1];
    if (!exe.instructions) [[unlikely]]
        panic("interpreter: the running Executable was freed");
    const std::vector<uint8_t>& instructions = *exe.instructions;
    const bytecode::ExecutableCode* block = exe.code.get();
    running.code = instructions.data();
    running.length = std::min<uint32_t>(exe.instruction_length, uint32_t(instructions.size()));
    uint32_t cache_count = 0;
    if (block) {
        running.constants = block->constants.data();
        running.constant_count = uint32_t(block->constants.size());
        running.caches = block->caches.data();
        cache_count = uint32_t(block->caches.size());
    } else {
        running.constants = nullptr;
        running.constant_count = 0;
        running.caches = nullptr;
    }
    running.cache_count = cache_count;
    if (exe.property_site_memos.size() != cache_count) [[unlikely]]
        exe.property_site_memos.assign(cache_count, bytecode::PropertySiteMemo{});
    running.site_memos = exe.property_site_memos.data();
    running.binding_sites = exe.binding_site_caches.data();
    running.binding_site_count = uint32_t(exe.binding_site_caches.size());
    running.seen_collections = agent.loaded_code_stamp_to_take();
}

// The same through the Executable's memo, which the first read after each
// collection fills: a call of a function whose code another call read
// since the last collection copies it as it is.
[[gnu::always_inline]] inline void load_memoised_code(Agent& agent, bytecode::Executable& code,
                                                      RunningCode& running) {
    bytecode::LoadedCodeMemo& memo = code.loaded;
    if (memo.code.seen_collections == agent.loaded_code_stamp()) [[likely]] {
        copy_by_moves<bytecode::LoadedCode>(running, memo.code);
        return;
    }
    load_running_code(agent, running);
    copy_by_moves<bytecode::LoadedCode>(memo.code, running);
}
// The same, `running.handle` naming the Executable.
[[gnu::always_inline]] inline void load_memoised_code(Agent& agent, RunningCode& running) {
    executable_at(agent, running.handle);  // checks the handle
    load_memoised_code(agent, agent.executables[running.handle - 1], running);
}

// `script_call_request` for a function whose body waits for its first
// call: compiles it, so that the first call runs in place as every later
// one does.
std::optional<InlineCallRequest> first_call_request(Agent& agent, uint32_t function,
                                                    uint16_t argument_count, uint8_t selector,
                                                    const ECMAScriptFunctionRecord** record);

// The request of an in-loop call of the script function `function` when
// it may run in place (plain body, no class constructor, compiled, at most
// 3500 execution contexts); empty otherwise. `Vm::prepare_script_call` is
// this, out of line.
// A caller that goes on to enter the frame may take the function's record
// (`record`) as this read it.
[[gnu::always_inline]] inline std::optional<InlineCallRequest> script_call_request(
    Agent& agent, uint32_t function, uint16_t argument_count, uint8_t selector,
    const ECMAScriptFunctionRecord** record = nullptr) {
    const ECMAScriptFunctionRecord& f =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}];
    switch (f.body_kind) {
        case 1:
        case 2:
        case 3:
        case 6:
            return std::nullopt;  // generator and async bodies
        default:
            break;
    }
    if (f.constructor_status > 1) return std::nullopt;
    if (f.executable == 0) [[unlikely]]
        return first_call_request(agent, function, argument_count, selector, record);
    if (agent.execution_context_stack.size() > kMaxExecutionContexts) return std::nullopt;
    if (record) *record = &f;
    return call_request_for(agent, f, function, argument_count, InlineFrameKind::Call, selector);
}

// Whether the instruction's slow path is `execute_hot_instruction`.
bool is_hot_instruction(uint8_t opcode);

}  // namespace korva
