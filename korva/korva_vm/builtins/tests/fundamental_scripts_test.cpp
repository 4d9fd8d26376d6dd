// Object, Function.prototype, Boolean, the errors and Reflect as scripts
// use them: each case runs a script in a fresh realm and compares its
// completion value (or the thrown error) with the expected text.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/proxy.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// Lists an array's elements as text, so that a case can compare a whole
// result in one string.
constexpr std::string_view kShow =
    "var show = function(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + "
    "a[i]; return s; };\n"
    "var iter = function(list) { return { list: list, i: 0, [Symbol.iterator]() { return this; },"
    " next() { return this.i < this.list.length ? {done: false, value: this.list[this.i++]} : "
    "{done: true}; } }; };\n";

// Runs its cases with the kShow helpers in front, so a script can use `show` to flatten an array
// and `iter` to make an iterable from a list. Globals defined before expect_cases, through
// define_global for example, are there for the cases of that test.
struct FundamentalScripts : ScriptFixture {
    // The helpers in front do not disturb the answer: a var statement has no completion value, so
    // the result is still that of the case's last expression.
    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            const std::string source = std::string(kShow) + std::string(c.source);
            // A string result is expected without quotes, so the text 1 stands for the number as
            // well as for the string. Only the case's own source is printed on a mismatch, without
            // the helpers.
            EXPECT_EQ(eval(source), c.expected) << c.source;
        }
    }
};

// Object answers a new plain object for nothing or null, a wrapper for a primitive, and the very
// same object for an object, with or without new.
TEST_F(FundamentalScripts, ObjectCalledAndConstructed) {
    // In the last case the new target is F and not Object itself, so the argument 1 is not
    // wrapped: the result is an ordinary object on F.prototype, and k is found there as 7.
    expect_cases({
        {"Object.getPrototypeOf(Object()) === Object.prototype", "true"},
        {"var o = Object(null); Object.getPrototypeOf(o) === Object.prototype && "
         "Object.keys(o).length === 0",
         "true"},
        {"typeof new Object(1)", "object"},
        {"Object.getPrototypeOf(new Object(1)) === Number.prototype", "true"},
        {"var o = {}; Object(o) === o && new Object(o) === o", "true"},
        {"var F = function() {}; F.prototype.k = 7; var o = Reflect.construct(Object, [1], F);"
         "Object.getPrototypeOf(o) === F.prototype && o.k",
         "7"},
    });
}

// Whether a proxy may be called and a bound function constructed is its
// target's, through chains of them, whatever kind of function ends the chain.
TEST_F(FundamentalScripts, ChainsOfProxiesAndBoundFunctionsTakeTheirTargetsKind) {
    // `proxied` and `bound` wrap their argument five times, so an answer has to pass through a
    // whole chain. `made` and `called` turn a throw into the error's name, which lets one case
    // join several answers: typeof p + called(p) gives function7 for a callable chain and
    // objectTypeError for one that ends in a plain object.
    constexpr std::string_view kChains =
        "var proxied = function(t) { for (var i = 0; i < 5; i++) t = new Proxy(t, {}); return t; };"
        "var bound = function(t) { for (var i = 0; i < 5; i++) t = t.bind(null); return t; };"
        "var made = function(f) { try { new f(); return 'made'; } catch (e) { return e.name; } };"
        "var called = function(f) { try { return f(); } catch (e) { return e.name; } };\n";
    // Arrows, methods, generators, async functions and Math.max can be called but not constructed,
    // and binding them changes nothing; ordinary functions, Array and classes can be constructed
    // through the chain. new (bound(C))() runs C on the new object, so a is 2. B.prototype is set
    // by hand in the last case because a bound function has none of its own, and `extends` throws
    // unless it reads an object or null there.
    const Case cases[] = {
        {"var p = proxied(function() { return 7; }); typeof p + called(p)", "function7"},
        {"var p = proxied({}); typeof p + called(p)", "objectTypeError"},
        {"var p = proxied([]); typeof p + Array.isArray(p)", "objecttrue"},
        {"typeof proxied(bound(function() {})) + typeof proxied(class {})", "functionfunction"},
        {"typeof proxied(Math.max) + typeof proxied(Proxy)", "functionfunction"},
        {"function C() { this.a = 2; } new (bound(C))().a", "2"},
        {"made(bound(() => 1)) + called(bound(() => 1))", "TypeError1"},
        {"made(bound(Math.max)) + made(bound(Array)) + made(bound(class {}))", "TypeErrormademade"},
        {"made(bound(function* () {})) + made(bound(async function () {}))", "TypeErrorTypeError"},
        {"made(bound({ m() {} }.m)) + made(bound(bound(function () {})))", "TypeErrormade"},
        {"var B = bound(function () { this.d = 4; }); B.prototype = {};"
         "class D extends B {} new D().d",
         "4"},
    };
    // These scripts need kChains in front and not the kShow helpers, so they do not go through
    // expect_cases.
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string(kChains) + std::string(c.source)), c.expected) << c.source;
}

// A second argument of null to Object.create is converted to an object and throws, whereas leaving
// it out defines nothing. Object.assign treats its arguments unequally in the same way: a target
// of null or undefined throws, a source of null or undefined is skipped.
TEST_F(FundamentalScripts, CreateAndAssign) {
    // Object.assign reads and writes through ordinary gets and sets. With a setter for k on the
    // target's prototype the setter runs and no own key appears, so the log 'set4' is followed by
    // 0. In the last case the getter runs once, the non-enumerable h is left out and the symbol is
    // copied: 1:5:false:7. The write to the frozen target throws even though the script is sloppy.
    // Keys keep the source's order, and s.c, added after the copy, does not reach t.
    expect_cases({
        {"Object.getPrototypeOf(Object.create(null))", "null"},
        {"Object.create(1)", "throws TypeError: 1 is not an object or null"},
        {"Object.create(undefined)", "throws TypeError: undefined is not an object or null"},
        {"Object.create({}, null)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var p = {}; var o = Object.create(p, {x: {value: 1, enumerable: true}});"
         "Object.getPrototypeOf(o) === p && o.x",
         "1"},
        {"Object.assign(null)", "throws TypeError: Argument cannot be converted into an object"},
        {"Object.assign(undefined, {})",
         "throws TypeError: Argument cannot be converted into an object"},
        {"typeof Object.assign(1)", "object"},
        {"Object.keys(Object.assign({}, null, undefined)).length", "0"},
        {"var s = {b: 1, a: 2}; var t = Object.assign({}, s); s.c = 3; show(Object.keys(t)) + '|' "
         "+ t.b + t.a",
         "b,a|12"},
        {"var log = ''; var p = { set k(v) { log += 'set' + v; } }; var t = Object.create(p);"
         "Object.assign(t, {k: 4}); log + Object.keys(t).length",
         "set40"},
        {"var t = Object.freeze({a: 1}); Object.assign(t, {a: 2})",
         "throws TypeError: Could not set property 'a'."},
        {"var n = 0; var s = Object.defineProperty({}, 'g', {get() { n++; return 5; }, enumerable: "
         "true});"
         "Object.defineProperty(s, 'h', {value: 6});"
         "var sym = Symbol.iterator; s[sym] = 7; var t = Object.assign({}, s);"
         "n + ':' + t.g + ':' + ('h' in t) + ':' + t[sym]",
         "1:5:false:7"},
    });
}

