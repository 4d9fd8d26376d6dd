#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/css_selector/selector.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_selector {
namespace {

using css_parser::is_delim;
using css_parser::skip_whitespace;
using css_parser::value_at;

constexpr std::array<std::string_view, 24> kPlainPseudoClasses = {
    "link",         "visited",     "any-link",      "local-link",    "target",
    "target-within", "scope",      "host",          "root",          "empty",
    "first-child",  "last-child",  "only-child",    "first-of-type", "last-of-type",
    "only-of-type", "hover",       "active",        "focus",         "focus-visible",
    "focus-within", "checked",     "enabled",       "disabled"};

constexpr std::array<std::string_view, 4> kLegacyPseudoElements = {"before", "after", "first-line",
                                                                   "first-letter"};
constexpr std::array<std::string_view, 11> kPseudoElements = {
    "before",       "after",       "marker",      "backdrop",
    "selection",    "first-line",  "first-letter", "placeholder",
    "-webkit-slider-thumb", "-webkit-slider-runnable-track", "file-selector-button"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool has_ascii_upper(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The name's id, lower-cased first when `lower` asks; a name with nothing
// to lower is looked up as it is, without a copy.
StringId intern_name(StringTable& names, std::string_view text, bool lower) {
  return lower && has_ascii_upper(text) ? string_id::intern(names, html::ascii_lower(text))
                                        : string_id::intern(names, text);
}

// A run of decimal digits with an optional sign that uses up the whole
// text, clamped to the 32-bit range.
bool whole_integer(std::string_view text, int32_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t digits_start = i;
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{1} << 40;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (value < kLimit) value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (i == digits_start || i != text.size()) return false;
  if (negative) value = -value;
  value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
  out = static_cast<int32_t>(value);
  return true;
}

bool is_integer_token(const ComponentValue& v, int32_t kind) { return v.kind == kind && v.number_type == 0; }

// The integer that a number or dimension token of integer type was written
// with: the sign and digits at the start of its source text.
int32_t integer_of(const ComponentValue& v) {
  size_t end = 0;
  if (end < v.repr.size() && (v.repr[end] == '+' || v.repr[end] == '-')) ++end;
  while (end < v.repr.size() && v.repr[end] >= '0' && v.repr[end] <= '9') ++end;
  int32_t out = 0;
  whole_integer(std::string_view(v.repr).substr(0, end), out);
  return out;
}

bool has_sign(const ComponentValue& v) { return !v.repr.empty() && (v.repr[0] == '+' || v.repr[0] == '-'); }

// An+B as CSS Syntax reads it from tokens: white space may stand between
// the parts, but never between a sign and the number or "n" it belongs to.
class AnPlusB {
 public:
  explicit AnPlusB(std::span<const ComponentValue> values) : values_(values) {}

  bool read(int32_t& a, int32_t& b) {
    skip_whitespace(values_, p_);
    const ComponentValue& first = value_at(values_, p_);
    bool plus = false;
    const ComponentValue* head = &first;
    if (is_delim(first, '+') && value_at(values_, p_ + 1).kind == css_kind::kIdent) {
      plus = true;
      head = &value_at(values_, ++p_);
    }
    ++p_;
    const std::string word = html::ascii_lower(head->text);
    if (head->kind == css_kind::kIdent && !plus && (word == "even" || word == "odd")) {
      a = 2;
      b = word == "odd" ? 1 : 0;
      return at_end();
    }
    if (is_integer_token(*head, css_kind::kNumber)) {
      a = 0;
      b = integer_of(*head);
      return at_end();
    }
    std::string_view unit;
    if (is_integer_token(*head, css_kind::kDimension)) {
      a = integer_of(*head);
      unit = word;
    } else if (head->kind == css_kind::kIdent) {
      unit = word;
      a = 1;
      if (!plus && !unit.empty() && unit[0] == '-') {
        a = -1;
        unit.remove_prefix(1);
      }
    } else {
      return false;
    }
    if (unit == "n") return read_b(b);
    if (unit == "n-") {
      skip_whitespace(values_, p_);
      const ComponentValue& v = value_at(values_, p_++);
      if (!is_integer_token(v, css_kind::kNumber) || has_sign(v)) return false;
      b = -integer_of(v);
      return at_end();
    }
    // "n-3" as one name: the digits after the dash give b.
    if (unit.size() > 2 && unit.substr(0, 2) == "n-") return whole_integer(unit.substr(1), b) && at_end();
    return false;
  }

 private:
  // What follows "n": nothing, a signed integer, or a sign and an unsigned
  // integer.
  bool read_b(int32_t& b) {
    skip_whitespace(values_, p_);
    const ComponentValue& v = value_at(values_, p_);
    if (p_ >= values_.size()) {
      b = 0;
      return true;
    }
    ++p_;
    if (is_integer_token(v, css_kind::kNumber) && has_sign(v)) {
      b = integer_of(v);
      return at_end();
    }
    if (!is_delim(v, '+') && !is_delim(v, '-')) return false;
    skip_whitespace(values_, p_);
    const ComponentValue& n = value_at(values_, p_++);
    if (!is_integer_token(n, css_kind::kNumber) || has_sign(n)) return false;
    b = is_delim(v, '-') ? -integer_of(n) : integer_of(n);
    return at_end();
  }

  bool at_end() {
    skip_whitespace(values_, p_);
    return p_ >= values_.size();
  }

  std::span<const ComponentValue> values_;
  size_t p_ = 0;
};

struct InnerBox {
  std::string_view pseudo;
  std::string_view tag;
  Combinator combinator;
};
constexpr std::array<InnerBox, 3> kInnerBoxes = {{
    {"-webkit-slider-runnable-track", "vl-range-track", Combinator::Child},
    {"-webkit-slider-thumb", "vl-range-thumb", Combinator::Descendant},
    {"placeholder", "vl-placeholder", Combinator::Child},
}};

// Reads an attribute selector from the contents of a "[" block.
bool parse_attribute(StringTable& names, std::span<const ComponentValue> values,
                     SimpleSelector& out) {
  size_t p = 0;
  skip_whitespace(values, p);
  const size_t before_prefix = p;
  bool has_prefix = false;
  std::string ns = parse_namespace_prefix(values, p, has_prefix);
  std::string name;
  if (value_at(values, p).kind == css_kind::kIdent) {
    name = value_at(values, p).text;
    ++p;
  } else if (has_prefix && value_at(values, before_prefix).kind == css_kind::kIdent) {
    name = value_at(values, before_prefix).text;
    ns.clear();
    p = before_prefix + 1;
  } else {
    return false;
  }
  out = SimpleSelector();
  out.kind = SimpleSelectorKind::Attribute;
  out.namespace_ = string_id::intern(names, html::ascii_lower(ns));
  out.name = string_id::intern(names, html::ascii_lower(name));
  skip_whitespace(values, p);
  if (p >= values.size()) {
    out.op = AttributeOperator::Exists;
    return true;
  }
  const ComponentValue& first = values[p];
  if (is_delim(first, '=')) {
    out.op = AttributeOperator::Equals;
    ++p;
  } else if (is_delim(value_at(values, p + 1), '=')) {
    if (is_delim(first, '~')) {
      out.op = AttributeOperator::Includes;
    } else if (is_delim(first, '|')) {
      out.op = AttributeOperator::DashMatch;
    } else if (is_delim(first, '^')) {
      out.op = AttributeOperator::Prefix;
    } else if (is_delim(first, '$')) {
      out.op = AttributeOperator::Suffix;
    } else if (is_delim(first, '*')) {
      out.op = AttributeOperator::Contains;
    } else {
      return false;
    }
    p += 2;
  } else {
    return false;
  }
  skip_whitespace(values, p);
  const ComponentValue& v = value_at(values, p);
  if (v.kind != css_kind::kIdent && v.kind != css_kind::kString) return false;
  out.value = v.text;
  ++p;
  skip_whitespace(values, p);
  if (value_at(values, p).kind == css_kind::kIdent && value_at(values, p).text.size() == 1) {
    const char flag = value_at(values, p).text[0];
    if (flag == 'i' || flag == 'I') {
      out.case_insensitive = 1;
      out.value = html::ascii_lower(out.value);
    } else if (flag != 's' && flag != 'S') {
      return false;
    }
    ++p;
  }
  skip_whitespace(values, p);
  return p == values.size();
}

// A pseudo-element at `p` (a ":"), consuming two or three values.
bool parse_pseudo_element(StringTable& names, std::span<const ComponentValue> values, size_t& p,
                          SimpleSelector& out) {
  if (!is_delim(value_at(values, p), ':')) return false;
  bool ok = false;
  size_t consumed = 0;
  std::string name;
  if (value_at(values, p + 1).kind == css_kind::kIdent) {
    name = html::ascii_lower(value_at(values, p + 1).text);
    ok = contains(kLegacyPseudoElements, name);
    consumed = 2;
  } else if (is_delim(value_at(values, p + 1), ':') && value_at(values, p + 2).kind == css_kind::kIdent) {
    name = html::ascii_lower(value_at(values, p + 2).text);
    ok = contains(kPseudoElements, name);
    consumed = 3;
  }
  if (!ok) return false;
  out = SimpleSelector();
  out.kind = SimpleSelectorKind::PseudoElement;
  out.name = string_id::intern(names, name);
  p += consumed;
  return true;
}

}  // namespace

std::string parse_namespace_prefix(std::span<const ComponentValue> values, size_t& position,
                                   bool& found) {
  found = false;
  const ComponentValue& v = value_at(values, position);
  if (v.kind == css_kind::kIdent && is_delim(value_at(values, position + 1), '|')) {
    found = true;
    position += 2;
    return v.text;
  }
  if (is_delim(v, '*') && is_delim(value_at(values, position + 1), '|')) {
    found = true;
    position += 2;
    return "*";
  }
  if (is_delim(v, '|')) {
    found = true;
    position += 1;
    return {};
  }
  return {};
}

SimpleSelector parse_nth(StringTable& names, const ComponentValue& function, bool allow_of,
                         uint8_t case_mode, Counters& counters) {
  const std::vector<ComponentValue>& args = function.children;
  size_t formula_end = args.size();
  SimpleSelector record = SimpleSelector::pseudo_class(string_id::intern(names, html::ascii_lower(function.text)));
  if (allow_of) {
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i].kind == css_kind::kIdent && html::ascii_lower(args[i].text) == "of") {
        formula_end = i;
        std::vector<ComponentValue> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        record.arguments = std::make_shared<const SelectorList>(
            parse_selector_list(names, rest, kForgiving | kNoPseudoElements, case_mode, counters));
        break;
      }
    }
  }
  const std::span<const ComponentValue> formula(args.data(), formula_end);
  if (!AnPlusB(formula).read(record.a, record.b)) return SimpleSelector::nothing();
  return record;
}

