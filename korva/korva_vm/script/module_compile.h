#pragma once
// Module compilation: parses a module text, compiles its function
// declarations and its body, and stores the module's requests, import and
// export entries and declarations in a new record (status New). It runs
// no module code.
#include <cstdint>
#include <expected>
#include <vector>

#include "korva/js_diagnostics/diagnostic.h"
#include "korva/korva_vm/compiler/compile_services.h"
#include "korva/korva_vm/heap/module_records.h"

namespace korva {

struct Agent;

struct ModuleOptions {
    uint32_t realm = 0;
    ModuleHostDefined host_defined;
    // The object model's services for the compiler.
    const bytecode::CompileServices* services = nullptr;
};

// The new module's handle, or the diagnostics of the parse, the checks or
// the first capacity error of the compilation.
std::expected<uint32_t, std::vector<JsDiagnostic>> compile_module(Agent& agent, Value source,
                                                                  const ModuleOptions& options);

}  // namespace korva
