/*
 * Checks attribute and counter lookups on a six-record tree built by hand. The fixture links
 * parents and children directly, and each test places attributes or counters on chosen records and
 * reads them back from record 3, 4 or 5. Counter names are interned in the one table that is also
 * passed to the lookups, so both sides use the same ids.
 */
#include "vireolay/element/lookups.h"

#include <gtest/gtest.h>

namespace vireolay {
namespace {

// A small tree: 0 root > (1 earlier, 2 middle > (3 first, 4 target)), 5 text.
class LookupsTest : public ::testing::Test {
  protected:
    LookupsTest() {
        document.elements.resize(6);
        link(0, 1);
        link(0, 2);
        link(2, 3);
        link(2, 4);
        link(0, 5);
        document.elements[5].kind = ElementKind::Text;
    }
    // Sets both directions, since the lookups need parents as well as siblings. Call order is
    // sibling order: 3 is linked before 4 and so is its earlier sibling.
    void link(ElementId parent, ElementId child) {
        document.elements[parent].children.push_back(child);
        document.elements[child].parent = parent;
    }
    void set(ElementId id, std::string_view counter, int32_t value) {
        document.elements[id].counters[string_id::intern(*names, counter)] = value;
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    Document document;
};

TEST_F(LookupsTest, AttributeIsExactAndOnlyOnElementBoxes) {
    document.elements[4].attributes["data-X"] = "1";
    document.elements[5].attributes["data-x"] = "2";
    EXPECT_EQ(element::attribute(document.elements, 4, "data-X"), "1");
    EXPECT_EQ(element::attribute(document.elements, 4, "data-x"), std::nullopt);
    EXPECT_EQ(element::attribute(document.elements, 5, "data-x"), std::nullopt);
}

// From 4 the sibling 3 answers with 2 before the parent's 7 is reached.
TEST_F(LookupsTest, CounterSeesEarlierSiblingsBeforeTheParent) {
    set(3, "item", 2);
    set(2, "item", 7);
    EXPECT_EQ(element::counter_text(document, *names, 4, "item"), "2");
    set(1, "other", -4);  // the parent's earlier sibling
    EXPECT_EQ(element::counter_text(document, *names, 4, "other"), "-4");
    EXPECT_EQ(element::counter_text(document, *names, 3, "item"), "2");
}

// Record 5 comes after 2 under the root, so the walk up from 4 does not meet its 9.
TEST_F(LookupsTest, CounterOutOfScopeIsZeroAndCreatesNothing) {
    set(5, "item", 9);  // a later sibling of an ancestor is not in scope
    EXPECT_EQ(element::counter_text(document, *names, 4, "item"), "0");
    EXPECT_TRUE(document.elements[4].counters.empty());
}

// The chain from 4 is 4, 2, 0 with values 3, 2, 1, written in reverse.
TEST_F(LookupsTest, CountersJoinOutermostFirst) {
    set(4, "item", 3);
    set(2, "item", 2);
    set(0, "item", 1);
    set(3, "item", 8);  // siblings are not consulted
    EXPECT_EQ(element::counters_text(document.elements, *names, 4, {"item", "\".\""}), "1.2.3");
    EXPECT_EQ(element::counters_text(document.elements, *names, 4, {"item"}), "");
}

// Unlike counter_text, this lookup writes to the element, which the size check confirms.
TEST_F(LookupsTest, CountersWithNoneInScopeStartOneAtZero) {
    EXPECT_EQ(element::counters_text(document.elements, *names, 4, {"item", "'-'"}), "0");
    const auto& counters = document.elements[4].counters;
    ASSERT_EQ(counters.size(), 1u);
    EXPECT_EQ(counters.at(string_id::intern(*names, "item")), 0);
}

}  // namespace
}  // namespace vireolay
