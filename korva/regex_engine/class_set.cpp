/*
 * Computes union, difference and intersection on class sets that hold code points and strings side
 * by side, then turns the result into regex nodes. A single character may sit in either half, as a
 * code point or as a one-character string, and subtraction and intersection match it across both.
 * One-character strings stay among the strings until class_set_to_node or class_set_characters
 * moves them into the code points; only after that is case folding applied, so that it reaches
 * them too.
 */
#include "korva/regex_engine/class_set.h"

#include <algorithm>

#include "korva/regex_engine/unicode_properties.h"

namespace korva::regex_engine {

namespace {

bool is_single(const CodePointString& s) {
    return s.size() == 1;
}

bool occurs_in(const CodePointString& s, const ClassStrings& list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// X: the code points c of `code_points` for which [c] is one of `strings`.
CodePointSet single_strings_in(const ClassStrings& strings, const CodePointSet& code_points) {
    CodePointSet out;
    for (const CodePointString& s : strings) {
        if (is_single(s) && code_points.contains(s[0])) out.add_range(s[0], s[0]);
    }
    return out;
}

void remove_strings(ClassStrings& strings, const ClassStrings& remove) {
    std::erase_if(strings, [&](const CodePointString& s) { return occurs_in(s, remove); });
}

CodePointSet single(uint32_t c) {
    CodePointSet s;
    s.add_range(c, c);
    return s;
}

}  // namespace

// Strings are appended without looking for duplicates, so the list may hold the same string twice.
// The other operations allow for this: they erase by predicate, which takes out every copy.
void ClassSet::union_with(ClassSetOperand&& operand) {
    auto& v = operand.value;
    if (auto* c = std::get_if<uint32_t>(&v)) {
        code_points.add_range(*c, *c);
    } else if (auto* s = std::get_if<CodePointSet>(&v)) {
        code_points.add_set(std::move(*s));
    } else if (auto* cs = std::get_if<ClassSet>(&v)) {
        code_points.add_set(std::move(cs->code_points));
        for (auto& str : cs->strings) strings.push_back(std::move(str));
    } else {
        for (auto& str : std::get<ClassStrings>(v)) strings.push_back(std::move(str));
    }
}

// Each case removes a character in both of its forms. Subtracting the code point 'a' from code
// points {a, b} and strings "a", "ab" leaves {b} and "ab"; longer strings go only when the operand
// lists the same string.
void ClassSet::subtract(ClassSetOperand&& operand) {
    auto& v = operand.value;
    if (auto* c = std::get_if<uint32_t>(&v)) {
        code_points.subtract(single(*c));
        std::erase_if(strings,
                      [&](const CodePointString& s) { return is_single(s) && s[0] == *c; });
    } else if (auto* s = std::get_if<CodePointSet>(&v)) {
        code_points.subtract(*s);
        std::erase_if(strings, [&](const CodePointString& str) {
            return is_single(str) && s->contains(str[0]);
        });
    } else if (auto* cs = std::get_if<ClassSet>(&v)) {
        const CodePointSet x = single_strings_in(cs->strings, code_points);
        code_points.subtract(cs->code_points);
        code_points.subtract(x);
        std::erase_if(strings, [&](const CodePointString& str) {
            return (is_single(str) && cs->code_points.contains(str[0])) ||
                   occurs_in(str, cs->strings);
        });
    } else {
        const auto& t = std::get<ClassStrings>(v);
        code_points.subtract(single_strings_in(t, code_points));
        remove_strings(strings, t);
    }
}

void ClassSet::intersect(ClassSetOperand&& operand) {
    auto& v = operand.value;
    if (auto* c = std::get_if<uint32_t>(&v)) {
        // Both forms are looked up before either half is overwritten, and the character survives
        // in whichever form it was held, possibly both.
        const bool member = code_points.contains(*c);
        const bool as_string =
            std::any_of(strings.begin(), strings.end(),
                        [&](const CodePointString& s) { return is_single(s) && s[0] == *c; });
        code_points = member ? single(*c) : CodePointSet();
        strings.clear();
        if (as_string) strings.push_back({*c});
    } else if (auto* s = std::get_if<CodePointSet>(&v)) {
        code_points.intersect(*s);
        std::erase_if(strings, [&](const CodePointString& str) {
            return !(is_single(str) && s->contains(str[0]));
        });
    } else if (auto* cs = std::get_if<ClassSet>(&v)) {
        // x and y keep the matches between unlike halves and must be taken before the halves are
        // narrowed below. With code points {a, b} here and an operand of code points {b} and
        // string "a", x is {a}; the plain intersection leaves {b}, and adding x gives back {a, b}.
        CodePointSet x = single_strings_in(cs->strings, code_points);
        ClassStrings y;
        for (const auto& str : strings) {
            if (is_single(str) && cs->code_points.contains(str[0])) y.push_back(str);
        }
        code_points.intersect(cs->code_points);
        code_points.add_set(std::move(x));
        std::erase_if(strings,
                      [&](const CodePointString& str) { return !occurs_in(str, cs->strings); });
        // Added after the erase, which would otherwise drop those the operand holds only as code
        // points. A string the operand has in both forms ends up here twice.
        for (auto& str : y) strings.push_back(std::move(str));
    } else {
        const auto& t = std::get<ClassStrings>(v);
        code_points = single_strings_in(t, code_points);
        std::erase_if(strings, [&](const CodePointString& str) { return !occurs_in(str, t); });
    }
}

CodePointSet class_escape_set(ClassEscapeKind kind, bool unicode_icase) {
    CodePointSet s;
    switch (kind) {
        case ClassEscapeKind::Digit:
            s.add_range('0', '9');
            break;
        case ClassEscapeKind::Space:
            for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0x09, 0x0D},
                                {0x20, 0x20},
                                {0xA0, 0xA0},
                                {0x1680, 0x1680},
                                {0x2000, 0x200A},
                                {0x2028, 0x2029},
                                {0x202F, 0x202F},
                                {0x205F, 0x205F},
                                {0x3000, 0x3000},
                                {0xFEFF, 0xFEFF}}) {
                s.add_range(a, b);
            }
            break;
        case ClassEscapeKind::Word:
            s.add_range('0', '9');
            s.add_range('A', 'Z');
            s.add_range('_', '_');
            s.add_range('a', 'z');
            // U+017F (long s) and U+212A (Kelvin sign) fold to 's' and 'k', so under Unicode case
            // folding they count as word characters.
            if (unicode_icase) {
                s.add_range(0x17F, 0x17F);
                s.add_range(0x212A, 0x212A);
            }
            break;
    }
    return s;
}

