// Builds an intermediate form from the input bytes (keeping the invariants the
// pattern parser guarantees), compiles it and runs it on a subject made from
// the remaining bytes under a small step budget: no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;

// Characters that exercise case folding, line terminators and surrogates.
constexpr uint32_t kAlphabet[] = {'a', 'b', 'A', 'k', 'K', 's', 'S', '_', '\n', ' ', 0xE9, 0xC9, 0x17F, 0x212A,
                                  0x1F80, 0x1F88, 0x2028, 0xD83D, 0xDE00, 0x1F600, 0x10400, 0x10428};
constexpr uint32_t kAlphabetSize = sizeof(kAlphabet) / sizeof(kAlphabet[0]);

struct Gen {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint16_t groups = 0;
  uint32_t nodes = 0;

  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t code_point() { return kAlphabet[byte() % kAlphabetSize]; }
};

RegexNode single_char(Gen& g) {
  switch (g.byte() % 5) {
    case 0: return ch(g.code_point());
    case 1: {
      std::vector<uint32_t> cps;
      const int n = 1 + g.byte() % 4;
      for (int i = 0; i < n; ++i) cps.push_back(g.code_point());
      return charset(std::move(cps));
    }
    case 2: {
      uint32_t a = g.code_point(), b = g.code_point();
      if (a > b) std::swap(a, b);
      // Inverted only where something is left outside.
      return bracket({{a, b}}, g.byte() % 2 == 0);
    }
    case 3: return any();
    default: return dot();
  }
}

std::optional<uint32_t> maybe_max(Gen& g, uint32_t min) {
  const uint8_t b = g.byte();
  if (b % 3 == 0) return std::nullopt;
  return min + b % 4;
}

RegexNode node(Gen& g, int depth) {
  ++g.nodes;
  const bool leaf_only = depth > 6 || g.nodes > 200 || g.at >= g.size;
  const uint8_t kind = g.byte() % (leaf_only ? 6 : 14);
  switch (kind) {
    case 0: return single_char(g);
    case 1: return ir::Anchor{static_cast<uint8_t>(g.byte() % 2), g.byte() % 2 == 0};
    case 2: return word_boundary(g.byte() % 2 == 0, g.byte() % 2 == 0);
    case 3: return backref(1 + g.byte() % 4, g.byte() % 2 == 0);  // clamped once the groups are known
    case 4: {
      std::vector<std::vector<uint32_t>> list;
      const int n = g.byte() % 4;
      for (int i = 0; i < n; ++i) {
        std::vector<uint32_t> s;
        const int len = g.byte() % 4;
        for (int j = 0; j < len; ++j) s.push_back(g.code_point());
        list.push_back(std::move(s));
      }
      // Longest first; strings of one length keep their order.
      std::vector<std::vector<uint32_t>> sorted;
      for (size_t len = 3 + 1; len-- > 0;) {
        for (auto& s : list) {
          if (s.size() == len) sorted.push_back(std::move(s));
        }
      }
      return strings(std::move(sorted), g.byte() % 2 == 0);
    }
    case 5: return empty();
    case 6:
    case 7: {
      std::vector<RegexNode> items;
      const int n = 1 + g.byte() % 4;
      for (int i = 0; i < n; ++i) items.push_back(node(g, depth + 1));
      return seq(std::move(items));
    }
    case 8: {
      RegexNode left = node(g, depth + 1);
      return alt(std::move(left), node(g, depth + 1));
    }
    case 9: {
      const uint16_t index = g.groups++;
      return group(index, node(g, depth + 1), g.byte() % 4 == 0 ? std::optional<std::string>("n") : std::nullopt);
    }
    case 10: {
      const uint16_t start = g.groups;
      const bool backwards = g.byte() % 2 == 0, negate = g.byte() % 2 == 0;
      RegexNode contents = node(g, depth + 1);
      return look(std::move(contents), backwards, negate, start, g.groups);
    }
    case 11:
    case 12: {
      const uint16_t start = g.groups;
      const uint32_t min = g.byte() % 4;
      const auto max = maybe_max(g, min);
      const bool greedy = g.byte() % 2 == 0;
      RegexNode body = node(g, depth + 1);
      return loop(std::move(body), min, max, greedy, {start, g.groups});
    }
    default: {
      const uint32_t min = g.byte() % 4;
      const auto max = maybe_max(g, min);
      return loop1(single_char(g), min, max, g.byte() % 2 == 0);
    }
  }
}

}  // namespace
}  // namespace korva::regex_engine

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva::regex_engine;
  using namespace korva::regex_engine::test;
  if (size < 2) return 0;
  Gen g{data + 1, size - 1};
  RegexFlags flags;
  flags.icase = data[0] & 1;
  flags.multiline = data[0] & 2;
  flags.unicode = data[0] & 4;
  RegexNode pattern = node(g, 0);
  // Back-references name existing groups only.
  const uint16_t total = g.groups;
  walk_nodes(
      pattern,
      [total](RegexNode& n, bool) {
        if (auto* ref = n.get_if<ir::BackRef>()) {
          if (total == 0) {
            n = empty();
          } else if (ref->group_number > total) {
            ref->group_number = 1 + ref->group_number % total;
          }
        }
      },
      false);
  std::u16string subject;
  while (g.at < g.size && subject.size() < 64) {
    const uint32_t c = g.code_point();
    if (c > 0xFFFF) {
      subject.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      subject.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      subject.push_back(static_cast<char16_t>(c));
    }
  }
  auto program = compile_tree(std::move(pattern), flags);
  StepBudget budget;
  budget.reserve = 200'000;
  exec(program, subject, 0, false, budget);
  // The same pattern over an all-ASCII subject, read byte by byte.
  std::u16string ascii;
  for (char16_t u : subject) ascii.push_back(u < 128 ? u : u'a');
  exec(program, ascii, 0, false, budget);
  return 0;
}
