#include <algorithm>
#include <mutex>

#include "widget/animations/animations.h"
#include "widget/css/css.h"

namespace animations {
namespace {

constexpr std::string_view kWord = "keyframes";
constexpr std::string_view kWebkitPrefix = "@-webkit-";
constexpr size_t kNestedBudgetFactor = 8;
constexpr size_t kNestedBudgetBase = 65536;

bool word_at(std::string_view text, size_t position) {
    for (size_t i = 0; i < kWord.size(); ++i) {
        if (css::ascii_lower(text[position + i]) != kWord[i]) return false;
    }
    return true;
}

std::string rule_name(std::string_view between) {
    std::string_view name = css::trim_view(between);
    while (!name.empty() && (name.front() == '\'' || name.front() == '"')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == '\'' || name.back() == '"')) name.remove_suffix(1);
    return std::string(name);
}

std::optional<double> selector_offset(std::string_view piece) {
    const std::string s = css::ascii_lowercase(css::trim_view(piece));
    if (s == "from") return 0.0;
    if (s == "to") return 1.0;
    if (s.ends_with('%')) {
        if (const std::optional<double> n =
                css::parse_number(std::string_view(s).substr(0, s.size() - 1))) {
            return *n / 100;
        }
    }
    return std::nullopt;
}

// The keyframe blocks of a rule's body; no nesting inside a body.
std::vector<CssKeyframe> keyframe_blocks(std::string_view body, TimingFunctionCache& cache) {
    std::vector<CssKeyframe> out;
    size_t position = 0;
    while (true) {
        const size_t open = body.find('{', position);
        if (open == std::string_view::npos) break;
        const size_t close = body.find('}', open + 1);
        if (close == std::string_view::npos) break;
        CssKeyframe block;
        for (css::Declaration& d :
             css::split_declarations(body.substr(open + 1, close - open - 1))) {
            if (d.name == "animation-timing-function") {
                block.timing_function = parse_timing_function(cache, d.value);
            } else {
                block.declarations.emplace_back(std::move(d.name), std::move(d.value));
            }
        }
        for (const std::string& piece :
             css::split_top_level(body.substr(position, open - position), ',')) {
            if (const std::optional<double> offset = selector_offset(piece)) {
                CssKeyframe k = block;
                k.offset = *offset;
                out.push_back(std::move(k));
            }
        }
        position = close + 1;
    }
    return out;
}

// The matching "}" of every "{" of a text, found in one pass, in the order
// of the "{"s; an unclosed one has none.
std::vector<std::pair<size_t, size_t>> brace_pairs(std::string_view text) {
    std::vector<std::pair<size_t, size_t>> pairs;
    std::vector<size_t> open;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            open.push_back(pairs.size());
            pairs.emplace_back(i, std::string_view::npos);
        } else if (text[i] == '}' && !open.empty()) {
            pairs[open.back()].second = i;
            open.pop_back();
        }
    }
    return pairs;
}

size_t matching_brace(const std::vector<std::pair<size_t, size_t>>& pairs, size_t open) {
    const auto it =
        std::lower_bound(pairs.begin(), pairs.end(), std::pair<size_t, size_t>{open, 0});
    return it != pairs.end() && it->first == open ? it->second : std::string_view::npos;
}

// The position of the first "{" at or after each position of a text (the
// text's size where there is none), found in one pass from the end.
std::vector<uint32_t> next_open_braces(std::string_view text) {
    std::vector<uint32_t> next(text.size() + 1, static_cast<uint32_t>(text.size()));
    for (size_t i = text.size(); i-- > 0;)
        next[i] = text[i] == '{' ? static_cast<uint32_t>(i) : next[i + 1];
    return next;
}

void scan_text(std::string_view text, TimingFunctionCache& cache, KeyframesRules& rules) {
    // The scan also reads the rules that stand inside a rule it has read.
    // Rules that stand apart cover disjoint stretches of the text, so
    // reading them costs one pass; a rule inside another one's stretch
    // reads its bytes again, and a nest of them would read a text of n
    // bytes about n times over (and keep as many copies of its names and
    // declarations). Those nested rules are read within a bound on the
    // bytes they cover; a nested rule past it is not read, and the scan
    // goes on.
    size_t nested_budget = kNestedBudgetFactor * text.size() + kNestedBudgetBase;
    if (text.size() >= UINT32_MAX) return;
    const std::vector<std::pair<size_t, size_t>> pairs = brace_pairs(text);
    const std::vector<uint32_t> next_open = next_open_braces(text);
    size_t covered_until = 0;  // the end of the stretches of the rules read so far
    size_t position = 0;
    while (text.size() - position >= kWord.size()) {
        if (!word_at(text, position)) {
            ++position;
            continue;
        }
        const size_t after = position + kWord.size();
        const bool marked =
            position > 0 &&
            (text[position - 1] == '@' ||
             (position >= kWebkitPrefix.size() &&
              text.substr(position - kWebkitPrefix.size(), kWebkitPrefix.size()) == kWebkitPrefix));
        if (after >= text.size() || !marked) {
            position = after;
            continue;
        }
        const size_t open = next_open[after];
        if (open == text.size()) {
            position = after;
            continue;
        }
        const size_t close = matching_brace(pairs, open);
        if (close == std::string_view::npos) return;  // the rest of this text is lost
        const bool nested = position < covered_until;
        const size_t covered = close - after;
        if (nested && covered > nested_budget) {
            position = after + 1;
            continue;
        }
        if (nested) nested_budget -= covered;
        covered_until = std::max(covered_until, close);
        std::vector<CssKeyframe> frames =
            keyframe_blocks(text.substr(open + 1, close - open - 1), cache);
        if (frames.size() >= 2) sort_by_offset(frames);
        rules.insert_or_assign(rule_name(text.substr(after, open - after)), std::move(frames));
        position = after + 1;
    }
}

}  // namespace

KeyframesRules scan_keyframes_rules(const std::vector<std::string_view>& style_texts,
                                    TimingFunctionCache& cache) {
    KeyframesRules rules;
    for (const std::string_view text : style_texts) scan_text(text, cache, rules);
    return rules;
}

void Animations::rebuild_keyframes_rules(const std::vector<std::string_view>& style_texts) {
    const std::shared_ptr<SharedAnimationCaches> shared = caches;
    const std::lock_guard<std::mutex> hold(shared->lock);
    replace_keyframes_rules(scan_keyframes_rules(style_texts, shared->caches.timing_functions));
}

}  // namespace animations