// The realm's Array.prototype is an array whose length can grow: elements
// stored on it stay, and arrays read them through their holes.
TEST_F(FundamentalScripts, ArrayPrototypeHoldsElements) {
    // Adding an element past the end sets length to one more than its index: 2 after index 1, 4
    // after index 3, whether it is stored or defined. The hole in [0, , 2] is no own element, so
    // a[1] is looked up on the prototype and gives 'p'.
    expect_cases({
        {"Object.getOwnPropertyDescriptor(Array.prototype, 'length').writable", "true"},
        {"Array.prototype[1] = 9; Array.prototype[1] + ':' + Array.prototype.length", "9:2"},
        {"Array.prototype[1] = 'p'; var a = [0, , 2]; a[1]", "p"},
        {"Object.defineProperty(Array.prototype, 3, {value: 7}); Array.prototype[3] + ':' + "
         "Array.prototype.length",
         "7:4"},
    });
}

// The order of steps shows in these cases. defineProperty converts the key before it reads the
// attributes, so the log is 'key,value'. getOwnPropertyDescriptor converts its object first, so
// with null the key's toString is not run and no x comes before the message.
TEST_F(FundamentalScripts, DefinitionAndDescriptors) {
    // defineProperties reads all descriptors before it defines the first, so the bad b leaves o
    // without a. It takes only enumerable own properties, symbols included: false:2. A property
    // defined with only a value is neither writable nor configurable, which is why changing 1 to 2
    // is refused. In the last case 1 + 2 gives 3, and the names number 1 because the symbol is not
    // among them. The key lists pin the order in which a descriptor object's fields are created.
    expect_cases({
        {"Object.defineProperty(1, 'x', {})", "throws TypeError: 1 is not an object"},
        {"Object.defineProperty({}, 'x', 1)",
         "throws TypeError: Property descriptor must be an object"},
        {"Object.defineProperty({}, 'x', {value: 1, get() {}})",
         "throws TypeError: Over-defined property descriptor"},
        {"Object.defineProperty({}, 'x', {get: 1})", "throws TypeError: getter is not callable"},
        {"var log = ''; var key = { toString() { log += 'key'; return 'k'; } };"
         "var attrs = { get value() { log += ',value'; return 1; } };"
         "var o = Object.defineProperty({}, key, attrs); log + ':' + o.k",
         "key,value:1"},
        {"var o = Object.defineProperty({}, 'x', {value: 1}); Object.defineProperty(o, 'x', "
         "{value: 2})",
         "throws TypeError: Failed to defined property 'x' on object"},
        {"Object.defineProperties({}, {a: 1})",
         "throws TypeError: Property descriptor must be an object, got '1'."},
        {"var o = {}; try { Object.defineProperties(o, {a: {value: 1}, b: 5}); } catch (e) {} 'a' "
         "in o",
         "false"},
        {"var props = Object.defineProperty({}, 'hidden', {value: {value: 1}});"
         "var sym = Symbol.iterator; props[sym] = {value: 2}; var o = Object.defineProperties({}, "
         "props);"
         "('hidden' in o) + ':' + o[sym]",
         "false:2"},
        {"var log = ''; try { Object.getOwnPropertyDescriptor(null, { toString() { log += 'x'; "
         "return 'k'; } }); }"
         "catch (e) { log += e.message; } log",
         "Argument cannot be converted into an object"},
        {"Object.getOwnPropertyDescriptor({}, 'x')", "undefined"},
        {"var d = Object.getOwnPropertyDescriptor({x: 1}, 'x'); show(Object.keys(d)) + '|' + "
         "d.value",
         "value,writable,enumerable,configurable|1"},
        {"var d = Object.getOwnPropertyDescriptor({get x() { return 1; }}, 'x'); "
         "show(Object.keys(d))",
         "get,set,enumerable,configurable"},
        {"var sym = Symbol.iterator; var o = {a: 1}; o[sym] = 2; var ds = "
         "Object.getOwnPropertyDescriptors(o);"
         "ds.a.value + ds[sym].value + ':' + Object.getOwnPropertyNames(ds).length",
         "3:1"},
    });
}

// Attribute objects as definitions read them: plain objects (own or
// inherited fields) are read without script; a getter or a Proxy among the
// fields makes the whole read run in full, each getter and trap once, in
// field order.
TEST_F(FundamentalScripts, AttributeObjects) {
    // Fields left out count as undefined or false for a new property, and flags are taken by
    // truthiness: 'yes' and {} are true, 0 is false. Presence decides what kind of descriptor it
    // is, not the value, so {get: undefined, value: 1} still mixes the two kinds. get is judged
    // before set, hence the getter message when both are 5. In the Proxy log each field is asked
    // for with has, and read with get only when present, in the order enumerable, configurable,
    // value, writable, get, set.
    expect_cases({
        {"var g = Object.getOwnPropertyDescriptor(Object.defineProperty({}, 'x', {}), 'x');"
         "g.value + ',' + g.writable + ',' + g.enumerable + ',' + g.configurable",
         "undefined,false,false,false"},
        {"var o = Object.defineProperty({}, 'x', Object.create({value: 3, enumerable: true})); o.x "
         "+ ':' + Object.keys(o)",
         "3:x"},
        {"var g = Object.getOwnPropertyDescriptor(Object.defineProperty({}, 'x', {enumerable: "
         "'yes', configurable: 0,"
         " writable: {}}), 'x'); g.enumerable + ',' + g.configurable + ',' + g.writable",
         "true,false,true"},
        {"var f = function() {}; f.value = 5; Object.defineProperty({}, 'x', f).x", "5"},
        {"Object.defineProperty({}, 'x', {get: undefined, value: 1})",
         "throws TypeError: Over-defined property descriptor"},
        {"Object.defineProperty({}, 'x', {writable: false, set() {}})",
         "throws TypeError: Over-defined property descriptor"},
        {"Object.defineProperty({}, 'x', {set: 5})", "throws TypeError: setter is not callable"},
        {"Object.defineProperty({}, 'x', {get: 5, set: 5})",
         "throws TypeError: getter is not callable"},
        {"Object.defineProperty({}, 'x', {get: new Proxy(function() {}, {})})",
         "throws TypeError: getter is not callable"},
        {"var o = Object.defineProperty({}, 'x', {get: undefined, set: undefined});"
         "var g = Object.getOwnPropertyDescriptor(o, 'x'); typeof g.get + ',' + ('value' in g)",
         "undefined,false"},
        {"var n = 0; var a = {enumerable: true, get value() { n++; return 2; }}; var o = "
         "Object.defineProperty({}, 'x', a);"
         "n + ':' + o.x + ':' + Object.keys(o)",
         "1:2:x"},
        {"var n = 0; var a = Object.create({get set() { n++; return 7; }}); a.get = undefined;"
         "try { Object.defineProperty({}, 'x', a); } catch (e) { n + ':' + e.message }",
         "1:setter is not callable"},
        {"var log = []; var p = new Proxy({value: 1, enumerable: true}, {"
         " has(t, k) { log.push('has:' + k); return k in t; }, get(t, k) { log.push('get:' + k); "
         "return t[k]; } });"
         "var o = Object.defineProperty({}, 'x', p); log.join() + '|' + o.x",
         "has:enumerable,get:enumerable,has:configurable,has:value,get:value,has:writable,has:get,"
         "has:set|1"},
        {"Reflect.defineProperty({}, 'x', 1)",
         "throws TypeError: Property descriptor must be an object"},
        {"var o = {}; Reflect.defineProperty(o, 'x', {value: 1, writable: true}) + ':' + o.x",
         "true:1"},
    });
}

