#include "vireolay/css_selector/selector.h"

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
  if (this != &other) *this = SimpleSelector(other);
  return *this;
}

const std::string& SimpleSelector::value() const { return extra_ ? extra_->value : empty_value(); }

void SimpleSelector::set_value(std::string value) {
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

SimpleSelector SimpleSelector::nothing() { return SimpleSelector(); }

SelectorLink::SelectorLink(const SelectorLink& other)
    : target_(other.in_block() ? std::make_shared<Selector>(*other.target_) : other.target_) {}

SelectorLink::SelectorLink(SelectorLink&& other) noexcept
    : target_(other.in_block() ? std::make_shared<Selector>(*other.target_) : std::move(other.target_)) {
  other.target_ = nullptr;
}

SelectorLink& SelectorLink::operator=(const SelectorLink& other) {
  if (this != &other) target_ = SelectorLink(other).target_;
  return *this;
}

SelectorLink& SelectorLink::operator=(SelectorLink&& other) noexcept {
  if (this != &other) target_ = SelectorLink(std::move(other)).target_;
  return *this;
}

void SelectorLink::point_within_block(Selector* neighbour) { target_ = SharedSelector(SharedSelector(), neighbour); }

bool Selector::has_pseudo_element() const {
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
  if (index < compound.simple_selectors.size()) {
    compound.simple_selectors.erase(compound.simple_selectors.begin() +
                                        static_cast<std::ptrdiff_t>(index),
                                    compound.simple_selectors.end());
  }
}

void compute_specificity(Selector& selector) {
  Specificity s;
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
    if (selector.left.use_count() > 1) selector.left = std::make_shared<Selector>(*selector.left);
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
