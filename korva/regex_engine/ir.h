// The intermediate form of one pattern: a tree of RegexNode records that the
// parser builds, the optimiser rewrites in place and the emitter reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "korva/regex_engine/code_point_set.h"

namespace korva::regex_engine {

// The flag record of one compile, carried by RegexIr and RegexProgram.
struct RegexFlags {
    bool icase = false;
    bool multiline = false;
    bool dot_all = false;
    bool no_opt = false;
    bool unicode = false;
    bool unicode_sets = false;
    friend bool operator==(const RegexFlags&, const RegexFlags&) = default;
};

struct Quantifier {
    uint32_t min_iters = 0;
    std::optional<uint32_t> max_iters;  // absent: unbounded
    bool greedy = true;
    friend bool operator==(const Quantifier&, const Quantifier&) = default;
};

// Half-open range [start, end) of capture-group indices.
struct GroupRange {
    uint16_t start = 0;
    uint16_t end = 0;
    bool empty() const { return start >= end; }
    friend bool operator==(const GroupRange&, const GroupRange&) = default;
};

struct RegexNode;
using NodePtr = std::unique_ptr<RegexNode>;
using CodePointString = std::vector<uint32_t>;

namespace ir {
struct Empty {};
struct Goal {};
struct Char {
    uint32_t code_point;
};
struct CharSet {
    std::vector<uint32_t> code_points;
};
struct Sequence {
    std::vector<RegexNode> items;
};
struct Alt {
    NodePtr left;
    NodePtr right;
};
struct MatchAny {};
struct MatchAnyExceptLineTerminator {};
struct Anchor {
    uint8_t anchor_kind;  // 0 start of line, 1 end of line
    bool multiline;
};
struct WordBoundary {
    bool invert;
    bool unicode_icase;
};
struct CaptureGroup {
    NodePtr contents;
    std::unique_ptr<std::string> name;  // null: an unnamed group (held apart: a node stays small)
    uint16_t group_index;
};
struct BackRef {
    uint32_t group_number;  // 1-based
    bool icase;
};
struct Bracket {
    CodePointSet ranges;
    bool invert;
};
struct StringSet {
    std::vector<CodePointString> strings;  // longest first
    bool icase;
};
struct Lookaround {
    NodePtr contents;
    uint16_t start_group;
    uint16_t end_group;
    bool negate;
    bool backwards;
};
struct Loop {
    NodePtr body;
    Quantifier quantifier;
    GroupRange enclosed_groups;
};
struct Loop1CharBody {
    NodePtr body;
    Quantifier quantifier;
};
}  // namespace ir

enum class RegexNodeKind : uint8_t {
    Empty,
    Goal,
    Char,
    CharSet,
    Sequence,
    Alt,
    MatchAny,
    MatchAnyExceptLineTerminator,
    Anchor,
    WordBoundary,
    CaptureGroup,
    BackRef,
    Bracket,
    StringSet,
    Lookaround,
    Loop,
    Loop1CharBody,
};

// One node; the variant's alternatives follow RegexNodeKind's order.
struct RegexNode {
    using Data = std::variant<ir::Empty, ir::Goal, ir::Char, ir::CharSet, ir::Sequence, ir::Alt,
                              ir::MatchAny, ir::MatchAnyExceptLineTerminator, ir::Anchor,
                              ir::WordBoundary, ir::CaptureGroup, ir::BackRef, ir::Bracket,
                              ir::StringSet, ir::Lookaround, ir::Loop, ir::Loop1CharBody>;
    Data data;

    RegexNode() = default;
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, RegexNode>) RegexNode(T&& value)
        : data(std::forward<T>(value)) {}  // NOLINT: implicit by design

    RegexNodeKind kind() const { return static_cast<RegexNodeKind>(data.index()); }
    template <typename T>
    T& as() {
        return std::get<T>(data);
    }
    template <typename T>
    const T& as() const {
        return std::get<T>(data);
    }
    template <typename T>
    T* get_if() {
        return std::get_if<T>(&data);
    }
    template <typename T>
    const T* get_if() const {
        return std::get_if<T>(&data);
    }
    // Moves the node out and leaves Empty in its place.
    RegexNode take() {
        RegexNode out = std::move(*this);
        data = ir::Empty{};
        return out;
    }
};

inline NodePtr box(RegexNode node) {
    return std::make_unique<RegexNode>(std::move(node));
}

// The intermediate form of one pattern.
struct RegexIr {
    RegexNode root;
    RegexFlags flags;
};

// Empty for no items, the item itself for one, otherwise a Sequence.
RegexNode make_sequence(std::vector<RegexNode> items) noexcept;
// Empty for none, the node itself for one, otherwise a balanced tree of Alt
// with the first floor(n/2) alternatives on the left.
RegexNode make_alternation(std::vector<RegexNode> alternatives) noexcept;
// A deep copy, or nothing when the node cannot be copied (a StringSet, or
// more than 100 levels). Callers pass depth 0.
std::optional<RegexNode> copy_node(const RegexNode& node, uint32_t depth) noexcept;

namespace detail {
template <typename Visit>
void walk_nodes_at(RegexNode& node, Visit& visit, bool post_order, bool inside_lookbehind) {
    if (!post_order) visit(node, inside_lookbehind);
    switch (node.kind()) {
        case RegexNodeKind::Sequence:
            for (RegexNode& item : node.as<ir::Sequence>().items)
                walk_nodes_at(item, visit, post_order, inside_lookbehind);
            break;
        case RegexNodeKind::Alt: {
            auto& alt = node.as<ir::Alt>();
            walk_nodes_at(*alt.left, visit, post_order, inside_lookbehind);
            walk_nodes_at(*alt.right, visit, post_order, inside_lookbehind);
            break;
        }
        case RegexNodeKind::CaptureGroup:
            walk_nodes_at(*node.as<ir::CaptureGroup>().contents, visit, post_order,
                          inside_lookbehind);
            break;
        case RegexNodeKind::Lookaround: {
            auto& look = node.as<ir::Lookaround>();
            walk_nodes_at(*look.contents, visit, post_order, look.backwards);
            break;
        }
        case RegexNodeKind::Loop:
            walk_nodes_at(*node.as<ir::Loop>().body, visit, post_order, inside_lookbehind);
            break;
        case RegexNodeKind::Loop1CharBody:
            walk_nodes_at(*node.as<ir::Loop1CharBody>().body, visit, post_order, inside_lookbehind);
            break;
        default:
            break;
    }
    if (post_order) visit(node, inside_lookbehind);
}
}  // namespace detail

// Visits every node once with mutable access, before its children (pre-order)
// or after them (post-order). The visit function receives the node and
// whether it lies inside a lookbehind (the innermost lookaround decides). In
// pre-order a node replaced by the visit is descended as its replacement.
template <typename Visit>
void walk_nodes(RegexNode& root, Visit&& visit, bool post_order) {
    detail::walk_nodes_at(root, visit, post_order, false);
}

}  // namespace korva::regex_engine
