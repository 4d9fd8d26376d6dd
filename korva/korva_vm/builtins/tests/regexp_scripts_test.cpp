// RegExp objects as scripts use them: creation and its errors, literals,
// the exec driver (lastIndex, sticky and global, named groups, the step
// budget and the host's interrupt), exec, test, compile, the flag getters,
// flags, source, toString, RegExp.escape, and the well-known-symbol methods
// (match, matchAll with its iterator, replace, search, split) on their
// fast and generic paths.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// Evaluates scripts that exercise RegExp and compares the text of each result, or of the error it
// throws, with the expected text. Most tests hand a table to `expect_cases`, which puts this
// helper in front of every row and evaluates the rows one after another in the test's single
// realm, so rows that change a shared prototype put it back. Other tests set the agent up first,
// with a collection at each safepoint, an interrupt hook or a second realm, and the last one calls
// the pattern runner directly. `show` joins a match array with commas and writes u for an
// unmatched group: /(a)|(b)/ on 'b' gives "b,u,b".
constexpr std::string_view kShow =
    "var show = function(a) { if (a === null) return 'null'; var s = '';"
    " for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (a[i] === undefined ? 'u' : a[i]); "
    "return s; };\n";

// gtest creates a new fixture for each TEST_F, so a change made by one test cannot reach another.
// Within a test the agent and realm are shared: globals declared by one row are still there in the
// next.
struct RegExpScripts : ScriptFixture {
    // Rows run in table order, and a failing row is reported without stopping the others. An
    // uncaught error comes back from `eval` as "throws Name: message", so success and failure are
    // compared in the same way.
    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            // The helper is declared with `var`, so defining it again in front of each row is
            // legal, and a row that overwrote `show` would not affect the next. A var statement
            // has no completion value, so the result is still that of the row's last expression.
            const std::string source = std::string(kShow) + std::string(c.source);
            // The message carries the row alone, without the helper text, so the failing script
            // can be read at once.
            EXPECT_EQ(eval(source), c.expected) << c.source;
        }
    }
};

// Covers what the constructor accepts as a pattern, when it hands back its argument instead of a
// new object, and the error texts for bad flags and bad patterns.
TEST_F(RegExpScripts, ConstructorCopiesAndChecks) {
    // RegExp(r) returns r itself just when called without `new`, without flags and with
    // r.constructor still RegExp; passing 'g' or using `new` makes a copy. An object with a truthy
    // Symbol.match is treated like a RegExp: its `source` 'x+' and `flags` 'y' are read, giving
    // "x+y". Flags passed explicitly replace the copied ones, so /ab/g with 'i' has the flags "i"
    // and not "gi". The Reflect.construct row checks that the prototype comes from the new target
    // while the object still works as a RegExp.
    expect_cases({
        {"var r = new RegExp('ab', 'gi'); r.source + '|' + r.flags + '|' + r.lastIndex", "ab|gi|0"},
        {"var r = new RegExp(/ab/g); r.source + '|' + r.flags", "ab|g"},
        {"var r = new RegExp(/ab/g, 'i'); r.source + '|' + r.flags", "ab|i"},
        {"var r = /a/; RegExp(r) === r", "true"},
        {"var r = /a/; RegExp(r, 'g') !== r && RegExp(r, 'g').global", "true"},
        {"var r = /a/; new RegExp(r) !== r", "true"},
        {"new RegExp().source + '|' + new RegExp(undefined).source", "(?:)|(?:)"},
        {"var o = {source: 'x+', flags: 'y'}; o[Symbol.match] = true; var r = new RegExp(o); "
         "r.source + r.flags",
         "x+y"},
        {"new RegExp('a', 'gg')",
         "throws SyntaxError: Invalid regular expression: Duplicated flag: `g` found"},
        {"new RegExp('a', 'uv')",
         "throws SyntaxError: Invalid regular expression: Invalid unicode flags combination `u` "
         "and `v`"},
        {"new RegExp('a', 'x')",
         "throws SyntaxError: Invalid regular expression: Unknown flag: `x` found"},
        {"new RegExp('(')",
         "throws SyntaxError: Invalid regular expression: Unterminated capturing group"},
        {"new RegExp(Symbol())", "throws TypeError: Cannot turn Symbol into string"},
        {"var F = function() {}; F.prototype = Object.create(RegExp.prototype);"
         "var r = Reflect.construct(RegExp, ['a'], F); Object.getPrototypeOf(r) === F.prototype && "
         "r.test('a')",
         "true"},
        {"typeof /a/ + (Object.getPrototypeOf(/a/) === RegExp.prototype)", "objecttrue"},
    });
}

// Deep nesting is refused before the pattern is parsed, with a text of its
// own; an escaped parenthesis does not count.
TEST_F(RegExpScripts, NestingDepthIsLimited) {
    // The limit lies between 256 and 257 open groups, capturing or not, and both sides are tested
    // so that a shift by one is caught. Opening brackets count as well: 257 of them are refused,
    // although without the v flag the inner ones are plain members of a single class. The refusal
    // is a SyntaxError without the usual "Invalid regular expression" prefix.
    expect_cases({
        {"new RegExp('('.repeat(256) + ')'.repeat(256)).test('')", "true"},
        {"new RegExp('(?:'.repeat(256) + 'a' + ')'.repeat(256)).test('a')", "true"},
        {"new RegExp('('.repeat(257) + ')'.repeat(257))",
         "throws SyntaxError: regular expression is nested too deeply"},
        {"new RegExp('['.repeat(257) + ']')",
         "throws SyntaxError: regular expression is nested too deeply"},
        {"new RegExp('\\\\(\\\\(').test('((')", "true"},
    });
}

// Each evaluation of a literal creates a new object, even when the same source position runs
// again, so state such as lastIndex is not shared between results.
TEST_F(RegExpScripts, LiteralsGiveFreshObjects) {
    // x.lastIndex = 3 must leave y at 0 although both come from the same literal in `f`. The flags
    // are reported in a fixed order, so gimsuyd reads back as dgimsuy. The v flag sets unicodeSets
    // and leaves `unicode` false; code that wants to know whether matching goes by code point has
    // to look at both.
    expect_cases({
        {"var f = function() { return /a/g; }; var x = f(), y = f(); x.lastIndex = 3;"
         "(x !== y) + ':' + y.lastIndex",
         "true:0"},
        {"var n = 0; for (var i = 0; i < 5; i++) if (/b+/.test('abbc')) n++; n", "5"},
        {"var r = /a/gimsuyd; r.flags", "dgimsuy"},
        {"/x/v.unicodeSets + ':' + /x/v.unicode", "true:false"},
    });
}

// The rules for lastIndex differ by flag: sticky and global RegExps start from it and write it
// back, others convert it but otherwise ignore it.
TEST_F(RegExpScripts, ExecDriverLastIndex) {
    // Sticky /a/ at 1 on 'ba' matches there and stores 2; on 'bb' it fails and stores 0. A start
    // past the end (9 on three units) fails at once and also stores 0. Without g or y the value is
    // still converted, so valueOf runs once, but it stays 5 after a match at 1. In unicode mode a
    // start inside a surrogate pair steps back: index 0 with two units, against index 1 with one
    // unit without u. A read-only lastIndex therefore throws for /a/g and not for /a/.
    expect_cases({
        {"var r = /a/y; r.lastIndex = 1; var m = r.exec('ba'); m.index + ':' + r.lastIndex", "1:2"},
        {"var r = /a/y; r.lastIndex = 1; show(r.exec('bb')) + ':' + r.lastIndex", "null:0"},
        {"var r = /a/; r.lastIndex = 5; r.exec('xa').index + ':' + r.lastIndex", "1:5"},
        {"var n = 0; var r = /a/; r.lastIndex = {valueOf() { n++; return 1; }}; r.exec('a'); n",
         "1"},
        {"var r = /a/g; r.lastIndex = 9; show(r.exec('aaa')) + ':' + r.lastIndex", "null:0"},
        {"var r = /a/g; var s = ''; var m; while ((m = r.exec('aXaa'))) s += m.index; s + ':' + "
         "r.lastIndex",
         "023:0"},
        {"var r = /./gu; r.lastIndex = 1; var m = r.exec('\\ud83d\\ude00'); m.index + ':' + "
         "m[0].length",
         "0:2"},
        {"var r = /./g; r.lastIndex = 1; var m = r.exec('\\ud83d\\ude00'); m.index + ':' + "
         "m[0].length",
         "1:1"},
        {"var r = /a/g; Object.defineProperty(r, 'lastIndex', {writable: false}); r.exec('a')",
         "throws TypeError: Could not set property 'lastIndex'."},
        {"var r = /a/; Object.defineProperty(r, 'lastIndex', {writable: false}); r.exec('a')[0]",
         "a"},
    });
}

// Subjects that are not ASCII: the pattern's literal is looked for in their
// text before their units are made; without it nothing matches, a sticky
// run still makes its one attempt, and the units made for one search serve
// the next (expected values from node).
TEST_F(RegExpScripts, SubjectsNotAsciiAndThePatternsLiteral) {
    expect_cases({
        {"var j = '{\"anzr\":\"ra-HF\",\"k\":\"\\u2030\"},'.repeat(8);"
         " j.replace(/\"\\/Qngr\\(/g, 'X') === j",
         "true"},
        {"var j = '{\"anzr\":\"ra-HF\",\"k\":\"\\u2030\"},'.repeat(8) + '\"\\\\/Qngr(';"
         " j.replace(/\"\\\\\\/Qngr\\(/g, 'X').slice(-3)",
         "},X"},
        {"var r = /(x)yz/g; r.lastIndex = 2; show(r.exec('\\u00e9abcxy')) + ':' + r.lastIndex",
         "null:0"},
        {"var y = /abc/y; y.lastIndex = 1; y.exec('\\u00e9abc')[0] + ':' + y.lastIndex", "abc:4"},
        {"var y = /abc/y; show(y.exec('\\u00e9abc')) + ':' + y.lastIndex", "null:0"},
        {"/.{3}abc/.exec('\\u00e9\\u00e9\\u00e9abc')[0] + '|' + "
         "show(/.{3}abc/.exec('abc\\u00e9\\u00e9'))",
         "\u00e9\u00e9\u00e9abc|null"},
        {"var g = /b/g; var s = '\\u00e9ab\\u00e9b' + 'x'.repeat(10);"
         " g.exec(s).index + ',' + g.exec(s).index + ',' + show(g.exec(s))",
         "2,4,null"},
        {"/q/.test('\\u00e9'.repeat(20)) + ',' + /q/.test('\\u00e9'.repeat(20) + 'q')",
         "false,true"},
    });
}

