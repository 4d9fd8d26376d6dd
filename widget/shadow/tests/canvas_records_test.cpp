/*
 * Checks the pixel and data sums taken over a map of canvas states, and how a node id is resolved
 * to an image source. The first test calls static functions on a hand-built map; the others fill a
 * tree through a JSON batch and the fake renderer, then ask for sources directly or through a
 * drawImage command.
 */
#include "widget/shadow/tests/fixture.h"

namespace shadow {
namespace {

using testing::apply;
using testing::FakeRenderer;

CanvasState canvas(int32_t number, int32_t w, int32_t h, uint32_t a = 0, uint32_t b = 0) {
    CanvasState c;
    c.number = number;
    c.width = w;
    c.height = h;
    c.retained_commands = a;
    c.retained_bytes = b;
    return c;
}

TEST(ShadowCanvasRecords, BudgetsOfTheOtherCanvases) {
    std::map<int64_t, CanvasState> canvases;
    canvases.emplace(1, canvas(1, 4096, 4096, 10, 20));
    // The canvas asked about is left out of the sum: canvas 1 holds 4096 x 4096 = 16777216 pixels,
    // so canvas 2 gets 0 while canvas 1 may have the whole amount.
    EXPECT_EQ(ShadowTree::canvas_pixels_left(canvases, 2), 0);
    EXPECT_EQ(ShadowTree::canvas_pixels_left(canvases, 1), 16777216);
    canvases.emplace(2, canvas(2, 10, 10, 1, 2));
    // The result can be negative, 16777216 - 16777216 - 100 = -100, so it must stay signed.
    EXPECT_EQ(ShadowTree::canvas_pixels_left(canvases, 3), -100);
    EXPECT_EQ(ShadowTree::canvas_data_of_others(canvases, 1), 3u);
    EXPECT_EQ(ShadowTree::canvas_data_of_others(canvases, 2), 30u);
}

TEST(ShadowCanvasRecords, ImageSources) {
    ShadowTree tree;
    FakeRenderer r;
    apply(tree, r, R"([{"op":"el","id":1,"tag":"img","attrs":[["src","https://x/a.png"]]},
                       {"op":"el","id":2,"tag":"img","attrs":[["src","data:"]]},
                       {"op":"el","id":3,"tag":"img","attrs":[["src","data"]]},
                       {"op":"el","id":4,"tag":"canvas"},{"op":"canvas","id":4},
                       {"op":"el","id":5,"tag":"div","attrs":[["src","data:x"]]}])");
    std::vector<std::string> asked;
    ImageService images{&asked, [](void* c, std::string_view s) -> std::optional<DecodedImage> {
                            static_cast<std::vector<std::string>*>(c)->emplace_back(s);
                            return DecodedImage{7, 2, 3};
                        }};
    EXPECT_FALSE(tree.image_source({}, 1, images).found);
    const ImageSource data = tree.image_source({}, 2, images);
    EXPECT_TRUE(data.found);
    EXPECT_EQ(data.handle, 7u);
    EXPECT_EQ(data.width, 2.0f);
    EXPECT_FALSE(tree.image_source({}, 3, images).found);
    EXPECT_FALSE(tree.image_source({}, 5, images).found);
    // Only node 2 reaches the service: node 3 lacks the colon after "data" and node 5 is a div.
    EXPECT_EQ(asked, (std::vector<std::string>{"data:"}));
    const ImageSource c = tree.image_source({}, 4, images);
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.handle, 0u);
    EXPECT_EQ(c.width, 300.0f);
    // A canvas drawing itself finds its own size while it is out of the map.
    const int32_t w = 11;
    const int32_t h = 12;
    // Node 99 is not in the tree; the in-use entry alone supplies the number and the size, read
    // through the two pointers.
    const ImageSource self = tree.image_source({true, 99, 5, &w, &h}, 99, images);
    EXPECT_TRUE(self.found);
    EXPECT_EQ(self.canvas_number, 5);
    EXPECT_EQ(self.height, 12.0f);
}

TEST(ShadowCanvasRecords, CanvasDrawsItselfThroughTheBatch) {
    ShadowTree tree;
    FakeRenderer r;
    apply(
        tree, r,
        R"([{"op":"el","id":1,"tag":"canvas"},{"op":"canvas","id":1,"cmds":[[0,"drawImage",{"n":1}]]}])");
    EXPECT_EQ(r.log[2], "run 1 drawImage:1");
}

}  // namespace
}  // namespace shadow
