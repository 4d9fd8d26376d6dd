// Sets of code points as sorted, disjoint, non-adjacent closed intervals.
#pragma once

#include <cstdint>
#include <vector>

namespace korva::regex_engine {

inline constexpr uint32_t kMaxCodePoint = 0x10FFFF;

struct CodePointRange {
    uint32_t first;
    uint32_t last;
    friend bool operator==(const CodePointRange&, const CodePointRange&) = default;
};

class CodePointSet {
  public:
    CodePointSet() = default;
    explicit CodePointSet(std::vector<CodePointRange> normalised)
        : ranges_(std::move(normalised)) {}

    // Adds [first, last], merging every interval that overlaps or touches it.
    void add_range(uint32_t first, uint32_t last) noexcept;
    // Union in place; the larger storage receives the smaller set.
    void add_set(CodePointSet&& other) noexcept;
    // The complement within [0, U+10FFFF].
    CodePointSet inverted() const noexcept;
    void intersect(const CodePointSet& other) noexcept;
    void subtract(const CodePointSet& other) noexcept;
    bool contains(uint32_t c) const;

    const std::vector<CodePointRange>& ranges() const { return ranges_; }
    bool empty() const { return ranges_.empty(); }
    friend bool operator==(const CodePointSet&, const CodePointSet&) = default;

  private:
    std::vector<CodePointRange> ranges_;
};

}  // namespace korva::regex_engine
