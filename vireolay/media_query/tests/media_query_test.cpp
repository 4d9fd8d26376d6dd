/*
 * Checks media queries from text through parsing and matching to the refresh of stored rule
 * records. In the first group, a fixture parses text in the context of an 800 by 600 screen, and
 * small helpers either pick the parsed list apart or evaluate it against feature values that a
 * test may change between calls. The last test stands outside the fixture and follows records
 * through a document, including its generation counter. In both groups one string table serves
 * parsing and evaluation alike.
 */
#include "vireolay/media_query/media_query.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireolay {
namespace {

class MediaQueryTest : public ::testing::Test {
  protected:
    // The members below are initialised before this body runs, so the table and the feature values
    // are ready to be handed to the context.
    MediaQueryTest() {
        context.names = names.get();
        context.features = features;
        // A root font size of 10 differs from the 16 pixels that an em resolves to, so the cases
        // can tell the units apart: 2rem gives 20 and 2em gives 32.
        context.root_font_size = 10;
    }
    MediaQueryList parse(std::string_view text) {
        return media_query::parse_media_text(text, context);
    }
    // The single feature test of a one-query list, if that is what it holds.
    const MediaFeatureTest* single_test(const MediaQueryList& l) {
        // The returned pointer refers into the list passed in, so callers keep that list in a
        // named variable for as long as they use the result.
        if (l.queries.size() != 1 || l.queries[0].condition.size() != 1) return nullptr;
        const MediaCondition& c = l.queries[0].condition[0];
        if (c.operands.size() != 1 || c.operands[0].kind != MediaConditionOperand::Kind::Feature) {
            return nullptr;
        }
        return &c.operands[0].test;
    }
    bool general_enclosed(const MediaQueryList& l) {
        return l.queries.size() == 1 && l.queries[0].condition.size() == 1 &&
               l.queries[0].condition[0].operands.size() == 1 &&
               l.queries[0].condition[0].operands[0].kind ==
                   MediaConditionOperand::Kind::GeneralEnclosed;
    }
    // An invalid query is represented as a negated query of type 1 with no condition. Type 1 is
    // also what a query without a written type gets, so the negation is what makes it match
    // nothing.
    bool not_all(const MediaQuery& q) {
        return q.condition.empty() && q.media_type == 1 && q.negated;
    }
    // Evaluation reads the fixture's current feature values, so a test can change them and call
    // this again.
    bool matches(std::string_view text) {
        return media_query::list_matches(parse(text), *names, features);
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    MediaFeatures features = [] {
        MediaFeatures f;
        f.media_type = 3;
        f.width = 800;
        f.height = 600;
        f.device_width = 1600;
        f.device_height = 1200;
        f.resolution = 192;
        return f;
    }();
    MediaParseContext context;
};

// Covers the query level: the type, the negation, the joining operator, and how bad or empty
// entries in a list are kept.
TEST_F(MediaQueryTest, QueriesWithTypesAndConditions) {
    MediaQueryList l = parse("screen and (min-width: 600px)");
    ASSERT_EQ(l.queries.size(), 1u);
    EXPECT_EQ(l.queries[0].media_type, 3);
    EXPECT_FALSE(l.queries[0].negated);
    // The min- prefix is not part of the stored name. It turns into the operator, so min-width:
    // 600px is held as width, 600, greater or equal.
    const MediaFeatureTest& t = l.queries[0].condition.at(0).operands.at(0).test;
    EXPECT_EQ(t.name, "width");
    EXPECT_EQ(t.value1, 600);
    EXPECT_EQ(t.op1, comparison::kGreaterOrEqual);

    MediaQueryList both = parse("(min-width:600px) and (max-width:800px)");
    ASSERT_EQ(both.queries.size(), 1u);
    EXPECT_EQ(both.queries[0].media_type, 1);
    EXPECT_EQ(both.queries[0].condition.at(0).op, names::kAnd);
    EXPECT_EQ(both.queries[0].condition.at(0).operands.size(), 2u);

    MediaQueryList n = parse("not print");
    EXPECT_TRUE(n.queries[0].negated);
    EXPECT_EQ(n.queries[0].media_type, 2);
    // The word only leaves no trace in the result: the query equals plain screen.
    MediaQueryList only = parse("only screen");
    EXPECT_FALSE(only.queries[0].negated);
    EXPECT_EQ(only.queries[0].media_type, 3);

    // Each bad text still yields one query instead of an empty list, which keeps the number of
    // queries in step with the comma-separated entries.
    for (const char* bad :
         {"only", "not", "screen and", "screen or (width)", "and", "screen (width)", "12px"}) {
        MediaQueryList b = parse(bad);
        ASSERT_EQ(b.queries.size(), 1u) << bad;
        EXPECT_TRUE(not_all(b.queries[0])) << bad;
    }
    // An empty entry between commas counts as an invalid query and does not disturb its
    // neighbours, while wholly empty text gives no queries.
    MediaQueryList three = parse("screen, , print");
    ASSERT_EQ(three.queries.size(), 3u);
    EXPECT_TRUE(not_all(three.queries[1]));
    EXPECT_FALSE(not_all(three.queries[2]));
    EXPECT_TRUE(parse("").queries.empty());
    EXPECT_EQ(parse("speech").queries[0].media_type, 11);
    // An unknown but well-formed type gets type 0 and is not treated as a syntax error.
    EXPECT_EQ(parse("unknownmedium").queries[0].media_type, 0);
}

TEST_F(MediaQueryTest, FeatureTestsHoldConvertedValues) {
    // With one comparison the operator is stored with the feature on the left, so 600px <= width
    // becomes greater or equal. With two comparisons they stay as written, so in 400px < width <=
    // 800px the first operator is less, read from 400 towards width. A bare feature is stored as
    // not equal to 0, or for orientation to 349. Lengths end as pixels and resolutions as dots per
    // inch: 50vw of 800 is 400, and 2dppx is 192.
    struct {
        const char* text;
        const char* name;
        float value1;
        uint16_t op1;
        float value2;
        uint16_t op2;
    } cases[] = {
        {"(400px < width <= 800px)", "width", 400, comparison::kLess, 800,
         comparison::kLessOrEqual},
        {"(800px >= width > 400px)", "width", 800, comparison::kGreaterOrEqual, 400,
         comparison::kGreater},
        {"(600px <= width)", "width", 600, comparison::kGreaterOrEqual, 0, 0},
        {"(width < 600px)", "width", 600, comparison::kLess, 0, 0},
        {"(width)", "width", 0, comparison::kNotEqual, 0, 0},
        {"(orientation)", "orientation", 349, comparison::kNotEqual, 0, 0},
        {"(orientation: landscape)", "orientation", 374, comparison::kEqual, 0, 0},
        {"(resolution: 2dppx)", "resolution", 192, comparison::kEqual, 0, 0},
        {"(resolution: 2x)", "resolution", 192, comparison::kEqual, 0, 0},
        {"(resolution: 1dpcm)", "resolution", 2.54f, comparison::kEqual, 0, 0},
        {"(min-resolution: infinite)", "resolution", INFINITY, comparison::kGreaterOrEqual, 0, 0},
        {"(aspect-ratio: 16/9)", "aspect-ratio", 16.0f / 9.0f, comparison::kEqual, 0, 0},
        {"(aspect-ratio: 16 / 9)", "aspect-ratio", 16.0f / 9.0f, comparison::kEqual, 0, 0},
        {"(min-width: 2em)", "width", 32, comparison::kGreaterOrEqual, 0, 0},
        {"(min-width: 2rem)", "width", 20, comparison::kGreaterOrEqual, 0, 0},
        {"(max-width: 50vw)", "width", 400, comparison::kLessOrEqual, 0, 0},
        {"(MIN-WIDTH: 1in)", "width", 96, comparison::kGreaterOrEqual, 0, 0},
        {"(color: 8)", "color", 8, comparison::kEqual, 0, 0},
    };
    for (const auto& c : cases) {
        MediaQueryList l = parse(c.text);
        const MediaFeatureTest* t = single_test(l);
        // The assertion leaves the test on null, before the pointer is read below.
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(t->name, c.name) << c.text;
        // The comparison allows a few units of rounding, which quotients such as 16/9 need, and it
        // accepts two equal infinities.
        EXPECT_FLOAT_EQ(t->value1, c.value1) << c.text;
        EXPECT_EQ(t->op1, c.op1) << c.text;
        EXPECT_FLOAT_EQ(t->value2, c.value2) << c.text;
        EXPECT_EQ(t->op2, c.op2) << c.text;
    }
}

TEST_F(MediaQueryTest, UnreadableGroupsAreGeneralEnclosedOrFail) {
    // These groups have balanced brackets but no usable meaning, such as comparisons pointing
    // opposite ways, a fractional color-index or a number without a resolution unit. They stay in
    // the condition as one opaque operand, so the rest of the query survives.
    for (const char* text :
         {"(400px < width > 100px)", "(width < = 600px)", "(hover)", "(min-orientation: portrait)",
          "(resolution: 2)", "(color-index: 2.5)", "(min-width: 50%)",
          "(min-width: calc(1px + 2px))", "()", "foo(bar)", "(min-width: 10px 20px)"}) {
        EXPECT_TRUE(general_enclosed(parse(text))) << text;
    }
    // Unbalanced tokens inside the group fail the condition: the query is "not all".
    for (const char* text : {"(a ])", "(a: '\n)"}) {
        MediaQueryList l = parse(text);
        ASSERT_EQ(l.queries.size(), 1u) << text;
        EXPECT_TRUE(not_all(l.queries[0])) << text;
    }
}

TEST_F(MediaQueryTest, EvaluationAgainstScreen800By600) {
    // An opaque or unsupported group is neither true nor false: both (hover) and not (hover) fail,
    // yet (hover) or (min-width: 1px) holds through its other side. A leading not covers type and
    // condition together, so not screen and (max-width: 100px) negates a false whole and matches.
    struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"screen", true},
        {"print", false},
        {"not print", true},
        {"tv", false},
        {"not tv", true},
        {"all", true},
        {"not all", false},
        {"(min-width: 800px)", true},
        {"(width > 800px)", false},
        {"(width >= 800px)", true},
        {"(400px < width <= 800px)", true},
        {"(400px < width < 800px)", false},
        {"(orientation: landscape)", true},
        {"(orientation: portrait)", false},
        {"(orientation)", true},
        {"(aspect-ratio: 4/3)", true},
        {"(device-aspect-ratio: 4/3)", true},
        {"(min-resolution: 2dppx)", true},
        {"(color)", true},
        {"(monochrome)", false},
        {"(color-index >= 256)", true},
        {"not (hover)", false},
        {"(hover)", false},
        {"(hover) or (min-width: 1px)", true},
        {"(hover) and (min-width: 1px)", false},
        {"(hover) and (max-width: 1px)", false},
        {"not ((max-width: 1px) or (min-width: 900px))", true},
        {"screen and (max-width: 100px), print", false},
        {"print, (min-height: 600px)", true},
        {"not screen and (max-width: 100px)", true},
        {"((hover))", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matches(c.text), c.expected) << c.text;
    }
}

