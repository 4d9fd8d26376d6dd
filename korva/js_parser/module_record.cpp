/*
 * Turns what the parser collected about imports and exports into the final module record. Exported
 * names are entered one at a time and repeats are noted as they come. After the whole text,
 * `finish` sorts the pending export entries into local, indirect and star exports, then derives
 * the module errors from those lists and the noted repeats.
 */
#include "korva/js_parser/module_record.h"

#include <unordered_map>

#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

void ModuleRecord::add_exported_binding(Atom name, Span span) {
    auto [it, inserted] = exported_bindings.try_emplace(name.view(), span);
    if (inserted) return;
    // The list gets the earlier span and the map keeps the latest: exports of `a` at 0, 10 and 20
    // leave 20 in the map and 0 and 10 in the list.
    exported_bindings_duplicated.push_back({name, it->second});
    it->second = span;
}

std::vector<JsDiagnostic> ModuleRecord::finish(bool check) {
    // The pointers refer into `import_entries`, which must not grow while this map is in use. When
    // two imports bind one local name, the first is kept.
    std::unordered_map<std::string_view, const ImportEntry*> imports_by_local;
    for (const ImportEntry& entry : import_entries)
        imports_by_local.try_emplace(entry.local_name.name.view(), &entry);

    for (ExportEntry& entry : export_entries) {
        if (entry.module_request) {
            if (entry.import_kind == ExportEntry::ImportName::AllButDefault)
                star_export_entries.push_back(entry);
            else
                indirect_export_entries.push_back(entry);
            continue;
        }
        const ImportEntry* import = nullptr;
        if (entry.local_kind == ExportEntry::LocalName::Name) {
            auto it = imports_by_local.find(entry.local_name.name.view());
            if (it != imports_by_local.end()) import = it->second;
        }
        // Exporting a namespace import exports the namespace object, not a name of the other
        // module, so it counts as local.
        if (!import || import->import_kind == ImportEntry::ImportName::NamespaceObject) {
            local_export_entries.push_back(entry);
            continue;
        }
        // A re-export of an imported binding names the imported module.
        ExportEntry indirect = entry;
        indirect.module_request = import->module_request;
        if (import->import_kind == ImportEntry::ImportName::Default) {
            indirect.import_kind = ExportEntry::ImportName::Name;
            indirect.import_name = {Atom("default"), import->import_name.span};
        } else {
            indirect.import_kind = ExportEntry::ImportName::Name;
            indirect.import_name = import->import_name;
        }
        indirect.local_kind = ExportEntry::LocalName::Null;
        indirect.local_name = {};
        indirect_export_entries.push_back(indirect);
    }
    export_entries.clear();

    std::vector<JsDiagnostic> errors;
    if (!check) return errors;
    // `at` finds each repeated name, since a name is noted as repeated only once it is in the map.
    for (const NameSpan& repeated : exported_bindings_duplicated)
        errors.push_back(diagnostics::duplicated_export(
            repeated.name.view(), repeated.span, exported_bindings.at(repeated.name.view())));
    std::vector<Span> defaults;
    for (const ExportEntry& e : local_export_entries)
        if (e.exports_default()) defaults.push_back(e.span);
    for (const ExportEntry& e : indirect_export_entries)
        if (e.exports_default()) defaults.push_back(e.span);
    if (defaults.size() > 1)
        errors.push_back(diagnostics::multiple_default_exports(std::move(defaults)));
    return errors;
}

}  // namespace korva::js_parser
