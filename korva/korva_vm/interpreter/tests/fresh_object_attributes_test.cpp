// Objects the engine makes in numbers with one layout: arguments objects
// keep "length", "callee" and Symbol.iterator non-enumerable, new functions
// their "length", "name" and "prototype" and their prototype objects
// "constructor"; a change to the attributes of one (a redefinition, a
// deletion, freezing, new keys that move its storage) leaves every other
// as it was, across collections too.
#include <gtest/gtest.h>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

// Sloppy and strict makers of every argument count up to six, so objects of
// both forms land in each storage class.
constexpr std::string_view kMakers =
    "function sloppy() { return arguments; }"
    "function strict() { 'use strict'; return arguments; }"
    "var fns = []; for (var n = 0; n < 6; n++) fns.push(function (a) { return a; });"
    "function attrs(o, k) { var d = Object.getOwnPropertyDescriptor(o, k);"
    " return d ? '' + d.enumerable + d.configurable + ('value' in d ? d.writable : typeof d.get) : "
    "'none'; }"
    "var made = []; for (var n = 0; n < 7; n++) for (var r = 0; r < 3; r++) {"
    " var xs = []; for (var i = 0; i < n; i++) xs.push(i);"
    " made.push(sloppy.apply(null, xs), strict.apply(null, xs)); }";

