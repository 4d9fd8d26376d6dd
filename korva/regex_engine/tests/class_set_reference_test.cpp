// Classes of the v flag against a reference written from the language's
// definition: every class is compiled to a set of strings over a small
// universe of characters (closed under simple case folding, so that
// complements and folding are exact on it), with MaybeSimpleCaseFolding,
// CharacterComplement, the set operations and MayContainStrings as the
// language gives them, and matched longest string first. The case folding
// comes from the reference tables, not from the engine. The syntax checker
// must give the same verdict as the compile entry on every class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "korva/js_regexp_syntax/pattern.h"
#include "korva/regex_engine/tests/driver.h"
#include "korva/regex_engine/tests/reference_unicode.h"

namespace korva::regex_engine {
namespace {

using namespace test;
using Str = std::vector<uint32_t>;
using Set = std::set<Str>;

// Letters with special folds (the long s, the Kelvin sign, a title-case
// digraph, final sigma, sharp s), Cyrillic, a supplementary pair, digits and
// punctuation.
constexpr uint32_t kAlphabet[] = {
    'a',   'b',   'k',  's',  'A',  'K',    'S',   '0',   '5',   '_',   '-',     0x17F,   0x212A,
    0x434, 0x414, 0xE9, 0xC9, 0xDF, 0x1E9E, 0x3A3, 0x3C3, 0x3C2, 0x1C5, 0x1F600, 0x10400, 0x10428};

// The alphabet together with every code point that folds like one of its
// members.
std::vector<uint32_t> universe() {
    // Starts from the alphabet, adds the fold of each member, then every table entry that shares
    // one of those folds. 0x1C5 brings in its fold 0x1C6, and through that 0x1C4, though neither
    // is in the alphabet.
    std::set<uint32_t> u(std::begin(kAlphabet), std::end(kAlphabet));
    std::set<uint32_t> folds;
    for (uint32_t c : u) folds.insert(reference::simple_fold(c));
    for (uint32_t f : folds) u.insert(f);
    for (const auto& [c, f] : reference::kReferenceSimpleFolds) {
        if (folds.count(f)) u.insert(c);
    }
    return {u.begin(), u.end()};
}

// A class as pattern source together with what it should mean. may_contain_strings follows from
// the syntax, not from the set: after \q{ab}--\q{ab} the set is empty but the flag stays true, so
// negating that class is still an error.
struct ClassNode {
    std::string text;
    Set set;
    bool may_contain_strings = false;
    bool error = false;
};

// Writes a random class and computes its expected set in the same step, so text and meaning come
// from the same draws. top draws contents, contents draws operands, and an operand may be a nested
// class. With icase each set is kept in folded form throughout, which lets intersection and
// subtraction compare strings directly.
class ClassGen {
  public:
    ClassGen(std::mt19937& rng, bool icase) : rng_(rng), icase_(icase), universe_(universe()) {}

    const std::vector<uint32_t>& chars() const { return universe_; }

    ClassNode contents(int depth) {
        // Of nine outcomes, 0 is the empty class, 1 to 4 a union, 5 and 6 an intersection, 7 and 8
        // a subtraction. One level uses a single kind of operator, since the v syntax does not let
        // them mix without nested brackets.
        const uint32_t kind = pick(9);
        if (kind == 0) return {};
        if (kind <= 4) {
            ClassNode out;
            const uint32_t n = 1 + pick(3);
            // Ranges are drawn only here because the v syntax allows them in a union but not as an
            // operand of && or --.
            for (uint32_t k = 0; k < n; ++k)
                join(out, pick(3) == 0 ? range() : operand(depth), true);
            return out;
        }
        const bool intersection = kind <= 6;
        ClassNode out = operand(depth);
        const uint32_t n = 1 + pick(2);
        for (uint32_t k = 0; k < n; ++k) {
            ClassNode next = operand(depth);
            out.text += (intersection ? "&&" : "--") + next.text;
            out.error = out.error || next.error;
            Set result;
            for (const Str& s : out.set) {
                // One test serves both operators: intersection keeps the strings found in next,
                // subtraction those not found. Working on out.set each time makes a chain group
                // from the left, as in (A--B)--C.
                if ((next.set.count(s) != 0) == intersection) result.insert(s);
            }
            out.set = std::move(result);
            // An intersection may contain strings only if all its operands may. A subtraction
            // keeps the flag of its first operand, whatever is removed.
            if (intersection)
                out.may_contain_strings = out.may_contain_strings && next.may_contain_strings;
        }
        return out;
    }

    // A class: [contents] or [^contents].
    ClassNode top() {
        const bool negated = pick(3) == 0;
        ClassNode c = contents(0);
        return bracket(std::move(c), negated);
    }

  private:
    uint32_t pick(uint32_t n) { return rng_() % n; }
    uint32_t any_char() { return universe_[pick(static_cast<uint32_t>(universe_.size()))]; }
    uint32_t canon(uint32_t c) const { return icase_ ? reference::simple_fold(c) : c; }

