/*
 * Works out the value one script animation gives one property at a given progress, and adds value
 * texts to one another. keyframe_effect_value gathers the keyframes that set the property,
 * completes the list at offsets 0 and 1, picks the pair around the progress and has keyframe_value
 * resolve both before they are mixed. keyframe_value puts the keyframe's own text on top of the
 * earlier iterations and then on top of the underlying value, using composite_values for both. The
 * gathered list holds views into the animation record, so the record must not change during a
 * call.
 */
#include "widget/animations/keyframe_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "widget/css/css.h"

namespace animations {
namespace {

bool is_digit(char c) {
    return css::is_ascii_digit(static_cast<unsigned char>(c));
}
bool is_letter(char c) {
    return css::is_ascii_letter(static_cast<unsigned char>(c));
}

// Completed end keyframes store a pointer to this object, so it has to outlive each keyframe list.
const TimingFunction& linear_easing() {
    static const TimingFunction linear;
    return linear;
}

bool is_scale_function(std::string_view name) {
    return name == "scale" || name == "scalex" || name == "scaley" || name == "scale3d";
}

// The lower-cased name before the last "(": from after the last blank or
// comma in front of it.
std::string function_name(std::string_view text) {
    // The text must contain a "(", which both callers check first. For ") scale(" the walk back
    // stops at the blank and leaves "scale".
    const size_t open = text.rfind('(');
    size_t begin = open;
    while (begin > 0 && text[begin - 1] != ' ' && text[begin - 1] != '\t' && text[begin - 1] != ',')
        --begin;
    return css::ascii_lowercase(text.substr(begin, open - begin));
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (css::ascii_lower(a[i]) != css::ascii_lower(b[i])) return false;
    }
    return true;
}

// The end value scaled by the current iteration k: scale functions grow
// from 1, every other number from 0.
std::string scale_by_iteration(std::string_view end_value, double k) {
    std::vector<ValueComponent> components =
        split_value_components(css::normalize_colors(end_value));
    std::string function;
    for (ValueComponent& c : components) {
        if (!c.numeric) {
            // The name stays in force until another literal opens a function, so each argument of
            // scale3d is treated alike.
            if (c.text.find('(') != std::string::npos) function = function_name(c.text);
            continue;
        }
        // A scale of 1 changes nothing, so only the part beyond 1 is multiplied: scale(1.5) at k =
        // 2 gives (1.5 - 1) * 2 + 1 = 2, while 10px gives 20px.
        c.number = is_scale_function(function) ? (c.number - 1) * k + 1 : c.number * k;
    }
    return join_value_components(components);
}

}  // namespace

// One pass gathers literal characters in `pending` and flushes them whenever a number is read.
// "translate(10px, 5%)" becomes "translate(", 10 with "px", ", ", 5 with "%", and ")".
std::vector<ValueComponent> split_value_components(std::string_view s) {
    std::vector<ValueComponent> out;
    std::string pending;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const char prev = i > 0 ? s[i - 1] : '\0';
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        bool starts = is_digit(c) || ((c == '+' || c == '-') && (is_digit(next) || next == '.')) ||
                      (c == '.' && is_digit(next));
        // A digit that continues a name stays literal, like the 3 in "translate3d" or the 1 in
        // "x-1". A minus behind another minus may still begin a number.
        if (is_letter(prev) || prev == '#' || (prev == '-' && c != '-')) starts = false;
        if (starts) {
            // The run is measured from behind the sign, but the sign is part of what is parsed. If
            // parsing fails, the character falls through to the literal text.
            const size_t end = number_run_end(s, c == '+' || c == '-' ? i + 1 : i);
            if (const std::optional<double> number = css::parse_number(s.substr(i, end - i))) {
                const size_t unit = unit_end(s, end);
                if (!pending.empty()) out.push_back({0, std::move(pending), false});
                pending.clear();
                out.push_back({*number, std::string(s.substr(end, unit - end)), true});
                i = unit;
                continue;
            }
        }
        pending += c;
        ++i;
    }
    if (!pending.empty()) out.push_back({0, std::move(pending), false});
    return out;
}

std::string join_value_components(const std::vector<ValueComponent>& components) {
    std::string out;
    for (const ValueComponent& c : components) {
        // The number of a literal is only a filler and is not written; for a numeric component the
        // text that follows is its unit.
        if (c.numeric) out += css::format_number(c.number, 6);
        out += c.text;
    }
    return out;
}

