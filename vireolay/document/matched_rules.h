#pragma once

// An element's matched rules, held as a list that elements with the same
// matches share: a page of many alike boxes (each matching the same few
// dozen user-agent rules) holds the list once, not once per box.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vireolay/css_selector/selector.h"

namespace vireolay {

// A rule whose selector matched the element when it was applied, and
// whether its declarations went into the element (or its generated box).
struct MatchedRule {
    SharedSelector rule;
    uint8_t applied = 0;
    friend bool operator==(const MatchedRule&, const MatchedRule&) = default;
};

// The matched rules of one element, in application order. The list may be
// shared with other elements (and with the document's MatchedRuleLists):
// a shared list is never changed in place, a change copies it first.
class MatchedRuleList {
  public:
    size_t size() const { return rules_ ? rules_->size() : 0; }
    bool empty() const { return size() == 0; }
    const MatchedRule* begin() const { return rules_ ? rules_->data() : nullptr; }
    const MatchedRule* end() const { return begin() + size(); }
    const MatchedRule& operator[](size_t i) const { return (*rules_)[i]; }
    const MatchedRule& back() const { return rules_->back(); }

    void push_back(MatchedRule rule) { own().push_back(std::move(rule)); }
    // Copies a shared list only when the flag changes.
    void set_applied(size_t i, uint8_t applied);
    void clear() { rules_.reset(); }
    // Whether both hold the very same list, not merely equal ones.
    bool same_list(const MatchedRuleList& other) const { return rules_ == other.rules_; }

  private:
    friend class MatchedRuleLists;
    using Rules = std::vector<MatchedRule>;
    // The list, made for this element alone when it was shared (or absent).
    Rules& own();
    std::shared_ptr<Rules> rules_;
};

// The distinct lists of a document's elements, by a hash of their rules and
// flags: `share` gives an element an equal list already held, so that alike
// elements hold one, or keeps the element's own (trimmed to its size) for
// the next alike element. Lists no element holds any more are dropped as
// the set grows.
class MatchedRuleLists {
  public:
    void share(MatchedRuleList& list);
    // Drops the lists no element holds, and the rules only they held (a
    // structural update does, before it styles what it rebuilt).
    void drop_unheld();
    // Lists held, and the bytes they take (records, room and entries).
    size_t size() const { return lists_.size(); }
    uint64_t bytes() const;

  private:
    std::unordered_multimap<uint64_t, std::shared_ptr<MatchedRuleList::Rules>> lists_;
    size_t kept_after_drop_ = 0;
};

}  // namespace vireolay