constexpr Case kCases[] = {
    // The attributes of every one of them.
    {"made.every(function (a) { return attrs(a, 'length') === 'falsetruetrue' &&"
     " attrs(a, Symbol.iterator) === 'falsetruetrue'; })",
     "true"},
    {"made.filter(function (a, i) { return i % 2 === 0; }).every(function (a) {"
     " return attrs(a, 'callee') === 'falsetruetrue' && a.callee === sloppy; })",
     "true"},
    {"made.filter(function (a, i) { return i % 2 === 1; }).every(function (a) {"
     " return attrs(a, 'callee') === 'falsefalsefunction'; })",
     "true"},
    {"var g = Object.getOwnPropertyDescriptor(strict(), 'callee').get;"
     " made.filter(function (a, i) { return i % 2 === 1; }).every(function (a) {"
     " var d = Object.getOwnPropertyDescriptor(a, 'callee'); return d.get === g && d.set === g; })",
     "true"},
    {"Object.keys(sloppy(1, 2, 3)).join() + '|' + Object.keys(strict(1, 2)).join()", "0,1,2|0,1"},
    {"Object.getOwnPropertyNames(sloppy(7)).join()", "0,length,callee"},
    // One object changed, its neighbours of the same layout untouched.
    {"var a = sloppy(1, 2), b = sloppy(3, 4); Object.defineProperty(a, 'length', {enumerable: "
     "true});"
     " Object.keys(a).join() + '|' + Object.keys(b).join() + '|' + attrs(sloppy(5, 6), 'length')",
     "0,1,length|0,1|falsetruetrue"},
    {"var a = sloppy(1), b = sloppy(2); delete a.callee; attrs(a, 'callee') + '|' + attrs(b, "
     "'callee')",
     "none|falsetruetrue"},
    {"var a = sloppy(1, 2), b = sloppy(1, 2); Object.freeze(a); a.length = 9; b.length = 8;"
     " attrs(a, 'length') + a.length + '|' + attrs(b, 'length') + b.length + '|' + "
     "Object.isFrozen(b)",
     "falsefalsefalse2|falsetruetrue8|false"},
    {"var a = strict(1), b = strict(2); Object.defineProperty(a, Symbol.iterator, {value: 1, "
     "writable: false});"
     " attrs(a, Symbol.iterator) + '|' + attrs(b, Symbol.iterator) + '|' + [].concat.apply([], "
     "[...b]).join()",
     "falsetruefalse|falsetruetrue|2"},
    // New functions and their prototype objects.
    {"fns.every(function (f) { return attrs(f, 'length') + attrs(f, 'name') + attrs(f, "
     "'prototype') ==="
     " 'falsetruefalsefalsetruefalsefalsefalsetrue' && attrs(f.prototype, 'constructor') === "
     "'falsetruetrue' &&"
     " f.prototype.constructor === f && Object.getPrototypeOf(f.prototype) === Object.prototype; "
     "})",
     "true"},
    {"Object.defineProperty(fns[0], 'name', {enumerable: true}); "
     "Object.defineProperty(fns[1].prototype, 'constructor',"
     " {enumerable: true}); delete fns[2].length; fns[3].prototype = 7;"
     " fns.map(function (f) { return Object.keys(f).join('+') + '/' + "
     "Object.keys(f.prototype).join('+') + '/' +"
     " Object.getOwnPropertyNames(f).join('+'); }).join()",
     "name//length+name+prototype,/constructor/length+name+prototype,//name+prototype,"
     "//length+name+prototype,//length+name+prototype,//length+name+prototype"},
    {"var f = fns[4]; f.prototype.m = 1; f.prototype.n = 2; f.x = 1; f.y = 2;"
     " Object.keys(f.prototype).join() + '|' + Object.keys(f).join() + '|' + attrs(f, 'prototype') "
     "+"
     " attrs(f.prototype, 'constructor') + '|' + Object.keys(fns[5].prototype).length + "
     "Object.keys(fns[5]).length",
     "m,n|x,y|falsefalsetruefalsetruetrue|00"},
    // Backing objects and prototype objects made in turns from different
    // prototypes and with different first keys: bound functions and class
    // constructors of two bases, errors of two kinds with and without a
    // cause, new functions with and without a name. Each has its own keys
    // and its own prototype.
    {"var bases = [function P() {}, function Q(a, b) {}], out = [];"
     " function names(o) { return Object.getOwnPropertyNames(o).map(function (k) {"
     " return k.charAt(0); }).join(''); }"
     " for (var i = 0; i < 6; i++) { var base = bases[i % 2];"
     " var b = base.bind(null); b.y = i;"
     " var C = class extends base {}; C.extra = i;"
     " var E = [Error, TypeError][i % 2], F = [TypeError, Error][i % 2];"
     " var e = i % 3 ? new E('m', {cause: i}) : new E('m'), e2 = i % 3 ? new F('m', {cause: i}) :"
     " new F('m'); e.x = e2.x = i;"
     " var f = i % 2 ? function () {} : function g(a) {}; f.z = i;"
     " out.push((Object.getPrototypeOf(C) === base) + names(C) + '/' + names(e) +"
     " (Object.getPrototypeOf(e) === E.prototype && Object.getPrototypeOf(e2) === F.prototype) +"
     " '/' + names(b) + b.length + '/' + names(f) +"
     " f.name + f.length + (f.prototype.constructor === f)); } out.join()",
     "truelnpe/mxtrue/lny0/lnpzg1true,truelnpe/mcxtrue/lny2/lnpz0true,"
     "truelnpe/mcxtrue/lny0/lnpzg1true,truelnpe/mxtrue/lny2/lnpz0true,"
     "truelnpe/mcxtrue/lny0/lnpzg1true,truelnpe/mcxtrue/lny2/lnpz0true"},
    // New keys move the storage to a larger class with its attributes.
    {"var a = sloppy(1, 2); for (var i = 0; i < 12; i++) a['k' + i] = i;"
     " attrs(a, 'length') + attrs(a, 'callee') + attrs(a, Symbol.iterator) + attrs(a, 'k11') + '|' "
     "+"
     " Object.keys(a).length + '|' + attrs(sloppy(1, 2), 'length')",
     "falsetruetruefalsetruetruefalsetruetruetruetruetrue|14|falsetruetrue"},
    // Elements tied to parameters stay tied.
    {"function tie(x, y) { var a = arguments; x = 5; a[1] = 6; return a[0] + ',' + y + ',' + "
     "attrs(a, 'length'); }"
     " tie(1, 2) + '|' + tie(3, 4)",
     "5,6,falsetruetrue|5,6,falsetruetrue"},
};

TEST_F(ScriptFixture, ArgumentsObjectsKeepTheirOwnAttributes) {
    for (const Case& c : kCases)
        EXPECT_EQ(eval(std::string(kMakers) + std::string(c.source)), c.expected) << c.source;
}

TEST_F(ScriptFixture, ArgumentsObjectsKeepTheirOwnAttributesAcrossCollections) {
    collect_at_every_safepoint();
    for (const Case& c : kCases)
        EXPECT_EQ(eval(std::string(kMakers) + std::string(c.source)), c.expected) << c.source;
    // Objects dropped and made again while older ones change their
    // attributes: the collections renumber the survivors' storages.
    EXPECT_EQ(eval("var keep = []; for (var i = 0; i < 40; i++) { var a = i % 3 ? sloppy(i, i) : "
                   "strict(i);"
                   " if (i % 4 === 0) keep.push(a); if (i % 8 === 0) Object.defineProperty(a, "
                   "'length', {enumerable: true}); }"
                   " keep.map(function (a) { return Object.keys(a).length + attrs(a, "
                   "'callee').charAt(5); }).join()"),
              "2f,2t,3t,1f,3t,2t,2f,2t,3t,1f");
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

}  // namespace
}  // namespace korva::testing_script
