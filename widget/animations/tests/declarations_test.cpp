/*
 * Checks how maps of CSS declarations become lists of animation and transition records. The table
 * cases hand a declaration map and a fresh TimingFunctionCache to collect_animation_specs or
 * collect_transition_specs, then compare the result by position and field with expected records.
 * One test goes a level lower and applies longhands to a record list itself, because there the
 * order of the calls decides how many records exist. The expected structs carry the initial values
 * of the properties, so a case spells out just what its declarations change.
 */
#include "widget/animations/declarations.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace animations {
namespace {

constexpr double kDeclarationsInf = std::numeric_limits<double>::infinity();

// The defaults are assertions too: a case that says only {.name = "a"} also demands duration 0,
// delay 0, one iteration, ease, normal, none and not paused. The cases use designated
// initialisers, which C++ accepts only in declaration order, so moving a field here can stop them
// compiling.
struct Expected {
    std::string name;
    double duration = 0;
    double delay = 0;
    double count = 1;
    std::string timing = "ease";
    std::string direction = "normal";
    std::string fill = "none";
    uint8_t paused = 0;
};

// The size check must come first and must be an ASSERT, since the loop indexes got by the
// positions of want. A failed ASSERT returns from this helper alone, so the calling loop still
// goes on to its next case.
void expect_records(const std::vector<AnimationLonghands>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].name, want[i].name);
        // Times may come out of a unit conversion, such as 500ms to 0.5, so a few units of
        // rounding are allowed. The iteration count below is compared exactly, which works for 1,
        // 2, 2.5 and infinity alike.
        EXPECT_DOUBLE_EQ(got[i].duration, want[i].duration);
        EXPECT_DOUBLE_EQ(got[i].delay, want[i].delay);
        EXPECT_EQ(got[i].iteration_count, want[i].count);
        EXPECT_EQ(got[i].timing_function, want[i].timing);
        EXPECT_EQ(got[i].direction, want[i].direction);
        EXPECT_EQ(got[i].fill_mode, want[i].fill);
        EXPECT_EQ(got[i].paused, want[i].paused);
    }
}

