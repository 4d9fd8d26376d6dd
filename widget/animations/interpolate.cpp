/*
 * Computes the value between two CSS texts at a progress t. Both texts are cut into number and
 * text tokens, and the resulting pair, called a plan, is cached because it does not depend on t.
 * Where the token counts differ, function lists are rewritten into common forms and padded with
 * functions that have no effect. If no plan exists or two tokens do not fit together, the fallback
 * joins scaled translations or switches from one text to the other halfway.
 */
#include "widget/animations/interpolate.h"

#include <algorithm>
#include <cmath>

#include "widget/css/css.h"

namespace animations {
namespace {

bool is_digit(char c) {
    return css::is_ascii_digit(static_cast<unsigned char>(c));
}
bool is_letter(char c) {
    return css::is_ascii_letter(static_cast<unsigned char>(c));
}

// Decides from the neighbouring characters whether a number can open at i, which must lie inside
// s. The 3 in "translate3d" follows a letter and stays text. A minus is allowed straight after a
// letter, so the "-5px" in "10px-5px" is read as a number of its own.
bool number_may_start(std::string_view s, size_t i) {
    const char c = s[i];
    const char prev = i > 0 ? s[i - 1] : '\0';
    if (prev == '#') return false;
    const bool after_word = is_letter(prev) || (prev == '-' && i >= 2 && is_letter(s[i - 2]));
    if (after_word && c != '-') return false;
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (c == '+' || c == '-') return is_digit(next) || next == '.';
    if (c == '.') return is_digit(next);
    return is_digit(c);
}

// Only text after the last closing bracket lands in `rest`, so "rotate(1deg) x" fails here.
bool is_pure_function_list(const FunctionList& list) {
    return !list.functions.empty() && css::trim_view(list.rest).empty();
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

bool is_scale_like(std::string_view name) {
    return name == "scale" || name == "scalex" || name == "scaley" || name == "scale3d" ||
           name == "opacity" || name == "contrast" || name == "saturate" || name == "brightness";
}

// Replaces the leading number but keeps the unit, so "20px" becomes "0px" and the token still
// pairs with its counterpart. Functions that multiply get 1, since 0 would not leave the element
// unchanged.
std::string neutral_argument(std::string_view name, std::string_view argument) {
    if (is_scale_like(name)) return "1";
    size_t i = 0;
    while (i < argument.size() && (is_digit(argument[i]) || argument[i] == '+' ||
                                   argument[i] == '-' || argument[i] == '.')) {
        ++i;
    }
    std::string out = "0";
    out += argument.substr(i);
    return out;
}

// Expands one-argument forms so that different spellings yield equal text tokens: "scalex(2)"
// becomes "scale(2, 1)" and can pair with "scale(3)", which becomes "scale(3, 3)". Other functions
// keep their arguments, rejoined with uniform spacing.
std::string canonical_function(const FunctionEntry& f) {
    const std::vector<std::string> args = function_arguments(f.text);
    if (args.size() == 1) {
        const std::string& a = args[0];
        const std::string_view n = f.name;
        if (n == "skew" || n == "skewx") return "skew(" + a + ", 0)";
        if (n == "skewy") return "skew(0, " + a + ")";
        if (n == "scale") return "scale(" + a + ", " + a + ")";
        if (n == "scalex") return "scale(" + a + ", 1)";
        if (n == "scaley") return "scale(1, " + a + ")";
        if (n == "translate" || n == "translatex") return "translate(" + a + ", 0)";
        if (n == "translatey") return "translate(0, " + a + ")";
    }
    return f.name + "(" + join(args, ", ") + ")";
}

std::pair<std::vector<ValueToken>, std::vector<ValueToken>> token_pair(std::string_view a,
                                                                       std::string_view b) {
    return {tokenize_value(a), tokenize_value(b)};
}

// Tries the cheapest match first and rewrites the texts only while the token counts differ. An
// equal count is all it promises; whether each pair of tokens fits is checked by
// interpolate_value.
MixingPlan build_plan(std::string_view from, std::string_view to) {
    std::string a = css::normalize_colors(from);
    std::string b = css::normalize_colors(to);
    // Gives "none" the shape of the other side: against "rotate(90deg)" it becomes "rotate(0deg)".
    if (is_none_keyword(a) && b.find('(') != std::string::npos) a = neutral_function_list(b);
    if (is_none_keyword(b) && a.find('(') != std::string::npos) b = neutral_function_list(a);
    auto tokens = token_pair(a, b);
    if (tokens.first.size() == tokens.second.size()) return tokens;
    std::optional<std::string> ca = canonical_transform_list(a);
    std::optional<std::string> cb = canonical_transform_list(b);
    if (!ca || !cb) return std::nullopt;
    tokens = token_pair(*ca, *cb);
    if (tokens.first.size() == tokens.second.size()) return tokens;
    const FunctionList la = split_functions(*ca);
    const FunctionList lb = split_functions(*cb);
    const size_t common = std::min(la.functions.size(), lb.functions.size());
    // Padding is appended at the end, so it can only help if the functions both lists share by
    // position already have the same names.
    for (size_t i = 0; i < common; ++i) {
        if (la.functions[i].name != lb.functions[i].name) return std::nullopt;
    }
    const bool a_shorter = la.functions.size() < lb.functions.size();
    std::string& shorter = a_shorter ? *ca : *cb;
    const FunctionList& longer = a_shorter ? lb : la;
    // "translate(10px)" against "translate(20px) rotate(90deg)" ends up as "translate(10px, 0)
    // rotate(0deg)". Lists of equal length gain nothing here and fail the last count check if they
    // still differ.
    for (size_t i = common; i < longer.functions.size(); ++i) {
        shorter += ' ';
        shorter += neutral_function_list(longer.functions[i].text);
    }
    tokens = token_pair(*ca, *cb);
    if (tokens.first.size() == tokens.second.size()) return tokens;
    return std::nullopt;
}

// The result refers either into the cache or to `uncached`, so it must be used before the next
// call, which may clear the cache, and while `uncached` is alive. Pairs without a plan are cached
// too, which saves repeating the failed attempt.
const MixingPlan& cached_plan(InterpolationCache& cache, std::string_view from, std::string_view to,
                              MixingPlan& uncached) {
    // The length marks where the two texts meet: "ab" with "c" gives "2abc", while "a" with "bc"
    // gives "1abc".
    std::string key = std::to_string(from.size());
    key += from;
    key += to;
    if (const auto hit = cache.plans.find(key); hit != cache.plans.end()) return hit->second;
    MixingPlan plan = build_plan(from, to);
    if (key.size() > InterpolationCache::kMaxKeyLength) {
        uncached = std::move(plan);
        return uncached;
    }
    // When either limit would be passed, the whole cache is dropped, and the byte count has to be
    // reset with it.
    if (cache.plans.size() >= InterpolationCache::kMaxPlans ||
        cache.key_bytes + key.size() > InterpolationCache::kMaxKeyBytes) {
        cache.plans.clear();
        cache.key_bytes = 0;
    }
    // The size must be added before the key is moved into the map.
    cache.key_bytes += key.size();
    return cache.plans.emplace(std::move(key), std::move(plan)).first->second;
}

}  // namespace

bool is_none_keyword(std::string_view text) {
    return text.size() == 4 && css::ascii_lowercase(text) == "none";
}

// An exponent is taken only if a digit or minus follows the letter, so "1e-5" is one run while
// "1em" stops before its unit. The run is not validated: "1.2.3" passes whole and is left to
// css::parse_number.
size_t number_run_end(std::string_view s, size_t j) {
    while (j < s.size()) {
        if (is_digit(s[j]) || s[j] == '.') {
            ++j;
        } else if ((s[j] == 'e' || s[j] == 'E') && j + 1 < s.size() &&
                   (s[j + 1] == '-' || is_digit(s[j + 1]))) {
            j += 2;
        } else {
            break;
        }
    }
    return j;
}

size_t unit_end(std::string_view s, size_t j) {
    while (j < s.size() && (is_letter(s[j]) || s[j] == '%')) ++j;
    return j;
}

// Replacing a value also moves its name to the end of `pairs`.
void AnimatedValues::set(std::string_view name, std::string value) {
    std::erase_if(pairs, [&](const auto& pair) { return pair.first == name; });
    pairs.emplace_back(std::string(name), std::move(value));
}

const std::string* AnimatedValues::find(std::string_view name) const {
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (it->first == name) return &it->second;
    }
    return nullptr;
}

// "translate(10px, 5%)" gives five tokens: the text "translate(", 10 with "px", the text ", ", 5
// with "%", and the text ")". Units are stored with their number, so two values can be compared
// token by token.
std::vector<ValueToken> tokenize_value(std::string_view s) {
    std::vector<ValueToken> out;
    std::string pending;
    size_t i = 0;
    while (i < s.size()) {
        if (number_may_start(s, i)) {
            const size_t digits = s[i] == '+' || s[i] == '-' ? i + 1 : i;
            const size_t end = number_run_end(s, digits);
            if (const std::optional<double> value = css::parse_number(s.substr(i, end - i))) {
                const size_t unit = unit_end(s, end);
                // Collected text has to go out before the number to keep the tokens in source
                // order.
                if (!pending.empty()) out.push_back({0, std::move(pending), false});
                pending.clear();
                out.push_back({*value, std::string(s.substr(end, unit - end)), true});
                i = unit;
                continue;
            }
        }
        // Reached also when a possible number did not parse; its first character becomes text and
        // scanning resumes at the next one.
        pending += s[i];
        ++i;
    }
    if (!pending.empty()) out.push_back({0, std::move(pending), false});
    return out;
}

FunctionList split_functions(std::string_view text) {
    FunctionList out;
    size_t position = 0;
    while (true) {
        const size_t open = text.find('(', position);
        if (open == std::string_view::npos) break;
        size_t close = std::string_view::npos;
        // Counting depth finds the matching bracket, so "rotate(calc(1deg + 2deg))" stays one
        // function. If a bracket is never closed, the loop ends and the text from there on goes
        // into `rest`.
        int64_t depth = 0;
        for (size_t k = open; k < text.size(); ++k) {
            if (text[k] == '(') {
                ++depth;
            } else if (text[k] == ')' && --depth == 0) {
                close = k;
                break;
            }
        }
        if (close == std::string_view::npos) break;
        out.functions.push_back(
            {css::ascii_lowercase(css::trim_view(text.substr(position, open - position))),
             css::trim_to_string(text.substr(position, close + 1 - position))});
        position = close + 1;
    }
    out.rest = std::string(text.substr(position));
    return out;
}

// Takes everything between the first opening and the last closing bracket, so nested functions
// stay inside their argument.
std::vector<std::string> function_arguments(std::string_view function_text) {
    const size_t open = function_text.find('(');
    const size_t close = function_text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return {};
    std::vector<std::string> args =
        css::split_top_level(function_text.substr(open + 1, close - open - 1), ',');
    for (std::string& arg : args) arg = css::trim_to_string(arg);
    return args;
}

// Builds a list of the same functions with no effect: "rotate(45deg) scale(2)" becomes
// "rotate(0deg) scale(1)". Text outside functions is dropped, so a value without functions gives
// an empty string.
std::string neutral_function_list(std::string_view text) {
    std::string out;
    for (const FunctionEntry& f : split_functions(text).functions) {
        if (!out.empty()) out += ' ';
        const std::string_view ft = f.text;
        const size_t open = ft.find('(');
        const size_t close = ft.rfind(')');
        std::vector<std::string> args;
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            for (const std::string& piece :
                 css::split_top_level(ft.substr(open + 1, close - open - 1), ',')) {
                const size_t first = piece.find_first_not_of(" \t");
                const std::string_view arg = first == std::string::npos
                                                 ? std::string_view()
                                                 : std::string_view(piece).substr(first);
                args.push_back(neutral_argument(f.name, arg));
            }
        }
        out += f.name;
        out += '(';
        out += join(args, ",");
        out += ')';
    }
    return out;
}

