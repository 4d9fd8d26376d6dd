// Lexing throughput on a large bundled widget script (data/widget_app.js,
// written by make_corpus.py). The driver re-reads `/` as a regular
// expression and `}` as a template continuation where a parser would.
#include "mw_paths.h"
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korva/js_parser/lexer/lexer.h"
#include "korva/js_parser/lexer/source.h"

namespace {

using namespace korva;
using namespace korva::js_parser;

// Times two passes over one script text: tokenizing it and checking that it is valid UTF-8. Each
// benchmark loads the text before its loop, so file reading stays out of the measure, and takes an
// empty text as the sign of a missing file. Tokenizing goes through lex_all, which stands in for a
// parser: it keeps the previous token's kind and a stack of open braces, and uses them to ask the
// lexer to read an ambiguous token again.
std::string load_corpus() {
    std::ifstream in(MW_SOURCE_DIR "/bench/js_lexer/data/widget_app.js", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Whether a token can end an operand, so that a following `/` divides.
bool ends_operand(Kind k) {
    switch (k) {
        case Kind::Ident:
        case Kind::This:
        case Kind::Super:
        case Kind::True:
        case Kind::False:
        case Kind::Null:
        case Kind::RParen:
        case Kind::RBrack:
        case Kind::RCurly:
        case Kind::Str:
        case Kind::RegExp:
        case Kind::NoSubstitutionTemplate:
        case Kind::TemplateTail:
        case Kind::Plus2:
        case Kind::Minus2:
            return true;
        default:
            return is_numeric_kind(k);
    }
}

// Counts the tokens, Eof excluded; a token that is read again counts once. The arena is new on
// each call, so its allocations are part of the measured time.
size_t lex_all(const std::string& text) {
    Arena arena;
    Lexer lexer(arena, text, SourceType{Language::JavaScript, ModuleKind::Module, 0, 8},
                std::nullopt);
    std::vector<bool> braces;  // true: the brace closes a template substitution
    // Starting from a kind that ends no operand makes a `/` at the very start of the text open a
    // regular expression.
    Kind previous = Kind::Semicolon;
    size_t count = 0;
    for (Token t = lexer.first_token(); t.kind != Kind::Eof; t = lexer.next_token()) {
        if ((t.kind == Kind::Slash || t.kind == Kind::SlashEq) && !ends_operand(previous))
            t = lexer.next_regex(t).token;
        if (t.kind == Kind::LCurly) braces.push_back(false);
        // In `a${ {b:1} }c` the head pushes true and the inner `{` false. The first `}` pops false
        // and stays a plain brace; the second pops true and is read again as template text.
        if (t.kind == Kind::RCurly && !braces.empty()) {
            const bool closes_template = braces.back();
            braces.pop_back();
            if (closes_template) t = lexer.next_template_substitution_tail(t);
        }
        // Must follow the re-read above: a `}` that turned into a TemplateMiddle opens another
        // substitution, while a TemplateTail opens none.
        if (t.kind == Kind::TemplateHead || t.kind == Kind::TemplateMiddle) braces.push_back(true);
        // Stores the kind after any re-read, so a `/` following a regular expression or a finished
        // template divides.
        previous = t.kind;
        ++count;
    }
    if (!lexer.errors.empty()) std::abort();  // the corpus lexes cleanly
    return count;
}

void BM_LexWidgetBundle(benchmark::State& state) {
    const std::string text = load_corpus();
    if (text.empty()) {
        state.SkipWithError("bench/js_lexer/data/widget_app.js is missing");
        return;
    }
    size_t tokens = 0;
    for (auto _ : state) {
        tokens = lex_all(text);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // The total megabytes of all iterations; kIsRate divides them by the elapsed time, giving
    // MB/s.
    state.counters["MB"] = benchmark::Counter(
        static_cast<double>(text.size()) / 1e6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_LexWidgetBundle)->Unit(benchmark::kMillisecond);

// The UTF-8 check every parse makes of its whole source text first.
void BM_Utf8CheckOfWidgetBundle(benchmark::State& state) {
    const std::string text = load_corpus();
    if (text.empty()) {
        state.SkipWithError("bench/js_lexer/data/widget_app.js is missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(is_valid_utf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8CheckOfWidgetBundle)->Unit(benchmark::kMillisecond);

}  // namespace