SimpleSelector parse_pseudo_class(StringTable& names, std::span<const ComponentValue> values,
                                  size_t& position, uint8_t case_mode, Counters& counters) {
  if (!is_delim(value_at(values, position), ':')) return SimpleSelector::nothing();
  const ComponentValue& next = value_at(values, position + 1);
  if (next.kind == css_kind::kIdent) {
    const std::string name = html::ascii_lower(next.text);
    if (!contains(kPlainPseudoClasses, name)) return SimpleSelector::nothing();
    position += 2;
    return SimpleSelector::pseudo_class(string_id::intern(names, name));
  }
  if (next.kind != css_kind::kFunction) return SimpleSelector::nothing();
  const std::string name = html::ascii_lower(next.text);
  SimpleSelector record;
  if (name == "is" || name == "where" || name == "not") {
    const uint32_t flags = name == "not" ? kNoPseudoElements : (kForgiving | kNoPseudoElements);
    SelectorList list = parse_selector_list(names, next.children, flags, case_mode, counters);
    if (name == "not" && list.empty()) return SimpleSelector::nothing();
    record = SimpleSelector::pseudo_class(string_id::intern(names, name));
    record.arguments = std::make_shared<const SelectorList>(std::move(list));
  } else if (name == "lang") {
    record = SimpleSelector::pseudo_class(string_id::intern(names, name));
    record.value = css_parser::serialize_component_values(next.children, -1, false);
  } else if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
             name == "nth-last-of-type") {
    const bool allow_of = name == "nth-child" || name == "nth-last-child";
    record = parse_nth(names, next, allow_of, case_mode, counters);
    if (!record.recognised()) return record;
  } else {
    return SimpleSelector::nothing();
  }
  position += 2;
  return record;
}

