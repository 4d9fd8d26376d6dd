/*
 * Rewrites a regex tree in place into an equivalent one that is cheaper to run. optimize_ir walks
 * the tree with one pass at a time; a pass looks at a single node, replaces it where it fits, and
 * reports that through the shared changed flag, which makes the walk run again. Later passes lean
 * on earlier ones: loops are unrolled while they are still ir::Loop, what is left of them may then
 * become single-character loops, and empty or unmatchable nodes are folded last. The tree queries
 * below change nothing, and the budgeted ones answer false when their node allowance runs out.
 */
#include "korva/regex_engine/optimizer.h"

#include <algorithm>

#include "korva/regex_engine/fatal.h"

namespace korva::regex_engine {

namespace {

// A set counts as full only when it is held as one range: 0 to 9 beside 10 to kMaxCodePoint, kept
// as two ranges, would not pass.
bool is_full_range(const CodePointSet& set) {
    return set.ranges().size() == 1 && set.ranges()[0] == CodePointRange{0, kMaxCodePoint};
}

// The empty CharSet stands for a part that cannot match. never_matches recognises it, so a node
// folded to it lets its parent fold in turn.
RegexNode nothing() {
    return ir::CharSet{};
}

void shrink_brackets(RegexNode& node, bool& changed) {
    auto* bracket = node.get_if<ir::Bracket>();
    if (!bracket) return;
    const auto& ranges = bracket->ranges.ranges();
    if (!bracket->invert) {
        // Counts the characters the ranges admit, in 64 bits. [a-c] has 3 and becomes a list,
        // [a-e] has 5 and stays. An inverted bracket is skipped, since its ranges name what it
        // refuses.
        uint64_t total = 0;
        for (const CodePointRange& r : ranges) total += uint64_t{r.last} - r.first + 1;
        if (total <= 4) {
            std::vector<uint32_t> code_points;
            for (const CodePointRange& r : ranges) {
                for (uint32_t c = r.first; c <= r.last; ++c) code_points.push_back(c);
            }
            node = ir::CharSet{std::move(code_points)};
            changed = true;
            return;
        }
    }
    // Counts the ranges the inverted set would have, which is the number of gaps. For 0 to 9 and
    // 11 to kMaxCodePoint there is one gap, at 10, so two ranges become one with invert toggled.
    size_t complement = 0;
    uint32_t cursor = 0;
    for (const CodePointRange& r : ranges) {
        if (r.first > cursor) ++complement;
        cursor = r.last + 1;
    }
    if (ranges.empty() || ranges.back().last < kMaxCodePoint) ++complement;
    // The count must fall strictly, so a flipped bracket is not flipped back and the pass comes to
    // rest. A bracket that has just lost its invert flag may still become a list on the next walk.
    if (ranges.size() > complement) {
        bracket->ranges = bracket->ranges.inverted();
        bracket->invert = !bracket->invert;
        changed = true;
    }
}

// Replaces a sequence of none or one by Empty or its item, and splices in nested sequences one
// level at a time: a, (b, c), d becomes four items. Deeper levels are reached because changed
// causes another walk.
void flatten_sequences(RegexNode& node, bool& changed) {
    auto* seq = node.get_if<ir::Sequence>();
    if (!seq) return;
    if (seq->items.empty()) {
        node = ir::Empty{};
        changed = true;
        return;
    }
    if (seq->items.size() == 1) {
        // The item lives inside node, so it is moved out first; assigning to node destroys the
        // sequence that held it.
        RegexNode only = seq->items[0].take();
        node = std::move(only);
        changed = true;
        return;
    }
    bool nested = false;
    size_t total = 0;
    for (const RegexNode& item : seq->items) {
        const auto* inner = item.get_if<ir::Sequence>();
        nested = nested || inner != nullptr;
        total += inner ? inner->items.size() : 1;
    }
    if (!nested) return;
    // Made to its size at once: a long pattern's sequence is large.
    std::vector<RegexNode> flat;
    flat.reserve(total);
    for (RegexNode& item : seq->items) {
        if (auto* inner = item.get_if<ir::Sequence>()) {
            for (RegexNode& x : inner->items) flat.push_back(x.take());
        } else {
            flat.push_back(item.take());
        }
    }
    seq->items = std::move(flat);
    changed = true;
}

// Unrolls a small required count into copies of the body followed by an optional loop: a{2,5}
// becomes a, a, a{0,3} and a+ becomes a, a*. The remaining loop has a minimum of 0, so it is not
// unrolled again. Loops around capture groups are left alone, since copying would repeat the
// groups.
void expand_loop_minimums(RegexNode& node, bool& changed) {
    auto* loop = node.get_if<ir::Loop>();
    if (!loop || !loop->enclosed_groups.empty()) return;
    const uint32_t min = loop->quantifier.min_iters;
    if (min < 1 || min > 5) return;
    // Bodies with loops are refused, so nested minimums do not multiply. With at most 256 nodes in
    // the body and 5 copies, the growth is bounded.
    if (!loop_free_within_budget(*loop->body, 256)) return;
    std::vector<RegexNode> items;
    for (uint32_t k = 0; k < min; ++k) {
        // The copies are built aside, so a failed copy leaves the loop untouched.
        std::optional<RegexNode> copy = copy_node(*loop->body, 0);
        if (!copy) return;
        items.push_back(std::move(*copy));
    }
    // With equal bounds, as in a{3}, nothing is left over and no loop follows the copies. The body
    // itself is moved, not copied, so this must come after the copying.
    const std::optional<uint32_t> max = loop->quantifier.max_iters;
    if (!max) {
        items.push_back(ir::Loop{std::move(loop->body),
                                 Quantifier{0, std::nullopt, loop->quantifier.greedy},
                                 loop->enclosed_groups});
    } else if (*max - min != 0) {
        items.push_back(ir::Loop{std::move(loop->body),
                                 Quantifier{0, *max - min, loop->quantifier.greedy},
                                 loop->enclosed_groups});
    }
    node = ir::Sequence{std::move(items)};
    changed = true;
}

bool single_char_body(const RegexNode& body) {
    switch (body.kind()) {
        case RegexNodeKind::Char:
        case RegexNodeKind::MatchAny:
        case RegexNodeKind::MatchAnyExceptLineTerminator:
            return true;
        case RegexNodeKind::CharSet:
            return !body.as<ir::CharSet>().code_points.empty();
        case RegexNodeKind::Bracket: {
            const auto& b = body.as<ir::Bracket>();
            // A bracket that admits nothing is turned away, like the empty CharSet above. Its loop
            // thus stays an ir::Loop, the kind fold_never_matching looks for.
            return b.invert ? !is_full_range(b.ranges) : !b.ranges.empty();
        }
        default:
            return false;
    }
}

void mark_single_char_loops(RegexNode& node, bool& changed) {
    auto* loop = node.get_if<ir::Loop>();
    if (!loop || !single_char_body(*loop->body)) return;
    // A body that reads one character has no room for a group, so a non-empty group range here
    // means the tree is inconsistent.
    if (!loop->enclosed_groups.empty()) regex_fatal("Should have no enclosed groups");
    node = ir::Loop1CharBody{std::move(loop->body), loop->quantifier};
    changed = true;
}

void drop_empty_nodes(RegexNode& node, bool& changed) {
    switch (node.kind()) {
        case RegexNodeKind::Sequence: {
            auto& items = node.as<ir::Sequence>().items;
            const size_t before = items.size();
            std::erase_if(
                items, [](const RegexNode& item) { return item.kind() == RegexNodeKind::Empty; });
            if (items.size() == before) return;
            changed = true;
            if (items.empty()) {
                node = ir::Empty{};
            } else if (items.size() == 1) {
                // Moved out before the assignment, which destroys the items.
                RegexNode only = items[0].take();
                node = std::move(only);
            }
            return;
        }
        case RegexNodeKind::Alt: {
            const auto& alt = node.as<ir::Alt>();
            if (alt.left->kind() == RegexNodeKind::Empty &&
                alt.right->kind() == RegexNodeKind::Empty) {
                node = ir::Empty{};
                changed = true;
            }
            return;
        }
        case RegexNodeKind::Lookaround: {
            const auto& look = node.as<ir::Lookaround>();
            // An empty negative lookaround always fails, so it has to stay; the positive one
            // always succeeds and can go.
            if (!look.negate && look.contents->kind() == RegexNodeKind::Empty) {
                node = ir::Empty{};
                changed = true;
            }
            return;
        }
        case RegexNodeKind::Loop: {
            const auto& loop = node.as<ir::Loop>();
            // A loop with a maximum of 0 that encloses groups, such as (a){0}, is kept so that its
            // groups stay in the tree.
            if (loop.body->kind() == RegexNodeKind::Empty ||
                (loop.quantifier.max_iters == 0u && loop.enclosed_groups.empty())) {
                node = ir::Empty{};
                changed = true;
            }
            return;
        }
        default:
            return;
    }
}

void fold_never_matching(RegexNode& node, bool& changed) {
    // A node with a capture group anywhere below it is left as it is, even if it cannot match, so
    // this pass removes no group.
    if (contains_capture_group(node)) return;
    switch (node.kind()) {
        case RegexNodeKind::Loop: {
            const auto& loop = node.as<ir::Loop>();
            // With a minimum of 0 the loop can still match empty, so it is kept even when its body
            // never matches.
            if (loop.enclosed_groups.empty() && loop.quantifier.min_iters >= 1 &&
                never_matches(*loop.body)) {
                node = nothing();
                changed = true;
            }
            return;
        }
        case RegexNodeKind::Alt: {
            auto& alt = node.as<ir::Alt>();
            const bool left = never_matches(*alt.left);
            const bool right = never_matches(*alt.right);
            if (left && right) {
                node = nothing();
            } else if (left) {
                // The dead branch goes and the other takes the place of the whole node: []|a
                // becomes a. The survivor is moved out first because node owns it.
                RegexNode keep = alt.right->take();
                node = std::move(keep);
            } else if (right) {
                RegexNode keep = alt.left->take();
                node = std::move(keep);
            } else {
                return;
            }
            changed = true;
            return;
        }
        case RegexNodeKind::Sequence: {
            for (const RegexNode& item : node.as<ir::Sequence>().items) {
                if (never_matches(item)) {
                    node = nothing();
                    changed = true;
                    return;
                }
            }
            return;
        }
        default:
            return;
    }
}

// The budget is shared by reference across the whole subtree, not given anew to each branch. A
// sequence of two characters is 3 nodes and passes with a budget of 3; a third character makes the
// answer false.
bool loop_free_at(const RegexNode& node, uint32_t& budget) {
    if (budget == 0) return false;
    --budget;
    switch (node.kind()) {
        case RegexNodeKind::Sequence:
            for (const RegexNode& item : node.as<ir::Sequence>().items) {
                if (!loop_free_at(item, budget)) return false;
            }
            return true;
        case RegexNodeKind::Alt:
            return loop_free_at(*node.as<ir::Alt>().left, budget) &&
                   loop_free_at(*node.as<ir::Alt>().right, budget);
        case RegexNodeKind::CaptureGroup:
            return loop_free_at(*node.as<ir::CaptureGroup>().contents, budget);
        case RegexNodeKind::Lookaround:
            return loop_free_at(*node.as<ir::Lookaround>().contents, budget);
        case RegexNodeKind::Loop:
        case RegexNodeKind::Loop1CharBody:
            return false;
        default:
            return true;
    }
}

// A false answer means "not proven", as it also covers an exhausted budget. One reading item is
// enough for a sequence, while an alternation needs both sides: a*b gives true, a|b* gives false.
bool always_reads_at(const RegexNode& node, uint32_t& budget) {
    if (budget == 0) return false;
    --budget;
    switch (node.kind()) {
        case RegexNodeKind::Char:
        case RegexNodeKind::CharSet:
        case RegexNodeKind::MatchAny:
        case RegexNodeKind::MatchAnyExceptLineTerminator:
        case RegexNodeKind::Bracket:
            return true;
        case RegexNodeKind::StringSet: {
            const auto& strings = node.as<ir::StringSet>().strings;
            return std::none_of(strings.begin(), strings.end(),
                                [](const CodePointString& text) { return text.empty(); });
        }
        case RegexNodeKind::Sequence:
            for (const RegexNode& item : node.as<ir::Sequence>().items) {
                if (always_reads_at(item, budget)) return true;
            }
            return false;
        case RegexNodeKind::Alt:
            return always_reads_at(*node.as<ir::Alt>().left, budget) &&
                   always_reads_at(*node.as<ir::Alt>().right, budget);
        case RegexNodeKind::CaptureGroup:
            return always_reads_at(*node.as<ir::CaptureGroup>().contents, budget);
        case RegexNodeKind::Loop: {
            const auto& loop = node.as<ir::Loop>();
            return loop.quantifier.min_iters > 0 && always_reads_at(*loop.body, budget);
        }
        case RegexNodeKind::Loop1CharBody: {
            const auto& loop = node.as<ir::Loop1CharBody>();
            return loop.quantifier.min_iters > 0 && always_reads_at(*loop.body, budget);
        }
        default:
            // Empty, anchors, boundaries, lookarounds and back-references can
            // match without reading.
            return false;
    }
}

}  // namespace

bool always_reads_within_budget(const RegexNode& node, uint32_t budget) noexcept {
    return always_reads_at(node, budget);
}

// Looks at this node alone and does not search below it. Larger parts are recognised once
// fold_never_matching has reduced them to the empty CharSet.
bool never_matches(const RegexNode& node) noexcept {
    if (const auto* set = node.get_if<ir::CharSet>()) return set->code_points.empty();
    if (const auto* b = node.get_if<ir::Bracket>())
        return b->invert ? is_full_range(b->ranges) : b->ranges.empty();
    return false;
}

bool loop_free_within_budget(const RegexNode& node, uint32_t budget) noexcept {
    return loop_free_at(node, budget);
}

// ir::Loop1CharBody falls to the default, since its body is a single character and cannot hold a
// group.
bool contains_capture_group(const RegexNode& node) noexcept {
    switch (node.kind()) {
        case RegexNodeKind::CaptureGroup:
            return true;
        case RegexNodeKind::Sequence:
            for (const RegexNode& item : node.as<ir::Sequence>().items) {
                if (contains_capture_group(item)) return true;
            }
            return false;
        case RegexNodeKind::Alt:
            return contains_capture_group(*node.as<ir::Alt>().left) ||
                   contains_capture_group(*node.as<ir::Alt>().right);
        case RegexNodeKind::Lookaround:
            return contains_capture_group(*node.as<ir::Lookaround>().contents);
        case RegexNodeKind::Loop:
            return contains_capture_group(*node.as<ir::Loop>().body);
        default:
            return false;
    }
}

void optimize_ir(RegexIr& ir) noexcept {
    using Pass = void (*)(RegexNode&, bool&);
    // The order matters: expand_loop_minimums handles ir::Loop alone, so it has to run before
    // mark_single_char_loops changes the kind. That way a+ ends as a followed by a
    // single-character a*.
    for (Pass pass : {shrink_brackets, flatten_sequences, expand_loop_minimums,
                      mark_single_char_loops, drop_empty_nodes, fold_never_matching}) {
        for (;;) {
            // A pass must set changed only when it has really altered the tree in a way that
            // cannot repeat for ever, or this loop would not end.
            bool changed = false;
            walk_nodes(
                ir.root, [&](RegexNode& node, bool) { pass(node, changed); }, true);
            if (!changed) break;
        }
    }
}

}  // namespace korva::regex_engine
