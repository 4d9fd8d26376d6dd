#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/renderer/tests/input_fixture.h"

namespace renderer::testing {
namespace {

struct Input : InputFixture {};

TEST_F(Input, ElementAtPointFindsTheNodeAndItsRectangle) {
    load();
    const struct {
        double x, y;
        uint64_t node;
        float rect[4];
    } cases[] = {
        {50, 25, 2, {0, 0, 100, 50}},
        {150, 75, 1, {0, 0, 200, 100}},
        {50, 150, 3, {0, 100, 200, 100}},
    };
    for (const auto& c : cases) {
        float rect[4] = {9, 9, 9, 9};
        EXPECT_EQ(element_at_point(*r, rect, c.x, c.y), c.node) << c.x << "," << c.y;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], c.rect[i]) << c.node << " " << i;
    }
    r->layout.container.release_document_fonts(r->layout.state.document);
    EXPECT_EQ(element_at(*r, 50, 25), 0u);
}

TEST_F(Input, PointerEventsNoneIsLookedThrough) {
    load("#i{pointer-events:none}");
    EXPECT_EQ(element_at(*r, 50, 25), 1u);
}

}  // namespace
}  // namespace renderer::testing
