/*
 * Turns the running animations into compositor layers with sampled motion. The calls build on each
 * other: plan() works out per node the stretch of time that can be sampled ahead and keeps it in
 * plan_, collect() sorts those entries into layer candidates and background entries, and
 * animated_layers() and background_layers() turn the two lists into layers. collect() also refills
 * the node sets and the ancestor cache that the later steps read, so it has to run after plan()
 * and before either layer call. A node's signature ties the steps together: it feeds the plan
 * hash, becomes the layer id and decides whether a track in the page's layer tree can be reused.
 */
#include "widget/renderer/layers/animated_layers.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "widget/animations/timing.h"
#include "widget/record_hash/record_hash.h"

namespace layers {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr uint64_t kGoldenRatio = 0x9e3779b97f4a7c15ull;
// Mixed into the signature in this order. Reordering the list changes the signatures, so the
// comparison with existing layers fails and their tracks are built again.
constexpr std::string_view kSignatureValues[] = {"transform", "opacity", "translate",
                                                 "rotate",    "scale",   "transform-origin"};

using animations::AnimationControl;
using animations::Animations;

// Null means no control exists for the name, and the callers then fall back to the record's own
// start time and pause state at rate 1.
const AnimationControl* override_of(const Animations& state, int64_t node, std::string_view prefix,
                                    std::string_view name) {
    return animations::find_control(state.controls, node, prefix, name);
}

// A CSS animation that counts: not finished, and its name is a rule.
bool counts(const Animations& state, const animations::CssAnimationRecord& a) {
    return a.events.ended == 0 && state.has_keyframes(a.name);
}

// Script animation times are in milliseconds while `now` is in seconds. With start 2000, rate 2
// and now 3, the local time is 2 * (3000 - 2000) = 2000 ms. An animation still waiting out its
// delay counts as running; it stops counting once it passes the end it plays towards, which is the
// before phase when the rate is negative.
bool web_animation_running(const animations::AnimationRecord& w, double now) {
    if (!w.start_time || w.hold_time || w.playback_rate == 0) return false;
    const bool forwards = w.playback_rate > 0;
    const double local = w.playback_rate * (now * 1000.0 - *w.start_time);
    const animations::EffectProgress p = animations::effect_progress(w, local, true, forwards);
    if (p.state == animations::EffectState::Idle) return false;
    return !(forwards ? p.after_phase : p.before_phase);
}

// The node's timing while it is planned.
struct Timing {
    // The times here are in seconds on the clock of `now`, and infinity means that no such event
    // is ahead. Each is kept as the minimum over the node's animations, so the earliest one
    // decides.
    double next_start = kInfinity;
    double end = kInfinity;
    double next_iteration = kInfinity;
    std::optional<double> period;
    double origin = 0;
    bool dropped = false;

