/*
 * Compares an element's declared values with its stored base values and turns the differences into
 * transition records. trigger_transitions takes the element's base map out of the state, walks the
 * watched properties and, for a changed one, picks the matching spec, finds the start value and
 * writes a record. running_value supplies that start when the property is already in motion, and
 * the paint class comes from classifying the start and end values. The updated base map goes back
 * into the state at the end, ready for the next pass.
 */
#include "widget/animations/transitions.h"

#include <optional>

#include "widget/animations/declarations.h"
#include "widget/animations/timing.h"

namespace animations {
namespace {

constexpr size_t kMaxStartValue = 16384;

// The value a running transition shows at `now`, where a new one of the
// same property starts.
std::string running_value(const TransitionRecord& t, double now, std::string_view fallback,
                          InterpolationCache& interpolation) {
    const double elapsed = now - t.start_time - t.delay;
    if (elapsed <= 0) return t.from;
    // With start 10, delay 1 and duration 2, now = 12 gives elapsed 1 and p 0.5; past the end, p
    // stays at 1.
    const double p = std::min(elapsed / t.duration, 1.0);
    std::string value =
        interpolate_value(interpolation, t.timing_function.evaluate(p), t.from, t.to);
    // An empty or oversized result would end up as the new record's `from`, so the caller's
    // previous base value is used instead.
    if (value.empty() || value.size() > kMaxStartValue) return std::string(fallback);
    return value;
}

// Both ends are classified into one set of flags, with offset 0 for the start value and 1 for the
// end value, so the result covers the whole transition.
PaintClass transition_paint_class(std::string_view property, std::string_view from,
                                  std::string_view to) {
    paint::HeavyAnimationFlags flags;
    flags.offset_known = 1;
    flags.offset = 0;
    paint::classify_animated_property(flags, property, from);
    flags.offset = 1;
    paint::classify_animated_property(flags, property, to);
    return paint_class_of(flags);
}

}  // namespace

PaintClass paint_class_of(const paint::HeavyAnimationFlags& flags) {
    if (flags.heavy) return {1, flags.backdrop};
    if (flags.shadow) {
        // A shadow counts as light when neither end blurs it and both ends have one; otherwise it
        // is heavy.
        const bool light = !flags.shadow_blurred && flags.shadow_at_start && flags.shadow_at_end;
        return {static_cast<uint8_t>(light ? 2 : 1), flags.backdrop};
    }
    return {2, 0};
}

void trigger_transitions(Animations& state, int64_t element, const ValueMap& declarations,
                         TimingFunctionCache& timing_functions, InterpolationCache& interpolation,
                         double now) {
    const std::vector<TransitionSpec> specs =
        collect_transition_specs(declarations, timing_functions);
    const auto known = state.base_values.find(element);
    const bool is_known = known != state.base_values.end();
    // The stored map is left moved-from until the insert_or_assign after the loop, so an early
    // return in between would lose the element's base values.
    ValueMap base = is_known ? std::move(known->second) : ValueMap{};
    auto running = state.transitions.find(element);
    const auto cancel = [&](std::string_view property) {
        if (running == state.transitions.end()) return;
        if (const auto it = running->second.find(property); it != running->second.end())
            running->second.erase(it);
    };

    for (const std::string_view property : kAnimationProperties) {
        if (property.starts_with("animation") || property.starts_with("transition")) continue;
        const auto declared = declarations.find(property);
        auto previous = base.find(property);
        if (declared == declarations.end()) {
            // Dropping the base value too means that a later declaration starts from the initial
            // value, not from this old one.
            cancel(property);
            if (previous != base.end()) base.erase(previous);
            continue;
        }
        const std::string& current = declared->second;
        std::optional<std::string_view> from;
        if (previous != base.end()) {
            from = previous->second;
        } else if (is_known) {
            // Reached for an element seen in an earlier pass. On its first pass `from` stays
            // empty, so nothing starts.
            from = initial_value(property);
        }
        const auto set_base = [&] {
            if (previous != base.end()) {
                previous->second = current;
            } else {
                previous = base.emplace(std::string(property), current).first;
            }
        };
        // The base already holds a running transition's target, so an unchanged declaration leaves
        // that transition running.
        if (!from || *from == current) {
            set_base();
            continue;
        }
        const TransitionSpec* spec = nullptr;
        // Searched from the back so that the last match wins: with "opacity" followed by "all",
        // opacity takes the "all" spec.
        for (auto it = specs.rbegin(); it != specs.rend(); ++it) {
            if (it->property == property || it->property == "all") {
                spec = &*it;
                break;
            }
        }
        if (spec == nullptr) {
            cancel(property);
            set_base();
            continue;
        }
        // Copied because *from may view the base entry that set_base overwrites below.
        std::string start(*from);
        if (running != state.transitions.end()) {
            if (const auto it = running->second.find(property); it != running->second.end()) {
                start = running_value(it->second, now, *from, interpolation);
            }
        }
        TransitionRecord record;
        record.start_time = now;
        record.duration = spec->duration;
        record.delay = spec->delay;
        record.timing_function = spec->timing_function;
        record.specified_property = spec->property;
        const PaintClass paint_class = transition_paint_class(property, start, current);
        record.paint_class = paint_class.paint_class;
        record.backdrop = paint_class.backdrop;
        record.from = std::move(start);
        record.to = current;
        if (running == state.transitions.end())
            running = state.transitions.try_emplace(element).first;
        running->second.insert_or_assign(std::string(property), std::move(record));
        set_base();
    }

    state.base_values.insert_or_assign(element, std::move(base));
    // An element whose last transition was cancelled keeps no empty entry.
    if (running != state.transitions.end() && running->second.empty())
        state.transitions.erase(running);
}

}  // namespace animations
