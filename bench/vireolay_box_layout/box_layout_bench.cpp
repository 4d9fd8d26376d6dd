// Layout of a 200-row table (text and fixed-size cells, a spanning row
// every tenth row) and of a 500-item wrapping flex container with growing
// and shrinking items, every cache invalid at each pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/layout_fixture.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/words.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

using namespace vireolay;

namespace {

std::string table_page(uint32_t rows) {
    std::string page =
        "<!DOCTYPE html><html><head><style>table{border-spacing:2px;width:700px} "
        "td{padding:2px;border:1px solid}"
        " .n{width:40px} .w{height:14px}</style></head><body><table>";
    for (uint32_t r = 0; r < rows; ++r) {
        // Rows 9, 19, 29 and so on hold a cell over three columns and one narrow cell, which
        // together cover the same four columns as an ordinary row. With 200 rows there are 20 of
        // them.
        if (r % 10 == 9) {
            page += "<tr><td colspan=3>a spanning cell with some words in it</td><td class=n>" +
                    std::to_string(r) + "</td></tr>";
            continue;
        }
        // The contents vary so that the columns have different widths to settle: the inner box
        // runs from 20 to 69 px, and every third row gets the longer text. Row 12, for example,
        // holds 12, name 84, a box of 32 px and the long text.
        page += "<tr><td class=n>" + std::to_string(r) + "</td><td>name " + std::to_string(r * 7) +
                "</td><td><div class=w style='width:" + std::to_string(20 + r % 50) +
                "px'></div></td><td>" +
                std::string(r % 3 == 0 ? "a longer text that wraps in its column" : "short") +
                "</td></tr>";
    }
    return page + "</table></body></html>";
}

std::string flex_page(uint32_t items) {
    std::string page =
        "<!DOCTYPE html><html><head><style>.f{display:flex;flex-wrap:wrap;gap:4px "
        "6px;align-items:center;"
        "justify-content:space-between;width:780px} .i{flex:1 1 "
        "60px;min-width:30px;max-width:140px;padding:2px;"
        "margin:1px} .k{flex:0 0 auto;width:45px} .t{height:12px}</style></head><body><div "
        "class=f>";
    for (uint32_t n = 0; n < items; ++n) {
        // Every fourth item is a fixed 45 px box that neither grows nor shrinks, which makes 125
        // of 500. The others start from a basis of 60 px and are held between 30 and 140 px,
        // around a content box of 10 to 79 px.
        page += n % 4 == 3
                    ? "<div class='k t'></div>"
                    : "<div class=i><div class=t style='width:" + std::to_string(10 + n % 70) +
                          "px'></div></div>";
    }
    return page + "</div></body></html>";
}

// A copy of the test container's table with only split_text replaced, so text is cut by
// split_words and every other slot stays as it was. The lambda captures nothing, which lets it
// convert to a plain function pointer; the caller's context goes through to the sink unchanged.
constexpr DocumentContainerOps kOps = [] {
    DocumentContainerOps ops = testing_support::TestContainer::kOps;
    ops.split_text = [](void*, std::string_view text, void* sink_context, TextPieceSink sink) {
        split_words(text, sink_context, sink);
    };
    return ops;
}();

struct Fixture : bench_support::LayoutBenchBase {
    Fixture() {
        // The container keeps a pointer to the table, so the table has to be a namespace-scope
        // constant that outlives the fixture.
        container.ops = &kOps;
        testing_support::use_every_stage(stages);
    }
};

// Built on the first call and then shared by both benchmarks. Each run creates its own document,
// but changes to the options, stages or context would carry over to the next run.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void run_passes(benchmark::State& state, const std::string& page) {
    Fixture& f = fixture();
    Document d =
        Document::create_from_html(page, testing_support::kTestMasterSheet, f.options, f.stages);
    // One pass runs before the clock starts, so that work needed only for the first layout of a
    // document stays out of the measurement.
    render_layout::layout_document(d, f.context);
    uint64_t steps = 0;
    for (auto _ : state) {
        ++d.render.layout_generation;  // every cache invalid, as after a viewport change
        // The value is replaced, not summed, so the counter shows the steps of one pass however
        // many iterations run.
        steps = render_layout::layout_document(d, f.context).steps;
    }
    state.counters["steps"] = static_cast<double>(steps);
    // This is the number of render slots in the document, not the row or item count given as the
    // argument.
    state.counters["items"] = static_cast<double>(d.render.slots.size());
}

void BM_TableLayout(benchmark::State& state) {
    run_passes(state, table_page(static_cast<uint32_t>(state.range(0))));
}
BENCHMARK(BM_TableLayout)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_WrappingFlexLayout(benchmark::State& state) {
    run_passes(state, flex_page(static_cast<uint32_t>(state.range(0))));
}
BENCHMARK(BM_WrappingFlexLayout)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
