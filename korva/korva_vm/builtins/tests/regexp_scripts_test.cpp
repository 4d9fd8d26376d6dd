// RegExp objects as scripts use them: creation and its errors, literals,
// the exec driver (lastIndex, sticky and global, named groups, the step
// budget and the host's interrupt), exec, test, the flag getters, flags,
// source, toString and RegExp.escape.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

constexpr std::string_view kShow =
    "var show = function(a) { if (a === null) return 'null'; var s = '';"
    " for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (a[i] === undefined ? 'u' : a[i]); return s; };\n";

struct RegExpScripts : ScriptFixture {
    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            const std::string source = std::string(kShow) + std::string(c.source);
            EXPECT_EQ(eval(source), c.expected) << c.source;
        }
    }
};

TEST_F(RegExpScripts, ConstructorCopiesAndChecks) {
    expect_cases({
        {"var r = new RegExp('ab', 'gi'); r.source + '|' + r.flags + '|' + r.lastIndex", "ab|gi|0"},
        {"var r = new RegExp(/ab/g); r.source + '|' + r.flags", "ab|g"},
        {"var r = new RegExp(/ab/g, 'i'); r.source + '|' + r.flags", "ab|i"},
        {"var r = /a/; RegExp(r) === r", "true"},
        {"var r = /a/; RegExp(r, 'g') !== r && RegExp(r, 'g').global", "true"},
        {"var r = /a/; new RegExp(r) !== r", "true"},
        {"new RegExp().source + '|' + new RegExp(undefined).source", "(?:)|(?:)"},
        {"var o = {source: 'x+', flags: 'y'}; o[Symbol.match] = true; var r = new RegExp(o); r.source + r.flags",
         "x+y"},
        {"new RegExp('a', 'gg')", "throws SyntaxError: Invalid regular expression: Duplicated flag: `g` found"},
        {"new RegExp('a', 'uv')",
         "throws SyntaxError: Invalid regular expression: Invalid unicode flags combination `u` and `v`"},
        {"new RegExp('a', 'x')", "throws SyntaxError: Invalid regular expression: Unknown flag: `x` found"},
        {"new RegExp('(')", "throws SyntaxError: Invalid regular expression: Unterminated capturing group"},
        {"new RegExp(Symbol())", "throws TypeError: Cannot turn Symbol into string"},
        {"var F = function() {}; F.prototype = Object.create(RegExp.prototype);"
         "var r = Reflect.construct(RegExp, ['a'], F); Object.getPrototypeOf(r) === F.prototype && r.test('a')",
         "true"},
        {"typeof /a/ + (Object.getPrototypeOf(/a/) === RegExp.prototype)", "objecttrue"},
    });
}

// Deep nesting is refused before the pattern is parsed, with a text of its
// own; an escaped parenthesis does not count.
TEST_F(RegExpScripts, NestingDepthIsLimited) {
    expect_cases({
        {"new RegExp('('.repeat(200) + ')'.repeat(200)).test('')", "true"},
        {"new RegExp('('.repeat(257) + ')'.repeat(257))", "throws SyntaxError: regular expression is nested too deeply"},
        {"new RegExp('['.repeat(257) + ']')", "throws SyntaxError: regular expression is nested too deeply"},
        {"new RegExp('\\\\(\\\\(').test('((')", "true"},
    });
}

TEST_F(RegExpScripts, LiteralsGiveFreshObjects) {
    expect_cases({
        {"var f = function() { return /a/g; }; var x = f(), y = f(); x.lastIndex = 3;"
         "(x !== y) + ':' + y.lastIndex", "true:0"},
        {"var n = 0; for (var i = 0; i < 5; i++) if (/b+/.test('abbc')) n++; n", "5"},
        {"var r = /a/gimsuyd; r.flags", "dgimsuy"},
        {"/x/v.unicodeSets + ':' + /x/v.unicode", "true:false"},
    });
}