// Covers the array that exec returns: its elements, the three named properties and their order,
// the groups object, and captures taken from subjects of several lengths and encodings.
TEST_F(RegExpScripts, MatchArrays) {
    // With a group name used in two alternatives, groups.a is the value of the alternative that
    // took part, and the name is listed once. A group set on an abandoned path must be cleared: on
    // 'ac' the first alternative captures a, fails at b, and the result is "ac,u". The loop over
    // 40 execs alternates index 2 for even i and index 1 for odd i, so the sum is 20*2 + 20*1 =
    // 60. After delete and push, the array must behave like any other: length 2, and keys in
    // creation order behind the elements.
    expect_cases({
        {"var m = /(a)|(b)/.exec('b'); show(m) + ':' + m.index + ':' + m.input + ':' + m.groups",
         "b,u,b:0:b:undefined"},
        {"var m = /(?<a>x)|(?<a>y)/.exec('y'); m.groups.a", "y"},
        {"var m = /(?<a>x)|(?<a>y)/.exec('x'); m.groups.a", "x"},
        {"var m = /(?<a>x)|(?<a>y)/.exec('y'); Object.keys(m.groups).join()", "a"},
        {"var m = /(?<y>\\d{4})-(?<m>\\d\\d)/.exec('on 2024-05'); m.groups.y + m.groups.m + ':' + "
         "m.index",
         "202405:3"},
        {"Object.getPrototypeOf(/(?<a>.)/.exec('q').groups)", "null"},
        {"var m = /(?<a>x)?y/.exec('y'); ('a' in m.groups) + ':' + m.groups.a", "true:undefined"},
        {"var m = /b/d.exec('ab'); 'indices' in m", "false"},
        {"Object.keys(/(.)/.exec('ab')).join()", "0,1,index,input,groups"},
        {"var m = /é(.)/.exec('aéz'); m[1] + m.index", "z1"},
        {"var r = /\\u00e9/g; var s = 'éé'; r.exec(s); r.exec(s).index + ':' + r.lastIndex", "1:2"},
        // The three properties are plain own data properties, whatever the
        // prototype holds under their names, and the array stays ordinary.
        {"var m = /a/.exec('a'); ['index', 'input', 'groups'].map(function(k) {"
         " var d = Object.getOwnPropertyDescriptor(m, k); return k + d.writable + d.enumerable + "
         "d.configurable;"
         " }).join()",
         "indextruetruetrue,inputtruetruetrue,groupstruetruetrue"},
        {"Object.defineProperty(Array.prototype, 'index', {set(v) { throw 1; }, configurable: "
         "true});"
         " var m = /b/.exec('ab'); delete Array.prototype.index; m.index + ':' + "
         "m.hasOwnProperty('index')",
         "1:true"},
        {"var m = /a/.exec('xa'); m.index = 7; delete m.input; m.extra = 1; m.push('z');"
         " Object.keys(m).join() + ':' + m.index + ':' + m.length + ':' + Array.isArray(m)",
         "0,1,index,groups,extra:7:2:true"},
        {"var m = /(?<a>x)(y)/.exec('xy'); Object.keys(m).join() + ':' + m.groups.a + m[2]",
         "0,1,2,index,input,groups:xy"},
        // The captures come from the run that matched: a group of an
        // earlier exec, of an earlier match of a walk or of a path the
        // matcher gave up is never seen.
        {"var r = /(a)|(b)/; var p = show(r.exec('a')); p + '|' + show(r.exec('b')) + '|' +"
         " show(/(x)|(y)/.exec('y'))",
         "a,a,u|b,u,b|y,u,y"},
        {"var g = /(a)|(b)/g; var s = 'ab'; show(g.exec(s)) + '|' + show(g.exec(s)) + '|' + "
         "g.lastIndex",
         "a,a,u|b,u,b|2"},
        {"show(/(?:(a)b|ac)/.exec('ac'))", "ac,u"},
        {"var r = /(a)|b/; r.exec('a'); r.exec('x'); show(r.exec('b'))", "b,u"},
        {"var m = /(?<x>a)?(?<y>b)c/.exec('bc'); Object.keys(m.groups).join() + ':' + m.groups.x +"
         " ':' + m.groups.y",
         "x,y:undefined:b"},
        {"var s = 0; for (var i = 0; i < 40; i++) { var m = (i & 1 ? /b(c)/ : "
         "/(a)?c/).exec('abc'); s += m.index; } s",
         "60"},
        // Arrays of seven and of nine captures (elements gathered in place
        // and in a vector), and eight with the last unmatched.
        {"String(/(a)(b)(c)(d)(e)(f)(g)(h)(i)/.exec('zabcdefghi')) + ';' + "
         "String(/(a)(b)(c)(d)(e)(f)(g)/.exec('abcdefg')) + ';' + "
         "/(a)(b)(c)(d)(e)(f)(g)(x)?/.exec('abcdefg').length",
         "abcdefghi,a,b,c,d,e,f,g,h,i;abcdefg,a,b,c,d,e,f,g;9"},
        // Pieces of a long subject: the whole of it, empty, short and long
        // captures, one unmatched, on ASCII text and on text that is not.
        {"var s = 'abcdefghijklmnopqrstuvwxyz'; var m = /^(a)(b*?)(b.{9})(x)?.*$/.exec(s);"
         " [m[0] === s, m[1], m[2] === '', m[3], m[4] === undefined, m[0].length].join()",
         "true,a,true,bcdefghijk,true,26"},
        {"var m = /q(r.{8})(s)/.exec('ppppppppqrtuvwxyzas'); m[1] + ':' + m[2] + ':' + m.index",
         "rtuvwxyza:s:8"},
        {"var m = /(\u00e9.{8})(z)/.exec('xxxxx\u00e9abcdefghz'); m[1] + ':' + m[2] + ':' + "
         "m.index",
         "\u00e9abcdefgh:z:5"},
        // A subject held as a slice of a longer concatenation, and many new
        // long pieces of one subject in a row.
        {"var s = 'x'.repeat(300) + 'abcdefghij-klmnopqrst' + String(Math.PI);"
         " var m = /(\\w{10})-(\\w{10})3/.exec(s); [m.index, m[1], m[2], m[0].length].join()",
         "300,abcdefghij,klmnopqrst,22"},
        {"var w = []; for (var i = 0; i < 12; i++) w.push('piece' + (1000 + i * 37) + 'q');"
         " var m = new RegExp(w.map(function() { return '(\\\\w+)'; }).join(' ')).exec(w.join(' "
         "'));"
         " m.slice(1).join() === w.join() && m[0] === w.join(' ')",
         "true"},
    });
}

// A match array takes the Array.prototype of the realm whose exec made it,
// whichever realm made the one before it; its properties are the same.
TEST_F(RegExpScripts, MatchArraysTakeTheArrayPrototypeOfTheirRealm) {
    // The second realm lives in the same agent, so objects can pass between the two and whatever
    // the agent keeps about match arrays is exercised by both.
    const uint32_t other = create_realm(agent);
    // Makes the second realm's global object reachable as `other` in the scripts. The call can
    // fail like a script operation, so its result is checked before rows that depend on it run.
    ASSERT_TRUE(create_data_property_or_throw(agent, realm_record(agent, realm).global_object,
                                              intrinsic_key(agent, "other"),
                                              realm_record(agent, other).global_object)
                    .has_value());
    // The loop switches between the realms on each turn, so anything remembered from the previous
    // match array would be of the wrong realm. Odd turns run other's exec on /(b)/ with index 1,
    // even turns main's on /(a)/ with index 0. The RegExp in the odd turns comes from main: the
    // realm of exec decides, not the realm of the pattern. In the second row the literal sits
    // inside a function of the other realm, so both its RegExp and its exec belong there.
    expect_cases({
        {"var exec = other.RegExp.prototype.exec; var seen = [];"
         " for (var i = 0; i < 4; i++) {"
         "  var m = i & 1 ? exec.call(/(b)/, 'ab') : /(a)/.exec('ab');"
         "  seen.push((Object.getPrototypeOf(m) === (i & 1 ? other : this).Array.prototype) + '/' +"
         "   Object.keys(m).join('.') + '/' + m.index); }"
         " seen.join()",
         "true/0.1.index.input.groups/0,true/0.1.index.input.groups/1,"
         "true/0.1.index.input.groups/0,true/0.1.index.input.groups/1"},
        {"var m = other.Function('return /(?<x>c)/.exec(\"abc\")')(); (m instanceof other.Array)"
         " + ':' + (m instanceof Array) + ':' + Array.isArray(m) + ':' + m.groups.x + m.index +"
         " ':' + (Object.getPrototypeOf(/c/.exec('c')) === Array.prototype)",
         "true:false:true:c2:true"},
    });
}

// The matcher is kept between executions and reset for each: no group,
// loop count or stack is carried from one execution to the next, nor across
// compile().
TEST_F(RegExpScripts, KeptMatcherStartsEachExecutionClean) {
    // Most rows run twice and choose the second subject so that another group takes part; a
    // leftover would replace a u. In /(?:a(b)?){2}c/ on 'abac' the second turn of the loop clears
    // the b of the first, so the group ends as u within a single run too. The budget row stops a
    // run halfway and then expects /(x)(y)?/ to give "x,x,u". The row with 10000 loop turns leaves
    // a large stack behind before a tiny pattern runs. In the replacer row an exec runs between
    // two matches of the outer replace, and both must keep their own captures.
    expect_cases({
        {"var r = /(a)|(b)/; show(r.exec('b')) + ';' + show(r.exec('a'))", "b,u,b;a,a,u"},
        {"var r = /(a)|(b)/; r.test('b'); show(r.exec('a'))", "a,a,u"},
        {"var r = /(?:a(b)?){2}c/; show(r.exec('abac')) + ';' + show(r.exec('xaac'))",
         "abac,u;aac,u"},
        {"var e; try { /(a)(b)?(a+)+c/.exec('ab' + 'a'.repeat(40) + 'bc'); } catch (x) { e = "
         "x.name; }"
         " e + ':' + show(/(x)(y)?/.exec('x'))",
         "RangeError:x,x,u"},
        {"var r = /a(b)/; r.exec('ab'); r.compile('(c)(d)?'); show(r.exec('c')) + ';' + "
         "show(/(?=(a+))a*b\\1/.exec('aaabaaa'))",
         "c,c,u;aaabaaa,aaa"},
        {"show(/(?:(a)|b)*c/.exec('ba'.repeat(5000) + 'c').slice(1)) + ':' + "
         "show(/(q)?z/.exec('z'))",
         "a:z,u"},
        {"'a1b2'.replace(/(\\w)(\\d)/g, function(m, w, d) { return /(x)|(\\d)/.exec(d)[2] + w; })",
         "1a2b"},
        // test and replace read only where a match lies and leave its
        // captures in the matcher, unread.
        {"var r = /(a)|(b)/g; r.test('a'); r.lastIndex + ':' + show(r.exec('xb'))", "1:b,u,b"},
        {"var r = /(a)|(b)/; 'xa'.replace(r, '-') + ':' + show(r.exec('b'))", "x-:b,u,b"},
        {"var r = /(a)|(b)/g; 'aab'.replace(r, '-') + r.lastIndex + ':' + show(r.exec('b'))",
         "---0:b,u,b"},
        {"var r = /(a)b/y; var out = [r.test('abab'), r.lastIndex, r.test('abab'), r.lastIndex,"
         " r.test('abab'), r.lastIndex]; out.join() + ':' + show(r.exec('ab'))",
         "true,2,true,4,false,0:ab,a"},
    });
}

// A run stopped by the step budget is an error, not a failed match: it throws a RangeError and the
// reset of lastIndex that follows a failure does not happen.
TEST_F(RegExpScripts, BudgetFailuresLeaveLastIndex) {
    // The subject is 40 times a, then "cb". The b at the end is needed so that the literal search
    // finds it and a run really starts; the c keeps it from following the a's, so the nested
    // quantifiers try a huge number of ways to divide them. With r.lastIndex = 2 the value is
    // still 2 after the error, where a plain miss would have stored 0.
    expect_cases({
        {"/(a+)+b/.exec('a'.repeat(40) + 'cb')",
         "throws RangeError: regular expression is too complex to match"},
        {"var r = /(a+)+b/g; r.lastIndex = 2; try { r.exec('a'.repeat(40) + 'cb'); } catch (e) {} "
         "r.lastIndex",
         "2"},
        {"var r = /(a+)+b/; try { r.test('a'.repeat(40) + 'cb'); 'no' } catch (e) { e instanceof "
         "RangeError }",
         "true"},
    });
}

// A pattern whose literal text is missing from the subject fails without a
// run, however hard each run would be.
TEST_F(RegExpScripts, MissingLiteralFailsWithoutARun) {
    // The pattern is the one from the budget test, but without a b in the subject. The answer is
    // now null, an unchanged string or a single piece instead of the RangeError, which shows that
    // no run was attempted. In the last row the literal differs from the subject's last character
    // by one code unit, so the search has to compare whole characters.
    expect_cases({
        {"/(a+)+b/.exec('a'.repeat(40))", "null"},
        {"'a'.repeat(40).replace(/(a+)+b/g, 'x') === 'a'.repeat(40)", "true"},
        {"'a'.repeat(40).split(/(a+)+b/).length", "1"},
        {"/(a+)+\\u00e9/.test('a'.repeat(40) + '\\u00e8')", "false"},
    });
}

// Answers yes the first time it is asked, so a match stops at the first point where it polls the
// host. The argument is part of the hook's signature and is not needed here.
bool always_interrupt(void*) {
    return true;
}

// An interrupt ends a match that would otherwise go on until its budget ran out, and the agent
// remembers why it stopped.
TEST_F(RegExpScripts, HostInterruptStopsAMatch) {
    // Set just before the evaluation: while it is installed, any code of the agent that polls the
    // host is told to stop.
    agent.host_hooks.interrupt_requested = always_interrupt;
    // The subject again contains the literal b, because without it the pattern would be rejected
    // before a run begins. The error differs from the budget's: a plain Error with the termination
    // text instead of a RangeError.
    EXPECT_EQ(eval("/(a+)+b/.test('a'.repeat(40) + 'cb')"),
              "throws Error: Script terminated: interrupted");
    // The state outlives the evaluation, which is why it can be read here and why it has to be
    // cleared below.
    EXPECT_EQ(agent.termination_state, kTerminationInterrupted);
    // The hook goes first and the recorded state second, so that nothing can set the state again
    // after it has been cleared.
    agent.host_hooks.interrupt_requested = nullptr;
    reset_termination(agent);
}

