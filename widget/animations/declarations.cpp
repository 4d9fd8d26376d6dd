/*
 * Turns animation and transition declarations into settings records, one per comma-separated
 * position. Both collectors build records from the shorthand first, then lay longhands over them,
 * so a longhand wins where both are declared, and they filter last. Animation longhands run from a
 * table of setters in a fixed order, while for transitions a declared property list decides how
 * many records there are. Shorter value lists repeat by index modulo their length. The caller's
 * timing function cache serves the shorthand parsers and the transition easings.
 */
#include "widget/animations/declarations.h"

#include <limits>

#include "widget/css/css.h"

namespace animations {
namespace {

// The pointer refers into the map, so it holds only while that entry stays there. Null means not
// declared, which is kept apart from an empty value.
const std::string* declared(const ValueMap& declarations, std::string_view property) {
    const auto it = declarations.find(property);
    return it == declarations.end() ? nullptr : &it->second;
}

// The non-empty space-separated tokens of one trimmed shorthand piece.
std::vector<std::string> shorthand_tokens(std::string_view piece) {
    std::vector<std::string> tokens = css::split_top_level(css::trim_view(piece), ' ');
    std::erase_if(tokens, [](const std::string& token) { return token.empty(); });
    return tokens;
}

// Each token goes to the first branch that accepts it, with the name as last resort, so order
// matters only between the two times: the first is the duration, a later one the delay. "fade 2s
// ease-in 1s infinite" gives the name fade, duration 2, delay 1 and an infinite count. A name
// spelled like a keyword, such as "paused", sets that keyword's field instead.
AnimationLonghands animation_from_shorthand(std::string_view piece, TimingFunctionCache& cache) {
    AnimationLonghands record;
    bool seen_time = false;
    for (const std::string& token : shorthand_tokens(piece)) {
        std::string lower = css::ascii_lowercase(token);
        if (const std::optional<double> time = css::parse_time(lower)) {
            (seen_time ? record.delay : record.duration) = *time;
            seen_time = true;
        } else if (parse_timing_function(cache, lower)) {
            // Parsing serves only as a test here; the record keeps the text, unlike a
            // TransitionSpec, which stores the parsed function.
            record.timing_function = std::move(lower);
        } else if (lower == "infinite") {
            record.iteration_count = std::numeric_limits<double>::infinity();
        } else if (const std::optional<double> count = css::parse_number(lower)) {
            record.iteration_count = *count;
        } else if (lower == "normal" || lower == "reverse" || lower == "alternate" ||
                   lower == "alternate-reverse") {
            record.direction = std::move(lower);
        } else if (lower == "both" || lower == "forwards" || lower == "backwards") {
            record.fill_mode = std::move(lower);
        } else if (lower == "running") {
            record.paused = 0;
        } else if (lower == "paused") {
            record.paused = 1;
        } else {
            // Uses the original token because names keep their case. If several tokens fall
            // through to here, the last one stays.
            record.name = token;
        }
    }
    return record;
}

TransitionSpec transition_from_shorthand(std::string_view piece, TimingFunctionCache& cache) {
    TransitionSpec spec;
    bool seen_time = false;
    for (const std::string& token : shorthand_tokens(piece)) {
        if (const std::optional<double> time = css::parse_time(token)) {
            (seen_time ? spec.delay : spec.duration) = *time;
            seen_time = true;
        } else if (std::optional<TimingFunction> easing = parse_timing_function(cache, token)) {
            spec.timing_function = std::move(*easing);
        } else {
            spec.property = css::ascii_lowercase(token);
        }
    }
    return spec;
}

}  // namespace

void set_animation_name(AnimationLonghands& record, std::string_view item) {
    record.name = item;
}
void set_animation_duration(AnimationLonghands& record, std::string_view item) {
    record.duration = css::parse_time(item).value_or(0);
}
void set_animation_timing_function(AnimationLonghands& record, std::string_view item) {
    record.timing_function = item;
}
void set_animation_delay(AnimationLonghands& record, std::string_view item) {
    record.delay = css::parse_time(item).value_or(0);
}
void set_animation_iteration_count(AnimationLonghands& record, std::string_view item) {
    record.iteration_count = item == "infinite" ? std::numeric_limits<double>::infinity()
                                                : css::parse_number(item).value_or(1);
}
void set_animation_direction(AnimationLonghands& record, std::string_view item) {
    record.direction = item;
}
void set_animation_fill_mode(AnimationLonghands& record, std::string_view item) {
    record.fill_mode = item;
}
void set_animation_play_state(AnimationLonghands& record, std::string_view item) {
    record.paused = item == "paused" ? 1 : 0;
}

std::vector<std::string> declaration_list(const ValueMap& declarations, std::string_view property) {
    const std::string* value = declared(declarations, property);
    if (value == nullptr) return {};
    std::vector<std::string> items = css::split_top_level(*value, ',');
    // Without trimming, the second item of "running, paused" would not equal "paused" in the
    // setter's exact comparison.
    for (std::string& item : items) item = css::trim_to_string(item);
    return items;
}

void apply_animation_longhand(const ValueMap& declarations, std::string_view property,
                              std::vector<AnimationLonghands>& records, LonghandSetter setter) {
    const std::vector<std::string> items = declaration_list(declarations, property);
    // An undeclared longhand leaves the records untouched, and returning here also keeps the
    // modulo below from dividing by zero.
    if (items.empty()) return;
    if (records.empty()) records.resize(items.size());
    // With three records and the items "1s, 2s", the third record gets 1s again. Items beyond the
    // last record are ignored.
    for (size_t i = 0; i < records.size(); ++i) setter(records[i], items[i % items.size()]);
}

std::vector<AnimationLonghands> collect_animation_specs(const ValueMap& declarations,
                                                        TimingFunctionCache& cache) {
    std::vector<AnimationLonghands> records;
    if (const std::string* shorthand = declared(declarations, "animation")) {
        for (const std::string& piece : css::split_top_level(*shorthand, ',')) {
            records.push_back(animation_from_shorthand(piece, cache));
        }
    }
    // The name stands first because, without a shorthand, the first declared entry sets the number
    // of records. The names "a, b" with three durations make two records; if the duration ran
    // first there would be three.
    static constexpr std::pair<std::string_view, LonghandSetter> kLonghands[] = {
        {"animation-name", set_animation_name},
        {"animation-duration", set_animation_duration},
        {"animation-timing-function", set_animation_timing_function},
        {"animation-delay", set_animation_delay},
        {"animation-iteration-count", set_animation_iteration_count},
        {"animation-direction", set_animation_direction},
        {"animation-fill-mode", set_animation_fill_mode},
        {"animation-play-state", set_animation_play_state},
    };
    for (const auto& [property, setter] : kLonghands)
        apply_animation_longhand(declarations, property, records, setter);
    // Filtering has to wait for the longhands: "animation: 2s" carries the name "none" until
    // animation-name fills it, and removing records earlier would shift the positions the
    // longhands are matched by.
    std::erase_if(records,
                  [](const AnimationLonghands& r) { return r.name.empty() || r.name == "none"; });
    return records;
}

std::vector<TransitionSpec> collect_transition_specs(const ValueMap& declarations,
                                                     TimingFunctionCache& cache) {
    std::vector<TransitionSpec> specs;
    if (const std::string* shorthand = declared(declarations, "transition")) {
        for (const std::string& piece : css::split_top_level(*shorthand, ',')) {
            specs.push_back(transition_from_shorthand(piece, cache));
        }
    }
    const std::vector<std::string> properties =
        declaration_list(declarations, "transition-property");
    const std::vector<std::string> durations =
        declaration_list(declarations, "transition-duration");
    if (!properties.empty()) {
        const std::vector<std::string> easings =
            declaration_list(declarations, "transition-timing-function");
        const std::vector<std::string> delays = declaration_list(declarations, "transition-delay");
        std::vector<TransitionSpec> listed;
        listed.reserve(properties.size());
        for (size_t i = 0; i < properties.size(); ++i) {
            // Starts from the shorthand entry at the same position, so its values survive where no
            // longhand is declared. Positions past the shorthand start from the defaults.
            TransitionSpec spec = i < specs.size() ? specs[i] : TransitionSpec{};
            spec.property = css::ascii_lowercase(properties[i]);
            if (!durations.empty())
                spec.duration = css::parse_time(durations[i % durations.size()]).value_or(0);
            if (!easings.empty()) {
                spec.timing_function = parse_timing_function(cache, easings[i % easings.size()])
                                           .value_or(TimingFunction::ease());
            }
            if (!delays.empty())
                spec.delay = css::parse_time(delays[i % delays.size()]).value_or(0);
            listed.push_back(std::move(spec));
        }
        specs = std::move(listed);
    } else if (!durations.empty()) {
        // Without a property list the shorthand alone decides the number of records; if it is
        // missing too, there is nothing to loop over.
        for (size_t i = 0; i < specs.size(); ++i) {
            specs[i].duration = css::parse_time(durations[i % durations.size()]).value_or(0);
        }
    }
    // The negated comparison also drops a NaN duration. An unreadable duration became 0 above, so
    // its transition is removed here as well.
    std::erase_if(
        specs, [](const TransitionSpec& s) { return !(s.duration > 0) || s.property == "none"; });
    return specs;
}

}  // namespace animations
