// Generates intermediate forms from a stream of bytes, keeping the invariants
// that the pattern parser guarantees (dense group indices, loop and
// lookaround group ranges, single-character loop bodies, back-references to
// existing groups). Shared by the fuzz target and the differential test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "korva/regex_engine/tests/builders.h"

namespace korva::regex_engine::test {

// Characters that exercise case folding, line terminators and surrogates.
inline constexpr uint32_t kTreeAlphabet[] = {
    'a',  'b',   'A',    'k',    'K',    's',    'S',    '_',    '\n',    ' ',     0xE9,
    0xC9, 0x17F, 0x212A, 0x1F80, 0x1F88, 0x2028, 0xD83D, 0xDE00, 0x1F600, 0x10400, 0x10428};
// The first characters of the alphabet are single 16-bit units.
inline constexpr uint32_t kBmpAlphabetSize = 17;
// All 22 entries. Beyond the first 17 come two lone surrogate halves and three code points above
// 0xFFFF, so a smaller alphabet_size of kBmpAlphabetSize leaves out both kinds.
inline constexpr uint32_t kFullAlphabetSize = sizeof(kTreeAlphabet) / sizeof(kTreeAlphabet[0]);

// Call node() once for the root, then finish() on the result. groups and nodes carry over between
// calls, so a second tree needs a fresh generator for its group indices to start at 0 again.
// next_byte must be set first, since calling an empty std::function throws.
struct TreeGen {
    std::function<uint8_t()> next_byte;
    // Must stay between 1 and kFullAlphabetSize: code_point() takes a remainder by it and uses the
    // result as an index.
    uint32_t alphabet_size = kFullAlphabetSize;
    int max_depth = 6;
    // A soft limit: once it is passed, node() makes only leaves, but sequences already begun still
    // add their remaining items.
    uint32_t max_nodes = 200;
    // Next free zero-based group index, and so also the number of groups opened so far.
    uint16_t groups = 0;
    uint32_t nodes = 0;

    uint8_t byte() { return next_byte(); }
    uint32_t code_point() { return kTreeAlphabet[byte() % alphabet_size]; }

    RegexNode single_char() {
        switch (byte() % 5) {
            case 0:
                return ch(code_point());
            case 1: {
                std::vector<uint32_t> cps;
                const int n = 1 + byte() % 4;
                for (int i = 0; i < n; ++i) cps.push_back(code_point());
                return charset(std::move(cps));
            }
            case 2: {
                uint32_t a = code_point(), b = code_point();
                // Keeps the range in ascending order: 'b' then 'A' becomes 0x41 to 0x62.
                if (a > b) std::swap(a, b);
                return bracket({{a, b}}, byte() % 2 == 0);
            }
            case 3:
                return any();
            default:
                return dot();
        }
    }

    // One byte decides both whether there is a maximum and how far it lies above min, so the
    // result is never below min. With min 2, byte 5 gives 2 + 5 % 4 = 3, byte 4 gives 2, and byte
    // 3 gives no maximum.
    std::optional<uint32_t> maybe_max(uint32_t min) {
        const uint8_t b = byte();
        if (b % 3 == 0) return std::nullopt;
        return min + b % 4;
    }

    RegexNode node(int depth) {
        ++nodes;
        // A zero byte (also what an exhausted input gives) picks a leaf.
        const bool leaf_only = depth > max_depth || nodes > max_nodes;
        // Cases 0 to 5 never call node(), so the smaller modulus is what ends the recursion; a new
        // leaf kind has to be numbered among them. Byte 20 picks case 6, a sequence, within the
        // limits, but case 2 beyond them.
        const uint8_t kind = byte() % (leaf_only ? 6 : 14);
        switch (kind) {
            case 0:
                return single_char();
            case 1:
                return ir::Anchor{static_cast<uint8_t>(byte() % 2), byte() % 2 == 0};
            case 2:
                return word_boundary(byte() % 2 == 0, byte() % 2 == 0);
            case 3:
                // The final group count is not known yet, so the number may refer to a group that
                // opens later or not at all.
                return backref(1 + byte() % 4, byte() % 2 == 0);  // clamped by finish()
            case 4: {
                std::vector<std::vector<uint32_t>> list;
                const int n = byte() % 4;
                for (int i = 0; i < n; ++i) {
                    std::vector<uint32_t> s;
                    const int len = byte() % 4;
                    for (int j = 0; j < len; ++j) s.push_back(code_point());
                    list.push_back(std::move(s));
                }
                // Longest first; strings of one length keep their order.
                std::vector<std::vector<uint32_t>> sorted;
                for (size_t len = 4; len-- > 0;) {
                    for (auto& s : list) {
                        if (s.size() == len) sorted.push_back(std::move(s));
                    }
                }
                return strings(std::move(sorted), byte() % 2 == 0);
            }
            case 5:
                return empty();
            case 6:
            case 7: {
                std::vector<RegexNode> items;
                const int n = 1 + byte() % 4;
                for (int i = 0; i < n; ++i) items.push_back(node(depth + 1));
                return seq(std::move(items));
            }
            case 8: {
                // Built in its own statement because argument evaluation order is unspecified;
                // this way groups on the left get the lower indices.
                RegexNode left = node(depth + 1);
                return alt(std::move(left), node(depth + 1));
            }
            case 9: {
                // Taken before the body is generated, so an outer group is numbered below the
                // groups nested in it.
                const uint16_t index = groups++;
                const bool named = byte() % 4 == 0;
                return group(index, node(depth + 1),
                             named ? std::optional<std::string>("n") : std::nullopt);
            }
            case 10: {
                const uint16_t start = groups;
                const bool backwards = byte() % 2 == 0, negate = byte() % 2 == 0;
                // Must be complete before groups is read as the end of the range. If start is 2
                // and the contents open two groups, the range passed is 2 to 4, end excluded;
                // without groups both ends are equal.
                RegexNode contents = node(depth + 1);
                return look(std::move(contents), backwards, negate, start, groups);
            }
            case 11:
            case 12: {
                const uint16_t start = groups;
                const uint32_t min = byte() % 4;
                const auto max = maybe_max(min);
                const bool greedy = byte() % 2 == 0;
                RegexNode body = node(depth + 1);
                return loop(std::move(body), min, max, greedy, {start, groups});
            }
            default: {
                const uint32_t min = byte() % 4;
                const auto max = maybe_max(min);
                const bool greedy = byte() % 2 == 0;
                // The body comes from single_char(), which opens no groups, so no group range is
                // needed here.
                return loop1(single_char(), min, max, greedy);
            }
        }
    }

    // Points every back-reference at an existing group (or drops it).
    void finish(RegexNode& root) const {
        // Final only once the whole tree has been generated.
        const uint16_t total = groups;
        walk_nodes(
            root,
            [total](RegexNode& n, bool) {
                if (auto* ref = n.get_if<ir::BackRef>()) {
                    if (total == 0) {
                        n = empty();
                    } else if (ref->group_number > total) {
                        // Group numbers here count from 1, so the result lies in 1 to total: with
                        // three groups, 4 becomes 1 + 4 % 3 = 2.
                        ref->group_number = 1 + ref->group_number % total;
                    }
                }
            },
            false);
    }
};

}  // namespace korva::regex_engine::test
