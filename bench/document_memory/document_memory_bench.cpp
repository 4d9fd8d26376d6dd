// What a layout document holds for pages a hostile widget may send: 50,000
// words of text shown in a paragraph, kept in a style comment or inside a
// hidden element, and a sheet of 100,000 selectors. Each run builds the
// whole document (parse, elements, sheets, styles) and reports the heap
// bytes it holds afterwards, per element, per text piece and per word or
// selector of the input; then it builds the render tree and lays the page
// out and reports the bytes per element again, boxes included, and the
// highest the heap stood above its start while the document was built (the
// transient records of the build on top of what it keeps). A page of 10,000
// floated boxes, each with a style text of its own as the renderer writes a
// script's boxes, shows what an element box costs; under the renderer's
// user-agent sheet it is set beside what the renderer charges an element,
// and the run fails when that charge falls well below the measure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/layout_fixture.h"
#include "bench/peak_bytes.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/document/drawing_container.h"
#include "widget/renderer/ua_sheet.h"

using namespace vireolay;

namespace {

constexpr uint32_t kWords = 50000;
constexpr uint32_t kSelectors = 100000;
constexpr uint32_t kFloats = 10000;

std::string words(uint32_t n) {
    std::string out;
    out.reserve(size_t{n} * 6);
    for (uint32_t i = 0; i < n; ++i) out += i % 2 ? "word " : "text ";
    return out;
}

std::string selector_list(uint32_t n) {
    std::string out;
    out.reserve(size_t{n} * 10);
    for (uint32_t i = 0; i < n; ++i) out += ".s" + std::to_string(i) + ", ";
    return out + ".last { color: red }";
}

// Floated boxes of 35 sizes, as the renderer writes a script's boxes.
std::string floats(uint32_t n) {
    std::string out = "<body>";
    out.reserve(size_t{n} * 72);
    for (uint32_t i = 0; i < n; ++i) {
        out += "<div data-mwid=\"" + std::to_string(1000 + i) +
               "\" style=\"float:left;height:" + std::to_string(10 + i % 5) +
               "px;width:" + std::to_string(10 + i % 7) + "px\"></div>";
    }
    return out + "</body>";
}

enum Page : int64_t {
    kShown,
    kStyleComment,
    kHidden,
    kSelectorList,
    kFloatedBoxes,
    kRendererFloatedBoxes,
};

std::string page(int64_t kind) {
    switch (kind) {
        case kShown:
            return "<body><p>" + words(kWords) + "</p></body>";
        case kStyleComment:
            return "<head><style>/* " + words(kWords) +
                   "*/ p { color: red }</style></head><body><p>x</p></body>";
        case kHidden:
            return "<body><div style='display: none'>" + words(kWords) + "</div><p>x</p></body>";
        case kSelectorList:
            return "<head><style>" + selector_list(kSelectors) +
                   "</style></head><body><p>x</p></body>";
        default:  // kFloatedBoxes, kRendererFloatedBoxes
            return floats(kFloats);
    }
}

struct Fixture : bench_support::LayoutBenchBase {
    Fixture() {
        use_html_parser(stages);
        cascade::use_cascade(stages);
        computed::use_style_computation(stages);
    }
};

// The renderer's user-agent sheet, without theme variables.
std::string renderer_sheet() {
    return renderer::join_texts(renderer::master_css_text(), renderer::form_control_css(),
                                renderer::profile_ua_stylesheet());
}

// What the renderer charges for the document's elements, per element: each
// element and its attributes, and the distinct matched-rule lists they share.
double charged_per_element(const Document& d) {
    using document::DrawingContainer;
    auto charged = static_cast<double>(d.matched_rule_lists.bytes());
    for (const Element& e : d.elements) {
        const bool piece = e.kind == ElementKind::Text || e.kind == ElementKind::Space;
        charged += static_cast<double>(
            (piece ? DrawingContainer::kTextPieceBytes : DrawingContainer::kElementBytes) +
            e.text.size() * DrawingContainer::kTextCopies +
            DrawingContainer::attribute_bytes(e.attributes));
    }
    return charged / static_cast<double>(d.elements.size());
}

void BM_DocumentBytes(benchmark::State& state) {
    Fixture f;
    const bool renderer_page = state.range(0) == kRendererFloatedBoxes;
    const std::string html = page(state.range(0));
    const std::string sheet =
        renderer_page ? renderer_sheet() : std::string(testing_support::kTestMasterSheet);
    double held = 0;
    double laid_out = 0;
    double elements = 0;
    double pieces = 0;
    double built_peak = 0;
    double laid_out_peak = 0;
    double charged = 0;
    double lists = 0;
    for (auto _ : state) {
        const size_t before = bench::g_live_bytes.load();
        bench::PeakBytes peak;
        peak.start();
        Document d = Document::create_from_html(html, sheet, f.options, f.stages);
        state.PauseTiming();
        held = static_cast<double>(bench::g_live_bytes.load() - before);
        built_peak = peak.peak();
        elements = static_cast<double>(d.elements.size());
        pieces = 0;
        for (const Element& e : d.elements)
            pieces += e.kind == ElementKind::Text || e.kind == ElementKind::Space ? 1 : 0;
        build_render_tree(d, f.context);
        render_layout::layout_document(d, f.context);
        laid_out = static_cast<double>(bench::g_live_bytes.load() - before);
        laid_out_peak = peak.peak();
        charged = charged_per_element(d);
        lists = static_cast<double>(d.matched_rule_lists.size());
        state.ResumeTiming();
    }
    const double inputs = state.range(0) == kSelectorList   ? kSelectors
                          : state.range(0) >= kFloatedBoxes ? kFloats
                                                            : kWords;
    state.counters["held_bytes"] = held;
    state.counters["elements"] = elements;
    state.counters["text_pieces"] = pieces;
    state.counters["bytes_per_element"] = held / elements;
    state.counters["bytes_per_text_piece"] = pieces > 0 ? held / pieces : 0;
    state.counters["bytes_per_input"] = held / inputs;  // per word, selector or box
    state.counters["laid_out_bytes_per_element"] = laid_out / elements;
    state.counters["build_peak_bytes"] = built_peak;
    state.counters["build_peak_bytes_per_input"] = built_peak / inputs;
    // The highest from the start of the build to the end of the layout.
    state.counters["laid_out_peak_bytes"] = laid_out_peak;
    // What the renderer's memory budget charges for the same elements.
    state.counters["charged_bytes_per_element"] = charged;
    // The distinct matched-rule lists the elements share.
    state.counters["matched_rule_lists"] = lists;
    if (renderer_page && charged < 0.9 * laid_out / elements)
        state.SkipWithError("the renderer charges an element well below what it holds");
}
BENCHMARK(BM_DocumentBytes)
    ->ArgName("page")
    ->Arg(kShown)
    ->Arg(kStyleComment)
    ->Arg(kHidden)
    ->Arg(kSelectorList)
    ->Arg(kFloatedBoxes)
    ->Arg(kRendererFloatedBoxes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