// A primitive passes through freeze and preventExtensions unchanged, and the queries call it
// frozen, sealed and not extensible.
TEST_F(FundamentalScripts, IntegrityLevels) {
    // Sealing keeps values writable but makes properties permanent: o.a becomes 2, and the sloppy
    // delete fails silently. Freezing an accessor only makes it non-configurable, since it has no
    // writable flag, so its getter still answers 3. An empty object that cannot be extended is
    // already frozen because no property speaks against it; with a writable property a it is not.
    // The store of x on a non-extensible object is dropped without an error in sloppy code.
    expect_cases({
        {"Object.freeze(1)", "1"},
        {"var o = Object.freeze({a: 1}); Object.isFrozen(o) + ':' + Object.isSealed(o) + ':' + "
         "Object.isExtensible(o)",
         "true:true:false"},
        {"var o = Object.freeze({get a() { return 3; }}); var d = "
         "Object.getOwnPropertyDescriptor(o, 'a');"
         "(typeof d.get) + ':' + d.configurable + ':' + o.a",
         "function:false:3"},
        {"var o = Object.seal({a: 1}); o.a = 2; delete o.a; o.a + ':' + Object.isSealed(o) + ':' + "
         "Object.isFrozen(o)",
         "2:true:false"},
        {"Object.isFrozen({}) + ':' + Object.isFrozen(Object.preventExtensions({}))", "false:true"},
        {"Object.isFrozen(Object.preventExtensions({a: 1}))", "false"},
        {"Object.isFrozen(1) + ':' + Object.isSealed('s') + ':' + Object.isExtensible(1)",
         "true:true:false"},
        {"var o = Object.preventExtensions({}); o.x = 1; Object.isExtensible(o) + ':' + ('x' in o)",
         "false:false"},
        {"Object.preventExtensions(5)", "5"},
    });
}