TEST_F(RegExpScripts, ExecDriverLastIndex) {
    expect_cases({
        {"var r = /a/y; r.lastIndex = 1; var m = r.exec('ba'); m.index + ':' + r.lastIndex", "1:2"},
        {"var r = /a/y; r.lastIndex = 1; show(r.exec('bb')) + ':' + r.lastIndex", "null:0"},
        {"var r = /a/; r.lastIndex = 5; r.exec('xa').index + ':' + r.lastIndex", "1:5"},
        {"var n = 0; var r = /a/; r.lastIndex = {valueOf() { n++; return 1; }}; r.exec('a'); n", "1"},
        {"var r = /a/g; r.lastIndex = 9; show(r.exec('aaa')) + ':' + r.lastIndex", "null:0"},
        {"var r = /a/g; var s = ''; var m; while ((m = r.exec('aXaa'))) s += m.index; s + ':' + r.lastIndex",
         "023:0"},
        {"var r = /./gu; r.lastIndex = 1; var m = r.exec('\\ud83d\\ude00'); m.index + ':' + m[0].length", "0:2"},
        {"var r = /./g; r.lastIndex = 1; var m = r.exec('\\ud83d\\ude00'); m.index + ':' + m[0].length", "1:1"},
        {"var r = /a/g; Object.defineProperty(r, 'lastIndex', {writable: false}); r.exec('a')",
         "throws TypeError: Could not set property 'lastIndex'."},
        {"var r = /a/; Object.defineProperty(r, 'lastIndex', {writable: false}); r.exec('a')[0]", "a"},
    });
}

TEST_F(RegExpScripts, MatchArrays) {
    expect_cases({
        {"var m = /(a)|(b)/.exec('b'); show(m) + ':' + m.index + ':' + m.input + ':' + m.groups",
         "b,u,b:0:b:undefined"},
        {"var m = /(?<a>x)|(?<a>y)/.exec('y'); m.groups.a", "y"},
        {"var m = /(?<a>x)|(?<a>y)/.exec('x'); m.groups.a", "x"},
        {"var m = /(?<a>x)|(?<a>y)/.exec('y'); Object.keys(m.groups).join()", "a"},
        {"var m = /(?<y>\\d{4})-(?<m>\\d\\d)/.exec('on 2024-05'); m.groups.y + m.groups.m + ':' + m.index",
         "202405:3"},
        {"Object.getPrototypeOf(/(?<a>.)/.exec('q').groups)", "null"},
        {"var m = /(?<a>x)?y/.exec('y'); ('a' in m.groups) + ':' + m.groups.a", "true:undefined"},
        {"var m = /b/d.exec('ab'); 'indices' in m", "false"},
        {"Object.keys(/(.)/.exec('ab')).join()", "0,1,index,input,groups"},
        {"var m = /é(.)/.exec('aéz'); m[1] + m.index", "z1"},
        {"var r = /\\u00e9/g; var s = 'éé'; r.exec(s); r.exec(s).index + ':' + r.lastIndex", "1:2"},
    });
}

TEST_F(RegExpScripts, BudgetFailuresLeaveLastIndex) {
    expect_cases({
        {"/(a+)+b/.exec('a'.repeat(40))", "throws RangeError: regular expression is too complex to match"},
        {"var r = /(a+)+b/g; r.lastIndex = 2; try { r.exec('a'.repeat(40)); } catch (e) {} r.lastIndex", "2"},
        {"var r = /(a+)+b/; try { r.test('a'.repeat(40)); 'no' } catch (e) { e instanceof RangeError }", "true"},
    });
}

bool always_interrupt(void*) { return true; }

TEST_F(RegExpScripts, HostInterruptStopsAMatch) {
    agent.host_hooks.interrupt_requested = always_interrupt;
    EXPECT_EQ(eval("/(a+)+b/.test('a'.repeat(40))"), "throws Error: Script terminated: interrupted");
    EXPECT_EQ(agent.termination_state, kTerminationInterrupted);
    agent.host_hooks.interrupt_requested = nullptr;
    reset_termination(agent);
}

TEST_F(RegExpScripts, ExecAndTestReceivers) {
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
        {"var seen; var r = /a/; r.exec = function(s) { seen = s; return null; }; r.test(5); typeof seen + seen",
         "string5"},
    });
}

