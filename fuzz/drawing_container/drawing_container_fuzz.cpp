// Drives the drawing container's slots with arbitrary geometry (any float,
// NaN and infinities included): nothing may crash or hang, the border and
// image operations leave the clip stack as they found it, an image layer
// never tiles past its bound, and the records always write a block that
// reads back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "widget/document/drawing_container.h"
#include "widget/wire/records.h"

namespace {

// Turns the fuzz bytes into typed arguments. Once the bytes run out every read gives zero, so an
// operation that has begun can still fill all its arguments.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Builds the bits with the lowest byte first, so 00 00 80 3F becomes 0x3F800000, which is 1.0.
    // No pattern is filtered out, which is how NaN, infinities and denormals get in.
    float number() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= uint32_t{byte()} << (8 * i);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Braces evaluate their items from left to right, so the bytes fill the fields in declaration
    // order.
    vireolay::Rect rect() { return {number(), number(), number(), number()}; }
    // One byte decides: if it is even the radii keep their defaults, if odd the next 32 bytes give
    // eight floats.
    vireolay::CornerRadii radii() {
        vireolay::CornerRadii r;
        if (byte() & 1)
            r = {number(), number(), number(), number(), number(), number(), number(), number()};
        return r;
    }
    vireolay::WebColor color() { return vireolay::WebColor::rgba(byte(), byte(), byte(), byte()); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The borrow is a temporary that ends with this statement, so none is held when the next operation
// changes the display.
size_t clip_depth(const document::DrawingContainer& c) {
    return c.display.borrow()->clip_stack.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    document::DrawingContainer c;
    c.viewport = {400, 2, 300};
    // Two entries of the same size that differ in their first and last fields; the background case
    // draws one or the other.
    c.images.borrow_mut()->emplace("a", document::ImageEntry{1, 0, 8, 8, 0});
    c.images.borrow_mut()->emplace("s", document::ImageEntry{0, 0, 8, 8, 1});
    const vireolay::DocumentContainer h = c.handle();
    // At most 64 operations run, which bounds the work of a long input.
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const uint8_t op = in.byte();
        // Depth and record count are read before the operation, as the baseline for the checks in
        // the border and image cases.
        const size_t depth = clip_depth(c);
        const size_t before = c.display.borrow()->list.size();
        switch (op % 10) {
            case 0: {
                vireolay::BorderSet b;
                b.radii = in.radii();
                for (auto& s : b.sides)
                    s = vireolay::BorderSide{in.number(), in.byte() % 8u, in.color()};
                h.ops->draw_borders(h.self, {}, b, in.rect(), 0);
                // Any clip the border drawing pushes for itself must be popped again, even when
                // widths or radii are NaN.
                if (clip_depth(c) != depth) std::abort();
                break;
            }
            case 1: {
                vireolay::BackgroundPaint layer{in.rect(), in.radii(),     in.rect(), in.rect(),
                                                0,         in.byte() % 4u, 0,         {}};
                // Sides that hide the tiles under them: any widths at all.
                if (in.byte() & 1)
                    layer.opaque_border = {in.number(), in.number(), in.number(), in.number()};
                h.ops->draw_background_image(h.self, {}, layer, (in.byte() & 1) ? "a" : "s", "");
                if (clip_depth(c) != depth) std::abort();
                // Counts just the records this call added. A tiny tile over a huge area must stop
                // at the bound. The sizes are unsigned, so a list that shrank would wrap to a huge
                // number and abort as well.
                if (c.display.borrow()->list.size() - before > 4096) std::abort();
                break;
            }
            case 2:
                h.ops->push_clip(h.self, in.rect(), in.radii());
                break;
            // Nothing pairs this with a push, so it may meet an empty stack; the suspend, resume
            // and transform cases can come unpaired too.
            case 3:
                h.ops->pop_clip(h.self);
                break;
            case 4:
                (in.byte() & 1) ? h.ops->suspend_clips(h.self) : h.ops->resume_clips(h.self);
                break;
            case 5: {
                vireolay::TransformGroup g;
                g.opacity = in.number();
                for (float& m : g.matrix) m = in.number();
                g.backface_hidden = in.byte() & 1;
                h.ops->push_transform(h.self, g);
                break;
            }
            case 6:
                h.ops->pop_transform(h.self);
                break;
            case 7: {
                vireolay::ShapePath p;
                const uint8_t n = in.byte() % 8;
                // Up to seven verbs, each from 0 to 4 and each followed by exactly one point
                // whatever its kind, so the path code must cope with verbs and points that do not
                // match up.
                for (uint8_t i = 0; i < n; ++i) {
                    p.verbs.push_back(in.byte() % 5);
                    p.points.push_back(in.number());
                    p.points.push_back(in.number());
                }
                p.fill = true;
                p.fill_rule = in.byte() & 1;
                h.ops->draw_svg_shape(h.self, {}, p);
                h.ops->push_clip_path(h.self, p);
                (void)h.ops->point_in_path(h.self, p, in.number(), in.number());
                break;
            }
            case 8:
                h.ops->draw_box_shadow(
                    h.self, {}, in.rect(), in.radii(),
                    vireolay::BoxShadowPaint{in.number(), in.number(), in.number(), in.number(),
                                             in.color(), in.byte()});
                break;
            default:
                if (in.byte() & 1) c.reduce_paint();
                break;
        }
    }
    std::string block;
    // Clips and transforms may still be open here, and the list must encode all the same. Writing
    // and reading both use default caps, and the record count must survive the trip.
    if (!wire::encode_display_records(block, {}, c.display.borrow()->list)) std::abort();
    const auto read = wire::decode_display_records(block, {});
    if (!read || read->records.size() != c.display.borrow()->list.size()) std::abort();
    return 0;
}