// The fast paths of match and replace run the pattern themselves and must
// map a stopped run to the same errors as exec.
TEST_F(RegExpScripts, HostInterruptStopsTheFastPaths) {
    // One source per route that drives the pattern itself: a global match, a global replace with a
    // string, a split, and a replace with a function. Each subject ends in "cb" so that the run
    // starts and keeps backtracking.
    for (std::string_view source :
         {"('a'.repeat(40) + 'cb').match(/(a+)+b/g)",
          "('a'.repeat(40) + 'cb').replace(/(a+)+b/g, 'x')",
          "('a'.repeat(40) + 'cb').split(/(a+)+b/)",
          "('a'.repeat(40) + 'cb').replace(/(a+)+b/, function() { return 'x'; })"}) {
        // Installed anew in each turn because the end of the previous turn removed it.
        agent.host_hooks.interrupt_requested = always_interrupt;
        // The source is part of the message because four scripts share this one check.
        EXPECT_EQ(eval(source), "throws Error: Script terminated: interrupted") << source;
        agent.host_hooks.interrupt_requested = nullptr;
        // Without this the next source would start in an agent still marked as terminated, and its
        // result would say nothing about its own path.
        reset_termination(agent);
    }
}

// replace's fast path reads the regexp and the subject once for its search
// and, with a text that has no "$", for its output: long subjects made at
// run time, garbage before the call and a replacer that makes garbage, with
// a collection at every safepoint (expected values from node).
TEST_F(RegExpScripts, ReplaceFastPathAcrossCollections) {
    // Switched on before the first row, so building the subjects is already interrupted by
    // collections and the strings may have moved by the time replace reads them.
    collect_at_every_safepoint();
    expect_cases({
        {"var s = ''; for (var i = 0; i < 30; i++) s += 'ab' + i + ';'; var junk = [];"
         " for (var i = 0; i < 40; i++) junk.push({i: i}); junk = null;"
         " var r = s.replace(/b(\\d)/g, 'X'); r.length + ':' + r.slice(0, 24) + ':' + r.slice(-12)",
         "110:aX;aX;aX;aX;aX;aX;aX;aX;:aX7;aX8;aX9;"},
        {"var s = 'caf\\u00e9 '.repeat(20) + 'end'; var r = s.replace(/\\u00e9/g, 'e');"
         " r.length + ':' + r.slice(0, 15) + ':' + r.slice(-8)",
         "103:cafe cafe cafe :cafe end"},
        {"var s = 'x'.repeat(70) + 'yz'; s.replace(/x*/g, '-').length + ':' +"
         " s.replace(/x/, '').length",
         "6:71"},
        {"var keep = []; for (var i = 0; i < 30; i++) keep.push('kept string ' + i + ' "
         "'.repeat(i));"
         " var s = 'k1 k2 k3 '.repeat(10); var n = 0; var r = s.replace(/k(\\d)/g, function(m, d) {"
         " keep = null; var t = []; for (var j = 0; j < 20; j++) t.push({j: j}); n++;"
         " return '[' + d + m.length + ']'; }); n + ':' + r.slice(0, 20) + ':' + r.length",
         "30:[12] [22] [32] [12] :150"},
        {"var s = 'one two three '.repeat(8); var r = s.replace(/(\\w+) (\\w+)/g, '$2<$1>$&');"
         " r.slice(0, 30) + ':' + r.length",
         "two<one>one two one<three>thre:224"},
        {"var s = '\\ud83d\\ude00a'.repeat(12); s.replace(/a/g, 'bb').length + ':' +"
         " s.replace(/(?:)/gu, '.').length",
         "48:61"},
    });
}

// exec insists on a real RegExp, while test accepts any object: it calls the object's own exec if
// there is one and needs a RegExp just when it falls back to the builtin.
TEST_F(RegExpScripts, ExecAndTestReceivers) {
    // A missing argument is converted like any other, so /undefined/.exec() matches the text
    // "undefined". A custom exec must return an object or null: 1 is a TypeError, {} counts as a
    // match and null as none. The subject is turned into a string before a custom exec sees it,
    // which is why test(5) hands over "5". The messages for a non-object receiver differ between
    // exec and test, so the rows pin both texts.
    expect_cases({
        {"RegExp.prototype.exec.call({}, 'a')", "throws TypeError: Expected this to be RegExp"},
        {"RegExp.prototype.exec.call(1, 'a')", "throws TypeError: 1 is not an object"},
        {"/a/.exec() + ':' + /undefined/.test()", "null:true"},
        {"/undefined/.exec()[0]", "undefined"},
        {"/b/.test('abc') + ':' + /d/.test('abc')", "true:false"},
        {"var r = /a/g; r.test('aa'); r.lastIndex", "1"},
        {"RegExp.prototype.test.call({exec() { return 1; }}, 'a')",
         "throws TypeError: 'exec' function result was not object or null"},
        {"RegExp.prototype.test.call({}, 'a')", "throws TypeError: Expected this to be RegExp"},
        {"RegExp.prototype.test.call(1, 'a')", "throws TypeError: not an object"},
        {"RegExp.prototype.test.call({exec() { return {}; }}, 'a')", "true"},
        {"var r = /a/; r.exec = function() { return null; }; r.test('a')", "false"},
        {"var seen; var r = /a/; r.exec = function(s) { seen = s; return null; }; r.test(5); "
         "typeof seen + seen",
         "string5"},
    });
}

// The single-flag getters read the RegExp itself, whereas `flags` is generic and builds its text
// from the properties of whatever object it is called on.
TEST_F(RegExpScripts, FlagGetters) {
    // On {global: true, sticky: 1} the flags getter gives "gy": values count by truthiness. The
    // Proxy row fixes the order in which the properties are read, which a script can observe.
    // RegExp.prototype is not a RegExp, yet its getters return undefined there, while a plain
    // object throws. The last row shows both sides at once: an own `global` of true makes `flags`
    // say g, and the intrinsic getter still reports false from the pattern.
    expect_cases({
        {"var r = /a/dgimsuy; [r.hasIndices, r.global, r.ignoreCase, r.multiline, r.dotAll, "
         "r.unicode, r.sticky,"
         " r.unicodeSets].join()",
         "true,true,true,true,true,true,true,false"},
        {"var r = /a/; [r.hasIndices, r.global, r.ignoreCase, r.multiline, r.dotAll, r.unicode, "
         "r.sticky].join()",
         "false,false,false,false,false,false,false"},
        {"RegExp.prototype.global + ':' + RegExp.prototype.sticky", "undefined:undefined"},
        {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call({})",
         "throws TypeError: not a RegExp object"},
        {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call(1)",
         "throws TypeError: not an object"},
        {"RegExp.prototype.flags", ""},
        {"var get = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get;"
         "get.call({global: true, sticky: 1})",
         "gy"},
        {"var get = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get;"
         "get.call({hasIndices: 1, global: 1, ignoreCase: 1, multiline: 1, dotAll: 1, unicode: 1,"
         " unicodeSets: 1, sticky: 1})",
         "dgimsuvy"},
        {"var get = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get; get.call(1)",
         "throws TypeError: value is not object"},
        {"var log = []; var p = new Proxy({}, {get(t, k) { log.push(k); }});"
         "Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get.call(p); log.join()",
         "hasIndices,global,ignoreCase,multiline,dotAll,unicode,unicodeSets,sticky"},
        {"var r = /a/; Object.defineProperty(r, 'global', {value: true}); r.flags + ':' +"
         " Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call(r)",
         "g:false"},
    });
}

// `source` has to be text that gives the same pattern when it is compiled again or written between
// slashes, so some characters come back escaped.
TEST_F(RegExpScripts, SourceAndToString) {
    // A slash gains a backslash, inside a class too ('[/]' gives '[\/]'), and one that is already
    // escaped does not gain a second. A line feed becomes the two characters \n; when the pattern
    // already had a backslash in front of it, the pair becomes \n as well and not a doubled
    // backslash. An empty pattern reads (?:), since // would start a comment. Several rows compile
    // the result again and test it, which checks the meaning and not just the spelling. toString
    // accepts any object with source and flags.
    expect_cases({
        {"var r = new RegExp('a/b', 'g'); r.source + ' ' + r.toString()", "a\\/b /a\\/b/g"},
        {"var r = /a\\/b/; r.source + ' ' + new RegExp(r.source).test('a/b')", "a\\/b true"},
        {"var r = new RegExp('[/]\\\\/'); r.source + ' ' + new RegExp(r.source).test('//')",
         "[\\/]\\/ true"},
        {"var s = new RegExp('\\\\\\n').source; (s === '\\\\n') + ' ' + new RegExp(s).test('\\n')",
         "true true"},
        {"new RegExp('\\n').source", "\\n"},
        {"new RegExp('\\u2028').source === '\\u2028'", "true"},
        // A backspace stays a character, not a word boundary.
        {"var s = new RegExp('\\b').source; (s === '\\b') + ' ' + new RegExp(s).test('\\b')",
         "true true"},
        {"new RegExp('[\\b]').source === '[\\b]'", "true"},
        {"new RegExp('').source + ' ' + String(new RegExp(''))", "(?:) /(?:)/"},
        {"RegExp.prototype.source + ' ' + RegExp.prototype.toString()", "(?:) /(?:)/"},
        {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'source').get.call({})",
         "throws TypeError: Expected RegExp object or %RegExp.prototype% intrinsic object"},
        {"RegExp.prototype.toString.call({source: 'a', flags: 'g'})", "/a/g"},
        {"var r = /a/g; Object.defineProperty(r, 'source', {value: 'zz'}); r.toString()", "/a/g"},
        {"RegExp.prototype.toString.call(1)", "throws TypeError: 1 is not an object"},
        {"RegExp.prototype.toString.call(Symbol('x'))",
         "throws TypeError: Symbol(x) is not an object"},
        {"String(/a/dgimsuy)", "/a/dgimsuy"},
    });
}

// With a collection at every safepoint, values held across script calls
// (getters of "source" and "flags", valueOf of lastIndex, a user exec)
// must stay rooted and the records' strings traced.
TEST_F(RegExpScripts, CollectionsWhileScriptRuns) {
    // Has to precede the rows: each of them allocates inside a getter, a valueOf or an exec while
    // native code is still holding values from before the call.
    collect_at_every_safepoint();
    // The first row makes 50 objects in each getter, so the source string 'bc+' has to survive the
    // reading of the flags. In the second, valueOf returns 1 and allocates while exec holds the
    // subject; the match covers units 1 to 3 of 'aééx', hence "éé13". The loop of twenty
    // constructions builds its pattern and subject by concatenation, so neither string is a
    // literal kept alive by the script. The last row writes `lastIndex` and `lastIndexOf` side by
    // side, so a cached write keyed on the wrong name would show.
    expect_cases({
        {"var o = {get source() { var t = []; for (var i = 0; i < 50; i++) t.push({i: i}); return "
         "'b' + 'c+'; },"
         " get flags() { var t = []; for (var i = 0; i < 50; i++) t.push([i]); return 'g'; }};"
         "o[Symbol.match] = true; var r = new RegExp(o); r.source + r.flags + r.exec('abcc')[0]",
         "bc+gbcc"},
        {"var r = /(?<w>é+)/g; r.lastIndex = {valueOf() { var t = []; for (var i = 0; i < 50; i++) "
         "t.push({}); return 1; }};"
         "var s = 'aéé' + 'x'; var m = r.exec(s); m.groups.w + m.index + r.lastIndex",
         "éé13"},
        {"var out = ''; for (var k = 0; k < 20; k++) { var r = new RegExp('(\\\\d)' + k); out += "
         "r.test('x' + 5 + k) ? 1 : 0; }"
         " out",
         "11111111111111111111"},
        {"var r = /a/; r.exec = function(s) { var t = []; for (var i = 0; i < 50; i++) t.push({}); "
         "return {s: s}; };"
         "r.test('q' + 'z')",
         "true"},
        {"RegExp.prototype.toString.call({get source() { return 'p' + 1; }, get flags() { return "
         "'y'; }})",
         "/p1/y"},
        // lastIndex written at one site between collections, and a key
        // that only begins with it.
        {"var r = /a/g; var n = ''; for (var i = 0; i < 4; i++) { var t = [{}, [i]];"
         " r.lastIndex = i; n += r.lastIndex; r.lastIndexOf = 7; } n + ':' + r.lastIndexOf",
         "0123:7"},
    });
}

