/*
 * Tests how equal lists of matched rules come to share storage through a MatchedRuleLists set, and
 * how a holder can still edit its list without disturbing the others. The helpers build lists from
 * newly made selectors. The tests pass them through share, then use same_list to see whether two
 * holders have the same storage and size to count what the set keeps. The last test covers the
 * set's own upkeep, where lists without a holder go away and held ones stay.
 */
#include "vireolay/document/matched_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireolay {
namespace {

MatchedRuleList list_of(const std::vector<SharedSelector>& rules, uint8_t applied = 1) {
    MatchedRuleList list;
    for (const SharedSelector& rule : rules) list.push_back(MatchedRule{rule, applied});
    return list;
}

// Two calls give distinct Selector objects, so their lists differ by pointer even though the
// selectors are equal. The last case of the first test depends on this.
std::vector<SharedSelector> rules(size_t n) {
    std::vector<SharedSelector> out;
    for (size_t i = 0; i < n; ++i) out.push_back(std::make_shared<Selector>());
    return out;
}

TEST(MatchedRuleLists, EqualListsAreHeldOnce) {
    const std::vector<SharedSelector> r = rules(3);
    struct Case {
        const char* what;
        MatchedRuleList other;
        bool shared;
    };
    Case cases[] = {
        {"the same rules and flags", list_of(r), true},
        {"a flag differs", list_of(r, 0), false},
        {"a rule fewer", list_of({r[0], r[1]}), false},
        {"another order", list_of({r[1], r[0], r[2]}), false},
        {"equal selectors, other rules", list_of(rules(3)), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set per case, so that size counts just this case's two lists: 1 when they were
        // merged, 2 when not.
        MatchedRuleLists lists;
        MatchedRuleList first = list_of(r);
        lists.share(first);
        lists.share(c.other);
        EXPECT_EQ(first.same_list(c.other), c.shared);
        EXPECT_EQ(lists.size(), c.shared ? 1u : 2u);
    }
}

TEST(MatchedRuleLists, AChangeToASharedListIsItsHoldersAlone) {
    const std::vector<SharedSelector> r = rules(3);
    MatchedRuleLists lists;
    MatchedRuleList a = list_of(r), b = list_of(r);
    lists.share(a);
    lists.share(b);
    ASSERT_TRUE(a.same_list(b));

    // A flag set to what it was keeps the list shared.
    b.set_applied(1, 1);
    EXPECT_TRUE(a.same_list(b));

    b.set_applied(1, 0);
    EXPECT_FALSE(a.same_list(b));
    EXPECT_EQ(a[1].applied, 1);
    EXPECT_EQ(b[1].applied, 0);

    b.push_back(MatchedRule{r[0], 1});
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(b.size(), 4u);

    // A copy of a list (a copied document's element) is shared too.
    MatchedRuleList copy = a;
    copy.push_back(MatchedRule{r[2], 0});
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(copy.size(), 4u);

    a.clear();
    EXPECT_TRUE(a.empty());
    lists.share(a);  // an empty list holds nothing
    // The entry from the first share still counts, although a, b and copy have all moved off it.
    EXPECT_EQ(lists.size(), 1u);
}

TEST(MatchedRuleLists, ListsNoOneHoldsAreDroppedAsTheSetGrows) {
    MatchedRuleLists lists;
    const std::vector<SharedSelector> r = rules(1000);
    MatchedRuleList kept = list_of({r[0], r[1]});
    lists.share(kept);
    // Each passing list loses its holder at the end of its turn, so 1000 distinct lists go in but
    // fewer than 200 may remain.
    for (size_t i = 0; i < r.size(); ++i) {
        MatchedRuleList passing = list_of({r[i]});
        lists.share(passing);
    }
    EXPECT_LT(lists.size(), 200u);
    MatchedRuleList again = list_of({r[0], r[1]});
    lists.share(again);
    EXPECT_TRUE(again.same_list(kept));
    EXPECT_LT(lists.bytes(), 200 * (sizeof(MatchedRule) + 128));
    // Dropped at once, the one list still held stays.
    lists.drop_unheld();
    EXPECT_EQ(lists.size(), 1u);
    // Both holders must let go, since either one would keep the entry alive.
    again.clear();
    kept.clear();
    lists.drop_unheld();
    EXPECT_EQ(lists.size(), 0u);
}

}  // namespace
}  // namespace vireolay