std::optional<std::string> canonical_transform_list(std::string_view text) {
    const FunctionList list = split_functions(text);
    if (!is_pure_function_list(list)) return std::nullopt;
    std::string out;
    for (const FunctionEntry& f : list.functions) {
        if (!out.empty()) out += ' ';
        out += canonical_function(f);
    }
    return out;
}

bool is_translate_list(std::string_view text) {
    const FunctionList list = split_functions(css::ascii_lowercase(css::trim_view(text)));
    if (!is_pure_function_list(list)) return false;
    return std::all_of(list.functions.begin(), list.functions.end(), [](const FunctionEntry& f) {
        return f.name == "translate" || f.name == "translatex" || f.name == "translatey";
    });
}

std::string scale_translate_list(std::string_view text, double k) {
    const std::string factor = css::format_number(k, 4);
    std::string out;
    for (const FunctionEntry& f : split_functions(text).functions) {
        if (!out.empty()) out += ' ';
        std::vector<std::string> args = function_arguments(f.text);
        for (std::string& arg : args) {
            // A nested expression cannot be multiplied as a plain number, so the multiplication is
            // written into a calc() around it.
            if (arg.find('(') != std::string::npos) {
                arg = "calc((" + arg + ") * " + factor + ")";
                continue;
            }
            std::string scaled;
            for (const ValueToken& token : tokenize_value(arg)) {
                if (token.number) scaled += css::format_number(token.value * k, 4);
                scaled += token.text;
            }
            arg = std::move(scaled);
        }
        out += f.name;
        out += '(';
        out += join(args, ", ");
        out += ')';
    }
    return out;
}