// Integer keys come first in ascending order, then strings in the order they were added, so {2:
// 'x', b: 1, 1: 'y'} lists 1,2,b with the values y,x,1. Symbols are listed apart from the names.
TEST_F(FundamentalScripts, KeysEntriesAndPrototypes) {
    // getOwnPropertyNames shows length, which is not enumerable; entries skips both the symbol and
    // the non-enumerable h and keeps b before a. setPrototypeOf checks its arguments before
    // anything else, so a bad prototype throws, while a primitive target with a good one is given
    // back unchanged. Putting b above a would close a cycle, as a is already b's prototype, and is
    // refused. hasOwn converts the object before the key, so the throwing toString is not reached.
    // Object.is holds NaN equal to itself and tells 0 from -0.
    expect_cases({
        {"show(Object.getOwnPropertyNames('ab'))", "0,1,length"},
        {"show(Object.getOwnPropertyNames([7]))", "0,length"},
        {"Object.getOwnPropertySymbols({}).length", "0"},
        {"var s = Symbol.iterator; var o = {a: 1}; o[s] = 1; var l = "
         "Object.getOwnPropertySymbols(o);"
         "l.length + ':' + (l[0] === s)",
         "1:true"},
        {"var s = Symbol.iterator; var o = {b: 2, a: 1}; o[s] = 3; Object.defineProperty(o, 'h', "
         "{value: 4});"
         "var e = Object.entries(o); e.length + ':' + show(e[0]) + ';' + show(e[1])",
         "2:b,2;a,1"},
        {"show(Object.keys({2: 'x', b: 1, 1: 'y'}))", "1,2,b"},
        {"show(Object.values({2: 'x', b: 1, 1: 'y'}))", "y,x,1"},
        {"Object.getPrototypeOf(1) === Number.prototype", "true"},
        {"Object.getPrototypeOf(undefined)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"Object.setPrototypeOf({}, 5)", "throws TypeError: 5 is not an object or null"},
        {"Object.setPrototypeOf({}, Symbol.match)",
         "throws TypeError: Symbol(Symbol.match) is not an object or null"},
        {"Object.setPrototypeOf(null, {})",
         "throws TypeError: Argument cannot be converted into an object"},
        {"Object.setPrototypeOf(1, null)", "1"},
        {"var p = {}; var o = Object.setPrototypeOf({}, p); Object.getPrototypeOf(o) === p",
         "true"},
        {"var a = {}; var b = Object.create(a); Object.setPrototypeOf(a, b)",
         "throws TypeError: Could not set prototype"},
        {"Object.setPrototypeOf(Object.preventExtensions({}), {})",
         "throws TypeError: Could not set prototype"},
        {"Object.hasOwn({a: 1}, 'a') + ':' + Object.hasOwn(Object.create({a: 1}), 'a')",
         "true:false"},
        {"Object.hasOwn(null, { toString() { throw 1; } })",
         "throws TypeError: Argument cannot be converted into an object"},
        {"Object.is(NaN, NaN) + ':' + Object.is(0, -0) + ':' + Object.is('a', 'a') + ':' + "
         "Object.is({}, {})",
         "true:false:true:false"},
    });
}

// An entry is an object read at indexes 0 and 1, so a third element is ignored. A repeated key
// keeps its place and takes the later value, and each key is converted to a property key once.
TEST_F(FundamentalScripts, FromEntries) {
    // The last two cases differ in who fails. The entry 5 is refused by fromEntries while the
    // iterator is still open, so its return method is called and closed is 1. When next itself
    // throws, the iterator counts as finished and return is not called, so closed stays 0. An
    // empty object has no Symbol.iterator method, which is reported before any step is taken.
    expect_cases({
        {"var o = Object.fromEntries(iter([['a', 1], ['a', 2]])); show(Object.keys(o)) + ':' + o.a",
         "a:2"},
        {"Object.fromEntries(iter([['a', 1, 'extra']])).a", "1"},
        {"var n = 0; var o = Object.fromEntries(iter([[{ toString() { n++; return 'k'; } }, 1]])); "
         "o.k + ':' + n",
         "1:1"},
        {"Object.fromEntries(iter([1]))",
         "throws TypeError: Invalid iterator next return value: 1"},
        {"Object.fromEntries(null)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"Object.fromEntries({})", "throws TypeError: Iterator method cannot be undefined"},
        {"var closed = 0; var it = { [Symbol.iterator]() { return this; }, next() { return {done: "
         "false, value: 5}; },"
         "return() { closed++; return {}; } }; try { Object.fromEntries(it); } catch (e) {} closed",
         "1"},
        {"var closed = 0; var it = { [Symbol.iterator]() { return this; }, next() { throw 7; },"
         "return() { closed++; return {}; } }; try { Object.fromEntries(it); } catch (e) {} closed",
         "0"},
    });
}

// Some cases change shared prototypes, so their order matters. The plain 1n case comes before the
// one that deletes BigInt's tag, and the long list that expects [object Number] comes before the
// one that puts a tag getter on Number.prototype.
TEST_F(FundamentalScripts, ObjectPrototypeMethods) {
    // A tag is used only if it is a string; 5 falls back to the kind of the object. A BigInt has
    // no kind of its own there, so without the tag it is a plain Object. The tag getter sees an
    // object as its this, and because the call stands to the left of `seen`, it has run before
    // `seen` is read. isPrototypeOf answers false for an argument that is no object before it
    // looks at its this, so null does not throw there, unlike in hasOwnProperty.
    expect_cases({
        {"({a: 1}).hasOwnProperty('a') + ':' + Object.create({a: 1}).hasOwnProperty('a')",
         "true:false"},
        {"Object.prototype.hasOwnProperty.call(null, 'a')",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var p = {}; var o = Object.create(Object.create(p)); p.isPrototypeOf(o) + ':' + "
         "o.isPrototypeOf(p)",
         "true:false"},
        {"Object.prototype.isPrototypeOf.call(null, 1)", "false"},
        {"var o = Object.defineProperty({a: 1}, 'b', {value: 2});"
         "o.propertyIsEnumerable('a') + ':' + o.propertyIsEnumerable('b') + ':' + "
         "o.propertyIsEnumerable('c')",
         "true:false:false"},
        {"({ toString() { return 'ts'; } }).toLocaleString()", "ts"},
        {"var ts = Object.prototype.toString; ts.call(undefined) + ts.call(null) + ts.call(1) + "
         "ts.call('s')"
         "+ ts.call(true) + ts.call([]) + ts.call(function() {}) + ts.call(new Error('e')) + "
         "ts.call({})",
         "[object Undefined][object Null][object Number][object String][object Boolean][object "
         "Array]"
         "[object Function][object Error][object Object]"},
        {"Object.prototype.toString.call(1n)", "[object BigInt]"},
        {"delete BigInt.prototype[Symbol.toStringTag]; Object.prototype.toString.call(1n)",
         "[object Object]"},
        {"var o = {}; o[Symbol.toStringTag] = 'Mine'; '' + o", "[object Mine]"},
        {"var o = {}; o[Symbol.toStringTag] = 5; Object.prototype.toString.call(o)",
         "[object Object]"},
        {"var seen; Object.defineProperty(Number.prototype, Symbol.toStringTag,"
         "{ get() { seen = typeof this; return 'N'; }, configurable: true });"
         "Object.prototype.toString.call(1) + seen",
         "[object N]object"},
        {"typeof Object.prototype.valueOf.call('s')", "object"},
        {"Object.prototype.valueOf.call(undefined)",
         "throws TypeError: Argument cannot be converted into an object"},
    });
}

// The methods accept a boolean or an object that holds one, and ask for the held value and not for
// the prototype.
TEST_F(FundamentalScripts, BooleanConstructorAndPrototype) {
    // 'false' is a non-empty string and so true. An object is truthy whatever it holds, which is
    // why the wrapper around false prints truthy while its valueOf is false. The object
    // constructed with F as new target holds true but sits on F.prototype, where valueOf is not
    // the Boolean one, so the case calls Boolean.prototype.valueOf on it.
    expect_cases({
        {"Boolean('') + ':' + Boolean('false') + ':' + Boolean()", "false:true:false"},
        {"var b = new Boolean(false); (typeof b) + ':' + (b ? 'truthy' : 'falsy') + ':' + "
         "b.valueOf()",
         "object:truthy:false"},
        {"Boolean.prototype.toString.call(1)", "throws TypeError: Not a Boolean or Boolean object"},
        {"Boolean.prototype.valueOf.call({})", "throws TypeError: Not a Boolean or Boolean object"},
        {"Boolean.prototype.toString.call(new Boolean(true)) + true.toString()", "truetrue"},
        {"var F = function() {}; var b = Reflect.construct(Boolean, [1], F);"
         "(Object.getPrototypeOf(b) === F.prototype) + ':' + Boolean.prototype.valueOf.call(b)",
         "true:true"},
    });
}

// apply takes null, undefined or no list as no arguments, and any other primitive as an error. The
// limit is judged on the length alone, before an element is read: the getter that would throw
// 'read' does not run when length is 65536.
TEST_F(FundamentalScripts, CallApplyAndHasInstance) {
    // A length of 65535 is still accepted; f answers its first argument, which is a hole and so
    // undefined. Missing elements are read through the prototype chain, so [1, , 3] gives 1proto3
    // once Object.prototype[1] is set. The case that expects a:undefined stands before that one,
    // since its index 1 would otherwise find 'proto'. A getter element runs once.
    // Symbol.hasInstance answers false for a callee that cannot be called or a value that is no
    // object, throws when the function's prototype is no object, and on a bound function asks its
    // target.
    expect_cases({
        {"var f = function(a, b) { return this.x + a + b; }; f.call({x: 1}, 2, 3)", "6"},
        {"Function.prototype.call.call({})", "throws TypeError: Not a callable value"},
        {"var f = function(a, b) { return a + '/' + b; }; f.apply(null) + ':' + f.apply(null, "
         "null) + ':' + f.apply(null, [1, 2])",
         "undefined/undefined:undefined/undefined:1/2"},
        {"var f = function() {}; f.apply(null, 1)", "throws TypeError: Not an object"},
        {"var f = function() {}; var a = []; a.length = 65536; f.apply(null, a)",
         "throws RangeError: Too many arguments in function call (only 65535 allowed)"},
        {"var f = function() {}; f.apply(null, {length: 65536, get 0() { throw 'read'; }})",
         "throws RangeError: Too many arguments in function call (only 65535 allowed)"},
        {"var f = function(a) { return a; }; var a = []; a.length = 65535; a[65534] = 'last'; "
         "f.apply(null, a)",
         "undefined"},
        {"var f = function() { return this; }; var a = []; a.length = 65535; typeof f.apply(null, "
         "a)",
         "object"},
        {"var f = function(a, b) { return a + ':' + b; }; f.apply(null, {length: 2, 0: 'a'})",
         "a:undefined"},
        {"Object.prototype[1] = 'proto'; var f = function(a, b, c) { return a + b + c; }; "
         "f.apply(null, [1, , 3])",
         "1proto3"},
        {"var n = 0; var a = [1]; Object.defineProperty(a, 0, { get() { n++; return 'g'; } });"
         "var f = function(x) { return x; }; f.apply(null, a) + n",
         "g1"},
        {"var F = function() {}; var o = new F(); F[Symbol.hasInstance](o) + ':' + "
         "F[Symbol.hasInstance](1)",
         "true:false"},
        {"Function.prototype[Symbol.hasInstance].call({}, {})", "false"},
        {"var F = function() {}; F.prototype = 1; F[Symbol.hasInstance]({})",
         "throws TypeError: Non-object prototype found"},
        {"var F = function() {}; var B = F.bind(null); B[Symbol.hasInstance](new F())", "true"},
    });
}

// The elements read before a getter that collects stay valid, and arguments
// objects pass their values on.
TEST_F(FundamentalScripts, ApplyListsSurviveAGetterThatCollects) {
    // Switched on before the scripts run, so a value that the collector cannot find is lost at the
    // next safepoint and not only under rare memory pressure.
    collect_at_every_safepoint();
    // junk and items are cleared so that the first two values hang on `a` and on the list being
    // built. Elements 0 and 1 are read before the getter at 2 allocates fifty objects, and must
    // still be intact when the call is made. The second script passes an arguments object on:
    // three values give abcdef, and outer('g') leaves b and c undefined, whose names are then
    // joined to the text.
    expect_cases({
        {"var junk = []; for (var i = 0; i < 50; i++) junk.push({i: i});"
         "var items = [{v: 'first item text'}, 'second item text']; junk = null;"
         "var a = {length: 4, 0: items[0], 1: items[1], 3: 'fourth',"
         "  get 2() { var t = []; for (var j = 0; j < 50; j++) t.push({j: j}); return 'got'; }};"
         "items = null; (function(w, x, y, z) { return w.v + '|' + x + '|' + y + '|' + z; "
         "}).apply(null, a)",
         "first item text|second item text|got|fourth"},
        {"function inner(a, b, c) { return a + b + c; } function outer() { return "
         "inner.apply(null, arguments); }"
         "outer('ab', 'cd', 'ef') + outer('g')",
         "abcdefgundefinedundefined"},
    });
}

// Constructs read "prototype" of their constructor across collections, in
// the loop and through the general path (a body with a function
// environment of its own).
TEST_F(FundamentalScripts, ConstructsFindThePrototypeAcrossCollections) {
    // With collections this frequent, a prototype remembered from one construct to the next has to
    // be kept alive or looked up again.
    collect_at_every_safepoint();
    // F fills an array with thirty strings on each construct, and o.k must still come from the one
    // prototype object made before the loop. G reads `arguments`, which needs an environment of
    // its own; its two arguments give n = 2, so each of the three rounds adds g2.
    expect_cases({
        {"function F(a) { this.a = a; var junk = []; for (var i = 0; i < 30; i++) junk.push('text "
         "' + i + ' long enough'); }"
         "F.prototype = {k: 'kept'}; var s = ''; for (var i = 0; i < 4; i++) { var o = new F(i); s "
         "+= o.k + o.a; } s",
         "kept0kept1kept2kept3"},
        {"function G() { this.n = arguments.length; var t = []; for (var i = 0; i < 30; i++) "
         "t.push({i: i}); }"
         "G.prototype = {k: 'g'}; var s = ''; for (var i = 0; i < 3; i++) { var o = new G(1, 2); s "
         "+= o.k + o.n; } s",
         "g2g2g2"},
    });
}

// The bound function copies what it needs from its target at the time of binding: length less the
// bound arguments, the name with "bound " in front, and the prototype. An error from reading
// length passes through to the caller of bind.
TEST_F(FundamentalScripts, Bind) {
    // With three parameters, one bound argument leaves a length of 2, and four give 0 and not -1.
    // An own length of 2.7 is cut to 2, -Infinity gives 0 and Infinity stays; a deleted one counts
    // as 0. A name that is no string counts as empty, which leaves "bound " with its space. Two
    // cases take bind from Function.prototype because the target no longer inherits it. new on a
    // bound function ignores the bound this but keeps the bound argument, so P receives 'x' and
    // 'y', and the object is an instance of P.
    expect_cases({
        {"var f = function(a, b, c) {}; f.bind(null, 1).length", "2"},
        {"var f = function(a, b, c) {}; f.bind(null, 1, 2, 3, 4).length", "0"},
        {"var foo = function() {}; foo.bind().bind().name", "bound bound foo"},
        {"var f = function() {}; Object.defineProperty(f, 'length', {value: 1000}); "
         "f.bind().length",
         "1000"},
        {"var f = function(a) {}; delete f.length; f.bind().length", "0"},
        {"var f = function() {}; Object.defineProperty(f, 'length', {value: -Infinity}); "
         "f.bind().length",
         "0"},
        {"var f = function() {}; Object.defineProperty(f, 'length', {value: Infinity}); "
         "f.bind().length",
         "Infinity"},
        {"var f = function() {}; Object.defineProperty(f, 'length', {value: 2.7}); f.bind().length",
         "2"},
        {"var f = function() {}; Object.defineProperty(f, 'name', {value: 5}); f.bind().name",
         "bound "},
        {"var f = function(a, b) { return this.x + a + b; }; f.bind({x: 1}, 2)(3)", "6"},
        {"var f = function() {}; var d = Object.getOwnPropertyDescriptor(f.bind(), 'name');"
         "d.writable + ':' + d.enumerable + ':' + d.configurable",
         "false:false:true"},
        {"Function.prototype.bind.call({})", "throws TypeError: Cannot bind a non-callable object"},
        {"var p = {}; var f = function() {}; Object.setPrototypeOf(f, p); var b = "
         "Function.prototype.bind.call(f);"
         "(Object.getPrototypeOf(b) === p) + ':' + b.name + ':' + b.length",
         "true:bound f:0"},
        {"var f = function(a, b) {}; var o = {}; o.__proto__ = null;"
         "var g = Function.prototype.bind.call(Object.setPrototypeOf(f, null)); "
         "Object.getPrototypeOf(g) + ':' + g.name + ':' + g.length",
         "null:bound f:2"},
        {"var P = function(a, b) { this.s = a + b; }; var B = P.bind(null, 'x'); var o = new "
         "B('y');"
         "o.s + ':' + (o instanceof P)",
         "xy:true"},
        {"var f = function() {}; Object.defineProperty(f, 'length', { get() { throw 9; } }); "
         "f.bind()",
         "throws 9"},
    });
}

// The constructors work the same with and without new, and take the prototype from the new target
// when one is given.
TEST_F(FundamentalScripts, ErrorConstructors) {
    // An own message exists only if the argument is not undefined; null becomes the text null.
    // cause goes by presence in an options object, inherited or own, so 0 is kept and the options
    // value 5 is ignored. The message is converted before the options are looked at, so the log
    // holds only 'msg'. AggregateError takes the iterable first and the message second, yet
    // converts the message first: 'msg' is logged before the iterator error.
    // Error.prototype.toString drops the colon when name or message is empty, and a missing name
    // counts as Error.
    expect_cases({
        {"var a = Error('x'); var b = new Error('x'); var d = Object.getOwnPropertyDescriptor(a, "
         "'message');"
         "a.message + b.message + d.writable + d.enumerable + d.configurable",
         "xxtruefalsetrue"},
        {"Object.hasOwn(new Error(), 'message') + ':' + Object.hasOwn(new Error(undefined), "
         "'message')",
         "false:false"},
        {"new Error(null).message", "null"},
        {"var e = new Error('m', {cause: 0}); e.cause + ':' + Object.hasOwn(e, 'cause')", "0:true"},
        {"Object.hasOwn(new Error('m', {}), 'cause') + ':' + Object.hasOwn(new Error('m', 5), "
         "'cause')",
         "false:false"},
        {"new Error('m', Object.create({cause: 'inherited'})).cause", "inherited"},
        {"var e = new TypeError('t'); (e instanceof Error) + ':' + (Object.getPrototypeOf(e) === "
         "TypeError.prototype)"
         "+ ':' + e.name",
         "true:true:TypeError"},
        {"var Foo = function() {}; var e = Reflect.construct(RangeError, [], Foo); "
         "Object.getPrototypeOf(e) === Foo.prototype",
         "true"},
        {"new Error(Symbol.match)", "throws TypeError: Cannot turn Symbol into string"},
        {"var log = ''; try { new Error({ toString() { log += 'msg'; throw 1; } }, { get cause() { "
         "log += 'cause'; } }); }"
         "catch (e) {} log",
         "msg"},
        {"var e = new AggregateError(iter([1, 2]), 'm'); e.message + ':' + show(e.errors) + ':'"
         "+ (e.errors !== new AggregateError(iter([1, 2])).errors) + ':' + (e instanceof Error)",
         "m:1,2:true:true"},
        {"new AggregateError(5)", "throws TypeError: Iterator method cannot be undefined"},
        {"var log = ''; try { new AggregateError(5, { toString() { log += 'msg'; return 'm'; } }); "
         "} catch (e) {"
         "log += ':' + e.message; } log",
         "msg:Iterator method cannot be undefined"},
        {"AggregateError.length + ':' + Error.length + ':' + URIError.length", "2:1:1"},
        {"var ets = Error.prototype.toString; ets.call({name: '', message: 'm'}) + '|' + "
         "ets.call({}) + '|'"
         "+ ets.call({name: 'N', message: ''}) + '|' + new RangeError('r').toString()",
         "m|Error|N|RangeError: r"},
        {"Error.prototype.toString.call(1)", "throws TypeError: 'this' is not an object"},
    });
}

// Reflect throws for arguments of the wrong type, but reports a refused change as false: defining
// x a second time, deleting from a frozen object or setting on it gives false and no error.
TEST_F(FundamentalScripts, ReflectFunctions) {
    // 1 + 1 + 3 + 2 makes the 7 of the first case. `function() {}.bind === 1` is just false, so
    // construct is handed a boolean; Object.keys can be called but not constructed, as target or
    // as new target. Reflect.get tells a receiver left out from one passed as undefined: the first
    // defaults to the object, the second reaches the strict getter as undefined. ownKeys gives the
    // integer key as the string 0, ahead of b although it was added later, and the symbol last.
    expect_cases({
        {"Reflect.apply(function(a, b, c) { return this.x + a + b + c; }, {x: 1}, [1, 3, 2])", "7"},
        {"Reflect.apply({}, null, [])", "throws TypeError: Value is not callable"},
        {"Reflect.apply(function() {}, null, 1)", "throws TypeError: Not an object"},
        {"var F = function(a) { this.a = a; }; Reflect.construct(F, [4]).a", "4"},
        {"Reflect.construct(function() {}.bind === 1, [])",
         "throws TypeError: Value is not a constructor"},
        {"Reflect.construct(Object.keys, [])", "throws TypeError: Value is not a constructor"},
        {"var F = function() {}; Reflect.construct(F, [], Object.keys)",
         "throws TypeError: Value is not a constructor"},
        {"var o = {}; Reflect.defineProperty(o, 'x', {value: 1}) + ':' + Reflect.defineProperty(o, "
         "'x', {value: 2})",
         "true:false"},
        {"Reflect.defineProperty({}, 'x', 1)",
         "throws TypeError: Property descriptor must be an object"},
        {"var o = Object.freeze({a: 1}); Reflect.deleteProperty(o, 'a') + ':' + "
         "Reflect.deleteProperty({a: 1}, 'a')",
         "false:true"},
        {"var o = { get x() { 'use strict'; return this; } }; var r = {};"
         "(Reflect.get(o, 'x') === o) + ':' + (Reflect.get(o, 'x', r) === r) + ':' + "
         "Reflect.get(o, 'x', undefined)",
         "true:true:undefined"},
        {"Reflect.getOwnPropertyDescriptor({a: 5}, 'a').value + ':' + "
         "Reflect.getOwnPropertyDescriptor({}, 'a')",
         "5:undefined"},
        {"Reflect.getPrototypeOf(Object.create(null)) + ':' + (Reflect.getPrototypeOf([]) === "
         "Array.prototype)",
         "null:true"},
        {"Reflect.has(Object.create({a: 1}), 'a') + ':' + Reflect.has({}, 'a')", "true:false"},
        {"Reflect.isExtensible({}) + ':' + Reflect.preventExtensions({}) + ':'"
         "+ Reflect.isExtensible(Object.preventExtensions({}))",
         "true:true:false"},
        {"var s = Symbol.iterator; var o = {b: 1, 0: 2}; o[s] = 3; var k = Reflect.ownKeys(o);"
         "(typeof k[0]) + k[0] + ':' + k[1] + ':' + (k[2] === s)",
         "string0:b:true"},
        {"var o = {}; Reflect.set(o, 'a', 1) + ':' + o.a + ':' + Reflect.set(Object.freeze({a: "
         "1}), 'a', 2)",
         "true:1:false"},
        {"var seen; var o = { set x(v) { seen = this; } }; var r = {}; Reflect.set(o, 'x', 1, r); "
         "seen === r",
         "true"},
        {"var p = {}; var o = {}; Reflect.setPrototypeOf(o, p) + ':' + (Object.getPrototypeOf(o) "
         "=== p)",
         "true:true"},
        {"Reflect.setPrototypeOf({}, 1)", "throws TypeError: Prototype must be an object or null"},
        {"Reflect.setPrototypeOf(1, null)", "throws TypeError: Value is not an object"},
        {"Reflect.get(1, 'a')", "throws TypeError: Value is not an object"},
        {"Reflect.get({}, { toString() { throw 'key'; } })", "throws key"},
        {"Reflect.apply.length + ':' + Reflect.construct.length + "
         "Object.prototype.toString.call(Reflect)",
         "3:2[object Reflect]"},
    });
}

// A Proxy over a function passes neither the callable test of apply nor
// the constructor test of construct; Object.prototype.toString looks
// through a Proxy for its target's kind.
TEST_F(FundamentalScripts, ProxiesAreNotFunctionsForBuiltins) {
    // The handler is empty and has no prototype, so no trap can be found on it, own or inherited,
    // and operations on the two proxies go to their targets.
    const Value handler = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    const Value array = create_array_from_list(agent, {});
    define_global("arrayProxy", create_proxy(agent, array, handler));
    // The parentheses make this an expression, whose completion value is the function; a bare
    // declaration would have no value to return.
    const Value function = run("(function target() {})").value;
    // The global must be there before the cases run, as they use it by name.
    define_global("functionProxy", create_proxy(agent, function, handler));
    expect_cases({
        {"Reflect.apply(functionProxy, null, [])", "throws TypeError: Value is not callable"},
        {"Reflect.construct(functionProxy, [])", "throws TypeError: Value is not a constructor"},
        {"Function.prototype.bind.call(functionProxy)",
         "throws TypeError: Cannot bind a non-callable object"},
        {"Object.prototype.toString.call(arrayProxy) + "
         "Object.prototype.toString.call(functionProxy)",
         "[object Array][object Function]"},
    });
}

// A trap may itself be a Proxy over a function: it is called through its
// own apply path.
TEST_F(FundamentalScripts, ACallableProxyServesAsATrap) {
    // The empty target shows that the trap answered: 'zz' is not in {}, yet the result is true,
    // and x is absent, yet it reads 'got x'. The apply trap receives the arguments as one array,
    // so args.length is 3 for f(1, 2, 3). In the last case the inner proxy wraps a plain object
    // and cannot be called. The outer proxy is still created, because the handler's traps are
    // looked up only when an operation needs them, and the read of x then throws.
    expect_cases({
        {"var trap = new Proxy(function(t, k) { return 'got ' + String(k); }, {});"
         " new Proxy({}, {get: trap}).x",
         "got x"},
        {"'zz' in new Proxy({}, {has: new Proxy(function() { return true; }, {})})", "true"},
        {"var f = new Proxy(function() {}, {apply: new Proxy(function(t, self, args) { return "
         "args.length; }, {})});"
         " f(1, 2, 3)",
         "3"},
        {"try { new Proxy({}, {get: new Proxy({}, {})}).x; } catch (e) { e.message }",
         "not a function"},
    });
}

// The builtins recognised by identity carry their id in their records,
// whichever function object holds the behaviour; every other builtin has
// none.
TEST_F(FundamentalScripts, KnownBuiltinIdsFollowTheBehaviour) {
    // The ids are spelled as numbers, so renumbering the known builtins makes this table fail.
    // Object.keys and Object stand for the builtins without an id.
    const struct {
        std::string_view source;
        uint8_t id;
    } cases[] = {
        {"Object.prototype.hasOwnProperty", 21},
        {"Function.prototype.call", 20},
        {"Function.prototype.apply", 26},
        {"isNaN", 14},
        {"isFinite", 15},
        {"Object.keys", kNotAKnownBuiltin},
        {"Object", kNotAKnownBuiltin},
    };
    for (const auto& c : cases) {
        const Value f = run(c.source).value;
        // The index below is only meaningful for a builtin function: the same number taken from a
        // value of another kind would select an unrelated record. The test therefore stops here if
        // the tag is another one.
        ASSERT_EQ(f.tag(), Tag::BuiltinFunction) << c.source;
        EXPECT_EQ(agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}]
                      .known_builtin_id,
                  c.id)
            << c.source;
    }
    // A realm has function objects of its own, so the second realm's `call` is a different object
    // from this one's. Its record must still carry 20, the same id as in the table above.
    const uint32_t second_realm = create_realm(agent);
    auto other_call_read = get(agent, realm_record(agent, second_realm).function_prototype,
                               intrinsic_key(agent, "call"));
    // The read can end in an error instead of a value, so it is checked before the result is
    // dereferenced.
    ASSERT_TRUE(other_call_read.has_value());
    const Value other_call = *other_call_read;
    EXPECT_EQ(agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{other_call.heap_index()}]
                  .known_builtin_id,
              20);
}

