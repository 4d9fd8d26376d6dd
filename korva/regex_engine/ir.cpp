/*
 * Builds and duplicates parts of the node tree. make_sequence and make_alternation take their
 * lists by value and move the nodes into the result, while copy_node leaves its source untouched
 * and recurses through copy_child for boxed children. A copy can end in two ways other than
 * success: an empty optional, which every level passes up so that no partial tree escapes, or a
 * stop of the process for nodes that hold capture groups.
 */
#include "korva/regex_engine/ir.h"

#include <algorithm>

#include "korva/regex_engine/fatal.h"

namespace korva::regex_engine {

RegexNode make_sequence(std::vector<RegexNode> items) noexcept {
    if (items.empty()) return ir::Empty{};
    if (items.size() == 1) return std::move(items[0]);
    // Nested sequences are kept as they are, not flattened into this one.
    return ir::Sequence{std::move(items)};
}

namespace {

RegexNode make_alternation_of(std::vector<RegexNode>& alternatives, size_t begin, size_t end) {
    const size_t n = end - begin;
    if (n == 0) return ir::Empty{};
    if (n == 1) return std::move(alternatives[begin]);
    // Halving keeps the depth logarithmic, so a pattern with many alternatives does not produce a
    // long chain for recursive walks. Five alternatives split into two and three, and the three
    // into one and two. Left to right order, and so the priority of the alternatives, is
    // preserved.
    const size_t mid = begin + n / 2;
    RegexNode left = make_alternation_of(alternatives, begin, mid);
    RegexNode right = make_alternation_of(alternatives, mid, end);
    return ir::Alt{box(std::move(left)), box(std::move(right))};
}

// The child must not be null. An empty result means that something below could not be copied.
std::optional<NodePtr> copy_child(const NodePtr& child, uint32_t depth) {
    std::optional<RegexNode> copy = copy_node(*child, depth + 1);
    if (!copy) return std::nullopt;
    return box(std::move(*copy));
}

}  // namespace

RegexNode make_alternation(std::vector<RegexNode> alternatives) noexcept {
    return make_alternation_of(alternatives, 0, alternatives.size());
}

std::optional<RegexNode> copy_node(const RegexNode& node, uint32_t depth) noexcept {
    // Bounds the recursion: a node at depth 100 is still copied, one at 101 makes the whole copy
    // fail.
    if (depth > 100) return std::nullopt;
    switch (node.kind()) {
        case RegexNodeKind::Empty:
            return RegexNode(ir::Empty{});
        case RegexNodeKind::Goal:
            return RegexNode(ir::Goal{});
        case RegexNodeKind::MatchAny:
            return RegexNode(ir::MatchAny{});
        case RegexNodeKind::MatchAnyExceptLineTerminator:
            return RegexNode(ir::MatchAnyExceptLineTerminator{});
        case RegexNodeKind::Char:
            return RegexNode(node.as<ir::Char>());
        case RegexNodeKind::Anchor:
            return RegexNode(node.as<ir::Anchor>());
        case RegexNodeKind::WordBoundary:
            return RegexNode(node.as<ir::WordBoundary>());
        case RegexNodeKind::BackRef:
            return RegexNode(node.as<ir::BackRef>());
        case RegexNodeKind::CharSet:
            return RegexNode(node.as<ir::CharSet>());
        case RegexNodeKind::Bracket:
            return RegexNode(node.as<ir::Bracket>());
        case RegexNodeKind::Sequence: {
            const auto& items = node.as<ir::Sequence>().items;
            std::vector<RegexNode> copies;
            copies.reserve(items.size());
            for (const RegexNode& item : items) {
                std::optional<RegexNode> copy = copy_node(item, depth + 1);
                if (!copy) return std::nullopt;
                copies.push_back(std::move(*copy));
            }
            return RegexNode(ir::Sequence{std::move(copies)});
        }
        case RegexNodeKind::Alt: {
            const auto& alt = node.as<ir::Alt>();
            auto left = copy_child(alt.left, depth);
            if (!left) return std::nullopt;
            auto right = copy_child(alt.right, depth);
            if (!right) return std::nullopt;
            return RegexNode(ir::Alt{std::move(*left), std::move(*right)});
        }
        case RegexNodeKind::CaptureGroup:
            // Two nodes with the same group index would both write that group. Unlike a StringSet,
            // this does not return an empty result, so callers must rule out capture groups
            // beforehand.
            regex_fatal("Refusing to duplicate a capture group");
        case RegexNodeKind::StringSet:
            return std::nullopt;
        case RegexNodeKind::Lookaround: {
            // The range is half-open, so equal start and end mean that the assertion encloses no
            // groups and may be copied.
            const auto& look = node.as<ir::Lookaround>();
            if (look.start_group < look.end_group)
                regex_fatal("Cannot duplicate an assertion with enclosed groups");
            auto contents = copy_child(look.contents, depth);
            if (!contents) return std::nullopt;
            return RegexNode(ir::Lookaround{std::move(*contents), look.start_group, look.end_group,
                                            look.negate, look.backwards});
        }
        case RegexNodeKind::Loop: {
            const auto& loop = node.as<ir::Loop>();
            if (!loop.enclosed_groups.empty())
                regex_fatal("Cannot duplicate a loop with enclosed groups");
            auto body = copy_child(loop.body, depth);
            if (!body) return std::nullopt;
            return RegexNode(ir::Loop{std::move(*body), loop.quantifier, loop.enclosed_groups});
        }
        case RegexNodeKind::Loop1CharBody: {
            const auto& loop = node.as<ir::Loop1CharBody>();
            auto body = copy_child(loop.body, depth);
            if (!body) return std::nullopt;
            return RegexNode(ir::Loop1CharBody{std::move(*body), loop.quantifier});
        }
    }
    // Reached only if kind() yields a value outside the enumeration, as every case above returns
    // or stops.
    regex_fatal("copy_node: unknown node kind");
}

}  // namespace korva::regex_engine
