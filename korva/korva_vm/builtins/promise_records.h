#pragma once
// The heap records of promises, their reactions and the suspended async
// functions that await them.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/interpreter/execution_result.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// A reaction handler: kind 0 a function (`function`; empty: the value or
// reason passes through), kind 1 an await reaction (`index`), kinds 2..9 the
// engine's internal handlers: 2 an async generator (`index`), 3 the
// async-from-sync continuation (`function` the done Boolean, `index` the
// realm the result object is made in), 4 the async-from-sync close on
// rejection (`function` the synchronous iterator, `index` the realm its
// return() runs in), 9 the pass-through of a
// missing handler, 8 a combinator's element (`function` an Integer of the
// element's position and its combinator's realm, `index` the group's
// holder). Jobs of an async generator (kind 2) enter the generator's realm,
// those of an element (kind 8) the combinator's, those of the module kinds
// (5..7) the realm of the module they go on with; kinds 3, 4 and 9 enter no
// realm. Settling a reaction's derived promise enters the capability's realm.
//
// A combinator's group is held by a reaction record that no promise lists
// (kinds 10..12: all, allSettled, any): its capability is the result
// promise, `function` the values Array and `index` the count of elements
// not settled yet, plus one while the combinator still iterates.
struct PromiseReactionHandler {
    uint8_t kind = 0;
    Value function = Value::empty();
    uint32_t index = 0;

    static PromiseReactionHandler of_function(Value f) { return {0, f, 0}; }
    static PromiseReactionHandler of_await(uint32_t await_reaction) {
        return {1, Value::empty(), await_reaction};
    }
};
inline constexpr uint8_t kHandlerFunction = 0;
inline constexpr uint8_t kHandlerAwait = 1;
inline constexpr uint8_t kHandlerAsyncGenerator = 2;
inline constexpr uint8_t kHandlerAsyncFromSyncContinuation = 3;
inline constexpr uint8_t kHandlerAsyncFromSyncClose = 4;
// The module code's (script/module.h): an async module body settled; a
// dynamic import's loading, or its evaluation, settled. `index` names the
// module or the import's state, neither of them a collected heap item.
inline constexpr uint8_t kHandlerAsyncModule = 5;
inline constexpr uint8_t kHandlerDynamicImportLoaded = 6;
inline constexpr uint8_t kHandlerDynamicImportEvaluated = 7;
inline constexpr uint8_t kHandlerPromiseGroupElement = 8;
// The position and realm of an element handler, packed into one Integer.
inline constexpr uint32_t kGroupElementRealmLimit = 1u << 21;
inline Value group_element_payload(uint32_t position, uint32_t realm) {
    return Value::integer(int64_t(uint64_t(realm) << 32 | position));
}
inline uint32_t group_element_position(Value payload) {
    return uint32_t(uint64_t(payload.signed_payload()));
}
inline uint32_t group_element_realm(Value payload) {
    return uint32_t(uint64_t(payload.signed_payload()) >> 32);
}
inline constexpr uint8_t kHandlerEmpty = 9;
inline constexpr uint8_t kHandlerPromiseGroupAll = 10;
inline constexpr uint8_t kHandlerPromiseGroupAllSettled = 11;
inline constexpr uint8_t kHandlerPromiseGroupAny = 12;

// The derived promise a reaction settles. Settling it stands for a call of
// its resolving function, which runs in the realm the promise was made in
// (`realm`, 0: none recorded; the job's own context then serves).
struct PromiseCapabilityRecord {
    uint32_t promise = 0;
    bool must_be_unresolved = false;
    uint32_t realm = 0;
};

enum class PromiseReactionType : uint8_t { Fulfill = 0, Reject = 1 };

struct PromiseReactionRecord {
    std::optional<PromiseCapabilityRecord> capability;
    PromiseReactionHandler handler;
    PromiseReactionType type = PromiseReactionType::Fulfill;
};

// Empty, one reaction held inline, or several in registration order.
struct ReactionList {
    uint32_t one = 0;
    std::vector<uint32_t> many;

    bool empty() const { return one == 0 && many.empty(); }
    void append(uint32_t reaction);
    std::vector<uint32_t> to_vector() const;
};

enum class PromiseState : uint8_t { Pending = 0, Fulfilled = 1, Rejected = 2 };

struct PromiseRecord {
    PromiseState state = PromiseState::Pending;
    ReactionList fulfill_reactions;
    ReactionList reject_reactions;
    bool already_resolved = false;
    bool is_handled = false;
    Value result = Value::empty();  // fulfilled value or rejection reason
    uint32_t backing_object = 0;
};

// A suspended async function waiting for a promise: its machine, a copy of
// its context, the function and the promise the function answers.
struct AwaitReactionRecord {
    SuspendedVm vm;
    std::optional<ExecutionContext> context;
    Value async_function = Value::empty();
    uint32_t promise = 0;
};
inline constexpr uint32_t kAwaitReactionBytes = 132;

struct PromiseKind {
    static constexpr std::string_view name = "Promise";
};
struct PromiseReactionKind {
    static constexpr std::string_view name = "PromiseReaction";
};
struct AwaitReactionKind {
    static constexpr std::string_view name = "AwaitReaction";
};

struct PromiseVectors {
    HeapVector<PromiseKind, PromiseRecord> promises;
    HeapVector<PromiseReactionKind, PromiseReactionRecord> reactions;
    HeapVector<AwaitReactionKind, AwaitReactionRecord> await_reactions;
};

}  // namespace korva
