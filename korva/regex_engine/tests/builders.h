// Hand-built intermediate forms for the engine's tests, standing in for the
// pattern parser.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "korva/regex_engine/ir.h"

namespace korva::regex_engine::test {

// Each builder returns one RegexNode by value, and those with children take them by value and box
// them, so a tree is built from the inside out and a parent owns what it was given. Nothing is
// parsed or validated on the way: group indexes, group ranges and loop bounds reach the node as
// passed, and keeping them consistent is up to the test. The describe functions go the other way,
// walking a finished tree recursively into a short string that a test can compare.
inline RegexNode empty() {
    return ir::Empty{};
}
inline RegexNode goal() {
    return ir::Goal{};
}
inline RegexNode ch(uint32_t c) {
    return ir::Char{c};
}
inline RegexNode charset(std::vector<uint32_t> cps) {
    return ir::CharSet{std::move(cps)};
}
inline RegexNode any() {
    return ir::MatchAny{};
}
inline RegexNode dot() {
    return ir::MatchAnyExceptLineTerminator{};
}
// Anchor kind 0 is the start and 1 the end; describe relies on the same two values.
inline RegexNode bol(bool multiline = false) {
    return ir::Anchor{0, multiline};
}
inline RegexNode eol(bool multiline = false) {
    return ir::Anchor{1, multiline};
}
inline RegexNode word_boundary(bool invert = false, bool unicode_icase = false) {
    return ir::WordBoundary{invert, unicode_icase};
}
inline RegexNode backref(uint32_t number, bool icase = false) {
    return ir::BackRef{number, icase};
}

inline RegexNode seq(std::vector<RegexNode> items) {
    return ir::Sequence{std::move(items)};
}
// A braced list would offer its elements as const, so they could only be copied; forwarding a pack
// lets temporaries be moved in, in argument order. The result is a Sequence even for one argument,
// and an argument that is itself a Sequence stays nested.
template <typename... N>
RegexNode seq_of(N&&... nodes) {
    std::vector<RegexNode> items;
    (items.push_back(std::forward<N>(nodes)), ...);
    return ir::Sequence{std::move(items)};
}
// A literal text as a sequence of Char nodes.
inline RegexNode text(const std::string& s) {
    std::vector<RegexNode> items;
    // Each byte becomes one code point without UTF-8 decoding. The unsigned type keeps bytes from
    // 0x80 up at 0x80 to 0xFF instead of sign-extending them into huge values.
    for (unsigned char c : s) items.push_back(ch(c));
    return make_sequence(std::move(items));
}
inline RegexNode alt(RegexNode left, RegexNode right) {
    return ir::Alt{box(std::move(left)), box(std::move(right))};
}
// The index counts from zero while backref counts from one: group(0, ...) is what backref(1)
// refers to.
inline RegexNode group(uint16_t index, RegexNode contents,
                       std::optional<std::string> name = std::nullopt) {
    return ir::CaptureGroup{box(std::move(contents)),
                            name ? std::make_unique<std::string>(std::move(*name)) : nullptr,
                            index};
}
// Both ends of a range are included. Inversion stays a flag on the node; the set holds the ranges
// as written.
inline RegexNode bracket(std::vector<CodePointRange> ranges, bool invert = false) {
    CodePointSet set;
    for (auto r : ranges) set.add_range(r.first, r.last);
    return ir::Bracket{std::move(set), invert};
}
inline RegexNode strings(std::vector<std::vector<uint32_t>> list, bool icase = false) {
    return ir::StringSet{std::move(list), icase};
}
inline RegexNode look(RegexNode contents, bool backwards, bool negate = false, uint16_t start = 0,
                      uint16_t end = 0) {
    return ir::Lookaround{box(std::move(contents)), start, end, negate, backwards};
}
// An absent max means no upper bound. Groups inside the body are not collected from the tree, so
// the caller passes their range, as with {0, 1} for the single group 0 of (a+)+.
inline RegexNode loop(RegexNode body, uint32_t min, std::optional<uint32_t> max, bool greedy = true,
                      GroupRange groups = {}) {
    return ir::Loop{box(std::move(body)), Quantifier{min, max, greedy}, groups};
}
inline RegexNode loop1(RegexNode body, uint32_t min, std::optional<uint32_t> max,
                       bool greedy = true) {
    return ir::Loop1CharBody{box(std::move(body)), Quantifier{min, max, greedy}};
}

// "{min,max}" with "inf" for no maximum and a trailing "?" when lazy.
inline std::string describe(const Quantifier& q) {
    return "{" + std::to_string(q.min_iters) + "," +
           (q.max_iters ? std::to_string(*q.max_iters) : "inf") + "}" + (q.greedy ? "" : "?");
}

// A compact rendering of a tree for shape assertions.
inline std::string describe(const RegexNode& n) {
    switch (n.kind()) {
        case RegexNodeKind::Empty:
            return "Empty";
        case RegexNodeKind::Goal:
            return "Goal";
        case RegexNodeKind::Char: {
            uint32_t c = n.as<ir::Char>().code_point;
            // Space and everything outside printable ASCII is written in decimal: ch(' ') gives
            // "U+32".
            if (c >= 0x21 && c < 0x7F) return std::string(1, static_cast<char>(c));
            return "U+" + std::to_string(c);
        }
        case RegexNodeKind::CharSet: {
            std::string s = "CharSet{";
            // The comma follows the last member too, so 97 and 98 give "CharSet{97,98,}".
            for (uint32_t c : n.as<ir::CharSet>().code_points) s += std::to_string(c) + ",";
            return s + "}";
        }
        case RegexNodeKind::Sequence: {
            std::string s = "Seq(";
            bool first = true;
            for (const auto& item : n.as<ir::Sequence>().items) {
                s += (first ? "" : " ") + describe(item);
                first = false;
            }
            return s + ")";
        }
        case RegexNodeKind::Alt:
            return "Alt(" + describe(*n.as<ir::Alt>().left) + " | " +
                   describe(*n.as<ir::Alt>().right) + ")";
        case RegexNodeKind::MatchAny:
            return "Any";
        case RegexNodeKind::MatchAnyExceptLineTerminator:
            return "Dot";
        case RegexNodeKind::Anchor:
            // The multiline flag is not rendered, so anchors that differ only in it look alike.
            return n.as<ir::Anchor>().anchor_kind == 0 ? "^" : "$";
        case RegexNodeKind::WordBoundary:
            return n.as<ir::WordBoundary>().invert ? "\\B" : "\\b";
        case RegexNodeKind::CaptureGroup:
            return "Group" + std::to_string(n.as<ir::CaptureGroup>().group_index) + "(" +
                   describe(*n.as<ir::CaptureGroup>().contents) + ")";
        case RegexNodeKind::BackRef:
            return "\\" + std::to_string(n.as<ir::BackRef>().group_number);
        case RegexNodeKind::Bracket: {
            const auto& b = n.as<ir::Bracket>();
            std::string s = b.invert ? "[^" : "[";
            char buf[32];
            // Bounds are in hex with a space before each range, so c to d gives "[ 63-64]". For a
            // single character the format has one conversion and the extra argument is ignored.
            for (const CodePointRange& r : b.ranges.ranges()) {
                std::snprintf(buf, sizeof buf, r.first == r.last ? " %x" : " %x-%x", r.first,
                              r.last);
                s += buf;
            }
            return s + "]";
        }
        case RegexNodeKind::StringSet:
            return "StringSet";
        case RegexNodeKind::Lookaround:
            // Only the direction is shown; a test of negate or of the group range must look at the
            // node itself.
            return std::string(n.as<ir::Lookaround>().backwards ? "Behind(" : "Ahead(") +
                   describe(*n.as<ir::Lookaround>().contents) + ")";
        case RegexNodeKind::Loop:
            return "Loop" + describe(n.as<ir::Loop>().quantifier) + "(" +
                   describe(*n.as<ir::Loop>().body) + ")";
        // For example, loop1(ch('x'), 0, std::nullopt) gives "Loop1{0,inf}(x)".
        case RegexNodeKind::Loop1CharBody:
            return "Loop1" + describe(n.as<ir::Loop1CharBody>().quantifier) + "(" +
                   describe(*n.as<ir::Loop1CharBody>().body) + ")";
    }
    return "?";
}

}  // namespace korva::regex_engine::test