// A sloppy call with an undefined or null this binds the global this of
// the callee's own realm, whichever realm's code calls it and whichever
// realm's function was called before it, with no collection between the
// calls and with one at every safepoint.
const Case kSloppyGlobalThis[] = {
    {"var g = other.Function('return this'); var h = function () { return this; }; var s = '';"
     " for (var i = 0; i < 3; i++) s += (g() === other) + ':' + (h() === globalThis) + ','; s",
     "true:true,true:true,true:true,"},
    {"var g = other.Function('return this'); var h = function () { return this; }; var fs = [g, h, "
     "h, g];"
     " var s = ''; for (var i = 0; i < 8; i++) { var f = fs[i % 4]; s += f() === (i % 4 == 1 || i "
     "% 4 == 2 ? globalThis : other) ? 1 : 0; }"
     " s",
     "11111111"},
    {"var g = other.Function('return this'); (g.call(null) === other) + ':' + (g.call(undefined) "
     "=== other) + ':'"
     " + (function () { return this; }.call(null) === globalThis)",
     "true:true:true"},
    // A function environment of its own (arguments is read) binds it too.
    {"var g = other.Function('var n = arguments.length; return this'); var h = function () { var n "
     "= arguments.length;"
     " return this; }; var s = ''; for (var i = 0; i < 2; i++) s += (g() === other) + ':' + (h() "
     "=== globalThis) + ','; s",
     "true:true,true:true,"},
    // The other realm's code calls back into this realm's function.
    {"other.back = function () { return this === globalThis; }; var k = other.Function('return "
     "[back(), this]');"
     " var s = ''; for (var i = 0; i < 3; i++) { var r = k(); s += r[0] && r[1] === other; } s",
     "truetruetrue"},
    {"var g = other.Function(\"'use strict'; return this\"); String(g()) + ':' + "
     "String(g.call(null))",
     "undefined:null"},
};

