#include "vireolay/cascade/cascaded_value.h"

#include "vireolay/cascade/tests/fixture.h"

namespace vireolay {
namespace {

class CascadedValueTest : public testing_support::CascadeTest {
  protected:
    // The number #t gets for opacity, or "-" when no rule gives one.
    std::string opacity(std::string_view html, std::string_view master = "") {
        const Document d = create(html, master);
        cascade::MatchContext context;
        context.document = &d;
        context.names = names.get();
        const CssValue v = cascade::cascaded_value(d, context, by_id(d, "t"), id_of("opacity"));
        if (v.tag() == css_value::kNone) return "-";
        if (v.tag() == css_value::kInherit) return "inherit";
        if (v.tag() != css_value::kNumber) return "kind " + std::to_string(v.tag());
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v.as_number()));
        return buffer;
    }
};

TEST_F(CascadedValueTest, TheLastMatchingRuleWinsWithoutSpecificity) {
    struct Case {
        std::string_view master;
        std::string_view html;
        std::string_view expected;
    } cases[] = {
        {"", "<style>p { opacity: 0.5 } #t { opacity: 0.8 }</style><p id=t>", "0.8"},
        {"", "<style>#t { opacity: 0.5 } p { opacity: 0.8 }</style><p id=t>", "0.8"},
        {"",
         "<style>#t.x { opacity: 0.5 }</style><style>p { opacity: 0.8 }</style><p id=t class=x>",
         "0.8"},
        {"", "<style>p { opacity: 0.8 }</style><style>#t { opacity: 0.5 }</style><p id=t>", "0.5"},
        // Once an important declaration won, only a later important one replaces it.
        {"", "<style>p { opacity: 0.5 !important } #t { opacity: 0.8 }</style><p id=t>", "0.5"},
        {"", "<style>p { opacity: 0.5 !important } p { opacity: 0.8 !important }</style><p id=t>",
         "0.8"},
        // The master sheet comes first.
        {"#t { opacity: 0.3 }", "<style>p { opacity: 0.6 }</style><p id=t>", "0.6"},
        {"#t { opacity: 0.3 }", "<p id=t>", "0.3"},
        {"", "<style>p { opacity: 0.2 } p { opacity: inherit }</style><p id=t>", "inherit"},
        // Passed over: rules in @layer blocks, media that do not hold, rules
        // that match another element or only a generated box.
        {"", "<style>@layer a { p { opacity: 0.5 } }</style><p id=t>", "-"},
        {"", "<style>p { opacity: 0.4 } @layer a { p { opacity: 0.5 } }</style><p id=t>", "0.4"},
        {"", "<style>@media (min-width: 999999px) { p { opacity: 0.5 } }</style><p id=t>", "-"},
        {"", "<style>p { opacity: 0.4 } div { opacity: 0.5 }</style><p id=t>", "0.4"},
        {"", "<style>p::before { opacity: 0.5 }</style><p id=t>", "-"},
        {"", "<style>p { color: red }</style><p id=t>", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opacity(c.html, c.master), c.expected) << c.master << " " << c.html;
}

}  // namespace
}  // namespace vireolay
