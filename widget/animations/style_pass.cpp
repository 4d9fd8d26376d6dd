/*
 * Brings the animation state in line with a new set of declared styles at time now. For each
 * declared element it carries over, retimes or starts CSS animation records and then triggers
 * transitions. Elements that are no longer declared lose their base values and transitions. Script
 * controls are pruned last, since whether one stays depends on the records and transitions this
 * pass has just settled. All of it runs under the shared cache lock.
 */
#include <algorithm>
#include <cmath>
#include <mutex>

#include "widget/animations/animations.h"
#include "widget/animations/declarations.h"
#include "widget/animations/transitions.h"

namespace animations {
namespace {

// In seconds, so a control matches a record that started less than 2 ms away from its origin.
constexpr double kControlOriginSlack = 0.002;

// The name is left out because the caller has already matched on it.
bool same_settings(const CssAnimationRecord& record, const AnimationLonghands& spec) {
    return record.duration == spec.duration && record.delay == spec.delay &&
           record.iteration_count == spec.iteration_count &&
           record.play_state_paused == spec.paused &&
           record.timing_function == spec.timing_function && record.direction == spec.direction &&
           record.fill_mode == spec.fill_mode;
}

void copy_settings(CssAnimationRecord& record, const AnimationLonghands& spec) {
    record.duration = spec.duration;
    record.delay = spec.delay;
    record.iteration_count = spec.iteration_count;
    record.name = spec.name;
    record.timing_function = spec.timing_function;
    record.direction = spec.direction;
    record.fill_mode = spec.fill_mode;
    record.play_state_paused = spec.paused;
}

// An old record under changed declared settings: its timeline goes on.
CssAnimationRecord retimed(const CssAnimationRecord& old, const AnimationLonghands& spec,
                           double now) {
    CssAnimationRecord record;
    copy_settings(record, spec);
    record.start_time = old.start_time;
    record.total_paused_time = old.total_paused_time;
    record.events.last_iteration = old.events.last_iteration;
    // Paused time adds up across pauses. If the old record paused at 10 with a total of 3 and
    // resumes at 14, the total becomes 7. If it stays paused, the first pause moment is kept, so
    // the wait so far is not lost.
    if (spec.paused) {
        record.paused_at = old.paused_at ? *old.paused_at : now;
    } else if (old.paused_at) {
        record.total_paused_time += now - *old.paused_at;
    }
    return record;
}

// Decides whether a control still belongs to something. The start time is compared as well as the
// name, so a control does not pass to a later run of the same animation: an origin of 5 fits a
// start of 5.001 but not one of 6.
bool keeps_control(const Animations& state,
                   const std::map<int64_t, std::vector<CssAnimationRecord>>& animations,
                   int64_t element, std::string_view key, const AnimationControl& control) {
    const auto near_origin = [&](double start) {
        return std::fabs(start - control.origin) < kControlOriginSlack;
    };
    if (key.size() >= kAnimationKey.size() && key.starts_with(kAnimationKey)) {
        const std::string_view name = key.substr(kAnimationKey.size());
        const auto it = animations.find(element);
        if (it == animations.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](const CssAnimationRecord& r) {
            return r.name == name && near_origin(r.start_time);
        });
    }
    // Every other key is read as a transition's, and one no longer than the prefix yields an empty
    // property name.
    const std::string_view property =
        key.size() > kTransitionKey.size() ? key.substr(kTransitionKey.size()) : "";
    if (const auto of_element = state.transitions.find(element);
        of_element != state.transitions.end()) {
        if (const auto it = of_element->second.find(property); it != of_element->second.end()) {
            return near_origin(it->second.start_time);
        }
    }
    // With no transition present for the property, only a cancelled control stays. Animation
    // controls have no such exception and go with their record.
    return control.cancelled != 0;
}

}  // namespace

void Animations::apply_styles(const std::map<int64_t, ValueMap>& declarations, double now) {
    const std::shared_ptr<SharedAnimationCaches> shared = caches;
    const std::lock_guard<std::mutex> hold(shared->lock);
    AnimationCaches& c = shared->caches;
    // New lists are built apart from css_animations because the loop still reads the old records
    // through pointers into it. Elements without animations get no entry here, which is how their
    // old records disappear.
    std::map<int64_t, std::vector<CssAnimationRecord>> fresh;

    for (const auto& [element, declared] : declarations) {
        const std::vector<AnimationLonghands> specs =
            collect_animation_specs(declared, c.timing_functions);
        if (!specs.empty()) {
            std::vector<CssAnimationRecord>& records = fresh[element];
            records.reserve(specs.size());
            const auto old_list = css_animations.find(element);
            for (const AnimationLonghands& spec : specs) {
                const CssAnimationRecord* old = nullptr;
                if (old_list != css_animations.end()) {
                    for (const CssAnimationRecord& r : old_list->second) {
                        if (r.name == spec.name) {
                            old = &r;
                            break;
                        }
                    }
                }
                // Unchanged settings copy the whole record, so start time, pause state and event
                // progress continue untouched.
                if (old != nullptr && same_settings(*old, spec)) {
                    records.push_back(*old);
                } else if (old != nullptr) {
                    records.push_back(retimed(*old, spec, now));
                } else {
                    CssAnimationRecord record;
                    copy_settings(record, spec);
                    record.start_time = now;
                    if (spec.paused) record.paused_at = now;
                    records.push_back(std::move(record));
                    // The record is kept even when no keyframes exist for the name, but the start
                    // event is then left out.
                    if (has_keyframes(spec.name))
                        events.push_back({element, 0, spec.name, AnimationEventKind::Start});
                }
            }
        }
        // Runs for every declared element, including those without animations, and before
        // css_animations is replaced.
        trigger_transitions(*this, element, declared, c.timing_functions, c.interpolation, now);
    }

    for (auto it = base_values.begin(); it != base_values.end();) {
        if (declarations.contains(it->first)) {
            ++it;
            continue;
        }
        // The transitions go first because erasing the base value invalidates the iterator that
        // supplies the key.
        transitions.erase(it->first);
        it = base_values.erase(it);
    }

    css_animations = std::move(fresh);

    // Must come after the replacement above and the transition updates; run earlier, it would
    // judge controls against the previous styles. An element whose last control goes is removed
    // too, which frees its place under the element limit.
    for (auto of_element = controls.begin(); of_element != controls.end();) {
        auto& map = of_element->second;
        std::erase_if(map, [&](const auto& entry) {
            return !keeps_control(*this, css_animations, of_element->first, entry.first,
                                  entry.second);
        });
        of_element = map.empty() ? controls.erase(of_element) : std::next(of_element);
    }
}

}  // namespace animations
