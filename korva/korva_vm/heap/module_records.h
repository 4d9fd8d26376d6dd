#pragma once
// Module records: one per compiled module text, with the requests it made,
// its import and export entries and declarations (fixed when it is
// compiled), and the state that loading, linking and evaluation move it
// through. Module records are 0-based and never collected: the collector
// traces and rewrites what they hold. The module code is in script/.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// A requested module: its specifier, its attribute pairs (strings, sorted
// by key when the request is made) and the hash of both, computed once.
struct ModuleRequestRecord {
    Value specifier = Value::empty_string();
    std::vector<std::pair<Value, Value>> attributes;
    uint64_t hash = 0;
};
struct ModuleRequestKind {
    static constexpr std::string_view name = "ModuleRequest";
};

// `import_name` empty: the namespace object (import * as name).
struct ModuleImportEntry {
    Value local_name;
    Value import_name = Value::empty();
    uint32_t request = 0;
};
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

// A lexically scoped declaration of the module body; a function
// declaration carries its own name and its compiled template.
struct ModuleLexicalDeclaration {
    std::string bound_name;
    bool is_constant = false;
    bool has_function = false;
    std::string function_name;
    bytecode::FunctionExpressionRecord function;
};

enum class CyclicModuleRecordStatus : uint8_t {
    New = 0,
    Unlinked = 1,
    Linking = 2,
    Linked = 3,
    Evaluating = 4,
    EvaluatingAsync = 5,
    Evaluated = 6,
};

// `async_evaluation_order` once the module's asynchronous run finished.
inline constexpr uint32_t kAsyncEvaluationDone = UINT32_MAX;

// The embedding's own value kept with a module (never read by the engine).
using ModuleHostDefined = std::shared_ptr<void>;

struct SourceTextModuleRecord {
    uint32_t realm = 0;
    uint32_t environment = 0;       // ModuleEnvironment index, 0 until linked
    uint32_t namespace_object = 0;  // module namespace index, 0 until made
    ModuleHostDefined host_defined;
    CyclicModuleRecordStatus status = CyclicModuleRecordStatus::New;
    Value evaluation_error = Value::empty();  // empty: none
    std::optional<uint32_t> dfs_index;
    std::optional<uint32_t> dfs_ancestor_index;
    std::optional<uint32_t> cycle_root;  // 0-based module
    std::optional<uint32_t> async_evaluation_order;
    std::optional<uint32_t> pending_async_dependencies;
    std::vector<uint32_t> async_parent_modules;
    uint32_t top_level_promise = 0;  // the top-level capability's promise, 0 = none
    bool has_tla = false;
    std::vector<uint32_t> requested_modules;  // requests
    // (request, 0-based module) for every request once loaded.
    std::vector<std::pair<uint32_t, uint32_t>> loaded_modules;
    std::vector<ModuleImportEntry> import_entries;
    std::vector<LocalExportEntry> local_exports;
    std::vector<IndirectExportEntry> indirect_exports;
    std::vector<uint32_t> star_exports;  // requests
    std::vector<std::string> var_declared_names;
    std::vector<ModuleLexicalDeclaration> lexical_declarations;
    bool has_default_binding = false;
    uint32_t source_code = 0;
    uint32_t executable = 0;         // the body until it starts to run
    uint32_t compiled_bytecode = 0;  // the body from its first top-level await on
    uint32_t import_meta = 0;        // ordinary object index, 0 until made
};
inline constexpr uint32_t kModuleRecordBytes = 176;

// The state of one loading walk (`load_requested_modules`), kept while the
// walk or a host answer for it is pending.
struct GraphLoadingState {
    std::vector<uint32_t> visited;
    uint32_t promise = 0;
    uint32_t pending_modules = 1;
    bool is_loading = true;
    uint32_t host_calls = 0;  // asked and not answered yet
    bool walking = false;     // `load_requested_modules` has not returned yet
    ModuleHostDefined host_defined;
    bool in_use = false;
};

// A dynamic import waiting for its module: the promise it answers and,
// once the host answered, the module.
struct DynamicImportState {
    uint32_t promise = 0;
    uint32_t module = 0;
    bool in_use = false;
};

// Who asked for a module: a script, a module (0-based) or a realm.
enum class ModuleReferrerKind : uint8_t { Script = 0, Module = 1, Realm = 2 };
struct ModuleReferrer {
    ModuleReferrerKind kind = ModuleReferrerKind::Module;
    uint32_t handle = 0;
};

struct ModuleVectors {
    std::vector<SourceTextModuleRecord> modules;
    HeapVector<ModuleRequestKind, ModuleRequestRecord> requests;
    std::vector<GraphLoadingState> loading_states;
    std::vector<DynamicImportState> dynamic_imports;
    // The loaded modules of scripts and realms that imported dynamically:
    // (referrer, request, module).
    struct ReferrerEntry {
        ModuleReferrer referrer;
        uint32_t request = 0;
        uint32_t module = 0;
    };
    std::vector<ReferrerEntry> referrer_loaded_modules;
};

}  // namespace korva