CodePointSet class_escape_set_signed(ClassEscapeKind kind, bool positive, bool unicode_icase) {
    // The case additions go in before the inversion, so the negated word class leaves out U+017F
    // and U+212A when unicode_icase is set.
    CodePointSet s = class_escape_set(kind, unicode_icase);
    return positive ? s : s.inverted();
}

RegexNode class_escape_node(ClassEscapeKind kind, bool positive, bool unicode_icase) {
    // The set is already inverted where needed; setting the bracket's invert flag as well would
    // negate it twice.
    return ir::Bracket{class_escape_set_signed(kind, positive, unicode_icase), false};
}

void add_class_atom(ClassAtom atom, CodePointSet& class_set, bool unicode_icase) {
    if (auto* c = std::get_if<uint32_t>(&atom)) {
        class_set.add_range(*c, *c);
    } else if (auto* e = std::get_if<ClassEscapeAtom>(&atom)) {
        class_set.add_set(class_escape_set_signed(e->kind, e->positive, unicode_icase));
    } else {
        auto& n = std::get<NegatableSet>(atom);
        // A negated set is inverted on its own before it joins the class, so what the class
        // already holds is not affected.
        class_set.add_set(n.negated ? n.set.inverted() : std::move(n.set));
    }
}

void order_longest_first(ClassStrings& strings) {
    std::vector<size_t> order(strings.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorts indices instead of strings, with the index as tie-breaker, so strings of equal length
    // keep their order although std::sort is not stable. Lengths 2, 3, 2 give the order 1, 0, 2.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return strings[a].size() != strings[b].size() ? strings[a].size() > strings[b].size()
                                                      : a < b;
    });
    ClassStrings sorted;
    sorted.reserve(strings.size());
    for (size_t k : order) sorted.push_back(std::move(strings[k]));
    strings = std::move(sorted);
}

