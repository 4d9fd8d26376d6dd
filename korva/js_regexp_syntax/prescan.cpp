// The quick pass before parsing: counts capturing groups, collects the group
// names and rejects a name used twice unless the two uses lie in different
// alternatives. Purely lexical: brackets, escapes and parentheses only.
#include <unordered_map>

#include "korva/js_regexp_syntax/parser.h"
#include "korva/js_regexp_syntax/regexp_diagnostics.h"
#include "platform/system/fatal.h"

namespace korva::js_regexp_syntax {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

// A place in the pattern: one entry per enclosing disjunction, outermost
// first, each the disjunction's number and the index of the alternative.
struct PathEntry {
    uint32_t disjunction;
    uint32_t alternative;
};

// Per distinct name, a trie over the paths of its groups. Two groups of one
// name may both take part in a match unless some disjunction holds them in
// two different alternatives: so a new path conflicts with an earlier one
// that is its prefix, that it is a prefix of, or that leaves it at some node
// through another disjunction. `ends_here` is the first occurrence whose path
// ends at the node, `below` the first whose path passes through or ends at
// it, `disjunction` the disjunction of the node's outgoing edges (every
// earlier path below a node leaves it through one disjunction, or they
// would have conflicted).
class GroupPathTrie {
  public:
    // The earlier occurrence that conflicts with `path` under `root`, or kNone.
    uint32_t find_conflict(uint32_t root, const std::vector<PathEntry>& path) const {
        uint32_t node = root;
        for (const PathEntry& entry : path) {
            const Node& here = nodes_[node];
            if (here.ends_here != kNone) return here.ends_here;
            if (here.disjunction == kNone) return kNone;
            if (here.disjunction != entry.disjunction) return here.below;
            auto it = edges_.find(key(node, entry.alternative));
            if (it == edges_.end()) return kNone;
            node = it->second;
        }
        return nodes_[node].below;
    }

    uint32_t new_root() {
        nodes_.push_back({});
        return static_cast<uint32_t>(nodes_.size() - 1);
    }

    void record(uint32_t root, const std::vector<PathEntry>& path, uint32_t occurrence) {
        uint32_t node = root;
        lower(nodes_[node].below, occurrence);
        for (const PathEntry& entry : path) {
            nodes_[node].disjunction = entry.disjunction;
            auto [it, inserted] = edges_.try_emplace(key(node, entry.alternative), 0);
            if (inserted) it->second = new_root();
            node = it->second;
            lower(nodes_[node].below, occurrence);
        }
        lower(nodes_[node].ends_here, occurrence);
    }

  private:
    struct Node {
        uint32_t ends_here = kNone;
        uint32_t below = kNone;
        uint32_t disjunction = kNone;
    };
    static uint64_t key(uint32_t node, uint32_t alt) {
        return (static_cast<uint64_t>(node) << 32) | alt;
    }
    static void lower(uint32_t& slot, uint32_t value) { slot = std::min(slot, value); }

    std::vector<Node> nodes_;
    std::unordered_map<uint64_t, uint32_t> edges_;
};

}  // namespace

std::expected<void, JsDiagnostic> scan_capturing_groups(PatternParserState& state) {
    const std::vector<PatternUnit>& units = state.reader.units();
    const size_t n = units.size();
    auto is = [&](size_t i, char c) {
        return i < n && units[i].value == static_cast<unsigned char>(c);
    };

    bool escape = false;
    bool in_class = false;
    // The open disjunctions; the pattern's own is number 0.
    std::vector<PathEntry> open{{0, 0}};
    uint32_t disjunctions = 1;
    uint32_t captures = 0;
    std::vector<Span> occurrences;                    // name spans, relative to the text
    std::unordered_map<std::string, uint32_t> roots;  // decoded name -> trie root
    GroupPathTrie trie;

    auto add_capture = [&] {
        if (captures == 0xFFFFFFFF)
            platform::fatal_stop("internal error: regexp capture count overflows u32");
        ++captures;
    };

    size_t i = 0;
    while (i < n) {
        const uint32_t v = units[i].value;
        if (escape) {
            escape = false;
            ++i;
            continue;
        }
        if (v == '\\') {
            escape = true;
            ++i;
            continue;
        }
        if (v == '[') {
            in_class = true;
            ++i;
            continue;
        }
        if (v == ']') {
            in_class = false;
            ++i;
            continue;
        }
        if (in_class) {
            ++i;
            continue;
        }
        if (v == '|') {
            ++open.back().alternative;
            ++i;
            continue;
        }
        if (v == ')') {
            if (open.size() > 1) open.pop_back();
            ++i;
            continue;
        }
        if (v != '(') {
            ++i;
            continue;
        }
        open.push_back({disjunctions++, 0});
        if (!is(i + 1, '?')) {
            add_capture();
            i += 1;
            continue;
        }
        if (is(i + 2, ':') || is(i + 2, '=') || is(i + 2, '!')) {
            i += 3;
            continue;
        }
        if (!is(i + 2, '<')) {
            i += 2;
            continue;
        }
        if (is(i + 3, '=') || is(i + 3, '!')) {
            i += 4;
            continue;
        }
        // A named capturing group: the name runs to the next `>`.
        add_capture();
        const size_t name_first = i + 3;
        size_t close = name_first;
        while (close < n && units[close].value != '>') ++close;
        if (close >= n) break;  // unterminated: the parser reports it
        const uint32_t name_start = name_first < n ? units[name_first].start : units[close].start;
        const uint32_t name_end = units[close].start;
        const std::string_view written = state.reader.slice(name_start, name_end);
        std::string decoded = decode_group_name(written);
        const Span name_span{name_start, name_end};
        // The group's own place: the disjunctions around it, not its own.
        const std::vector<PathEntry> path(open.begin(), open.end() - 1);

        auto root = roots.find(decoded);
        if (root != roots.end()) {
            const uint32_t earlier = trie.find_conflict(root->second, path);
            if (earlier != kNone) {
                const Span first = occurrences[earlier];
                return std::unexpected(regexp_diag::group_names_duplicated(
                    {state.span(first.start, first.end),
                     state.span(name_span.start, name_span.end)}));
            }
        }
        const uint32_t occurrence = static_cast<uint32_t>(occurrences.size());
        occurrences.push_back(name_span);
        if (root == roots.end()) {
            root = roots.emplace(decoded, trie.new_root()).first;
            state.group_index.emplace(decoded, static_cast<uint32_t>(state.group_names.size()));
            state.group_names.push_back({written, std::move(decoded)});
        }
        trie.record(root->second, path, occurrence);
        i = close + 1;
    }
    state.capture_count = captures;
    return {};
}

}  // namespace korva::js_regexp_syntax
