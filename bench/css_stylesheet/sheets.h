#pragma once
// What the style-sheet benchmarks share: the corpus sheets and one parse.
#include <benchmark/benchmark.h>

#include <string_view>

#include "vireolay/stylesheet/stylesheet.h"

namespace bench {

inline const char* const kSheets[] = {"css/sheet-4k.css", "css/sheet-64k.css", "css/sheet-1m.css",
                                      "css/sheet-5m.css"};

// Parses `text` as a document's top-level sheet; the number of entries.
inline size_t parse_sheet(vireolay::StringTable& names, std::string_view text) {
    using namespace vireolay;
    stylesheet::SheetParseContext context;
    context.environment.names = &names;
    context.features.width = 800;
    context.features.height = 600;
    stylesheet::Stylesheet sheet;
    stylesheet::Stylesheet::parse(sheet, text, "", context, nullptr, true);
    benchmark::DoNotOptimize(sheet.entries.data());
    return sheet.entries.size();
}

}  // namespace bench