namespace {

// Reads a compound into `compound` (a new record); false when there is none.
bool parse_compound_into(StringTable& names, std::span<const ComponentValue> values, size_t& position,
                         uint8_t case_mode, Counters& counters, Selector& compound) {
  size_t p = position;
  bool has_prefix = false;
  const std::string ns = parse_namespace_prefix(values, p, has_prefix);
  // No prefix, or an empty one, is the empty name: no lookup for it.
  compound.namespace_ = ns.empty() ? names::kEmpty : string_id::intern(names, html::ascii_lower(ns));
  compound.tag = names::kEmpty;
  const ComponentValue& type = value_at(values, p);
  if (is_delim(type, '*')) {
    compound.tag = names::kUniversal;
    ++p;
  } else if (type.kind == css_kind::kIdent) {
    compound.tag = intern_name(names, type.text, true);
    ++p;
  }
  for (;;) {
    const ComponentValue& v = value_at(values, p);
    if (v.kind == css_kind::kBracketBlock) {
      SimpleSelector attribute;
      if (!parse_attribute(names, v.children, attribute)) return false;
      compound.simple_selectors.push_back(std::move(attribute));
      ++p;
    } else if (v.kind == css_kind::kHash && v.hash_is_id != 0) {
      SimpleSelector id;
      id.kind = SimpleSelectorKind::Id;
      id.name = intern_name(names, v.text, case_mode == 1);
      compound.simple_selectors.push_back(std::move(id));
      ++p;
    } else if (is_delim(v, '.') && value_at(values, p + 1).kind == css_kind::kIdent) {
      SimpleSelector cls;
      cls.kind = SimpleSelectorKind::Class;
      cls.name = intern_name(names, value_at(values, p + 1).text, case_mode == 1);
      compound.simple_selectors.push_back(std::move(cls));
      p += 2;
    } else if (is_delim(v, ':')) {
      SimpleSelector pseudo = parse_pseudo_class(names, values, p, case_mode, counters);
      if (pseudo.recognised()) {
        compound.simple_selectors.push_back(std::move(pseudo));
      } else if (parse_pseudo_element(names, values, p, pseudo)) {
        compound.simple_selectors.push_back(std::move(pseudo));
      } else {
        break;
      }
    } else {
      break;
    }
  }
  if (compound.tag == names::kEmpty) {
    if (compound.simple_selectors.empty()) return false;
    compound.tag = names::kUniversal;
  }
  // A sheet keeps its compounds: no room beyond the simple selectors found.
  compound.simple_selectors.shrink_to_fit();
  position = p;
  return true;
}

// The compounds of the complex selectors being read, left to right; each
// call uses the entries above those of the calls it is nested in.
thread_local std::vector<Selector> pending_compounds;

// Gives the compounds a call added back when the call ends.
struct PendingCompounds {
  explicit PendingCompounds(size_t base) : base(base) {}
  ~PendingCompounds() { pending_compounds.resize(base); }
  size_t count() const { return pending_compounds.size() - base; }
  Selector& at(size_t i) { return pending_compounds[base + i]; }
  size_t base;
};

// A compound whose pseudo-element stands for an inner box is split: the
// simple selectors after the pseudo-element go to a compound for the inner
// box, on the right.
void rewrite_inner_box(StringTable& names) {
  Selector& last = pending_compounds.back();
  auto& simple = last.simple_selectors;
  size_t index = 0;
  while (index < simple.size() && simple[index].kind != SimpleSelectorKind::PseudoElement) ++index;
  if (index == simple.size()) return;
  const std::string name = html::ascii_lower(*string_id::resolve(names, simple[index].name));
  for (const InnerBox& box : kInnerBoxes) {
    if (box.pseudo != name) continue;
    Selector inner;
    inner.tag = string_id::intern(names, box.tag);
    inner.simple_selectors = copy_simple_selectors(std::span<const SimpleSelector>(simple).subspan(index + 1));
    truncate_simple_selectors(last, index);
    if (last.tag == names::kEmpty) last.tag = names::kUniversal;
    inner.combinator = box.combinator;
    pending_compounds.push_back(std::move(inner));
    return;
  }
}

// Moves the compounds into `block` (a sequence of n records), the rightmost
// first, each linked to the next; the handle shares the block's ownership.
template <typename Block>
SharedSelector fill_block(std::shared_ptr<Block> block, PendingCompounds& pending) {
  Block& compounds = *block;
  const size_t n = pending.count();
  for (size_t i = 0; i < n; ++i) {
    compounds[i] = std::move(pending.at(n - 1 - i));
    if (i + 1 < n) compounds[i].left.point_within_block(&compounds[i + 1]);
  }
  return SharedSelector(std::move(block), &compounds[0]);
}

// One allocation for the compounds of a complex selector of up to four
// compounds (an array with its count beside it would take one compound's
// room more), two for longer ones.
SharedSelector make_block(PendingCompounds& pending) {
  switch (pending.count()) {
    case 1:
      return std::make_shared<Selector>(std::move(pending.at(0)));
    case 2:
      return fill_block(std::make_shared<std::array<Selector, 2>>(), pending);
    case 3:
      return fill_block(std::make_shared<std::array<Selector, 3>>(), pending);
    case 4:
      return fill_block(std::make_shared<std::array<Selector, 4>>(), pending);
    default:
      return fill_block(std::make_shared<std::vector<Selector>>(pending.count()), pending);
  }
}

}  // namespace

