/*
 * Replaces viewport units, env(), math functions and color-mix() in parsed component values, in
 * place. needs_substitution looks for candidates without changing anything, and substitute_values
 * does the work from the inside out, so a function is folded after its arguments. Whatever cannot
 * be resolved stays in the tree, and the returned flag tells whether any value was replaced.
 */
#include <algorithm>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_effects {
namespace {

// Plain "vw" and "vh" are read by the length parser itself.
uint32_t dynamic_viewport_kind(const ComponentValue& value) {
    const uint32_t kind = viewport_unit_kind(value);
    // Width and height units count only with a one-letter prefix: "dvh" has three characters and
    // keeps kind 2, while "vh" has two and gives 0. The min and max kinds pass through at any
    // length.
    if (kind == 1 || kind == 2) return value.text.size() == 3 ? kind : 0;
    return kind;
}

bool is_substituted_function(const std::string& name) {
    return name == "env" || name == "min" || name == "max" || name == "calc" || name == "clamp" ||
           name == "color-mix";
}

bool is_environment_name(const std::string& name) {
    return name.starts_with("safe-area-inset-") || name.starts_with("safe-area-max-inset-") ||
           name.starts_with("keyboard-inset-");
}

ComponentValue px_token(float number, uint8_t number_type) {
    return css_tokenizer::make_token(css_kind::kDimension, "px", number, number_type);
}

// The replacement of an env() function, or none when it stays.
std::optional<ComponentValue> resolve_env(const ComponentValue& function) {
    const std::vector<ComponentValue>& args = function.children;
    // Working on a copy matters to the caller, which assigns the result over the function that
    // owns these arguments.
    std::vector<ComponentValue> compact = args;
    css_parser::remove_whitespace(compact, false);
    if (compact.empty() || compact[0].kind != css_kind::kIdent) return std::nullopt;
    if (compact.size() == 1) {
        if (is_environment_name(html::ascii_lower(compact[0].text))) return px_token(0, 0);
        return std::nullopt;
    }
    // A fallback of exactly one value replaces the function, whatever the name.
    if (compact.size() == 3 && compact[1].kind == css_kind::kComma) {
        return compact[2];
    }
    return std::nullopt;
}

}  // namespace

// True means a candidate was found, not that it will change: an env() with an unknown name and no
// fallback counts here but stays as it is.
bool needs_substitution(const std::vector<ComponentValue>& values) {
    for (const ComponentValue& value : values) {
        if (dynamic_viewport_kind(value) != 0) return true;
        if (value.kind == css_kind::kFunction &&
            is_substituted_function(html::ascii_lower(value.text)))
            return true;
        if (!css_kind::is_token(value.kind) && needs_substitution(value.children)) return true;
    }
    return false;
}

bool substitute_values(StringTable& names, std::vector<ComponentValue>& values,
                       const DocumentContainer* container, const ColorResolver* resolver,
                       int32_t depth) {
    // Bounds the recursion; values nested deeper are left untouched.
    if (depth > kMaxDepth) return false;
    bool changed = false;
    for (ComponentValue& value : values) {
        if (const uint32_t kind = dynamic_viewport_kind(value);
            kind != 0 && container != nullptr && container->ops != nullptr &&
            container->ops->media_features != nullptr) {
            const MediaFeatures features = container->ops->media_features(container->self);
            const float size = kind == 1   ? features.width
                               : kind == 2 ? features.height
                               : kind == 3 ? std::min(features.width, features.height)
                                           : std::max(features.width, features.height);
            // With a viewport height of 800, 50dvh becomes 50 * 800 / 100 = 400px.
            value = px_token(value.number * size / 100.0f, 1);
            changed = true;
            continue;
        }
        if (css_kind::is_token(value.kind)) continue;
        const std::string name =
            value.kind == css_kind::kFunction ? html::ascii_lower(value.text) : std::string();
        if (name == "env") {
            if (std::optional<ComponentValue> replacement = resolve_env(value)) {
                value = std::move(*replacement);
                changed = true;
                // A fallback that is not a token goes on through the steps below, so env(x,
                // calc(1px + 2px)) ends as 3px in this pass.
                if (css_kind::is_token(value.kind)) continue;
            }
        }
        // The call comes first in its own condition so that it runs even when changed is already
        // true. It must precede the folding below, which needs arguments such as 1dvh already in
        // px.
        if (substitute_values(names, value.children, container, resolver, depth + 1))
            changed = true;
        if (value.kind != css_kind::kFunction) continue;
        // The name is read again because an env() may have been replaced by a different function
        // above.
        const std::string function = html::ascii_lower(value.text);
        if (function == "calc" || function == "min" || function == "max" || function == "clamp") {
            const ComponentValue single[] = {value};
            size_t cursor = 0;
            Dimension folded;
            // Folding counts only if it consumed the whole function; otherwise the function stays,
            // with its arguments already substituted.
            if (fold_term(single, cursor, folded, 0) && cursor == 1) {
                value = dimension_to_value(folded);
                changed = true;
            }
        } else if (function == "color-mix") {
            // A nested color-mix() has had its turn in the recursion, so on success the outer one
            // sees a hash token in its place.
            if (std::optional<ComponentValue> mixed = resolve_color_mix(names, value, resolver)) {
                value = std::move(*mixed);
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace vireolay::css_effects
