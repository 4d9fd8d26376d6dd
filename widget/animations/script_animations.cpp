/*
 * Turns a parsed script message into changes to an Animations state, under the shared cache lock.
 * Each item takes one of two paths: with an object under "css" it sets or removes a control,
 * stored by element and then by a kind:name key, and otherwise it builds an AnimationRecord stored
 * by its "aid". Both paths fill a local value first and store it only after its checks, so a bad
 * item leaves no half-filled entry. The small readers give null or nullopt for a missing or
 * wrongly typed member, which lets lookups chain. Controls hold times in seconds, while script
 * records stay in ms.
 */
#include "widget/animations/script_animations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "widget/animations/transitions.h"

namespace animations {
namespace {

constexpr size_t kMaxKeyframes = 64;
constexpr size_t kMaxKeyframeValues = 64;
constexpr size_t kMaxEasingText = 4096;
constexpr size_t kMaxLinearPoints = 256;
constexpr double kMaxRate = 1000;
constexpr double kMaxTiming = 86400000;  // one day in ms
constexpr double kMaxIterations = 1e9;
constexpr double kMaxHoldTime = 1e12;

// Drops the fraction and clamps to the int32 range, so 7.9 gives 7, -7.9 gives -7 and 3e9 gives
// 2147483647. NaN gives 0. The limits are tested before the cast because converting an
// out-of-range double to an integer is undefined behaviour. Ids that differ only in their fraction
// end up as the same id.
int64_t to_id(double x) {
    if (std::isnan(x)) return 0;
    const double t = std::trunc(x);
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

// Gives null for a non-object as well as for a missing key, so the typed readers below need just
// one null test.
const json::JsonValue* member(const json::JsonValue& object, std::string_view key) {
    return object.is_object() ? object.get(key) : nullptr;
}

std::optional<double> number(const json::JsonValue* v) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->as_number();
}

std::optional<std::string_view> text(const json::JsonValue* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->as_string();
}

bool is_true(const json::JsonValue* v) {
    return v != nullptr && v->is_bool() && v->as_bool();
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Negative rates and zero pass; the limit is on the magnitude.
bool valid_rate(double rate) {
    return std::isfinite(rate) && std::fabs(rate) <= kMaxRate;
}

// Relies on the caller having checked that "css" is an object, since the pointer is dereferenced
// without a test.
void sync_css_item(Animations& state, const json::JsonValue& item, double clock_offset) {
    const json::JsonValue* css = member(item, "css");
    const std::optional<double> target = number(member(item, "target"));
    const std::optional<std::string_view> kind = text(member(*css, "kind"));
    const std::optional<std::string_view> name = text(member(*css, "name"));
    const std::optional<double> origin = number(member(*css, "origin"));
    if (!target || !kind || !name || !origin || (*kind != "animation" && *kind != "transition"))
        return;
    const int64_t element = to_id(*target);
    // An animation named "spin" gets the key "animation:spin". The style pass later takes this key
    // apart by its prefix, so the two must agree on the format.
    std::string key(*kind);
    key += ':';
    key += *name;
    // Removal comes before the rate and time checks, so it needs no valid timing, though target,
    // kind, name and origin must still be present.
    if (is_true(member(item, "remove"))) {
        if (const auto it = state.controls.find(element); it != state.controls.end()) {
            it->second.erase(key);
            // An element with no controls left is dropped, because the limit further down counts
            // elements, including empty ones.
            if (it->second.empty()) state.controls.erase(it);
        }
        return;
    }
    AnimationControl control;
    control.playback_rate = number(member(item, "playbackRate")).value_or(1);
    if (!valid_rate(control.playback_rate)) return;
    // The clock offset is added to the start time but not to the origin. The origin serves to
    // match the control to a CSS record's or transition's own start time in the style pass. With
    // an offset of 200, a startTime of 1000 is stored as 1.2, while an origin of 1000 is stored as
    // 1.
    control.origin = *origin / 1000;
    if (const std::optional<double> start = number(member(item, "startTime"))) {
        control.start_time = (*start + clock_offset) / 1000;
    }
    if (const std::optional<double> hold = number(member(item, "holdTime")))
        control.hold_time = *hold / 1000;
    const json::JsonValue* cancelled = member(item, "cancelled");
    control.cancelled =
        cancelled != nullptr && cancelled->is_bool() && cancelled->as_bool() ? 1 : 0;
    // A control must hold something: a start time, a hold time or a cancellation. From the rate
    // check on, a rejected item leaves any earlier control under the same key as it was.
    if (!control.hold_time && !control.start_time && !control.cancelled) return;
    if (control.start_time && !std::isfinite(*control.start_time)) return;
    if (control.hold_time && !std::isfinite(*control.hold_time)) return;
    const auto existing = state.controls.find(element);
    // The limit stops new elements only; one that already has controls can still gain or replace
    // them when the map is full.
    if (existing == state.controls.end() && state.controls.size() >= kMaxControlledElements) return;
    state.controls[element].insert_or_assign(std::move(key), control);
}

// A timing member in ms: absent or null 0, else a finite number of at most
// a day either way.
bool read_span(const json::JsonValue* timing, std::string_view key, double& out) {
    const json::JsonValue* v = timing == nullptr ? nullptr : member(*timing, key);
    if (v == nullptr || v->is_null()) {
        out = 0;
        return true;
    }
    if (!v->is_number()) return false;
    out = v->as_number();
    return std::isfinite(out) && std::fabs(out) <= kMaxTiming;
}

bool read_timing(const json::JsonValue* timing, AnimationRecord& r, TimingFunctionCache& cache) {
    // A timing member that is not an object counts as absent, so the defaults apply and the item
    // is not rejected.
    if (timing != nullptr && !timing->is_object()) timing = nullptr;
    // Delays may be negative, a duration may not.
    if (!read_span(timing, "duration", r.duration) || r.duration < 0) return false;
    if (!read_span(timing, "delay", r.delay) || !read_span(timing, "endDelay", r.end_delay))
        return false;
    const auto get = [&](std::string_view key) {
        return timing == nullptr ? nullptr : timing->get(key);
    };
    if (const json::JsonValue* iterations = get("iterations")) {
        // JSON has no literal for infinity, so null stands for endless iterations. An absent
        // member keeps the record's own default, and any other type fails the item.
        if (iterations->is_null()) {
            r.iteration_count = std::numeric_limits<double>::infinity();
        } else if (iterations->is_number() && iterations->as_number() >= 0 &&
                   iterations->as_number() <= kMaxIterations) {
            r.iteration_count = iterations->as_number();
        } else {
            return false;
        }
    }
    if (const std::optional<double> start = number(get("iterationStart"))) {
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // rejected too.
        if (!(*start >= 0 && *start <= kMaxIterations)) return false;
        r.iteration_start = *start;
    }
    // A direction that is absent or not a text takes the default, whereas an unknown text fails
    // the item. Fill below works the same way.
    r.direction = text(get("direction")).value_or("normal");
    if (!one_of(r.direction, {"normal", "reverse", "alternate", "alternate-reverse"})) return false;
    r.fill = text(get("fill")).value_or("none");
    if (!one_of(r.fill, {"none", "forwards", "backwards", "both", "auto"})) return false;
    // The record never carries "auto"; it is stored as "none".
    if (r.fill == "auto") r.fill = "none";
    std::optional<TimingFunction> easing = parse_script_easing(get("easing"), cache);
    if (!easing) return false;
    r.timing_function = std::move(*easing);
    return true;
}

// Fills the record's keyframes and its list of property names. On failure the record is left
// partly filled, so the caller must discard it. An empty list succeeds.
bool read_keyframes(const json::JsonValue& list, AnimationRecord& r, TimingFunctionCache& cache) {
    double lower = 0;
    for (const json::JsonValue& entry : list.as_array()) {
        const std::optional<double> offset = number(member(entry, "offset"));
        // Offsets must be present, lie within 0 to 1 and never go down. 0, 0.5, 0.5, 1 passes,
        // while 0, 0.6, 0.4 fails at the third entry because lower is then 0.6.
        if (!offset || !(*offset >= lower && *offset <= 1)) return false;
        lower = *offset;
        Keyframe k;
        k.offset = *offset;
        std::optional<TimingFunction> easing = parse_script_easing(member(entry, "easing"), cache);
        if (!easing) return false;
        k.easing = std::move(*easing);
        if (const std::optional<std::string_view> composite = text(member(entry, "composite"))) {
            if (!one_of(*composite, {"add", "accumulate", "replace"})) return false;
            k.composite = *composite;
        }
        if (const json::JsonValue* values = member(entry, "values");
            values != nullptr && values->is_object()) {
            if (values->as_object().size() > kMaxKeyframeValues) return false;
            for (const json::JsonValue::Entry& e : values->as_object()) {
                // Values that are not texts are skipped without failing the keyframe, but they
                // still count towards the size limit above.
                if (e.value.is_string())
                    k.properties.emplace_back(std::string(e.key.view()),
                                              std::string(e.value.as_string()));
            }
            // Sorting makes the order independent of the order in the message. Names are then
            // collected once each, in order of first appearance: a keyframe with opacity and left
            // followed by one with left and color gives left, opacity, color.
            std::sort(k.properties.begin(), k.properties.end());
            for (const auto& [name, value] : k.properties) {
                if (std::find(r.property_names.begin(), r.property_names.end(), name) ==
                    r.property_names.end()) {
                    r.property_names.push_back(name);
                }
            }
        }
        r.keyframes.push_back(std::move(k));
    }
    return true;
}

// The record an item describes, or none when it fails a check.
std::optional<AnimationRecord> web_animation(const json::JsonValue& item, int64_t id,
                                             double clock_offset, TimingFunctionCache& cache) {
    const std::optional<double> target = number(member(item, "target"));
    const json::JsonValue* keyframes = member(item, "keyframes");
    if (!target || keyframes == nullptr || !keyframes->is_array() ||
        keyframes->as_array().size() > kMaxKeyframes) {
        return std::nullopt;
    }
    AnimationRecord r;
    r.animation_id = id;
    r.target = to_id(*target);
    if (!read_timing(member(item, "timing"), r, cache) || !read_keyframes(*keyframes, r, cache))
        return std::nullopt;
    r.composite = text(member(item, "composite")).value_or("replace");
    if (!one_of(r.composite, {"add", "accumulate", "replace"})) return std::nullopt;
    r.iteration_composite = text(member(item, "iterationComposite")).value_or("replace");
    if (!one_of(r.iteration_composite, {"accumulate", "replace"})) return std::nullopt;
    if (const std::optional<double> start = number(member(item, "startTime"))) {
        if (!std::isfinite(*start)) return std::nullopt;
        // Stays in ms, unlike the start time of a CSS control.
        r.start_time = *start + clock_offset;
    }
    if (const std::optional<double> hold = number(member(item, "holdTime"))) {
        if (!std::isfinite(*hold) || std::fabs(*hold) > kMaxHoldTime) return std::nullopt;
        r.hold_time = *hold;
    }
    r.playback_rate = number(member(item, "playbackRate")).value_or(1);
    if (!valid_rate(r.playback_rate)) return std::nullopt;
    // Without a start time or a hold time there is nothing to place the animation in time, so the
    // item fails.
    if (!r.start_time && !r.hold_time) return std::nullopt;
    // One flags value gathers the properties of all keyframes, and the offset is set before the
    // properties of its keyframe are classified. The paint class therefore describes the animation
    // as a whole.
    paint::HeavyAnimationFlags flags;
    for (const Keyframe& k : r.keyframes) {
        flags.offset_known = 1;
        flags.offset = k.offset;
        for (const auto& [name, value] : k.properties)
            paint::classify_animated_property(flags, name, value);
    }
    const PaintClass paint_class = paint_class_of(flags);
    r.paint_class = paint_class.paint_class;
    r.backdrop = paint_class.backdrop;
    return r;
}

void sync_web_item(Animations& state, const json::JsonValue& item, double clock_offset,
                   TimingFunctionCache& cache) {
    // The caller has already checked that "aid" is a number.
    const int64_t id = to_id(item.get("aid")->as_number());
    if (is_true(member(item, "remove"))) {
        state.script_animations.erase(id);
        return;
    }
    std::optional<AnimationRecord> record = web_animation(item, id, clock_offset, cache);
    if (!record) {
        // A failed update also ends the running animation, so the old record does not play on
        // after the script has changed it.
        state.script_animations.erase(id);
        return;
    }
    // Replacing a known id works even at the limit; only a new id is dropped when the map is full.
    if (const auto it = state.script_animations.find(id); it != state.script_animations.end()) {
        it->second = std::move(*record);
    } else if (state.script_animations.size() < kMaxScriptAnimations) {
        state.script_animations.emplace(id, std::move(*record));
    }
}

}  // namespace

std::optional<TimingFunction> parse_script_easing(const json::JsonValue* easing,
                                                  TimingFunctionCache& cache) {
    const std::string_view source =
        easing != nullptr && easing->is_string() ? easing->as_string() : "linear";
    // An empty text is rejected, while an absent member has already become "linear" above.
    if (source.empty() || source.size() > kMaxEasingText) return std::nullopt;
    std::optional<TimingFunction> f = parse_timing_function(cache, source);
    if (!f) return std::nullopt;
    // With both x values within 0 to 1 the curve has a single output for each point in time. The y
    // values are free, so overshoot is allowed.
    if (f->kind == TimingKind::CubicBezier &&
        !(f->x1 >= 0 && f->x1 <= 1 && f->x2 >= 0 && f->x2 <= 1)) {
        return std::nullopt;
    }
    // With position None both ends are held, so n steps make n - 1 jumps. One step would leave no
    // jump to divide the range by.
    if (f->kind == TimingKind::Steps && f->step_position == StepPosition::None && f->steps < 2)
        return std::nullopt;
    if (f->kind == TimingKind::PiecewiseLinear && f->points.size() > kMaxLinearPoints)
        return std::nullopt;
    return f;
}

void sync_script_animations(Animations& state, const json::JsonValue& message,
                            double clock_offset) {
    // This local pointer keeps the mutex alive until the guard, declared after it and so destroyed
    // first, has released it.
    const std::shared_ptr<SharedAnimationCaches> shared = state.caches;
    const std::lock_guard<std::mutex> hold(shared->lock);
    const json::JsonValue* anims = member(message, "anims");
    if (anims == nullptr || !anims->is_array()) return;
    size_t seen = 0;
    for (const json::JsonValue& item : anims->as_array()) {
        // The count covers skipped items too, so exactly kMaxMessageItems entries are looked at
        // before the loop stops.
        if (seen++ == kMaxMessageItems) break;
        // CSS items need a numeric "aid" as well, although their path does not use it.
        if (!item.is_object() || !number(item.get("aid"))) continue;
        const json::JsonValue* css = item.get("css");
        if (css != nullptr && css->is_object()) {
            sync_css_item(state, item, clock_offset);
        } else {
            sync_web_item(state, item, clock_offset, shared->caches.timing_functions);
        }
    }
}

}  // namespace animations
