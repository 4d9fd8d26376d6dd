// Compares the compiled matcher with a second, independent matcher: a direct
// continuation-passing interpretation of the tree, written the way the
// language defines pattern semantics, over random trees and subjects. Case
// folding comes from the reference tables, read straight from the Unicode
// data, not from the engine's folding runs.
#include <gtest/gtest.h>

#include <functional>
#include <array>
#include <random>

#include "korva/regex_engine/class_set.h"
#include "korva/regex_engine/tests/driver.h"
#include "korva/regex_engine/tests/random_tree.h"
#include "korva/regex_engine/tests/reference_unicode.h"

namespace korva::regex_engine {
namespace {

using namespace test;

// Real positions start at 0, so -1 cannot be mistaken for one.
constexpr int kUnset = -1;

// Passed on by copy at each change, so a branch that fails leaves its caller's position and
// captures as they were and nothing has to be undone. Captures are half-open pairs of unit
// indexes.
struct State {
    int pos;
    std::vector<std::pair<int, int>> caps;
};
using Result = std::optional<State>;
using Cont = std::function<Result(const State&)>;

// Thrown from deep inside the recursion to abandon the whole search; the tests catch it and skip
// that round.
struct TooLong {};

// Positions are 16-bit unit indexes; with the Unicode flag a surrogate pair is
// read as one character.
class Reference {
  public:
    // Keeps a reference to the subject, which must outlive this object. The root is still null
    // here, so set_root has to come before exec.
    Reference(const std::u16string& s, RegexFlags flags, uint32_t groups)
        : s_(s), flags_(flags), groups_(groups) {}

    // Tries start positions from left to right and returns the first match. The end of the subject
    // is a start too, so an empty match can be found there, even in an empty subject. Captures
    // begin unset at each start.
    std::optional<State> exec() {
        for (int start = 0; start <= n();) {
            State x{start, std::vector<std::pair<int, int>>(groups_, {kUnset, kUnset})};
            Result r = match(*root_, x, false, [](const State& y) -> Result { return y; });
            if (r) {
                // Puts the whole match in front, so group 1 moves from index 0 to index 1. While
                // matching runs, group g is at g - 1.
                r->caps.insert(r->caps.begin(), {start, r->pos});
                return r;
            }
            uint32_t c;
            int width = 1;
            // With the Unicode flag this steps over a whole surrogate pair, so no attempt starts
            // between its halves. At the end nothing is read, and the width of 1 ends the loop.
            if (start < n()) read(start, false, c, width);
            start += width;
        }
        return std::nullopt;
    }
    void set_root(const RegexNode* root) { root_ = root; }

  private:
    int n() const { return static_cast<int>(s_.size()); }
    // Two characters are equal under icase when these images are equal; the Unicode flag chooses
    // simple folding instead of uppercasing.
    uint32_t canon(uint32_t c) const {
        return flags_.unicode ? reference::simple_fold(c) : reference::uppercase(c);
    }
    bool same(uint32_t a, uint32_t b, bool icase) const {
        return a == b || (icase && canon(a) == canon(b));
    }
    static bool line_terminator(uint32_t c) {
        return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
    }
    // The wide form adds U+017F and U+212A, which simple case folding maps to s and k.
    static bool word(uint32_t c, bool wide) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || (wide && (c == 0x17F || c == 0x212A));
    }