std::optional<std::string> add_value_components(std::string_view a, std::string_view b,
                                                bool accumulate) {
    const std::vector<ValueComponent> xs = split_value_components(css::normalize_colors(a));
    const std::vector<ValueComponent> ys = split_value_components(css::normalize_colors(b));
    // Components are paired by position, so texts cut into different counts have no sum and the
    // caller chooses its fallback.
    if (xs.size() != ys.size()) return std::nullopt;
    std::vector<ValueComponent> out;
    out.reserve(xs.size());
    std::string function;
    // Counts the numbers of an rgba() as they pass: 0 to 2 for the colours, 3 for alpha, and -1
    // outside of one.
    int32_t channel = -1;
    for (size_t i = 0; i < xs.size(); ++i) {
        const ValueComponent& x = xs[i];
        const ValueComponent& y = ys[i];
        if (x.numeric && y.numeric) {
            // A zero agrees with any unit, so "0" and "10px" add up to 10px, whereas 5px and 10%
            // end the attempt.
            if (x.text != y.text && x.number != 0 && y.number != 0) return std::nullopt;
            double sum = x.number + y.number;
            // Both scales include the neutral 1, which may count only once: scale(2) and scale(3)
            // accumulate to 2 + 3 - 1 = 4.
            if (accumulate && is_scale_function(function)) sum -= 1;
            if (channel >= 0 && channel <= 2) sum = std::clamp(sum, 0.0, 255.0);
            if (channel >= 3) sum = std::clamp(sum, 0.0, 1.0);
            out.push_back({sum, x.text.empty() ? y.text : x.text, true});
        } else if (!x.numeric && !y.numeric) {
            if (!ascii_equal_ignoring_case(x.text, y.text)) return std::nullopt;
            out.push_back(x);
            if (x.text.find('(') != std::string::npos) {
                function = function_name(x.text);
                channel = function == "rgba" ? 0 : -1;
            } else if (channel >= 0) {
                // The colour ends at its closing parenthesis; numbers after
                // it are no channels.
                channel = x.text.find(')') != std::string::npos ? -1 : channel + 1;
            }
        } else {
            return std::nullopt;
        }
    }
    return join_value_components(out);
}

// Puts b on top of a. Transforms can be chained as lists, so they have a fallback that keeps both
// sides; for other properties b alone remains when the components do not add up.
std::string composite_values(std::string_view a, std::string_view b, std::string_view property,
                             bool accumulate) {
    if (property == "transform") {
        const std::string_view ta = css::trim_view(a);
        const std::string_view tb = css::trim_view(b);
        if (ta.empty() || is_none_keyword(ta)) return std::string(tb);
        if (tb.empty() || is_none_keyword(tb)) return std::string(ta);
        if (accumulate) {
            // Lists that do not match piece by piece are chained below, just as a plain add is.
            if (std::optional<std::string> sum = add_value_components(ta, tb, true))
                return std::move(*sum);
        }
        // The order matters because transform functions do not commute: the underlying list a
        // comes first.
        std::string out(ta);
        out += ' ';
        out += tb;
        return out;
    }
    if (std::optional<std::string> sum = add_value_components(a, b, accumulate))
        return std::move(*sum);
    return std::string(b);
}

std::string keyframe_value(const std::vector<PropertyKeyframe>& keyframes,
                           std::string_view underlying, const AnimationRecord& animation,
                           double current_iteration, std::optional<std::string_view> end_value,
                           std::string_view property, size_t index) {
    if (index >= keyframes.size()) {
        std::fprintf(stderr, "animations::keyframe_value: keyframe %zu of %zu\n", index,
                     keyframes.size());
        std::abort();
    }
    const PropertyKeyframe& keyframe = keyframes[index];
    // A neutral keyframe stands for the underlying value itself, so neither composite applies to
    // it.
    if (!keyframe.value) return std::string(underlying);
    std::string value(*keyframe.value);
    // Later iterations build on the end value of the earlier ones: with an end value of 10px,
    // iteration 2 and a keyframe of 5px, the result is 10 * 2 + 5 = 25px. This comes before the
    // underlying value is added. An infinite iteration or a neutral end keyframe leaves the value
    // as it is.
    if (animation.iteration_composite == "accumulate" && std::isfinite(current_iteration) &&
        current_iteration > 0 && end_value) {
        value = composite_values(scale_by_iteration(*end_value, current_iteration), value, property,
                                 true);
    }
    if (keyframe.composite == "add") return composite_values(underlying, value, property, false);
    if (keyframe.composite == "accumulate")
        return composite_values(underlying, value, property, true);
    return value;
}

