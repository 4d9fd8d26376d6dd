// Feeds arbitrary bytes to the regular-expression syntax checker. The first
// byte picks the flags (none, a fixed set, or the bytes up to the first `/`
// of the input); the rest is the pattern, raw. Checks: the check ends with a
// tree or one diagnostic, every message carries the prefix, every label lies
// inside the pattern or the flags, and every node's span lies inside its
// parent's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "korva/js_regexp_syntax/pattern.h"

using namespace korva;
using namespace korva::js_regexp_syntax;

namespace {

// Both outcomes of the syntax check are tested. For an accepted pattern the tree is walked from
// the top, from disjunction to alternative to term and back to disjunction through groups and
// lookarounds, with each span held against the one around it. For a refused pattern the
// diagnostic's message, help and labels are examined instead. Spans and labels count from made-up
// positions of the pattern and flags, not from zero.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "regexp syntax fuzz check failed: %s\n", what);
    std::abort();
}

// Equal bounds and empty spans pass. The order of the ends needs its own test, since a span 5 to 3
// lies within 0 to 10 by the other two comparisons.
void inside(Span child, Span parent) {
    if (child.start > child.end) fail("reversed span");
    if (child.start < parent.start || child.end > parent.end) fail("span outside its parent");
}

// Declared early because walk and walk_term call each other.
void walk(const Disjunction& d, Span parent);

void walk_character(const Character& c, Span parent) {
    inside(c.span, parent);
}

void walk_class(const CharacterClass& cls, Span parent) {
    inside(cls.span, parent);
    // A negated class may not match strings of several characters, so a pattern like [^\q{ab}]
    // under the v flag has to be refused.
    if (cls.negative && cls.strings) fail("negated class with strings accepted");
    for (const ClassElement& e : cls.elements) {
        inside(e.span(), cls.span);
        if (auto* range = std::get_if<ClassRange>(&e.node)) {
            walk_character(range->min, range->span);
            walk_character(range->max, range->span);
            // The ends are compared by value: [b-a] would give 97 below 98 and abort, while [a-a]
            // passes.
            if (range->max.value < range->min.value) fail("reversed range accepted");
        } else if (auto* nested = std::get_if<std::unique_ptr<CharacterClass>>(&e.node)) {
            walk_class(**nested, cls.span);
        } else if (auto* strings = std::get_if<std::unique_ptr<ClassStringDisjunction>>(&e.node)) {
            for (const ClassString& s : (*strings)->alternatives) {
                inside(s.span, (*strings)->span);
                for (const Character& c : s.characters) walk_character(c, s.span);
            }
        }
    }
}

void walk_term(const Term& t, Span parent) {
    const Span span = t.span();
    inside(span, parent);
    // Only nodes with something inside are followed. For the other kinds, the span check above is
    // the whole test.
    std::visit(
        [&](const auto& node) {
            using N = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<N, std::unique_ptr<LookAroundAssertion>> ||
                          std::is_same_v<N, std::unique_ptr<CapturingGroup>> ||
                          std::is_same_v<N, std::unique_ptr<IgnoreGroup>>) {
                walk(node->body, span);
            } else if constexpr (std::is_same_v<N, std::unique_ptr<Quantifier>>) {
                // An open upper end, as in a{3,}, has no max and passes; a{3,2} in an accepted
                // tree aborts.
                if (node->max && *node->max < node->min) fail("reversed quantifier accepted");
                walk_term(node->body, span);
            } else if constexpr (std::is_same_v<N, std::unique_ptr<CharacterClass>>) {
                // walk_class checks the class's span itself, so it takes the parent rather than
                // the class's own span.
                walk_class(*node, parent);
            }
        },
        t.node);
}

void walk(const Disjunction& d, Span parent) {
    inside(d.span, parent);
    // Even an empty body counts as one empty alternative, and (|a) has two.
    if (d.alternatives.empty()) fail("disjunction without alternatives");
    for (const Alternative& a : d.alternatives) {
        inside(a.span, d.span);
        for (const Term& t : a.terms) walk_term(t, a.span);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view kFlags[] = {"", "u", "v", "i", "dgimsy", "gimsuy", "v", "uv"};
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<std::string_view> flags;
    const uint8_t mode = data[0];
    // Modes 0 to 7 index the table, which has eight entries. Modes 8 to 15 read the flags from the
    // input, so "gi/a+" gives flags gi and pattern a+. Higher modes, and a missing slash, leave
    // the flags absent and the whole rest as the pattern.
    if (mode < 8) {
        flags = kFlags[mode];
    } else if (mode < 16) {
        const size_t slash = rest.find('/');
        if (slash != std::string_view::npos) {
            flags = rest.substr(0, slash);
            rest.remove_prefix(slash + 1);
        }
    }
    const uint32_t pattern_offset = 1000;
    // This has to follow the removal of the flags from rest. The extra 1 leaves room for a slash
    // between the texts: a pattern of 5 bytes puts the flags at 1006.
    const uint32_t flags_offset = 1000 + static_cast<uint32_t>(rest.size()) + 1;
    auto result =
        parse_pattern(PatternInput{nullptr, rest, flags, pattern_offset, flags_offset, {}});
    const uint32_t flags_end = flags_offset + static_cast<uint32_t>(flags ? flags->size() : 0);
    if (result) {
        // An empty pattern is expected to span 1000 to 1004 rather than nothing.
        const uint32_t text_size = rest.empty() ? 4 : static_cast<uint32_t>(rest.size());
        const Span whole{pattern_offset, pattern_offset + text_size};
        // The root must match the whole pattern exactly; being inside it, as for the nodes below,
        // is not enough.
        if (result->span.start != pattern_offset || result->span.end != whole.end)
            fail("tree does not cover the pattern");
        walk(result->body, whole);
        return 0;
    }
    // The error may be read here because the success branch has already returned.
    const JsDiagnostic& d = result.error();
    if (!d.message().starts_with("Invalid regular expression: "))
        fail("message without the prefix");
    if (!d.labels() || d.labels()->empty()) fail("diagnostic without a label");
    if (!d.help()) fail("diagnostic without help");
    for (const LabeledSpan& l : *d.labels()) {
        const uint32_t end = l.offset + l.length;
        const bool in_pattern =
            l.offset >= pattern_offset && end <= pattern_offset + std::max<size_t>(rest.size(), 4);
        // A label must fall entirely in one text, and without flags only the pattern can hold it.
        const bool in_flags = flags && l.offset >= flags_offset && end <= flags_end;
        if (!in_pattern && !in_flags) fail("label outside the texts");
    }
    return 0;
}
