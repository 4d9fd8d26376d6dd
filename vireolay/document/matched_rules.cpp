#include "vireolay/document/matched_rules.h"

#include <algorithm>
#include <utility>

namespace vireolay {
namespace {

uint64_t hash_of(const std::vector<MatchedRule>& rules) {
    uint64_t h = 0x243f6a8885a308d3u;
    for (const MatchedRule& m : rules) {
        h ^= (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m.rule.get())) << 1) | m.applied;
        h *= 0x9e3779b97f4a7c15u;
        h ^= h >> 29;
    }
    return h;
}

// The list of the last element that took an equal list instead, emptied,
// for the next element's own: alike elements build their lists one after
// another, and all but the first give theirs up at once.
thread_local std::shared_ptr<std::vector<MatchedRule>> t_spare;

std::shared_ptr<std::vector<MatchedRule>> fresh_list() {
    if (t_spare) return std::move(t_spare);
    return std::make_shared<std::vector<MatchedRule>>();
}

}  // namespace

MatchedRuleList::Rules& MatchedRuleList::own() {
    if (!rules_) {
        rules_ = fresh_list();
    } else if (rules_.use_count() > 1) {
        std::shared_ptr<Rules> copy = fresh_list();
        copy->reserve(rules_->size() + rules_->size() / 2 + 4);
        copy->assign(rules_->begin(), rules_->end());
        rules_ = std::move(copy);
    }
    return *rules_;
}

void MatchedRuleList::set_applied(size_t i, uint8_t applied) {
    if ((*rules_)[i].applied == applied) return;
    own()[i].applied = applied;
}

void MatchedRuleLists::share(MatchedRuleList& list) {
    if (list.empty()) {
        list.clear();
        return;
    }
    // A list held elsewhere too is one this set gave out, unchanged since
    // (a change copies it first), or one an element was copied with: it
    // stays as it is.
    if (list.rules_.use_count() > 1) return;
    const uint64_t key = hash_of(*list.rules_);
    const auto [first, last] = lists_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (*it->second == *list.rules_) {
            list.rules_->clear();
            t_spare = std::exchange(list.rules_, it->second);
            return;
        }
    }
    if (lists_.size() >= std::max<size_t>(64, 2 * kept_after_drop_)) drop_unheld();
    // Trimmed while no one else holds it: from now on it is shared.
    list.rules_->shrink_to_fit();
    lists_.emplace(key, list.rules_);
}

void MatchedRuleLists::drop_unheld() {
    std::erase_if(lists_, [](const auto& entry) { return entry.second.use_count() == 1; });
    kept_after_drop_ = lists_.size();
}

uint64_t MatchedRuleLists::bytes() const {
    // A list's record with its shared count, its room, and its entry here.
    constexpr uint64_t kPerList =
        sizeof(MatchedRuleList::Rules) + 2 * sizeof(void*) + 4 * sizeof(void*) + sizeof(uint64_t);
    uint64_t total = lists_.bucket_count() * sizeof(void*);
    for (const auto& [key, rules] : lists_)
        total += kPerList + rules->capacity() * sizeof(MatchedRule);
    return total;
}

}  // namespace vireolay