    static bool lead(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
    static bool trail(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

    // The character after pos (or before it, backwards) and its width in units.
    bool read(int pos, bool back, uint32_t& c, int& width) const {
        if (back) {
            if (pos <= 0) return false;
            const uint32_t u = s_[pos - 1];
            // Both halves must be present and in order. A lone surrogate falls through and is read
            // as a character of its own, one unit wide.
            if (flags_.unicode && trail(u) && pos >= 2 && lead(s_[pos - 2])) {
                c = 0x10000 + ((s_[pos - 2] - 0xD800u) << 10) + (u - 0xDC00);
                width = 2;
            } else {
                c = u;
                width = 1;
            }
            return true;
        }
        if (pos >= n()) return false;
        const uint32_t u = s_[pos];
        if (flags_.unicode && lead(u) && pos + 1 < n() && trail(s_[pos + 1])) {
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((u - 0xD800) << 10) + (s_[pos + 1] - 0xDC00u);
            width = 2;
        } else {
            c = u;
            width = 1;
        }
        return true;
    }

    // One character in the run's direction, tested by a predicate.
    Result one(const State& x, bool back, const std::function<bool(uint32_t)>& test,
               const Cont& c) {
        uint32_t ch;
        int width;
        // At the edge of the subject read fails and leaves ch unset, so the test must not run
        // first.
        if (!read(x.pos, back, ch, width) || !test(ch)) return std::nullopt;
        State y = x;
        y.pos = back ? x.pos - width : x.pos + width;
        return c(y);
    }

    Result repeat(const RegexNode& body, uint32_t min, std::optional<uint32_t> max, bool greedy,
                  GroupRange groups, const State& x, bool back, const Cont& c) {
        // Shares its counter with match. The counter is not reset between start positions, so the
        // limit holds for a whole exec call.
        if (++steps_ > 200000) throw TooLong{};
        // Continues from x itself, so captures set by the last iteration survive. A loop {2,3}
        // passes through (2,3), (1,2), (0,1) and (0,0) and stops here.
        if (max && *max == 0) return c(x);
        // What follows one pass of the body: re-enter the loop with both bounds lowered by one.
        // Holding body and c by reference is fine, as d is only called while this frame is still
        // active.
        Cont d = [&, min, max, greedy, groups, x_pos = x.pos](const State& y) -> Result {
            // Once the minimum is met, a pass that consumed nothing is refused; otherwise (?:a*)*
            // would recurse without end. Required passes may still be empty.
            if (min == 0 && y.pos == x_pos) return std::nullopt;
            const uint32_t new_min = min == 0 ? 0 : min - 1;
            const std::optional<uint32_t> new_max =
                max ? std::optional<uint32_t>(*max - 1) : std::nullopt;
            return repeat(body, new_min, new_max, greedy, groups, y, back, c);
        };
        State xr = x;
        // Each pass starts with the groups inside the body unset. For (?:(a)|b)* on "ab", the
        // second pass clears group 1, so it ends unset although the first pass had set it.
        for (uint32_t g = groups.start; g < groups.end; ++g) xr.caps[g] = {kUnset, kUnset};
        // Below the minimum there is no choice to make, so greediness plays no part.
        if (min != 0) return match(body, xr, back, d);
        if (!greedy) {
            // A lazy loop tries the rest of the pattern first and runs the body only if that
            // fails. It leaves with x, not xr, because no new pass has begun and the old captures
            // still count.
            if (Result z = c(x)) return z;
            return match(body, xr, back, d);
        }
        // The greedy order is the reverse: another pass first, and leaving the loop only when no
        // way through that pass lets the rest match.
        if (Result z = match(body, xr, back, d)) return z;
        return c(x);
    }

    // Items run in index order in both directions; back only decides which way each item moves.
    // This differs from string(), which reverses its own characters.
    Result sequence(const std::vector<RegexNode>& items, size_t i, const State& x, bool back,
                    const Cont& c) {
        if (i == items.size()) return c(x);
        return match(items[i], x, back,
                     [&, i, back](const State& y) { return sequence(items, i + 1, y, back, c); });
    }

    Result string(const std::vector<uint32_t>& str, bool icase, const State& x, bool back,
                  const Cont& c) {
        State y = x;
        for (size_t k = 0; k < str.size(); ++k) {
            // Backwards, the last character is compared first: for "abc" the one just before the
            // position must be c.
            const uint32_t want = back ? str[str.size() - 1 - k] : str[k];
            uint32_t ch;
            int width;
            if (!read(y.pos, back, ch, width) || !same(want, ch, icase)) return std::nullopt;
            y.pos = back ? y.pos - width : y.pos + width;
        }
        return c(y);
    }

    Result match(const RegexNode& node, const State& x, bool back, const Cont& c) {
        // Bounds backtracking, which can grow exponentially with nested loops.
        if (++steps_ > 200000) throw TooLong{};
        switch (node.kind()) {
            case RegexNodeKind::Empty:
                return c(x);
            case RegexNodeKind::Goal:
                return c(x);
            case RegexNodeKind::Char: {
                // Compared exactly, whatever the flags say. Case variants have to be spelled out
                // in the tree, as PatternGen does with its character sets.
                const uint32_t want = node.as<ir::Char>().code_point;
                return one(
                    x, back, [want](uint32_t ch) { return ch == want; }, c);
            }
            case RegexNodeKind::CharSet: {
                const auto& cps = node.as<ir::CharSet>().code_points;
                return one(
                    x, back,
                    [&](uint32_t ch) { return std::find(cps.begin(), cps.end(), ch) != cps.end(); },
                    c);
            }
            case RegexNodeKind::Bracket: {
                const auto& b = node.as<ir::Bracket>();
                // invert flips the answer: a character passes when it is in the ranges and invert
                // is off, or outside them and invert is on.
                return one(
                    x, back, [&](uint32_t ch) { return b.ranges.contains(ch) != b.invert; }, c);
            }
            case RegexNodeKind::MatchAny:
                return one(
                    x, back, [](uint32_t) { return true; }, c);
            case RegexNodeKind::MatchAnyExceptLineTerminator:
                return one(
                    x, back, [](uint32_t ch) { return !line_terminator(ch); }, c);
            case RegexNodeKind::Sequence:
                return sequence(node.as<ir::Sequence>().items, 0, x, back, c);
            case RegexNodeKind::Alt: {
                // The left side is given the whole remaining pattern as its continuation, so a
                // failure much later still comes back to try the right side.
                if (Result r = match(*node.as<ir::Alt>().left, x, back, c)) return r;
                return match(*node.as<ir::Alt>().right, x, back, c);
            }
            case RegexNodeKind::Anchor: {
                const auto& a = node.as<ir::Anchor>();
                bool ok;
                if (a.anchor_kind == 0) {
                    // The position test comes first, so the unit before the start of the subject
                    // is never read; the branch below guards the end in the same way.
                    ok = x.pos == 0 || (a.multiline && line_terminator(s_[x.pos - 1]));
                } else {
                    ok = x.pos == n() || (a.multiline && line_terminator(s_[x.pos]));
                }
                return ok ? c(x) : std::nullopt;
            }
            case RegexNodeKind::WordBoundary: {
                const auto& w = node.as<ir::WordBoundary>();
                // Looks at single units even with the Unicode flag. That is enough, because word()
                // accepts no character above U+FFFF and no surrogate.
                const bool a = x.pos > 0 && word(s_[x.pos - 1], w.unicode_icase);
                const bool b = x.pos < n() && word(s_[x.pos], w.unicode_icase);
                // A boundary lies where exactly one neighbour is a word character; the edges of
                // the subject count as non-word.
                return ((a != b) != w.invert) ? c(x) : std::nullopt;
            }
            case RegexNodeKind::CaptureGroup: {
                const auto& g = node.as<ir::CaptureGroup>();
                const uint16_t index = g.group_index;
                const int from = x.pos;
                return match(*g.contents, x, back, [&, index, from, back](const State& y) {
                    State z = y;
                    // In a backward run the group is entered at its right end, so the two
                    // positions are swapped to keep the pair ascending. It is stored before c
                    // runs, so later back references see it.
                    z.caps[index] = back ? std::pair{y.pos, from} : std::pair{from, y.pos};
                    return c(z);
                });
            }
            case RegexNodeKind::BackRef: {
                const auto& ref = node.as<ir::BackRef>();
                // group_number counts from 1, while caps, like group_index above, counts from 0.
                const auto cap = x.caps[ref.group_number - 1];
                // A group that has not taken part matches the empty string, so the reference
                // succeeds without moving.
                if (cap.first == kUnset || cap.second == kUnset) return c(x);
                // The captured characters, compared one by one with as many
                // characters that start at (or, backwards, end at) the position.
                std::vector<uint32_t> captured;
                uint32_t ch;
                int width;
                for (int p = cap.first; p < cap.second; p += width) {
                    // The result needs no check: p is below the capture's end, which lies within
                    // the subject.
                    read(p, false, ch, width);
                    captured.push_back(ch);
                }
                int from = x.pos;
                if (back) {
                    // Steps back by as many characters as were captured, not units, so that the
                    // comparison below can run forwards in both directions.
                    for (size_t k = 0; k < captured.size(); ++k) {
                        if (!read(from, true, ch, width)) return std::nullopt;
                        from -= width;
                    }
                }
                int p = from;
                for (uint32_t want : captured) {
                    if (!read(p, false, ch, width) || !same(want, ch, ref.icase))
                        return std::nullopt;
                    p += width;
                }
                State y = x;
                // A backward run goes on from the left end of the compared text, a forward run
                // from its right end.
                y.pos = back ? from : p;
                return c(y);
            }
            case RegexNodeKind::StringSet: {
                const auto& set = node.as<ir::StringSet>();
                // Strings are tried in list order, and each gets the full continuation, so a later
                // failure moves on to the next string as in Alt.
                for (const auto& str : set.strings) {
                    if (Result r = string(str, set.icase, x, back, c)) return r;
                }
                return std::nullopt;
            }
            case RegexNodeKind::Lookaround: {
                const auto& l = node.as<ir::Lookaround>();
                // The contents run with a continuation that accepts at once, so only their first
                // match counts. If c fails afterwards, no other way through the contents is tried.
                Result r =
                    match(*l.contents, x, l.backwards, [](const State& y) -> Result { return y; });
                // Goes on with x, so captures made inside a negative lookaround never reach the
                // rest of the pattern.
                if (l.negate) return r ? std::nullopt : c(x);
                if (!r) return std::nullopt;
                // Keeps the captures from the contents but returns to the old position: a
                // lookaround consumes nothing.
                State z{x.pos, r->caps};
                return c(z);
            }
            case RegexNodeKind::Loop: {
                const auto& l = node.as<ir::Loop>();
                return repeat(*l.body, l.quantifier.min_iters, l.quantifier.max_iters,
                              l.quantifier.greedy, l.enclosed_groups, x, back, c);
            }
            case RegexNodeKind::Loop1CharBody: {
                const auto& l = node.as<ir::Loop1CharBody>();
                return repeat(*l.body, l.quantifier.min_iters, l.quantifier.max_iters,
                              l.quantifier.greedy, {}, x, back, c);
            }
        }
        return std::nullopt;
    }

    const std::u16string& s_;
    RegexFlags flags_;
    uint32_t groups_;
    const RegexNode* root_ = nullptr;
    long steps_ = 0;
};

// Has to produce the same text as render() does for the engine's result. A match of two units with
// one set and one unset group reads "[0,2) 1=[0,1) 2=unset".
std::string render_reference(const std::optional<State>& r) {
    if (!r) return "none";
    std::string s =
        "[" + std::to_string(r->caps[0].first) + "," + std::to_string(r->caps[0].second) + ")";
    for (size_t i = 1; i < r->caps.size(); ++i) {
        s += " " + std::to_string(i) + "=";
        const auto& c = r->caps[i];
        s += c.first == kUnset || c.second == kUnset
                 ? "unset"
                 : "[" + std::to_string(c.first) + "," + std::to_string(c.second) + ")";
    }
    return s;
}

TEST(Differential, CompiledMatcherAgreesWithTheReference) {
    // The fixed seed makes each run draw the same trees, flags and subjects, so a failure can be
    // repeated.
    std::mt19937 rng(20261221);
    int compared = 0;
    for (int round = 0; round < 8000; ++round) {
        TreeGen gen;
        gen.next_byte = [&] { return static_cast<uint8_t>(rng()); };
        gen.alphabet_size = kFullAlphabetSize;
        gen.max_depth = 4;
        gen.max_nodes = 32;
        RegexNode tree = gen.node(0);
        gen.finish(tree);
        const uint32_t flag_bits = rng();
        RegexFlags flags;
        flags.icase = flag_bits & 1;
        flags.unicode = flag_bits & 2;
        std::u16string subject;
        const int length = static_cast<int>(rng() % 7);
        // Often all ASCII (the byte reading), else with lone and paired surrogates.
        const uint32_t subject_alphabet = (flag_bits & 4) ? 9 : kFullAlphabetSize;
        for (int i = 0; i < length; ++i) {
            const uint32_t c = kTreeAlphabet[rng() % subject_alphabet];
            // The subject is UTF-16, so a supplementary character adds two units: 0x1F600 becomes
            // D83D DE00. Up to 6 characters can thus give 12 units.
            if (c > 0xFFFF) {
                subject.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                subject.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                subject.push_back(static_cast<char16_t>(c));
            }
        }

        // Taken now because compile_tree below moves the tree away. The reference points at the
        // same tree, so its exec must also finish before that call.
        const std::string shape = describe(tree);
        Reference ref(subject, flags, gen.groups);
        ref.set_root(&tree);
        std::optional<State> expected;
        try {
            expected = ref.exec();
        } catch (TooLong) {
            continue;  // exponential for the reference; the budgets are tested elsewhere
        }
        compared++;
        auto program = compile_tree(std::move(tree), flags);
        StepBudget budget;
        budget.reserve = 2'000'000;
        ExecResult got = exec(program, subject, 0, false, budget);
        if (got.status != BudgetStatus::Running) continue;
        ASSERT_EQ(render(got), render_reference(expected))
            << "tree " << shape << " icase " << flags.icase << " unicode " << flags.unicode
            << " subject length " << subject.size();
    }
    // Keeps the test from passing on skipped rounds alone: at most 999 of the 8000 may be given up
    // as too long.
    EXPECT_GT(compared, 7000);
}

// Writes random pattern text together with the tree that the language's
// grammar gives for it, so that the compile entry (parser, optimiser and back
// end) can be checked against the reference on the same subjects.
struct PatternGen {
    // Held by reference, so pattern and subject draw from one stream. The tests fill the first
    // three members by position, so their order matters. The generating methods return text and
    // tree together, built from the same draws, which is what keeps the two in step.
    std::mt19937& rng;
    bool unicode;
    bool icase;
    uint16_t groups = 0;
    int nodes = 0;

    // Gives 0 to n - 1; n must not be 0.
    uint32_t pick(uint32_t n) { return rng() % n; }

    static std::string hex(uint32_t c) {
        char buf[16];
        // At least four digits, more when needed: 0x5F gives 005F, 0x1F600 gives 1F600.
        std::snprintf(buf, sizeof buf, "%04X", c);
        return buf;
    }
    // One character as an escape that reads the same in both modes; in code-
    // unit reading a supplementary character is its two surrogates.
    std::string escaped(uint32_t c) {
        // The braces allow more than four digits, but this form is a code point escape only with
        // the Unicode flag.
        if (unicode) return "\\u{" + hex(c) + "}";
        if (c > 0xFFFF) {
            return "\\u" + hex(0xD800 + ((c - 0x10000) >> 10)) + "\\u" +
                   hex(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        return "\\u" + hex(c);
    }
    RegexNode char_tree(uint32_t c) {
        // Splits exactly where escaped() does, so text and tree agree on one or two characters.
        if (!unicode && c > 0xFFFF) {
            return seq_of(one_char(0xD800 + ((c - 0x10000) >> 10)),
                          one_char(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        return one_char(c);
    }

    // Under icase the tree spells out, over every character a subject can
    // hold, the ones that the language's comparison (canonicalise both sides)
    // lets a literal or a class admit.
    uint32_t canon(uint32_t c) const {
        return unicode ? reference::simple_fold(c) : reference::uppercase(c);
    }
    static constexpr uint32_t kCanonCacheSize = 0x3000;
    struct CanonTables {
        std::vector<uint32_t> image;
        std::vector<std::vector<uint32_t>> preimages;  // by image, for images below the bound
    };
    // Built on first use and shared by all generators. Index 0 holds uppercasing and index 1
    // simple folding, so the unicode flag can serve as the index.
    const CanonTables& tables() const {
        static const auto built = [] {
            std::array<CanonTables, 2> t;
            for (int mode = 0; mode < 2; ++mode) {
                t[mode].preimages.resize(kCanonCacheSize);
                for (uint32_t c = 0; c < kCanonCacheSize; ++c) {
                    const uint32_t image =
                        mode ? reference::simple_fold(c) : reference::uppercase(c);
                    t[mode].image.push_back(image);
                    // An image at or above the bound gets no list, and the lists name only
                    // characters below the bound. admitted() deals with the rest itself.
                    if (image < kCanonCacheSize) t[mode].preimages[image].push_back(c);
                }
            }
            return t;
        }();
        return built[unicode];
    }
    uint32_t cached_canon(uint32_t c) const {
        return c < kCanonCacheSize ? tables().image[c] : canon(c);
    }
    // The image must be below kCanonCacheSize; admitted() tests this before the call.
    const std::vector<uint32_t>& preimages(uint32_t image) const {
        return tables().preimages[image];
    }
    // Lists what read() can return for subjects drawn from the alphabet. Without the Unicode flag
    // a supplementary character counts as its two halves, so an entry may occur twice.
    std::vector<uint32_t> universe() const {
        std::vector<uint32_t> out;
        for (uint32_t c : kTreeAlphabet) {
            if (c > 0xFFFF && !unicode) {
                out.push_back(0xD800 + ((c - 0x10000) >> 10));
                out.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out.push_back(c);
            }
        }
        return out;
    }
    // A subject character is admitted when some member of the set has the same canonical image.
    // With the Unicode flag, a set of just k admits k, K and U+212A, as far as the alphabet holds
    // them, since all three fold to k.
    RegexNode admitted(const CodePointSet& set, bool invert) const {
        const std::vector<uint32_t> all = universe();
        std::vector<bool> hit(all.size(), false);
        for (size_t k = 0; k < all.size(); ++k) {
            const uint32_t target = cached_canon(all[k]);
            // Members below the cache bound through the inverse table, the few
            // above it one by one.
            if (target < kCanonCacheSize) {
                for (uint32_t a : preimages(target)) hit[k] = hit[k] || set.contains(a);
            }
            for (const CodePointRange& r : set.ranges()) {
                // Starts at the bound, because smaller members were covered by the table, and
                // stops at the first hit, which keeps wide ranges affordable.
                for (uint32_t a = std::max(r.first, kCanonCacheSize); a <= r.last && !hit[k]; ++a)
                    hit[k] = canon(a) == target;
            }
        }
        std::vector<uint32_t> out;
        for (size_t k = 0; k < all.size(); ++k) {
            // Inversion comes after the case comparison, so under icase [^k] rejects K as well.
            // The search drops repeated entries.
            if (hit[k] != invert && std::find(out.begin(), out.end(), all[k]) == out.end())
                out.push_back(all[k]);
        }
        return charset(std::move(out));
    }
    RegexNode one_char(uint32_t c) const {
        if (!icase) return ch(c);
        CodePointSet set;
        set.add_range(c, c);
        return admitted(set, false);
    }

    // An atom that one quantifier may follow.
    std::pair<std::string, RegexNode> atom(int depth) {
        ++nodes;
        // Kinds 0 to 3 are leaves and the others recurse. Past depth 3 or 12 atoms only leaves are
        // drawn, which makes the recursion end.
        const uint32_t kind = depth > 3 || nodes > 12 ? pick(4) : pick(9);
        switch (kind) {
            case 0: {
                const uint32_t c = kTreeAlphabet[pick(kFullAlphabetSize)];
                // Only these are written as themselves. Anything else is escaped, so a character
                // with a meaning in pattern syntax cannot change how the text parses.
                if (c == 'a' || c == 'b' || c == 'k' || c == 'K' || c == '_') {
                    return {std::string(1, static_cast<char>(c)), one_char(c)};
                }
                // A supplementary character in code-unit reading is two atoms.
                return {escaped(c), char_tree(c)};
            }
            case 1: {
                // Drawn from the shorter part of the alphabet, since escaped() may write a
                // supplementary character as two escapes, which would not form one end of a range.
                uint32_t a = kTreeAlphabet[pick(kBmpAlphabetSize)],
                         b = kTreeAlphabet[pick(kBmpAlphabetSize)];
                // A range whose ends are out of order is a syntax error, and the test expects
                // every generated text to compile.
                if (a > b) std::swap(a, b);
                const bool invert = pick(3) == 0;
                CodePointSet set;
                set.add_range(a, b);
                RegexNode tree =
                    icase ? admitted(set, invert) : RegexNode(ir::Bracket{set, invert});
                return {std::string(invert ? "[^" : "[") + escaped(a) + "-" + escaped(b) + "]",
                        std::move(tree)};
            }
            case 2:
                return {".", dot()};
            case 3: {
                // Without a group there is nothing to refer to, so \w is used. Otherwise the
                // choice between the two is even.
                if (groups == 0 || pick(2)) {
                    const CodePointSet w =
                        class_escape_set(ClassEscapeKind::Word, icase && unicode);
                    return {"\\w", icase ? admitted(w, false) : RegexNode(ir::Bracket{w, false})};
                }
                // A group counts from its opening parenthesis, so the number may name the group
                // being written; the reference then finds it unset and matches empty. No atom's
                // text starts with a digit, so the number cannot run into what follows.
                const uint32_t g = 1 + pick(groups);
                return {"\\" + std::to_string(g), backref(g, icase)};
            }
            case 4: {
                // Taken before the contents are generated, so an outer group is numbered before
                // those inside it, in the order of opening parentheses.
                const uint16_t index = groups++;
                auto [text, tree] = disjunction(depth + 1);
                return {"(" + text + ")", group(index, std::move(tree))};
            }
            case 5: {
                auto [text, tree] = disjunction(depth + 1);
                return {"(?:" + text + ")", std::move(tree)};
            }
            case 6: {
                // Read before the contents and again after them, so that the two values bracket
                // the groups opened inside.
                const uint16_t start = groups;
                const bool negate = pick(2);
                auto [text, tree] = disjunction(depth + 1);
                return {std::string(negate ? "(?!" : "(?=") + text + ")",
                        look(std::move(tree), false, negate, start, groups)};
            }
            default: {
                auto [text, tree] = alternative(depth + 1);
                return {"(?:" + text + ")", std::move(tree)};
            }
        }
    }

    std::pair<std::string, RegexNode> term(int depth) {
        // Groups opened by the atom are those from here up to the later value of groups; the loop
        // needs that range to reset them on each pass.
        const uint16_t before = groups;
        auto [text, tree] = atom(depth);
        const bool lookaround = tree.kind() == RegexNodeKind::Lookaround;
        // With the Unicode flag a quantified lookahead is a syntax error, so none is written.
        // Other atoms get a quantifier one time in three.
        if ((lookaround && unicode) || pick(3) != 0) return {text, std::move(tree)};
        // A quantifier repeats the last atom only: the trail surrogate of a pair.
        if (auto* pair = tree.get_if<ir::Sequence>(); pair && text.find("\\uD") == 0 && !unicode) {
            (void)pair;
            return {text, std::move(tree)};
        }
        uint32_t min = pick(3);
        std::optional<uint32_t> max;
        std::string q;
        switch (pick(4)) {
            case 0:
                q = "*";
                min = 0;
                break;
            case 1:
                q = "+";
                min = 1;
                break;
            case 2:
                q = "?";
                min = 0;
                max = 1;
                break;
            default:
                // Never below min, so the bounds are in order. Both can be 0, and repeat() then
                // skips the body altogether.
                max = min + pick(3);
                q = "{" + std::to_string(min) + "," + std::to_string(*max) + "}";
                break;
        }
        const bool lazy = pick(3) == 0;
        // The extra question mark makes any of the forms lazy, as in *? or {1,2}?.
        if (lazy) q += "?";
        return {text + q, ir::Loop{box(std::move(tree)), Quantifier{min, max, !lazy},
                                   GroupRange{before, groups}}};
    }

    std::pair<std::string, RegexNode> alternative(int depth) {
        std::string text;
        std::vector<RegexNode> items;
        // May be 0, which gives empty text and a sequence without items, so empty groups and empty
        // alternatives are covered too.
        const uint32_t n = pick(4);
        for (uint32_t k = 0; k < n; ++k) {
            auto [t, tree] = term(depth);
            text += t;
            items.push_back(std::move(tree));
        }
        return {text, make_sequence(std::move(items))};
    }

    std::pair<std::string, RegexNode> disjunction(int depth) {
        std::string text;
        std::vector<RegexNode> alternatives;
        // Two times in three there is a single alternative, otherwise one to three.
        const uint32_t n = 1 + (pick(3) == 0 ? pick(3) : 0);
        for (uint32_t k = 0; k < n; ++k) {
            auto [t, tree] = alternative(depth);
            text += (k ? "|" : "") + t;
            alternatives.push_back(std::move(tree));
        }
        return {text, make_alternation(std::move(alternatives))};
    }
};

TEST(Differential, CompiledPatternTextAgreesWithTheReference) {
    std::mt19937 rng(20261222);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const uint32_t flag_bits = rng();
        PatternGen gen{rng, (flag_bits & 1) != 0, (flag_bits & 2) != 0};
        // Must run before gen.groups is read below, since generating the pattern is what counts
        // the groups.
        auto [text, tree] = gen.disjunction(0);
        const uint8_t flag_byte =
            (gen.unicode ? kFlagUnicode : 0) | (gen.icase ? kFlagIgnoreCase : 0);
        RegexFlags flags;
        flags.unicode = gen.unicode;
        flags.icase = gen.icase;
        std::string error;
        auto program = compile_pattern(text, flag_byte, &error);
        // Generated patterns are meant to be valid, so a rejection by the parser is a failure and
        // not a skipped round.
        ASSERT_TRUE(program) << text << ": " << error;
        std::u16string subject;
        const int length = static_cast<int>(rng() % 7);
        for (int i = 0; i < length; ++i) {
            const uint32_t c = kTreeAlphabet[rng() % kFullAlphabetSize];
            if (c > 0xFFFF) {
                subject.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                subject.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                subject.push_back(static_cast<char16_t>(c));
            }
        }
        // The compiler worked from the text alone, so the tree can be moved here. root must stay
        // alive while ref uses it and is printed if the comparison fails.
        RegexNode root = seq_of(std::move(tree), goal());
        Reference ref(subject, flags, gen.groups);
        ref.set_root(&root);
        std::optional<State> expected;
        try {
            expected = ref.exec();
        } catch (TooLong) {
            continue;
        }
        StepBudget budget;
        budget.reserve = 2'000'000;
        ExecResult got = exec(program, subject, 0, false, budget);
        if (got.status != BudgetStatus::Running) continue;
        // Counted only after both matchers have given a result, so the check at the end allows at
        // most 499 skipped rounds out of 3000.
        compared++;
        ASSERT_EQ(render(got), render_reference(expected))
            << "/" << text << "/" << (gen.icase ? "i" : "") << (gen.unicode ? "u" : "")
            << " subject "
            << ::testing::PrintToString(std::vector<uint32_t>(subject.begin(), subject.end()))
            << " tree " << describe(root);
    }
    EXPECT_GT(compared, 2500);
}

}  // namespace
}  // namespace korva::regex_engine
