// What the canvas module asks the tree about the other canvases and the
// images a drawImage command names by node id.
#include "platform/system/fatal.h"
#include "widget/shadow/shadow_tree.h"

namespace shadow {

// Answers how much room the other canvases leave and what a node id offers to drawImage. Both sums
// skip the canvas whose number is passed, so its present size or data does not count against its
// own change, and both end in a fatal stop on overflow. With one other canvas of 1024 x 1024,
// 16777216 - 1048576 leaves 15728640 pixels. The image lookup tries stored canvases, then the
// running one, then an img element.
int64_t ShadowTree::canvas_pixels_left(const std::map<int64_t, CanvasState>& canvases,
                                       int32_t number) {
    int64_t used = 0;
    for (const auto& [id, canvas] : canvases) {
        if (canvas.number == number) continue;
        int64_t area = 0;
        if (__builtin_mul_overflow(int64_t{canvas.width}, int64_t{canvas.height}, &area) ||
            __builtin_add_overflow(used, area, &used)) {
            platform::fatal_stop("shadow tree: canvas pixel sum overflows");
        }
    }
    return kCanvasPixelBudget - used;
}

uint32_t ShadowTree::canvas_data_of_others(const std::map<int64_t, CanvasState>& canvases,
                                           int32_t number) {
    uint32_t sum = 0;
    for (const auto& [id, canvas] : canvases) {
        if (canvas.number == number) continue;
        // Commands and bytes count alike: 10 commands and 200 bytes add 210.
        if (__builtin_add_overflow(sum, canvas.retained_commands, &sum) ||
            __builtin_add_overflow(sum, canvas.retained_bytes, &sum)) {
            platform::fatal_stop("shadow tree: canvas data sum overflows");
        }
    }
    return sum;
}

ImageSource ShadowTree::image_source(const CanvasInUse& in_use, int64_t node_id,
                                     const ImageService& images) const {
    if (const auto it = canvases_.find(node_id); it != canvases_.end()) {
        const CanvasState& c = it->second;
        return {true, 0, c.number, static_cast<float>(c.width), static_cast<float>(c.height)};
    }
    // The running canvas is out of canvases_, so the lookup above misses it. Without this branch a
    // canvas drawing itself would fail the img test below and be reported as not found.
    if (in_use.present && in_use.node_id == node_id) {
        return {true, 0, in_use.number, static_cast<float>(in_use.width ? *in_use.width : 0),
                static_cast<float>(in_use.height ? *in_use.height : 0)};
    }
    const Found found = find(node_id);
    if (!found.found) return {};
    const ShadowNode& node = live_node(found.index);
    if (node.kind != NodeKind::Element || node.tag != "img") return {};
    const std::string* source = node.attribute("src");
    if (source == nullptr || source->size() <= 4 || !source->starts_with("data:")) return {};
    if (images.decode == nullptr) return {};
    const std::optional<DecodedImage> decoded = images.decode(images.context, *source);
    if (!decoded) return {};
    return {true, decoded->handle, 0, decoded->width, decoded->height};
}

}  // namespace shadow