// compile changes an existing RegExp in place: the same object comes back with a new pattern, new
// flags and lastIndex 0.
TEST_F(RegExpScripts, Compile) {
    // The new pattern is checked before the old one is dropped: after r.compile('(') fails, r
    // still has source a, flag g, and matches. With a RegExp as the pattern, flags other than
    // undefined are refused, and null counts as given. A missing pattern gives the empty one, so
    // the RegExp then matches ''. Since lastIndex is written as part of the change, a read-only
    // one makes compile throw. An object that merely has an exec is not accepted, unlike for test.
    expect_cases({
        {"var r = /a/g; r.lastIndex = 2; var same = r.compile(/b+/i) === r; same + r.source + "
         "r.flags + r.lastIndex",
         "trueb+i0"},
        {"var r = /a/g; r.compile(); r.source + '|' + r.flags + '|' + r.test('')", "(?:)||true"},
        {"var r = /a/; r.compile('x+', 'y'); r.sticky + ':' + r.exec('xx')[0]", "true:xx"},
        {"/a/.compile(/b/, 'g')",
         "throws TypeError: RegExp.prototype.compile takes no flags with a RegExp"},
        {"/a/.compile(/b/, null)",
         "throws TypeError: RegExp.prototype.compile takes no flags with a RegExp"},
        {"RegExp.prototype.compile.call({exec() { return null; }}, 'a')",
         "throws TypeError: RegExp.prototype.compile called on an object that is not a RegExp"},
        {"RegExp.prototype.compile.call(1)",
         "throws TypeError: RegExp.prototype.compile called on an object that is not a RegExp"},
        {"var r = /a/g; try { r.compile('('); } catch (e) {} r.source + r.flags + r.test('a')",
         "agtrue"},
        {"/a/.compile('a', 'gg')",
         "throws SyntaxError: Invalid regular expression: Duplicated flag: `g` found"},
        {"var r = /a/; Object.defineProperty(r, 'lastIndex', {writable: false}); r.compile('b')",
         "throws TypeError: Could not set property 'lastIndex'."},
    });
}

// A global match collects all matched texts from position 0; without g the result is the same
// array that exec returns.
TEST_F(RegExpScripts, SymbolMatch) {
    // Empty matches must step on: /a*?/g on 'aaa' matches at 0, 1, 2 and 3, so 4. Over a surrogate
    // pair the step is a code point with u or v (2 matches) and a unit without (3). The counting
    // rows include the final call that returns null: 'aXa' gives two matches and n = 3, and
    // replace and match on 'aa' take three calls each, hence "bb26". When the budget runs out
    // after a first match, lastIndex stays where that match left it, at 1. A flags getter that
    // returns '' turns a global match into a single one.
    expect_cases({
        {"'aaa'.match(/a*?/g).length", "4"},
        {"'\\ud83d\\ude00'.match(/(?:)/gu).length + ':' + '\\ud83d\\ude00'.match(/(?:)/gv).length "
         "+ ':' +"
         " '\\ud83d\\ude00'.match(/(?:)/g).length",
         "2:2:3"},
        {"show('a1b22c333'.match(/\\d+/g))", "1,22,333"},
        {"var r = /a/g; r.lastIndex = 3; var m = 'bab'.match(r); m[0] + r.lastIndex", "a0"},
        {"var r = /a/g; r.lastIndex = 3; show('bbb'.match(r)) + r.lastIndex", "null0"},
        {"var m = 'xa'.match(/a/); m.index + m.input", "1xa"},
        {"var r = /a/y; r.lastIndex = 1; 'ba'.match(r).index + ':' + r.lastIndex", "1:2"},
        {"var r = /a/g; var n = 0; r.exec = function(s) { n++; return "
         "RegExp.prototype.exec.call(this, s); };"
         " 'aXa'.match(r).join() + n",
         "a,a3"},
        {"var r = /a/gy; show('aab'.match(r))", "a,a"},
        {"var n = 0; var r = /a/g; Object.setPrototypeOf(r, Object.create(RegExp.prototype, {exec: "
         "{value:"
         " function(s) { n++; return RegExp.prototype.exec.call(this, s); }}})); "
         "show('aa'.match(r)) + n",
         "a,a3"},
        {"var n = 0; var exec = RegExp.prototype.exec;"
         " RegExp.prototype.exec = function(s) { n++; return exec.call(this, s); };"
         " var out = 'aa'.replace(/a/g, 'b') + 'aa'.match(/a/g).length; RegExp.prototype.exec = "
         "exec; out + n",
         "bb26"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global'); var n = 0;"
         "Object.defineProperty(RegExp.prototype, 'global', {get() { n++; return d.get.call(this); "
         "},"
         " configurable: true}); var out = 'aa'.match(/a/g).join();"
         "Object.defineProperty(RegExp.prototype, 'global', d); out + n",
         "a,a1"},
        {"var r = /a/g; Object.defineProperty(r, 'lastIndex', {writable: false}); 'a'.match(r)",
         "throws TypeError: Could not set property 'lastIndex'."},
        {"var r = /b|(a+)+c/g; var e; try { ('b' + 'a'.repeat(40)).match(r); } catch (x) { e = x; }"
         " e.name + r.lastIndex",
         "RangeError1"},
        {"var o = {flags: 'g', n: 0, exec() { return this.n++ < 2 ? ['x'] : null; }};"
         " show(RegExp.prototype[Symbol.match].call(o, 'q'))",
         "x,x"},
        {"var o = {flags: 'g', lastIndex: 0, exec() { return this.lastIndex < 2 ? [''] : null; }};"
         " RegExp.prototype[Symbol.match].call(o, 'qqq').length + ':' + o.lastIndex",
         "2:2"},
        {"RegExp.prototype[Symbol.match].call(1, 'a')", "throws TypeError: not an object"},
        {"var r = new RegExp('a', 'g'); r.compile('('.repeat(1) + 'b)', 'g'); "
         "show('abab'.match(r))",
         "b,b"},
        // Without "g" a pristine RegExp matches as exec does; a flags getter
        // or an exec of the script's own is still seen.
        {"var r = /(b)/y; r.lastIndex = 1; var m = 'ab'.match(r); show(m) + m.index + r.lastIndex",
         "b,b12"},
        {"var r = /b/; r.lastIndex = 5; 'ab'.match(r).index + ':' + r.lastIndex", "1:5"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags'); var n = 0;"
         " Object.defineProperty(RegExp.prototype, 'flags', {get() { n++; return ''; }, "
         "configurable: true});"
         " var out = show('aa'.match(/a/g)); Object.defineProperty(RegExp.prototype, 'flags', d); "
         "out + n",
         "a1"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'hasIndices'); var n = 0;"
         " Object.defineProperty(RegExp.prototype, 'hasIndices', {get() { n++; return false; }, "
         "configurable: true});"
         " var out = show('ab'.match(/b/)); Object.defineProperty(RegExp.prototype, 'hasIndices', "
         "d); out + n",
         "b1"},
        {"var r = /b/; r.exec = function() { return ['own']; }; show('ab'.match(r))", "own"},
        {"var r = /b/; r.lastIndex = {valueOf() { throw 'read'; }}; 'ab'.match(r)", "throws read"},
    });
}

// Covers replacement templates, replacer functions, receivers that merely look like a RegExp, and
// strings joined from pieces that hold halves of surrogate pairs.
TEST_F(RegExpScripts, SymbolReplace) {
    // A replacer gets match, captures, position and subject: for 'a1b2' the first call sees 1, 1,
    // 1 and length 4, giving [1114]. A groups object is passed last just when the pattern has
    // names. Positions from a custom exec are clamped to the subject, so -5 acts as 0 and 99 as 4,
    // and a result that starts before the text already written is skipped, which leaves "aZd". In
    // the surrogate row two replacements of trail plus lead meet, and units 1 and 2 form the pair
    // 1f600 in a string of length 4.
    expect_cases({
        {"'abc'.replace(/(?<n>b)/, '[$<n>]')", "a[b]c"},
        {"'abc'.replace(/(?:)/g, '-')", "-a-b-c-"},
        {"'abc'.replace(/(?=c)/g, '-') + ' ' + 'abc'.replace(/(?=[bc])/g, '-')", "ab-c a-b-c"},
        {"var s = '\\ud83d\\ude00'.replace(/(?:)/gu, '-'); s.length + ':' + (s === "
         "'-\\ud83d\\ude00-')",
         "4:true"},
        {"var s = '\\ud83d\\ude00'.replace(/(?:)/g, '-'); s.length + ':' + (s === "
         "'-\\ud83d-\\ude00-')",
         "5:true"},
        {"'aXbX'.replace(/X/g, '$&$&')", "aXXbXX"},
        {"'john smith'.replace(/(\\w+)\\s(\\w+)/, '$2, $1')", "smith, john"},
        {"'a1b2'.replace(/(\\d)/g, function(m, c, p, s) { return '[' + m + c + p + s.length + ']'; "
         "})",
         "a[1114]b[2234]"},
        {"'ab'.replace(/(?<x>b)/, function() { var g = arguments[arguments.length - 1]; return "
         "typeof g + g.x; })",
         "aobjectb"},
        {"'ab'.replace(/(b)/, function() { return typeof arguments[arguments.length - 1]; })",
         "astring"},
        {"'ab'.replace(/(x)?b/, function(m, c) { return String(c); })", "aundefined"},
        {"'ab'.replace(/(?<x>z)?b/, '[$<x>]')", "a[]"},
        {"var r = /b/y; var s = 'ab'.replace(r, 'x'); r.lastIndex = 1; s + 'ab'.replace(r, 'x') + "
         "r.lastIndex",
         "abax2"},
        {"var r = /x/; r.lastIndex = 3; 'abc'.replace(r, 'y') + r.lastIndex", "abc3"},
        {"var r = /b/g; r.lastIndex = 2; 'abcb'.replace(r, 'y') + r.lastIndex", "aycy0"},
        {"'abc'.replace(/b/, {toString() { return '$&$&'; }})", "abbc"},
        {"var calls = 0; var rx = {flags: 'g', exec() { calls++;"
         " if (calls == 1) return {0: 'bc', index: 1, length: 1};"
         " if (calls == 2) return {0: 'x', index: 0, length: 1}; return null; }};"
         " RegExp.prototype[Symbol.replace].call(rx, 'abcd', 'Z')",
         "aZd"},
        {"var rx = {flags: '', exec() { return {0: 'a', index: -5, length: 1}; }};"
         " RegExp.prototype[Symbol.replace].call(rx, 'abcd', 'Z')",
         "Zbcd"},
        {"var rx = {flags: '', exec() { return {0: 'a', index: 99, length: 1}; }};"
         " RegExp.prototype[Symbol.replace].call(rx, 'abcd', 'Z')",
         "abcdZ"},
        {"var rx = {flags: '', exec() { return {0: 'b', index: 1, length: 2, 1: 'q', groups: {n: "
         "'N'}}; }};"
         " RegExp.prototype[Symbol.replace].call(rx, 'abc', '[$1$<n>]')",
         "a[qN]c"},
        {"var rx = {flags: 'g', lastIndex: 0, exec() { return this.lastIndex < 2 ? {0: '', index: "
         "0} : null; }};"
         " RegExp.prototype[Symbol.replace].call(rx, 'abc', '-') + rx.lastIndex",
         "--abc2"},
        {"var r = /a/g; Object.defineProperty(r, 'lastIndex', {writable: false}); 'a'.replace(r, "
         "'b')",
         "throws TypeError: Could not set property 'lastIndex'."},
        {"RegExp.prototype[Symbol.replace].call(1, {toString() { throw new Error('converted'); }})",
         "throws TypeError: this is not an object"},
        {"var r = /b|(a+)+c/g; var e; try { ('b' + 'a'.repeat(40)).replace(r, ''); } catch (x) { e "
         "= x; }"
         " e.name + r.lastIndex",
         "RangeError1"},
        {"'aaa'.replace(/a/g, function(m, p) { return p; })", "012"},
        // The call-free replace on a subject of one byte per unit: a lone
        // trail and lead in the replacement join across adjacent matches,
        // not with the subject's pieces; removals; a subject of wider units.
        {"var s = 'aa'.replace(/a/g, '\\ude00\\ud83d'); s.length + ':' + "
         "s.codePointAt(1).toString(16)",
         "4:1f600"},
        {"var t = 'xaxa'.replace(/a/g, '\\ud83d'); t.length + ':' + (t === 'x\\ud83dx\\ud83d')",
         "4:true"},
        {"'aXbXX'.replace(/X/g, '') + '|' + 'abc'.replace(/b/g, '') + '|' + "
         "('caf\\u00e9 a'.replace(/a/g, 'o') === 'cof\\u00e9 o')",
         "ab|ac|true"},
        // Sixteen matches and more (the call-free replace keeps the first
        // sixteen in place).
        {"['a'.repeat(16), 'a'.repeat(17), 'xa'.repeat(40)].map(function(s) {"
         " return s.replace(/a/g, 'bc').length; }).join() + ':' + "
         "('xa'.repeat(20).replace(/a/g, 'b') === 'xb'.repeat(20))",
         "32,34,120:true"},
    });
}

