// Module records and requests are never collected: every record is a root,
// and what it holds (names, the evaluation error, its environment,
// namespace, import.meta object and top-level promise) is traced and
// rewritten in place. The promises of pending loading walks and dynamic
// imports are roots too.
#include "korva/korva_vm/gc/collector_kinds.h"

namespace korva::heap_gc {

namespace {

template <class F>
void visit_modules(ModuleVectors& modules, F&& value, auto&& index) {
    for (SourceTextModuleRecord& m : modules.modules) {
        value(m.evaluation_error);
        index(KindModuleEnvironment, m.environment);
        index(KindModuleNamespace, m.namespace_object);
        index(KindObject, m.import_meta);
        index(KindPromise, m.top_level_promise);
        index(KindExecutable, m.executable);
        index(KindExecutable, m.compiled_bytecode);
        index(KindSourceCode, m.source_code);
        for (ModuleImportEntry& e : m.import_entries) {
            value(e.local_name);
            value(e.import_name);
        }
        for (LocalExportEntry& e : m.local_exports) {
            value(e.export_name);
            value(e.local_name);
        }
        for (IndirectExportEntry& e : m.indirect_exports) {
            value(e.export_name);
            value(e.import_name);
        }
        for (ModuleLexicalDeclaration& d : m.lexical_declarations) {
            if (!d.has_function) continue;
            value(d.function.name);
            index(KindExecutable, d.function.executable);
        }
    }
    for (ModuleRequestRecord& r : modules.requests.items()) {
        value(r.specifier);
        for (auto& [key, text] : r.attributes) {
            value(key);
            value(text);
        }
    }
    for (GraphLoadingState& s : modules.loading_states) index(KindPromise, s.promise);
    for (DynamicImportState& d : modules.dynamic_imports) index(KindPromise, d.promise);
}

}  // namespace

void mark_module_records(Agent& agent, Marker& m) {
    visit_modules(
        agent.heap.modules, [&](Value& v) { m.mark_value(v); },
        [&](uint32_t kind, uint32_t& i) { m.mark_index(kind, i); });
}

void sweep_module_records(Agent& agent, const Maps& maps) {
    visit_modules(
        agent.heap.modules, [&](Value& v) { maps.sweep_value(v); },
        [&](uint32_t kind, uint32_t& i) { maps.sweep_index(kind, i); });
}

}  // namespace korva::heap_gc
