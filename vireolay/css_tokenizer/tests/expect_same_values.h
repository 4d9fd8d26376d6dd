/*
 * Walks two lists in step and into their children, extending a path such as "made/4/1" so that a
 * failure names the value.
 */
#pragma once
// For tests: two lists of component values agree in every field, contents
// included, bit for bit.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay::testing_values {

inline void expect_same(const std::vector<ComponentValue>& got,
                        const std::vector<ComponentValue>& want, const std::string& where) {
    // A size mismatch ends this call only, before an index can run past the shorter list.
    ASSERT_EQ(got.size(), want.size()) << where;
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string at = where + "/" + std::to_string(i);
        const ComponentValue& g = got[i];
        const ComponentValue& w = want[i];
        EXPECT_EQ(g.kind, w.kind) << at;
        EXPECT_EQ(g.text, w.text) << at;
        EXPECT_EQ(g.repr, w.repr) << at;
        // Comparing bytes tells -0.0 from 0.0, which == would not.
        EXPECT_EQ(std::memcmp(&g.number, &w.number, sizeof(float)), 0) << at;
        EXPECT_EQ(g.number_type, w.number_type) << at;
        EXPECT_EQ(g.hash_is_id, w.hash_is_id) << at;
        expect_same(g.children, w.children, at);
    }
}

}  // namespace vireolay::testing_values
