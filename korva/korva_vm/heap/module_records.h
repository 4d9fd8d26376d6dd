#pragma once
// Module records as the module namespace objects read them: the requests a
// module made and the modules loaded for them, its export entries, its
// environment once linked and its namespace once made. The module code
// (loading, linking, evaluation) fills them. Module records are 0-based.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// A requested module: its specifier and attribute pairs (strings).
struct ModuleRequestRecord {
    Value specifier = Value::empty_string();
    std::vector<std::pair<Value, Value>> attributes;
};
struct ModuleRequestKind { static constexpr std::string_view name = "ModuleRequest"; };

struct LocalExportEntry {
    Value export_name;
    Value local_name;
};
// `import_name` empty: the whole module (export * as name).
struct IndirectExportEntry {
    Value export_name;
    Value import_name = Value::empty();
    uint32_t request = 0;
};

struct SourceTextModuleRecord {
    uint32_t environment = 0;       // ModuleEnvironment index, 0 until linked
    uint32_t namespace_object = 0;  // module namespace index, 0 until made
    // (request, 0-based module) for every request once loaded.
    std::vector<std::pair<uint32_t, uint32_t>> loaded_modules;
    std::vector<LocalExportEntry> local_exports;
    std::vector<IndirectExportEntry> indirect_exports;
    std::vector<uint32_t> star_exports;  // requests
};

struct ModuleVectors {
    std::vector<SourceTextModuleRecord> modules;
    HeapVector<ModuleRequestKind, ModuleRequestRecord> requests;
};

}  // namespace korva
