/*
 * Carries out the create, resize and run operations on canvases that the shadow tree holds. Each
 * one works on the module's state inside the canvas body, collects its records in a local list,
 * copies the sizes back to the tree's fields and moves the records out as one batch. The limits
 * reach the canvas code through callbacks with an untyped pointer to a local of the running
 * operation, so they must not be kept after it returns.
 */
#include "widget/canvas/shadow_canvas.h"

#include <memory>
#include <utility>

#include "platform/system/fatal.h"

namespace canvas {

namespace {

// The tree's fields follow the canvas.
void sync(shadow::CanvasState& canvas) {
    const CanvasState& s = state_of(canvas);
    canvas.width = s.width;
    canvas.height = s.height;
    // Both counters are in coordinates, one float each, and not in commands or bytes.
    canvas.retained_commands = static_cast<uint32_t>(s.path.coords.size());
    canvas.retained_bytes = s.stored_path_coords;
}

// Takes the id and size from the state, so it has to run after the operation has settled them. An
// operation that made no records adds no batch.
void hand_on(const CanvasState& s, DrawRecords out, shadow::DrawingRecords& records) {
    if (out.empty()) return;
    auto batch = std::make_unique<CanvasRecords>();
    batch->canvas_id = s.id;
    batch->width = s.width;
    batch->height = s.height;
    batch->records = std::move(out);
    records.push_back(std::move(batch));
}

// A pixel allowance worked out before the operation; the callback returns it whatever id it is
// asked about.
struct Fixed {
    int64_t pixels;
};

}  // namespace

CanvasState& state_of(shadow::CanvasState& canvas) {
    // The cast gives null both for an absent body and for a body of another type, so one check
    // covers the two.
    auto* body = dynamic_cast<CanvasBodyState*>(canvas.body.get());
    if (body == nullptr)
        platform::fatal_stop("canvas: a tree canvas without the canvas module's state");
    return body->state;
}

const CanvasState& state_of(const shadow::CanvasState& canvas) {
    const auto* body = dynamic_cast<const CanvasBodyState*>(canvas.body.get());
    if (body == nullptr)
        platform::fatal_stop("canvas: a tree canvas without the canvas module's state");
    return body->state;
}

shadow::CanvasState create_tree_canvas(const shadow::ShadowTree& tree, int64_t node_id,
                                       int32_t width, int32_t height,
                                       shadow::DrawingRecords& records) {
    // The narrowing keeps the low half only: node 4294967303 becomes canvas 7.
    const uint32_t id = static_cast<uint32_t>(node_id);
    Fixed left{shadow::ShadowTree::canvas_pixels_left(tree.canvases(), static_cast<int32_t>(id))};
    const PixelBudget budget{
        &left, [](void* self, uint32_t) { return static_cast<Fixed*>(self)->pixels; }};
    auto body = std::make_unique<CanvasBodyState>();
    body->state.id = id;
    DrawRecords out;
    // A size over the budget leaves the new canvas at its starting size, and the reset record is
    // made all the same.
    resize(body->state, budget, width, height, out);
    shadow::CanvasState canvas;
    canvas.number = static_cast<int32_t>(id);
    canvas.handle = id;
    // This reads the state through body and so comes before the move below; sync looks the state
    // up through canvas.body and so comes after it.
    hand_on(body->state, std::move(out), records);
    canvas.body = std::move(body);
    sync(canvas);
    return canvas;
}

// The caller supplies the pixels left, since no tree is passed in to ask.
void resize_tree_canvas(shadow::CanvasState& canvas, int32_t width, int32_t height,
                        int64_t pixels_left, shadow::DrawingRecords& records) {
    CanvasState& s = state_of(canvas);
    Fixed left{pixels_left};
    const PixelBudget budget{
        &left, [](void* self, uint32_t) { return static_cast<Fixed*>(self)->pixels; }};
    DrawRecords out;
    resize(s, budget, width, height, out);
    sync(canvas);
    hand_on(s, std::move(out), records);
}

void run_tree_canvas(const shadow::ShadowTree& tree, shadow::CanvasState& canvas,
                     const shadow::CanvasInUse& in_use, const json::JsonValue& commands,
                     shadow::DrawingRecords& records, const shadow::ImageService& images,
                     const FontServices& fonts, const std::atomic<bool>* cancelled) {
    CanvasState& s = state_of(canvas);
    // The context has a single self pointer, so everything its callbacks need is bundled here.
    struct Link {
        const shadow::ShadowTree& tree;
        shadow::CanvasInUse self;  // sized by the canvas as it runs
        const shadow::ImageService& images;
        const FontServices& fonts;
    } link{tree, {true, in_use.node_id, canvas.number, &s.width, &s.height}, images, fonts};
    CanvasContext context;
    context.self = &link;
    // Asked of the tree at each call, unlike the fixed allowance used for creating and resizing.
    context.pixels_left = [](void* self, uint32_t id) {
        return shadow::ShadowTree::canvas_pixels_left(static_cast<Link*>(self)->tree.canvases(),
                                                      static_cast<int32_t>(id));
    };
    context.other_path_coords = [](void* self, uint32_t id) {
        return shadow::ShadowTree::canvas_data_of_others(static_cast<Link*>(self)->tree.canvases(),
                                                         static_cast<int32_t>(id));
    };
    // The running canvas is out of the registry, so the tree can only find it through l.self. That
    // holds pointers to the live width and height, and a resize earlier in the list is seen here.
    context.image_source = [](void* self, int64_t node_id) {
        const Link& l = *static_cast<Link*>(self);
        const shadow::ImageSource found = l.tree.image_source(l.self, node_id, l.images);
        return ImageSourceInfo{found.found, found.handle, found.canvas_number, found.width,
                               found.height};
    };
    // A missing service leaves the context's callback unset; a wrapper around it would call a null
    // pointer.
    if (fonts.font != nullptr) {
        context.font = [](void* self, std::string_view text) {
            const FontServices& f = static_cast<Link*>(self)->fonts;
            return f.font(f.self, text);
        };
    }
    if (fonts.text_width != nullptr) {
        context.text_width = [](void* self, uint32_t font, std::string_view text) {
            const FontServices& f = static_cast<Link*>(self)->fonts;
            return f.text_width(f.self, font, text);
        };
    }
    context.cancelled = cancelled;
    DrawRecords out;
    execute(s, context, commands, out);
    // A cancelled run ends here too: what it drew before the stop is still synced and handed on.
    sync(canvas);
    hand_on(s, std::move(out), records);
}

}  // namespace canvas
