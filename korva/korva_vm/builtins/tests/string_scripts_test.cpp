// String.prototype, String.fromCharCode / fromCodePoint and the String
// iterator as scripts use them: each case runs a script in a fresh realm
// and compares its completion value (or the thrown error) with the
// expected text.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/builtins/string_substitution.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// `codes` lists a string's UTF-16 code units in decimal, so that cases can
// show lone surrogates; `show` lists an array's elements.
constexpr std::string_view kPrelude =
    "var codes = function(s) { var r = ''; for (var i = 0; i < s.length; i++) r += (i ? ' ' : '') "
    "+ s.charCodeAt(i);"
    " return r; };\n"
    "var show = function(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + "
    "a[i]; return s; };\n";

// The script fixture plus a table runner. The inherited helpers eval, run, text_of and agent do
// the work. Most tests compare scripts as text through expect_cases, while the substitution tests
// call the C++ function directly and need agent to build their strings.
struct StringScripts : ScriptFixture {
    // Runs a table in order and checks each completion value as text. Globals made by one eval
    // stay visible to later ones in the same test, which SplitPieceListsMeetTheHeapLimit relies
    // on. A case that patches a builtin, such as String.prototype[Symbol.replace], therefore
    // leaves it patched for the rows below unless it undoes the change itself. TEST_F builds a new
    // fixture per test, so nothing carries over between tests.
    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            // The prelude consists of var statements, which have no completion value, so the
            // result still comes from the last expression of the case. It goes in front of every
            // case because rows may call codes or show without declaring them.
            const std::string source = std::string(kPrelude) + std::string(c.source);
            // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The message
            // prints only the case's own source, leaving out the prelude.
            EXPECT_EQ(eval(source), c.expected) << c.source;
        }
    }
};

// Pins the order of conversions: the null or undefined check comes first, then the receiver's
// toString, then the arguments. In the 'rrecv' row the receiver logs 'r' and throws, and the catch
// adds the message 'recv'; a 'p' in the log would mean the position was converted too early. The
// 'ysp' row shows the same order when nothing throws: 'y' is the character at 1, followed by the
// log 'sp'. Fractional positions are truncated, so 1.5 reads index 1.
TEST_F(StringScripts, ReceiversAndArguments) {
    expect_cases({
        {"'abc'.charAt() + 'abc'.charAt(undefined)", "aa"},
        {"String.prototype.slice.call(null)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"String.prototype.padEnd.call(undefined, {valueOf() { throw 1; }})",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var log = ''; var o = {toString() { log += 'r'; throw new Error('recv'); }};"
         "try { String.prototype.indexOf.call(o, 'a', {valueOf() { log += 'p'; return 0; }}); } "
         "catch (e) { log += e.message; }"
         "log",
         "rrecv"},
        {"'abc'.indexOf('a', Symbol.iterator)",
         "throws TypeError: cannot convert symbol to number"},
        {"'abc'.indexOf('a', 1n)", "throws TypeError: cannot convert bigint to number"},
        {"'abc'.charAt(1.0) + 'abc'.charAt(1) + 'abc'.charAt(1.5)", "bbb"},
        {"var log = ''; var s = {toString() { log += 's'; return 'xyz'; }};"
         "var p = {valueOf() { log += 'p'; return 1; }}; String.prototype.charAt.call(s, p) + log",
         "ysp"},
    });
}

// Indexes count UTF-16 code units, and 2 ** 53 must stay out of range instead of wrapping into it.
// U+1D7D8 is stored as 55349 57304, so charAt(1) returns the lone second half. codePointAt(0)
// joins a pair, while codePointAt(1) on the same string gives only the trailing unit. Out of
// range, charCodeAt gives NaN, charAt an empty string, and at and codePointAt undefined. Only at
// counts negative indexes from the end.
TEST_F(StringScripts, CharacterAccess) {
    expect_cases({
        {"var s = 'abc'; show([s.charCodeAt(3), s.charCodeAt(-1), s.charCodeAt(Infinity), "
         "s.charCodeAt(-Infinity),"
         " s.charCodeAt(2 ** 53)])",
         "NaN,NaN,NaN,NaN,NaN"},
        {"var s = 'abc'; '[' + s.charAt(3) + s.charAt(-1) + s.charAt(Infinity) + s.charAt(2 ** 53) "
         "+ ']'",
         "[]"},
        {"'abc'.charAt(NaN) + 'abc'.charAt('x') + 'abc'.charAt(-0.5)", "aaa"},
        {"var s = '\\u{1D7D8}'; s.charCodeAt(0) + ' ' + s.charCodeAt(1) + ' ' + codes(s.charAt(1))",
         "55349 57304 57304"},
        {"String.prototype.charAt.call(12.5, 2)", "."},
        {"'\\u0800x'.charAt(0).length + ':' + 'x'.charAt(0)", "1:x"},
        {"'abc'.at(-1) + 'abc'.at() + 'abc'.at(NaN)", "caa"},
        {"'abc'.at(3) === undefined && 'abc'.at(-4) === undefined", "true"},
        {"var s = '\\u{1F600}'; codes(s.at(0)) + ' ' + codes(s.at(-1))", "55357 56832"},
        {"var s = '\\u{1F600}'; s.codePointAt(0) + ' ' + s.codePointAt(1)", "128512 56832"},
        {"'abc'.codePointAt(-1) === undefined && 'abc'.codePointAt(3) === undefined", "true"},
        {"'abc'.codePointAt(1.9)", "98"},
        {"var s = ''; for (var i = 0; i < 100; i++) s += 'a'; s += 'b';"
         " s.codePointAt(100) + ':' + s.codePointAt(0)",
         "98:97"},
        {"'\\uD800'.codePointAt(0) + ' ' + 'a\\uDC00'.codePointAt(1)", "55296 56320"},
    });
}

