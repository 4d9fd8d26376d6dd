// JSON.parse and JSON.stringify as scripts use them: each case runs in a
// fresh realm and compares its completion value (or the thrown error) with
// the expected text.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/builtins/json_object.h"
#include "korva/korva_vm/builtins/tests/realm_cases.h"

namespace korva {
namespace {

using testing_script::Case;

// `nest(n, inner)`: n nested arrays around `inner`; `keys(o)`: the own keys
// joined by commas.
constexpr std::string_view kJsonScriptsHelpers =
    "var nest = function(n, inner) { var open = '', close = ''; for (var i = 0; i < n; i++) { open "
    "+= '[';"
    " close += ']'; } return open + inner + close; };\n"
    "var keys = function(o) { var k = Object.keys(o), s = ''; for (var i = 0; i < k.length; i++)"
    " s += (i ? ',' : '') + k[i]; return s; };\n";

// Each test below hands its table to this function, which puts the nest and keys helpers in front
// of the case sources so that a case can call them without defining them. A case must not declare
// its own variable with either name. Because a case gets its own realm, one that changes a global,
// such as the case that sets BigInt.prototype.toJSON, cannot disturb the cases around it. With
// collect_everywhere left false a table runs with ordinary collection; only the last test passes
// true.
void json_scripts_expect_cases(std::initializer_list<Case> cases, bool collect_everywhere = false) {
    testing_script::expect_cases_in_fresh_realms(kJsonScriptsHelpers, cases, collect_everywhere);
}

// The message tells three failures apart. Text that stops too early, such as 'tru' or '1.',
// reports the end of input without a position; a character that cannot continue the value, such as
// the x in 'trux', reports its position; and anything after a finished value has its own wording.
// So '01' is the number 0 followed by a stray character at 1, while in '[01]' the same digit is an
// unexpected token at 2, since the array is still open.
TEST(JsonScripts, ParseErrors) {
    json_scripts_expect_cases({
        {"JSON.parse('[1,]')", "throws SyntaxError: Unexpected token ']' in JSON at position 3"},
        {"JSON.parse('{\"a\":1,}')",
         "throws SyntaxError: Unexpected token '}' in JSON at position 7"},
        {"JSON.parse('')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse(' \\t\\n ')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse('1 2')",
         "throws SyntaxError: Unexpected non-whitespace character after JSON at position 2"},
        {"JSON.parse('tru')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse('trux')", "throws SyntaxError: Unexpected token 'x' in JSON at position 3"},
        {"JSON.parse('01')",
         "throws SyntaxError: Unexpected non-whitespace character after JSON at position 1"},
        {"JSON.parse('[01]')", "throws SyntaxError: Unexpected token '1' in JSON at position 2"},
        {"JSON.parse('-')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse('1.')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse('1.e5')", "throws SyntaxError: Unexpected token 'e' in JSON at position 2"},
        {"JSON.parse('.5')", "throws SyntaxError: Unexpected token '.' in JSON at position 0"},
        {"JSON.parse('+1')", "throws SyntaxError: Unexpected token '+' in JSON at position 0"},
        {"JSON.parse()", "throws SyntaxError: Unexpected token 'u' in JSON at position 0"},
        {"JSON.parse('\"a\\tb\"')",
         "throws SyntaxError: Bad control character in string literal in JSON at position 2"},
        {"JSON.parse('\"\\\\x\"')",
         "throws SyntaxError: Bad escaped character in JSON at position 2"},
        {"JSON.parse('\"\\\\u12G4\"')",
         "throws SyntaxError: Bad escaped character in JSON at position 5"},
        {"JSON.parse('\"\\\\u12')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse('\"abc')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse('[\"\\u00e9\", x]')",
         "throws SyntaxError: Unexpected token 'x' in JSON at position 6"},
        {"JSON.parse('[\"\\ud83d\\ude00\", x]')",
         "throws SyntaxError: Unexpected token 'x' in JSON at position 7"},
        {"JSON.parse('[\\u00e9]')",
         "throws SyntaxError: Unexpected token '\u00e9' in JSON at position 1"},
        {"JSON.parse('{1:2}')", "throws SyntaxError: Unexpected token '1' in JSON at position 1"},
        {"JSON.parse('{\"a\" 2}')",
         "throws SyntaxError: Unexpected token '2' in JSON at position 5"},
        {"JSON.parse('[1 2]')", "throws SyntaxError: Unexpected token '2' in JSON at position 3"},
        {"JSON.parse('[1')", "throws SyntaxError: Unexpected end of JSON input"},
        {"JSON.parse('\\u00a01')",
         "throws SyntaxError: Unexpected token '\u00a0' in JSON at position 0"},
        {"JSON.parse({toString() { throw 'text'; }})", "throws text"},
    });
}

// Numbers have to match what the script's own literals give, including the 20-digit one that a
// double cannot hold exactly; overflow gives Infinity and underflow gives zero. Object.is checks
// -0 because === treats both zeros as equal. For keys, a repeated name keeps its first place and
// takes the last value, and __proto__ becomes an ordinary own property, leaving the prototype
// alone.
TEST(JsonScripts, ParseValues) {
    json_scripts_expect_cases({
        {"JSON.parse(' 1 ')", "1"},
        {"JSON.parse(5)", "5"},
        {"Object.is(JSON.parse('-0'), -0)", "true"},
        {"JSON.parse('1E400')", "Infinity"},
        {"JSON.parse('-1e-400') === 0", "true"},
        {"JSON.parse('123456789012345') === 123456789012345 && JSON.parse('1234567890123456') === "
         "1234567890123456",
         "true"},
        {"JSON.parse('12345678901234567890') === 12345678901234567890", "true"},
        {"JSON.parse('1.5e2') + JSON.parse('-2.5E-1')", "149.75"},
        {"JSON.parse('\"\\x7f\"').charCodeAt(0)", "127"},
        {"var s = JSON.parse('\"\\\\ud83d\\\\ude00\"'); s.length + ':' + s.codePointAt(0)",
         "2:128512"},
        {"var s = JSON.parse('\"\\\\ude00\\\\ud83d\"'); s.length + ':' + s.charCodeAt(0) + ':' + "
         "s.charCodeAt(1)",
         "2:56832:55357"},
        {"JSON.parse('\"\\\\\"\\\\\\\\\\\\/\\\\b\\\\f\\\\n\\\\r\\\\t\"').length", "8"},
        {"var o = JSON.parse('{\"a\":1,\"b\":[true,false,null],\"c\":{}}');"
         "keys(o) + ':' + o.a + o.b.length + o.b[0] + o.b[2] + keys(o.c).length",
         "a,b,c:13truenull0"},
        {"var o = JSON.parse('{\"a\":1,\"b\":2,\"a\":3}'); keys(o) + ':' + o.a", "a,b:3"},
        {"var o = JSON.parse('{\"__proto__\":1}'); Object.getPrototypeOf(o) === Object.prototype "
         "&& o.__proto__ === 1"
         " ? 'own' : 'proto'",
         "own"},
        {"var o = JSON.parse('{\"__proto__\":1}'); Object.getOwnPropertyNames(o)[0] + ':' +"
         " (Object.getPrototypeOf(o) === Object.prototype)",
         "__proto__:true"},
        {"var o = JSON.parse('{\"1\":1,\"01\":2,\"-0\":3,\"-5\":4,\"\\\\u0031\":5}');"
         "keys(o) + ':' + o[1] + o['01'] + o['-0'] + o[-5]",
         "1,01,-0,-5:5234"},
        {"JSON.parse('[]').length + JSON.parse('[[]]').length", "1"},
        {"JSON.parse(nest(5000, '1')) instanceof Array", "true"},
        {"JSON.parse(nest(5000, '[]')) instanceof Array", "true"},
        {"JSON.parse(nest(5001, '1'))",
         "throws RangeError: JSON text is nested deeper than 5000 levels"},
        {"var t = ''; for (var i = 0; i < 5001; i++) t += '{\"a\":'; JSON.parse(t)",
         "throws RangeError: JSON text is nested deeper than 5000 levels"},
    });
}

// The reviver runs bottom up: members before their holder, and the root last under the empty key,
// which is why the first log ends in (). The root's holder is an object whose one key is the empty
// string. Returning undefined removes the member, so an object loses the key, but an array keeps
// its length and gets a hole, as in 3:false.
TEST(JsonScripts, Reviver) {
    // An object's key list is taken before its members are visited. In the case that deletes b and
    // adds c while visiting a, b is still visited with undefined and c is not visited at all.
    // Storing the array inside itself makes the walk endless, and it must end in a RangeError that
    // a script can catch, not in a native stack overflow. The numbers 5 and {} are not callable,
    // so they are ignored as revivers.
    json_scripts_expect_cases({
        {"var log = ''; JSON.parse('{\"a\":[1,2],\"b\":3}', function(k, v) { log += '(' + k + ')'; "
         "return v; });"
         "log",
         "(0)(1)(a)(b)()"},
        {"var o = JSON.parse('{\"a\":1,\"b\":2}', function(k, v) { return k == 'a' ? undefined : "
         "v; }); keys(o)",
         "b"},
        {"var a = JSON.parse('[1,2,3]', function(k, v) { return k == '1' ? undefined : v; });"
         "a.length + ':' + (1 in a)",
         "3:false"},
        {"var self; JSON.parse('1', function(k, v) { self = this; return v; });"
         "keys(self) + ':' + (self[''] === 1)",
         ":true"},
        {"var n = 0; JSON.parse('[1]', function() { n = arguments.length; return 1; }); n", "2"},
        {"JSON.parse('[1]', function(k, v) { return typeof k; })", "string"},
        {"JSON.parse('{\"a\":1}', 5).a + JSON.parse('{\"a\":1}', {}).a", "2"},
        {"JSON.parse('{\"a\":1}', new Proxy(function() { return 7; }, {})).a", "1"},
        {"var seen = ''; JSON.parse('{\"a\":1,\"b\":2}', function(k, v) { seen += k + '=' + v + "
         "';';"
         " if (k == 'a') { delete this.b; this.c = 3; } return v; }); seen",
         "a=1;b=undefined;=[object Object];"},
        {"JSON.parse('[[],[]]', function(k, v) { if (k === '0') this[1] = this; return v; })",
         "throws RangeError: Maximum call stack size exceeded"},
        {"JSON.parse('[1]', function() { throw 'reviver'; })", "throws reviver"},
    });
}

// A cycle means meeting an object that is still open further up the walk, so the same x written
// three times side by side is fine. A value with no JSON form depends on where it stands:
// undefined at the top, null in an array, left out of an object. A lone surrogate is written as an
// escape but a pair stays raw, which gives length 4 with the two quotes.
TEST(JsonScripts, Stringify) {
    // Lengths here can be worked out by hand. An indent of 20 is cut to 10, so [1] takes 2 + 10 +
    // 1 + 2 = 15 units; a string indent is cut to ten characters too. The 300 numbers have 10 +
    // 180 + 600 digits, 299 commas and 2 brackets, 1091 in all. A property list sets the output
    // order, drops the second b and skips {} and true. The proxy log shows one key listing, then
    // one descriptor lookup for each key in the listed order.
    json_scripts_expect_cases({
        {"var o = {}; o.self = o; JSON.stringify(o)",
         "throws TypeError: Cyclical structure in JSON"},
        {"var a = []; a[0] = [a]; JSON.stringify(a)",
         "throws TypeError: Cyclical structure in JSON"},
        {"var x = {v: 1}; JSON.stringify([x, x, {x: x}])",
         "[{\"v\":1},{\"v\":1},{\"x\":{\"v\":1}}]"},
        {"JSON.stringify('\\udc00') + JSON.stringify('\\ud83d!') + "
         "JSON.stringify('\\ud83d\\ude00').length",
         "\"\\udc00\"\"\\ud83d!\"4"},
        {"JSON.stringify('\\t\\n\"\\\\') + JSON.stringify('\\u0000\\u001f\\u007f\\ud7ff')",
         "\"\\t\\n\\\"\\\\\"\"\\u0000\\u001f\u007f\ud7ff\""},
        {"JSON.stringify('')", "\"\""},
        {"JSON.stringify(undefined) + ':' + JSON.stringify(function() {}) + ':' + "
         "JSON.stringify(Symbol.iterator)",
         "undefined:undefined:undefined"},
        {"JSON.stringify([undefined, function() {}, Symbol.iterator])", "[null,null,null]"},
        {"JSON.stringify({a: undefined, b: function() {}, c: 1})", "{\"c\":1}"},
        {"JSON.stringify([Infinity, -Infinity, NaN, -0, 1.5, 1e21, -7])",
         "[null,null,null,0,1.5,1e+21,-7]"},
        {"JSON.stringify(1n)", "throws TypeError: Cannot serialize BigInt to JSON"},
        {"JSON.stringify({a: Object(1n)})", "throws TypeError: Cannot serialize BigInt to JSON"},
        {"BigInt.prototype.toJSON = function() { return 'big'; }; JSON.stringify([1n])",
         "[\"big\"]"},
        {"var n = Object(3); n.valueOf = function() { return 4; };"
         "JSON.stringify([n, Object('s'), Object(false), Object(Symbol.iterator)])",
         "[4,\"s\",false,{}]"},
        {"JSON.stringify({2: 'b', 1: 'a', x: 1})", "{\"1\":\"a\",\"2\":\"b\",\"x\":1}"},
        {"var o = Object.defineProperty({a: 1}, 'h', {value: 2}); o[Symbol.iterator] = 3; "
         "JSON.stringify(o)",
         "{\"a\":1}"},
        {"JSON.stringify({toJSON(k) { return 'key:' + k; }})", "\"key:\""},
        {"JSON.stringify({a: {toJSON(k) { return k; }}, b: [{toJSON(k) { return typeof k + k; "
         "}}]})",
         "{\"a\":\"a\",\"b\":[\"string0\"]}"},
        {"JSON.stringify({a: 1, b: [2]}, function(k, v) { return typeof v == 'number' ? v * 10 : "
         "v; })",
         "{\"a\":10,\"b\":[20]}"},
        {"var holder; JSON.stringify(5, function(k, v) { holder = this; return v; }); keys(holder)",
         ""},
        {"JSON.stringify({b: 1, a: 2, c: 3, 1: 4}, ['b', 'a', 'b', 1, Object('c'), {}, true])",
         "{\"b\":1,\"a\":2,\"1\":4,\"c\":3}"},
        {"JSON.stringify({a: [1, {b: 2}]}, null, 2)",
         "{\n  \"a\": [\n    1,\n    {\n      \"b\": 2\n    }\n  ]\n}"},
        {"JSON.stringify([1], null, '--') + JSON.stringify([1], null, 20).length + "
         "JSON.stringify({}, null, 2)"
         " + JSON.stringify([], null, 2)",
         "[\n--1\n]15{}[]"},
        {"var n = Object(3); n.valueOf = function() { return 1; };"
         "JSON.stringify([1], null, n) + JSON.stringify([1], null, '0123456789abc')",
         "[\n 1\n][\n01234567891\n]"},
        {"JSON.stringify([1], null, -3) + JSON.stringify([1], null, true)", "[1][1]"},
        {"var o = {get a() { throw 'getter'; }}; JSON.stringify(o)", "throws getter"},
        {"var a = []; for (var i = 0; i < 300; i++) a[i] = i; JSON.stringify(a).length", "1091"},
        {"JSON.stringify(new Proxy([1, 2], {}))", "[1,2]"},
        {"var log = ''; var p = new Proxy({a: 1, b: 2}, {ownKeys(t) { log += 'keys;'; return ['b', "
         "'a']; },"
         " getOwnPropertyDescriptor(t, k) { log += k + ';'; return "
         "Reflect.getOwnPropertyDescriptor(t, k); }});"
         "JSON.stringify(p) + log",
         "{\"b\":2,\"a\":1}keys;b;a;"},
    });
}

// Collections at every safepoint renumber what the walks hold rooted.
TEST(JsonScripts, WalksSurviveCollections) {
    // Most of these callbacks and getters allocate small objects in the middle of a walk, so
    // collections fall between its steps and not just before or after it. The shared x has to be
    // written four times without being taken for a cycle, while the getter that returns o has to
    // be caught as one. The last case starts from [] with 2 characters, and each of 300 wrappings
    // adds two brackets, a comma and {}, so 2 + 300 * 5 = 1502.
    json_scripts_expect_cases(
        {
            {"var o = JSON.parse('{\"a\":{\"b\":[1,{\"c\":2}]},\"d\":\"long enough text\"}', "
             "function(k, v) {"
             " var junk = []; for (var i = 0; i < 5; i++) junk[i] = {i: i}; return v; }); "
             "o.a.b[1].c + o.d",
             "2long enough text"},
            {"var o = {a: {b: [1, {c: 'long enough text'}]}, get d() { var j = []; for (var i = 0; "
             "i < 5; i++) j[i] = {}; return 4; }};"
             "JSON.stringify(o, function(k, v) { var j = []; for (var i = 0; i < 3; i++) j[i] = "
             "[i]; return v; })",
             "{\"a\":{\"b\":[1,{\"c\":\"long enough text\"}]},\"d\":4}"},
            // The cycle test still knows what is open after handles moved.
            {"var o = {a: {get b() { var j = []; for (var i = 0; i < 5; i++) j[i] = {}; "
             "return o; }}}; JSON.stringify(o)",
             "throws TypeError: Cyclical structure in JSON"},
            {"var x = {v: 1}; var o = {a: x, get b() { var j = []; for (var i = 0; i < 5; i++) "
             "j[i] = {}; return x; }, c: [x, {d: x}]}; JSON.stringify(o)",
             "{\"a\":{\"v\":1},\"b\":{\"v\":1},\"c\":[{\"v\":1},{\"d\":{\"v\":1}}]}"},
            {"var deep = []; for (var i = 0; i < 300; i++) deep = [deep, {}]; "
             "JSON.stringify(deep).length",
             "1502"},
        },
        true);
}

}  // namespace
}  // namespace korva
