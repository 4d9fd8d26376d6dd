// Random operation batches never leave the tree inconsistent, and a batch
// that is refused leaves it exactly as it was.
#include <random>

#include "widget/shadow/tests/fixture.h"
#include "widget/shadow/tests/random_ops.h"

namespace shadow {
namespace {

using testing::dump;
using testing::FakeRenderer;

// The seeds are fixed, so a failure repeats on the next run. Each seed drives up to 30 batches of
// 0 to 60 operations into the same tree, so later batches meet the nodes and canvases that earlier
// ones left behind.
TEST(ShadowRandomBatches, StayConsistent) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        ShadowTree tree;
        FakeRenderer r;
        RendererServices services = r.services();
        for (int batch = 0; batch < 30; ++batch) {
            json::JsonValue ops = testing::random_batch(random, 60);
            OutgoingMessages out;
            tree.apply_ops_message(ops, services, out);
            const std::optional<std::string> broken = tree.check_consistency();
            // Stops at the first broken batch, since later ones would only build on the damage,
            // and prints the seed, batch number and operations needed to replay it.
            ASSERT_EQ(broken, std::nullopt) << "seed " << seed << " batch " << batch << "\n"
                                            << json::to_string(ops);
            // Serialisation of any tree is well formed enough to end with
            // the document's end tag.
            ASSERT_TRUE(tree.serialize_html({}).ends_with("</html>"));
        }
    }
}

TEST(ShadowRandomBatches, RefusedBatchesChangeNothing) {
    std::mt19937 random(7);
    ShadowTree tree;
    FakeRenderer r;
    RendererServices services = r.services();
    OutgoingMessages out;
    for (int i = 0; i < 10; ++i)
        tree.apply_ops_message(testing::random_batch(random, 80), services, out);
    // The baseline comes from a tree already filled by ten batches, so a partly applied batch
    // would have something to disturb.
    const std::string before = dump(tree);
    const size_t log_before = r.log.size();

    // Past the operation cap: one violation, nothing applied.
    json::JsonValue big = json::JsonValue::make_array();
    // One operation more than the cap, the smallest batch that must be refused.
    big.as_array().reserve(kMaxBatchOperations + 1);
    for (size_t i = 0; i < kMaxBatchOperations + 1; ++i) {
        big.as_array().push_back(testing::random_op(random));
    }
    // The list still holds messages from the earlier batches and would spoil the count below.
    out.clear();
    EXPECT_FALSE(tree.apply_ops_message(big, services, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(dump(tree), before);

    // Not an array.
    for (const char* text : {"{}", "null", "17", "\"ops\"", R"({"op":"rm","id":3})"}) {
        // Unlike the oversized batch, these inputs are refused without a message. The last one is
        // a valid operation that merely lacks its enclosing array.
        out.clear();
        EXPECT_FALSE(tree.apply_ops_message(testing::parse_json(text), services, out));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(dump(tree), before) << text;
    }
    // Covers both kinds of refusal: no logged renderer callback ran for either.
    EXPECT_EQ(r.log.size(), log_before);
}

TEST(ShadowRandomBatches, AStoppedTreeRefusesEveryBatch) {
    std::mt19937 random(11);
    ShadowTree tree;
    FakeRenderer r;
    RendererServices services = r.services();
    OutgoingMessages out;
    for (int i = 0; i < 5; ++i)
        tree.apply_ops_message(testing::random_batch(random, 50), services, out);
    tree.stop_fatal("detail", "Layout limit exceeded", services);
    // Taken after the stop, so whatever the stop itself changes belongs to the baseline.
    const std::string before = dump(tree);
    for (int i = 0; i < 20; ++i) {
        out.clear();
        tree.apply_ops_message(testing::random_batch(random, 50), services, out);
        EXPECT_TRUE(out.empty());
        ASSERT_EQ(dump(tree), before);
    }
}

}  // namespace
}  // namespace shadow
