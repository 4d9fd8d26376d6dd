// The metadata block of a conformance test and the runs it asks for.
#include "tools/test262/metadata.h"

#include <gtest/gtest.h>

namespace korva::test262 {
namespace {

using Strings = std::vector<std::string>;

// The indented look-alikes under description and info are plain text and must not reach includes,
// flags or negative, and the flags line after the closing mark lies outside the block. Flow and
// block lists must both give bare names, with either kind of quote removed.
TEST(TestMetadata, FlowAndBlockListsAndTheNegativeRecord) {
    const MetadataResult r = parse_metadata(R"(// Copyright
/*---
esid: sec-x
description: >
  includes: [not-a-list.js]
  flags: [raw]
info: |
  negative:
    phase: parse
includes: [propertyHelper.js, "compareArray.js"]
flags: [onlyStrict,async]
features:
  - BigInt
  - 'Symbol.iterator'
negative:
  phase: resolution
  type: SyntaxError
---*/
flags: [module]
)");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.metadata.includes, (Strings{"propertyHelper.js", "compareArray.js"}));
    EXPECT_EQ(r.metadata.flags, (Strings{"onlyStrict", "async"}));
    EXPECT_EQ(r.metadata.features, (Strings{"BigInt", "Symbol.iterator"}));
    ASSERT_TRUE(r.metadata.negative.has_value());
    EXPECT_EQ(r.metadata.negative->phase, Phase::Resolution);
    EXPECT_EQ(r.metadata.negative->type, "SyntaxError");
}

// The list closes on its second line, after which flags must be read as a fresh key. Its empty
// brackets give no entry, not one empty name.
TEST(TestMetadata, AFlowListMayContinueOnTheNextLines) {
    const MetadataResult r = parse_metadata("/*---\nfeatures: [a,\n  b, c]\nflags: []\n---*/");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.metadata.features, (Strings{"a", "b", "c"}));
    EXPECT_TRUE(r.metadata.flags.empty());
}

// With a lone carriage return as line end the source holds no newline at all, so a reader that
// split at newlines only would take everything for one line.
TEST(TestMetadata, LinesMayEndWithACarriageReturnAlone) {
    for (const char* eol : {"\r", "\r\n", "\n"}) {
        const std::string e = eol;
        const MetadataResult r = parse_metadata("// c" + e + "/*---" + e + "includes: [a.js]" + e +
                                                "flags: [noStrict]" + e + "---*/" + e);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.metadata.includes, (Strings{"a.js"}));
        EXPECT_EQ(r.metadata.flags, (Strings{"noStrict"}));
    }
}

TEST(TestMetadata, MalformedBlocksAreErrors) {
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"/*---\nflags: [raw]\n", "the metadata block has no end"},
        {"/*---\nfeatures: [a,\n b\n---*/", "the list of 'features' never closes"},
        {"/*---\nnegative:\n  phase: early\n  type: SyntaxError\n---*/",
         "unknown negative phase 'early'"},
        {"/*---\nnegative:\n  phase: parse\n---*/", "a negative record needs a phase and a type"},
        {"/*---\nnegative:\n  type: TypeError\n---*/",
         "a negative record needs a phase and a type"},
    };
    // Messages are compared whole, so rewording one in parse_metadata means changing its case
    // here.
    for (const Case& c : cases) EXPECT_EQ(parse_metadata(c.source).error, c.error) << c.source;
    // A source without a block is no error: it yields empty metadata, which run_modes turns into a
    // sloppy and a strict run.
    const MetadataResult none = parse_metadata("var x = 1;");
    EXPECT_EQ(none.error, "");
    EXPECT_TRUE(none.metadata.flags.empty() && !none.metadata.negative);
}

// Module outranks raw, and both outrank the strictness flags. raw empties the harness list,
// includes and all, even for a module. async puts doneprintHandle.js after the two standard files
// and before the test's own includes.
TEST(TestMetadata, ModesAndHarnessFilesFollowTheFlags) {
    struct Case {
        Strings flags;
        std::vector<RunMode> modes;
        Strings harness;
    } cases[] = {
        {{}, {RunMode::Sloppy, RunMode::Strict}, {"assert.js", "sta.js", "x.js"}},
        {{"generated"}, {RunMode::Sloppy, RunMode::Strict}, {"assert.js", "sta.js", "x.js"}},
        {{"onlyStrict"}, {RunMode::Strict}, {"assert.js", "sta.js", "x.js"}},
        {{"noStrict"}, {RunMode::Sloppy}, {"assert.js", "sta.js", "x.js"}},
        {{"module", "onlyStrict"}, {RunMode::Module}, {"assert.js", "sta.js", "x.js"}},
        {{"async"},
         {RunMode::Sloppy, RunMode::Strict},
         {"assert.js", "sta.js", "doneprintHandle.js", "x.js"}},
        {{"raw", "noStrict"}, {RunMode::Raw}, {}},
        {{"module", "raw"}, {RunMode::Module}, {}},
    };
    for (const Case& c : cases) {
        TestMetadata m;
        m.flags = c.flags;
        // sta.js is already a standard file, so naming it again must not load it twice: only x.js
        // is added at the end.
        m.includes = {"x.js", "sta.js"};
        EXPECT_EQ(run_modes(m), c.modes);
        EXPECT_EQ(harness_files(m), c.harness);
    }
}

// A test is a .js file whose name does not end in _FIXTURE; either condition alone is not enough.
TEST(TestMetadata, FixturesAreNotTests) {
    EXPECT_TRUE(is_test_file("language/module-code/instn-star-props.js"));
    EXPECT_FALSE(is_test_file("language/module-code/instn-star-props_FIXTURE.js"));
    EXPECT_FALSE(is_test_file("language/import/json-value.json"));
}

}  // namespace
}  // namespace korva::test262