// search looks from position 0 whatever lastIndex says, and puts the earlier value back when the
// run has ended normally.
TEST_F(RegExpScripts, SymbolSearch) {
    // The value is compared exactly: -0 is not 0, so it is replaced by 0 for the run and restored
    // as -0. A frozen /b/ works because its lastIndex is already 0 and a non-global run writes
    // nothing. With 5 and read-only the first write throws; with 0 and read-only a global RegExp
    // throws from its own run, on a match and on a miss. If the run itself throws, the value is
    // not put back and stays 0. Positions count units: the emoji takes two, so b is at 3.
    expect_cases({
        {"var r = /b/g; r.lastIndex = 5; 'abc'.search(r) + ':' + r.lastIndex", "1:5"},
        {"'abc'.search(/x/) + ':' + 'abc'.search(/c/y)", "-1:-1"},
        {"var r = Object.freeze(/b/); 'abc'.search(r)", "1"},
        {"var seen; var r = /b/; r.lastIndex = -0;"
         " r.exec = function() { seen = Object.is(this.lastIndex, 0); return null; };"
         " r[Symbol.search]('abc') + ':' + seen + ':' + Object.is(r.lastIndex, -0)",
         "-1:true:true"},
        {"RegExp.prototype[Symbol.search].call({lastIndex: 0, exec() { return {}; }}, 'a')",
         "undefined"},
        {"var r = /(a+)+b/; r.lastIndex = 3; try { r[Symbol.search]('a'.repeat(40) + 'cb'); } "
         "catch (e) {} r.lastIndex",
         "0"},
        {"RegExp.prototype[Symbol.search].call(1, {toString() { throw new Error('converted'); }})",
         "throws TypeError: not an object"},
        // Positions are UTF-16 units; a string is made into a RegExp.
        {"'\\u{1F600}ab'.search(/b/u) + ':' + '\\u00e9b'.search(/b/) + ':' + 'a.b'.search('.')",
         "3:1:0"},
        // A lastIndex that cannot be written throws where the steps write it.
        {"var r = /b/; Object.defineProperty(r, 'lastIndex', {value: 5, writable: false}); "
         "'abc'.search(r)",
         "throws TypeError: Could not set property 'lastIndex'."},
        {"var r = /b/g; Object.defineProperty(r, 'lastIndex', {value: 0, writable: false}); "
         "'abc'.search(r)",
         "throws TypeError: Could not set property 'lastIndex'."},
        {"var r = /x/g; Object.defineProperty(r, 'lastIndex', {value: 0, writable: false}); "
         "'abc'.search(r)",
         "throws TypeError: Could not set property 'lastIndex'."},
        {"var r = /b/; Object.defineProperty(r, 'lastIndex', {value: 0, writable: false}); "
         "'abc'.search(r)",
         "1"},
    });
}

// What a script can see of search's steps is kept whichever way the call
// runs: each row changes one thing a script can observe.
TEST_F(RegExpScripts, SymbolSearchObservedSteps) {
    // In the second row exec sees lastIndex 0 and four units, so it answers 4, and the 7 is back
    // afterwards. The getter rows expect n = 0: search does not ask for flags, and /b/ keeps its
    // lastIndex of 2 even while the replaced getter claims it is global. A lastIndex object whose
    // valueOf throws is put aside unread, because by the time the pattern runs the property holds
    // 0. The accessor for `exec` records that same 0, which fixes the order: first the write, then
    // the lookup.
    expect_cases({
        // A replaced exec, on the prototype or the object, is called.
        {"var e = RegExp.prototype.exec; RegExp.prototype.exec = function() { return {index: 42}; "
         "};"
         " var k = 'abc'.search(/b/); RegExp.prototype.exec = e; k + ':' + 'abc'.search(/b/)",
         "42:1"},
        {"var r = /b/; var n = 0; r.exec = function(s) { n++; return {index: this.lastIndex + "
         "s.length}; };"
         " r.lastIndex = 7; r[Symbol.search]('abcd') + ':' + n + ':' + r.lastIndex",
         "4:1:7"},
        // A subclass: its exec is called; without one the pattern runs.
        {"class R extends RegExp { exec(s) { return {index: 9}; } } 'abc'.search(new R('b'))", "9"},
        {"class S extends RegExp {} var r = new S('c', 'g'); r.lastIndex = 1; 'abc'.search(r) + "
         "':' + r.lastIndex",
         "2:1"},
        // Changed flag getters are not read: the pattern's own flags hold.
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags'); var n = 0;"
         " Object.defineProperty(RegExp.prototype, 'flags', {get() { n++; return 'y'; }, "
         "configurable: true});"
         " var k = 'abcb'.search(/b/) + ':' + 'abcb'.search(/x/); "
         "Object.defineProperty(RegExp.prototype, 'flags', d);"
         " k + ':' + n",
         "1:-1:0"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global'); var n = 0;"
         " Object.defineProperty(RegExp.prototype, 'global', {get() { n++; return true; }, "
         "configurable: true});"
         " var r = /b/; r.lastIndex = 2; var k = 'abcb'.search(r) + ':' + r.lastIndex;"
         " Object.defineProperty(RegExp.prototype, 'global', d); k + ':' + n",
         "1:2:0"},
        // A lastIndex other than 0 is set to 0 for the run and put back.
        {"var r = /b/g; r.extra = 1; r.lastIndex = 3; 'abcb'.search(r) + ':' + r.lastIndex", "1:3"},
        {"var r = /b/y; r.lastIndex = 1; 'abc'.search(r) + ':' + 'bc'.search(r) + ':' + "
         "r.lastIndex",
         "-1:0:1"},
        {"var r = /b/; var v = {valueOf() { throw new Error('read'); }}; r.lastIndex = v;"
         " 'abc'.search(r) + ':' + (r.lastIndex === v)",
         "1:true"},
        {"var r = /b/; var seen = []; Object.defineProperty(r, 'exec', {get() { "
         "seen.push(r.lastIndex);"
         " return RegExp.prototype.exec; }}); r.lastIndex = 2; 'abc'.search(r) + ':' + seen + ':' "
         "+ r.lastIndex",
         "1:0:2"},
    });
}

// split builds a second RegExp, the splitter, through the species constructor and tries it at
// successive positions; the receiver's own lastIndex plays no part.
TEST_F(RegExpScripts, SymbolSplit) {
    // An empty subject gives no piece if the pattern matches it and one piece if not. Limits are
    // taken modulo 2^32: 4294967296 becomes 0 and -1 becomes the largest limit. A limit of 0
    // returns before exec is called. Captures count against the limit, so 2 on 'aXbXc' with (X)
    // gives a,X. The splitter gets y added to its flags just when it is not there. If the species
    // returns a RegExp with g instead of y, exec runs ahead: at 0 it finds the X at 1, so an empty
    // piece is cut and the scan goes on at 2, giving ",,c".
    expect_cases({
        {"show('ab'.split(/(?:)/))", "a,b"},
        {"''.split(/a*/).length + ':' + ''.split(/b/).length + ':' + (''.split(/b/)[0] === '')",
         "0:1:true"},
        {"show('a,b,,c'.split(/,/))", "a,b,,c"},
        {"var n = 0; var R = class extends RegExp { exec(s) { n++; return super.exec(s); } };"
         " 'ab'.split(new R('a'), 0).length + ':' + n + ':' + 'ab'.split(new R('a')).length + ':' "
         "+ (n > 0)",
         "0:0:2:true"},
        {"'ab'.split(/b/, 4294967296).length + ':' + 'a,b'.split(/,/, -1).length", "0:2"},
        {"show('aXbYc'.split(/(X)|(Y)/))", "a,X,u,b,u,Y,c"},
        {"show('aXbXc'.split(/(X)/, 2))", "a,X"},
        {"'\\ud83d\\ude00x'.split(/(?:)/u).length + ':' + '\\ud83d\\ude00x'.split(/(?:)/).length",
         "2:3"},
        {"var log = []; var R = class extends RegExp { constructor(p, f) { log.push(f); super(p, "
         "f); } };"
         " show('a1b'.split(new R('\\\\d', 'g'))) + ':' + log.join()",
         "a,b:g,gy"},
        {"var log = []; var R = class extends RegExp { constructor(p, f) { log.push(f); super(p, "
         "f); } };"
         " 'a1b'.split(new R('\\\\d', 'y')); log.join()",
         "y,y"},
        {"var r = /X/; r.constructor = {[Symbol.species]: function(p, f) { return new RegExp(p, "
         "'g'); }};"
         " show('aXbXc'.split(r))",
         ",,c"},
        {"var r = /X/; r.constructor = 1; 'aXb'.split(r)",
         "throws TypeError: constructor property value is not an object"},
        {"var r = /X/; r.constructor = {[Symbol.species]: 1}; 'aXb'.split(r)",
         "throws TypeError: species constructor is not a constructor"},
        {"RegExp.prototype[Symbol.split].call(1, {toString() { throw new Error('converted'); }})",
         "throws TypeError: not an object"},
    });
}

// The fast paths remember that RegExp.prototype held the intrinsic exec and
// flag getters; every later change a script makes there or on the RegExp
// must still send the next call down the observable path.
TEST_F(RegExpScripts, FastPathsSeeLaterChanges) {
    // Every row first makes a call that may take the fast path, then changes something and repeats
    // the call. The counters show that the replaced function was really used: one exec for a
    // non-global replace, one read of `flags` for a global one. A `global` getter that returns
    // false reduces the match of 'aa' to a single a. Deleting exec and adding it again is a row of
    // its own, since the property may then sit at another place in the object. Each change to the
    // prototype is undone within its row, because the rows share it.
    expect_cases({
        {"'ab'.replace(/a/, 'x'); var e = RegExp.prototype.exec, n = 0;"
         " RegExp.prototype.exec = function(s) { n++; return e.call(this, s); };"
         " var k = 'ab'.replace(/a/, 'x'); RegExp.prototype.exec = e; k + ':' + n",
         "xb:1"},
        {"'ab'.replace(/a/g, 'x'); var d = Object.getOwnPropertyDescriptor(RegExp.prototype, "
         "'flags'), m = 0;"
         " Object.defineProperty(RegExp.prototype, 'flags', {get() { m++; return d.get.call(this); "
         "},"
         " configurable: true}); var k = 'ab'.replace(/a/g, 'x'); "
         "Object.defineProperty(RegExp.prototype, 'flags', d);"
         " k + ':' + m",
         "xb:1"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global'); 'ab'.match(/a/g);"
         " Object.defineProperty(RegExp.prototype, 'global', {get() { return false; }, "
         "configurable: true});"
         " var k = show('aa'.match(/a/g)); Object.defineProperty(RegExp.prototype, 'global', d); k",
         "a"},
        {"var r = /a/; 'ab'.replace(r, 'x'); r.exec = function() { return null; }; 'ab'.replace(r, "
         "'x')",
         "ab"},
        {"var p = Object.create(RegExp.prototype); p.exec = function() { return null; }; var r = "
         "/a/;"
         " 'ab'.replace(r, 'x'); Object.setPrototypeOf(r, p); 'ab'.replace(r, 'x')",
         "ab"},
        {"'ab'.replace(/a/, 'x'); var e = RegExp.prototype.exec; delete RegExp.prototype.exec;"
         " RegExp.prototype.exec = function() { return null; }; var k = 'ab'.replace(/a/, 'x');"
         " RegExp.prototype.exec = e; k",
         "ab"},
    });
}