    // Every character is written as an escape so that the hyphen in the alphabet cannot be read as
    // a range or as part of the -- operator.
    static std::string escaped(uint32_t c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%X}", c);
        return buf;
    }

    Set fold(const Set& s) const {
        if (!icase_) return s;
        Set out;
        for (const Str& str : s) {
            // Folding goes character by character, so a string keeps its length, while strings
            // that become equal merge: K, k and 0x212A all end up as k.
            Str t;
            for (uint32_t c : str) t.push_back(reference::simple_fold(c));
            out.insert(t);
        }
        return out;
    }
    // All characters of the universe (those that fold to themselves under
    // v with i) that are not in the set.
    Set complement(const Set& s) const {
        Set out;
        for (uint32_t c : universe_) {
            // Keeps the result in folded form. Without this, the complement of {k} would contain
            // K, and since matching folds both sides, [^k] with i would then match k.
            if (icase_ && reference::simple_fold(c) != c) continue;
            // Only one-character strings are looked up, so longer strings in the set have no
            // effect on the complement.
            if (!s.count(Str{c})) out.insert(Str{c});
        }
        return out;
    }
    template <typename Pred>
    Set chars_where(Pred pred) const {
        Set out;
        for (uint32_t c : universe_) {
            if (pred(c)) out.insert(Str{c});
        }
        return out;
    }

    static void join(ClassNode& out, ClassNode&& item, bool union_of) {
        out.text += item.text;
        out.error = out.error || item.error;
        out.set.insert(item.set.begin(), item.set.end());
        if (union_of) out.may_contain_strings = out.may_contain_strings || item.may_contain_strings;
    }

    ClassNode bracket(ClassNode&& c, bool negated) {
        ClassNode out;
        out.text = std::string(negated ? "[^" : "[") + c.text + "]";
        // Negation is refused on the flag alone, even if the set holds no string at that point. An
        // error inside a nested class is carried outwards through every enclosing one.
        out.error = c.error || (negated && c.may_contain_strings);
        out.may_contain_strings = !negated && c.may_contain_strings;
        out.set = negated ? complement(c.set) : std::move(c.set);
        return out;
    }

    ClassNode range() {
        uint32_t a = any_char(), b = any_char();
        // A range with its ends out of order is a syntax error, so they are swapped. Equal ends
        // are valid and give one character.
        if (a > b) std::swap(a, b);
        ClassNode out;
        out.text = escaped(a) + "-" + escaped(b);
        // Members are chosen by their raw code points and folded afterwards: with i, A to S
        // selects A, B, K and S from the universe and yields a, b, k and s.
        out.set = fold(chars_where([&](uint32_t c) { return c >= a && c <= b; }));
        return out;
    }

    ClassNode operand(int depth) {
        ClassNode out;
        // Cases 4 and 5 open a nested class. Leaving them out past depth 2 ends the recursion,
        // with at most three classes nested inside the outermost one.
        switch (depth > 2 ? pick(4) : pick(6)) {
            case 0:
            case 1: {
                const uint32_t c = any_char();
                out.text = escaped(c);
                out.set = fold(Set{Str{c}});
                return out;
            }
            case 2: {
                out.text = "\\q{";
                const uint32_t n = 1 + pick(3);
                Set strings;
                for (uint32_t k = 0; k < n; ++k) {
                    if (k) out.text += "|";
                    Str s;
                    const uint32_t length = pick(4);
                    for (uint32_t i = 0; i < length; ++i) {
                        s.push_back(any_char());
                        out.text += escaped(s.back());
                    }
                    // The empty alternative counts as a string as well; only alternatives of
                    // exactly one character leave the class free to be negated.
                    out.may_contain_strings = out.may_contain_strings || s.size() != 1;
                    strings.insert(s);
                }
                out.text += "}";
                out.set = fold(strings);
                return out;
            }
            case 3: {
                // \p and \P of two categories, and the class escapes.
                const uint32_t which = pick(8);
                // The low bit chooses the negated form and the upper two bits the escape, so 5 is
                // \W.
                const bool negated = which & 1;
                Set base;
                const char* name;
                switch (which >> 1) {
                    case 0:
                        name = negated ? "\\P{Lu}" : "\\p{Lu}";
                        base = fold(chars_where(reference::uppercase_letter));
                        break;
                    case 1:
                        name = negated ? "\\P{Ll}" : "\\p{Ll}";
                        base = fold(chars_where(reference::lowercase_letter));
                        break;
                    case 2:
                        name = negated ? "\\W" : "\\w";
                        // With i, 0x17F folds to s and 0x212A to k, which makes both word
                        // characters; without i canon changes nothing and they are not.
                        base = fold(
                            chars_where([&](uint32_t c) { return word(c) || word(canon(c)); }));
                        break;
                    default:
                        name = negated ? "\\D" : "\\d";
                        base = chars_where([](uint32_t c) { return c >= '0' && c <= '9'; });
                        break;
                }
                out.text = name;
                // The complement is taken after folding. With i, \p{Lu} becomes a set holding a,
                // so \P{Lu} matches neither a nor A.
                out.set = negated ? complement(base) : std::move(base);
                return out;
            }
            default:
                return bracket(contents(depth + 1), pick(3) == 0);
        }
    }

