#pragma once
// The heap records of generator and async generator objects.
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/interpreter/execution_result.h"

namespace korva {

// The states of a generator (the record's `state`).
enum class GeneratorState : uint32_t {
    SuspendedStart = 0,
    SuspendedYield = 1,
    Executing = 2,
    Completed = 3
};

// A generator: while suspended (at its start or at a yield) it holds the
// context to push and the frame to resume; while it runs both are taken out,
// and a completed generator holds neither. `executable` is its body's code.
struct GeneratorRecord {
    uint32_t backing_object = 0;
    std::optional<ExecutionContext> context;
    SuspendedVm vm;
    uint32_t state = uint32_t(GeneratorState::SuspendedStart);
    uint32_t executable = 0;
    uint32_t realm = 0;  // where it was made: its default prototype's realm
};
// The states of an async generator (the record's `state`). A finishing
// generator drains its queue; a return request waits there while its value
// is awaited.
enum class AsyncGeneratorState : uint8_t {
    SuspendedStart = 0,
    SuspendedYield = 1,
    Executing = 2,
    ExecutingAwait = 3,
    DrainingQueue = 4,
    Completed = 5,
};
enum class AsyncGeneratorCompletion : uint32_t { Normal = 0, Throw = 1, Return = 2 };

// One call of next, throw or return waiting for the body: its argument and
// the promise the call answered.
struct AsyncGeneratorRequest {
    AsyncGeneratorCompletion completion = AsyncGeneratorCompletion::Normal;
    Value value = Value::undefined();
    uint32_t promise = 0;
    uint8_t honours_resolved_mark = 1;
};

// An async generator: its state, the requests in call order, and while
// suspended (at its start, at a yield or at an await) the context to push and
// the frame to resume. `realm` is its function's, where the jobs that
// drain its queue make their result objects.
struct AsyncGeneratorRecord {
    uint32_t backing_object = 0;
    std::optional<ExecutionContext> context;
    SuspendedVm vm;
    std::deque<AsyncGeneratorRequest> queue;
    uint8_t state = uint8_t(AsyncGeneratorState::SuspendedStart);
    uint8_t await_marker = 0;
    uint32_t executable = 0;
    uint32_t realm = 0;
};
inline constexpr uint32_t kGeneratorRecordBytes = 132;
inline constexpr uint32_t kAsyncGeneratorRecordBytes = 144;
struct GeneratorKind {
    static constexpr std::string_view name = "Generator";
};
struct AsyncGeneratorKind {
    static constexpr std::string_view name = "AsyncGenerator";
};

struct GeneratorVectors {
    HeapVector<GeneratorKind, GeneratorRecord> generators;
    HeapVector<AsyncGeneratorKind, AsyncGeneratorRecord> async_generators;
};

}  // namespace korva