SharedSelector parse_compound(StringTable& names, std::span<const ComponentValue> values,
                              size_t& position, uint8_t case_mode, Counters& counters) {
  auto compound = std::make_shared<Selector>();
  if (!parse_compound_into(names, values, position, case_mode, counters, *compound)) return nullptr;
  return compound;
}

SharedSelector parse_complex(StringTable& names, std::span<const ComponentValue> values,
                             uint8_t case_mode, Counters& counters) {
  PendingCompounds pending(pending_compounds.size());
  size_t p = 0;
  skip_whitespace(values, p);
  {
    // Nested selector lists in the compound use the entries above.
    Selector first;
    if (!parse_compound_into(names, values, p, case_mode, counters, first)) return nullptr;
    pending_compounds.push_back(std::move(first));
  }
  if (++counters.running > kMaxCompounds) return nullptr;
  for (;;) {
    const size_t before = p;
    skip_whitespace(values, p);
    const bool had_whitespace = p != before;
    Combinator combinator = Combinator::Descendant;
    const ComponentValue& v = value_at(values, p);
    if (is_delim(v, '>') || is_delim(v, '+') || is_delim(v, '~')) {
      combinator = is_delim(v, '>')   ? Combinator::Child
                   : is_delim(v, '+') ? Combinator::NextSibling
                                      : Combinator::SubsequentSibling;
      ++p;
      skip_whitespace(values, p);
      if (p >= values.size()) return nullptr;
    } else if (p >= values.size()) {
      break;
    } else if (!had_whitespace) {
      return nullptr;
    }
    if (pending_compounds.back().has_pseudo_element()) return nullptr;
    Selector next;
    if (!parse_compound_into(names, values, p, case_mode, counters, next)) return nullptr;
    if (++counters.running > kMaxCompounds) return nullptr;
    next.combinator = combinator;
    pending_compounds.push_back(std::move(next));
  }
  rewrite_inner_box(names);
  return make_block(pending);
}