// The three methods treat odd bounds differently. slice counts negatives from the end and gives an
// empty string for crossed bounds, so slice(4, 2) is empty. substring clamps negatives to 0 and
// swaps crossed bounds, so substring(4, 2) is 'cd'. The second argument of substr is a length, so
// substr(1, -1) is empty, while an undefined length runs to the end. Start is converted before end
// or length: the log 'ss' shows that a throwing start leaves the end untouched. Cuts may fall
// inside a surrogate pair.
TEST_F(StringScripts, SliceSubstringSubstr) {
    expect_cases({
        {"var s = 'abcdef'; show([s.slice(-2), s.slice(2, -1), '[' + s.slice(4, 2) + ']', "
         "s.substring(4, 2),"
         " s.substring(-2), s.substring(NaN, 2)])",
         "ef,cde,[],cd,abcdef,ab"},
        {"'abcdef'.slice(-Infinity) + '|' + 'abcdef'.slice(-10)", "abcdef|abcdef"},
        {"'abcdef'.slice(1.5) + '|' + 'abcdef'.slice(1, 2.5)", "bcdef|b"},
        {"var s = 'a\\u{1D7D8}'; codes(s.slice(0, 2)) + '|' + codes(s.slice(2))", "97 55349|57304"},
        {"var log = ''; try { 'abc'.substring({valueOf() { log += 's'; throw 1; }}, {valueOf() { "
         "log += 'e'; return 1; }}); }"
         " catch (e) {} try { 'abc'.slice({valueOf() { log += 's'; throw 1; }}, {valueOf() { log "
         "+= 'e'; return 1; }}); }"
         " catch (e) {} log",
         "ss"},
        {"String.prototype.substring.call(12345, 1, 3)", "23"},
        {"var s = 'abcde'; show([s.substr(), s.substr(-3), s.substr(-Infinity, 2), '[' + "
         "s.substr(Infinity) + ']',"
         " '[' + s.substr(7) + ']'])",
         "abcde,cde,ab,[],[]"},
        {"var s = 'abcde'; '[' + s.substr(1, -1) + s.substr(1, NaN) + s.substr(1, -0) + ']' + "
         "s.substr(1, undefined) + '|'"
         " + s.substr(1, Infinity)",
         "[]bcde|bcde"},
        {"codes('\\u{1F600}'.substr(1, 1))", "56832"},
        {"var log = ''; 'abcde'.substr({valueOf() { log += 's'; return 1; }}, {valueOf() { log += "
         "'l'; return 2; }}) + log",
         "bcsl"},
    });
}

// The target length is converted first, and the filler is only looked at if padding is needed.
// That is why padStart(-1, Symbol.iterator) returns 'abc' instead of throwing. An empty filler
// returns the string before the size limit matters, so 2 ** 40 passes with '', whereas 2 ** 30
// with the default space throws. The filler is cut by code units: padding 'a' to 2 with a
// surrogate pair keeps only its first half, 55349. Padding 'abc' to 10 with 'foo' needs 7 units,
// 'foofoof'.
TEST_F(StringScripts, Padding) {
    expect_cases({
        {"'abc'.padStart(10, 'foo')", "foofoofabc"},
        {"'abc'.padStart(6, '12345') + '|' + 'abc'.padEnd(6, '12345')", "123abc|abc123"},
        {"'[' + 'abc'.padStart(10) + ']'", "[       abc]"},
        {"'abc'.padStart(-1, Symbol.iterator) + 'abc'.padEnd(NaN) + 'abc'.padEnd(undefined) + "
         "'abc'.padEnd(3, {toString() { throw 1; }})",
         "abcabcabcabc"},
        {"'abc'.padEnd(2 ** 40, '')", "abc"},
        {"'x'.padEnd(2 ** 30)", "throws RangeError: Invalid string length"},
        {"codes('a'.padEnd(2, '\\u{1D7D8}'))", "97 55349"},
        {"var log = ''; try { 'a'.padEnd({valueOf() { log += 'm'; throw 1; }}, {toString() { log "
         "+= 'f'; return 'x'; }}); }"
         " catch (e) {} try { String.prototype.padEnd.call({toString() { log += 'r'; throw 1; }},"
         " {valueOf() { log += 'm'; return 3; }}); } catch (e) {} log",
         "mr"},
        {"'ab'.padEnd(5, 12)", "ab121"},
    });
}

// includes, startsWith and endsWith reject an object whose Symbol.match is truthy, while indexOf
// ignores that property and searches for the object's text. The property is read after the
// receiver is converted, hence the log 't' without 'm'. Positions clamp to the length. The value 2
// ** 32 + 1 catches a cut to 32 bits: it would become 1, and indexOf('', p) would return 1 instead
// of 3. For endsWith the position marks the end of the searched part, so endsWith('ab', 2) on
// 'abc' is true.
TEST_F(StringScripts, PrefixSuffixAndSubstringTests) {
    expect_cases({
        {"var re = {}; re[Symbol.match] = true; 'abc'.includes(re)",
         "throws TypeError: searchString is RegExp"},
        {"var re = {toString() { return 'b'; }}; re[Symbol.match] = 1; 'abc'.endsWith(re)",
         "throws TypeError: searchString is RegExp"},
        {"var re = {toString() { return 'b'; }}; re[Symbol.match] = 1; 'abc'.indexOf(re)", "1"},
        {"var re = {toString() { return 'b'; }}; re[Symbol.match] = false; 'abc'.startsWith(re, 1)",
         "true"},
        {"show(['abc'.indexOf('', 10), 'abc'.indexOf('', -5), 'abc'.includes(''), "
         "'abc'.indexOf('c', 1),"
         " 'abcabc'.indexOf('c', 3), 'abc'.indexOf('d')])",
         "3,0,true,2,5,-1"},
        {"show(['abc'.startsWith('', 10), 'abc'.startsWith('c', 10), 'abc'.startsWith('c', 2), "
         "'abc'.startsWith('ab')])",
         "true,false,true,true"},
        {"show(['abc'.endsWith('ab', 2), 'abc'.endsWith('ab', 100), 'abc'.endsWith('ab'), "
         "'abc'.endsWith('ab', 1),"
         " 'abc'.endsWith('bc')])",
         "true,false,false,false,true"},
        {"var p = 2 ** 32 + 1; show(['abc'.indexOf('', p), 'abc'.includes('c', p), "
         "'abc'.startsWith('', p),"
         " 'abc'.endsWith('c', p)])",
         "3,false,true,true"},
        {"var s = '\\u{1D7D8}'; s.startsWith('\\uD835') + ' ' + s.endsWith('\\uDFD8') + ' ' + "
         "s.indexOf('\\uDFD8')",
         "true true 1"},
        {"var log = ''; var re = {}; Object.defineProperty(re, Symbol.match, {get() { log += 'm'; "
         "return false; }});"
         "try { String.prototype.includes.call({toString() { log += 't'; throw 1; }}, re); } catch "
         "(e) {} log",
         "t"},
        {"'a\\u00e9\\u{1F600}b'.indexOf('b') + ' ' + 'a\\u00e9\\u{1F600}b\\u{1F600}b'.indexOf('b', "
         "5)",
         "4 7"},
    });
}

