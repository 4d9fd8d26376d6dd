/*
 * Samples the running animations at a point in time and reports the resulting property values per
 * element. CSS animations are applied first, then transitions, then script animations, and a later
 * write of a property replaces an earlier one. Script animations also read what has been written
 * so far as their underlying value, so this order affects results. sample_styles is the advancing
 * pass, which queues events and drops finished transitions, while sample_element computes one
 * element's values without changing the animation records. Both hold the lock of the shared caches
 * throughout.
 */
#include "widget/animations/animations.h"

#include <algorithm>
#include <mutex>

#include "widget/animations/keyframe_effect.h"
#include "widget/animations/timing.h"

namespace animations {
namespace {

// Lower bound for the divisor when progress is placed between two keyframes.
constexpr double kMinKeyframeSpan = 1e-6;

// The group of properties left out of an element's sampled values, chosen from the kind its
// compositor animation reports.
enum class Skip : uint8_t { Nothing, TransformFamily, BackgroundPosition };

// A missing lookup, an empty answer and an unlisted kind all mean that nothing is left out.
// Comparing the optional directly with 0 is false when it is empty.
Skip skip_of(const LayerLookup* layers, int64_t element) {
    if (layers == nullptr || layers->compositor_animation == nullptr) return Skip::Nothing;
    const std::optional<uint8_t> kind = layers->compositor_animation(layers->context, element);
    if (kind == 0) return Skip::TransformFamily;
    if (kind == 1) return Skip::BackgroundPosition;
    return Skip::Nothing;
}

bool skipped(Skip skip, std::string_view property) {
    switch (skip) {
        case Skip::Nothing:
            return false;
        case Skip::TransformFamily:
            return property == "transform" || property == "translate" || property == "rotate" ||
                   property == "scale" || property == "opacity";
        case Skip::BackgroundPosition:
            return property == "background-position" || property == "background-position-x";
    }
    return false;
}

// The result points into the map, so it is valid only while that entry exists; null means the
// element has no values.
const ValueMap* values_of(const std::map<int64_t, ValueMap>& maps, int64_t element) {
    const auto it = maps.find(element);
    return it == maps.end() ? nullptr : &it->second;
}

const ValueMap* values_of(const std::unordered_map<int64_t, ValueMap, SeededIdHash>& maps,
                          int64_t element) {
    const auto it = maps.find(element);
    return it == maps.end() ? nullptr : &it->second;
}

// A linear search instead of a set, so that names keep the order in which they were first seen.
void add_distinct(std::vector<std::string_view>& list, std::string_view name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// The names are views into the rule's declarations and must not outlive the rule. Their order is
// that of first appearance across the keyframes.
std::vector<std::string_view> rule_properties(const std::vector<CssKeyframe>& rule, Skip skip) {
    std::vector<std::string_view> out;
    for (const CssKeyframe& k : rule) {
        for (const auto& [name, value] : k.declarations) {
            if (!skipped(skip, name)) add_distinct(out, name);
        }
    }
    return out;
}

// Reads from the back because a repeated declaration overrides the earlier ones in the same block.
const std::string* last_declaration(const CssKeyframe& k, std::string_view property) {
    for (auto it = k.declarations.rbegin(); it != k.declarations.rend(); ++it) {
        if (it->first == property) return &it->second;
    }
    return nullptr;
}

// One keyframe reduced to a single property; the value is a view into the rule, the base values or
// the initial value.
struct KeyframeSample {
    std::string_view value;
    double offset = 0;
    const CssKeyframe* easing = nullptr;  // whose timing function eases the interval after it
};

// A property of a CSS animation at directed progress p.
std::optional<std::string> keyframes_value(const std::vector<CssKeyframe>& rule,
                                           std::string_view property, double p,
                                           const ValueMap* base,
                                           const TimingFunction& animation_easing,
                                           InterpolationCache& cache) {
    // Keyframes that do not set the property are passed over, so a pair of samples may span
    // several keyframes of the rule.
    std::vector<KeyframeSample> samples;
    for (const CssKeyframe& k : rule) {
        if (const std::string* value = last_declaration(k, property))
            samples.push_back({*value, k.offset, &k});
    }
    if (samples.empty()) return std::nullopt;
    // Stands in for a missing start or end: the element's base value if there is one, otherwise
    // the property's initial value. If neither exists, the outermost samples hold beyond their
    // offsets.
    std::optional<std::string_view> implicit;
    if (base != nullptr) {
        if (const auto it = base->find(property); it != base->end()) implicit = it->second;
    }
    if (!implicit) implicit = initial_value(property);
    if (implicit) {
        // A property set only at 50% gets samples at 0, 0.5 and 1. The added start uses the easing
        // of the rule's first keyframe; the added end needs none, as no interval follows it.
        if (samples.front().offset > 0)
            samples.insert(samples.begin(), KeyframeSample{*implicit, 0.0, &rule.front()});
        if (samples.back().offset < 1) samples.push_back(KeyframeSample{*implicit, 1.0, nullptr});
    }
    // These two exits also cover progress outside 0 to 1, so the loop only sees p strictly between
    // the first and last sample.
    if (p <= samples.front().offset) return std::string(samples.front().value);
    if (p >= samples.back().offset) return std::string(samples.back().value);
    for (size_t k = 1; k < samples.size(); ++k) {
        const KeyframeSample& a = samples[k - 1];
        const KeyframeSample& b = samples[k];
        // The first interval that contains p is taken, so with two samples at 0.5 a p of exactly
        // 0.5 ends on the earlier one.
        if (!(a.offset <= p && p <= b.offset)) continue;
        // Offsets 0.2 and 0.6 at p = 0.3 give t = 0.1 / 0.4 = 0.25. The lower bound keeps the
        // divisor above zero.
        const double t = (p - a.offset) / std::max(b.offset - a.offset, kMinKeyframeSpan);
        // A keyframe's own timing function goes before that of the whole animation.
        const TimingFunction& easing = a.easing != nullptr && a.easing->timing_function
                                           ? *a.easing->timing_function
                                           : animation_easing;
        return interpolate_value(cache, easing.evaluate(t), a.value, b.value);
    }
    return std::nullopt;
}

// One CSS animation's pairs, set into `out` in property-list order.
void sample_css_animation(const Animations& state, int64_t element,
                          const CssAnimationRecord& record, CssAnimationEventState& events,
                          std::vector<AnimationEvent>* queue, double now, Skip skip,
                          AnimationCaches& caches, AnimatedValues& out) {
    // An animation without a usable rule stops here, before its progress is computed and its event
    // state is handed on.
    const std::vector<CssKeyframe>* rule = state.keyframes(record.name);
    if (rule == nullptr || rule->empty()) return;
    // Must come before the skip filter: an animation whose properties are all left out still has
    // its event state and queue passed along.
    const std::optional<double> p =
        css_animation_progress(&state.controls, now, element, record, events, queue);
    if (!p) return;
    const std::vector<std::string_view> properties = rule_properties(*rule, skip);
    if (properties.empty()) return;
    // A timing function text that does not parse falls back to ease.
    const TimingFunction easing =
        parse_timing_function(caches.timing_functions, record.timing_function)
            .value_or(TimingFunction::ease());
    // Missing keyframes are filled from the base values, not from `out`, so one CSS animation does
    // not build on another.
    const ValueMap* base = values_of(state.base_values, element);
    std::vector<std::pair<std::string_view, std::string>> pairs;
    for (const std::string_view property : properties) {
        if (std::optional<std::string> v =
                keyframes_value(*rule, property, *p, base, easing, caches.interpolation)) {
            pairs.emplace_back(property, std::move(*v));
        }
    }
    for (auto& [property, value] : pairs) out.set(property, std::move(value));
}

// The transition's elapsed time, or none when its control cancelled it.
std::optional<double> transition_elapsed(const Animations& state, int64_t element,
                                         std::string_view property, const TransitionRecord& record,
                                         double now) {
    // Without a control the transition runs on its recorded start time. With one, a hold time
    // freezes it, and a start time not yet set counts as now, giving 0 elapsed. A start of 10 at
    // rate 2 gives (13 - 10) * 2 = 6 when now is 13.
    const AnimationControl* control = state.control(element, kTransitionKey, property);
    if (control == nullptr) return now - record.start_time;
    if (control->cancelled) return std::nullopt;
    if (control->hold_time) return *control->hold_time;
    return (now - control->start_time.value_or(now)) * control->playback_rate;
}

std::string transition_value(const TransitionRecord& record, double local,
                             InterpolationCache& cache) {
    // Covers the delay phase. Since callers drop transitions with local >= duration, the division
    // below is reached only with 0 < local < duration, so the duration cannot be zero there.
    if (local <= 0) return record.from;
    return interpolate_value(cache, record.timing_function.evaluate(local / record.duration),
                             record.from, record.to);
}

// What underlying_value needs, passed through an untyped pointer. It only borrows its members and
// lives on the caller's stack for one animation.
struct UnderlyingContext {
    const AnimatedValues* built;
    const ValueMap* base;
    const ValueMap* scripted;
};

// Values already written in this pass go before the base and scripted ones, which is how stacked
// script animations build on each other.
std::string underlying_value(const void* context, std::string_view property) {
    const auto* c = static_cast<const UnderlyingContext*>(context);
    if (const std::string* value = c->built->find(property)) return *value;
    return std::string(property_value(c->base, c->scripted, property));
}

// One script animation's pairs: evaluated against the values set so far,
// then set in the order of its property names.
void sample_script_animation(const Animations& state, const AnimationRecord& record, double now,
                             Skip skip, InterpolationCache& cache, AnimatedValues& out) {
    // Script animation records count in milliseconds while `now` is in seconds. With now = 1, a
    // start time of 500 and rate 2, the local time is (1000 - 500) * 2 = 1000.
    const double now_ms = now * 1000;
    // A hold time takes precedence over the start time. With neither, the 0 handed on is only a
    // filler, and has_value() tells effect_progress that the time is unresolved.
    std::optional<double> local = record.hold_time;
    if (!local && record.start_time) local = (now_ms - *record.start_time) * record.playback_rate;
    const EffectProgress progress =
        effect_progress(record, local.value_or(0), local.has_value(), record.playback_rate >= 0);
    if (progress.state != EffectState::Progress) return;
    const UnderlyingContext context{&out, values_of(state.base_values, record.target),
                                    values_of(state.script_animated_values, record.target)};
    const UnderlyingValueSource source{&context, underlying_value};
    // Results are collected first and written afterwards, so `out` does not change while the
    // source reads from it.
    std::vector<std::pair<std::string_view, std::string>> pairs;
    for (const std::string& property : record.property_names) {
        if (skipped(skip, property)) continue;
        if (std::optional<std::string> v = keyframe_effect_value(
                record, progress.progress, progress.current_iteration, property, source, cache)) {
            pairs.emplace_back(property, std::move(*v));
        }
    }
    for (auto& [property, value] : pairs) out.set(property, std::move(value));
}

}  // namespace

AnimatedStyles Animations::sample_styles(double now, const LayerLookup& layers) {
    // The local shared pointer keeps the mutex alive until the guard, declared after it, has
    // released it.
    const std::shared_ptr<SharedAnimationCaches> shared = caches;
    const std::lock_guard<std::mutex> hold(shared->lock);
    AnimationCaches& c = shared->caches;
    AnimatedStyles styles;

    for (auto& [element, records] : css_animations) {
        const Skip skip = skip_of(&layers, element);
        // This creates an entry even if nothing gets written; empty ones are removed at the end.
        AnimatedValues& out = styles[element];
        for (CssAnimationRecord& record : records) {
            sample_css_animation(*this, element, record, record.events, &events, now, skip, c, out);
        }
    }

    // Entries are erased during the walk, so each path either takes the iterator returned by erase
    // or advances it itself.
    for (auto of_element = transitions.begin(); of_element != transitions.end();) {
        const int64_t element = of_element->first;
        const Skip skip = skip_of(&layers, element);
        auto& map = of_element->second;
        for (auto it = map.begin(); it != map.end();) {
            const std::string& property = it->first;
            const TransitionRecord& record = it->second;
            const std::optional<double> elapsed =
                transition_elapsed(*this, element, property, record, now);
            if (!elapsed) {
                // A cancelled transition is dropped without queuing an end event here.
                it = map.erase(it);
                continue;
            }
            const double local = *elapsed - record.delay;
            // The end is checked before the skip filter, so a transition left out of the styles
            // still finishes and reports it. The event is queued before the erase because
            // `property` refers to the key being erased.
            if (local >= record.duration) {
                events.push_back(
                    {element, record.duration, property, AnimationEventKind::TransitionEnd});
                it = map.erase(it);
                continue;
            }
            if (!skipped(skip, property))
                styles[element].set(property, transition_value(record, local, c.interpolation));
            ++it;
        }
        of_element = map.empty() ? transitions.erase(of_element) : std::next(of_element);
    }

    // By target, and within a target in the map's order.
    std::vector<std::pair<int64_t, size_t>> order;
    // The pointers stay valid because script_animations is not modified while they are in use.
    std::vector<const AnimationRecord*> records;
    order.reserve(script_animations.size());
    records.reserve(script_animations.size());
    for (const auto& [id, record] : script_animations) {
        // The running index serves as the tie-breaker: sorting the pairs groups them by target and
        // keeps the map's order within each.
        order.emplace_back(record.target, records.size());
        records.push_back(&record);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [target, index] : order) {
        const AnimationRecord* record = records[index];
        sample_script_animation(*this, *record, now, skip_of(&layers, record->target),
                                c.interpolation, styles[record->target]);
    }

    std::erase_if(styles, [](const auto& entry) { return entry.second.empty(); });
    return styles;
}

AnimatedValues Animations::sample_element(double now, int64_t element) const {
    const std::shared_ptr<SharedAnimationCaches> shared = caches;
    const std::lock_guard<std::mutex> hold(shared->lock);
    AnimationCaches& c = shared->caches;
    AnimatedValues out;

    if (const auto it = css_animations.find(element); it != css_animations.end()) {
        for (const CssAnimationRecord& record : it->second) {
            // The progress call takes its event state by reference, so it gets a copy, and a null
            // queue, to leave the stored record untouched.
            CssAnimationEventState scratch = record.events;
            // Nothing is skipped here, so properties that sample_styles leaves out for a
            // compositor animation are included.
            sample_css_animation(*this, element, record, scratch, nullptr, now, Skip::Nothing, c,
                                 out);
        }
    }

    if (const auto it = transitions.find(element); it != transitions.end()) {
        for (const auto& [property, record] : it->second) {
            const std::optional<double> elapsed =
                transition_elapsed(*this, element, property, record, now);
            // Cancelled and finished transitions are ignored but stay in the map; removing them is
            // left to sample_styles.
            if (!elapsed) continue;
            const double local = *elapsed - record.delay;
            if (local >= record.duration) continue;
            out.set(property, transition_value(record, local, c.interpolation));
        }
    }

    // Walking the map directly gives one target the same order as the sort in sample_styles.
    for (const auto& [id, record] : script_animations) {
        if (record.target == element)
            sample_script_animation(*this, record, now, Skip::Nothing, c.interpolation, out);
    }
    return out;
}

// Lists names whether or not an animation currently yields a value, so one still in its delay
// counts too. It computes no values and therefore needs neither the caches nor their lock.
std::vector<std::string> Animations::animated_properties(int64_t element) const {
    std::vector<std::string_view> names;
    if (const auto it = css_animations.find(element); it != css_animations.end()) {
        for (const CssAnimationRecord& record : it->second) {
            if (const std::vector<CssKeyframe>* rule = keyframes(record.name)) {
                for (const std::string_view name : rule_properties(*rule, Skip::Nothing))
                    add_distinct(names, name);
            }
        }
    }
    if (const auto it = transitions.find(element); it != transitions.end()) {
        for (const auto& [property, record] : it->second) add_distinct(names, property);
    }
    for (const auto& [id, record] : script_animations) {
        if (record.target != element) continue;
        for (const std::string& name : record.property_names) add_distinct(names, name);
    }
    // The views point into the animation state, so they are copied into strings the caller owns.
    return {names.begin(), names.end()};
}

}  // namespace animations