void absorb_single_strings(ClassSet& class_set) {
    // The predicate also does the transfer: each string it reports for erasure has just been added
    // as a code point.
    std::erase_if(class_set.strings, [&](const CodePointString& s) {
        if (s.size() == 1) class_set.code_points.add_range(s[0], s[0]);
        return s.size() == 1;
    });
}

namespace {

// Moves the one-character strings into the code points; answers whether the
// empty string was among the strings (it is dropped from them).
bool absorb_short_strings(ClassSet& class_set) {
    absorb_single_strings(class_set);
    // Counted after the one-character strings are gone, so that a change in size can only come
    // from empty strings.
    const size_t before = class_set.strings.size();
    std::erase_if(class_set.strings, [](const CodePointString& s) { return s.empty(); });
    return class_set.strings.size() != before;
}

}  // namespace

// Keeps only what matches exactly one character: longer strings and the empty string are left out
// of the result.
CodePointSet class_set_characters(ClassSet class_set, bool icase) {
    absorb_short_strings(class_set);
    return icase ? case_fold_closure(std::move(class_set.code_points))
                 : std::move(class_set.code_points);
}

RegexNode class_set_to_node(ClassSet class_set, bool icase, bool invert) {
    // Longest first: the longer strings, then the single characters, then the
    // empty string.
    const bool empty = absorb_short_strings(class_set);
    CodePointSet code_points = icase ? case_fold_closure(std::move(class_set.code_points))
                                     : std::move(class_set.code_points);
    if (class_set.strings.empty() && !empty) return ir::Bracket{std::move(code_points), invert};
    std::vector<RegexNode> alternatives;
    if (!class_set.strings.empty()) {
        order_longest_first(class_set.strings);
        alternatives.push_back(ir::StringSet{std::move(class_set.strings), icase});
    }
    // An empty set still needs its bracket when inverted, since it then excludes nothing; not
    // inverted it could never match and is left out. Strings "ab", "abc" and "" with code point x
    // give the string set "abc", "ab", then the bracket {x}, then the empty node.
    if (invert || !code_points.empty())
        alternatives.push_back(ir::Bracket{std::move(code_points), invert});
    if (empty) alternatives.push_back(ir::Empty{});
    return make_alternation(std::move(alternatives));
}

// Works in two passes: first add the image of each member, then every code point whose image is
// present. As U+00B5 and U+03BC both map to U+039C, the set {U+00B5} gains U+039C in the first
// pass and U+03BC in the second.
CodePointSet canonical_closure(CodePointSet set) {
    // Every code point that canonicalises to another one lies in a run of the
    // uppercase table; pair each with its image once.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const unicode_tables::FoldRun& packed : uppercase_runs()) {
        const DecodedRun run = decode_run(packed);
        // The step is mask + 1: a mask of 0 visits every code point of the run, a mask of 1 every
        // second one.
        for (uint32_t x = run.first; x <= run.last; x += run.mask + 1) {
            const uint32_t image = fold_canonical(x);
            if (image != x) pairs.emplace_back(x, image);
        }
    }
    CodePointSet working = set;
    for (auto [x, image] : pairs) {
        // Tests the original set, not the growing one, so the outcome does not depend on the order
        // of the pairs.
        if (set.contains(x)) working.add_range(image, image);
    }
    CodePointSet result = working;
    for (auto [x, image] : pairs) {
        if (working.contains(image)) result.add_range(x, x);
    }
    return result;
}

}  // namespace korva::regex_engine
