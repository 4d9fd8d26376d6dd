// Parsing a generated 1 MB style sheet of typical widget rules into a
// Stylesheet (selectors, declarations, media and supports blocks), in bytes
// per second, and re-evaluating its media records.

#include <benchmark/benchmark.h>

#include <string>

#include "vireolay/stylesheet/stylesheet.h"

namespace {

using namespace vireolay;

std::string make_sheet(size_t bytes) {
  static const char* const kRules[] = {
      ".bubble > .title, .bubble h2 { font: 600 14px/1.4 \"Segoe UI\", sans-serif; color: #1d2a3a; }\n",
      "@media (max-width: 480px) { .card:nth-child(2n+1) { margin: 0 auto; padding: calc(1em + 2px) 8px; } }\n",
      "a:hover, a:focus-visible { background: url(images/hover.png) no-repeat 50% 50% !important; }\n",
      "@supports (display: grid) { .grid { display: grid; grid-template-columns: repeat(3, 1fr); } }\n",
      ".badge::before, input::placeholder { content: \"\\2022  new\"; transform: rotate(-4.5deg); }\n",
      "ul li[data-state~=\"open\" i] > .x:not(.y, .z) { border: 1px solid rgb(10 20 30 / 50%); }\n",
  };
  std::string sheet;
  for (size_t i = 0; sheet.size() < bytes; ++i) sheet += kRules[i % 6];
  return sheet;
}

void BM_ParseStylesheet(benchmark::State& state) {
  const std::string text = make_sheet(static_cast<size_t>(state.range(0)));
  const std::shared_ptr<StringTable> names = string_id::new_table();
  size_t entries = 0;
  for (auto _ : state) {
    stylesheet::SheetParseContext context;
    context.environment.names = names.get();
    context.features.width = 800;
    context.features.height = 600;
    stylesheet::Stylesheet sheet;
    stylesheet::Stylesheet::parse(sheet, std::string_view(text), "", context, nullptr, true);
    entries = sheet.entries.size();
    benchmark::DoNotOptimize(sheet.entries.data());
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseStylesheet)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReevaluateMedia(benchmark::State& state) {
  const std::string text = make_sheet(1 << 20);
  const std::shared_ptr<StringTable> names = string_id::new_table();
  stylesheet::SheetParseContext context;
  context.environment.names = names.get();
  stylesheet::Stylesheet sheet;
  stylesheet::Stylesheet::parse(sheet, std::string_view(text), "", context, nullptr, true);
  MediaFeatures features;
  for (auto _ : state) {
    features.width = features.width == 400 ? 800 : 400;
    benchmark::DoNotOptimize(media_query::reevaluate(context.media_records, *names, features));
  }
  state.counters["records"] = static_cast<double>(context.media_records.size());
}
BENCHMARK(BM_ReevaluateMedia);

}  // namespace
