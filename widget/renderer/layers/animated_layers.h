#pragma once
// The animation side of the layer tree. It finds the nodes that animate at
// the frame time, gives each a stretch of time over which its motion can be
// sampled ahead (up to the next start or end, or one period of an endless
// repetition), derives the time the tree must be built again and a plan
// hash that lets unchanged frames skip the build. Nodes whose animations
// touch only transform and opacity get layers with sampled motion tracks;
// nodes whose animations touch only the background position get layers of
// their background drawn apart, with a track that follows the position.
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "widget/animations/animations.h"
#include "widget/document/bit_set.h"
#include "widget/document/display_list.h"
#include "widget/renderer/layers/eligibility.h"
#include "widget/renderer/layers/layer_tree.h"
#include "widget/renderer/layers/motion.h"
#include "widget/shadow/shadow_tree.h"

namespace layers {

struct AnimationPlanEntry {
    int64_t node = 0;
    uint64_t signature = 0;
    double segment_start = 0;
    double segment_length = 0;
    double next_event = std::numeric_limits<double>::infinity();
    uint8_t has_segment = 1;
    uint8_t periodic = 0;
};

struct LayerCandidate {
    Rect rect;
    int64_t node = 0;
    uint64_t signature = 0;
    double segment_start = 0;
    double segment_length = 0;
    double next_event = std::numeric_limits<double>::infinity();
    uint8_t has_segment = 1;
    uint8_t periodic = 0;
};

struct AnimationPlan {
    std::vector<int64_t> animating;  // ascending, each once
    std::vector<AnimationPlanEntry> entries;
    double deadline = std::numeric_limits<double>::infinity();
    uint64_t hash = 0;
};

// What the plan hash mixes in besides the animations.
struct PlanInputs {
    double viewport_width = 0;  // CSS pixels
    uint64_t layout_generation = 0;
    bool listens_iteration = false;
};

inline constexpr double kMinSegmentLength = 0.1;  // seconds
inline constexpr double kPeriodTolerance = 0.000001;
inline constexpr double kSegmentEndTolerance = 0.001;
inline constexpr float kMaxRasterScale = 3;

// The nodes animating at `now` (seconds), ascending.
std::vector<int64_t> animating_nodes(const animations::Animations& state, double now);

// The hash of everything that shapes the node's motion; `motion` gives the
// node's declared, animated or initial values.
uint64_t node_signature(const animations::Animations& state, int64_t node,
                        const MotionHost& motion);

AnimationPlan plan_animations(const animations::Animations& state, const PlanInputs& inputs,
                              const MotionHost& motion, double now);

// One background layer drawn apart: the areas of its one background layer
// and the records that drawing it alone (in its positioning area, without
// corner radii) produced.
struct BackgroundCapture {
    Rect painting_area;     // the box that background-clip selects
    Rect positioning_area;  // the padding box
    std::array<float, 8> radii{};
    std::vector<document::DisplayRecord> records;
};

// What background layers reach of painting.
class BackgroundHost {
  public:
    virtual ~BackgroundHost() = default;
    // None unless the element is not inline-level, has no border, and is
    // painted by exactly one background layer, a gradient that does not
    // repeat, with a padding-box origin and scroll attachment; also none
    // when the areas are empty or the drawing produced no record.
    virtual std::optional<BackgroundCapture> capture_background(uint32_t element) = 0;
    // The content hash of display records.
    virtual uint64_t hash_records(const std::vector<document::DisplayRecord>& records) const = 0;
};

// What one build of the animated layers reads.
struct AnimatedContext {
    const shadow::ShadowTree& shadow;
    const LayoutView& view;
    const animations::Animations& animations;
    const MotionHost& motion;
    BackgroundHost& backgrounds;
};

using LayerList = std::vector<std::pair<int64_t, Layer>>;

// The per-build state of the animated layers: the plan, the node sets and
// the candidates. Later sources (static promotion) read the sets.
class AnimatedLayers {
  public:
    explicit AnimatedLayers(const AnimatedContext& context) : context_(context) {}

    // Plans the animations; answers the plan hash and the deadline.
    LayerPlan plan(const PlanInputs& inputs, double now);
    // The candidates of animated layers and the background entries.
    LayerCandidates collect();
    LayerList animated_layers(PageState& page);
    LayerList background_layers(PageState& page, const std::map<int64_t, Layer>& so_far);

    const AnimationPlan& current_plan() const { return plan_; }
    const std::vector<LayerCandidate>& candidates() const { return candidates_; }
    bool animating(int64_t node) const { return animating_.contains(node); }
    bool compositable_animating(int64_t node) const { return compositable_.contains(node); }
    bool blocked(int64_t node) const { return blocked_.contains(node); }
    // Whether an ancestor of the node (ids 0 passed) keeps it from a layer.
    bool ancestor_blocks_node(int64_t node);
    const document::BitSet& compositable_bits() const { return compositable_bits_; }

  private:
    bool ancestor_blocks(int64_t node);

    const AnimatedContext& context_;
    AnimationPlan plan_;
    std::set<int64_t> animating_;
    std::set<int64_t> compositable_;
    std::set<int64_t> blocked_;
    document::BitSet compositable_bits_;
    std::unordered_map<int64_t, uint8_t> ancestor_cache_;
    std::vector<LayerCandidate> candidates_;
    std::vector<AnimationPlanEntry> background_entries_;
};

}  // namespace layers
