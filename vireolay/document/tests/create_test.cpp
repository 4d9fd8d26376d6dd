/*
 * Runs Document::create_from_html with stub stages and a stub container that share one Recorder,
 * then checks what was called, in which order, and what the finished document holds. A test first
 * fills the recorder's inputs (the parse outcome, the sheets found, the root font size, the rule
 * keys), calls create(), and then reads the recorder's logs beside the returned document. The
 * stubs reach the recorder only through the context pointer, so it has to outlive the call. Its
 * logs grow with every creation, so a test that compares them across several creations must reset
 * or clear them in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/document/document.h"

namespace vireolay {

// Stands in for the media-query parser's list in these tests.
struct MediaQueryList {
    // The tokens the media stage was given, serialized again, so a test can compare what reached
    // that stage with the text the sheet declared.
    std::string text;
};

namespace {

// Stages and a container that record what creation asks of them, in order.
struct Recorder {
    // The parse the HTML stage reports.
    HtmlParse parse{nullptr, false, 0, true};
    // When set, the build stage logs its call but hands back no element, which leaves the document
    // without a root even though the parse reported one.
    bool build_refuses_root = false;
    std::vector<SheetSource> sheets_found;  // what the element set-up finds
    // Handed out by the root_font_size stage; nullopt stands for a root that declares no font
    // size.
    std::optional<CssLength> root_font_size;
    // Four specificity parts followed by the order. The sheet stage makes one rule per key for
    // each sheet it is given, author sheets too, so four keys and two sheets make eight rules.
    std::vector<std::array<int32_t, 5>> master_keys;  // rules that a master sheet yields

    std::vector<std::string> log;
    std::vector<std::string> limits;
    // The media part is "-" when no media list was passed, and "|trusted" is appended while the
    // container's trusted flag is on.
    std::vector<std::string> sheets;  // "origin|text|base|media"
    std::vector<float> media_font_sizes;
    // The last value the container was told. The sheet stage reads it, which is how a test sees
    // that a sheet was added inside the trusted stretch.
    bool trusted = false;
    int parses = 0;
    std::vector<uint32_t> generations;     // at compute_styles and finish_build
    // Bare pointers, used only to compare identity with the entries of the document's lists; the
    // lists hold the ownership.
    std::vector<const Selector*> created;  // rules added by the sheet stage, in order

    static const Recorder& of(const void* context) {
        return *static_cast<const Recorder*>(context);
    }
    // Casting const away is valid here because stages_for() stores the address of a Recorder that
    // is not const.
    static Recorder& mut(const void* context) {
        return *const_cast<Recorder*>(static_cast<const Recorder*>(context));
    }
};

// The entries are positional: a lambda moved to another place would answer a different operation.
// Both context parameters are the Recorder given as the container's self.
const DocumentContainerOps kContainerOps = {
    nullptr,
    [](void* self, std::string_view what) {
        static_cast<Recorder*>(self)->limits.emplace_back(what);
    },
    nullptr,
    [](const void*) {
        // The width is the value the tests trace: it shows up in the "media 320" log entries and
        // in doc.media, where 0 means the features were not taken over.
        MediaFeatures f;
        f.width = 320;
        f.height = 240;
        return f;
    },
    [](void* self, bool trusted) {
        auto& r = *static_cast<Recorder*>(self);
        r.trusted = trusted;
        r.log.push_back(trusted ? "trusted" : "untrusted");
    },
    nullptr,
};

// The returned stages keep a pointer to `r`, so `r` must stay in place while they are in use.
// Assigning a fresh Recorder to the same object is fine, since its address does not change.
CreationStages stages_for(Recorder& r) {
    CreationStages s;
    s.context = &r;
    s.parse_html = [](const void* c, std::string_view source) {
        Recorder& r = Recorder::mut(c);
        r.log.push_back("parse " + std::string(source));
        ++r.parses;
        // Works on a copy, so the configured outcome stays as the test set it and each parse gets
        // its own tree. The 42 lets a test recognise that tree again in doc.parse_tree.
        HtmlParse p = r.parse;
        p.tree = std::make_shared<int>(42);
        return p;
    };
    // Builds html > body and reports only html through `out`, as body already hangs below it. In
    // an empty document html becomes element 0 and body element 1, ids the tests rely on. The log
    // entry also tells whether the document was in its collecting state at that moment.
    s.build_root = [](const void* c, Document& d, const PatchOptions& o, const HtmlParse&,
                      std::vector<ElementId>& out) {
        Recorder& r = Recorder::mut(c);
        r.log.push_back(d.collecting ? "build collecting" : "build");
        if (r.build_refuses_root) return;
        const ElementId html = Document::create_element_of_kind(d, ElementKind::Generic);
        Document::set_element_name(d, *o.names, html, "html");
        const ElementId body = Document::create_element_of_kind(d, ElementKind::Body);
        Document::append_child(d, html, body);
        out.push_back(html);
    };
    s.add_stylesheet = [](const void* c, Document& d, const PatchOptions&, SheetOrigin origin,
                          std::string_view text, std::string_view base,
                          std::shared_ptr<MediaQueryList> media) {
        Recorder& r = Recorder::mut(c);
        const bool master = origin == SheetOrigin::Master;
        r.log.push_back(master ? "master sheet" : "author sheet");
        r.sheets.push_back(std::string(master ? "master|" : "author|") + std::string(text) + "|" +
                           std::string(base) + "|" + (media ? media->text : "-") +
                           (r.trusted ? "|trusted" : ""));
        StyleRuleList& list = master ? d.master_sheet : d.author_sheet;
        // The rules are added in the order of the keys, unsorted, so any sorting seen in the
        // finished document was done by creation itself.
        for (const auto& key : r.master_keys) {
            auto rule = std::make_shared<Selector>();
            rule->specificity = {key[0], key[1], key[2], key[3]};
            rule->order = static_cast<uint32_t>(key[4]);
            r.created.push_back(rule.get());
            list.push_back(rule);
        }
    };
    s.parse_media_list = [](const void* c, const PatchOptions&, std::vector<ComponentValue> tokens,
                            const MediaFeatures& features, float font_size) {
        Recorder& r = Recorder::mut(c);
        r.log.push_back("media " + std::to_string(static_cast<int>(features.width)));
        // Recorded exactly as received, so the test sees the number creation made out of the
        // root's font size.
        r.media_font_sizes.push_back(font_size);
        return std::make_shared<MediaQueryList>(
            MediaQueryList{css_parser::serialize_component_values(tokens, -1, false)});
    };
    s.root_font_size = [](const void* c, const Document&, const PatchOptions&, ElementId) {
        return Recorder::of(c).root_font_size;
    };
    // Logs the length of the list, not which list it is; without master_keys each call reads
    // "apply 0".
    s.apply_stylesheet = [](const void* c, Document&, const PatchOptions&,
                            const StyleRuleList& rules) {
        Recorder::mut(c).log.push_back("apply " + std::to_string(rules.size()));
    };
    s.init_html_tag = [](const void* c, Document& d, const PatchOptions&, ElementId root) {
        Recorder& r = Recorder::mut(c);
        r.log.push_back("init " + std::to_string(root));
        // Replaces the queue. Creation later turns these sources into author sheets and leaves the
        // queue empty.
        d.sheet_sources = r.sheets_found;
    };
    s.parse_style_attributes = [](const void* c, Document&, const PatchOptions&) {
        Recorder::mut(c).log.push_back("style attributes");
    };
    s.update_media_results = [](const void* c, Document& d, const PatchOptions&,
                                const MediaFeatures&) {
        Recorder::mut(c).log.push_back("media results");
        // One of the two stub stages that advance the generation; the recorded generations depend
        // on both.
        advance_generation(d);
        return false;
    };
    s.compute_styles = [](const void* c, Document& d, const PatchOptions&, ElementId id,
                          bool deep) {
        Recorder& r = Recorder::mut(c);
        r.log.push_back("compute " + std::to_string(id) + (deep ? " deep" : ""));
        r.generations.push_back(d.generation);
    };
    s.build_table_items = [](const void* c, Document& d, const PatchOptions&) {
        Recorder::mut(c).log.push_back("render items");
        advance_generation(d);
    };
    s.finish_build = [](const void* c, Document& d, const PatchOptions&) {
        Recorder& r = Recorder::mut(c);
        r.log.push_back("holes");
        r.generations.push_back(d.generation);
    };
    return s;
}

class CreateFromHtml : public testing::Test {
  protected:
    // The options point at the fixture's container and string table instead of locals, so those
    // pointers stay valid after this returns, for as long as the test runs.
    Document create(std::string_view html, std::string_view master) {
        DocumentContainer c{&recorder, &kContainerOps};
        container = c;
        PatchOptions options;
        options.names = names.get();
        options.container = &container;
        return Document::create_from_html(html, master, options, stages_for(recorder));
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    Recorder recorder;
    DocumentContainer container;
};

TEST_F(CreateFromHtml, RunsTheStagesInOrder) {
    recorder.sheets_found = {{"p{}", "https://x/", ""}};
    const Document doc = create("<p>", "body{}");
    // The trusted state encloses just the master sheet, whose rules are applied before the root is
    // set up. Style attributes come before the author sheet, and styles are computed only after
    // the media results. There is no "media 320" entry because the one sheet has an empty media
    // text.
    const std::vector<std::string> expected = {
        "parse <p>", "build collecting", "trusted",          "master sheet", "untrusted",
        "apply 0",   "init 0",           "style attributes", "author sheet", "media results",
        "apply 0",   "apply 0",          "compute 0 deep",   "render items", "holes"};
    EXPECT_EQ(recorder.log, expected);
    EXPECT_EQ(doc.source, "<p>");
    EXPECT_EQ(doc.master_css_text, "body{}");
    EXPECT_EQ(doc.root, 0u);
    EXPECT_EQ(doc.styled, 1);
    EXPECT_EQ(doc.collecting, 0);
    ASSERT_TRUE(doc.parse_tree);
    EXPECT_EQ(*static_cast<int*>(doc.parse_tree.get()), 42);
    EXPECT_TRUE(doc.sheet_sources.empty());
    EXPECT_EQ(doc.media.width, 320);
    EXPECT_EQ(recorder.limits, std::vector<std::string>{});
}

TEST_F(CreateFromHtml, TheRootCarriesTheRootState) {
    const Document doc = create("<p>", "");
    EXPECT_EQ(doc.elements[*doc.root].states, std::vector<StringId>{names::kRoot});
    EXPECT_TRUE(doc.elements[1].states.empty());
}

TEST_F(CreateFromHtml, GenerationAdvancesAtCreationAndInTheStyleSteps) {
    const Document doc = create("<p>", "");
    // Creation makes it 2, the media-result update 3, the render items 4.
    EXPECT_EQ(recorder.generations, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(doc.generation, 4u);
    EXPECT_NE(doc.generation, 1u);
}

TEST_F(CreateFromHtml, QuirksModeAddsTheTableRuleToTheMasterSheet) {
    constexpr std::string_view kRule =
        "\ntable { font-size: medium; font-weight: normal; font-style: normal; }\n";
    // Pins the exact length, so an edit to the whitespace of the expected text is noticed here
    // first.
    ASSERT_EQ(kRule.size(), 71u);
    recorder.parse.quirks_mode = 1;
    const Document quirks = create("<p>", "p{}");
    EXPECT_EQ(quirks.mode, 1);
    ASSERT_EQ(recorder.sheets.size(), 1u);
    EXPECT_EQ(recorder.sheets[0], "master|p{}" + std::string(kRule) + "||-|trusted");

    // Only mode 1 adds the rule; modes 0 and 2 are kept in the document but pass the master text
    // on unchanged.
    for (uint32_t mode : {0u, 2u}) {
        recorder.sheets.clear();
        recorder.parse.quirks_mode = mode;
        const Document doc = create("<!DOCTYPE html><p>", "p{}");
        EXPECT_EQ(doc.mode, mode);
        ASSERT_EQ(recorder.sheets.size(), 1u);
        EXPECT_EQ(recorder.sheets[0], "master|p{}||-|trusted");
    }
}

// Emptiness is judged on the text the caller gave, before the quirks rule is appended. Otherwise
// the rule alone would make a sheet, and the trusted state would be switched on for it.
TEST_F(CreateFromHtml, AnEmptyMasterSheetAddsNoRuleEvenInQuirksMode) {
    recorder.parse.quirks_mode = 1;
    create("<p>", "");
    EXPECT_TRUE(recorder.sheets.empty());
    EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "trusted"), 0);
}

TEST_F(CreateFromHtml, UnknownQuirksModesReadAsNoQuirks) {
    recorder.parse.quirks_mode = 7;
    EXPECT_EQ(create("<p>", "").mode, 0);
}

// Stopping early is not a failure: the container hears of the "elements" limit, the document is
// marked, and what was parsed is still built under a root.
TEST_F(CreateFromHtml, AStoppedParseIsReportedAndMarked) {
    recorder.parse.stopped = true;
    const Document doc = create("<div>", "");
    EXPECT_EQ(doc.limit_reached, 1);
    EXPECT_EQ(recorder.limits, std::vector<std::string>{"elements"});
    EXPECT_TRUE(doc.root.has_value());
}

TEST_F(CreateFromHtml, WithoutARootOnlyTheMasterSheetAndTheHolesRemain) {
    for (bool refused : {false, true}) {
        // The logs would otherwise carry over from the first round and break the comparison.
        recorder = Recorder{};
        recorder.parse.has_root = refused;  // refused by the builder, or no root parsed
        recorder.build_refuses_root = refused;
        const Document doc = create("", "a{}");
        EXPECT_FALSE(doc.root.has_value());
        EXPECT_TRUE(doc.parse_tree);
        const std::vector<std::string> expected_refused = {
            "parse ", "build collecting", "trusted", "master sheet", "untrusted", "holes"};
        std::vector<std::string> expected = expected_refused;
        // With no parsed root the builder is not called at all, so its entry, the second one,
        // drops out.
        if (!refused) expected.erase(expected.begin() + 1);
        EXPECT_EQ(recorder.log, expected) << refused;
        EXPECT_EQ(doc.media.width, 0);
    }
}

TEST_F(CreateFromHtml, SheetMediaTextsBecomeMediaListsAndEmptyOnesNone) {
    recorder.sheets_found = {{"a{}", "base1", "screen and (min-width: 10px)"},
                             {"b{}", "base2", ""},
                             {"c{}", "", "PRINT"}};
    create("<p>", "");
    const std::vector<std::string> expected = {"author|a{}|base1|screen and (min-width: 10px)",
                                               "author|b{}|base2|-", "author|c{}||PRINT"};
    EXPECT_EQ(recorder.sheets, expected);
    EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "media 320"), 2);
}

struct FontSizeCase {
    const char* declared;  // empty: none declared
    float expected;
};

// The bare number is passed on whatever its unit: 2em gives 2 and 150% gives 150. For calc(50% +
// 4px) only the length part, 4, counts, and a keyword or a missing declaration gives 0.
TEST_F(CreateFromHtml, MediaListsGetTheRootFontSizeWithoutConversion) {
    const FontSizeCase cases[] = {
        {"", 0},
        {"20px", 20},
        {"2em", 2},
        {"150%", 150},
        {"calc(10px + 5px)", 15},
        {"calc(50% + 4px)", 4},
        {"smaller", 0},
    };
    for (const FontSizeCase& c : cases) {
        recorder = Recorder{};
        recorder.sheets_found = {{"a{}", "", "screen"}};
        if (*c.declared) {
            CssLength length;
            const auto values = css_parser::parse_component_values(c.declared, css_parser::kGroup);
            // "smaller" is offered as the only keyword, so that case parses as a keyword instead
            // of failing.
            ASSERT_TRUE(css_length::parse(
                length, values[0], css_length::kLength | css_length::kPercentage, {"smaller"}))
                << c.declared;
            recorder.root_font_size = length;
        }
        create("<p>", "");
        EXPECT_EQ(recorder.media_font_sizes, std::vector<float>{c.expected}) << c.declared;
    }
}

TEST_F(CreateFromHtml, RuleListsAreSortedStablyByOrderKey) {
    // Specificity outweighs order: the second key, with order 3, sorts before the first, with
    // order 2, because its specificity is lower. The first and third keys are equal and test
    // stability.
    recorder.master_keys = {{0, 0, 1, 0, 2}, {0, 0, 0, 0, 3}, {0, 0, 1, 0, 2}, {0, 0, 0, 0, 1}};
    recorder.sheets_found = {{"x{}", "", ""}};
    const Document doc = create("<p>", "m{}");
    ASSERT_EQ(recorder.created.size(), 8u);
    for (const StyleRuleList* list : {&doc.master_sheet, &doc.author_sheet}) {
        // The master sheet is added first, so its rules are created[0] to created[3] and the
        // author sheet's are created[4] to created[7].
        const size_t first = list == &doc.master_sheet ? 0 : 4;
        const auto& made = recorder.created;
        ASSERT_EQ(list->size(), 4u);
        // Keys 1, 3, then the two equal keys in the order they were added.
        EXPECT_EQ((*list)[0].get(), made[first + 3]);
        EXPECT_EQ((*list)[1].get(), made[first + 1]);
        EXPECT_EQ((*list)[2].get(), made[first + 0]);
        EXPECT_EQ((*list)[3].get(), made[first + 2]);
    }
}

// With default stages and no container, creation still stores both texts, advances the generation
// to 2 and marks the document styled.
TEST(CreateFromHtmlWithoutStages, GivesAnEmptyStyledDocument) {
    auto names = string_id::new_table();
    PatchOptions options;
    options.names = names.get();
    const Document doc = Document::create_from_html("<p>x</p>", "p{}", options, CreationStages{});
    EXPECT_EQ(doc.source, "<p>x</p>");
    EXPECT_EQ(doc.master_css_text, "p{}");
    EXPECT_FALSE(doc.root.has_value());
    EXPECT_TRUE(doc.elements.empty());
    EXPECT_EQ(doc.styled, 1);
    EXPECT_EQ(doc.generation, 2u);
}

}  // namespace
}  // namespace vireolay
