#pragma once
// The renderer's side of the animation state: the step that moves the
// animations forward and writes their values into the layout document, the
// query that tells it which layout elements take part in animation, the
// frame need and the running heavy animations that the paint budget reads.
//
// Renderer task only; nothing here has a lock of its own.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sandbox/json/json.h"
#include "widget/animations/animations.h"
#include "widget/paint/budget.h"
#include "widget/renderer/layers/layer_tree.h"

namespace renderer {

class Renderer;
struct Services;

// Element id (the shadow node id in "data-mwid") to its declared texts,
// property name to a non-empty value.
using ElementDeclarations = std::map<int64_t, animations::ValueMap>;

struct AnimatedElementCacheEntry {
    uint64_t document_stamp = 0;
    ElementDeclarations answer;
    uint64_t generation = 0;
    std::vector<std::string> names;
    std::vector<std::string> triggers;
    std::vector<int64_t> ids;
};

inline constexpr size_t kAnimatedElementCacheSize = 4;

// The last answers, most recently used first.
struct AnimatedElementCache {
    std::vector<AnimatedElementCacheEntry> entries;
};

// The renderer's animation-step fields: one member of `Renderer`.
struct AnimationStepState {
    bool busy = false;
    // "d" or "l", then every style element's text followed by 0x01.
    std::string style_signature;
    uint64_t last_applied_generation = 0;
    AnimatedElementCache cache;
    uint64_t query_generation = 0;  // 0: no layout document
    // The declared texts of the last step, which the layer builder reads.
    ElementDeclarations declarations;
};

struct ElementQueryAnswer {
    ElementDeclarations declarations;
    uint64_t generation = 0;
};

// Which elements of the layout document are listed by id or declare one of
// the trigger properties as raw text, with their declared texts of `names`.
// Answers from the cache while the document and the request are unchanged.
ElementQueryAnswer query_animated_elements(Renderer& r, const std::vector<std::string>& names,
                                           const std::vector<std::string>& triggers,
                                           const std::vector<int64_t>& ids);

// What the query compares to tell one layout document state from another:
// the document's id and address, the layout runs so far and the document's
// structure, sheet and style generations.
uint64_t document_stamp(Renderer& r);

// The trigger properties of the first query, in order.
const std::vector<std::string>& animation_trigger_properties();

// Moves the animations forward at the renderer clock and writes the sampled
// values into the layout document. Does nothing while a step runs or once
// the widget is stopped.
void run_animation_step(Renderer& r);

// The elements whose layer the client's compositor animates; their
// animations keep no frames coming.
std::set<int64_t> compositor_animated_elements(const layers::PageState& page);

// Whether an animation outside the compositor-animated elements still
// changes the picture at `now_seconds`.
bool wants_frame(Renderer& r, double now_seconds);

// The signature of the heavy animations running at `now_seconds`; with a
// list, the list is refilled with them (what the paint budget reads).
uint64_t running_heavy_animations(Renderer& r, double now_seconds,
                                  std::vector<paint::HeavyAnimation>* list);

// After platform input has become DOM events: the animation step, through
// its services entry.
void finish_input_events(Renderer& r);

// Empties the animation event queue into the renderer's waiting reports.
void flush_animation_events(Renderer& r);

// The layout document is being replaced: what the animation step read off
// its elements goes with it.
void forget_document_answers(Renderer& r);

// Fills the animation entries of `Services`.
void install_animation_services(Services& services);

}  // namespace renderer
