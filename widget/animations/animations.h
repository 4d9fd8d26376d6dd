#pragma once
// The renderer's animation state: the @keyframes rules, the running CSS
// animations and transitions of every element, their base values, the
// script-created animations and the script's controls, the shared parse and
// interpolation caches, and the queue of animation events. The renderer
// holds exactly one and touches it on its own task only.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "widget/animations/interpolate.h"
#include "widget/animations/seeded_hash.h"
#include "widget/animations/timing_function.h"

namespace animations {

// Property text → value text, ordered by the bytes of the name.
using ValueMap = std::map<std::string, std::string, std::less<>>;

struct CssKeyframe {
    std::optional<TimingFunction> timing_function;  // the keyframe's own
    double offset = 0;                              // from 0, to 1, N% N/100
    // In source order; a later declaration of a property wins when read.
    std::vector<std::pair<std::string, std::string>> declarations;
};

// What the timing of a CSS animation reports through: the last iteration
// index seen and whether the end was reported.
struct CssAnimationEventState {
    uint32_t last_iteration = 0;
    uint8_t ended = 0;
};

// Times in seconds.
struct CssAnimationRecord {
    std::optional<double> paused_at;
    double duration = 0;
    double delay = 0;
    double iteration_count = 1;
    std::string name;
    std::string timing_function;
    std::string direction = "normal";
    std::string fill_mode = "none";
    uint8_t play_state_paused = 0;
    double start_time = 0;
    double total_paused_time = 0;
    CssAnimationEventState events;
    // Written once by the declaration pass and reset whenever it replaces
    // the record's declared settings; no sampler reads it.
    std::optional<uint64_t> settings_hash;
};

// Times in seconds.
struct TransitionRecord {
    double start_time = 0;
    double duration = 0;
    double delay = 0;
    TimingFunction timing_function;
    std::string from;
    std::string to;
    std::string specified_property;  // may be "all"
    uint8_t paint_class = 2;         // 1 heavy, 2 light
    uint8_t backdrop = 0;
};

// The script's control over one CSS animation or transition; seconds.
struct AnimationControl {
    std::optional<double> start_time;
    std::optional<double> hold_time;
    double origin = 0;
    double playback_rate = 1;
    uint8_t cancelled = 0;
};

struct Keyframe {
    double offset = 0;
    TimingFunction easing;
    std::string composite;  // "add", "accumulate", "replace" or empty
    // Sorted by name, then by value, bytewise.
    std::vector<std::pair<std::string, std::string>> properties;
};

// A script-created animation; times in milliseconds of the renderer clock.
struct AnimationRecord {
    std::optional<double> start_time;
    std::optional<double> hold_time;
    TimingFunction timing_function;
    double duration = 0;
    double delay = 0;
    double end_delay = 0;
    double iteration_count = 1;
    double iteration_start = 0;
    double playback_rate = 1;
    std::vector<Keyframe> keyframes;
    std::string direction = "normal";
    std::string fill = "none";
    std::string composite = "replace";
    std::string iteration_composite = "replace";
    int64_t animation_id = 0;
    int64_t target = 0;
    std::vector<std::string> property_names;  // distinct, by first appearance
    uint8_t paint_class = 2;
    uint8_t backdrop = 0;
};

enum class AnimationEventKind : uint8_t { Start = 0, Iteration = 1, End = 2, TransitionEnd = 3 };

struct AnimationEvent {
    int64_t element = 0;
    double elapsed_time = 0;  // seconds
    std::string name;         // animation name, or the transition's property
    AnimationEventKind kind = AnimationEventKind::Start;
};

struct AnimationCaches {
    TimingFunctionCache timing_functions;
    InterpolationCache interpolation;
};

// The caches behind one exclusive lock, shared by reference.
struct SharedAnimationCaches {
    std::mutex lock;
    AnimationCaches caches;
};

struct PaintClass {
    uint8_t paint_class = 2;
    uint8_t backdrop = 0;
};

// Every animated element's values of one frame, by element id.
using AnimatedStyles = std::map<int64_t, AnimatedValues>;

// What the frame's layer map tells the sampler about an element: the
// compositor_animation byte of its layer (0 the layer animates the
// transform family, 1 its background position), or none when the element
// has no layer record.
struct LayerLookup {
    const void* context = nullptr;
    std::optional<uint8_t> (*compositor_animation)(const void* context, int64_t element) = nullptr;
};

// One animation that runs for the paint side at a time.
struct RunningAnimation {
    int64_t element = 0;
    int64_t animation_id = 0;  // a script animation's id; 0 otherwise
    std::string name;          // the CSS animation's name or the transition's property
    uint8_t paint_class = 1;
    uint8_t backdrop = 0;
    uint8_t kind = 'a';  // 'a' CSS animation, 't' transition, 'w' script animation
};

using KeyframesRules =
    std::unordered_map<std::string, std::vector<CssKeyframe>, SeededTextHash, std::equal_to<>>;
using ControlMap = std::map<int64_t, std::map<std::string, AnimationControl, std::less<>>>;

struct Animations {
    KeyframesRules keyframes_rules;  // each array sorted by offset (stable)
    std::unordered_map<std::string, PaintClass, SeededTextHash, std::equal_to<>> paint_classes;
    std::unordered_map<int64_t, ValueMap, SeededIdHash> script_animated_values;
    std::map<int64_t, std::vector<CssAnimationRecord>> css_animations;
    std::map<int64_t, std::map<std::string, TransitionRecord, std::less<>>> transitions;
    std::map<int64_t, ValueMap> base_values;
    ControlMap controls;
    std::map<int64_t, AnimationRecord> script_animations;
    std::shared_ptr<SharedAnimationCaches> caches = std::make_shared<SharedAnimationCaches>();
    std::vector<AnimationEvent> events;