    // An endless repetition: the first sets the period, a different one
    // drops the node.
    void repeat(double length, double active_start) {
        // Animations of equal period loop together whatever their phase, so the first one's origin
        // serves for the node. Periods of 2 s and 3 s do drop it, although they would meet again
        // every 6 s.
        if (!period) {
            period = length;
            origin = active_start;
        } else if (std::fabs(*period - length) > kPeriodTolerance) {
            dropped = true;
        }
    }
    // A running stretch that began at `active_start` with iterations of
    // `length`, `count` of them.
    void iterate(double now, double active_start, double length, double count,
                 std::string_view direction) {
        // k is the index of the iteration in progress; callers make sure that now is not before
        // active_start, so it is not negative. With active_start 2, length 2 and now 7, k is 2 and
        // the next boundary lies at 2 + 3 * 2 = 8.
        const double k = std::floor((now - active_start) / length);
        if (std::isinf(count)) {
            // An alternating animation looks the same again only after a forward and a backward
            // pass, so its period is two lengths. Iteration boundaries still come once per length.
            const bool alternate = direction == "alternate" || direction == "alternate-reverse";
            repeat(alternate ? length * 2 : length, active_start);
            next_iteration = std::min(next_iteration, active_start + (k + 1) * length);
            return;
        }
        // The end may already lie in the past; plan_animations then gets a segment without
        // positive length and skips the node. A boundary counts only if another iteration follows
        // it: start 0, length 2 and count 2.5 give boundaries at 2 and 4 and the end at 5.
        end = std::min(end, active_start + count * length);
        if (count > k + 1)
            next_iteration = std::min(next_iteration, active_start + (k + 1) * length);
    }
};

// The result for a node that can't be sampled ahead. plan_animations passes over it before it
// touches the deadline or the hash.
Timing dropped() {
    Timing t;
    t.dropped = true;
    return t;
}

// Merges the node's CSS animations, transitions and script animations into one Timing. Held,
// cancelled or unstarted ones add nothing, whereas one of an unsupported kind gives up the whole
// node, because the track has to describe the combined motion.
Timing node_timing(const Animations& state, int64_t node, double now) {
    Timing t;
    if (const auto it = state.css_animations.find(node); it != state.css_animations.end()) {
        for (const auto& a : it->second) {
            if (!counts(state, a)) continue;
            double start = 0;
            double rate = 1;
            if (const AnimationControl* o =
                    override_of(state, node, animations::kAnimationKey, a.name)) {
                if (o->cancelled || o->hold_time || !o->start_time) continue;
                // The control's start time replaces the record's start and its accumulated pause
                // time together; adding the pause to it would count it twice.
                start = *o->start_time;
                rate = o->playback_rate;
            } else {
                if (a.play_state_paused) continue;
                start = a.start_time + a.total_paused_time;
            }
            if (!(rate > 0)) return dropped();
            // The delay runs at the playback rate too: a delay of 1 s at rate 2 ends 0.5 s after
            // the start. A negative delay puts active_start before the start, so the animation is
            // entered part way through.
            const double active_start = start + a.delay / rate;
            if (now < active_start) {
                t.next_start = std::min(t.next_start, active_start);
                continue;
            }
            // The lower bound on the duration keeps iterate() from dividing by zero when an
            // animation has a duration of 0.
            t.iterate(now, active_start, std::max(a.duration, 0.0001) / rate, a.iteration_count,
                      a.direction);
        }
    }
    if (const auto it = state.transitions.find(node); it != state.transitions.end()) {
        for (const auto& [property, tr] : it->second) {
            double start = tr.start_time;
            double rate = 1;
            if (const AnimationControl* o =
                    override_of(state, node, animations::kTransitionKey, property)) {
                if (o->cancelled || o->hold_time || !o->start_time) continue;
                start = *o->start_time;
                rate = o->playback_rate;
            }
            // Unlike a CSS animation, a transition without a positive duration is not stretched to
            // a minimum length but drops the node.
            if (!(rate > 0) || !(tr.duration > 0)) return dropped();
            const double active_start = start + tr.delay / rate;
            if (now < active_start)
                t.next_start = std::min(t.next_start, active_start);
            else
                t.end = std::min(t.end, active_start + tr.duration / rate);
        }
    }
    for (const auto& [id, w] : state.script_animations) {
        if (w.target != node || !w.start_time || w.hold_time || w.playback_rate == 0) continue;
        // Compositing modes other than replace depend on the value underneath, and reverse
        // playback does not fit the forward arithmetic of iterate(), so both give up the node.
        if (w.composite != "replace" || w.playback_rate < 0 || !(w.duration > 0)) return dropped();
        const double rate = w.playback_rate;
        // Converts to seconds before combining with `now`. Start 2000 ms, delay 500 ms and rate 2
        // give 2 + 0.5 / 2 = 2.25 s.
        const double active_start = *w.start_time / 1000.0 + (w.delay / 1000.0) / rate;
        if (now < active_start) {
            t.next_start = std::min(t.next_start, active_start);
            continue;
        }
        t.iterate(now, active_start, (w.duration / 1000.0) / rate, w.iteration_count, w.direction);
    }
    return t;
}

// Without a control the hash passes through unchanged, so creating one changes the signature even
// if its values match the record. A missing time goes in as -1, which keeps the number of mixed
// fields fixed.
uint64_t mix_override(uint64_t h, const Animations& state, int64_t node, std::string_view prefix,
                      std::string_view name) {
    const AnimationControl* o = override_of(state, node, prefix, name);
    if (!o) return h;
    h = record_hash::mix_text_field(h, animations::control_key(prefix, name));
    h = record_hash::mix_number_field(h, o->start_time.value_or(-1));
    h = record_hash::mix_number_field(h, o->hold_time.value_or(-1));
    h = record_hash::mix_number_field(h, o->origin);
    h = record_hash::mix_number_field(h, o->playback_rate);
    return record_hash::mix_flag_field(h, o->cancelled != 0);
}

uint64_t plan_hash_seed(const PlanInputs& inputs) {
    // Negative zero compares equal to 0 but has different bits. Replacing it with plain 0.0 gives
    // both zeros the same seed.
    const double width = inputs.viewport_width == 0 ? 0.0 : inputs.viewport_width;
    uint64_t bits = std::bit_cast<uint64_t>(width);
    uint64_t h = record_hash::kFnvOffsetBasis;
    for (int i = 0; i < 8; ++i) {
        h = (h ^ (bits & 0xff)) * record_hash::kFnvPrime;
        bits >>= 8;
    }
    // The layout generation is part of the seed, so a new layout changes the plan hash even when
    // no animation did.
    return h ^ (inputs.layout_generation * kGoldenRatio);
}

// An empty list passes, so a node without animated properties is treated as compositable by
// collect().
bool all_of_names(const std::vector<std::string>& names, bool (*test)(std::string_view)) {
    return std::all_of(names.begin(), names.end(),
                       [test](const std::string& n) { return test(n); });
}

bool is_background_position(std::string_view name) {
    return name == "background-position" || name == "background-position-x" ||
           name == "background-position-y";
}

// Type-erased callback for the ancestor test. The pointer must be to an Animations object, which
// is what AnimatedLayers::ancestor_blocks passes along with it.
std::vector<std::string> animated_properties_of(const void* state, int64_t node) {
    return static_cast<const Animations*>(state)->animated_properties(node);
}

float largest(const std::array<float, 8>& radii) {
    return *std::max_element(radii.begin(), radii.end());
}

// Tests r against the clip moved inwards by inset on each side. With a clip of 0, 0, 100, 100 and
// an inset of 8, a rect of 10, 10, 80, 80 passes, since 10 >= 8 and 90 <= 92. Callers pass the
// largest corner radius as the inset, so a rect that passes also stays clear of the rounded
// corners.
bool inside_shrunk(const Rect& r, const Rect& clip, float inset, float tolerance) {
    return r.x >= clip.x + inset - tolerance && r.y >= clip.y + inset - tolerance &&
           r.x + r.width <= clip.x + clip.width - inset + tolerance &&
           r.y + r.height <= clip.y + clip.height - inset + tolerance;
}

Rect unite(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x);
    const float y0 = std::min(a.y, b.y);
    return Rect{x0, y0, std::max(a.x + a.width, b.x + b.width) - x0,
                std::max(a.y + a.height, b.y + b.height) - y0};
}

