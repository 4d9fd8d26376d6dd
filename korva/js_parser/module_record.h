#pragma once
// What a parse saw of a text's imports and exports: the entries of its
// import and export declarations, the modules it requests, its dynamic
// imports and `import.meta` uses. Filled while the top-level items are
// parsed and finished once after the whole text.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_span/span.h"

namespace korva::js_parser {

struct NameSpan {
    Atom name;
    Span span;
};

struct ImportEntry {
    enum class ImportName : uint8_t { Name, NamespaceObject, Default };
    Span statement_span;
    NameSpan module_request;
    ImportName import_kind = ImportName::Name;
    NameSpan import_name;  // Name: the imported name; Default: the span of the binding
    NameSpan local_name;
    bool is_type = false;
};

struct ExportEntry {
    enum class ImportName : uint8_t { Name, All, AllButDefault, Null };
    enum class ExportName : uint8_t { Name, Default, Null };
    enum class LocalName : uint8_t { Name, Default, Null };
    Span span;
    Span statement_span;
    std::optional<NameSpan> module_request;
    ImportName import_kind = ImportName::Null;
    NameSpan import_name;
    ExportName export_kind = ExportName::Null;
    NameSpan export_name;
    LocalName local_kind = LocalName::Null;
    NameSpan local_name;
    bool is_type = false;

    // The entry exports the default: `export default` or a name "default".
    bool exports_default() const {
        return export_kind == ExportName::Default ||
               (export_kind == ExportName::Name && export_name.name.view() == "default");
    }
};

struct RequestedModule {
    Span statement_span;
    Span specifier_span;
    bool is_type = false;
    bool is_import = false;
};

struct ModuleRecord {
    std::vector<ImportEntry> import_entries;
    std::vector<ExportEntry> local_export_entries;
    std::vector<ExportEntry> indirect_export_entries;
    std::vector<ExportEntry> star_export_entries;
    // (span of the `import(...)` expression, span of its source argument).
    std::vector<std::pair<Span, Span>> dynamic_imports;
    std::vector<Span> import_metas;
    // Keyed by specifier text; requests of one specifier keep source order.
    std::map<std::string_view, std::vector<RequestedModule>> requested_modules;
    // Exported name to the span of its most recent export.
    std::map<std::string_view, Span> exported_bindings;
    bool has_module_syntax = false;
    // The builder's entries in source order, emptied by `finish`.
    std::vector<ExportEntry> export_entries;
    // (span of the earlier export, name), one per repeated export.
    std::vector<NameSpan> exported_bindings_duplicated;

    void add_import_entry(ImportEntry entry) { import_entries.push_back(entry); }
    void add_requested_module(NameSpan specifier, RequestedModule request) {
        requested_modules[specifier.name.view()].push_back(request);
    }
    void add_exported_binding(Atom name, Span span);
    void add_import_meta(Span span) { import_metas.push_back(span); }

    // Sorts the export entries into local, indirect and star exports; with
    // `check` also gives the module errors (repeated export names, more than
    // one default export).
    std::vector<JsDiagnostic> finish(bool check);
};

}  // namespace korva::js_parser
