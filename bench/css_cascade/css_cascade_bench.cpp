// The cascade on a generated widget page: offering a sheet of mixed
// selectors (classes, descendants, children, siblings, structural and
// attribute tests, generated ::before and ::after content) to every
// element, replaying the recorded rules, and style attribute texts with a
// warm and a cold declaration cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/document/build.h"

using namespace vireolay;

namespace {

// Builds one card per count, with its number in the row class, the data-id and the texts, so that
// selectors can pick out single cards. The li and p elements and the unquoted attributes also
// exercise the parser's implied end tags. Every third card, from card 0 on, has a disabled button
// for the :disabled rule to match.
std::string generate_page(uint32_t cards) {
    std::string page = "<!DOCTYPE html><html lang=en><body><div id=root>";
    for (uint32_t n = 0; n < cards; ++n) {
        const std::string id = std::to_string(n);
        page += "<div class='card row-" + id + "' data-id=c" + id + "><span class=title>Option " +
                id + "</span><p>Votes: <b>" + id +
                "</b> <a href=#>details</a></p><ul><li>one<li class=x>two<li>three</ul>"
                "<button type=button" +
                std::string(n % 3 == 0 ? " disabled" : "") + ">Vote</button></div>";
    }
    return page + "</div></body></html>";
}

// Writes two counter rules and then five rules per group. Three of the five carry the group number
// and match few or many cards depending on it; the other two are the same text in every group, so
// equal selectors compete by order alone.
std::string generate_sheet(uint32_t groups) {
    std::string css = "ul { counter-reset: item } li { counter-increment: item }\n";
    for (uint32_t n = 0; n < groups; ++n) {
        const std::string id = std::to_string(n);
        css += ".row-" + id + " .title { color: red; font-weight: bold }\n";
        // The group number is the step: 0n+1 takes only the first card, 1n+1 takes every card, and
        // 3n+1 takes cards at positions 1, 4, 7 and so on.
        css += "#root > .card:nth-child(" + id + "n+1) p b { width: " + id + "px }\n";
        css += ".card li.x ~ li:not(.x), ul li:first-child + li { margin: 1px 2px }\n";
        // This is a suffix test, so group 5 matches the data-id values c5, c15, c25 and onwards,
        // while group 15 matches c15 and c115 on a page of 200 cards.
        css += "[data-id$='" + id + "'] a:link::after { content: 'x' counter(item) }\n";
        css += "button:disabled, a:hover span { opacity: 0.5 !important }\n";
    }
    return css;
}

// Holds a page and its sorted author rules, with the sheet not yet applied to the elements. The
// options keep a bare pointer into the name table; names is declared first and so destroyed last,
// after the document and rules.
struct Fixture {
    std::shared_ptr<StringTable> names = string_id::new_table();
    PatchOptions options;
    Document document;
    StyleRuleList rules;

    Fixture(uint32_t cards, uint32_t groups) {
        // Must be set before the page is built and the sheet is added, since both calls take the
        // table from these options.
        options.names = names.get();
        CreationStages stages;
        use_html_parser(stages);
        document = Document::create_from_html(generate_page(cards), "", options, stages);
        cascade::add_stylesheet(document, options, SheetOrigin::Author, generate_sheet(groups), "",
                                nullptr);
        sort_rules(document.author_sheet);
        // Copied after the sort, so the benchmarks apply the rules in their sorted order.
        rules = document.author_sheet;
    }
};

void BM_ApplySheet(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    size_t matched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Applying the sheet records matched rules in the elements, so each iteration starts from
        // a copy of the untouched document. The copy is made with the timer paused.
        Document d = f.document;
        state.ResumeTiming();
        cascade::apply_stylesheet(d, f.options, *d.root, f.rules);
        state.PauseTiming();
        // Reset in each iteration, so the counter reports the matches of one application and not a
        // running sum.
        matched = 0;
        for (const Element& e : d.elements) matched += e.matched_rules.size();
        state.ResumeTiming();
    }
    state.counters["elements"] = static_cast<double>(f.document.elements.size());
    state.counters["rules"] = static_cast<double>(f.rules.size());
    state.counters["matched"] = static_cast<double>(matched);
}

void BM_ReplayRecordedRules(benchmark::State& state) {
    Fixture f(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    // The one untimed application records the rules that the loop then replays; without it the
    // elements would have none from this sheet.
    cascade::apply_stylesheet(f.document, f.options, *f.document.root, f.rules);
    for (auto _ : state) {
        cascade::reapply_rules(f.document, f.options, *f.document.root);
        benchmark::DoNotOptimize(&f.document.elements);
    }
}

void BM_StyleTextWarmCache(benchmark::State& state) {
    std::shared_ptr<StringTable> names = string_id::new_table();
    // The cache outlives the iterations while the store is new in each: the first iteration fills
    // the cache, and later ones can take the parsed declarations from it.
    cascade::StyleTextCache cache;
    const std::string text =
        "color: red; width: 10px; margin: 2px 4px; background: url(a.png) no-repeat; opacity: .5";
    for (auto _ : state) {
        DeclarationStore store;
        cascade::set_style_text(store, *names, cache, text, nullptr);
        benchmark::DoNotOptimize(store.declarations.size());
    }
}

// Runs the same loop as the warm case and also sets five declarations, so the difference in time
// comes mainly from parsing them anew.
void BM_StyleTextUncached(benchmark::State& state) {
    std::shared_ptr<StringTable> names = string_id::new_table();
    cascade::StyleTextCache cache;
    // Viewport units keep every declaration out of the cache.
    const std::string text = "width: 10vw; height: 5vh; margin: 2vmin 4vmax; left: 1dvw; top: 2svh";
    for (auto _ : state) {
        DeclarationStore store;
        cascade::set_style_text(store, *names, cache, text, nullptr);
        benchmark::DoNotOptimize(store.declarations.size());
    }
}

// 200 cards and 40 groups, which makes a sheet of 2 + 40 * 5 = 202 rule blocks.
BENCHMARK(BM_ApplySheet)->Args({200, 40})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayRecordedRules)->Args({200, 40})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleTextWarmCache);
BENCHMARK(BM_StyleTextUncached);

}  // namespace
