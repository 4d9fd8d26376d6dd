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

// A generator's or async generator's suspended start: a copy of the
// callee's context and its machine.
struct GeneratorRecord {
    uint32_t backing_object = 0;
    std::optional<ExecutionContext> context;
    SuspendedVm vm;
    uint32_t state = 0;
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