TEST_F(RegExpScripts, FlagGetters) {
    expect_cases({
        {"var r = /a/dgimsuy; [r.hasIndices, r.global, r.ignoreCase, r.multiline, r.dotAll, r.unicode, r.sticky,"
         " r.unicodeSets].join()", "true,true,true,true,true,true,true,false"},
        {"var r = /a/; [r.hasIndices, r.global, r.ignoreCase, r.multiline, r.dotAll, r.unicode, r.sticky].join()",
         "false,false,false,false,false,false,false"},
        {"RegExp.prototype.global + ':' + RegExp.prototype.sticky", "undefined:undefined"},
        {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call({})",
         "throws TypeError: not a RegExp object"},
        {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call(1)", "throws TypeError: not an object"},
        {"RegExp.prototype.flags", ""},
        {"var get = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get;"
         "get.call({global: true, sticky: 1})", "gy"},
        {"var get = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get;"
         "get.call({hasIndices: 1, global: 1, ignoreCase: 1, multiline: 1, dotAll: 1, unicode: 1,"
         " unicodeSets: 1, sticky: 1})", "dgimsuvy"},
        {"var get = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get; get.call(1)",
         "throws TypeError: value is not object"},
        {"var log = []; var p = new Proxy({}, {get(t, k) { log.push(k); }});"
         "Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get.call(p); log.join()",
         "hasIndices,global,ignoreCase,multiline,dotAll,unicode,unicodeSets,sticky"},
        {"var r = /a/; Object.defineProperty(r, 'global', {value: true}); r.flags + ':' +"
         " Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call(r)", "g:false"},
    });
}

TEST_F(RegExpScripts, SourceAndToString) {
    expect_cases({
        {"var r = new RegExp('a/b', 'g'); r.source + ' ' + r.toString()", "a\\/b /a\\/b/g"},
        {"new RegExp('\\n').source", "\\n"},
        {"new RegExp('\\u2028').source === '\\u2028'", "true"},
        {"new RegExp('[\\b]').source", "[\\b]"},
        {"new RegExp('').source + ' ' + String(new RegExp(''))", "(?:) /(?:)/"},
        {"RegExp.prototype.source + ' ' + RegExp.prototype.toString()", "(?:) /(?:)/"},
        {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'source').get.call({})",
         "throws TypeError: Expected RegExp object or %RegExp.prototype% intrinsic object"},
        {"RegExp.prototype.toString.call({source: 'a', flags: 'g'})", "/a/g"},
        {"var r = /a/g; Object.defineProperty(r, 'source', {value: 'zz'}); r.toString()", "/a/g"},
        {"RegExp.prototype.toString.call(1)", "throws TypeError: 1 is not an object"},
        {"RegExp.prototype.toString.call(Symbol('x'))", "throws TypeError: Symbol(x) is not an object"},
        {"String(/a/dgimsuy)", "/a/dgimsuy"},
    });
}

// With a collection at every safepoint, values held across script calls
// (getters of "source" and "flags", valueOf of lastIndex, a user exec)
// must stay rooted and the records' strings traced.
TEST_F(RegExpScripts, CollectionsWhileScriptRuns) {
    collect_at_every_safepoint();
    expect_cases({
        {"var o = {get source() { var t = []; for (var i = 0; i < 50; i++) t.push({i: i}); return 'b' + 'c+'; },"
         " get flags() { var t = []; for (var i = 0; i < 50; i++) t.push([i]); return 'g'; }};"
         "o[Symbol.match] = true; var r = new RegExp(o); r.source + r.flags + r.exec('abcc')[0]", "bc+gbcc"},
        {"var r = /(?<w>é+)/g; r.lastIndex = {valueOf() { var t = []; for (var i = 0; i < 50; i++) t.push({}); return 1; }};"
         "var s = 'aéé' + 'x'; var m = r.exec(s); m.groups.w + m.index + r.lastIndex", "éé13"},
        {"var out = ''; for (var k = 0; k < 20; k++) { var r = new RegExp('(\\\\d)' + k); out += r.test('x' + 5 + k) ? 1 : 0; }"
         " out", "11111111111111111111"},
        {"var r = /a/; r.exec = function(s) { var t = []; for (var i = 0; i < 50; i++) t.push({}); return {s: s}; };"
         "r.test('q' + 'z')", "true"},
        {"RegExp.prototype.toString.call({get source() { return 'p' + 1; }, get flags() { return 'y'; }})", "/p1/y"},
    });
}

TEST_F(RegExpScripts, Escape) {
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
        {"new RegExp(RegExp.escape('a.b(c)')).test('xa.b(c)') && !new RegExp(RegExp.escape('a.b')).test('axb')",
         "true"},
        {"RegExp.escape(new String('a'))", "throws TypeError: expected string"},
        {"RegExp.escape(1)", "throws TypeError: expected string"},
    });
}

}  // namespace
}  // namespace korva
