#pragma once

// Comparing a laid-out box with one worked out by hand.

#include <gtest/gtest.h>

#include <string_view>

#include "vireolay/render_item/render_item.h"

namespace vireolay::testing_support {

inline void expect_rect(const Rect& actual, const Rect& expected, std::string_view name) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << name;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << name;
    EXPECT_NEAR(actual.width, expected.width, 1e-3) << name;
    EXPECT_NEAR(actual.height, expected.height, 1e-3) << name;
}

}  // namespace vireolay::testing_support
