#pragma once
// The units of a pattern or flags text and the state that the checker's
// parsing functions share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korva/js_regexp_syntax/pattern.h"
#include "korva/js_span/span.h"

namespace korva {
class Arena;
}

namespace korva::js_regexp_syntax {

// One unit: a code point, or (without Unicode mode) one surrogate half of a
// code point above U+FFFF; both halves carry the span of the whole sequence.
struct PatternUnit {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t value = 0;
};

constexpr uint32_t kNoUnit = 0xFFFFFFFF;

class PatternReader {
  public:
    struct Mark {
        uint32_t index;
        uint32_t offset;
    };

    // Decodes `text` as WTF-8: UTF-8 where a lone surrogate is encoded as
    // a code point would be; a byte that does not start a well-formed
    // sequence becomes one U+FFFD unit of one byte.
    PatternReader(std::string_view text, bool unicode_mode);

    bool at_end() const { return index_ >= units_.size(); }
    // The value of the unit `ahead` places after the next one, or kNoUnit.
    uint32_t peek(uint32_t ahead = 0) const {
        size_t i = static_cast<size_t>(index_) + ahead;
        return i < units_.size() ? units_[i].value : kNoUnit;
    }
    bool peek_is(char c, uint32_t ahead = 0) const {
        return peek(ahead) == static_cast<unsigned char>(c);
    }
    const PatternUnit& next_unit() const { return units_[index_]; }
    // Consumes one unit (at the end: nothing).
    void advance() {
        if (at_end()) return;
        offset_ = units_[index_].end;
        ++index_;
    }
    // Consumes the next unit if it is `c`.
    bool eat(char c) {
        if (!peek_is(c)) return false;
        advance();
        return true;
    }

    Mark mark() const { return {index_, offset_}; }
    void restore(Mark m) {
        index_ = m.index;
        offset_ = m.offset;
    }

    // The end of the last consumed unit (0 before any).
    uint32_t offset() const { return offset_; }
    // The start of the next unit, or the text's length at the end.
    uint32_t next_start() const {
        return at_end() ? static_cast<uint32_t>(text_.size()) : units_[index_].start;
    }
    std::string_view text() const { return text_; }
    // The text between two byte offsets that lie on unit boundaries.
    std::string_view slice(uint32_t start, uint32_t end) const;
    const std::vector<PatternUnit>& units() const { return units_; }

  private:
    std::string_view text_;
    std::vector<PatternUnit> units_;
    uint32_t index_ = 0;
    uint32_t offset_ = 0;
};

// A group name of the pattern: as written, and decoded (escapes replaced by
// their characters), which is what names are compared by.
struct GroupName {
    std::string_view written;
    std::string decoded;
};

// The stops of the span arithmetic below.
[[noreturn, gnu::cold]] void reversed_span();
[[noreturn, gnu::cold]] void span_offset_overflow();

// Adds an offset to a span offset; an overflow of u32 stops the program.
inline uint32_t checked_offset(uint32_t base, uint32_t offset) {
    uint32_t sum;
    if (__builtin_add_overflow(base, offset, &sum)) span_offset_overflow();
    return sum;
}

struct PatternParserState {
    explicit PatternParserState(PatternReader r) : reader(std::move(r)) {}

    PatternReader reader;
    Arena* arena = nullptr;
    uint32_t span_offset = 0;
    // Distinct names in the order of their first appearance, and the index of
    // each decoded name in that list.
    std::vector<GroupName> group_names;
    std::unordered_map<std::string, uint32_t> group_index;
    uint32_t capture_count = 0;
    bool unicode_mode = false;
    bool unicode_sets_mode = false;
    bool named_capture_groups = false;
    // Groups, lookarounds and nested classes open right now.
    uint32_t depth = 0;
    PatternPoll poll;
    uint32_t until_poll = kNodesPerPoll;

    // Counts one node of the tree; every kNodesPerPoll asks the poll.
    // True: the check must stop.
    bool count_node() {
        if (--until_poll != 0) return false;
        until_poll = kNodesPerPoll;
        return poll.stop && poll.stop(poll.data, 0);
    }

    // An absolute span from offsets inside the pattern text.
    Span span(uint32_t start, uint32_t end) const {
        if (start > end) reversed_span();
        return Span{checked_offset(span_offset, start), checked_offset(span_offset, end)};
    }
    // The index of a name (compared decoded) in `group_names`.
    std::optional<size_t> find_group(std::string_view decoded) const;
};

// The decoded form of a group name as written: \uXXXX (with a following
// \uXXXX trail surrogate joined) and \u{X...} are replaced by their
// characters in UTF-8; every other byte is kept.
std::string decode_group_name(std::string_view written);

}  // namespace korva::js_regexp_syntax