    static bool word(uint32_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }

    std::mt19937& rng_;
    bool icase_;
    std::vector<uint32_t> universe_;
};

// The leftmost match of the class alone: at each position the strings
// longest first, then the single characters, then the empty string.
std::string reference_match(const Set& set, const std::u16string& subject, bool icase) {
    // The set is already folded under i but the subject is not, so both sides go through the same
    // function.
    auto canon = [&](uint32_t c) { return icase ? reference::simple_fold(c) : c; };
    std::vector<uint32_t> points;
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < subject.size();) {
        offsets.push_back(static_cast<uint32_t>(i));
        const uint32_t u = subject[i];
        // A surrogate pair becomes one point, because v matches by code point, but offsets keeps
        // UTF-16 positions for the result. With 0x1F600 followed by a, the offsets are 0, 2 and 3,
        // and [a] matches at "[2,3)".
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < subject.size() && subject[i + 1] >= 0xDC00 &&
            subject[i + 1] <= 0xDFFF) {
            points.push_back(0x10000 + ((u - 0xD800) << 10) + (subject[i + 1] - 0xDC00u));
            i += 2;
        } else {
            points.push_back(u);
            i += 1;
        }
    }
    // The extra entry gives a match that ends with the subject, or an empty match there, a valid
    // end offset.
    offsets.push_back(static_cast<uint32_t>(subject.size()));
    std::vector<const Str*> by_length;
    for (const Str& s : set) by_length.push_back(&s);
    std::stable_sort(by_length.begin(), by_length.end(),
                     [](const Str* a, const Str* b) { return a->size() > b->size(); });
    // The position after the last character is tried as well, since a set with the empty string
    // matches there; on an empty subject it gives "[0,0)".
    for (size_t start = 0; start <= points.size(); ++start) {
        for (const Str* s : by_length) {
            if (start + s->size() > points.size()) continue;
            bool same = true;
            for (size_t k = 0; k < s->size() && same; ++k)
                same = canon((*s)[k]) == canon(points[start + k]);
            if (same) {
                return "[" + std::to_string(offsets[start]) + "," +
                       std::to_string(offsets[start + s->size()]) + ")";
            }
        }
    }
    return "none";
}

void append_char(std::u16string& s, uint32_t c) {
    if (c > 0xFFFF) {
        // 0x10428 leaves 0x428 after the subtraction: the high part 1 gives 0xD801 and the low ten
        // bits 0x28 give 0xDC28.
        s.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        s.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        s.push_back(static_cast<char16_t>(c));
    }
}

TEST(ClassSetReference, CompiledClassesAgreeWithTheLanguage) {
    std::mt19937 rng(20261227);
    int compared = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        const bool icase = rng() % 2;
        ClassGen gen(rng, icase);
        const ClassNode cls = gen.top();
        // The i flag is passed three times in different forms, to the generator, the compile flags
        // and the checker's flag string, and all three must agree for the verdicts to be
        // comparable.
        const uint8_t flags = kFlagUnicodeSets | (icase ? kFlagIgnoreCase : 0);
        const std::string where = "/" + cls.text + "/v" + (icase ? "i" : "");
        const bool checked =
            js_regexp_syntax::parse_pattern(
                js_regexp_syntax::PatternInput{nullptr, cls.text, icase ? "vi" : "v", 0, 0, {}})
                .has_value();
        EXPECT_EQ(checked, !cls.error) << where << " by the checker";
        std::string error;
        auto program = compile_pattern(cls.text, flags, &error);
        // A class in error has no meaning to compare, so the round ends once compilation is seen
        // to fail.
        if (cls.error) {
            ++refused;
            EXPECT_FALSE(program) << where << " compiled";
            continue;
        }
        ASSERT_TRUE(program) << where << ": " << error;
        for (int s = 0; s < 4; ++s) {
            std::u16string subject;
            // Zero to three characters, all drawn from the universe. The reference's complements
            // list nothing beyond it, so a character from outside would match [^a] in the engine
            // but not in the reference.
            const uint32_t length = rng() % 4;
            for (uint32_t k = 0; k < length; ++k)
                append_char(subject, gen.chars()[rng() % gen.chars().size()]);
            ++compared;
            ASSERT_EQ(render(exec(program, subject)), reference_match(cls.set, subject, icase))
                << where << " subject "
                << ::testing::PrintToString(std::vector<uint32_t>(subject.begin(), subject.end()));
        }
    }
    // Guards against a generator that drifts to one side. At most 3000 times 4 comparisons are
    // possible, so more than 10000 means at least 2501 classes compiled, while more than 50 must
    // have been refused.
    EXPECT_GT(compared, 10000);
    EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace korva::regex_engine
