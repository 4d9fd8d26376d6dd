/*
 * Computes how far an animation has run at a given time, by two separate models. effect_progress
 * works out phase, fill, iteration and direction from a local time and then applies the easing of
 * the record. css_animation_progress derives its own elapsed time from the record or from a script
 * control, returns the progress before easing, and keeps the caller's event state up to date. The
 * remaining functions supply the text to use for a property when no map holds a value.
 */
#include "widget/animations/timing.h"

#include <cmath>
#include <limits>

namespace animations {
namespace {

// Stands in for a shorter or zero duration so that css_animation_progress can divide by it.
constexpr double kMinCssDuration = 0.0001;
constexpr double kIndexCap = 1e9;

// Clamps before the cast, because converting a double outside the int32_t range is undefined. NaN
// and negative values give 0, so the result is a valid iteration index.
int32_t truncated_index(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

}  // namespace

// Iterations count from 0: "alternate" reverses the odd ones, "alternate-reverse" the even ones,
// beginning with the first. An unknown word plays forwards.
bool direction_reverses(std::string_view direction, int32_t iteration) {
    if (direction == "reverse") return true;
    if (direction == "alternate") return iteration >= 0 && iteration % 2 != 0;
    if (direction == "alternate-reverse") return iteration % 2 == 0;
    return false;
}

// Example: delay 1, duration 2, count 3, direction "alternate". Local time 3.5 gives active time
// 2.5 and overall 1.25, so iteration 1 at 0.25, reversed to 0.75. An unresolved or non-finite
// local time returns the Idle default.
EffectProgress effect_progress(const AnimationRecord& effect, double local_time, bool resolved,
                               bool forwards) {
    EffectProgress out;
    if (!resolved || !std::isfinite(local_time)) return out;
    const double duration = effect.duration;
    const double count = effect.iteration_count;
    // A zero factor is handled apart because zero times infinity would be NaN, and both the
    // duration and the count may be unbounded.
    const double active_duration = duration == 0 || count == 0 ? 0.0 : duration * count;
    // A negative end delay cuts the active phase short: delay 1, active duration 6 and end delay
    // -1 move active_after from 7 to 6.
    const double end_time = std::max(0.0, effect.delay + active_duration + effect.end_delay);
    const double before_active = std::max(0.0, std::min(end_time, effect.delay));
    const double active_after = std::max(0.0, std::min(end_time, effect.delay + active_duration));
    const bool fill_backwards = effect.fill == "both" || effect.fill == "backwards";
    const bool fill_forwards = effect.fill == "both" || effect.fill == "forwards";

    enum class Phase { Before, Active, After } phase = Phase::Active;
    // A time exactly on a boundary belongs to the phase that playback is entering. Forwards, the
    // start is already Active and the end already After; backwards, the start is Before and the
    // end still Active.
    if (local_time < before_active || (!forwards && local_time == before_active)) {
        phase = Phase::Before;
    } else if ((forwards && local_time >= active_after) ||
               (!forwards && local_time > active_after)) {
        phase = Phase::After;
    }
    if (phase == Phase::Before && !fill_backwards) {
        out.state = EffectState::NoEffect;
        out.before_phase = 1;
        return out;
    }
    if (phase == Phase::After && !fill_forwards) {
        out.state = EffectState::NoEffect;
        out.after_phase = 1;
        return out;
    }

    double active_time = local_time - effect.delay;
    // Filling freezes the active time at the nearer end of the active duration.
    if (phase == Phase::Before) active_time = std::max(0.0, active_time);
    if (phase == Phase::After) active_time = std::max(0.0, std::min(active_duration, active_time));

    double overall = 0;
    // Without a duration there is nothing to divide by, so the effect jumps from no iterations to
    // all of them.
    if (duration == 0) {
        overall = phase == Phase::Before ? 0.0 : count;
    } else {
        overall = active_time / duration;
    }
    overall += effect.iteration_start;

    // The remainder of infinity is NaN, so an endless overall progress falls back to the fraction
    // of the iteration start.
    double simple = std::fmod(std::isinf(overall) ? effect.iteration_start : overall, 1.0);
    // The exact end shows the end of the last iteration rather than the start of one that never
    // plays. With count 3, overall 3 becomes progress 1 in iteration 2, which is why the index
    // below drops by one.
    if (simple == 0 && phase != Phase::Before && active_time == active_duration && count != 0)
        simple = 1;

    double current = 0;
    if (phase == Phase::After && std::isinf(count)) {
        current = std::numeric_limits<double>::infinity();
    } else {
        current = std::floor(overall) - (simple == 1 ? 1 : 0);
    }

    bool reversed = false;
    // direction_reverses is no help here, since it takes an int32_t and this index can be
    // infinite.
    if (effect.direction == "reverse") {
        reversed = true;
    } else if (effect.direction == "alternate") {
        // The remainder of an infinite index is NaN, which differs from 0 and would read as
        // reversed without the finite check.
        reversed = std::isfinite(current) && std::fmod(current, 2.0) != 0;
    } else if (effect.direction == "alternate-reverse") {
        reversed = std::isfinite(current) && std::fmod(current + 1, 2.0) != 0;
    }
    const double directed = reversed ? 1 - simple : simple;
    // Tells step easing which side of a jump to take on an exact boundary; reversed playback swaps
    // the two sides.
    const bool before_flag = reversed ? phase == Phase::After : phase == Phase::Before;

    out.state = EffectState::Progress;
    out.active_time = active_time;
    out.progress = effect.timing_function.transform_progress(before_flag, directed);
    out.current_iteration = current;
    out.before_phase = phase == Phase::Before ? 1 : 0;
    out.after_phase = phase == Phase::After ? 1 : 0;
    return out;
}

std::optional<double> css_animation_progress(const ControlMap* controls, double now,
                                             int64_t element, const CssAnimationRecord& record,
                                             CssAnimationEventState& events,
                                             std::vector<AnimationEvent>* queue) {
    // A paused animation keeps the time at which it was paused. This counts only without a
    // control, as a control brings its own hold time.
    const double t = record.paused_at ? *record.paused_at : now;
    double elapsed = 0;
    const AnimationControl* control =
        controls == nullptr ? nullptr
                            : find_control(*controls, element, kAnimationKey, record.name);
    if (control != nullptr) {
        if (control->cancelled) return std::nullopt;
        if (control->hold_time) {
            elapsed = *control->hold_time - record.delay;
        } else {
            // A control without a start time stands at 0, so elapsed is then just the negated
            // delay.
            elapsed =
                (now - control->start_time.value_or(now)) * control->playback_rate - record.delay;
        }
    } else {
        // Example: start 10, delay 1, paused for 2 in total, now 15 gives 2.
        elapsed = t - (record.start_time + record.total_paused_time) - record.delay;
    }

    if (elapsed < 0) {
        if (record.fill_mode != "both" && record.fill_mode != "backwards") return std::nullopt;
        return record.direction.starts_with("reverse") || record.direction == "alternate-reverse"
                   ? 1.0
                   : 0.0;
    }
    const double d = std::max(kMinCssDuration, record.duration);
    const double total = record.iteration_count * d;
    if (elapsed >= total) {
        int32_t last = 0;
        // Counts above the cap share the last index of a count equal to it, so there is no jump at
        // the cap.
        if (record.iteration_count > kIndexCap) {
            last = 999999999;
        } else {
            last = truncated_index(std::ceil(record.iteration_count) - 1);
        }
        const bool reversed = direction_reverses(record.direction, last);
        // The flag makes the end event fire once. It is set before the fill check, so an animation
        // that does not fill forwards still reports its end, and it is set even without a queue.
        if (!events.ended) {
            events.ended = 1;
            if (queue != nullptr)
                queue->push_back({element, total, record.name, AnimationEventKind::End});
        }
        if (record.fill_mode != "both" && record.fill_mode != "forwards") return std::nullopt;
        // A fractional count stops partway: 2.5 ends in iteration 2 at 0.5, while a whole count
        // ends at 1.
        const double f = std::fmod(record.iteration_count, 1.0);
        const double value = f == 0 ? 1.0 : f;
        return reversed ? 1 - value : value;
    }
    const int32_t index = truncated_index(std::min(elapsed / d, kIndexCap));
    const bool reversed = direction_reverses(record.direction, index);
    // Only a change of index is reported, so a late call that skips several iterations adds one
    // event, not one for each.
    if (static_cast<uint32_t>(index) != events.last_iteration) {
        events.last_iteration = static_cast<uint32_t>(index);
        if (queue != nullptr)
            queue->push_back({element, elapsed, record.name, AnimationEventKind::Iteration});
    }
    const double value = (elapsed - index * d) / d;
    return reversed ? 1 - value : value;
}

// The switch on length limits the comparisons to names of that length, so a new property must go
// under the case for its own length. The returned views refer to literals and stay valid.
std::optional<std::string_view> initial_value(std::string_view property) {
    switch (property.size()) {
        case 5:
            if (property == "scale") return "1";
            break;
        case 6:
            if (property == "rotate") return "0deg";
            if (property == "filter") return "none";
            break;
        case 7:
            if (property == "opacity") return "1";
            break;
        case 9:
            if (property == "translate") return "0px";
            if (property == "transform") return "none";
            break;
        case 14:
            if (property == "letter-spacing") return "0px";
            break;
        default:
            break;
    }
    return std::nullopt;
}

// An entry with empty text still counts as found and hides the second map. A view into a map lasts
// only as long as that entry is left unchanged.
std::string_view property_value(const ValueMap* first, const ValueMap* second,
                                std::string_view property) {
    for (const ValueMap* map : {first, second}) {
        if (map == nullptr) continue;
        if (const auto it = map->find(property); it != map->end()) return it->second;
    }
    return initial_value(property).value_or(std::string_view());
}

}  // namespace animations
