// The renderer lines around validator results, and the media-query
// rewrite of a validated query.
#include "helper/widget_host/served_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace helper::served {
namespace {

TEST(ServedLines, ResultsAreInsertedAsTheyStand) {
    struct Case {
        std::string got;
        std::string_view want;
    };
    const Case cases[] = {
        {listen_line(R"j(["click"])j"), R"({"type":"listen","types":["click"]})"},
        {listen_line("[]"), R"({"type":"listen","types":[]})"},
        {prevent_default_line(R"j(["wheel"])j"), R"({"type":"preventDefault","keys":["wheel"]})"},
        {ops_line(R"j([{"op":"x"}])j"), R"({"type":"ops","ops":[{"op":"x"}]})"},
        // Not JSON: still inserted without escaping.
        {ops_line(R"j(a"b)j"), R"({"type":"ops","ops":a"b})"},
        {query_line(1, R"j({"q":"rect"})j"), R"({"type":"query","qid":1,"query":{"q":"rect"}})"},
        {query_line(-2147483647 - 1, "{}"), R"({"type":"query","qid":-2147483648,"query":{}})"},
        {anim_line(1500.25, "[1]"), R"({"type":"anim","now":1500.2500000000000,"anims":[1]})"},
        {frozen_line("Widget stopped"),
         R"({"type":"frozen","reason":"Widget stopped","fatal":true})"},
        {frozen_line("say \"no\"\n"), R"({"type":"frozen","reason":"say \"no\"\n","fatal":true})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ServedLines, AnEmptyResultCountsAsTheEmptyList) {
    EXPECT_EQ(or_empty_list(""), "[]");
    EXPECT_EQ(or_empty_list("[1]"), "[1]");
}

TEST(ServedLines, MediaQueriesAreRewrittenOnlyWhenTheyHoldATextQuery) {
    std::vector<std::string> asked;
    auto rewrite = [&](std::string q) {
        asked.push_back(q);
        return "(rewritten " + q + ")";
    };
    struct Case {
        std::string_view in;
        std::string_view out;
        bool rewritten;
    };
    const Case cases[] = {
        {R"j({"q":"matchMedia","query":"(min-width: 1px)"})j",
         R"j({"q":"matchMedia","query":"(rewritten (min-width: 1px))"})j", true},
        // Only the first "query" entry is replaced; the rest stays in place.
        {R"j({"query":"a","x":1,"query":"b","k":"matchMedia"})j",
         R"j({"query":"(rewritten a)","x":1,"query":"b","k":"matchMedia"})j", true},
        // The marker with its quotes must be there.
        {R"j({"q":"matchMedia2","query":"a"})j", R"j({"q":"matchMedia2","query":"a"})j", false},
        {R"j({"q":matchMedia,"query":"a"})j", R"j({"q":matchMedia,"query":"a"})j", false},
        // A query that is not a text is sent unchanged, spaces and all.
        {R"j({ "q":"matchMedia", "query": 3 })j", R"j({ "q":"matchMedia", "query": 3 })j", false},
        // Not JSON, or more than white space after the value.
        {R"j({"q":"matchMedia","query":"a")j", R"j({"q":"matchMedia","query":"a")j", false},
        {R"j({"q":"matchMedia","query":"a"} x)j", R"j({"q":"matchMedia","query":"a"} x)j", false},
        {R"j(["matchMedia","query"])j", R"j(["matchMedia","query"])j", false},
        // White space after the value is allowed, and the text is written compactly.
        {"{\"q\": \"matchMedia\", \"query\": \"a\"}\r\n\t ",
         R"j({"q":"matchMedia","query":"(rewritten a)"})j", true},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(prepare_media_query(std::string(c.in), rewrite), c.out) << c.in;
        EXPECT_EQ(asked.size(), c.rewritten ? 1u : 0u) << c.in;
    }
}

TEST(ServedLines, AFailedRewriteLeavesAnEmptyQueryText) {
    auto failed = [](std::string) { return std::string(); };
    EXPECT_EQ(prepare_media_query(R"j({"q":"matchMedia","query":"x"})j", failed),
              R"j({"q":"matchMedia","query":""})j");
}

}  // namespace
}  // namespace helper::served
