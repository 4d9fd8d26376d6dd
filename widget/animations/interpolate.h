#pragma once
// Mixing of two CSS value texts at an eased progress: both texts are cut
// into literals and numbers with units and mixed pairwise, with "none"
// against function lists, single-axis transforms against their two-axis
// forms, lists of different lengths, translations in different units, and
// a discrete switch at 0.5 for everything else.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "widget/animations/seeded_hash.h"

namespace animations {

struct ValueToken {
    double value = 0;
    // The literal text, or the unit of a number (letters and '%', maybe empty).
    std::string text;
    bool number = false;
};

struct FunctionEntry {
    std::string name;  // lower-cased
    std::string text;  // from the name through the closing parenthesis, trimmed
};

struct FunctionList {
    std::vector<FunctionEntry> functions;
    std::string rest;  // the text after the last complete function
};

// The token lists of the two texts after preparation; none when the texts
// cannot be mixed number by number.
using MixingPlan = std::optional<std::pair<std::vector<ValueToken>, std::vector<ValueToken>>>;

struct InterpolationCache {
    static constexpr size_t kMaxPlans = 2048;
    static constexpr size_t kMaxKeyBytes = 262144;
    static constexpr size_t kMaxKeyLength = 4096;
    std::unordered_map<std::string, MixingPlan, SeededTextHash, std::equal_to<>> plans;
    size_t key_bytes = 0;
};

// An element's animated values in the order of their last writes, at most
// one pair per property.
struct AnimatedValues {
    std::vector<std::pair<std::string, std::string>> pairs;

    // Removes every pair of the property and appends (name, value).
    void set(std::string_view name, std::string value);
    // The value of the pair of that name nearest the end.
    const std::string* find(std::string_view name) const;
    bool empty() const { return pairs.empty(); }
};

std::string interpolate_value(InterpolationCache& cache, double t, std::string_view from,
                              std::string_view to);

std::vector<ValueToken> tokenize_value(std::string_view text);
FunctionList split_functions(std::string_view text);
std::vector<std::string> function_arguments(std::string_view function_text);
std::string neutral_function_list(std::string_view text);
// None unless the text is a pure function list.
std::optional<std::string> canonical_transform_list(std::string_view text);
bool is_translate_list(std::string_view text);
std::string scale_translate_list(std::string_view text, double k);
std::string mix_fallback(std::string_view from, std::string_view to, double t);

// Scanning helpers shared with the composite operations: the end of a
// number's digits, points and exponents from `position`, the end of the
// unit (letters and '%') from `position`, and the keyword "none" in any
// ASCII case.
size_t number_run_end(std::string_view text, size_t position);
size_t unit_end(std::string_view text, size_t position);
bool is_none_keyword(std::string_view text);

}  // namespace animations