TEST_F(MediaQueryTest, ZeroHeight) {
    // With height 0 no ratio can be formed, so even a minimum of 0/1 fails. Portrait needs height
    // at least equal to width: 0 against 800 fails, while 0 against 0 holds.
    features.height = 0;
    EXPECT_FALSE(matches("(aspect-ratio: 0/1)"));
    EXPECT_FALSE(matches("(min-aspect-ratio: 0/1)"));
    EXPECT_FALSE(matches("(orientation: portrait)"));
    features.width = 0;
    EXPECT_TRUE(matches("(orientation: portrait)"));
}

TEST_F(MediaQueryTest, ReevaluationReportsChangedRecords) {
    auto record = std::make_shared<RuleMedia>();
    record->lists.push_back(parse("(min-width: 500px)"));
    // A record matches only when both of its lists do, which the later steps check by failing one
    // list at a time.
    record->lists.push_back(parse("screen"));
    std::vector<std::shared_ptr<RuleMedia>> records = {record};
    EXPECT_TRUE(media_query::reevaluate(records, *names, features));
    EXPECT_TRUE(record->matches);
    // The return value tells of a change in the stored result, not of a match: nothing moved here,
    // so it is false although the record still matches.
    EXPECT_FALSE(media_query::reevaluate(records, *names, features));
    features.width = 400;
    EXPECT_TRUE(media_query::reevaluate(records, *names, features));
    EXPECT_FALSE(record->matches);
    // Width 900 satisfies the first list, but type 2 now fails the second. The record stays
    // unmatched, and so no change is reported.
    features.width = 900;
    features.media_type = 2;
    EXPECT_FALSE(media_query::reevaluate(records, *names, features));
    EXPECT_FALSE(record->matches);
}

}  // namespace
}  // namespace vireolay