// Joining two surrogate halves must give the same string as the literal pair, with length 2 and
// code point 128512. The oversized concat adds 1024 arguments of 2 ** 20 units to a receiver of
// the same size, so no single piece is too long and only the sum passes the limit. In lastIndexOf
// a NaN position means search from the end, while a negative one clamps to 0. Receiver, needle and
// position are converted in that order, logged as 'snp'.
TEST_F(StringScripts, ConcatAndLastIndexOf) {
    expect_cases({
        {"'a'.concat() + '|' + ''.concat('', '') + '|' + 'a'.concat(1, null, undefined)",
         "a||a1nullundefined"},
        {"'a'.concat(Symbol.iterator)", "throws TypeError: Cannot turn Symbol into string"},
        {"var log = ''; var o = {toString() { log += 'o'; return 'O'; }}; 'a'.concat('b', o, 3) + "
         "log",
         "abO3o"},
        {"var s = '\\uD83D'.concat('\\uDE00'); s.length + ' ' + (s === '\\u{1F600}') + ' ' + "
         "s.codePointAt(0)",
         "2 true 128512"},
        {"String.prototype.concat.call(null)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var s = 'x'.padEnd(2 ** 20); var a = []; for (var i = 0; i < 1024; i++) a[i] = s; "
         "s.concat.apply(s, a)",
         "throws RangeError: Invalid string length"},
        {"show(['canal'.lastIndexOf('a'), 'canal'.lastIndexOf('a', 2), 'canal'.lastIndexOf('a', 0),"
         " 'canal'.lastIndexOf('x')])",
         "3,1,-1,-1"},
        {"show(['abc'.lastIndexOf('', 10), 'abc'.lastIndexOf('', -5), 'abc'.lastIndexOf('c', NaN),"
         " 'ab'.lastIndexOf('abc')])",
         "3,0,2,-1"},
        {"var s = '\\u{1F600}x'; s.lastIndexOf('\\uDE00x') + ' ' + s.lastIndexOf('\\uDE00x', 5)",
         "1 1"},
        {"('a\\u{1F600}').lastIndexOf('a\\uD83D')", "0"},
        {"var s = 'a\\u{1F600}a'; s.lastIndexOf('a', 2) + ' ' + s.lastIndexOf('\\u{1F600}', 2)",
         "0 1"},
        {"var s = 'ab\\u00e9ab\\u{1F600}ab'; show([s.lastIndexOf('ab'), s.lastIndexOf('ab', 6), "
         "s.lastIndexOf('ab', 2),"
         " s.lastIndexOf('\\u00e9a')])",
         "7,3,0,2"},
        {"var log = ''; try { String.prototype.lastIndexOf.call({toString() { log += 's'; return "
         "'a'; }},"
         " {toString() { log += 'n'; return 'a'; }}, {valueOf() { log += 'p'; throw 1; }}); } "
         "catch (e) {} log",
         "snp"},
    });
}

// Reverse search against a plain scan, over needles of every period shape.
TEST_F(StringScripts, LastIndexOfAgreesWithScan) {
    // The script works out its own answer for each needle and start. It steps down from the
    // smaller of start and hay.length - n.length and compares substrings until one matches,
    // leaving -1 if none does. Starts run up to hay.length inclusive, so clamping is covered, and
    // needles such as 'abc' and 'zz' do not occur in the text at all. Mismatches are collected as
    // needle@start, so a failure lists every disagreement at once instead of the first.
    expect_cases({
        {"var hay = 'abababcabababaaaabbbaabaababa\\u00e9ab\\u00e9\\u{1F600}aa\\u{1F600}';"
         "var needles = ['a', 'b', 'ab', 'ba', 'aa', 'aaa', 'aaaa', 'abab', 'ababa', 'abc', 'cab', "
         "'baab', 'aabaab',"
         " '\\u00e9', '\\u00e9a', 'a\\u{1F600}', '\\u{1F600}', 'zz'];"
         "var bad = '';"
         "for (var k = 0; k < needles.length; k++) { var n = needles[k];"
         "  for (var start = 0; start <= hay.length; start++) {"
         "    var want = -1; for (var i = start < hay.length - n.length ? start : hay.length - "
         "n.length; i >= 0; i--) {"
         "      if (hay.substring(i, i + n.length) === n) { want = i; break; } }"
         "    if (hay.lastIndexOf(n, start) !== want) bad += n + '@' + start + ' '; } }"
         "bad === '' ? 'same' : bad",
         "same"},
    });
}

// The expected order is by code point, without collation: 'B' sorts before 'a' and U+00E4 after
// 'z'. The U+FFFF row tells code points from code units. U+10000 starts with the unit 0xD800,
// which is below 0xFFFF, so a unit comparison would give 1 instead of -1. Composed and decomposed
// forms of the same letter stay different, and a missing argument is compared as the text
// 'undefined'.
TEST_F(StringScripts, LocaleCompare) {
    expect_cases({
        {"show(['a'.localeCompare('b'), 'b'.localeCompare('a'), 'a'.localeCompare('a'), "
         "'a'.localeCompare('ab'),"
         " ''.localeCompare(''), 'B'.localeCompare('a'), '\\u00e4'.localeCompare('z')])",
         "-1,1,0,-1,0,-1,1"},
        {"'\\u00e9'.localeCompare('e\\u0301') !== 0", "true"},
        {"'\\uFFFF'.localeCompare('\\u{10000}')", "-1"},
        {"'a'.localeCompare('b', 'de', {sensitivity: 'base'})", "-1"},
        {"'undefined'.localeCompare()", "0"},
        {"String.prototype.localeCompare.call(undefined, 'a')",
         "throws TypeError: Argument cannot be converted into an object"},
    });
}

