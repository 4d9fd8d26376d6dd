// Canvas command lists in JSON text against one canvas of a widget whose
// other canvases hold pixels and path coordinates. Each input runs twice,
// the second time on the state the first left. After every run the
// canvas must keep its budgets and its counters must match what it holds,
// and the scripts' queries, asked with the list's first element as their
// arguments, must answer without changing it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/canvas/commands.h"
#include "widget/canvas/queries.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "canvas state broken: %s\n", what);
    std::abort();
}

// Runs after each round, on the state and on that round's own records; the first rule that fails
// aborts the process.
void check(const canvas::CanvasState& s, const canvas::DrawRecords& out) {
    if (s.width < 0 || s.width > canvas::kMaxSide || s.height < 0 || s.height > canvas::kMaxSide)
        broken("side");
    // Widened before the multiplication, so the product of two large sides is formed in 64 bits.
    // The bound is the same number that pixels_left answers below.
    if (int64_t{s.width} * s.height > canvas::kPixelBudget - 1000) broken("pixel budget");
    if (s.saved.size() > canvas::kMaxSavedStates) broken("save stack");
    if (s.paths.size() > canvas::kMaxStoredPaths) broken("stored paths");
    if (s.gradients.size() > canvas::kMaxGradients) broken("gradients");
    if (s.color_cache.size() > canvas::kMaxCachedColors) broken("colour cache");
    // Counted afresh from the paths themselves, so the running total is caught if adding,
    // replacing or dropping a path did not adjust it.
    uint64_t stored = 0;
    for (const auto& [id, p] : s.paths) stored += p.coords.size();
    if (stored != s.stored_path_coords) broken("stored path count");
    for (const auto& [id, g] : s.gradients) {
        if (g.stops.size() > canvas::kMaxGradientStops) broken("stops");
        // Starts at 1, so a gradient with no stops or one stop passes. Equal offsets are allowed:
        // 0, 0.5, 0.5, 1 is in order, while 0.5, 0.2 aborts.
        for (size_t i = 1; i < g.stops.size(); ++i) {
            if (g.stops[i - 1].offset > g.stops[i].offset) broken("stop order");
        }
    }
    if (s.drawing.clip_size > canvas::kMaxClipSize) broken("clip size");
    if (s.drawing.line_dash.size() > 2 * canvas::kMaxDashValues) broken("dash");
    if (s.work_counter > canvas::kOutputBudget) broken("output budget");
    for (const canvas::CanvasDrawRecord& r : out) {
        if (r.text.size() > canvas::kMaxTextBytes) broken("text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<json::JsonValue> list =
        json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list) return 0;
    canvas::CanvasContext context;
    context.pixels_left = [](void*, uint32_t) -> int64_t { return canvas::kPixelBudget - 1000; };
    // Leaves this canvas 4096 coordinates of the budget, few enough for a short command list to
    // reach the limit.
    context.other_path_coords = [](void*, uint32_t) -> uint32_t {
        return canvas::kPathCoordBudget - 4096;
    };
    // Ids 1 and 2 give sources of different sizes, and any other id gets a default record, so a
    // list can reach both outcomes.
    context.image_source = [](void*, int64_t id) {
        if (id == 1) return canvas::ImageSourceInfo{true, 5, 0, 16, 8};
        if (id == 2) return canvas::ImageSourceInfo{true, 0, 0, 48, 48};
        return canvas::ImageSourceInfo{};
    };
    context.font = [](void*, std::string_view text) {
        return text.empty() ? canvas::FontInfo{} : canvas::FontInfo{1, {8, 2, 7, 3}};
    };
    // One unit per byte, so "abc" is 3 wide and the answer depends on nothing but the text.
    context.text_width = [](void*, uint32_t, std::string_view text) {
        return static_cast<float>(text.size());
    };
    canvas::CanvasState state = canvas::new_canvas(3, 30, 20, context.budget());
    for (int round = 0; round < 2; ++round) {
        canvas::DrawRecords out;
        canvas::execute(state, context, *list, out);
        check(state, out);
        // A list that is no array, or an empty one, has no first element to index, so the queries
        // then get this default value.
        static const json::JsonValue none;
        const json::JsonValue& args =
            list->is_array() && !list->as_array().empty() ? list->as_array()[0] : none;
        // Taken after execute, so coordinates the commands added are not blamed on the queries.
        const uint64_t coords = state.path.coords.size();
        // The last name is neither a getter nor a hit test, yet it too must get an answer that is
        // not null.
        for (const char* method :
             {"getTransform", "getLineDash", "isPointInPath", "isPointInStroke", "fill"}) {
            const json::JsonValue answer = canvas::answer_query(state, method, args);
            if (answer.is_null()) broken("a query without an answer");
        }
        if (state.path.coords.size() != coords) broken("a query changed the path");
    }
    return 0;
}