// The table mixes calls so that a this remembered from the previous call would show. With fs = [g,
// h, h, g] and i % 4, the eight calls change realm in both directions and also repeat each
// function: g to h, h to h, h to g and, on wrapping round, g to g. A 1 is added for each call that
// got its own realm's global, hence 11111111. The strict function in the last case is the
// contrast: it keeps undefined and null as they were passed.
TEST_F(FundamentalScripts, SloppyCallsBindTheGlobalThisOfTheirOwnRealm) {
    // The scripts use the second realm's global object under the name `other`, so it has to exist
    // before the first of them runs.
    share_a_second_realm();
    for (const Case& c : kSloppyGlobalThis)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
}

// The same table with the collector running, since a global this kept from one call to the next
// must stay valid when a collection comes between them.
TEST_F(FundamentalScripts, SloppyCallsBindTheGlobalThisOfTheirOwnRealmAcrossCollections) {
    share_a_second_realm();
    // Switched on after the second realm has been set up, so the collections fall in the scripts.
    collect_at_every_safepoint();
    for (const Case& c : kSloppyGlobalThis)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    // Without this check the test could pass with no collection having happened, and would then
    // show no more than the one before it.
    EXPECT_GT(agent.collection_counter, 10u) << "the collections ran";
}

// A comma expression answers a value: the function it yields is called
// with undefined as its this, so a builtin's this check sees undefined.
TEST_F(FundamentalScripts, CommaCalleeHasNoThis) {
    // Parentheses alone keep the reference, so (o.m)() still has o as its this, while the comma
    // operator yields the bare function. The sloppy m then compares its global this with o and
    // answers false. A builtin receives undefined itself, which toString reports as [object
    // Undefined] and valueOf refuses to convert. The last case checks that a property read on a
    // comma's value still works.
    expect_cases({
        {"var o = { m() { return this === o; } }; (0, o.m)() + ',' + (o.m)() + ',' + (1, 2, o.m)()",
         "false,true,false"},
        {"(1, Object.prototype.toString)()", "[object Undefined]"},
        {"(1, Object.prototype.valueOf)()",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var o = { v: 1 }; (0, o).v", "1"},
    });
}

// An error keeps the prototype of the realm it was made in, whichever realm
// later reads it: builtins make theirs in their own realm.
TEST_F(FundamentalScripts, ErrorsKeepTheRealmTheyWereMadeIn) {
    // Has to come first, because the scripts find the second realm through the global `other`.
    share_a_second_realm();
    // In the first case the function and the calling code are from this realm, but the apply that
    // refuses the 1 is the other realm's, so the error is too. null.x fails in this realm's own
    // code and keeps this realm's TypeError.prototype even when the other realm's functions read
    // it. Both realms name their constructor TypeError, so the name alone proves nothing and the
    // cases compare prototypes or use instanceof.
    expect_cases({
        {"try { other.Function.prototype.apply.call(function() {}, null, 1); 'none' }"
         " catch (e) { (e instanceof other.TypeError) + ',' + (e instanceof TypeError) }",
         "true,false"},
        {"try { other.Object.defineProperty({}, 'x', 1); 'none' }"
         " catch (e) { (Object.getPrototypeOf(e) === other.TypeError.prototype) + ',' + "
         "e.constructor.name }",
         "true,TypeError"},
        {"try { null.x; 'none' } catch (e) { (other.Object.getPrototypeOf(e) === "
         "TypeError.prototype) + ','"
         " + (other.Reflect.getPrototypeOf(e) === other.TypeError.prototype) }",
         "true,false"},
        {"var e = new other.RangeError('m'); (e instanceof other.RangeError) + ',' + (e instanceof "
         "RangeError)",
         "true,false"},
    });
}

// A primitive wrapper takes the prototypes of the realm it was made in:
// the wrappers another realm's builtins and sloppy functions make keep that
// realm's prototypes wherever they are read.
TEST_F(FundamentalScripts, WrappersKeepTheRealmTheyWereMadeIn) {
    // Makes `other` available, whose Object, BigInt and Function the cases use to create wrappers
    // outside this realm.
    share_a_second_realm();
    // f is a sloppy function of the other realm, so the true passed as its this is boxed with that
    // realm's Boolean.prototype, whoever calls it. In the JSON case toJSON is defined only on the
    // other realm's BigInt.prototype. JSON.stringify finds it through the wrapper's prototype and
    // writes the returned text 100 in quotes; a wrapper placed on this realm's prototype would not
    // have it, and a BigInt cannot be written as JSON by itself.
    expect_cases({
        {"var w = other.Object(5); (Object.getPrototypeOf(w) === other.Number.prototype) + ','"
         " + (w instanceof Number)",
         "true,false"},
        {"var w = other.Object('ab'); (Object.getPrototypeOf(w) === other.String.prototype) + ',' "
         "+ w.length",
         "true,2"},
        {"var w = other.Object(Symbol('s')); Object.getPrototypeOf(w) === other.Symbol.prototype",
         "true"},
        {"var f = other.Function('return this'); var b = f.call(true);"
         " (Object.getPrototypeOf(b) === other.Boolean.prototype) + ',' + (b instanceof Boolean)",
         "true,false"},
        {"other.BigInt.prototype.toJSON = function() { return this.toString(); };"
         " JSON.stringify(other.Object(other.BigInt(100)))",
         "\"100\""},
        // A wrapper made here keeps this realm's prototypes when the other
        // realm reads it.
        {"other.Object.getPrototypeOf(Object(1)) === Number.prototype", "true"},
    });
}

// A generator whose function's prototype is no object takes the default
// generator prototype of the realm it was made in, whoever reads it.
TEST_F(FundamentalScripts, GeneratorsKeepTheRealmTheyWereMadeIn) {
    // Needed before the cases, which create their generator functions with the second realm's
    // eval.
    share_a_second_realm();
    // The expected default is not a global, so each script takes it from the prototype of the
    // function's original `prototype` object, and must do so before replacing that with null or 1.
    // In the first two cases the function is the other realm's and is called from here; in the
    // third it is this realm's and the other realm reads the generator. The answer follows the
    // function in both directions.
    expect_cases({
        {"var g = other.eval('(function* () {})'); var proto = Object.getPrototypeOf(g.prototype); "
         "g.prototype = null;"
         " (Object.getPrototypeOf(g()) === proto) + ',' + (other.Object.getPrototypeOf(g()) === "
         "proto)",
         "true,true"},
        {"var g = other.eval('(async function* () {})'); var proto = "
         "Object.getPrototypeOf(g.prototype);"
         " g.prototype = 1; Object.getPrototypeOf(g()) === proto",
         "true"},
        {"function* h() {} var hp = Object.getPrototypeOf(h.prototype); h.prototype = null;"
         " other.Object.getPrototypeOf(h()) === hp",
         "true"},
    });
}

// `big(n)` has keys k0 .. k(n-1); `cut(o, from, to)` deletes a run of them;
// `walks(o)` answers the keys of a for-in walk once every other walk of the
// enumerable string keys (keys, entries, JSON text, spread, assign, values)
// agrees with it.
constexpr std::string_view kKeyWalks =
    "function big(n) { var o = {}; for (var i = 0; i < n; i++) o['k' + i] = i; return o; }"
    "function cut(o, from, to) { for (var i = from; i < to; i++) delete o['k' + i]; return o; }"
    "function walks(o) { var f = []; for (var k in o) f.push(k); var keys = f.join();"
    "  var r = [Object.keys(o).join(), Object.entries(o).map(function (e) { return e[0]; })"
    "  .join(), Object.keys(JSON.parse(JSON.stringify(o))).join(), Object.keys({...o}).join(),"
    "  Object.keys(Object.assign({}, o)).join(), Object.values(o).length + ''];"
    "  for (var i = 0; i < r.length; i++)"
    "    if (r[i] !== (i == 5 ? f.length + '' : keys)) return 'walk ' + i + ' differs: ' + r[i];"
    "  return keys; }\n";

// Deletions from the front, the back and anywhere in long key lists, with
// keys added again between them: every walk keeps the order of addition and
// shows no deleted key, across a collection at every safepoint.
TEST_F(FundamentalScripts, WalksOfObjectsWithDeletionsKeepTheOrderOfAddition) {
    // Must be on before the scripts run, so that key lists are also walked and changed after
    // collections that fall between deletions.
    collect_at_every_safepoint();
    // Writing to a key that still exists keeps its place, while a deleted key that is added again
    // goes to the end: k0 stays first and k20 comes last. In the shuffled case 36 keys are deleted
    // and every fourth is put back at once, beginning with k5, which gives the nine 'again' values
    // after the untouched keys. In the prototype case k(i+1) is read just after k(i) is deleted,
    // so it is found 39 times and missing only when the index wraps to k0. `late`, added during
    // the for-in walk, shows only in the next one.
    const Case cases[] = {
        {"var o = cut(big(40), 0, 30); walks(o)", "k30,k31,k32,k33,k34,k35,k36,k37,k38,k39"},
        {"var o = cut(big(40), 1, 39); o.k0 = 'a'; o.k20 = 'b'; walks(o) + ';' + "
         "JSON.stringify(o)",
         "k0,k39,k20;{\"k0\":\"a\",\"k39\":39,\"k20\":\"b\"}"},
        {"var o = big(64); for (var i = 63; i >= 10; i--) delete o['k' + i]; o.x = 1; walks(o)",
         "k0,k1,k2,k3,k4,k5,k6,k7,k8,k9,x"},
        {"var o = big(64); var order = [5, 60, 33, 0, 63, 12, 47, 1, 62, 30, 31, 32, 34, 2, 3, 4, "
         "6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26];"
         "for (var i = 0; i < order.length; i++) { delete o['k' + order[i]];"
         "  if (i % 4 == 0) o['k' + order[i]] = 'again' + i; }"
         "walks(o) + ';' + Object.values(o).join()",
         "k27,k28,k29,k35,k36,k37,k38,k39,k40,k41,k42,k43,k44,k45,k46,k48,k49,k50,k51,k52,k53,k54,"
         "k55,k56,k57,k58,k59,k61,k5,k63,k62,k34,k6,k10,k15,k19,k23;27,28,29,35,36,37,38,39,40,41,"
         "42,43,44,45,46,48,49,50,51,52,53,54,55,56,57,58,59,61,again0,again4,again8,again12,"
         "again16,again20,again24,again28,again32"},
        // Integer keys first, symbols last, non-enumerable keys only where
        // they belong.
        {"var o = big(50); o[Symbol.iterator] = 's'; o[7] = 'seven';"
         "Object.defineProperty(o, 'hidden', {value: 1, enumerable: false, configurable: true});"
         "cut(o, 0, 45); delete o.k49;"
         "Reflect.ownKeys(o).map(String).join() + ';' + walks(o) + ';' + "
         "Object.getOwnPropertyNames(o).join()",
         "7,k45,k46,k47,k48,hidden,Symbol(Symbol.iterator);7,k45,k46,k47,k48;7,k45,k46,k47,k48,"
         "hidden"},
        // Attributes stay with their key while the keys before it go.
        {"var o = big(48); Object.defineProperty(o, 'k40', {value: 'ro', writable: false, "
         "enumerable: false, configurable: true}); cut(o, 0, 30);"
         "JSON.stringify(Object.getOwnPropertyDescriptor(o, 'k40')) + ';' + walks(o) + ';' + "
         "Object.isFrozen(Object.freeze(o)) + ';' + walks(o)",
         "{\"value\":\"ro\",\"writable\":false,\"enumerable\":false,\"configurable\":true};k30,k31,"
         "k32,k33,k34,k35,k36,k37,k38,k39,k41,k42,k43,k44,k45,k46,k47;true;k30,k31,k32,k33,k34,"
         "k35,k36,k37,k38,k39,k41,k42,k43,k44,k45,k46,k47"},
        // Reads through a prototype that loses its keys one by one.
        {"var p = big(40); var c = Object.create(p); var s = ''; for (var i = 0; i < 40; i++) {"
         "  delete p['k' + i]; s += (c['k' + ((i + 1) % 40)] === undefined ? 'u' : 'd'); }"
         "s + ';' + walks(p)",
         "dddddddddddddddddddddddddddddddddddddddu;"},
        // A for-in walk that deletes keys it has not reached yet skips them.
        {"var o = big(40); var seen = []; for (var k in o) { seen.push(k);"
         "  if (k === 'k3') { cut(o, 4, 30); o.late = 1; } } seen.join() + ';' + walks(o)",
         "k0,k1,k2,k3,k30,k31,k32,k33,k34,k35,k36,k37,k38,k39;k0,k1,k2,k3,k30,k31,k32,k33,k34,k35,"
         "k36,k37,k38,k39,late"},
    };
    // walks is a check as well as a result: if the ways of listing keys disagree, it answers 'walk
    // ' and a number instead of the keys. The numbers 0 to 5 stand for keys, entries, JSON text,
    // spread, assign and values in that order, so a mismatch printed here names the walk that
    // differs from for-in.
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string(kShow) + std::string(kKeyWalks) + std::string(c.source)),
                  c.expected)
            << c.source;
}

}  // namespace
}  // namespace korva
