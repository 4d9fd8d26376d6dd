/*
 * Stores parsed selectors compactly and computes their specificity. A compound keeps its simple
 * selectors in one heap block and reaches the compound on its left through a tagged pointer, which
 * either points at a neighbour in the same block or owns a boxed shared handle. Copying a compound
 * follows those links, duplicating what sits in a block and sharing what a box holds. Specificity
 * is summed along the same chain, starting from the rightmost compound.
 */
#include "vireolay/css_selector/selector.h"

#include <new>

#include "vireolay/base/invariant.h"

namespace vireolay {
namespace {
const std::string& empty_value() {
    static const std::string empty;
    return empty;
}
const SelectorList& empty_arguments() {
    static const SelectorList empty;
    return empty;
}
}  // namespace

SimpleSelector::SimpleSelector(const SimpleSelector& other)
    : namespace_(other.namespace_),
      name(other.name),
      a(other.a),
      b(other.b),
      case_insensitive(other.case_insensitive),
      kind(other.kind),
      op(other.op),
      extra_(other.extra_ ? std::make_unique<Extra>(*other.extra_) : nullptr) {}

SimpleSelector& SimpleSelector::operator=(const SimpleSelector& other) {
    // The temporary finishes the copy before this record changes; being an rvalue, it selects the
    // defaulted move assignment, so there is no recursion.
    if (this != &other) *this = SimpleSelector(other);
    return *this;
}

const std::string& SimpleSelector::value() const {
    return extra_ ? extra_->value : empty_value();
}

void SimpleSelector::set_value(std::string value) {
    // Clearing a text that was never set allocates nothing; an existing record stays, since it may
    // hold arguments.
    if (value.empty() && !extra_) return;
    extra().value = std::move(value);
}

const SelectorList& SimpleSelector::arguments() const {
    return extra_ && extra_->arguments ? *extra_->arguments : empty_arguments();
}

void SimpleSelector::set_arguments(std::shared_ptr<const SelectorList> arguments) {
    if (!arguments && !extra_) return;
    extra().arguments = std::move(arguments);
}

SimpleSelector::Extra& SimpleSelector::extra() {
    if (!extra_) extra_ = std::make_unique<Extra>();
    return *extra_;
}

SimpleSelector SimpleSelector::pseudo_class(StringId name) {
    SimpleSelector s;
    s.kind = SimpleSelectorKind::PseudoClass;
    s.name = name;
    return s;
}

SimpleSelector SimpleSelector::nothing() {
    return SimpleSelector();
}

SimpleSelectorList::Block* SimpleSelectorList::allocate(size_t count) {
    if (count > UINT32_MAX)
        invariant_failed("SimpleSelectorList: a compound's simple selectors fit a 32-bit count");
    // One allocation holds the count and raw room for the entries: on 64-bit targets, 3 entries of
    // 32 bytes after the 8-byte header take 104 bytes. Callers construct each entry and raise the
    // count themselves.
    void* memory = ::operator new(sizeof(Block) + count * sizeof(SimpleSelector));
    return new (memory) Block;
}

SimpleSelectorList& SimpleSelectorList::operator=(const SimpleSelectorList& other) {
    if (this != &other) assign(other);
    return *this;
}

SimpleSelectorList& SimpleSelectorList::operator=(SimpleSelectorList&& other) noexcept {
    if (this != &other) {
        clear();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

SimpleSelectorList& SimpleSelectorList::operator=(std::vector<SimpleSelector>&& run) {
    assign_moved(run);
    return *this;
}

const SimpleSelector& SimpleSelectorList::at(size_t i) const {
    if (i >= size()) invariant_failed("SimpleSelectorList::at: an index below the count");
    return data()[i];
}

void SimpleSelectorList::assign(std::span<const SimpleSelector> run) {
    // `run` may be this list's own entries: the copies are made first.
    Block* block = nullptr;
    if (!run.empty()) {
        block = allocate(run.size());
        for (const SimpleSelector& s : run) {
            new (block->first() + block->count) SimpleSelector(s);
            ++block->count;
        }
    }
    clear();
    block_ = block;
}

void SimpleSelectorList::assign_moved(std::span<SimpleSelector> run) {
    // The current entries go first, so unlike in assign, `run` must not view this list's own
    // entries.
    clear();
    if (run.empty()) return;
    Block* block = allocate(run.size());
    for (SimpleSelector& s : run) {
        new (block->first() + block->count) SimpleSelector(std::move(s));
        ++block->count;
    }
    block_ = block;
}

void SimpleSelectorList::truncate(size_t count) {
    // Works from the back, lowering the count before each destructor: truncate(2) on 5 entries
    // destroys indexes 4, 3 and 2. A larger count changes nothing, and the block itself stays
    // allocated.
    while (block_ != nullptr && block_->count > count) {
        --block_->count;
        block_->first()[block_->count].~SimpleSelector();
    }
}

void SimpleSelectorList::clear() {
    if (block_ == nullptr) return;
    truncate(0);
    block_->~Block();
    ::operator delete(block_);
    block_ = nullptr;
}

namespace css_selector {
namespace {
void (*style_rule_release)(StyleRuleHeader*) noexcept = nullptr;
}  // namespace

void set_style_rule_release(void (*release)(StyleRuleHeader*) noexcept) {
    style_rule_release = release;
}

void release_style_rule(StyleRuleHeader* rule) noexcept {
    // Reached from StyleRuleRef's destructor when the count drops from 1 to 0.
    if (style_rule_release == nullptr)
        invariant_failed("css_selector: rules are freed by the module that made them");
    style_rule_release(rule);
}
}  // namespace css_selector

SelectorLink::SelectorLink(SharedSelector owner) {
    hold(std::move(owner));
}

SelectorLink::SelectorLink(const SelectorLink& other) {
    if (other.in_block()) {
        // Copying the Selector copies its own left link through this constructor, so in-block
        // compounds further left are duplicated in turn.
        hold(std::make_shared<Selector>(*other.get()));
    } else if (const Box* b = other.box()) {
        hold(b->owner);
    }
}

SelectorLink::SelectorLink(SelectorLink&& other) noexcept {
    if (other.in_block()) {
        // The block still owns the compound, so even a move has to copy it; a boxed handle just
        // changes hands.
        hold(std::make_shared<Selector>(*other.get()));
        other.bits_ = 0;
    } else {
        bits_ = other.bits_;
        other.bits_ = 0;
    }
}

SelectorLink& SelectorLink::operator=(const SelectorLink& other) {
    if (this != &other) {
        // The old target is released only when `copy` goes out of scope, so assigning from a link
        // inside that target works.
        SelectorLink copy(other);
        std::swap(bits_, copy.bits_);
    }
    return *this;
}

SelectorLink& SelectorLink::operator=(SelectorLink&& other) noexcept {
    if (this != &other) {
        SelectorLink taken(std::move(other));
        std::swap(bits_, taken.bits_);
    }
    return *this;
}

void SelectorLink::hold(SharedSelector owner) {
    reset();
    if (owner == nullptr) return;
    // Box addresses are even, which frees the low bit as a mark: a box at 0x1000 is stored as
    // 0x1001. Null owners return above, so nonzero bits mean a compound is present.
    bits_ = reinterpret_cast<uintptr_t>(new Box{std::move(owner)}) | kBoxBit;
}

void SelectorLink::reset() {
    delete box();
    bits_ = 0;
}

void SelectorLink::point_within_block(Selector* neighbour) {
    static_assert(alignof(Selector) > kBoxBit);
    reset();
    bits_ = reinterpret_cast<uintptr_t>(neighbour);
}

Selector* SelectorLink::get() const {
    if (const Box* b = box()) return b->owner.get();
    return reinterpret_cast<Selector*>(bits_);
}

long SelectorLink::use_count() const {
    if (in_block()) return 1;
    const Box* b = box();
    return b != nullptr ? b->owner.use_count() : 0;
}

bool Selector::has_pseudo_element() const {
    // Looks at this compound only, not at those on its left.
    for (const SimpleSelector& s : simple_selectors) {
        if (s.kind == SimpleSelectorKind::PseudoElement) return true;
    }
    return false;
}

namespace css_selector {

std::vector<SimpleSelector> copy_simple_selectors(std::span<const SimpleSelector> run) {
    return std::vector<SimpleSelector>(run.begin(), run.end());
}

void truncate_simple_selectors(Selector& compound, size_t index) {
    compound.simple_selectors.truncate(index);
}

void compute_specificity(Selector& selector) {
    Specificity s;
    // For ul > li.a, the compound li.a gives types 1 and others 1; adding ul's types 1 ends at
    // types 2, others 1.
    if (selector.tag != names::kUniversal) s.types = 1;
    for (const SimpleSelector& simple : selector.simple_selectors) {
        if (simple.kind == SimpleSelectorKind::Id) {
            ++s.ids;
        } else if (simple.kind == SimpleSelectorKind::PseudoClass && simple.name == names::kWhere) {
            // :where() adds nothing.
        } else {
            ++s.others;
        }
    }
    if (selector.left) {
        // The recursion overwrites the left compound's specificity, so one with other holders is
        // replaced by a private copy. That copy still shares any boxed compound further left,
        // which the next call detaches the same way. In-block links report 1 and are updated in
        // place.
        if (selector.left.use_count() > 1)
            selector.left = std::make_shared<Selector>(*selector.left);
        compute_specificity(*selector.left);
        const Specificity& l = selector.left->specificity;
        s.a += l.a;
        s.ids += l.ids;
        s.others += l.others;
        s.types += l.types;
    }
    selector.specificity = s;
}

}  // namespace css_selector
}  // namespace vireolay
