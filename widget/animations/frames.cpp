/*
 * Answers two per-frame questions about the animation state: whether another frame is needed, and
 * which animations are running now. Both walk the same three stores, the transitions, the script
 * animations and the CSS animations. The running set is reduced to one number, so a caller can
 * compare signatures without comparing lists, and the list itself is filled only on request.
 * Script controls, where one exists for a CSS animation or transition, replace the record's own
 * clock in that signature.
 */
#include <algorithm>

#include "widget/animations/animations.h"
#include "widget/animations/timing.h"
#include "widget/animations/transitions.h"
#include "widget/record_hash/record_hash.h"

namespace animations {
namespace {

constexpr uint64_t kGoldenRatio = 0x9e3779b97f4a7c15u;
constexpr uint64_t kPrime64_2 = 0xc2b2ae3d27d4eb4fu;
constexpr uint64_t kFmixMultiplier = 0xff51afd7ed558ccdu;
// Keeps a zero duration usable with an infinite count: 0 times infinity is NaN and would fail
// every comparison, while this floor gives infinity.
constexpr double kMinCssDuration = 0.0001;

// Folds the fields of one entry into 64 bits by XOR, with the kind in the top byte and the
// backdrop flag at bit 48. The arithmetic is unsigned, so negative ids and overflow simply wrap.
// The final multiply and shift spread the bits before entries are added together.
uint64_t entry_mix(int64_t element, int64_t animation_id, std::string_view name, uint8_t kind,
                   uint8_t backdrop) {
    const uint64_t x = record_hash::mix_bytes(record_hash::kFnvOffsetBasis, name) ^
                       (static_cast<uint64_t>(element) * kGoldenRatio) ^
                       (static_cast<uint64_t>(animation_id) * kPrime64_2) ^
                       (static_cast<uint64_t>(kind) << 56) ^
                       (static_cast<uint64_t>(backdrop ? 1 : 0) << 48);
    const uint64_t p = x * kFmixMultiplier;
    return p ^ (p >> 33);
}

// The elapsed time under a script control, or none when it cancelled.
std::optional<double> controlled_elapsed(const AnimationControl& control, double now) {
    if (control.cancelled) return std::nullopt;
    // A held time is returned as it is, without the playback rate.
    if (control.hold_time) return *control.hold_time;
    // A missing start time counts as now and gives 0. Started at 10 with rate 0.5, the result at
    // 12 is 1.
    return (now - control.start_time.value_or(now)) * control.playback_rate;
}

// A playing script animation's progress at `now`; none when held,
// unstarted or stopped.
std::optional<EffectProgress> playing_progress(const AnimationRecord& r, double now) {
    if (r.hold_time || !r.start_time || r.playback_rate == 0) return std::nullopt;
    // `now` is in seconds but script records keep milliseconds: at 3 s, started at 1000 with rate
    // 2, the local time is 4000.
    const double local = (now * 1000 - *r.start_time) * r.playback_rate;
    const EffectProgress p = effect_progress(r, local, true, r.playback_rate >= 0);
    if (p.state == EffectState::Idle) return std::nullopt;
    return p;
}

}  // namespace

// The class is cached by name, even when no such rule exists, so a later change to the keyframes
// shows only once the entry has left paint_classes.
PaintClass Animations::keyframes_paint_class(std::string_view name) {
    if (const auto hit = paint_classes.find(name); hit != paint_classes.end()) return hit->second;
    paint::HeavyAnimationFlags flags;
    if (const std::vector<CssKeyframe>* rule = keyframes(name)) {
        for (const CssKeyframe& k : *rule) {
            // The offset is set anew for each keyframe before its declarations are classified,
            // while the other flags build up over the whole rule.
            flags.offset_known = 1;
            flags.offset = k.offset;
            for (const auto& [property, value] : k.declarations)
                paint::classify_animated_property(flags, property, value);
        }
    }
    const PaintClass result = paint_class_of(flags);
    paint_classes.emplace(std::string(name), result);
    return result;
}

bool Animations::needs_frame(const std::set<int64_t>& excluded, double now) const {
    for (const auto& [element, map] : transitions) {
        // The entry alone counts, whatever its map holds, so an element left in `transitions`
        // keeps requesting frames.
        if (!excluded.contains(element)) return true;
    }
    for (const auto& [id, record] : script_animations) {
        if (excluded.contains(record.target)) continue;
        const std::optional<EffectProgress> p = playing_progress(record, now);
        if (!p) continue;
        if (!p->before_phase && !p->after_phase) return true;
        // Outside the active phase a frame is needed only if time still runs towards it: forwards
        // from before, or backwards from after.
        if (record.playback_rate > 0 && p->before_phase) return true;
        if (record.playback_rate <= 0 && p->after_phase) return true;
    }
    for (const auto& [element, records] : css_animations) {
        if (excluded.contains(element)) continue;
        for (const CssAnimationRecord& record : records) {
            if (record.events.ended || record.play_state_paused) continue;
            if (has_keyframes(record.name)) return true;
        }
    }
    return false;
}

// Entries are summed, so the order in which the maps are walked does not affect the result. `list`
// may be null; otherwise it is cleared first. The method cannot be const because looking up a
// paint class may fill the cache.
uint64_t Animations::running_signature(std::vector<RunningAnimation>* list, double now) {
    if (list != nullptr) list->clear();
    uint64_t signature = 0;
    const auto add = [&](int64_t element, int64_t id, std::string_view name, PaintClass paint_class,
                         uint8_t kind) {
        signature += entry_mix(element, id, name, kind, paint_class.backdrop);
        if (list != nullptr) {
            list->push_back({element, id, std::string(name), paint_class.paint_class,
                             paint_class.backdrop, kind});
        }
    };

    for (const auto& [element, records] : css_animations) {
        for (const CssAnimationRecord& record : records) {
            if (record.events.ended) continue;
            const PaintClass paint_class = keyframes_paint_class(record.name);
            if (paint_class.paint_class == 2) continue;
            std::optional<double> elapsed;
            if (const AnimationControl* control =
                    find_control(controls, element, kAnimationKey, record.name)) {
                elapsed = controlled_elapsed(*control, now);
                if (!elapsed) continue;
            } else {
                // While paused, paused_at replaces `now` and the elapsed time stands still.
                // Started at 10 with 2 seconds of pauses, it is 3 at time 15.
                elapsed =
                    record.paused_at.value_or(now) - (record.start_time + record.total_paused_time);
            }
            const double local = *elapsed - record.delay;
            // The range is half-open and leaves out the delay: with delay 1, duration 2 and 3
            // iterations, elapsed times from 1 up to but not including 7 count.
            if (local >= 0 &&
                local < std::max(kMinCssDuration, record.duration) * record.iteration_count) {
                add(element, 0, record.name, paint_class, 'a');
            }
        }
    }

    for (const auto& [element, map] : transitions) {
        for (const auto& [property, record] : map) {
            if (record.paint_class == 2) continue;
            std::optional<double> elapsed = now - record.start_time;
            if (const AnimationControl* control =
                    find_control(controls, element, kTransitionKey, property)) {
                elapsed = controlled_elapsed(*control, now);
                if (!elapsed) continue;
            }
            const double local = *elapsed - record.delay;
            if (local >= 0 && local < record.duration) {
                add(element, 0, property, {record.paint_class, record.backdrop}, 't');
            }
        }
    }

    for (const auto& [id, record] : script_animations) {
        if (record.paint_class == 2) continue;
        const std::optional<EffectProgress> p = playing_progress(record, now);
        if (!p) continue;
        // Only a finished run is skipped, judged by the direction of play, so a script animation
        // still waiting in its delay is included, unlike the two kinds above.
        if (record.playback_rate > 0 && p->after_phase) continue;
        if (record.playback_rate <= 0 && p->before_phase) continue;
        add(record.target, record.animation_id, "", {record.paint_class, record.backdrop}, 'w');
    }
    return signature;
}

}  // namespace animations