std::string mix_fallback(std::string_view from, std::string_view to, double t) {
    const std::string a =
        is_none_keyword(css::trim_view(from)) ? neutral_function_list(to) : std::string(from);
    const std::string b =
        is_none_keyword(css::trim_view(to)) ? neutral_function_list(from) : std::string(to);
    // Translations add up, so applying both in a row, scaled by 1 - t and t, gives the mix even
    // across units: "translate(100%)" to "translate(20px)" at 0.25 is a shift of 75% followed by
    // one of 5px.
    if (is_translate_list(a) && is_translate_list(b)) {
        std::string out = scale_translate_list(css::trim_view(a), 1 - t);
        out += ' ';
        out += scale_translate_list(css::trim_view(b), t);
        return out;
    }
    // Returns the texts as they were passed in, not the expanded forms of "none".
    return std::string(t < 0.5 ? from : to);
}

std::string interpolate_value(InterpolationCache& cache, double t, std::string_view from,
                              std::string_view to) {
    // The end points return the exact input text, without normalized colours or rounding, and a
    // progress that is not finite counts as the start. Other values outside 0 to 1 go on and
    // extrapolate.
    if (t == 0 || !std::isfinite(t)) return std::string(from);
    if (t == 1) return std::string(to);
    MixingPlan uncached;
    const MixingPlan& plan = cached_plan(cache, from, to, uncached);
    if (!plan) return mix_fallback(from, to, t);
    const std::vector<ValueToken>& a = plan->first;
    const std::vector<ValueToken>& b = plan->second;
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        const ValueToken& x = a[i];
        const ValueToken& y = b[i];
        if (!x.number && !y.number && x.text == y.text) {
            // A zero fits any unit, and an empty unit borrows the other side's: "0" to "20px" at
            // 0.25 gives 5px.
            out += x.text;
        } else if (x.number && y.number && (x.text == y.text || x.value == 0 || y.value == 0)) {
            out += css::format_number(x.value + (y.value - x.value) * t, 4);
            out += x.text.empty() ? y.text : x.text;
        } else {
            // One unmatched pair discards the output built so far, since the fallback works on the
            // whole value.
            return mix_fallback(from, to, t);
        }
    }
    return out;
}

}  // namespace animations