// The node's slot and its shadow facts; none when the tree does not know it.
const shadow::ShadowNode* shadow_node(const shadow::ShadowTree& tree, int64_t id) {
    const auto found = tree.find(id);
    return found.found ? &tree.live_node(found.index) : nullptr;
}

}  // namespace

// Returns ids in ascending order without duplicates. The order matters to plan_animations, whose
// hash depends on the sequence in which nodes are mixed.
std::vector<int64_t> animating_nodes(const Animations& state, double now) {
    std::vector<int64_t> nodes;
    for (const auto& [node, list] : state.css_animations) {
        for (const auto& a : list) {
            if (!counts(state, a)) continue;
            const AnimationControl* o = override_of(state, node, animations::kAnimationKey, a.name);
            if (o && o->cancelled) continue;
            // A control overrules the style: with one present, only its hold time says whether the
            // animation is paused, and play_state_paused is ignored.
            const bool paused = o ? o->hold_time.has_value() : a.play_state_paused != 0;
            if (!paused) {
                nodes.push_back(node);
                break;
            }
        }
    }
    // Transitions count for as long as they are recorded, without a look at the clock; node_timing
    // works out later whether they are still ahead, running or over.
    for (const auto& [node, map] : state.transitions)
        if (!map.empty()) nodes.push_back(node);
    for (const auto& [id, w] : state.script_animations)
        if (web_animation_running(w, now)) nodes.push_back(w.target);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

// Fingerprint of what shapes the node's motion: timing, keyframes, controls and current style
// values. `now` is not mixed in directly, so unchanged inputs give the same signature from one
// build to the next. A new field that affects sampling has to be mixed in here, or old tracks
// would be reused after it changes.
uint64_t node_signature(const Animations& state, int64_t node, const MotionHost& motion) {
    using record_hash::mix_flag_field;
    using record_hash::mix_number_field;
    using record_hash::mix_text_field;
    uint64_t h = record_hash::kFnvOffsetBasis;
    if (const auto it = state.css_animations.find(node); it != state.css_animations.end()) {
        for (const auto& a : it->second) {
            h = mix_text_field(h, a.name);
            h = mix_number_field(h, a.duration);
            h = mix_number_field(h, a.delay);
            h = mix_number_field(h, a.iteration_count);
            h = mix_text_field(h, a.timing_function);
            h = mix_text_field(h, a.direction);
            h = mix_text_field(h, a.fill_mode);
            h = mix_flag_field(h, a.play_state_paused != 0);
            h = mix_number_field(h, a.start_time);
            h = mix_number_field(h, a.total_paused_time);
            h = mix_number_field(h, a.paused_at.value_or(-1));
            h = mix_flag_field(h, a.events.ended != 0);
            h = mix_override(h, state, node, animations::kAnimationKey, a.name);
        }
    }
    if (const auto it = state.transitions.find(node); it != state.transitions.end()) {
        for (const auto& [property, tr] : it->second) {
            h = mix_text_field(h, property);
            h = mix_text_field(h, tr.from);
            h = mix_text_field(h, tr.to);
            h = mix_number_field(h, tr.start_time);
            h = mix_number_field(h, tr.duration);
            h = mix_number_field(h, tr.delay);
            h = mix_text_field(h, tr.timing_function.text);
            h = mix_override(h, state, node, animations::kTransitionKey, property);
        }
    }
    for (const auto& [id, w] : state.script_animations) {
        if (w.target != node) continue;
        h = mix_number_field(h, static_cast<double>(w.animation_id));
        h = mix_number_field(h, w.start_time.value_or(-1));
        h = mix_number_field(h, w.hold_time.value_or(-1));
        h = mix_number_field(h, w.playback_rate);
        h = mix_number_field(h, w.duration);
        h = mix_number_field(h, w.delay);
        h = mix_number_field(h, w.end_delay);
        h = mix_number_field(h, w.iteration_count);
        h = mix_number_field(h, w.iteration_start);
        h = mix_text_field(h, w.direction);
        h = mix_text_field(h, w.fill);
        h = mix_text_field(h, w.composite);
        h = mix_text_field(h, w.iteration_composite);
        h = mix_text_field(h, w.timing_function.text);
        for (const auto& k : w.keyframes) {
            h = mix_number_field(h, k.offset);
            h = mix_text_field(h, k.easing.text);
            h = mix_text_field(h, k.composite);
            for (const auto& [name, value] : k.properties) {
                h = mix_text_field(h, name);
                h = mix_text_field(h, value);
            }
        }
    }
    // These values catch style changes that touch no animation record, such as a new
    // transform-origin, around which the samples are computed.
    for (const std::string_view property : kSignatureValues)
        h = mix_text_field(h, motion.value_of({}, node, property));
    return h;
}

// Picks for each animating node the stretch over which its motion is known in advance, and gathers
// the earliest event of the nodes it keeps into the deadline.
AnimationPlan plan_animations(const Animations& state, const PlanInputs& inputs,
                              const MotionHost& motion, double now) {
    AnimationPlan plan;
    plan.animating = animating_nodes(state, now);
    plan.hash = plan_hash_seed(inputs);
    for (const int64_t node : plan.animating) {
        const Timing t = node_timing(state, node, now);
        if (t.dropped) continue;
        double next_event = std::min(t.end, t.next_start);
        // Iteration boundaries bring the deadline forward only if someone listens for them;
        // otherwise an endless animation adds no event of its own.
        if (inputs.listens_iteration) next_event = std::min(next_event, t.next_iteration);
        AnimationPlanEntry entry;
        entry.node = node;
        entry.next_event = next_event;
        bool has_segment = true;
        const double stop = std::min(t.next_start, t.end);
        // Everything that counts on this node still lies ahead, so there is nothing to sample. The
        // entry still adds its start to the deadline and its signature to the hash, but is not
        // listed.
        if (std::isfinite(t.next_start) && std::isinf(t.end) && !t.period) {
            has_segment = false;
        } else if (std::isfinite(stop)) {
            // The segment runs from now to the first change. With now 10, an end at 12.5 and
            // another start at 14, it begins at 10 and is 2.5 long. This goes before the periodic
            // case, so a loop is cut off where another animation joins it.
            entry.segment_start = now;
            entry.segment_length = stop - now;
        } else if (t.period) {
            // Moves back to the start of the current period: with origin 1, period 4 and now 10
            // this is 1 + 4 * floor(9 / 4) = 9.
            entry.segment_start = t.origin + *t.period * std::floor((now - t.origin) / *t.period);
            entry.segment_length = *t.period;
            entry.periodic = 1;
        } else {
            continue;
        }
        // A stretch that is already over leaves here, before the deadline is updated; its end
        // would otherwise pull the deadline into the past.
        if (has_segment && !(entry.segment_length > 0)) continue;
        plan.deadline = std::min(plan.deadline, next_event);
        const uint64_t signature = node_signature(state, node, motion);
        // A finite segment shorter than the minimum gets no layer, while a periodic one is
        // accepted at any positive length because it repeats.
        const bool listed =
            has_segment && (entry.segment_length >= kMinSegmentLength || entry.periodic);
        plan.hash *= record_hash::kFnvPrime;
        // The signature is shifted up by two to make room for the listed flag in bit 1 and the
        // periodic flag in bit 0. The segment times stay out: a finite segment starts at now, so
        // they would alter the hash with the clock alone.
        plan.hash ^= static_cast<uint64_t>(node) ^ (signature << 2) ^ (uint64_t{listed} << 1) ^
                     (has_segment ? entry.periodic : 0);
        if (!listed) continue;
        entry.signature = signature;
        plan.entries.push_back(entry);
    }
    return plan;
}

// --- one build

LayerPlan AnimatedLayers::plan(const PlanInputs& inputs, double now) {
    // The entries stay in plan_ for collect(), and the caller gets just the hash and the deadline.
    plan_ = plan_animations(context_.animations, inputs, context_.motion, now);
    return LayerPlan{plan_.hash, plan_.deadline};
}

bool AnimatedLayers::ancestor_blocks(int64_t node) {
    // The qualified name is needed, since the member of the same name hides the free function. The
    // answers are cached against animating_, which is why collect() clears the cache when it
    // replaces that set.
    return layers::ancestor_blocks(context_.view, &context_.animations, &animated_properties_of,
                                   animating_, ancestor_cache_, node);
}

// Walks the parents but not the node itself, and treats a node the shadow tree doesn't know as
// blocked. Slots with id 0 are passed over, though their own parents are still tested.
bool AnimatedLayers::ancestor_blocks_node(int64_t node) {
    const auto found = context_.shadow.find(node);
    if (!found.found) return true;
    for (auto slot = context_.shadow.live_node(found.index).parent; slot;) {
        const shadow::ShadowNode& a = context_.shadow.live_node(*slot);
        if (a.id != 0 && ancestor_blocks(a.id)) return true;
        slot = a.parent;
    }
    return false;
}

// Works in two passes. The sets of compositable and blocked nodes must be complete before the
// first entry is judged, because an entry's fate depends on animations above and below it.
LayerCandidates AnimatedLayers::collect() {
    const shadow::ShadowTree& tree = context_.shadow;
    animating_ = std::set<int64_t>(plan_.animating.begin(), plan_.animating.end());
    compositable_.clear();
    blocked_.clear();
    ancestor_cache_.clear();
    candidates_.clear();
    background_entries_.clear();

    std::vector<int64_t> others;
    for (const int64_t node : plan_.animating) {
        const shadow::ShadowNode* n = shadow_node(tree, node);
        if (!n) continue;
        if (!n->svg && n->tag != "svg" &&
            all_of_names(context_.animations.animated_properties(node), &is_compositable_property))
            compositable_.insert(node);
        else
            others.push_back(node);
    }
    for (const int64_t node : others) {
        // The lookup needs no check here, because `others` holds only nodes that the first loop
        // found in the tree.
        for (auto slot = tree.live_node(tree.find(node).index).parent; slot;) {
            const shadow::ShadowNode& a = tree.live_node(*slot);
            // An id that is already in the set had its ancestors walked when it was inserted, so
            // the climb can stop there.
            if (a.id != 0 && !blocked_.insert(a.id).second) break;
            slot = a.parent;
        }
    }
    compositable_bits_ = element_bits(
        context_.view, std::vector<int64_t>(compositable_.begin(), compositable_.end()));

    for (const AnimationPlanEntry& entry : plan_.entries) {
        const std::vector<std::string> properties =
            context_.animations.animated_properties(entry.node);
        // The properties must all be of one group. A node that animates opacity and
        // background-position together matches neither branch and gets no layer.
        if (all_of_names(properties, &is_compositable_property)) {
            const auto found = tree.find(entry.node);
            if (!found.found) continue;
            const shadow::ShadowNode& n = tree.live_node(found.index);
            if (n.svg || n.tag == "svg" || blocked_.contains(entry.node)) continue;
            bool dropped = false;
            for (auto slot = n.parent; slot && !dropped;) {
                const shadow::ShadowNode& a = tree.live_node(*slot);
                // An ancestor with a compositable animation is let through without the test; the
                // others must pass ancestor_blocks. background_layers() makes no such exception.
                if (a.id != 0 && !compositable_.contains(a.id) && ancestor_blocks(a.id))
                    dropped = true;
                slot = a.parent;
            }
            if (dropped || !context_.view.element_of_node(entry.node)) continue;
            const auto rect = eligible_rect(context_.view, entry.node, &compositable_bits_);
            if (!rect) continue;
            candidates_.push_back(LayerCandidate{
                *rect, entry.node, entry.signature, entry.segment_start, entry.segment_length,
                entry.next_event, entry.has_segment, entry.periodic});
        } else if (all_of_names(properties, &is_background_position)) {
            background_entries_.push_back(entry);
        }
    }
    return LayerCandidates{!candidates_.empty(), !background_entries_.empty()};
}

// Builds a layer per candidate, taking over the track of the node's layer in the page's tree where
// it still fits. A candidate whose clip, origin or track can't be worked out is left out of the
// result.
LayerList AnimatedLayers::animated_layers(PageState& page) {
    LayerList out;
    for (const LayerCandidate& c : candidates_) {
        Layer layer;
        layer.rect = c.rect;
        layer.layer_id = c.signature;
        const auto element =
            context_.view.has_document() ? context_.view.element_of_node(c.node) : std::nullopt;
        if (!element) continue;
        uint8_t tag = 0;
        if (!element_clip(context_.view, *element, tag, layer.clip_rect, layer.clip_radii))
            continue;
        if (tag == 1) {
            layer.has_clip = layer.had_clip = 1;
            layer.found_clip = layer.clip_rect;
        }
        const auto old = page.tree.layers.find(c.node);
        const bool reuse = [&] {
            if (old == page.tree.layers.end()) return false;
            const Layer& was = old->second;
            if ((was.periodic != 0) != (c.periodic != 0)) return false;
            // Finite segments are compared by their end, because the start moves with now: 10 + 5
            // and 12 + 3 both end at 15 and share a track. Periodic ones need only equal lengths,
            // as their start advances by whole periods.
            const bool timing =
                c.periodic ? std::fabs(was.segment_length - c.segment_length) < kPeriodTolerance
                           : std::fabs((was.segment_start + was.segment_length) -
                                       (c.segment_start + c.segment_length)) < kSegmentEndTolerance;
            return timing && was.layer_id == c.signature && was.rect == c.rect;
        }();
        if (reuse) {
            take_track(layer, old->second);
        } else {
            const auto origin = css::parse_transform_origin(
                context_.motion.value_of({}, c.node, "transform-origin"), c.rect.width,
                c.rect.height);
            if (!origin) continue;
            // The parsed origin is relative to the rect, while the samples work in the rect's own
            // coordinate space. An origin 25 into a rect at x 100 becomes 125, and the two
            // matrices below translate to that point and back.
            const float ox = c.rect.x + origin->x;
            const float oy = c.rect.y + origin->y;
            std::vector<LayerSample> samples;
            SampleContext sampling{context_.motion,
                                   c.node,
                                   Segment{c.segment_start, c.segment_length, c.periodic},
                                   c.rect.width,
                                   c.rect.height,
                                   css::Affine2D{1, 0, 0, 1, ox, oy},
                                   css::Affine2D{1, 0, 0, 1, -ox, -oy},
                                   samples,
                                   corners_of(c.rect)};
            if (!build_motion_track(sampling)) continue;
            layer.samples = collapse_runs(samples);
            layer.segment_start = c.segment_start;
            layer.segment_length = c.segment_length;
            layer.periodic = c.periodic;
            // A new track takes a new serial. This comes after the steps that can fail, so a
            // rejected candidate doesn't use one up.
            layer.content_serial = page.layer_serial++;
        }
        // The bounds cover the rect at every sample, not just at the present moment. front()
        // requires at least one sample, so both ways of filling the track must leave it non-empty.
        Rect bounds = transform_bounds(layer.rect, layer.samples.front());
        float scale = 1;
        for (const LayerSample& s : layer.samples) {
            bounds = unite(bounds, transform_bounds(layer.rect, s));
            // The root of the determinant is the scale averaged over both axes: a = d = 2 with b =
            // c = 0 gives 2. Starting from 1 means a layer that shrinks is still rastered at full
            // size, and the cap limits how far growth raises it.
            scale = std::max(scale, std::sqrt(std::fabs(s.a * s.d - s.b * s.c)));
        }
        layer.raster_scale = std::min(scale, kMaxRasterScale);
        if (layer.has_clip) {
            // If the moving rect stays within the clip and clear of its corners, clipping would
            // change nothing and is switched off. had_clip and found_clip keep the fact that there
            // was one.
            if (inside_shrunk(bounds, layer.clip_rect, largest(layer.clip_radii), 0))
                layer.has_clip = 0;
            else
                bounds = intersect(bounds, layer.clip_rect);
        }
        layer.bounds = bounds;
        out.emplace_back(c.node, std::move(layer));
    }
    return out;
}

// Handles nodes that animate nothing but their background position. They must be leaves, since the
// layer holds just the background records, and nodes already in so_far are skipped so that none
// gets two layers.
LayerList AnimatedLayers::background_layers(PageState& page,
                                            const std::map<int64_t, Layer>& so_far) {
    LayerList out;
    const LayoutView& view = context_.view;
    for (const AnimationPlanEntry& entry : background_entries_) {
        const shadow::ShadowNode* n = shadow_node(context_.shadow, entry.node);
        if (!n || !n->children.empty() || so_far.contains(entry.node) ||
            blocked_.contains(entry.node))
            continue;
        if (ancestor_blocks_node(entry.node)) continue;
        const auto element = view.has_document() ? view.element_of_node(entry.node) : std::nullopt;
        if (!element) continue;
        const auto box = view.first_box(*element);
        if (!box || !view.box_live(*box) || !view.child_elements(*element).empty()) continue;
        if (view.facts(*element).creates_effect_group) continue;
        bool ancestors_pass = true;
        // Starts at the parent box, so the node's own position is not tested; an effect group on
        // the node itself was ruled out just above.
        for (auto at = view.parent_link(*box); at && ancestors_pass; at = view.parent_link(*at)) {
            const ElementFacts f = view.facts(view.box_element(*at));
            ancestors_pass = !f.creates_effect_group && f.position != kPositionFixed;
        }
        if (!ancestors_pass) continue;
        auto capture = context_.backgrounds.capture_background(*element);
        if (!capture || capture->records.empty()) continue;
        // Written as a negated comparison so that a NaN size is rejected along with zero and
        // negative ones.
        if (!(capture->painting_area.width > 0 && capture->painting_area.height > 0 &&
              capture->positioning_area.width > 0 && capture->positioning_area.height > 0))
            continue;
        uint8_t tag = 0;
        Rect clip;
        std::array<float, 8> clip_radii{};
        if (!element_clip(view, *element, tag, clip, clip_radii)) continue;
        // The layer's clip is taken up by the painting area, so an outer clip can't be stored as
        // well. The node is accepted only if that outer clip would cut nothing off, give or take
        // 0.01.
        if (tag == 1 && !inside_shrunk(capture->painting_area, clip, largest(clip_radii), 0.01f))
            continue;

        Layer layer;
        // The image moves with the positioning area while the clip stays on the painting area. The
        // bounds are therefore the painting area whatever the samples say.
        layer.rect = capture->positioning_area;
        layer.background = 1;
        layer.has_clip = 1;
        layer.clip_rect = capture->painting_area;
        layer.clip_radii = capture->radii;
        layer.bounds = capture->painting_area;
        layer.layer_id = entry.signature;
        // The hash has to be taken before the next line moves the records out of the capture.
        layer.content_hash = context_.backgrounds.hash_records(capture->records);
        layer.display_list = std::move(capture->records);
        const Segment segment{entry.segment_start, entry.segment_length, entry.periodic};
        const auto old = page.tree.layers.find(entry.node);
        std::optional<ReusedTrack> reused;
        if (old != page.tree.layers.end())
            reused = reuse_background_track(segment, layer.rect, entry.signature, old->second);
        if (reused) {
            layer.samples = std::move(reused->samples);
            layer.segment_start = reused->segment_start;
            layer.segment_length = reused->segment_length;
            layer.periodic = reused->periodic;
            layer.content_serial = reused->content_serial;
        } else {
            // Reached when there is no earlier layer or its track doesn't fit. If the new track
            // can't be built either, the node gets no layer and the serial is not advanced.
            const std::string rest =
                context_.motion.value_of({}, entry.node, "background-position");
            const BackgroundTrackInputs inputs{context_.motion, entry.node, segment,
                                               layer.rect,      layer.rect, rest,
                                               entry.signature};
            if (!build_background_track(inputs, layer.samples)) continue;
            layer.segment_start = entry.segment_start;
            layer.segment_length = entry.segment_length;
            layer.periodic = entry.periodic;
            layer.content_serial = page.layer_serial++;
        }
        out.emplace_back(entry.node, std::move(layer));
    }
    return out;
}

}  // namespace layers