// String.prototype's methods look the pattern's well-known-symbol method up
// each time: a method replaced, shadowed, deleted or moved to another
// prototype after warm lookups is the one called.
TEST_F(RegExpScripts, SymbolMethodLookupsSeeLaterChanges) {
    // Without RegExp.prototype[Symbol.search] the String method makes a new RegExp from the
    // argument and looks the method up on that, which fails too, hence the TypeError; after
    // restoring, the same search gives 1. With the prototype set to null, match finds no method
    // and cannot turn the object into a string either. The row with Object.prototype checks a
    // method found one level further up. In the last row the replaced exec puts the original back
    // while it runs, so the first result is unchanged text and the very next call matches again.
    expect_cases({
        {"var warm = function() { for (var i = 0; i < 3; i++) 'ab'.replace(/a/, 'x'); };"
         " warm(); var f = RegExp.prototype[Symbol.replace];"
         " RegExp.prototype[Symbol.replace] = function() { return 'own'; };"
         " var k = 'ab'.replace(/a/, 'x'); RegExp.prototype[Symbol.replace] = f;"
         " k + ':' + 'ab'.replace(/a/, 'x')",
         "own:xb"},
        {"var r = /a/; 'ab'.split(r); 'ab'.split(r);"
         " r[Symbol.split] = function() { return ['mine']; }; show('ab'.split(r))",
         "mine"},
        {"'ab'.search(/b/); var d = Object.getOwnPropertyDescriptor(RegExp.prototype, "
         "Symbol.search); delete RegExp.prototype[Symbol.search];"
         " var k; try { k = 'ab'.search(/b/); } catch (e) { k = e.name; }"
         " Object.defineProperty(RegExp.prototype, Symbol.search, d); k + ':' + 'ab'.search(/b/)",
         "TypeError:1"},
        {"var r = /a/; 'ab'.match(r); var p = Object.create(RegExp.prototype);"
         " p[Symbol.match] = function() { return 'p'; }; Object.setPrototypeOf(r, p);"
         " var k = 'ab'.match(r); Object.setPrototypeOf(r, null); var j;"
         " try { j = 'ab'.match(r); } catch (e) { j = e.name; } k + ':' + j",
         "p:TypeError"},
        {"var r = /a/g; r.lastIndex = 1; 'aa'.replace(r, 'x') + ':' + r.lastIndex", "xx:0"},
        // Inherited from further up the chain than RegExp.prototype.
        {"'ab'.replace(/a/, 'x'); var d = Object.getOwnPropertyDescriptor(RegExp.prototype,"
         " Symbol.replace); delete RegExp.prototype[Symbol.replace];"
         " Object.prototype[Symbol.replace] = function() { return 'up'; };"
         " var k = 'ab'.replace(/a/, 'x'); delete Object.prototype[Symbol.replace];"
         " Object.defineProperty(RegExp.prototype, Symbol.replace, d);"
         " k + ':' + 'ab'.replace(/a/, 'x')",
         "up:xb"},
        // Made an accessor, or its exec replaced, after warm calls.
        {"'ab'.replace(/a/, 'x'); 'ab'.replace(/a/, 'x'); var d ="
         " Object.getOwnPropertyDescriptor(RegExp.prototype, Symbol.replace);"
         " Object.defineProperty(RegExp.prototype, Symbol.replace, {configurable: true,"
         " get: function() { return function() { return 'got'; }; }});"
         " var k = 'ab'.replace(/a/, 'x'); Object.defineProperty(RegExp.prototype,"
         " Symbol.replace, d); k + ':' + 'ab'.replace(/a/, 'x')",
         "got:xb"},
        {"'ab'.replace(/a/, 'x'); 'ab'.replace(/a/, 'x'); var e = RegExp.prototype.exec;"
         " RegExp.prototype.exec = function(s) { RegExp.prototype.exec = e; return null; };"
         " var k = 'ab'.replace(/a/, 'x'); k + ':' + 'ab'.replace(/a/, 'x')",
         "ab:xb"},
    });
}

// The call-free replace walks every match of a global pattern on one set-up:
// subjects held inline and on the heap, of one byte per unit or not, empty
// matches that step by unit or by code point, and lastIndex after the walk.
TEST_F(RegExpScripts, GlobalReplaceWalks) {
    expect_cases({
        {"'a-b-c'.replace(/-/g, '+')", "a+b+c"},
        {"'xaxbx'.replace(/x*/g, '.')", "..a..b.."},
        {"'\\u00e9-\\u00e9-'.replace(/-/g, '+')", "\u00e9+\u00e9+"},
        {"'\\u2030ab\\u2030ab\\u2030ab'.replace(/b/g, 'c')", "\u2030ac\u2030ac\u2030ac"},
        {"'\\u00e9\\u00e9'.replace(/(?:)/g, '|')", "|\u00e9|\u00e9|"},
        {"'\\u{1F600}a\\u{1F600}'.replace(/(?:)/gu, '|')", "|\U0001F600|a|\U0001F600|"},
        {"'\\u{1F600}a\\u{1F600}'.replace(/(?:)/g, '|').length", "11"},
        {"'aaaa'.replace(/a/, 'b') + 'aaaa'.replace(/a/g, 'b')", "baaabbbb"},
        {"var r = /(a)|b/g; r.lastIndex = 3; 'abab'.replace(r, 'x') + r.lastIndex", "xxxx0"},
        // Results shorter, longer and of many more matches than the local
        // spans hold; a pair joined where two replacements meet.
        {"'aaa'.replace(/a/g, '') + '|'", "|"},
        // Empty matches taken out leave the text as it was, a pair split by
        // them too; one match that is not empty still changes it, and the
        // walk still leaves lastIndex at 0.
        {"'QBZP_cynpr'.replace(/^\\s*|\\s*$/g, '') + '|' + ' a b '.replace(/^\\s*|\\s*$/g, '')",
         "QBZP_cynpr|a b"},
        {"var e = '\\u{1F600}\\u00e9'.replace(/(?:)/g, ''); e.length + ':' + e.codePointAt(0)",
         "3:128512"},
        {"var r = /x*/g; r.lastIndex = 4; 'abc'.replace(r, '') + r.lastIndex", "abc0"},
        // A short replacement is read in its value: a "$" in its last byte.
        {"'aXb'.replace(/X/g, 'abcde$&') + 'aXb'.replace(/X/g, 'abcdef$')", "aabcdeXbaabcdef$b"},
        {"'abc'.replace(/b/g, 'xyzxyzxyz')", "axyzxyzxyzc"},
        {"'ab'.replace(/(?:)/g, 'long-long')", "long-longalong-longblong-long"},
        {"'a'.repeat(20).replace(/a/g, 'bc') === 'bc'.repeat(20)", "true"},
        {"'xaxbx'.replace(/x/g, '\\u00e9\\u00e9')", "\u00e9\u00e9a\u00e9\u00e9b\u00e9\u00e9"},
        {"var j = 'aa'.replace(/a/g, '\\uDC00\\uD800'); j.length + ':' + j.codePointAt(1)",
         "4:65536"},
        // Lengths and units of heap results, of ASCII and other replacements.
        {"var k = 'abcdefghij'.replace(/c/g, 'xy'); k.length + ':' + k.charCodeAt(10)", "11:106"},
        {"var k = 'abcdefghij'.replace(/c/g, '\\u00e9'); k.length + ':' + k.charCodeAt(2)",
         "10:233"},
        {"var k = 'abcdefghij'.replace(/c/g, '\\u{1F600}'); k.length + ':' + k.charCodeAt(3)",
         "11:56832"},
        {"var k = 'abcdefghij'.replace(/[ci]/g, '\\u2030'); k.slice(7) + ':' + k.indexOf('j')",
         "h\u2030j:9"},
    });
}

// A replace whose result is read only for its length is answered with the
// length alone: the counts agree with the built text's (pairs joined where
// pieces meet keep their units), with replacements that decline the direct
// walk and with receivers or RegExps that take other paths.
constexpr Case kReplaceReadForItsLength[] = {
    {"'a-b-c'.replace(/-/g, '+').length", "5"},
    {"'a-b-c'.replace(/-/g, '').length + ':' + 'a-b-c'.replace(/-/, '').length", "3:4"},
    {"'abc'.replace(/z/g, '--').length", "3"},
    {"'xaxbx'.replace(/x*/g, '.').length", "8"},
    {"'abc'.replace(/(?:)/g, '').length + ':' + 'abc'.replace(/(?:)/g, 'long-long').length",
     "3:39"},
    {"'\\u00e9-\\u00e9-'.replace(/-/g, '\\u2030\\u2030').length", "6"},
    {"'\\u{1F600}a\\u{1F600}'.replace(/a/g, '').length + ':' +"
     " '\\u{1F600}a\\u{1F600}'.replace(/(?:)/gu, '|').length",
     "4:9"},
    {"'\\ud83dX\\ude00'.replace(/X/g, '').length + ':' +"
     " 'aa'.replace(/a/g, '\\uDC00\\uD800').length",
     "2:4"},
    {"'aXbXc'.replace(/X/g, '$&$&').length + ':' + 'aXbXc'.replace(/X/g, '$').length", "7:5"},
    {"'aXbXc'.replace(/(?<x>X)/g, '').length + ':' + 'aXbXc'.replace(/X/y, '').length", "3:5"},
    {"'aXbXc'.replace(/X/g, function(m) { return m + m + m; }).length", "9"},
    {"'aXbXc'.replace('X', 'yy').length", "6"},
    {"var r = /(a)|b/g; r.lastIndex = 3; 'abab'.replace(r, 'xyz').length + ':' + r.lastIndex",
     "12:0"},
    {"var n = 0; var s = 'k1 k2 k3 '.repeat(50);"
     " for (var i = 0; i < 40; i++) n += s.replace(/k(\\d)/g, 'K').length; n",
     "12000"},
    {"function f(t) { return t.replace(/\\s+/g, ' ').length; }"
     " f('a   b \\t c') + ':' + f('nospace') + ':' + f('')",
     "5:7:0"},
    // Past the direct walk's limits: more units or more matches.
    {"'ab'.repeat(40000).replace(/a/g, 'cc').length", "120000"},
    {"'x'.repeat(70000).replace(/x/g, '').length", "0"},
    {"var o = {replace: function() { return 'abcdefghijk'; }}; o.replace(/a/g, '').length", "11"},
    {"var r = /b/g; r[Symbol.replace] = function() { return 'seven!!'; };"
     " 'abc'.replace(r, '').length",
     "7"},
    {"var r = /b/g; r.exec = function() { return null; }; 'abcb'.replace(r, '').length", "4"},
    {"var saved = RegExp.prototype[Symbol.replace];"
     " RegExp.prototype[Symbol.replace] = function() { return 'xy'; };"
     " var l = 'abcb'.replace(/b/g, '').length; RegExp.prototype[Symbol.replace] = saved;"
     " l + ':' + 'abcb'.replace(/b/g, '').length",
     "2:2"},
    {"var r = 'abc'.replace(/b/, 'BBB'); r.length + ':' + r", "5:aBBBc"},
    {"'abc'.replace(/b/g, 'xy')[1] + 'abc'.replace(/b/g, 'xy').slice(1)", "xxyc"},
};

// These rows end in `.length` on the call itself, which is what allows the shortcut. A wrong count
// would not show in the other replace tests, because they read the text. For example 'k1 k2 k3 '
// repeated 50 times has 450 units and 150 matches that each shrink by one, so 300, and forty
// rounds give 12000.
TEST_F(RegExpScripts, ReplaceReadForItsLength) {
    // Once as they come, once with a collection at every safepoint.
    for (const bool collecting : {false, true}) {
        // Both passes use the same agent, and the setting is not taken back here, so the plain
        // pass has to come first.
        if (collecting) collect_at_every_safepoint();
        // The rows are evaluated without the `show` helper, and rows added to this table cannot
        // rely on it.
        for (const Case& c : kReplaceReadForItsLength)
            EXPECT_EQ(eval(c.source), c.expected)
                << c.source << (collecting ? " (collecting)" : "");
    }
}

// A split by a RegExp whose result is read only for its length is answered
// with the number of its pieces alone: the counts agree with the built
// array's (empty matches, captures, code points in unicode mode), with
// limits and separators that take the observable or string paths, and with
// subjects past the counted walk's limits.
constexpr Case kSplitReadForItsLength[] = {
    {"'a,b,,c'.split(/,/).length", "4"},
    {"'a, b ,c'.split(/\\s*,\\s*/).length + ':' + 'abc'.split(/x/).length", "3:1"},
    {"''.split(/x/).length + ':' + ''.split(/(?:)/).length", "1:0"},
    {"'abc'.split(/(?:)/).length + ':' + 'abc'.split(/b*/).length", "3:2"},
    {"'a1b2c3'.split(/(\\d)/).length + ':' + 'a1b2c3'.split(/(\\d)(x)?/).length", "7:10"},
    {"'\\u{1F600}\\u{1F600}'.split(/(?:)/u).length + ':' + "
     "'\\u{1F600}\\u{1F600}'.split(/(?:)/).length",
     "2:4"},
    {"'\\u00e9,\\u2030,x'.split(/,/).length", "3"},
    {"',a,'.split(/,/).length + ':' + ',,'.split(/,/).length", "3:3"},
    {"'a,b,c'.split(/,/, 2).length + ':' + 'a,b,c'.split(/,/, undefined).length", "2:3"},
    {"'a,b,c'.split(',').length + ':' + 'a,b,c'.split().length", "3:1"},
    {"var r = /,/; r[Symbol.split] = function() { return [1, 2, 3, 4, 5]; }; 'a,b'.split(r).length",
     "5"},
    {"var r = /,/; r.exec = function() { return null; }; 'a,b'.split(r).length", "2"},
    {"var r = /,/g; r.lastIndex = 2; 'a,b,c'.split(r).length + ':' + r.lastIndex", "3:2"},
    {"var r = /,/y; 'a,b,c'.split(r).length", "3"},
    {"var o = {split: function() { return 'abcdefghi'; }}; o.split(/,/).length", "9"},
    {"var n = 0; var s = 'k1 k2 k3 '.repeat(50); for (var i = 0; i < 40; i++) n += "
     "s.split(/\\s+/).length; n",
     "6040"},
    {"'x,'.repeat(5000).split(/,/).length", "5001"},
    {"'x'.repeat(70000).split(/x/).length", "70001"},
    {"var p = 'a-b-c'.split(/-/); p.length + ':' + p.join('+') + ':' + 'a-b-c'.split(/-/)[1]",
     "3:a+b+c:b"},
};

