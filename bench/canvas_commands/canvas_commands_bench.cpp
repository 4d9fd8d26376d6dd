// Command lists of the shapes a widget's drawing code sends: a frame of
// styled rectangles and text, a chart of stroked polylines, and arcs and
// path data; each run starts from the state the last one left.
#include <benchmark/benchmark.h>

#include <string>

#include "sandbox/json/json.h"
#include "widget/canvas/commands.h"
#include "widget/canvas/path_data.h"

namespace {

// Gives the executor fixed font answers, so no real font takes part in the timing: every font text
// yields the same metrics, and a text is 6 units wide per byte, so "item 7" measures 36. The
// callbacks capture nothing and ignore their first argument, so the context can be returned by
// value with nothing to keep alive.
canvas::CanvasContext context() {
    canvas::CanvasContext c;
    c.font = [](void*, std::string_view) { return canvas::FontInfo{1, {8, 2, 7, 3}}; };
    c.text_width = [](void*, uint32_t, std::string_view t) {
        return 6.0f * static_cast<float>(t.size());
    };
    return c;
}

std::string frame_list() {
    std::string s = R"([["c","clearRect",0,0,300,150])";
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        // The x delimiter is needed because the colour's closing text contains a parenthesis
        // followed by a quote, which would end a plain raw string. Each group sits between save
        // and restore, so its translate does not add to the next group's, or to the next run's,
        // since the canvas state is kept between runs.
        s +=
            R"x(,["c","save"],["s","fillStyle","rgba()x" + std::to_string(i % 255) +
            R"x(,40,90,0.5)"],["c","translate",)x" + n +
            R"(,2],["c","fillRect",0,0,10,10],["s","font","12px sans-serif"],["c","fillText","item )" +
            n + R"(",2,12],["c","restore"])";
    }
    return s + "]";
}

std::string chart_list() {
    std::string s =
        R"([["s","strokeStyle","#3366cc"],["s","lineWidth",2],["c","beginPath"],["c","moveTo",0,75])";
    for (int i = 1; i < 2000; ++i) {
        // The factor 37 modulo 61 scatters the heights without a random source, between 45 and
        // 105. For i = 1 the point is x 0.15, y 75 + 37 - 30 = 82; for i = 2 it is x 0.3, y 75 +
        // 13 - 30 = 58. The last x is 299.85, just inside the canvas width of 300.
        s += R"(,["c","lineTo",)" + std::to_string(i * 0.15) + "," +
             std::to_string(75 + (i * 37 % 61) - 30) + "]";
    }
    return s + R"(,["c","stroke"]])";
}

std::string shapes_list() {
    std::string s = "[";
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        // Each group opens with beginPath, so the arcs and rectangles of earlier groups are not
        // filled again. The "pn" entry pairs the number n with a path text, and the stroke after
        // it names the same n.
        s +=
            std::string(i ? "," : "") + R"(["c","beginPath"],["c","arc",)" + n +
            R"(,50,20,0,6.28],["c","roundRect",)" + n +
            R"(,5,30,30,6],["c","fill","evenodd"],["pn",)" + n +
            R"(,"M0 0 C10 20 30 20 40 0 S 70 -20 80 0 A 20 20 0 1 1 120 0 Z"],["c","stroke",{"p":)" +
            n + "}]";
    }
    return s + "]";
}

// Parses the JSON once, before the loop, so only execution is timed. The canvas state lives across
// iterations while the record list is new in each, so a list passed here must not leave saves open
// or let its path grow without end.
void run_list(benchmark::State& st, const std::string& text) {
    const std::optional<json::JsonValue> list = json::parse(text);
    if (!list) {
        st.SkipWithError("bad list");
        return;
    }
    const canvas::CanvasContext c = context();
    canvas::CanvasState state = canvas::new_canvas(1, 300, 150, {});
    size_t records = 0;
    for (auto _ : st) {
        canvas::DrawRecords out;
        canvas::execute(state, c, *list, out);
        records += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // The count is summed over all iterations because kIsRate divides it by the elapsed time,
    // giving records per second.
    st.counters["records"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}

void BM_FrameOfRectanglesAndText(benchmark::State& st) {
    run_list(st, frame_list());
}
void BM_StrokedPolyline(benchmark::State& st) {
    run_list(st, chart_list());
}
void BM_ArcsAndPathData(benchmark::State& st) {
    run_list(st, shapes_list());
}

void BM_PathData(benchmark::State& st) {
    std::string text;
    // The text uses the compact forms of SVG path data: a minus sign as separator, an exponent, a
    // comma, and coordinates that repeat the previous command. "l2-3.25 4e1,5" is two relative
    // lines, by (2, -3.25) and by (40, 5); from the first start point (0, 1.5) they lead to (2,
    // -1.75) and (42, 3.25).
    for (int i = 0; i < 2000; ++i)
        text += "M" + std::to_string(i) + " 1.5l2-3.25 4e1,5 c1 2 3 4 5 6 a5 5 0 0 1 10 0z ";
    for (auto _ : st) {
        // A new path each time keeps the coordinates of one iteration from piling up on those of
        // the last.
        canvas::CanvasPath p;
        canvas::parse_path_data(text, p);
        benchmark::DoNotOptimize(p.coords.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}

BENCHMARK(BM_FrameOfRectanglesAndText);
BENCHMARK(BM_StrokedPolyline);
BENCHMARK(BM_ArcsAndPathData);
BENCHMARK(BM_PathData);

}  // namespace