std::optional<std::string> keyframe_effect_value(const AnimationRecord& animation, double p,
                                                 double current_iteration,
                                                 std::string_view property,
                                                 const UnderlyingValueSource& underlying,
                                                 InterpolationCache& interpolation) {
    std::vector<PropertyKeyframe> keyframes;
    for (const Keyframe& k : animation.keyframes) {
        // Searching from the back lets the last declaration of a property win within one keyframe,
        // and the break keeps it to one entry.
        for (auto it = k.properties.rbegin(); it != k.properties.rend(); ++it) {
            if (it->first != property) continue;
            keyframes.push_back(
                {k.composite.empty() ? std::string_view(animation.composite) : k.composite,
                 k.offset, it->second, &k.easing});
            break;
        }
    }
    if (keyframes.empty()) return std::nullopt;
    const auto at = [&](double offset) {
        return std::any_of(keyframes.begin(), keyframes.end(),
                           [offset](const PropertyKeyframe& k) { return k.offset == offset; });
    };
    // Inserting at the front and appending at the back keeps the list in offset order, provided
    // the record's keyframes are. Afterwards it has at least two entries, which the n - 2 below
    // relies on.
    if (!at(0))
        keyframes.insert(keyframes.begin(),
                         PropertyKeyframe{"replace", 0, std::nullopt, &linear_easing()});
    if (!at(1)) keyframes.push_back(PropertyKeyframe{"replace", 1, std::nullopt, &linear_easing()});

    // Fetched once and kept in a local string, since both resolved keyframes may build on it.
    const std::string base = underlying.value(underlying.context, property);
    std::optional<std::string_view> end_value;
    for (auto it = keyframes.rbegin(); it != keyframes.rend(); ++it) {
        if (it->offset == 1) {
            // With several keyframes at offset 1 the last one counts; if it is neutral, end_value
            // stays empty.
            end_value = it->value;
            break;
        }
    }
    const auto resolve = [&](size_t index) {
        return keyframe_value(keyframes, base, animation, current_iteration, end_value, property,
                              index);
    };
    const size_t n = keyframes.size();
    const auto count_at = [&](double offset) {
        return std::count_if(keyframes.begin(), keyframes.end(),
                             [offset](const PropertyKeyframe& k) { return k.offset == offset; });
    };
    // Before the start, the first of several keyframes at offset 0 applies, with no mixing.
    if (p < 0 && count_at(0) > 1) {
        for (size_t i = 0; i < n; ++i) {
            if (keyframes[i].offset == 0) return resolve(i);
        }
    }
    // Past the end, the last of several keyframes at offset 1 applies. Without this, offsets 0, 1,
    // 1 would pair the two last ones at distance 0 and favour the earlier.
    if (p >= 1 && count_at(1) > 1) {
        for (size_t i = n; i-- > 0;) {
            if (keyframes[i].offset == 1) return resolve(i);
        }
    }
    size_t start = 0;
    if (p < 0) {
        start = 0;
    } else if (p >= 1) {
        start = n - 2;
    } else {
        for (size_t i = 0; i < n; ++i) {
            // The last match wins, so of several keyframes sharing an offset the interval starts
            // at the latest one.
            if (keyframes[i].offset <= p && keyframes[i].offset < 1) start = i;
        }
    }
    const size_t end = std::min(start + 1, n - 1);
    if (end == start) return resolve(start);
    const double from = keyframes[start].offset;
    const double to = keyframes[end].offset;
    // Offsets 0.25 and 0.75 at p = 0.5 give 0.5. Outside 0 to 1 the distance goes beyond that
    // range too, so the value extrapolates: offsets 0 and 1 at p = 1.2 give 1.2.
    const double distance = from == to ? 0.0 : (p - from) / (to - from);
    const double eased = keyframes[start].easing->transform_progress(false, distance);
    return interpolate_value(interpolation, eased, resolve(start), resolve(end));
}

}  // namespace animations