#include "vireolay/document/document.h"

namespace vireolay {
namespace {

TEST(DocumentMedia, RecordsOnceAndGenerationAlwaysAdvances) {
    auto names = string_id::new_table();
    Document document;
    MediaParseContext context;
    context.names = names.get();
    auto narrow = std::make_shared<RuleMedia>();
    narrow->lists.push_back(media_query::parse_media_text("(max-width: 500px)", context));
    // Null entries are skipped and a repeated record is kept once, both within one call and across
    // calls.
    media_query::add_records(document, {narrow, narrow, nullptr});
    media_query::add_records(document, {narrow});
    ASSERT_EQ(document.rule_media.size(), 1u);

    MediaFeatures features;
    features.width = 400;
    const uint32_t before = document.generation;
    EXPECT_TRUE(media_query::reevaluate_media(document, *names, features));
    EXPECT_EQ(document.generation, before + 1);
    EXPECT_EQ(document.media.width, 400);
    // The generation moves on even when no record changed its result, so it counts evaluations,
    // not changes.
    EXPECT_FALSE(media_query::reevaluate_media(document, *names, features));
    EXPECT_EQ(document.generation, before + 2);

    Document empty;
    // This is the largest 32-bit value. The next step lands on 1, so 0 is skipped when the counter
    // wraps.
    empty.generation = 4294967295u;
    EXPECT_FALSE(media_query::reevaluate_media(empty, *names, features));
    EXPECT_EQ(empty.generation, 1u);
    EXPECT_FALSE(media_query::reevaluate_media(empty, *names, features));
    EXPECT_EQ(empty.generation, 2u);
}

}  // namespace
}  // namespace vireolay
