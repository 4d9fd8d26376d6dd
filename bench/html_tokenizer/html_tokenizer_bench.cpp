// Tokenizing throughput on a large generated widget page: a head with a
// style sheet and a script, then many cards with attributes, character
// references, comments, inline markup and text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "vireolay/html_parser/tokenizer.h"

using namespace vireolay::html_parser;

namespace {

// Adds whole cards until the target is reached, so the page runs over by up to one card plus the
// closing tags. A target smaller than the head gives a page with no cards.
std::string generate_page(size_t target_bytes) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Poll &amp; "
        "results</title>\n"
        "<style>\n.card { display: flex; padding: 8px 12px; border-radius: 6px; }\n"
        ".card > .title { font-weight: 600; color: #223344; }\n</style>\n"
        "<script>\nfunction vote(id) { if (id < 3 && id >= 0) { return \"</div>\" + id; } "
        "}\n</script>\n"
        "</head>\n<body>\n";
    uint32_t n = 0;
    while (page.size() < target_bytes) {
        const std::string id = std::to_string(n++);
        // Across a card, attributes come double-quoted, single-quoted, unquoted (tabindex=0) and
        // without a value (disabled), so each form of attribute syntax is exercised.
        page += "<div class=\"card row-" + id + "\" data-vl-id=\"c" + id +
                "\" style=\"margin: 4px\" tabindex=0>\n";
        page += "  <!-- card " + id + " -->\n";
        // Mixes raw UTF-8 bytes with named and decimal character references in one text run.
        page += "  <span class='title'>Option " + id +
                " &mdash; caf\xC3\xA9 &#8364;5 &lt;best&gt;</span>\n";
        page += "  <p>Votes so far: <b>" + id +
                "</b>, see <a href=\"https://example.invalid/p?id=" + id +
                "&amp;v=2\">details</a>.<br/>\n";
        page +=
            "  Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
            "tempor.</p>\n";
        page +=
            "  <button type=button onclick=\"vote(" + id + ")\" disabled>Vote</button>\n</div>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

void BM_TokenizeLargePage(benchmark::State& state) {
    const std::string page = generate_page(static_cast<size_t>(state.range(0)));
    uint64_t tokens = 0;
    for (auto _ : state) {
        ParseErrorList errors;
        Tokenizer tokenizer(page, errors);
        HtmlToken token;
        do {
            tokenizer.next_token(token);
            if (token.kind == HtmlTokenKind::StartTag) {
                const uint32_t t = as_start_tag(token).tag;
                // Does the tree builder's part: the tokenizer must change state after these start
                // tags and before the next token is read. Otherwise the "</div>" inside the
                // script's string would come out as an end tag. The title's state still decodes
                // its &amp; but reads no tags.
                if (t == tag::kStyle) tokenizer.set_state(kStateRawtext);
                if (t == tag::kScript) tokenizer.set_state(kStateScriptData);
                if (t == tag::kTitle) tokenizer.set_state(kStateRcdata);
            }
            // Counts the Eof token too, and keeps adding over all iterations, which suits the rate
            // counter below: it divides the total by the elapsed time.
            ++tokens;
        } while (token.kind != HtmlTokenKind::Eof);
        benchmark::DoNotOptimize(errors.errors.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.counters["tokens"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

// 4 << 20 asks for at least 4,194,304 bytes of page.
BENCHMARK(BM_TokenizeLargePage)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
