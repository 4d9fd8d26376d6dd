// A function whose scope declares more bindings than a table holds
// without its index declares them as one run at every call; from the
// second call of a run on, the run takes what it made before whole. Each
// call must still get bindings of its own, uninitialized and constant ones
// as declared, an index that finds every name, and room for what eval adds
// later. The answers are node's; each case also runs with a collection at
// every safepoint, which renumbers the strings the bindings are named by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

// A maker of `count` vars x0 .. x{count-1} (xk = a + k) whose closure
// reads one of them by name through eval.
std::string maker_of_many_vars(int count) {
    std::string source = "function big(a) { var ";
    for (int k = 0; k < count; ++k) {
        if (k != 0) source += ", ";
        source += "x" + std::to_string(k) + " = a + " + std::to_string(k);
    }
    return source + "; return function (k) { return eval('x' + k); }; }";
}

// A maker whose 20 kept vars k0 .. k19 stand among 10 vars its frame keeps
// (s0, s2, ..), so that its declarations come in runs of two, the later
// ones into a table that has its index.
std::string maker_of_split_runs() {
    std::string vars, kept, local;
    for (int k = 0; k < 20; ++k) {
        const std::string n = std::to_string(k);
        vars += (k ? ", k" : "k") + n + " = a + " + n;
        kept += (k ? " + k" : "k") + n;
        if (k % 2 == 0) {
            vars += ", s" + n + " = a * " + n;
            local += (k ? " + s" : "s") + n;
        }
    }
    return "function split(a) { var " + vars + "; function all() { return " + kept +
           "; } function bump() { k7 += 100; k19 = -1; } var local = " + local +
           "; return [all, bump, local]; }";
}

// A maker of 20 vars q0 .. q19 and then constants, whose run meets the
// table with its index.
std::string maker_of_constants_after_vars() {
    std::string vars;
    for (int k = 0; k < 20; ++k)
        vars += (k ? ", q" : "q") + std::to_string(k) + " = a + " + std::to_string(k);
    return "function consts(a) { var " + vars +
           "; const c0 = a * 2, c1 = q19; let l0 = q0;"
           " function get() { return c0 + ':' + c1 + ':' + l0 + ':' + q10; }"
           " function set() { try { c0 = 5; } catch (e) { return e.constructor.name; }"
           " return 'set'; } return get() + '/' + set(); }";
}

// A sloppy function of 18 parameters that reads its vars and its
// arguments object by name: its parameters take the table's index, then
// "arguments" and the vars come in runs of their own.
std::string reader_of_many_parameters() {
    std::string parameters;
    for (int k = 0; k < 18; ++k) parameters += (k ? ", p" : "p") + std::to_string(k);
    return "function many(" + parameters +
           ") { var v0 = p0 + 1, v1 = arguments.length;"
           " return eval('v0 + v1 + p17 + arguments[17]'); }";
}

TEST(DeclarationRunsTest, RepeatedRunsGiveEachCallItsOwnBindings) {
    const std::string parameters =
        reader_of_many_parameters() +
        "var out = []; for (var i = 0; i < 5; i++)"
        " out.push(many(i, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, i * 10));"
        " out.join(',')";
    const std::string split =
        maker_of_split_runs() +
        "var out = [], fs = []; for (var i = 0; i < 6; i++) { var r = split(i); fs.push(r);"
        " out.push(r[0](), r[2]); if (i % 2) r[1](); out.push(r[0]()); }"
        " out.push(fs[0][0](), fs[3][0]()); out.join(',')";
    const std::string constants =
        maker_of_constants_after_vars() +
        "var out = []; for (var i = 0; i < 5; i++) out.push(consts(i)); out.join(' ')";
    const std::string big = maker_of_many_vars(300) +
                            "var out = []; for (var i = 0; i < 4; i++) { var f = big(i * 1000);"
                            " out.push(f(0), f(150), f(299)); } out.join(',')";
    const std::vector<test_engine::NamedCase> cases = {
        {"calls of one maker keep their own bindings",
         "function make(a, b) { var v0 = a, v1 = a + 1, v2, v3 = 3, v4, v5, v6, v7, v8, v9, v10,"
         " v11, v12, v13, v14, v15, v16, v17 = b;"
         " function sum() { return a + b + v0 + v1 + (v2 === undefined ? 100 : v2) + v3 + v17; }"
         " function set(x) { v2 = x; b = -x; } return [sum, set]; }"
         "var out = [], kept = []; for (var i = 0; i < 6; i++) { var p = make(i, 10);"
         " kept.push(p); out.push(p[0]()); p[1](i * 7); out.push(p[0]()); }"
         "kept[1][1](50); out.push(kept[0][0](), kept[1][0](), kept[5][0]()); out.join(',')",
         "'124,14,127,17,130,20,133,23,136,26,139,29,14,17,29'"},
        {"uninitialized and constant bindings in a long run",
         "function tdz(a) { var w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14,"
         " w15, w16;"
         " function peek() { try { return c; } catch (e) { return e.constructor.name; } }"
         " function put() { try { c = 1; return 'put'; } catch (e) { return e.constructor.name; } }"
         " var before = peek(); const c = a; let d = w3;"
         " return before + ':' + peek() + ':' + put() + ':' + c + ':' + typeof d; }"
         "var out = []; for (var i = 0; i < 4; i++) out.push(tdz(i)); out.join(' ')",
         "'ReferenceError:0:TypeError:0:undefined ReferenceError:1:TypeError:1:undefined "
         "ReferenceError:2:TypeError:2:undefined ReferenceError:3:TypeError:3:undefined'"},
        {"declarations split by values kept in the frame", split.c_str(),
         "'190,0,190,210,90,289,230,180,230,250,270,327,270,360,270,290,450,365,190,327'"},
        {"constants declared after a run into an indexed table", constants.c_str(),
         "'0:19:0:10/TypeError 2:20:1:11/TypeError 4:21:2:12/TypeError 6:22:3:13/TypeError "
         "8:23:4:14/TypeError'"},
        {"runs after the parameters took the index", parameters.c_str(), "'19,40,61,82,103'"},
        {"names found by eval in a table of 300 bindings", big.c_str(),
         "'0,150,299,1000,1150,1299,2000,2150,2299,3000,3150,3299'"},
        {"eval declares past the run, delete takes it out",
         "function host(a) { var e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14,"
         " e15, e16, e17 = a;"
         " eval('var extra = e17 * 2'); var seen = extra + e17; var gone = eval('delete extra');"
         " return seen + '/' + gone + '/' + typeof extra; }"
         "var out = []; for (var i = 0; i < 4; i++) out.push(host(i)); out.join(' ')",
         "'0/true/undefined 3/true/undefined 6/true/undefined 9/true/undefined'"},
        {"sloppy arguments between the parameters and the vars",
         "function mapped(a, b) { var m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13,"
         " m14, m15, m16 = arguments.length;"
         " arguments[0] = 'set'; function g() { return a + ',' + b + ',' + m16; } return g(); }"
         "var out = []; for (var i = 0; i < 4; i++) out.push(mapped(i, i + 1, 9)); out.join(' ')",
         "'set,1,3 set,2,3 set,3,3 set,4,3'"},
    };
    test_engine::expect_completions_collecting("", cases);
}

}  // namespace
}  // namespace korva::script