// The name list fixes the number of records and the other lists are spread over it by position,
// starting again when they run out. With names "a, b, c" and play states "running, paused", c is
// at index 2 and wraps to index 0, so it is running. Items beyond the last name have no record to
// go to and are ignored.
TEST(AnimationLonghandRecords, ListsSpreadByPosition) {
    struct Case {
        const char* what;
        ValueMap declarations;
        std::vector<Expected> expected;
    };
    // An item that can't be read leaves the initial value in its own record and doesn't shift its
    // neighbours: in "500, 500ms, calc(1s + 250ms)" the unitless 500 gives 0, and the others give
    // 0.5 and 1.25. Keywords in the longhands are matched or stored with their case, so "Infinite"
    // counts as 1 and "BOTH" stays "BOTH". The shorthand differs here, as its own table shows.
    const Case cases[] = {
        {"a single duration repeats",
         {{"animation-name", "a, b"}, {"animation-duration", "1s"}},
         {{.name = "a", .duration = 1}, {.name = "b", .duration = 1}}},
        {"surplus items are ignored",
         {{"animation-name", "a"}, {"animation-duration", "1s, 2s, 3s"}},
         {{.name = "a", .duration = 1}}},
        {"the count is case-sensitive",
         {{"animation-name", "a, b"}, {"animation-iteration-count", "Infinite, infinite"}},
         {{.name = "a"}, {.name = "b", .count = kDeclarationsInf}}},
        {"times need units",
         {{"animation-name", "a, b, c"}, {"animation-duration", "500, 500ms, calc(1s + 250ms)"}},
         {{.name = "a"}, {.name = "b", .duration = 0.5}, {.name = "c", .duration = 1.25}}},
        {"play state per record",
         {{"animation-name", "a, b, c"}, {"animation-play-state", "running, paused"}},
         {{.name = "a"}, {.name = "b", .paused = 1}, {.name = "c"}}},
        {"commas inside functions do not split",
         {{"animation-name", "a, b"},
          {"animation-timing-function", "cubic-bezier(0.1, 0.7, 1, 0.1), ease-in"}},
         {{.name = "a", .timing = "cubic-bezier(0.1, 0.7, 1, 0.1)"},
          {.name = "b", .timing = "ease-in"}}},
        {"the name longhand keeps case and other texts are unparsed",
         {{"animation-name", " Spin "},
          {"animation-direction", "sideways"},
          {"animation-fill-mode", "BOTH"},
          {"animation-delay", "-2s"},
          {"animation-iteration-count", "2.5"}},
         {{.name = "Spin", .delay = -2, .count = 2.5, .direction = "sideways", .fill = "BOTH"}}},
        {"without a name the records are named none and dropped",
         {{"animation-duration", "1s, 2s"}},
         {}},
        {"a name longhand with two names and three durations",
         {{"animation-name", "a, b"}, {"animation-duration", "1s, 2s, 3s"}},
         {{.name = "a", .duration = 1}, {.name = "b", .duration = 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new cache for each case keeps a timing function parsed for one case from influencing
        // the next.
        TimingFunctionCache cache;
        expect_records(collect_animation_specs(c.declarations, cache), c.expected);
    }
}

// Drives apply_animation_longhand directly to show that an empty record list is sized by the first
// longhand that has any pieces. The empty name has none and leaves the list empty, so the duration
// that follows creates the single record.
TEST(AnimationLonghandRecords, FirstLonghandDecidesTheCount) {
    std::vector<AnimationLonghands> records;
    const ValueMap d = {{"animation-duration", "2s"}, {"animation-name", ""}};
    apply_animation_longhand(d, "animation-name", records,
                             set_animation_name);  // no pieces: nothing
    EXPECT_TRUE(records.empty());
    apply_animation_longhand(d, "animation-duration", records, set_animation_duration);
    ASSERT_EQ(records.size(), 1u);
    // The record made by the duration has the name "none". It is visible here because
    // collect_animation_specs, which drops such records, isn't involved.
    EXPECT_EQ(records[0].name, "none");
    EXPECT_EQ(records[0].duration, 2);
    EXPECT_TRUE(declaration_list(d, "transition").empty());
    // Splitting happens at top-level commas only, so "(b, c)" stays one piece. Pieces are trimmed,
    // and the empty one after the trailing comma is left out.
    EXPECT_EQ(declaration_list({{"x", " a , (b, c) ,"}}, "x"),
              (std::vector<std::string>{"a", "(b, c)"}));
}

// Tokens of the shorthand are told apart by their form, not by their position. The first time is
// the duration and the last one the delay, so "1s 2s 3s spin" gives 1 and 3 and loses the 2. A
// token that fits nothing else is the name, and a later one replaces it, as "first second" shows.
TEST(AnimationShorthand, TokensAreClassified) {
    struct Case {
        std::string_view value;
        std::vector<Expected> expected;
    };
    // Keywords are matched without regard to case here: INFINITE is the infinite count and EASE-IN
    // is stored as "ease-in". Names keep their case, so "NONE" is an ordinary name while "none"
    // leaves no record. When keywords of one kind repeat, the last counts: "paused running" ends
    // up running. A negative duration survives in an animation record, unlike in the transitions
    // below, and an empty item between commas adds no record.
    const Case cases[] = {
        {"none", {}},
        {"slide 1s none", {}},
        {"1s 2s 3s spin", {{.name = "spin", .duration = 1, .delay = 3}}},
        {"spin 500ms linear 2 alternate both paused",
         {{.name = "spin",
           .duration = 0.5,
           .count = 2,
           .timing = "linear",
           .direction = "alternate",
           .fill = "both",
           .paused = 1}}},
        {"spin 1s INFINITE", {{.name = "spin", .duration = 1, .count = kDeclarationsInf}}},
        {"Spin 1s", {{.name = "Spin", .duration = 1}}},
        {"NONE", {{.name = "NONE"}}},
        {"a 1s, , b 2s", {{.name = "a", .duration = 1}, {.name = "b", .duration = 2}}},
        {"x cubic-bezier(0.1, 0.7, 1, 0.1) 1s",
         {{.name = "x", .duration = 1, .timing = "cubic-bezier(0.1, 0.7, 1, 0.1)"}}},
        {"x -1s", {{.name = "x", .duration = -1}}},
        {"\"my anim\" 1s", {{.name = "\"my anim\"", .duration = 1}}},
        {"a  paused   running EASE-IN reverse",
         {{.name = "a", .timing = "ease-in", .direction = "reverse"}}},
        {"first second", {{.name = "second"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        TimingFunctionCache cache;
        expect_records(collect_animation_specs({{"animation", std::string(c.value)}}, cache),
                       c.expected);
    }
}

// The shorthand creates the records first and the longhand then overwrites one field in them. Its
// single item repeats over both, so 1 and 2 both become 3, while the names and the number of
// records stay as the shorthand left them.
TEST(AnimationShorthand, LonghandsApplyOverTheShorthandsRecords) {
    TimingFunctionCache cache;
    expect_records(
        collect_animation_specs({{"animation", "a 1s, b 2s"}, {"animation-duration", "3s"}}, cache),
        {{.name = "a", .duration = 3}, {.name = "b", .duration = 3}});
}

// The cases fill this by position, so {"opacity", 1, -0.5} reads as duration 1 and delay -0.5. A
// case with a timing function has to spell out the delay before it, as in {"color", 2, 0,
// "ease-in"}.
struct ExpectedTransition {
    std::string property;
    double duration;
    double delay = 0;
    std::string timing = "ease";
};

void expect_specs(const std::vector<TransitionSpec>& got,
                  const std::vector<ExpectedTransition>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].property, want[i].property);
        EXPECT_DOUBLE_EQ(got[i].duration, want[i].duration);
        EXPECT_DOUBLE_EQ(got[i].delay, want[i].delay);
        // Compares the text kept with the parsed timing function, which also shows that a default
        // reads "ease".
        EXPECT_EQ(got[i].timing_function.text, want[i].timing);
    }
}

// A transition survives only with a property other than none and a duration above zero, so
// "opacity" alone, "opacity -1s" and an unreadable "soon" yield an empty list. A negative delay is
// fine. As in the animation shorthand, the first time is the duration and the last one the delay.
TEST(TransitionDeclarations, ShorthandAndLonghands) {
    struct Case {
        const char* what;
        ValueMap declarations;
        std::vector<ExpectedTransition> expected;
    };
    // A property longhand rebuilds the list, taking the shorthand's spec at the same position as
    // its base. With "x 4s 1s linear" and "opacity, color", opacity inherits delay 1 and linear,
    // color finds no second spec and gets delay 0 and ease, and the duration longhand gives both
    // 2. Without a property longhand, a duration longhand still applies to the shorthand's specs
    // but a delay longhand doesn't. Unreadable items fall back per position: "linear, bogus" gives
    // b ease, and c wraps round to linear.
    const Case cases[] = {
        {"property and duration", {{"transition", "opacity 1s"}}, {{"opacity", 1}}},
        {"all by default", {{"transition", "1s"}}, {{"all", 1}}},
        {"none is removed", {{"transition", "none 1s"}}, {}},
        {"no duration", {{"transition", "opacity"}}, {}},
        {"later times are the delay", {{"transition", "opacity 1s 2s 3s"}}, {{"opacity", 1, 3}}},
        {"negative delay", {{"transition", "opacity 1s -0.5s"}}, {{"opacity", 1, -0.5}}},
        {"negative duration", {{"transition", "opacity -1s"}}, {}},
        {"case folded", {{"transition", "OPACITY 1S"}}, {{"opacity", 1}}},
        {"steps as one token",
         {{"transition", "transform 1s steps(4, end)"}},
         {{"transform", 1, 0, "steps(4, end)"}}},
        {"the last timing function",
         {{"transition", "opacity 1s linear step-end"}},
         {{"opacity", 1, 0, "step-end"}}},
        {"several",
         {{"transition", "opacity 1s, color 2s ease-in"}},
         {{"opacity", 1}, {"color", 2, 0, "ease-in"}}},
        {"the property longhand replaces the list",
         {{"transition", "opacity 1s, color 2s"}, {"transition-property", "width"}},
         {{"width", 1}}},
        {"one duration for two properties",
         {{"transition-property", "opacity, transform"}, {"transition-duration", "1s"}},
         {{"opacity", 1}, {"transform", 1}}},
        {"properties without durations", {{"transition-property", "opacity, transform"}}, {}},
        {"a duration alone", {{"transition-duration", "1s"}}, {}},
        {"the delay longhand needs the property longhand",
         {{"transition", "opacity 1s"}, {"transition-delay", "2s"}},
         {{"opacity", 1}}},
        {"the duration longhand over the shorthand",
         {{"transition", "opacity 1s, color 2s"}, {"transition-duration", "5s"}},
         {{"opacity", 5}, {"color", 5}}},
        {"an unreadable duration",
         {{"transition-property", "opacity"}, {"transition-duration", "soon"}},
         {}},
        {"the property longhand is lower-cased",
         {{"transition-property", "Opacity"}, {"transition-duration", "1s"}},
         {{"opacity", 1}}},
        {"longhands by position",
         {{"transition-property", "a, b, c"},
          {"transition-duration", "1s, 2s"},
          {"transition-timing-function", "linear, bogus"},
          {"transition-delay", "1s, soon, 3s"}},
         {{"a", 1, 1, "linear"}, {"b", 2, 0, "ease"}, {"c", 1, 3, "linear"}}},
        {"the shorthand's spec is the base",
         {{"transition", "x 4s 1s linear"},
          {"transition-property", "opacity, color"},
          {"transition-duration", "2s"}},
         {{"opacity", 2, 1, "linear"}, {"color", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimingFunctionCache cache;
        expect_specs(collect_transition_specs(c.declarations, cache), c.expected);
    }
}

}  // namespace
}  // namespace animations
