// The HTML rows: the whole tree build (tokenizer and tree construction) of
// a generated API reference page and book page, with the peer libraries
// beside them in the same run where they are installed: myhtml's tree
// build on one thread and gumbo's (html_tree_memory_bench gives the peak of
// the heap bytes the project's parse holds). A library's speed depends on
// what ran before it in the same process (myhtml runs much faster once
// gumbo has grown the heap), so ratios come from one process per library:
//   taskset -c 3-14 nice -n 5 python3 bench/html_peers/run_peers.py
// runs this program once per library with a filter, alternating the order
// over several rounds, and prints the median of the per-round ratios.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/html_peers/inputs.h"
#include "vireolay/html_parser/mod.h"

#if MW_PEER_MYHTML
#include <myhtml/api.h>
#endif
#if MW_PEER_GUMBO
#include <gumbo.h>
#endif

namespace {

using bench::page;

void finish(benchmark::State& state, const std::string& text) {
    state.SetLabel(bench::kPageRows[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Tree(benchmark::State& state) {
    const std::string& text = page(state.range(0));
    size_t nodes = 0;
    for (auto _ : state) {
        const vireolay::html_parser::ParseOutput out = vireolay::html_parser::parse(text);
        nodes = out.nodes.size();
        benchmark::DoNotOptimize(out.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    finish(state, text);
}
BENCHMARK(BM_Tree)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

#if MW_PEER_MYHTML
void BM_MyhtmlTree(benchmark::State& state) {
    const std::string& text = page(state.range(0));
    myhtml_t* myhtml = myhtml_create();
    myhtml_init(myhtml, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
    for (auto _ : state) {
        myhtml_tree_t* tree = myhtml_tree_create();
        myhtml_tree_init(tree, myhtml);
        myhtml_parse(tree, MyENCODING_UTF_8, text.data(), text.size());
        benchmark::DoNotOptimize(myhtml_tree_get_document(tree));
        myhtml_tree_destroy(tree);
    }
    myhtml_destroy(myhtml);
    finish(state, text);
}
BENCHMARK(BM_MyhtmlTree)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
#endif

#if MW_PEER_GUMBO
void BM_GumboTree(benchmark::State& state) {
    const std::string& text = page(state.range(0));
    for (auto _ : state) {
        GumboOutput* out =
            gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
        benchmark::DoNotOptimize(out->root);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
    finish(state, text);
}
BENCHMARK(BM_GumboTree)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