TEST_F(StringScripts, Trimming) {
    expect_cases({
        {"'[' + ' \\t\\n '.trim() + '|' + ' \\t '.trimStart() + '|' + ' \\n '.trimEnd() + ']'",
         "[||]"},
        {"'\\uFEFFx\\uFEFF'.trim() + '|' + codes('\\u0085x\\u180E'.trim())", "x|133 120 6158"},
        {"codes('"
         "\\t\\n\\v\\f\\r\\u2028\\u2029\\u00a0\\u1680\\u2000\\u200a\\u202f\\u205f\\u3000x\\u200b'."
         "trim())",
         "120 8203"},
        {"var s = 'ab  '; var t = '  ab'; (s.trimStart() === s) + ' ' + (t.trimEnd() === t)",
         "true true"},
        {"codes(' \\uD800 '.trim()) + '|' + codes('\\uD800'.trim())", "55296|55296"},
        {"codes('\\uDC00 \\uD800 '.trimEnd()) + '|' + codes(' \\uDC00a'.trimStart())",
         "56320 32 55296|56320 97"},
        {"String.prototype.trim.call(12) + typeof String.prototype.trim.call(12)", "12string"},
        {"String.prototype.trim.call(undefined)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"' a b '.trimStart() + '|' + ' a b '.trimEnd() + '|'", "a b | a b|"},
    });
}

// toString and valueOf accept a string or a String wrapper and throw for other receivers instead
// of converting them, unlike the iterator method, which turns 105 into '105'. toWellFormed
// replaces a lone half with 65533; a low half followed by a high half is no pair, so it gives two
// replacements. Iteration goes by code point, which makes the lengths 1, 2, 1 in '3:121'. next
// checks for a real iterator, so inheriting from its prototype is not enough, and a finished
// iterator stays done.
TEST_F(StringScripts, ValueWellFormedAndIteration) {
    expect_cases({
        {"String.prototype.toString.call(new Object('w')) + String.prototype.valueOf.call('v')",
         "wv"},
        {"String.prototype.toString.call(new Object(1))", "throws TypeError: Not a string value"},
        {"String.prototype.valueOf.call({})", "throws TypeError: Not a string value"},
        {"String.prototype.toString !== String.prototype.valueOf", "true"},
        {"show(['\\uD800'.isWellFormed(), '\\uDC00'.isWellFormed(), "
         "'\\uD83D\\uDE00'.isWellFormed(), ''.isWellFormed()])",
         "false,false,true,true"},
        {"codes('\\uD800a'.toWellFormed()) + '|' + codes('\\uDC00\\uD800'.toWellFormed())",
         "65533 97|65533 65533"},
        {"var s = 'abc\\u00e9'; s.toWellFormed() === s", "true"},
        {"var a = [...'a\\u{1F600}\\uDC00']; a.length + ':' + a[0].length + a[1].length + "
         "a[2].length",
         "3:121"},
        {"var it = ''[Symbol.iterator](); var r = it.next(); r.done + ' ' + r.value",
         "true undefined"},
        {"var it = 'x'[Symbol.iterator](); it.next(); it.next(); var r = it.next(); r.done + ' ' + "
         "r.value",
         "true undefined"},
        {"var it = ''[Symbol.iterator](); it.next.call({})",
         "throws TypeError: not a string iterator"},
        {"var it = ''[Symbol.iterator](); it.next.call(Object.create(Object.getPrototypeOf(it)))",
         "throws TypeError: not a string iterator"},
        {"var s = ''; for (var c of String.prototype[Symbol.iterator].call(105)) s += c + '.'; s",
         "1.0.5."},
        {"Object.prototype.toString.call(''[Symbol.iterator]())", "[object String Iterator]"},
        {"String.prototype.isWellFormed.call(null)",
         "throws TypeError: Argument cannot be converted into an object"},
    });
}

// In an attribute value only the double quote is escaped, so 'a"b<&' becomes a&quot;b<& with the
// other characters as they were. A missing argument is written as the text undefined. Lone
// surrogates pass through both the body and the attribute; in the link row 55296 is followed by
// the six units of &quot;. The receiver is converted before the attribute, so a throwing receiver
// logs 'r' alone.
TEST_F(StringScripts, HtmlMethods) {
    expect_cases({
        {"'x'.anchor()", "<a name=\"undefined\">x</a>"},
        {"'x'.link('a\"b<&')", "<a href=\"a&quot;b<&\">x</a>"},
        {"'x'.fontcolor('red') + 'x'.fontsize(7)",
         "<font color=\"red\">x</font><font size=\"7\">x</font>"},
        {"String.prototype.bold.call(undefined)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"String.prototype.bold.call(5)", "<b>5</b>"},
        {"codes('\\uD800'.big())", "60 98 105 103 62 55296 60 47 98 105 103 62"},
        {"codes('x'.link('\\uD800\"'))",
         "60 97 32 104 114 101 102 61 34 55296 38 113 117 111 116 59 34 62 120 60 47 97 62"},
        {"show(['a'.big(), 'a'.blink(), 'a'.fixed(), 'a'.italics(), 'a'.small(), 'a'.strike(), "
         "'a'.sub(), 'a'.sup()])",
         "<big>a</big>,<blink>a</blink>,<tt>a</tt>,<i>a</i>,<small>a</small>,<strike>a</"
         "strike>,<sub>a</sub>,<sup>a</sup>"},
        {"var log = ''; try { String.prototype.link.call({toString() { log += 'r'; throw 1; }}, "
         "{toString() { log += 'v'; }}); }"
         " catch (e) {} log",
         "r"},
    });
}

// fromCharCode keeps the low 16 bits of each number: 0x10041 gives 'A', -1 gives 65535 and NaN
// gives 0, which together read 'A655350'. fromCodePoint converts to a number as well but rejects
// fractions, NaN, negatives and anything from 1114112 (0x110000) up. Surrogate values are allowed
// there, and a high half followed by a low half equals the code point they form. Arguments are
// converted from left to right, so a throwing first argument leaves the second unread.
TEST_F(StringScripts, FromCharCodeAndFromCodePoint) {
    expect_cases({
        {"String.fromCharCode(0x10041) + codes(String.fromCharCode(-1)) + "
         "codes(String.fromCharCode(NaN))",
         "A655350"},
        {"var s = String.fromCharCode(0xD83D, 0xDE00); s === '\\u{1F600}' && s.codePointAt(0) === "
         "0x1F600",
         "true"},
        {"codes(String.fromCharCode(0xD83D)) + ' ' + String.fromCharCode(0xD83D).isWellFormed()",
         "55357 false"},
        {"'[' + String.fromCharCode() + String.fromCodePoint() + ']'", "[]"},
        {"String.fromCharCode(104, 105.7, '33')", "hi!"},
        {"String.fromCodePoint(1114112)", "throws RangeError: 1114112 is not a valid code point"},
        {"String.fromCodePoint(-1)", "throws RangeError: -1 is not a valid code point"},
        {"String.fromCodePoint(1.5)", "throws RangeError: 1.5 is not a valid code point"},
        {"String.fromCodePoint(NaN)", "throws RangeError: NaN is not a valid code point"},
        {"String.fromCodePoint('65') + String.fromCodePoint(0x1F600).length", "A2"},
        {"String.fromCodePoint(0xD83D, 0xDE00) === String.fromCodePoint(0x1F600)", "true"},
        {"codes(String.fromCodePoint(0xDC00, 0xD800))", "56320 55296"},
        {"var log = ''; try { String.fromCodePoint({valueOf() { log += 'a'; throw 1; }}, "
         "{valueOf() { log += 'b'; return 1; }}); }"
         " catch (e) {} try { String.fromCharCode({valueOf() { log += 'a'; throw 1; }}, {valueOf() "
         "{ log += 'b'; return 1; }}); }"
         " catch (e) {} log",
         "aa"},
    });
}

// Replacement templates through replace with a string pattern: the match
// is 'b' at position 1 of 'abc'.
TEST_F(StringScripts, ReplacementPatterns) {
    // With a string pattern there are no captures, so $1 and $<x> stay as text, as do $0 and a
    // trailing dollar. '$$$&$' reads as a dollar, the match, and a literal dollar, giving 'a$b$c'.
    // Text returned by a function is inserted without expansion. The surrogate rows match one half
    // of a pair, so the prefix or suffix inserted is the other half, and the result must hold the
    // halves as separate units where they do not form a pair.
    expect_cases({
        {"var t = 'x'; 'abc'.replace('b', t) === 'axc'", "true"},
        {"show(['abc'.replace('b', '$'), 'abc'.replace('b', '$x'), 'abc'.replace('b', '$0'), "
         "'abc'.replace('b', '$00'),"
         " 'abc'.replace('b', '$1'), 'abc'.replace('b', '$<x>'), 'abc'.replace('b', '$<')])",
         "a$c,a$xc,a$0c,a$00c,a$1c,a$<x>c,a$<c"},
        {"show(['abc'.replace('b', '$$'), 'abc'.replace('b', '[$&]'), 'abc'.replace('b', '[$`]'),"
         " 'abc'.replace('b', \"[$']\"), 'abc'.replace('b', '$$$&$')])",
         "a$c,a[b]c,a[a]c,a[c]c,a$b$c"},
        {"'x'.replace('x', '$&$&') + '|' + 'x'.replace('x', \"$'\") + '|'", "xx||"},
        {"'abc'.replace('b', function() { return '$&'; })", "a$&c"},
        {"var s = '\\u{1F600}'; codes(s.replace('\\uDE00', '[$`]')) + ' | ' + "
         "codes(s.replace('\\uD83D', \"$'\"))",
         "55357 91 55357 93 | 56832 56832"},
        {"var s = '\\u{1F600}'; var r = s.replace('\\uDE00', \"$`\"); r.length + ' ' + codes(r)",
         "2 55357 55357"},
        {"var s = 'a\\uD83D'; var r = s.replace('a', '\\uDE00'.concat(\"$'\")); codes(r)",
         "56832 55357 55357"},
    });
}

// GetSubstitution with captures and named captures, called directly: the
// match is 'b' at position 1 of 'abc', capture k is k in parentheses.
struct SubstitutionCase {
    std::string_view replacement;
    // Decides how two digits are read: "$12" is capture 12 when there are 12, but with 11 it is
    // capture 1 followed by a literal 2. Captures 1 up to this number are built for the call.
    uint32_t capture_count;
    std::string_view expected;
};

TEST_F(StringScripts, SubstitutionWithCaptures) {
    // Two digits are tried first and used if that capture exists, otherwise one digit is tried,
    // otherwise the text stays. So "$99" with 12 captures becomes capture 9 and a literal 9, "$01"
    // is capture 1, and "$2" with one capture is left alone. "$$1" shows that the escaped dollar
    // is consumed before the digit can be read as a reference.
    const SubstitutionCase cases[] = {
        {"$1", 1, "(1)"},    {"$10", 1, "(1)0"},    {"$01", 1, "(1)"},   {"$2", 1, "$2"},
        {"$0", 1, "$0"},     {"$12", 12, "(12)"},   {"$12", 11, "(1)2"}, {"$11", 11, "(11)"},
        {"$99", 12, "(9)9"}, {"$3$1", 3, "(3)(1)"}, {"x$", 3, "x$"},     {"$$1", 1, "$1"},
        {"$<n>", 1, "$<n>"}, {"[$5]", 5, "[]"},     {"$", 0, "$"},
    };
    for (const SubstitutionCase& c : cases) {
        std::vector<Value> captures;
        // Capture 5 is undefined, standing for a group that took no part in the match. The
        // reference still counts as valid and inserts nothing, so "[$5]" gives "[]" instead of
        // keeping the "$5".
        for (uint32_t k = 1; k <= c.capture_count; ++k)
            captures.push_back(k == 5 ? Value::undefined()
                                      : String::from_str(agent, "(" + std::to_string(k) + ")"));
        // The result is only the expansion that replaces 'b', not the whole of 'abc' with the
        // match replaced. Passing std::nullopt for the named groups is what keeps "$<n>" literal
        // in this table.
        JsResult<Value> r =
            get_substitution(agent, String::from_str(agent, "b"), String::from_str(agent, "abc"), 1,
                             captures, std::nullopt, String::from_str(agent, c.replacement));
        // This has to be an ASSERT because the next check dereferences the result, which holds a
        // value only on success.
        ASSERT_TRUE(r.has_value()) << c.replacement;
        EXPECT_EQ(text_of(*r), c.expected)
            << c.replacement << " with " << c.capture_count << " captures";
    }
}

TEST_F(StringScripts, SubstitutionWithNamedCaptures) {
    // Uses run instead of eval because the groups object itself is needed, not its text. The final
    // expression g is the completion value. The members cover a string, an undefined value, a
    // number that must be turned into text, and a getter that returns a new number on every read.
    const ExecutionResult groups =
        run("var n = 0; var g = {x: 'X', u: undefined, num: 7}; Object.defineProperty(g, "
            "'counted', {get() { return ++n; }});"
            " g");
    // Stops the test if the script did not complete normally, since groups.value is passed to the
    // calls below as the groups object.
    ASSERT_EQ(groups.kind, ExecutionResultKind::Return);
    // An undefined or missing name inserts nothing, while an unclosed "$<x" stays as written. The
    // last row expects "12", which holds only if the getter runs once per reference: a cached
    // value would give "11", and a second read per reference would give larger numbers. No earlier
    // row names counted, so its count starts from zero there.
    const struct {
        std::string_view replacement;
        std::string_view expected;
    } cases[] = {
        {"[$<x>]", "[X]"},   {"[$<u>]", "[]"},   {"[$<missing>]", "[]"},
        {"[$<num>]", "[7]"}, {"[$<x]", "[$<x]"}, {"$<counted>$<counted>", "12"},
    };
    for (const auto& c : cases) {
        // The capture list is empty and a groups object is given, so the "$<" form is switched on
        // by the groups argument and does not depend on numbered captures.
        JsResult<Value> r =
            get_substitution(agent, String::from_str(agent, "b"), String::from_str(agent, "abc"), 1,
                             {}, groups.value, String::from_str(agent, c.replacement));
        ASSERT_TRUE(r.has_value()) << c.replacement;
        EXPECT_EQ(text_of(*r), c.expected) << c.replacement;
    }
}

// An empty pattern matches at each boundary, so replaceAll on 'abc' inserts four dashes. Matches
// do not overlap: 'aaa' with 'aa' leaves the last 'a'. Callbacks get positions in the original
// string, 0 and 2 for 'xax', whatever the earlier replacements were. Object patterns can take over
// through Symbol.replace, but a hook on String.prototype is ignored for string patterns. The last
// row calls replace inside a replaceAll callback, and the outer search must still go on to
// position 3.
TEST_F(StringScripts, ReplaceAndReplaceAll) {
    expect_cases({
        {"'abc'.replace('', '-') + ' ' + 'abc'.replaceAll('', '-')", "-abc -a-b-c-"},
        {"'aaa'.replaceAll('aa', 'b') + ' ' + 'a.b.c'.replaceAll('.', '!') + ' ' + "
         "'a.b.c'.replace('.', '!')",
         "ba a!b!c a!b.c"},
        {"var log = ''; 'xax'.replaceAll('x', function(m, p, s) { log += m + p + s + ';'; return "
         "p; }) + ' ' + log",
         "0a2 x0xax;x2xax;"},
        {"var s = 'abc'; s.replace('z', 'y') === s && s.replaceAll('z', 'y') === s", "true"},
        {"var f = function() { return 'F'; }; f.toString = function() { return '$&$&'; }; var p = "
         "new Proxy(f, {});"
         " 'abc'.replace('b', p)",
         "abbc"},
        {"String.prototype.replace.call(null, 'a', 'b')",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var re = {flags: 'i', toString() { return 'b'; }}; re[Symbol.match] = true; "
         "'abc'.replaceAll(re, 'x')",
         "throws TypeError: replaceAll must be called with a global RegExp"},
        {"var re = {flags: undefined}; re[Symbol.match] = true; 'abc'.replaceAll(re, 'x')",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var log = ''; var re = {flags: 'g'}; re[Symbol.match] = true;"
         "re[Symbol.replace] = function(s, r) { log += s + r; return 'R'; }; 'abc'.replaceAll(re, "
         "'x') + log",
         "Rabcx"},
        {"var o = {toString() { return 'b'; }}; 'abc'.replace(o, 'x')", "axc"},
        {"String.prototype[Symbol.replace] = function() { return 'hooked'; }; 'abc'.replace('b', "
         "'x')",
         "axc"},
        {"codes('\\u{1F600}\\u{1F600}'.replaceAll('\\uDE00', 'x'))", "55357 120 55357 120"},
        {"var log = ''; 'aXbX'.replaceAll('X', function(m, p) { log += p; 'aXbX'.replace('b', "
         "'Y'); return '-'; }) + log",
         "a-b-13"},
    });
}

// The limit is converted to an unsigned 32-bit number, so -1 means 4294967295 and 2 ** 32 means 0.
// It is converted before the separator, hence the log 'ls'. An empty string splits into no pieces
// with an empty separator, but into one empty piece with any other. Separators at the ends give
// empty pieces. The padded string is 'x', nine times 'ab' and a final 'a', so splitting on 'b'
// gives ten pieces, 'xa' first and 'a' last.
TEST_F(StringScripts, Split) {
    expect_cases({
        {"show('a1b1c'.split('1', 2)) + '|' + 'a1b1c'.split('1', 2).length", "a,b|2"},
        {"''.split('').length + ' ' + ''.split('a').length + ' ' + ''.split().length + ' [' + "
         "''.split('a')[0] + ']'",
         "0 1 1 []"},
        {"show('abc'.split('', 2)) + '|' + 'abc'.split('b', 0).length", "a,b|0"},
        {"var a = 'a,b,'.split(','); a.length + ':' + show(a) + '|' + ','.split(',').length",
         "3:a,b,|2"},
        {"var a = '\\u{1F600}'.split(''); a.length + ' ' + codes(a[0]) + ' ' + codes(a[1])",
         "2 55357 56832"},
        {"var a = '\\u{1F600}x'.split('\\uDE00'); a.length + ' ' + codes(a[0]) + ' ' + a[1]",
         "2 55357 x"},
        {"'abc'.split('b', -1).length + ' ' + 'abc'.split('b', 2 ** 32).length", "2 0"},
        {"var log = ''; var sep = {}; sep[Symbol.split] = function(s, l) { log += s + l; return "
         "'S'; };"
         " 'abc'.split(sep, 3) + log",
         "Sabc3"},
        {"String.prototype[Symbol.split] = function() { return 'hooked'; }; "
         "'a-b'.split('-').length",
         "2"},
        {"var log = ''; try { 'abc'.split({toString() { log += 's'; throw 1; }}, {valueOf() { log "
         "+= 'l'; return 1; }}); }"
         " catch (e) {} log",
         "ls"},
        {"show('one two  three'.split(' '))", "one,two,,three"},
        {"show('ab\\u00e9cd\\u00e9ef'.split('\\u00e9'))", "ab,cd,ef"},
        {"var s = 'x'.padEnd(20, 'ab'); var a = s.split('b'); a.length + ' ' + a[0] + a[9]",
         "10 xaa"},
        {"'abc'.split(undefined, 0).length + ' ' + 'abc'.split(undefined)[0]", "0 abc"},
        {"String.prototype.split.call(undefined, '')",
         "throws TypeError: Argument cannot be converted into an object"},
    });
}

// The piece lists of split live outside the heap; they report their size
// to the heap-limit check as they grow, so a split into millions of pieces
// under a small limit stops with the heap-limit error instead of growing
// without bound.
TEST_F(StringScripts, SplitPieceListsMeetTheHeapLimit) {
    // The subjects are built while no small limit applies, so the later errors come from splitting
    // them. The first two have 2 ** 22 units each, which gives the sum 8388608; pairs has 2 ** 23
    // units, forming 2 ** 22 surrogate pairs. Their splits would produce 4194304, 2097153 and
    // 4194305 pieces.
    ASSERT_EQ(eval("var units = 'x'.padEnd(2 ** 22); var commas = 'a,'.padEnd(2 ** 22, 'a,');"
                   " var pairs = '\\uD83D'.padEnd(2 ** 23, '\\uDE00\\uD83D'); units.length + "
                   "commas.length"),
              "8388608");
    // 28 MiB, set only now so that it applies to the splits and not to the setup script. The evals
    // below still reach the strings through the globals left by that script.
    agent.heap_limit = 28u << 20;
    // Covers three kinds of separator: the empty one, a plain character, and half of a surrogate
    // pair. The error must arrive as an ordinary RangeError, and the engine must be able to run
    // the next script after it.
    for (std::string_view source :
         {"units.split('').length", "commas.split(',').length", "pairs.split('\\uD83D').length"})
        EXPECT_EQ(eval(source), "throws RangeError: Out of memory: allocation over the heap limit")
            << source;
    // With the limit gone, splitting one of the same strings must work again, which shows that the
    // failed attempts left the heap and the subject usable. The count of 3 keeps the result short
    // although the string holds millions of separators.
    agent.heap_limit.reset();
    EXPECT_EQ(eval("commas.split(',', 3).length"), "3");
}

// An object argument takes over through its symbol method, which for search receives the string
// alone, hence the argument count 1. matchAll also reads flags when Symbol.match is truthy: text
// without 'g' is refused, and null fails the conversion to an object. The receiver check comes
// before the symbol lookup, so for a null receiver the throwing getter is not reached. A symbol
// property that is present but not callable is an error, not a reason to fall back.
TEST_F(StringScripts, MatchMatchAllAndSearchDelegate) {
    expect_cases({
        {"var log = ''; var o = {}; o[Symbol.search] = function(s) { log += s + arguments.length; "
         "return 42; };"
         " 'abc'.search(o) + log",
         "42abc1"},
        {"var o = {}; o[Symbol.match] = function(s) { return [s]; }; 'abc'.match(o)[0]", "abc"},
        {"var log = ''; var o = {flags: 'g'}; o[Symbol.match] = true;"
         " o[Symbol.matchAll] = function(s) { log += s; return 'M'; }; 'abc'.matchAll(o) + log",
         "Mabc"},
        {"var o = {flags: 'y'}; o[Symbol.match] = true; 'abc'.matchAll(o)",
         "throws TypeError: matchAll must be called with a global RegExp"},
        {"var o = {flags: null}; o[Symbol.match] = true; 'abc'.matchAll(o)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"String.prototype.match.call(null, {get [Symbol.match]() { throw 1; }})",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var o = {}; o[Symbol.search] = 1; 'abc'.search(o)", "throws TypeError: not a function"},
    });
}

// A missing or undefined form means NFC, while null is converted to text and refused; names must
// match exactly, including case and spaces. Lone surrogates stay in place and the text beside them
// is still normalized. NFD also sorts combining marks, so U+0307 U+0323 comes out as 803 775.
// Hangul is composed and split: 4352 4449 4520 joins to 44033 and back. In the last row the result
// 'a' is followed by 'rf', receiver before form.
TEST_F(StringScripts, Normalize) {
    expect_cases({
        {"codes('A\\u030A'.normalize()) + ' ' + codes('A\\u030A'.normalize(undefined)) + ' ' + "
         "codes('A\\u030A'.normalize('NFC'))",
         "197 197 197"},
        {"codes('\\u00C5'.normalize('NFD'))", "65 778"},
        {"codes('A\\u030A\\uD800'.normalize()) + '|' + codes('\\uDC00\\u00C5'.normalize('NFD'))",
         "197 55296|56320 65 778"},
        {"codes('\\uFB01'.normalize('NFC')) + '|' + codes('\\uFB01'.normalize('NFKC')) + '|' + "
         "codes('\\uFB01'.normalize('NFKD'))",
         "64257|102 105|102 105"},
        {"codes('\\u1100\\u1161\\u11A8'.normalize()) + '|' + codes('\\uAC01'.normalize('NFD')) + "
         "'|' + codes('\\uAC00'.normalize('NFD'))",
         "44033|4352 4449 4520|4352 4449"},
        {"codes('d\\u0307\\u0323'.normalize('NFD'))", "100 803 775"},
        {"'a'.normalize('nfc')",
         "throws RangeError: The normalization form should be one of NFC, NFD, NFKC, NFKD."},
        {"'a'.normalize(null)",
         "throws RangeError: The normalization form should be one of NFC, NFD, NFKC, NFKD."},
        {"'a'.normalize(' NFC')",
         "throws RangeError: The normalization form should be one of NFC, NFD, NFKC, NFKD."},
        {"'a'.normalize('NFC\\uD800')",
         "throws RangeError: The normalization form should be one of NFC, NFD, NFKC, NFKD."},
        {"var s = 'caf\\u00e9 ok'; s.normalize() === s", "true"},
        {"codes('x\\uD800'.normalize()) + '|' + codes('\\uD800A\\u030A'.normalize())",
         "120 55296|55296 197"},
        {"String.prototype.normalize.call(undefined)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var log = ''; String.prototype.normalize.call({toString() { log += 'r'; return 'a'; }},"
         " {toString() { log += 'f'; return 'NFD'; }}) + log",
         "arf"},
    });
}

// A capital sigma becomes the final form 962 when a letter precedes it and none follows, otherwise
// 963. A full stop after it still leaves it final, but an apostrophe followed by a letter does
// not, because the apostrophe is skipped when looking for the next letter. A mapping can change
// the length: U+00DF becomes 'SS' and U+0130 becomes two units. The locale argument has no effect
// here, since 'tr' still maps 'I' to 'i'.
TEST_F(StringScripts, CaseMapping) {
    expect_cases({
        {"codes('\\u0391\\u03A3'.toLowerCase()) + '|' + "
         "codes('\\u0391\\u03A3\\u0391'.toLowerCase()) + '|'"
         " + codes('\\u03A3'.toLowerCase())",
         "945 962|945 963 945|963"},
        {"codes('\\u0391\\u03A3.'.toLowerCase()) + '|' + "
         "codes(\"\\u0391\\u03A3'\\u0391\".toLowerCase())",
         "945 962 46|945 963 39 945"},
        {"'\\u0130'.toLowerCase().length + ' ' + '\\u00DF'.toUpperCase() + ' ' + "
         "'\\uFB00'.toUpperCase()",
         "2 SS FF"},
        {"'I'.toLocaleLowerCase('tr') + 'i'.toLocaleUpperCase('tr')", "iI"},
        {"codes('a\\uD800'.toUpperCase()) + '|' + ('\\u{10428}'.toUpperCase() === '\\u{10400}')",
         "65 55296|true"},
        // A lone surrogate is kept, and a final sigma is judged on its own side of it.
        {"codes('\\uDC00\\u03A3'.toLowerCase()) + '|' + "
         "codes('\\u0391\\u03A3\\uD800'.toLowerCase()) + "
         "'|' + codes('\\u0391\\uDFFF\\u03A3'.toLowerCase())",
         "56320 963|945 962 55296|945 57343 963"},
        {"codes('\\uD83D\\uDE00\\uD800'.toUpperCase())", "55357 56832 55296"},
        {"String.prototype.toUpperCase.call(null)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"String.prototype.toUpperCase.call(42) + String.prototype.toLowerCase.call(true)",
         "42true"},
        {"'Hello, World: MIXED case 123'.toLowerCase() + '|' + 'Hello, World: MIXED case "
         "123'.toUpperCase()",
         "hello, world: mixed case 123|HELLO, WORLD: MIXED CASE 123"},
        {"String.prototype.toLowerCase !== String.prototype.toLocaleLowerCase", "true"},
    });
}

// Pins the shape and order of the prototype, so adding or moving a method changes these numbers:
// 52 own names, 'constructor' at index 6, and the two old trim names last. Those aliases are the
// same function objects as trimStart and trimEnd, which is why their name property reads that way.
// The prototype is itself a string object holding '', so it has its own length and its toString
// returns empty text. The methods are not enumerable, so the for-in loop counts 0.
TEST_F(StringScripts, PrototypeObject) {
    expect_cases({
        {"var k = Object.getOwnPropertyNames(String.prototype); k[0] + ' ' + k[6] + ' ' + "
         "k[k.length - 2] + ' '"
         " + k[k.length - 1] + ' ' + k.length",
         "length constructor trimLeft trimRight 52"},
        {"String.prototype.trimLeft === String.prototype.trimStart && String.prototype.trimRight "
         "=== String.prototype.trimEnd",
         "true"},
        {"String.prototype.trimLeft.name + ' ' + String.prototype.trimRight.name",
         "trimStart trimEnd"},
        {"var s = Object.getOwnPropertySymbols(String.prototype); s.length + ' ' + (s[0] === "
         "Symbol.iterator) + ' '"
         " + String.prototype[Symbol.iterator].name + ' ' + "
         "String.prototype[Symbol.iterator].length",
         "1 true [Symbol.iterator] 0"},
        {"show([''.substring.length, ''.substr.length, ''.slice.length, ''.anchor.length, "
         "''.big.length])",
         "2,2,2,1,0"},
        {"'[' + String.prototype.valueOf() + String.prototype.toString() + ']'", "[]"},
        {"var n = 0; for (var k in String.prototype) n++; n", "0"},
        {"var d = Object.getOwnPropertyDescriptor(String.prototype, 'at'); d.writable + ' ' + "
         "d.enumerable + ' ' + d.configurable",
         "true false true"},
    });
}

// Named reads of string primitives at one site as String.prototype and
// Object.prototype change under it: warm reads see additions, deletions,
// replaced methods, a getter (called with the primitive), a re-parented
// String.prototype, receivers of other kinds at the same site, the
// string's own "length" and indexes, and each realm's own prototype
// (expected values from node).
constexpr Case kPrimitiveNamedReads[] = {
    {"var read = function(s) { return s.tag; }; var out = []; for (var i = 0; i < 3; i++) "
     "out.push(read('abc')); "
     "String.prototype.tag = 1; for (var i = 0; i < 3; i++) out.push(read('abc') + read('a "
     "long string of more than seven bytes')); "
     "String.prototype.tag = 'x'; out.push(read('q')); delete String.prototype.tag; "
     "out.push(read('q')); "
     "Object.prototype.tag = 'o'; out.push(read('q')); String.prototype.tag = 's'; "
     "out.push(read('q')); "
     "delete String.prototype.tag; delete Object.prototype.tag; out.join(',')",
     ",,,2,2,2,x,,o,s"},
    {"var call = function(s) { return s.charCodeAt(0) + ':' + s.toUpperCase(); }; var out = "
     "[]; "
     "for (var i = 0; i < 3; i++) out.push(call('abc')); "
     "var keep = String.prototype.charCodeAt; String.prototype.charCodeAt = function() { "
     "return 'mine:' + typeof this; }; "
     "out.push(call('abc')); String.prototype.charCodeAt = keep; out.push(call('abc')); "
     "out.join(',')",
     "97:ABC,97:ABC,97:ABC,mine:object:ABC,97:ABC"},
    {"var read = function(s) { return s.g; }; var out = []; for (var i = 0; i < 3; i++) "
     "out.push(read('abc')); "
     "Object.defineProperty(String.prototype, 'g', {get: function() { 'use strict'; return "
     "typeof this + this.length; }, configurable: true}); "
     "out.push(read('abc'), read('abcd')); delete String.prototype.g; out.push(read('abc'));"
     " out.join(',')",
     ",,,string3,string4,"},
    {"var named = function(s) { return s.length + ',' + s['1'] + ',' + s['12345678'] + ',' +"
     " s.tag; }; "
     "String.prototype['1'] = 'p1'; String.prototype['12345678'] = 'p8'; "
     "String.prototype.tag = 't'; "
     "var out = []; for (var i = 0; i < 3; i++) out.push(named('abc'), "
     "named('\\u00e9t\\u00e9 a long string')); "
     "delete String.prototype['1']; delete String.prototype['12345678']; delete "
     "String.prototype.tag; out.join(';')",
     "3,b,p8,t;17,t,p8,t;3,b,p8,t;17,t,p8,t;3,b,p8,t;17,t,p8,t"},
    {"var read = function(x) { return x.tag; }; var out = []; String.prototype.tag = 's'; "
     "RegExp.prototype.tag = 'r'; "
     "var things = ['abc', {tag: 'o'}, /a/, 'a long string of more than seven bytes', 5, {},"
     " [], function() {}]; "
     "for (var i = 0; i < 2; i++) for (var j = 0; j < things.length; j++) "
     "out.push(String(read(things[j]))); "
     "Number.prototype.tag = 'n'; out.push(read(5), read(2.5)); "
     "var p = {tag: 'p'}; Object.setPrototypeOf(String.prototype, p); delete "
     "String.prototype.tag; out.push(read('abc')); "
     "Object.setPrototypeOf(String.prototype, Object.prototype); out.push(read('abc')); "
     "delete RegExp.prototype.tag; delete Number.prototype.tag; out.join(',')",
     "s,o,r,s,undefined,undefined,undefined,undefined,s,o,r,s,undefined,undefined,undefined,"
     "undefined,n,n,p,"},
    {"other.eval(\"String.prototype.tag = 'other'; var read = function(s) { return s.tag + "
     "typeof s.charAt; };\"); "
     "String.prototype.tag = 'here'; var read = function(s) { return s.tag + typeof "
     "s.charAt; }; var out = ''; "
     "for (var i = 0; i < 3; i++) out += read('abc') + ',' + other.read('abc') + ';'; "
     "delete String.prototype.tag; out",
     "herefunction,otherfunction;herefunction,otherfunction;herefunction,otherfunction;"},
};

// The cases first read a property several times at one site, then change a prototype and read
// again, so a stale lookup shows up as an old value. In the first row three undefined reads join
// as empty fields before the added tag gives 1 + 1 = 2. Scripts remove most of what they add,
// since later rows run against the same prototypes.
TEST_F(StringScripts, NamedReadsOfPrimitivesFollowThePrototypeAndTheRealm) {
    // Must come before the table, because the last case reaches the second realm through the
    // global other. ASSERT_NO_FATAL_FAILURE ends the test here if that setup fails, instead of
    // letting the case fail for an unrelated reason.
    ASSERT_NO_FATAL_FAILURE(share_a_second_realm());
    // These sources run without the prelude, since they build their text with join and use neither
    // codes nor show.
    for (const Case& c : kPrimitiveNamedReads)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
}

// Runs the same table with the same expected text while collections are forced, so anything the
// engine remembers about a read site must stay correct when objects are collected between reads.
TEST_F(StringScripts, NamedReadsOfPrimitivesAcrossCollections) {
    ASSERT_NO_FATAL_FAILURE(share_a_second_realm());
    // Turned on after the second realm is set up, so the forced collections cover the cases and
    // not that setup.
    collect_at_every_safepoint();
    for (const Case& c : kPrimitiveNamedReads)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    // Guards against an empty pass: if the forced collections did not happen, the table would
    // succeed exactly as in the test above and prove nothing more.
    EXPECT_GT(agent.collection_counter, 10u) << "the collections ran";
}

}  // namespace
}  // namespace korva
