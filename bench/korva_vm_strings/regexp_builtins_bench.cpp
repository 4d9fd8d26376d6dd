// The RegExp paths as scripts use them: exec on short subjects (the match
// array, with and without named groups), match without "g", search, test (also on short
// subjects with patterns in turn), replace
// with a string and with a function, a global replace of many matches, split, and a global replace
// over a long text that holds no match of a pattern with a literal after a class, test on new long
// subjects that are not all ASCII and a replace on them, and exec walking a global pattern by
// lastIndex and called through Function.prototype.call, named reads on RegExps, and test and
// replace by a pattern of several groups, split of held subjects, and a global replace over a
// long text read only for its length or kept. Each iteration
// runs the call 1,000 times.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/script_bench.h"

namespace {

void run_script(benchmark::State& state, const char* setup, const char* body) {
    const std::string source =
        std::string("(function(){ var r = 0; for (var i = 0; i < 1000; i++) { ") + body +
        " } return r; })()";
    run_script_benchmark(state, setup, source.c_str(), 1000);
}

constexpr const char* kShort =
    "var words = ['uggc://jjj.snprobbx.pbz/ybtva.cuc', 'pyvpx', 'qvi.so_zrah', 'VC=74.125.75.1'];"
    "var url = /(((\\w+):\\/\\/)([^\\/:]*)(:(\\d+))?)?([^#?]*)(\\?([^#]*))?(#(.*))?/;"
    "var dots = /\\./g; var spaces = /\\s+/; var trim = /^\\s+|\\s+$/g;"
    "var pair = /([a-z]+)\\.([a-z]+)/; var date = /(?<y>\\d{4})-(?<m>\\d{2})-(?<d>\\d{2})/;"
    "var days = ['2024-01-15', 'x 1999-12-31 y', '0000-00-00', 'no date here 12-34'];";
constexpr const char* kLong =
    "var t = ''; for (var k = 0; k < 40; k++) t += "
    "'{\"anzr\":\"ra-HF\",\"PheeraplFlzoby\":\"\\u00a4\",\"ahzoref\":[1,2,3]},';"
    "var date = /(^|[^\\\\])\\\"\\\\\\/Qngr\\((-?[0-9]+)\\)\\\\\\/\\\"/g;";

void BM_RegExpExecCaptures(benchmark::State& state) {
    run_script(state, kShort, "r += url.exec(words[i & 3]).length;");
}
void BM_RegExpExecNamedGroups(benchmark::State& state) {
    run_script(state, kShort, "var m = date.exec(days[i & 3]); r += m ? m.groups.y.length : 0;");
}
void BM_StringMatch(benchmark::State& state) {
    run_script(state, kShort, "var m = words[i & 3].match(pair); r += m ? m.index : -1;");
}
void BM_StringSearch(benchmark::State& state) {
    run_script(state, kShort, "r += words[i & 3].search(pair);");
}
void BM_RegExpTest(benchmark::State& state) {
    run_script(state, kShort, "r += dots.test(words[i & 3]) ? 1 : 0;");
}
void BM_ReplaceWithString(benchmark::State& state) {
    run_script(state, kShort, "r += words[i & 3].replace(dots, '').length;");
}
void BM_ReplaceWithFunction(benchmark::State& state) {
    run_script(state, kShort,
               "r += words[i & 3].replace(dots, function(m) { return m + m; }).length;");
}
void BM_SplitOnRegExp(benchmark::State& state) {
    run_script(state, kShort, "r += ('  ' + words[i & 3] + ' a b  c ').split(spaces).length;");
}
void BM_ReplaceLongTextWithoutMatch(benchmark::State& state) {
    run_script(state, kLong, "r += t.replace(date, '').length;");
}

// exec walking a global pattern over a subject by lastIndex, 10 matches a
// subject, and exec called through Function.prototype.call.
void BM_ExecGlobalWalk(benchmark::State& state) {
    run_script(state,
               "var words = 'alpha beta gamma delta epsilon zeta eta theta iota kappa';"
               "var word = /([a-z])([a-z]*)/g;",
               "var m; while ((m = word.exec(words)) !== null) r += m[1].length;");
}
void BM_ExecThroughCall(benchmark::State& state) {
    run_script(state, "var exec = RegExp.prototype.exec; var pair = /([a-z]+)\\.([a-z]+)/;",
               "r += exec.call(pair, 'qvi.so_zrah').index;");
}

// Named reads on RegExps that keep their properties on their prototype:
// a method and a data property of RegExp.prototype.
void BM_RegExpNamedReads(benchmark::State& state) {
    run_script(state,
               "var exec = RegExp.prototype.exec; RegExp.prototype.tag = 1;"
               "var rs = [/a/, /b/g, /c/y, /d/i];",
               "var re = rs[i & 3]; r += (re.exec === exec ? 1 : 0) + re.tag;");
}

// A global replace with a string that finds eight matches in a short
// subject: the call-free walk sets its search up once.
void BM_ReplaceGlobalWalk(benchmark::State& state) {
    run_script(state, "var space = / /g; var line = 'a b c d e f g h i';",
               "r += line.replace(space, '_').length;");
}

// test on subjects short enough to live in their values, with four patterns
// in turn: each search sets a kept matcher up for another program.
void BM_TestShortSubjects(benchmark::State& state) {
    run_script(state,
               "var shorts = ['pyvpx', 'n=1', 'VC', 'n.o', 'caf\u00e9'];"
               "var ps = [/x$/, /\\d/, /\\./, /^[a-z]+$/];",
               "r += ps[i & 3].test(shorts[i % 5]) ? 1 : 0;");
}

// test on ASCII subjects long enough to be heap strings, with four patterns
// in turn: each search sets a kept matcher up and reads its subject's text
// in place.
void BM_TestHeapSubjects(benchmark::State& state) {
    run_script(state,
               "var subjects = ['uggc://jjj.pbz/', 'n=1&o=2&p=3', 'ybtva.cuc#gbcx', 'nopqrstuv'];"
               "var ps = [/x$/, /\\d/, /\\./, /^[a-z]+$/];",
               "r += ps[i & 3].test(subjects[(i >> 2) & 3]) ? 1 : 0;");
}

// A new long subject with a unit above 127 each time: read as 16-bit units.
void BM_TestNewMixedSubjects(benchmark::State& state) {
    const std::string setup = std::string(kLong) + "var tail = /\\d+$/;";
    run_script(state, setup.c_str(), "r += tail.test(t + i) ? 1 : 0;");
}
// The same subjects replaced by a pattern with a literal that none holds
// and whose first unit is common in them: each text is scanned once for
// the literal, and no subject is read as 16-bit units.
void BM_ReplaceNewMixedSubjects(benchmark::State& state) {
    run_script(state, kLong, "r += (t + i).replace(date, '').length;");
}

// A trim by a global pattern whose matches are empty in subjects without
// spaces at their ends: the empty text in their place leaves the subject.
void BM_ReplaceEmptyMatches(benchmark::State& state) {
    const std::string setup = std::string(kShort) + "var edges = /^\\s*|\\s*$/g;";
    run_script(state, setup.c_str(), "r += words[i & 3].replace(edges, '').length;");
}

// exec after lastIndex is written, as a caller that reuses one pattern
// does: the write takes the site's RegExp path.
void BM_ExecAfterLastIndexWrite(benchmark::State& state) {
    run_script(state, kShort, "url.lastIndex = 0; r += url.exec(words[i & 3]).length;");
}

// test and a replace with a string by a pattern of five groups: neither
// reads the captures of its match.
void BM_TestAndReplaceManyGroups(benchmark::State& state) {
    run_script(state, "var groups = /(\\w)(\\w)(\\w)(\\w)-(\\w+)/; var line = 'ab-cd abcd-ef';",
               "r += groups.test(line) ? 1 : 0; r += line.replace(groups, '').length;");
}

// split of subjects that are already strings by a pattern of one unit, as
// a caller cutting short records does: most of each call is the test that
// nothing can observe the splitter.
void BM_SplitHeldSubjects(benchmark::State& state) {
    run_script(state, kShort, "r += words[i & 3].split(dots).length;");
}

// A global replace over a text of about 3.5 KB with 128 matches, its result read
// only for its length, and the same result kept and read later.
constexpr const char* kLongAscii =
    "var u = ''; for (var k = 0; k < 64; k++) u += 'vachggrkg QBZPbageby_cynprubyqre; "
    "jvaqbj.ybpngvba ' + k + ';'; var semi = /;/g;";
void BM_ReplaceLongTextReadForLength(benchmark::State& state) {
    run_script(state, kLongAscii, "r += u.replace(semi, '').length;");
}
void BM_ReplaceLongTextKept(benchmark::State& state) {
    run_script(state, kLongAscii, "var kept = u.replace(semi, ''); r += kept.length;");
}

BENCHMARK(BM_RegExpExecCaptures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegExpExecNamedGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegExpTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TestShortSubjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TestHeapSubjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceWithString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceWithFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceGlobalWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitOnRegExp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitHeldSubjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceLongTextWithoutMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TestNewMixedSubjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceNewMixedSubjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecGlobalWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecThroughCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegExpNamedReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TestAndReplaceManyGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceEmptyMatches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecAfterLastIndexWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceLongTextReadForLength)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceLongTextKept)->Unit(benchmark::kMicrosecond);

}  // namespace
