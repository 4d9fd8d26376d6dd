/*
 * Looks up @keyframes rules and script controls, and keeps each rule's keyframes in offset order.
 * New rules are sorted before they are stored, and the paint classes cached for the old ones are
 * dropped. Both lookups return pointers into the maps, or null when there is no entry, so a
 * pointer must not be kept across a replacement or removal of its entry.
 */
#include "widget/animations/animations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace animations {

const std::vector<CssKeyframe>* Animations::keyframes(std::string_view name) const {
    const auto it = keyframes_rules.find(name);
    return it == keyframes_rules.end() ? nullptr : &it->second;
}

void sort_by_offset(std::vector<CssKeyframe>& frames) {
    std::vector<std::pair<double, size_t>> order;
    order.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const double offset = frames[i].offset;
        // NaN would break the ordering that std::sort requires, so it sorts as infinity, after the
        // finite offsets. The keyframe's own offset stays NaN.
        order.emplace_back(std::isnan(offset) ? std::numeric_limits<double>::infinity() : offset,
                           i);
    }
    // The index breaks ties, which keeps equal offsets in source order: offsets 1, 0, 0 come out
    // as indices 1, 2, 0.
    std::sort(order.begin(), order.end());
    std::vector<CssKeyframe> sorted;
    sorted.reserve(frames.size());
    for (const auto& [offset, index] : order) sorted.push_back(std::move(frames[index]));
    frames = std::move(sorted);
}

void Animations::replace_keyframes_rules(KeyframesRules rules) {
    for (auto& [name, frames] : rules) sort_by_offset(frames);
    keyframes_rules = std::move(rules);
    paint_classes.clear();
}

std::string control_key(std::string_view prefix, std::string_view name) {
    std::string key;
    key.reserve(prefix.size() + name.size());
    key += prefix;
    key += name;
    return key;
}

const AnimationControl* Animations::control(int64_t element, std::string_view prefix,
                                            std::string_view name) const {
    return find_control(controls, element, prefix, name);
}

const AnimationControl* find_control(const ControlMap& controls, int64_t element,
                                     std::string_view prefix, std::string_view name) {
    if (controls.empty()) return nullptr;
    // Uses the element id before the key, so no string is built for an element without controls.
    const auto of_element = controls.find(element);
    if (of_element == controls.end()) return nullptr;
    const auto it = of_element->second.find(control_key(prefix, name));
    return it == of_element->second.end() ? nullptr : &it->second;
}

}  // namespace animations