// Counting has to include what the array would hold besides the pieces: 'a1b2c3' by (\d) has four
// pieces, the last one empty, and three captures, so 7. With a second group that does not take
// part, each match still adds two entries, so 4 + 6 = 10. The row with an exec of its own on the
// receiver still gives 2, because the splitter is a new RegExp that does not carry it.
TEST_F(RegExpScripts, SplitReadForItsLength) {
    // Once as they come, once with a collection at every safepoint.
    for (const bool collecting : {false, true}) {
        // As in the replace test, collecting is switched on for the second pass and stays on,
        // which fixes the order of the passes.
        if (collecting) collect_at_every_safepoint();
        // A result read only for its length must not differ between the passes; the suffix in the
        // message tells which one failed.
        for (const Case& c : kSplitReadForItsLength)
            EXPECT_EQ(eval(c.source), c.expected)
                << c.source << (collecting ? " (collecting)" : "");
    }
}

// Named reads on RegExps (which keep their properties on their prototype
// until one of their own is added) go through the caches under the running
// realm's RegExp root shape: warm reads see later changes of the
// prototype, each realm reads its own prototype's properties, and the
// shape survives collections.
constexpr Case kRegExpNamedReads[] = {
    {"var read = function(r) { return r.tag; }; var r = /a/; RegExp.prototype.tag = 1;"
     " var s = 0; for (var i = 0; i < 5; i++) s += read(r); RegExp.prototype.tag = 10;"
     " s += read(/b/); delete RegExp.prototype.tag; s + ':' + read(r)",
     "15:undefined"},
    {"var read = function(r) { return r.tag; }; var r = /a/; read(r); read(r);"
     " var p = { tag: 'p' }; Object.setPrototypeOf(RegExp.prototype, p); var k = read(r);"
     " Object.setPrototypeOf(RegExp.prototype, Object.prototype); k + ':' + read(r)",
     "p:undefined"},
    {"var read = function(r) { return r.tag; }; RegExp.prototype.tag = 'proto'; var r = /a/;"
     " read(r); read(r); r.tag = 'own'; read(r) + ':' + read(/c/)",
     "own:proto"},
    {"var read = function(r) { return r.lastIndex + ',' + typeof r.exec; }; var r = /a/g;"
     " r.exec('aa'); read(r) + ':' + read(/x/)",
     "1,function:0,function"},
    {"other.eval('RegExp.prototype.tag = \\'other\\'; var r = /a/;"
     " var read = function() { return r.tag; };'); RegExp.prototype.tag = 'here';"
     " var read = function(r) { return r.tag; }; var out = '';"
     " for (var i = 0; i < 3; i++) out += read(/a/) + ',' + other.read() + ';'; out",
     "here,other;here,other;here,other;"},
    {"var re = /b/g; var read = function(r) { return typeof r.exec + r.lastIndex + r.global +"
     " r.source; }; var out = []; for (var i = 0; i < 3; i++) { re.exec('abc');"
     " out.push(read(re)); } var e = RegExp.prototype.exec; re.tag = 'own';"
     " out.push(read(re) + re.tag); RegExp.prototype.exec = 5; out.push(read(re), read(/c/));"
     " RegExp.prototype.exec = e; out.push(read(re)); out.join(',')",
     "function2trueb,function0trueb,function2trueb,function2truebown,number2trueb,"
     "number0falsec,function2trueb"},
};

// Most rows call a small `read` function several times, so that one property site is warm before
// the prototype, the object or the realm changes. In the first row five reads of 1 and one of 10
// add up to 15, and after the delete the same site must answer undefined. The row with `other`
// alternates two sites of two realms and expects each to stay with its own prototype.
TEST_F(RegExpScripts, NamedReadsFollowThePrototypeAndTheRealm) {
    // One row needs the global `other`. The macro ends the test if the setup fails, so that row is
    // not evaluated without it.
    ASSERT_NO_FATAL_FAILURE(share_a_second_realm());
    // The source goes to `eval` without the helper prelude, and rows that changed
    // RegExp.prototype.exec put it back themselves.
    for (const Case& c : kRegExpNamedReads)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
}

// Runs the same table under constant collection, so that shapes and cached prototypes have to stay
// valid between the warm reads and the later ones.
TEST_F(RegExpScripts, NamedReadsFollowThePrototypeAcrossCollections) {
    ASSERT_NO_FATAL_FAILURE(share_a_second_realm());
    // Comes after the second realm has been created, so the extra collections begin with the rows.
    collect_at_every_safepoint();
    for (const Case& c : kRegExpNamedReads)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    // Guards the test itself: if the setting had no effect, the rows would pass just as they do in
    // the test above and prove nothing about collections.
    EXPECT_GT(agent.collection_counter, 10u) << "the collections ran";
}

// A pristine RegExp splits by running its pattern directly; a subclass
// whose species is itself takes the observable path with its sticky
// splitter. Both must give the same parts.
TEST_F(RegExpScripts, SplitDirectRunAgreesWithTheSplitter) {
    // R inherits the species getter, which returns the constructor it is read from, so its
    // splitter is an R and the shortcut for plain RegExps does not apply. Every case is split by
    // both with seven limits: none, 0, 1, 2, 3, then -1, which stands for the largest limit, and
    // 2.5, which is cut to 2. Differences are collected rather than thrown, so one run lists them
    // all.
    const std::string source =
        std::string(kShow) +
        "var R = class extends RegExp {};"
        "var cases = [['a,b,,c', ',', ''], ['a, b ;c', '\\s*[,;]\\s*', ''], ['abc', '', ''], "
        "['abc', 'x*', ''],"
        " ['aXbYc', '(X)|(Y)', ''], ['aXbXc', '(X)', ''], ['  a  b  ', '\\s+', ''], ['ab', '$', "
        "''],"
        " ['ab', '^', 'm'], ['a\\nb\\nc', '^', 'm'], ['AbaB', 'b', 'i'], ['abab', 'b', 'y'], "
        "['abab', 'b', 'g'],"
        " ['\\ud83d\\ude00x\\ud83d\\ude00', '', 'u'], ['\\ud83d\\ude00x', '', ''],"
        " ['\\ud83d\\ude00x\\ud83d\\ude00', '(?:)', 'u'], ['caf\\u00e9 na\\u00efve', "
        "'\\u00e9|\\u00ef', ''],"
        " ['a1b22c333', '(\\d)+', ''], ['xaxbx', '(?=x)', ''], ['xaxbx', 'x(?!a)', ''], ['', 'a', "
        "''],"
        " ['', '', ''], ['', 'a*', ''], ['aaa', 'a*?', ''], ['aaa', 'a*', ''], ['ba', '(?<=b)', "
        "'']];"
        "var out = [];"
        "for (var i = 0; i < cases.length; i++) {"
        "  var c = cases[i];"
        "  var limits = [undefined, 0, 1, 2, 3, -1, 2.5];"
        "  for (var j = 0; j < limits.length; j++) {"
        "    var direct = show(c[0].split(new RegExp(c[1], c[2]), limits[j]));"
        "    var splitter = show(c[0].split(new R(c[1], c[2]), limits[j]));"
        "    if (direct !== splitter) out.push(i + '/' + j + ': ' + direct + ' vs ' + splitter);"
        "  }"
        "}"
        "out.length ? out.join('; ') : 'same'";
    // A mismatch comes back as text such as "4/3: ... vs ...": the index of the case, the index of
    // the limit, then the direct result and the splitter's.
    EXPECT_EQ(eval(source), "same");
}

// Whatever a script could see of split's steps keeps the observable path:
// a Symbol.match getter (read by the splitter's construction), an exec or a
// flags getter replaced on the prototype, a limit converted by script after
// the species constructor was read, a constructor property.
TEST_F(RegExpScripts, SplitObserversSeeEveryStep) {
    // The expected counts follow from the standard steps. The splitter is constructed once, so the
    // Symbol.match getter runs once. On 'a,b' the sticky exec is called at 0, where it misses, at
    // 1, where it matches, and at 2, where it misses, so three times for two pieces. The log "c,v"
    // fixes that the constructor is read before the limit is converted, so the limit's valueOf
    // could still change things after the species is known. In the last row the own `flags` value
    // i is used and y is appended, although the pattern has no flags.
    expect_cases({
        {"var n = 0; Object.defineProperty(RegExp.prototype, Symbol.match, {get() { n++; return "
         "undefined; },"
         " configurable: true}); var k = 'a,b'.split(/,/).length; delete "
         "RegExp.prototype[Symbol.match]; k + ':' + n",
         "2:1"},
        {"var e = RegExp.prototype.exec, n = 0; RegExp.prototype.exec = function(s) { n++; return "
         "e.call(this, s); };"
         " var k = 'a,b'.split(/,/).length; RegExp.prototype.exec = e; k + ':' + n",
         "2:3"},
        {"var log = []; var r = /,/; Object.defineProperty(r, 'constructor', {get() { "
         "log.push('c'); return RegExp; }});"
         " 'a,b'.split(r, {valueOf() { log.push('v'); return 5; }}); log.join()",
         "c,v"},
        {"var r = /,/; Object.defineProperty(r, 'flags', {value: 'i'}); var log = [];"
         " r.constructor = function(p, f) { log.push(f); return new RegExp(p, f); };"
         " r.constructor[Symbol.species] = r.constructor; 'a,b'.split(r); log.join()",
         "iy"},
    });
}

// split's direct run reads the prototype's "constructor", Symbol.match and
// "exec" from what its pristine check remembered; a change made after warm
// runs (a getter, a plain write, a deletion, a species getter, an own
// constructor, another prototype) still sends the next split down the
// observable path, and the warm runs after each restoring agree again.
TEST_F(RegExpScripts, SplitSeesChangesAfterWarmRuns) {
    // Three splits before each row give the pristine check something to remember. The function
    // stays defined, so a row can run it again after it has restored the prototype.
    const std::string warm =
        "var warm = function() { for (var i = 0; i < 3; i++) 'a,b'.split(/,/); }; warm(); ";
    // The counts show which lookups a changed prototype brings back: one read of the constructor,
    // of Symbol.match or of the species, and three exec calls for 'a,b'. They are taken before or
    // across the second warm(), so an observer still active after the restore would raise them. In
    // the row that gives the RegExp another prototype with its own exec, n stays 0: the splitter
    // is built by the inherited constructor and gets RegExp.prototype, so the exec on `p` is not
    // reached.
    const Case cases[] = {
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'constructor'), n = 0; "
         "Object.defineProperty(RegExp.prototype, 'constructor', {get() { n++; return RegExp; }, "
         "configurable: true}); var k = show('a,b'.split(/,/)); "
         "Object.defineProperty(RegExp.prototype, 'constructor', d); warm(); k + ':' + n",
         "a,b:1"},
        {"var log = []; RegExp.prototype.constructor = {[Symbol.species]: function(p, f) { "
         "log.push(f); return new RegExp(p, f); }}; var k = show('a,b'.split(/,/)); "
         "RegExp.prototype.constructor = RegExp; warm(); k + ':' + log.join()",
         "a,b:y"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, Symbol.match), n = 0; "
         "Object.defineProperty(RegExp.prototype, Symbol.match, {get() { n++; return undefined; }, "
         "configurable: true}); var k = show('a,b'.split(/,/)); "
         "Object.defineProperty(RegExp.prototype, Symbol.match, d); warm(); k + ':' + n",
         "a,b:1"},
        {"var e = RegExp.prototype.exec, n = 0; RegExp.prototype.exec = function(s) { n++; return "
         "e.call(this, s); }; var k = show('a,b'.split(/,/)); RegExp.prototype.exec = e; warm(); k "
         "+ ':' + n",
         "a,b:3"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp, Symbol.species), n = 0; "
         "Object.defineProperty(RegExp, Symbol.species, {get() { n++; return RegExp; }, "
         "configurable: true}); var k = show('a,b'.split(/,/)); Object.defineProperty(RegExp, "
         "Symbol.species, d); warm(); k + ':' + n",
         "a,b:1"},
        {"var log = []; var r = /,/; r.constructor = {[Symbol.species]: function(p, f) { "
         "log.push(f); return new RegExp(p, f); }}; show('a,b'.split(r)) + ':' + log.join() + ':' "
         "+ show('a,b'.split(/,/))",
         "a,b:y:a,b"},
        {"var p = Object.create(RegExp.prototype), n = 0; p.exec = function(s) { n++; return "
         "RegExp.prototype.exec.call(this, s); }; var r = /,/; Object.setPrototypeOf(r, p); "
         "show('a,b'.split(r)) + ':' + n",
         "a,b:0"},
        {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, Symbol.match); delete "
         "RegExp.prototype[Symbol.match]; var k = show('a,b'.split(/,/)); var n = 0; "
         "Object.defineProperty(RegExp.prototype, Symbol.match, {get() { n++; return d.value; }, "
         "configurable: true}); k += ':' + show('a,b'.split(/,/)); "
         "Object.defineProperty(RegExp.prototype, Symbol.match, d); warm(); k + ':' + n",
         "a,b:a,b:1"},
    };
    for (const Case& c : cases) {
        // `expect_cases` is not used here because the warm-up has to stand between the helper and
        // the row, where it runs before the row makes its change.
        const std::string source = std::string(kShow) + warm + std::string(c.source);
        EXPECT_EQ(eval(source), c.expected) << c.source;
    }
}

