#pragma once
// Motion tracks of layers: one node's transform and opacity, or its
// horizontal background position, sampled at positions of a time segment
// and refined until straight-line interpolation between neighbouring
// samples strays at most 0.05 px at the box's corners and 0.002 in opacity.
// Background tracks are also collapsed where the content holds still and
// reused from the previous frame when their inputs did not change.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "widget/css/css.h"
#include "widget/renderer/layers/layer_tree.h"

namespace layers {

using NameValue = std::pair<std::string, std::string>;

// What the samplers reach of the animation engine and the renderer.
class MotionHost {
  public:
    virtual ~MotionHost() = default;
    // The node's animated values at a time of the frame clock (seconds).
    virtual std::vector<NameValue> animated_values(int64_t node_id, double time) const = 0;
    // The last entry of `values` with exactly that name, else the node's own
    // value or the property's initial text.
    virtual std::string value_of(const std::vector<NameValue>& values, int64_t node_id,
                                 std::string_view property) const = 0;
    // The x of `image` placed in `area` by a background-position text; none
    // when the text cannot be read or moves the content vertically.
    virtual std::optional<float> read_background_position(std::string_view text, const Rect& area,
                                                          const Rect& image) const = 0;
};

struct Segment {
    double segment_start = 0;   // seconds
    double segment_length = 0;  // seconds
    uint8_t periodic = 0;
};

using Corners = std::array<std::pair<float, float>, 4>;
Corners corners_of(const Rect& r);

struct SampleContext {
    const MotionHost& animations;
    int64_t node = 0;
    Segment segment;
    float width = 0;
    float height = 0;
    css::Affine2D to_origin;    // by the transform origin in widget coordinates
    css::Affine2D from_origin;  // the opposite translation
    std::vector<LayerSample>& samples;
    Corners corners{};
    uint8_t failed = 0;
};

struct BackgroundSampleContext {
    const MotionHost& animations;
    int64_t node = 0;
    Segment segment;
    Rect area;                       // the background positioning area
    Rect image;                      // the layer's rect, the content at rest
    std::string_view rest_position;  // the element's own background-position
    std::vector<LayerSample>& samples;
    Corners corners{};
    uint8_t failed = 0;
};

inline constexpr size_t kMaxTrackSamples = 1024;

// The frame-clock time of a segment position.
double time_of(const Segment& segment, double position);

bool sample_motion(const SampleContext& context, double position, LayerSample& sample);
void refine_motion(SampleContext& context, const LayerSample& start, double p0, double p1,
                   const LayerSample& end, uint32_t depth);
bool sample_background_motion(const BackgroundSampleContext& context, double position,
                              LayerSample& sample);
void refine_background_motion(BackgroundSampleContext& context, const LayerSample& start, double p0,
                              double p1, const LayerSample& end, uint32_t depth);

// The whole track: position 0, then each eighth refined from the one
// before. False when a sample fails or the track grows too long.
bool build_motion_track(SampleContext& context);

// The track with each run of equal samples (matrix and opacity) kept as its
// first and last member; the track's last sample always stays.
std::vector<LayerSample> collapse_runs(const std::vector<LayerSample>& samples);

// A background-position layer's track, with runs of equal samples
// collapsed to their first and last.
struct BackgroundTrackInputs {
    const MotionHost& animations;
    int64_t node = 0;
    Segment segment;
    Rect area;
    Rect rect;
    std::string_view rest_position;
    uint64_t layer_id = 0;
};
bool build_background_track(const BackgroundTrackInputs& inputs, std::vector<LayerSample>& out);

struct ReusedTrack {
    double segment_start = 0;
    double segment_length = 0;
    std::vector<LayerSample> samples;
    uint8_t periodic = 0;
    uint64_t content_serial = 0;
};
// The old layer's track when it still serves the candidate.
std::optional<ReusedTrack> reuse_background_track(const Segment& candidate, const Rect& rect,
                                                  uint64_t signature, const Layer& old);

}  // namespace layers
