#pragma once
// The heap records of generator and async generator objects.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/interpreter/execution_result.h"

namespace korva {

// The states of a generator (the record's `state`).
enum class GeneratorState : uint32_t { SuspendedStart = 0, SuspendedYield = 1, Executing = 2, Completed = 3 };

// A generator: while suspended (at its start or at a yield) it holds the
// context to push and the frame to resume; while it runs both are taken out,
// and a completed generator holds neither. `executable` is its body's code.
struct GeneratorRecord {
    uint32_t backing_object = 0;
    std::optional<ExecutionContext> context;
    SuspendedVm vm;
    uint32_t state = uint32_t(GeneratorState::SuspendedStart);
    uint32_t executable = 0;
};
struct AsyncGeneratorRecord {
    uint32_t backing_object = 0;
    std::optional<ExecutionContext> context;
    SuspendedVm vm;
    std::vector<uint32_t> queue;
};
inline constexpr uint32_t kGeneratorRecordBytes = 132;
inline constexpr uint32_t kAsyncGeneratorRecordBytes = 144;
struct GeneratorKind { static constexpr std::string_view name = "Generator"; };
struct AsyncGeneratorKind { static constexpr std::string_view name = "AsyncGenerator"; };

struct GeneratorVectors {
    HeapVector<GeneratorKind, GeneratorRecord> generators;
    HeapVector<AsyncGeneratorKind, AsyncGeneratorRecord> async_generators;
};

}  // namespace korva