// matchAll works on a copy of the RegExp: the iterator owns the copy, advances its lastIndex and
// leaves the original as it was.
TEST_F(RegExpScripts, SymbolMatchAllAndItsIterator) {
    // The copy starts at the original's lastIndex, so with 1 on 'aaa' the matches are at 1 and 2.
    // Called directly on a RegExp without g, the method yields one match and then is done. The
    // species constructor receives the RegExp itself and its flags, and whatever it returns does
    // the matching: /b/g finds b at 1. Two rows keep that object in `m` to interfere: lastIndex
    // set to 3 gives the empty match at the end of 'abc' and then done, and a read-only lastIndex
    // makes next throw again on the second call, so an error does not finish the iterator.
    expect_cases({
        {"var r = /a/g; var it = r[Symbol.matchAll]('aa'); it.next(); r.lastIndex", "0"},
        {"var r = /a/g; r.lastIndex = 1; var out = []; for (var m of 'aaa'.matchAll(r)) "
         "out.push(m.index); out.join()",
         "1,2"},
        {"var it = /a/[Symbol.matchAll]('aa'); var first = it.next(); var second = it.next();"
         " first.value[0] + first.done + second.value + second.done + it.next().done",
         "afalseundefinedtruetrue"},
        {"var n = 0; for (var m of 'ab'.matchAll(/(?:)/g)) n++; n", "3"},
        {"var a = 0, b = 0; for (var m of '\\ud83d\\ude00'.matchAll(/(?:)/gu)) a++;"
         " for (var m of '\\ud83d\\ude00'.matchAll(/(?:)/g)) b++; a + ':' + b",
         "2:3"},
        {"var it = RegExp.prototype[Symbol.matchAll].call(/a/y, 'aa'); it.next().value.index + ':' "
         "+ it.next().done",
         "0:true"},
        {"var it = RegExp.prototype[Symbol.matchAll].call(/a/gv, '\\ud83d\\ude00'); it.next().done",
         "true"},
        {"var log = []; var r = /a/g; r.constructor = {[Symbol.species]: function(p, f) {"
         " log.push((p === r) + f); return /b/g; }}; var it = r[Symbol.matchAll]('ab'); var m = "
         "it.next().value;"
         " log.join() + m[0] + m.index",
         "truegb1"},
        {"var log = []; var p = new Proxy(/a/g, {get(t, k) { log.push(String(k)); return "
         "Reflect.get(t, k); }});"
         " RegExp.prototype[Symbol.matchAll].call(p, 'a'); log.join()",
         "constructor,flags,Symbol(Symbol.match),source,lastIndex"},
        {"RegExp.prototype[Symbol.matchAll].call(1, {toString() { throw new Error('converted'); "
         "}})",
         "throws TypeError: this is not an object"},
        {"var next = Object.getPrototypeOf('a'.matchAll(/a/g)).next; next.call(new "
         "Map().entries())",
         "throws TypeError: O is not an RegExp String Iterator object"},
        {"var next = Object.getPrototypeOf('a'.matchAll(/a/g)).next; next.call(1)",
         "throws TypeError: O is not an object"},
        {"var m; var r = /(?:)/g; r.constructor = {[Symbol.species]: function(p, f) { m = new "
         "RegExp(p, f);"
         " return m; }}; var it = r[Symbol.matchAll]('abc'); it.next(); m.lastIndex = 3; var v = "
         "it.next().value;"
         " v.index + ':' + it.next().done",
         "3:true"},
        {"var m; var r = /(?:)/g; r.constructor = {[Symbol.species]: function(p, f) { m = new "
         "RegExp(p, f);"
         " return m; }}; var it = r[Symbol.matchAll]('ab'); it.next();"
         " Object.defineProperty(m, 'lastIndex', {writable: false}); var e1, e2;"
         " try { it.next(); } catch (e) { e1 = e.message; } try { it.next(); } catch (e) { e2 = "
         "e.message; }"
         " e1 + '|' + e2",
         "Could not set property 'lastIndex'.|Could not set property 'lastIndex'."},
        {"Object.prototype.toString.call('a'.matchAll(/a/g))", "[object RegExp String Iterator]"},
    });
}

// Values held across script calls of the symbol methods (replacers, user
// exec functions, species constructors, getters) stay rooted, and the
// iterator's record is traced.
TEST_F(RegExpScripts, SymbolMethodsWhileCollecting) {
    // From here on each call of a replacer, an exec or a getter can move or free whatever the
    // native method did not root before calling it.
    collect_at_every_safepoint();
    // `junk` allocates thirty objects at each call into script, and the subjects are concatenated,
    // so no literal keeps them alive. In the custom exec row the matches are at 2 and 4 with two
    // units each: "ab" is kept, "cd" and "ef" are replaced, and the captures c1 and c2 have to
    // last until the template is filled in. In the matchAll row the subject and the copied RegExp
    // are held by the iterator alone between the steps, and the second match, 'a22', starts at 3.
    expect_cases({
        {"var junk = function() { var t = []; for (var i = 0; i < 30; i++) t.push({i: i}); return "
         "t; };"
         "('a1' + 'b2' + 'c3').replace(/(\\d)/g, function(m, c, p) { junk(); return '<' + c + p + "
         "'>'; })",
         "a<11>b<23>c<35>"},
        {"var junk = function() { var t = []; for (var i = 0; i < 30; i++) t.push([i]); return t; "
         "};"
         "var rx = {flags: 'g', n: 0, exec(s) { junk(); return this.n++ < 2 ? {0: 'x' + this.n, "
         "index: 2 * this.n,"
         " length: 2, 1: 'c' + this.n} : null; }};"
         "RegExp.prototype[Symbol.replace].call(rx, 'a' + 'bcdef', '[$1$&]')",
         "ab[c1x1][c2x2]"},
        {"var junk = function() { var t = []; for (var i = 0; i < 30; i++) t.push({}); return t; };"
         "var R = class extends RegExp { exec(s) { junk(); return super.exec(s); } };"
         "show(('p' + 'éXqXr').split(new R('(X)')))",
         "pé,X,q,X,r"},
        {"var junk = function() { var t = []; for (var i = 0; i < 30; i++) t.push({}); return t; };"
         "var out = []; var it = ('é' + 'a1a22').matchAll(/a(\\d+)/g); junk();"
         "for (var m of it) { junk(); out.push(m[1] + m.index); } out.join()",
         "11,223"},
        {"var junk = function() { var t = []; for (var i = 0; i < 30; i++) t.push({}); return t; };"
         "var r = /z/; r.exec = function(s) { junk(); return {index: s.length}; }; "
         "r[Symbol.search]('ab' + 'c')",
         "3"},
        {"var junk = function() { var t = []; for (var i = 0; i < 30; i++) t.push({}); return t; };"
         "var r = /\\w/g; r.exec = function(s) { junk(); return RegExp.prototype.exec.call(this, "
         "s); };"
         "show(('é' + 'ab').match(r))",
         "a,b"},
    });
}

// The escaped text must match itself literally wherever it is inserted into a larger pattern, not
// just on its own.
TEST_F(RegExpScripts, Escape) {
    // A leading digit or ASCII letter is written as \x31 or \x61, so that it cannot extend an
    // escape that stands before it in the larger pattern; later ones stay, as the second 1 in
    // '1+1' does. Syntax characters get a backslash, other punctuation such as the comma a \x
    // form, because a backslash in front of it is not allowed in unicode mode. A lone surrogate is
    // escaped as well, so it cannot pair with a neighbour. Nothing is converted: a number or a
    // String object throws.
    expect_cases({
        {"RegExp.escape('1+1')", "\\x31\\+1"},
        {"RegExp.escape('a b')", "\\x61\\x20b"},
        {"RegExp.escape('_x')", "_x"},
        {"RegExp.escape('\\n') === '\\\\n'", "true"},
        {"RegExp.escape('\\u2028') === '\\\\u2028'", "true"},
        {"RegExp.escape('\\udc00') === '\\\\udc00'", "true"},
        {"RegExp.escape('\\u00a0x') === '\\\\xa0x'", "true"},
        {"RegExp.escape('.*?')", "\\.\\*\\?"},
        {"RegExp.escape(',=@')", "\\x2c\\x3d\\x40"},
        {"RegExp.escape('é1')", "é1"},
        {"RegExp.escape('')", ""},
        {"new RegExp(RegExp.escape('a.b(c)')).test('xa.b(c)') && !new "
         "RegExp(RegExp.escape('a.b')).test('axb')",
         "true"},
        {"RegExp.escape(new String('a'))", "throws TypeError: expected string"},
        {"RegExp.escape(1)", "throws TypeError: expected string"},
    });
}

// A run that starts while another run's match is still held takes a
// matcher of its own and leaves the held captures as they were; once the
// runs end, whether they matched or not, the kept matcher serves again.
TEST_F(RegExpScripts, RunsWhileAMatchIsHeldTakeAMatcherOfTheirOwn) {
    // Opened before the first value is created, because each `run` below executes a script that
    // may collect, and what the earlier ones returned has to survive that.
    RootScope roots(agent);
    // Two patterns and two subjects: `outer` matches `first`, `inner` matches `second`, and
    // `inner` finds nothing in `first`, which the miss further down relies on.
    const ScopedValue outer = ScopedValue::scope(agent, run("/(b+)(c)/").value);
    const ScopedValue inner = ScopedValue::scope(agent, run("/(x)(y)?z/").value);
    const ScopedValue first = ScopedValue::scope(agent, run("'abbcd and more'").value);
    const ScopedValue second = ScopedValue::scope(agent, run("'wxz'").value);
    // Writes a match as start:end, then each capture as start-end or u, each followed by a space.
    // It reads the match through the run it is given, so calling it later shows whether the
    // captures have changed meanwhile. The run must hold a match, which is why `kind` is asserted
    // before each use.
    auto captures = [](const RegExpRun& r) {
        std::string s;
        for (const auto& c : r.match->captures)
            s += c.present ? std::to_string(c.start) + "-" + std::to_string(c.end) + " " : "u ";
        return std::to_string(r.match->start) + ":" + std::to_string(r.match->end) + " " + s;
    };
    {
        // On 'abbcd and more' the match is units 1 to 4, with bb at 1-3 and c at 3-4. The result
        // stays alive to the end of this block and keeps its matcher in use.
        const RegExpRun held =
            run_compiled_pattern(agent, outer.get(agent), first.get(agent), 0, false);
        ASSERT_EQ(held.kind, RegExpRun::Kind::Match);
        // Compares addresses: with no other run active, the matcher is the one the agent keeps.
        EXPECT_EQ(&*held.matcher, agent.regexp_matcher.get());
        {
            // Started while `held` is alive, so the agent's matcher is taken; reusing it would
            // overwrite the captures that `held` still points to.
            const RegExpRun nested =
                run_compiled_pattern(agent, inner.get(agent), second.get(agent), 0, false);
            ASSERT_EQ(nested.kind, RegExpRun::Kind::Match);
            EXPECT_NE(&*nested.matcher, &*held.matcher);
            // On 'wxz' the match is 1 to 3, x is at 1-2, and the optional group did not take part
            // and shows as u.
            EXPECT_EQ(captures(nested), "1:3 1-2 u ");
        }
        // Read after the nested run has ended, which covers both a run that overwrites the
        // captures and one that resets them when it finishes.
        EXPECT_EQ(captures(held), "1:4 1-3 3-4 ");
    }
    // Both earlier results are destroyed by now, so the kept matcher is free. This run ends
    // without a match, and its temporary result is gone at the end of the statement, so a miss
    // must give the matcher back as well.
    EXPECT_EQ(run_compiled_pattern(agent, inner.get(agent), first.get(agent), 0, false).kind,
              RegExpRun::Kind::NoMatch);
    // The same pattern as the nested run, now with nothing else held, so that the only difference
    // is whether the kept matcher is free.
    const RegExpRun again =
        run_compiled_pattern(agent, inner.get(agent), second.get(agent), 0, false);
    ASSERT_EQ(again.kind, RegExpRun::Kind::Match);
    // Had the nested run or the miss failed to release properly, this run would have received a
    // matcher of its own, and the kept one would not serve again.
    EXPECT_EQ(&*again.matcher, agent.regexp_matcher.get());
}

}  // namespace
}  // namespace korva