    const std::vector<CssKeyframe>* keyframes(std::string_view name) const;
    bool has_keyframes(std::string_view name) const { return keyframes(name) != nullptr; }

    // Replaces the rules as a whole, sorting each by offset (stable), and
    // empties the paint-class cache with them.
    void replace_keyframes_rules(KeyframesRules rules);

    // The control of an element's CSS animation ("animation:" + name) or
    // transition ("transition:" + property), if the script set one.
    const AnimationControl* control(int64_t element, std::string_view prefix,
                                    std::string_view name) const;

    // Once per frame: the values of every animated element at `now`
    // (seconds), leaving out what the element's compositor layer animates.
    // Advances the CSS animations' event state, retires finished and
    // cancelled transitions and queues their events. Holds the cache lock
    // throughout.
    AnimatedStyles sample_styles(double now, const LayerLookup& layers);

    // The values that one element's animations give at `now`, without any
    // side effect on the state. Holds the cache lock throughout.
    AnimatedValues sample_element(double now, int64_t element) const;

    // The properties animated on the element at any time, distinct, in the
    // order of first appearance.
    std::vector<std::string> animated_properties(int64_t element) const;

    // Whether any animation outside the excluded elements still changes the
    // picture at `now` (seconds).
    bool needs_frame(const std::set<int64_t>& excluded, double now) const;

    // The signature of the heavy animations running at `now`, independent
    // of their order; with a list, the list is refilled with them. Fills
    // the paint-class cache.
    uint64_t running_signature(std::vector<RunningAnimation>* list, double now);

    // Replaces the @keyframes rules by those of the style texts (each
    // already resolved for the colour scheme), in document order; a later
    // rule of a name wins. Holds the cache lock throughout.
    void rebuild_keyframes_rules(const std::vector<std::string_view>& style_texts);

    // Brings the CSS animations, transitions, base values and script
    // controls up to date with every element's declarations of the watched
    // properties (by element id) at `now` (seconds): unchanged animations
    // go on, changed ones keep their timeline, new ones start with their
    // start events, elements missing from the input are forgotten. Holds
    // the cache lock throughout.
    void apply_styles(const std::map<int64_t, ValueMap>& declarations, double now);

    // The paint class of the @keyframes rule of that name, from the cache
    // or computed and stored; a missing rule is light.
    PaintClass keyframes_paint_class(std::string_view name);
};

// Sorts keyframes by offset; equal offsets keep their order.
void sort_by_offset(std::vector<CssKeyframe>& frames);

// The @keyframes rules of style texts, found by a scanner of their own:
// "@keyframes" or "@-webkit-keyframes" (the word in any case), a name
// without its quotes, and the from, to and percentage blocks of the body,
// each rule sorted by offset with equal offsets in source order.
KeyframesRules scan_keyframes_rules(const std::vector<std::string_view>& style_texts,
                                    TimingFunctionCache& cache);

// The keys of the control map.
std::string control_key(std::string_view prefix, std::string_view name);
const AnimationControl* find_control(const ControlMap& controls, int64_t element,
                                     std::string_view prefix, std::string_view name);
inline constexpr std::string_view kAnimationKey = "animation:";
inline constexpr std::string_view kTransitionKey = "transition:";

}  // namespace animations
