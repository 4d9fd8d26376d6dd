// Parse throughput of the whole HTML parser (tokenizer and tree
// construction) on a large generated widget page, and on the inputs that
// make tree construction work hardest: nesting up to the open-element cap
// with scope checks that walk the whole stack, and reopening formatting
// elements until the clone budget stops the parse. The last benchmark adds
// building the layout elements of the large page. The real-page benchmarks
// read one installed page of about 727 KB and about 5 MB of distinct
// installed pages, gathered by tools/bench/make_corpus.py.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/page_corpus.h"
#include "vireolay/document/build.h"
#include "vireolay/html_parser/mod.h"

using namespace vireolay;
using namespace vireolay::html_parser;

namespace {

std::string generate_page(size_t target_bytes) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Poll &amp; "
        "results</title>\n"
        "<style>\n.card { display: flex; padding: 8px 12px; border-radius: 6px; }\n</style>\n"
        "<script>\nfunction vote(id) { return id < 3; }\n</script>\n</head>\n<body>\n<table>\n";
    uint32_t n = 0;
    while (page.size() < target_bytes) {
        const std::string id = std::to_string(n++);
        page += "<tr><td><div class=\"card row-" + id + "\" data-vl-id=\"c" + id +
                "\" style=\"margin: 4px\">\n";
        page += "  <!-- card " + id + " -->\n";
        page += "  <span class='title'>Option " + id + " &mdash; caf\xC3\xA9 &#8364;5</span>\n";
        page += "  <p>Votes: <b>" + id + "</b>, see <a href=\"https://example.invalid/p?id=" + id +
                "\">details <i>here</a>.<br/>\n";
        page += "  <ul><li>one<li>two</ul><svg viewBox=\"0 0 8 8\"><path d=\"M0 0L8 8\"/></svg>\n";
        page += "  <button type=button disabled>Vote</button></div>\n";
    }
    page += "</table>\n</body>\n</html>\n";
    return page;
}

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

void run_parse(benchmark::State& state, const std::string& source) {
    size_t nodes = 0;
    for (auto _ : state) {
        const ParseOutput out = parse(source);
        nodes = out.nodes.size();
        benchmark::DoNotOptimize(out.nodes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_ParseLargePage(benchmark::State& state) {
    run_parse(state, generate_page(static_cast<size_t>(state.range(0))));
}

// 390 open divs, then paragraphs: every p start tag looks for an open p in
// button scope across the whole stack, and every p end tag closes one.
void BM_ParseDeepNesting(benchmark::State& state) {
    run_parse(state, repeat("<div>", 390) +
                         repeat("<p>x</p><span>y</span>", static_cast<size_t>(state.range(0))));
}

// Every "x" reopens the formatting elements that the preceding </p> closed,
// until the clones have cost the input length plus 1 MiB.
void BM_ParseFormattingReconstruction(benchmark::State& state) {
    run_parse(state, "<p><b><i><u><s><em><strong>" +
                         repeat("</p><p>x", static_cast<size_t>(state.range(0))));
}

// Misnested formatting end tags that run the adoption agency's full loops.
void BM_ParseAdoptionAgency(benchmark::State& state) {
    run_parse(state,
              repeat("<a><b><i><u><div><p>x</a></b></i></u>", static_cast<size_t>(state.range(0))));
}

void BM_CreateDocumentLargePage(benchmark::State& state) {
    const std::string page = generate_page(static_cast<size_t>(state.range(0)));
    std::shared_ptr<StringTable> names = string_id::new_table();
    PatchOptions options;
    options.names = names.get();
    CreationStages stages;
    use_html_parser(stages);
    for (auto _ : state) {
        const Document d = Document::create_from_html(page, "", options, stages);
        benchmark::DoNotOptimize(&d.elements);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_ParseRealPage(benchmark::State& state) {
    const std::string page = bench::corpus_file("html/page.html");
    if (bench::skip_without_corpus(state, page.empty())) return;
    run_parse(state, page);
}

// Every page parsed on its own, one pass over the pages per round.
void BM_ParseRealPages(benchmark::State& state) {
    const std::vector<std::string> pages = bench::corpus_folder("html/pages");
    if (bench::skip_without_corpus(state, pages.empty())) return;
    size_t bytes = 0;
    for (const std::string& page : pages) bytes += page.size();
    for (auto _ : state) {
        for (const std::string& page : pages) {
            const ParseOutput out = parse(page);
            benchmark::DoNotOptimize(out.nodes.data());
        }
    }
    state.counters["pages"] = static_cast<double>(pages.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_ParseRealPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRealPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargePage)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDeepNesting)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFormattingReconstruction)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAdoptionAgency)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateDocumentLargePage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
