// SVG painting: the path-data reader over a long path of every command
// kind (arcs included), the transform-list reader, and the drawing walk of
// an inline picture of 1,000 shapes (rectangles, circles, paths, text,
// half of them under gradients and use references) through a container
// whose drawing slots do nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/layout_fixture.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/svg_geometry/path.h"
#include "vireolay/svg_geometry/transform.h"

using namespace vireolay;

namespace {

std::string generate_path(uint32_t rounds) {
    std::string d = "M10 10";
    for (uint32_t i = 0; i < rounds; ++i) {
        const std::string n = std::to_string(i % 97);
        // The order of the commands matters: s takes its first control point from the C before it,
        // and t from the q before it. Z closes the subpath, and the relative m then starts the
        // next one from that subpath's start. The numbers mix commas, spaces, signs, fractions and
        // an exponent, and i % 97 varies the coordinates between one and two digits.
        d += " L" + n + ",20 h5 v-3.5 C1 2 3 4 " + n +
             " 6 s7 8 9.25 10 q1 1 2 0 t4 0 a5 4 30 0 1 12 -3 Z m1.5e1 -2";
    }
    return d;
}

void BM_PathData(benchmark::State& state) {
    const std::string d = generate_path(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        // A new builder for each pass keeps the points of earlier passes from adding up.
        PathBuilder path;
        svg_path::parse_data(path, d);
        benchmark::DoNotOptimize(path.points.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_PathData)->Arg(100)->Arg(10000);

void BM_TransformList(benchmark::State& state) {
    // Uses all six SVG transform functions, with both comma and space separators and with a
    // rotation about a point other than the origin.
    const std::string text =
        "translate(10, 20) rotate(30 5 5) scale(1.5) skewX(10) matrix(1 0 0 1 2 3) skewY(-4)";
    for (auto _ : state) benchmark::DoNotOptimize(el_svg::parse_transform(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TransformList);

// The definitions come first and draw nothing by themselves; the shapes below refer to them by the
// ids g, r and icon. The id s on the svg element is what BM_SvgWalk searches for.
std::string generate_picture(uint32_t shapes) {
    std::string page =
        "<!DOCTYPE html><html><body><svg id=s width=800 height=600>"
        "<defs><linearGradient id=g><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue "
        "/></linearGradient>"
        "<radialGradient id=r><stop stop-color=lime /></radialGradient>"
        "<g id=icon><circle r=4 fill='url(#r)' /><path d='M0 0 l4 4 a2 2 0 0 1 4 0' stroke=black "
        "/></g></defs>";
    // Each group draws five shapes: a rectangle, a circle, a text, and the circle and path that
    // its use reference brings in from the icon. So 1,000 shapes need 200 groups, and a count that
    // is not a multiple of five is rounded down.
    for (uint32_t i = 0; i < shapes / 5; ++i) {
        // Places the groups on a grid of 40 columns, 20 units apart: group 45 lands at x 100, y
        // 20. The 200 groups of the benchmark fill five rows and stay inside the 800 by 600
        // picture.
        const std::string x = std::to_string(i % 40 * 20);
        const std::string y = std::to_string(i / 40 * 20);
        page += "<g transform='translate(" + x + " " + y + ")' fill-opacity=0.8>";
        page +=
            "<rect width=16 height=16 rx=3 fill='url(#g)' stroke=#333 stroke-dasharray='2 1' />";
        page += "<circle cx=8 cy=8 r=3 fill=white />";
        page += "<use href='#icon' x=2 y=2 />";
        page += "<text x=1 y=14 font-size=6>" + std::to_string(i) + "</text></g>";
    }
    return page + "</svg></body></html>";
}

void BM_SvgWalk(benchmark::State& state) {
    bench_support::LayoutBenchBase base;
    // The stages must be set before the document is created, since creation receives them.
    testing_support::use_every_stage(base.stages);
    Document d = Document::create_from_html(
        generate_picture(1000), testing_support::kTestMasterSheet, base.options, base.stages);
    ElementId root = 0;
    for (ElementId e = 0; e < d.elements.size(); ++e) {
        // The whole value is compared, so the ids stop at the svg element and not at others such
        // as icon.
        if (const auto it = d.elements[e].attributes.find("id");
            it != d.elements[e].attributes.end() && it->second == "s") {
            root = e;
        }
    }
    const DocumentContainer drawing{nullptr, &testing_support::TestContainer::kOps};
    for (auto _ : state) {
        // The captures are made anew for each pass, so the used count and the budget belong to one
        // walk. The document, the options and the container are only pointed to, and they outlive
        // the loop.
        el_svg::SvgRootCaptures captures;
        captures.container = &drawing;
        captures.root_layer = el_svg::svg_layer(1, Affine2D{});
        captures.document = &d;
        captures.options = &base.options;
        captures.viewport = {0, 0, 800, 600};
        captures.budget = 10000;
        captures.root = root;
        el_svg::draw_svg_root(captures);
        benchmark::DoNotOptimize(captures.used);
    }
}
BENCHMARK(BM_SvgWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
