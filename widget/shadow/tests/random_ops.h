/*
 * Builds JSON operations from a stream of small numbers, mixing usable values with bad tags,
 * names, ids and kinds. The core generator takes its numbers from a callable, so the same code can
 * be driven by a random engine or by another source; the two wrappers below it adapt an engine and
 * collect operations into a batch. The order of the draws decides the result, so an added or moved
 * draw changes what a given seed produces.
 */
#pragma once
// Random operations over a small id space, so that batches create, move,
// change and remove the same nodes often. Shared by the randomized tests and
// the fuzz target.
#include <cstdint>
#include <string>

#include "sandbox/json/json.h"

namespace shadow::testing {

// `next(bound)` answers a number below bound.
template <class Next>
json::JsonValue random_op_from(Next&& next) {
    // "ins" fills 3 of the 16 places, so created nodes are attached and moved often enough for the
    // tree to grow. "bogus" stands for an unknown operation.
    static constexpr const char* kKinds[] = {"el",   "text", "comment", "ins",   "ins",  "ins",
                                             "rm",   "attr", "rattr",   "style", "data", "css",
                                             "prop", "call", "canvas",  "bogus"};
    static constexpr const char* kTags[] = {"div",    "span",   "textarea", "style",
                                            "img",    "canvas", "select",   "option",
                                            "script", "B",      "9x",       ""};
    static constexpr const char* kNames[] = {
        "class",         "src",     "style", "width", "height", "value",     "checked",
        "selectedIndex", "onclick", "a b",   "--v",   "color",  "scrollTop", "title"};
    // Includes quotes, markup, unclosed braces, leading spaces and non-ASCII bytes, because the
    // same texts serve as attribute values, style sheets and node data.
    static constexpr const char* kTexts[] = {"",         "x",
                                             "a b",      "{}",
                                             "\"<&>",    "color:red;width:1px !important",
                                             "</style>", "\xE4\xB8\x80",
                                             "  40",     "{{{"};
    static constexpr const char* kMethods[] = {"show", "close", "focus", "hidePopover"};
    // Indexes without a check, so next must keep its promise to stay below the bound.
    const auto pick = [&](const auto& table) { return table[next(std::size(table))]; };
    json::JsonValue op = json::JsonValue::make_object();
    const std::string kind = pick(kKinds);
    op.insert_str("op", kind);
    // Ids 0 to 24, with a few far ones and fractions.
    const uint32_t roll = next(40);
    // Of 40 rolls, 25 give the ids 0 to 24, five give -25 to -29, five give 30.5 to 34.5, and five
    // give 3e9, which does not fit in 32 signed bits.
    double id = roll < 25   ? roll
                : roll < 30 ? -static_cast<double>(roll)
                : roll < 35 ? roll + 0.5
                            : 3e9;
    op.insert_f64("id", id);
    if (kind == "el") {
        op.insert_str("tag", pick(kTags));
        if (next(6) == 0) op.insert_str("ns", "svg");
        if (next(8) == 0) op.insert_str("adopt", next(2) ? "body" : "head");
        json::JsonValue attrs = json::JsonValue::make_array();
        // Gives 0 to 2 pairs, and the same name may come up twice.
        for (uint32_t i = next(3); i > 0; --i) {
            json::JsonValue pair = json::JsonValue::make_array();
            pair.as_array().push_back(json::JsonValue::make_string(pick(kNames)));
            pair.as_array().push_back(json::JsonValue::make_string(pick(kTexts)));
            attrs.as_array().push_back(std::move(pair));
        }
        op.insert("attrs", std::move(attrs));
    } else if (kind == "ins") {
        // Parents run from 0 to 26, but 25 and 26 are ids this generator never creates, so some
        // inserts name a missing parent. Nothing stops a node from being its own parent or
        // ancestor.
        op.insert_f64("parent", next(27));
        if (next(2)) op.insert_f64("before", next(25));
    } else if (kind == "attr" || kind == "rattr" || kind == "style" || kind == "prop") {
        op.insert_str("name", pick(kNames));
        // A prop value is a boolean in 1 of 3 cases, a number from 0 to 3 in 2 of 9, and a text in
        // the remaining 4 of 9. The other kinds here get a text and skip these draws.
        if (kind == "prop" && next(3) == 0) {
            op.insert_bool("value", next(2) == 0);
        } else if (kind == "prop" && next(3) == 0) {
            op.insert_f64("value", next(4));
        } else {
            op.insert_str("value", pick(kTexts));
        }
        if (next(3) == 0) op.insert_bool("important", true);
    } else if (kind == "text" || kind == "comment" || kind == "data") {
        op.insert_str("data", pick(kTexts));
    } else if (kind == "css") {
        op.insert_str("text", pick(kTexts));
    } else if (kind == "call") {
        op.insert_str("method", pick(kMethods));
    } else if (kind == "canvas") {
        json::JsonValue cmds = json::JsonValue::make_array();
        json::JsonValue draw = json::JsonValue::make_array();
        // Follows the command layout the fake renderer reads: the name at index 1 and the source
        // object at index 2.
        draw.as_array().push_back(json::JsonValue::make_number(0));
        draw.as_array().push_back(json::JsonValue::make_string(next(2) ? "drawImage" : "size"));
        json::JsonValue source = json::JsonValue::make_object();
        // Uses the same 0 to 24 range as the common ids, so a draw can hit the running canvas,
        // another canvas, a different node or nothing.
        source.insert_f64("n", next(25));
        draw.as_array().push_back(std::move(source));
        cmds.as_array().push_back(std::move(draw));
        op.insert("cmds", std::move(cmds));
    }
    return op;
}

template <class Random>
json::JsonValue random_op(Random& random) {
    // The bound must not be 0, as it is the divisor.
    return random_op_from([&](size_t bound) { return static_cast<uint32_t>(random() % bound); });
}

template <class Random>
json::JsonValue random_batch(Random& random, uint32_t most) {
    json::JsonValue ops = json::JsonValue::make_array();
    // The size is 0 to most inclusive, so empty batches occur too. The largest uint32_t value must
    // not be passed, since adding 1 would wrap to a division by 0.
    for (uint32_t i = random() % (most + 1); i > 0; --i)
        ops.as_array().push_back(random_op(random));
    return ops;
}

}  // namespace shadow::testing
