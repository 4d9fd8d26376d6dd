#pragma once
// The top routine of frame composition: the display list of one frame, by
// the fast road (the list cached from the last composition, re-sent when
// only canvas content or layer properties changed) or by the full road (a
// fresh layer list, clips that clip nothing dropped, the link pass, frame
// items and their damage against the previous frame).
#include <cstdint>
#include <vector>

#include "widget/compositor/fast_road.h"
#include "widget/compositor/frame.h"
#include "widget/document/display_list.h"
#include "widget/renderer/layers/layer_tree.h"

namespace compositor {

// What one composition keeps for the next.
struct CompositionState {
    CompositionKey composition_key;
    std::vector<DisplayRecord> cached_display_list;
    bool cached_list_valid = false;
    // The previous frame's items, the damage found and the dirty canvases.
    DamageState damage;
};

// What composition reaches of the renderer.
class CompositionHost {
  public:
    virtual ~CompositionHost() = default;
    // The renderer step around the composition.
    virtual void open_step() = 0;
    virtual void close_step() = 0;
    // Settles a layout step that is owed and reports the viewport.
    virtual void settle_owed_step() = 0;
    // The key values of the page as they stand now.
    virtual CompositionKey current_key() = 0;
    // Refreshes the link targets when the layout changed since the last
    // refresh (the link key), and their target list when there are any.
    virtual void refresh_link_targets() = 0;
    // A fresh layer list; it also clears the page's redraw flag.
    virtual std::vector<DisplayRecord> build_layer_list() = 0;
    virtual void apply_link_pass(std::vector<DisplayRecord>& list) = 0;
};

// Composes one frame: the display list, with `state.damage` telling which
// rectangles changed (when `damage_valid`).
std::vector<DisplayRecord> compose_frame(CompositionState& state, layers::PageState& page,
                                         CompositionHost& host);

}  // namespace compositor