SelectorList parse_selector_list(StringTable& names, const std::vector<ComponentValue>& values,
                                 uint32_t flags, uint8_t case_mode, Counters& counters) {
  SelectorList out;
  // Each top-level comma ends one complex selector; the parts are read in
  // place.
  const std::span<const ComponentValue> all(values);
  size_t begin = 0;
  for (size_t end = 0; end <= all.size(); ++end) {
    if (end < all.size() && all[end].kind != css_kind::kComma) continue;
    const std::span<const ComponentValue> part = all.subspan(begin, end - begin);
    begin = end + 1;
    if (counters.depth == 0) counters.running = 0;
    ++counters.depth;
    SharedSelector selector = parse_complex(names, part, case_mode, counters);
    --counters.depth;
    if (selector && (flags & kNoPseudoElements) != 0) {
      for (const Selector* s = selector.get(); s != nullptr; s = s->left.get()) {
        if (s->has_pseudo_element()) {
          selector = nullptr;
          break;
        }
      }
    }
    if (!selector) {
      if ((flags & kForgiving) != 0) continue;
      return {};
    }
    out.push_back(std::move(selector));
  }
  return out;
}

SelectorList parse(StringTable& names, std::string_view text, uint8_t case_mode) {
  Counters counters;
  return parse_selector_list(names, css_parser::parse_component_values(text, css_parser::kGroup), 0,
                             case_mode, counters);
}

}  // namespace vireolay::css_selector
