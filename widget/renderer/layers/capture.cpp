/*
 * Resets the per-paint state of a drawing container: the recorder, the filter colours and the
 * cache of replayed groups, each cleared by its own call.
 */
#include "widget/renderer/layers/capture.h"

namespace layers {

void reset_recording(document::DrawingContainer& container) {
    auto state = container.display.borrow_mut();
    state->list.clear();
    state->clip_stack.clear();
    state->kept_clip_stacks.clear();
}

void prepare_paint(document::DrawingContainer& container, const vireolay::Document& document) {
    auto colours = container.element_colors.borrow_mut();
    colours->clear();
    for (size_t n = 0; n < document.elements.size(); ++n) {
        const vireolay::ElementStyle& style = document.elements[n].style;
        if (style.filters.empty() && style.backdrop_filters.empty()) continue;
        // A colour whose kind is not 0 is tagged kNoElementColor, though its channels are copied
        // all the same.
        const vireolay::WebColor c = style.color;
        (*colours)[static_cast<uint32_t>(n)] = document::ElementColor{
            c.kind == 0 ? uint8_t{0} : document::kNoElementColor, c.red, c.green, c.blue, c.alpha};
    }
}

void clear_group_cache(document::DrawingContainer& container) {
    auto state = container.display.borrow_mut();
    state->replay_cache.clear();
    // The counter must fall with the cache, or it would count records no longer held.
    state->cached_record_total = 0;
}

}  // namespace layers
