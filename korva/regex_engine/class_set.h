// Class escapes, the accumulation of class atoms, and the class-set values of
// the v flag (code points plus strings) with their set operations.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "korva/regex_engine/code_point_set.h"
#include "korva/regex_engine/ir.h"

namespace korva::regex_engine {

enum class ClassEscapeKind : uint8_t { Digit = 0, Space = 1, Word = 2 };

// A single code point, a class escape, or a ready-made set with a negation
// flag (a property escape).
struct ClassEscapeAtom {
    ClassEscapeKind kind;
    bool positive;
};
struct NegatableSet {
    CodePointSet set;
    bool negated;
};
using ClassAtom = std::variant<uint32_t, ClassEscapeAtom, NegatableSet>;

using ClassStrings = std::vector<CodePointString>;
struct ClassSetOperand;

// Code points and strings; the strings keep insertion order and may repeat.
struct ClassSet {
    CodePointSet code_points;
    ClassStrings strings;

    // Each operation consumes its operand.
    void union_with(ClassSetOperand&& operand);
    void subtract(ClassSetOperand&& operand);
    void intersect(ClassSetOperand&& operand);
};

// The right-hand side of a class-set operation: a single code point, a set of
// code points, a whole class set, or strings only.
struct ClassSetOperand {
    std::variant<uint32_t, CodePointSet, ClassSet, ClassStrings> value;
    // Whether the operand's syntax lets it hold strings that are not one
    // character long (a property of strings, a \q{} with such a string, a
    // nested class that may): a negated class must have none.
    bool may_contain_strings = false;
};

CodePointSet class_escape_set(ClassEscapeKind kind, bool unicode_icase);
CodePointSet class_escape_set_signed(ClassEscapeKind kind, bool positive, bool unicode_icase);
RegexNode class_escape_node(ClassEscapeKind kind, bool positive, bool unicode_icase);
void add_class_atom(ClassAtom atom, CodePointSet& class_set, bool unicode_icase);
// Moves the one-character strings into the code points.
void absorb_single_strings(ClassSet& class_set);
// Orders strings longest first; strings of one length keep their order.
void order_longest_first(ClassStrings& strings);
// One node for a finished class: a Bracket, a StringSet, or an Alt trying the
// strings (longest first) before the single characters. With icase the code
// points are closed under simple case folding.
RegexNode class_set_to_node(ClassSet class_set, bool icase, bool invert);
// The code points of a class set that holds no string longer than one
// character, its one-character strings included, closed under simple case
// folding with icase (the operand of a complement).
CodePointSet class_set_characters(ClassSet class_set, bool icase);

// The set with every code point that the non-Unicode canonicalisation maps to
// the same value as one of its members.
CodePointSet canonical_closure(CodePointSet set);

}  // namespace korva::regex_engine
