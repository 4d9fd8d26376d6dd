/*
 * Builds selector lists from grouped token records. Each list is cut at its commas; complex()
 * reads one part as compounds joined by combinators, compound() reads the tag and simple
 * selectors, and pseudo_class() goes back to list() for nested selectors. Unfinished compounds and
 * simple selectors sit on two thread-local stacks, where each call works above the base it noted
 * and cuts back to it on leaving. Failure is passed up as false, a null selector or an
 * unrecognised simple selector, and the list's flags decide whether one bad part discards the
 * whole list.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/token_rules.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/css_selector/selector.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_selector {
namespace {

using css_tokenizer::Token;
using css_tokenizer::TokenText;

// Pseudo-classes accepted without arguments. The name is lower-cased before the search, so entries
// must be in lower case.
constexpr std::array<std::string_view, 24> kPlainPseudoClasses = {
    "link",       "visited",       "any-link",     "local-link",   "target",      "target-within",
    "scope",      "host",          "root",         "empty",        "first-child", "last-child",
    "only-child", "first-of-type", "last-of-type", "only-of-type", "hover",       "active",
    "focus",      "focus-visible", "focus-within", "checked",      "enabled",     "disabled"};

// The pseudo-elements that may also be written with a single colon.
constexpr std::array<std::string_view, 4> kLegacyPseudoElements = {"before", "after", "first-line",
                                                                   "first-letter"};
// Names accepted after two colons. The four single-colon names are repeated because "::before" is
// looked up in this list alone.
constexpr std::array<std::string_view, 11> kPseudoElements = {"before",
                                                              "after",
                                                              "marker",
                                                              "backdrop",
                                                              "selection",
                                                              "first-line",
                                                              "first-letter",
                                                              "placeholder",
                                                              "-webkit-slider-thumb",
                                                              "-webkit-slider-runnable-track",
                                                              "file-selector-button"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool has_ascii_upper(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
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
        // Once the value reaches 2^40 further digits are read but not added, so it stays below
        // about 1.1e13 and cannot overflow 64 bits, yet is still large enough to clamp to the
        // 32-bit limit.
        if (value < kLimit) value = value * 10 + (text[i] - '0');
        ++i;
    }
    // At least one digit and nothing after the digits: "+" and "3x" fail, and `out` keeps its old
    // value.
    if (i == digits_start || i != text.size()) return false;
    // The sign is applied before clamping, so -2147483648 can be reached.
    if (negative) value = -value;
    value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
    out = static_cast<int32_t>(value);
    return true;
}

// The record read past the end of a list: of kind 0, which no token has.
constexpr Token kNoToken{};

// One level of grouped records: positions step over a function's or a
// block's contents to the record after it.
struct Level {
    std::span<const Token> records;

    size_t size() const { return records.size(); }
    // Reading past the end gives a record of kind 0 that matches no test, which lets the parser
    // look ahead without checking bounds each time.
    const Token& at(size_t i) const { return i < records.size() ? records[i] : kNoToken; }
    // Past the end the position still grows by one, so a chain of next() calls stays past the end
    // and `p >= size()` holds.
    size_t next(size_t i) const { return i < records.size() ? i + records[i].span : i + 1; }
    void skip_whitespace(size_t& p) const {
        while (p < records.size() && records[p].kind == css_kind::kWhitespace) p += records[p].span;
    }
    // The contents of the function or block at `i`.
    std::span<const Token> contents(size_t i) const {
        // `i` must be the index of a function or block within the records; the span counts the
        // opening record itself, hence the minus one.
        return records.subspan(i + 1, records[i].span - 1);
    }
};

bool is_delim(const Token& t, char c) {
    return t.kind == static_cast<unsigned char>(c);
}
bool is_integer_token(const Token& t, int32_t kind) {
    return t.kind == kind && t.number_type == 0;
}

// A pseudo-element, the tag of the inner box it stands for, and the combinator that ties that box
// to the compound on its left.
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

// The compounds of the complex selectors being read, left to right; each
// call uses the entries above those of the calls it is nested in.
thread_local std::vector<Selector> pending_compounds;

// Gives the compounds a call added back when the call ends.
struct PendingCompounds {
    // These objects must end in the reverse order of their creation, since each one cuts the
    // shared stack back to its own base. As locals of nested calls they do.
    explicit PendingCompounds(size_t base) : base(base) {}
    // Runs on every way out of complex(), so a selector that fails halfway leaves nothing behind
    // for the caller's compounds to trip over.
    ~PendingCompounds() { pending_compounds.resize(base); }
    size_t count() const { return pending_compounds.size() - base; }
    // The reference is valid only until the next compound is added, which may move the stack.
    Selector& at(size_t i) { return pending_compounds[base + i]; }
    size_t base;
};

// The simple selectors of the compounds being read; each compound takes
// its own at their number when it is complete (nested lists use the
// entries above).
thread_local std::vector<SimpleSelector> pending_simple;

// The base is an index because the stack may be reallocated while nested lists push their own
// entries.
struct PendingSimple {
    PendingSimple() : base(pending_simple.size()) {}
    ~PendingSimple() { pending_simple.resize(base); }
    void push(SimpleSelector s) { pending_simple.push_back(std::move(s)); }
    bool empty() const { return pending_simple.size() == base; }
    // Moves the entries into `out`, at their number.
    void take(SimpleSelectorList& out) {
        out.assign_moved(std::span<SimpleSelector>(pending_simple).subspan(base));
    }
    size_t base;
};

// Moves the compounds into `block` (a sequence of n records), the rightmost
// first, each linked to the next; the handle shares the block's ownership.
template <typename Block>
SharedSelector fill_block(std::shared_ptr<Block> block, PendingCompounds& pending) {
    Block& compounds = *block;
    const size_t n = pending.count();
    for (size_t i = 0; i < n; ++i) {
        // The stack holds reading order and the block holds matching order. For "a > b c" the
        // block becomes c, b, a, with c.left pointing to b and b.left to a; the last entry gets no
        // left link.
        compounds[i] = std::move(pending.at(n - 1 - i));
        if (i + 1 < n) compounds[i].left.point_within_block(&compounds[i + 1]);
    }
    // The handle points at the first compound but owns the whole block, so the compounds linked
    // behind it live as long as any copy of the handle.
    return SharedSelector(std::move(block), &compounds[0]);
}

// One allocation for the compounds of a complex selector of up to four
// compounds (an array with its count beside it would take one compound's
// room more), two for longer ones.
SharedSelector make_block(PendingCompounds& pending) {
    // The count is at least one, because complex() gets here only after its first compound was
    // read.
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

// Reads selectors from the records of one selector list and the lists
// nested in it.
class SelectorReader {
  public:
    // The reader keeps references to `names`, `texts` and `counters`, so all three must outlive
    // it. `cache` may be null, in which case names go straight to the table.
    SelectorReader(StringTable& names, const TokenText& texts, uint8_t case_mode,
                   Counters& counters, css_parser::NameCache* cache)
        : names_(names), texts_(texts), case_mode_(case_mode), counters_(counters), cache_(cache) {}

    SelectorList list(std::span<const Token> records, uint32_t flags) {
        SelectorList out;
        list_into(records, flags, out);
        return out;
    }
    // The same into `out` (emptied first; left empty when the list fails).
    void list_into(std::span<const Token> records, uint32_t flags, SelectorList& out);

  private:
    std::string_view text(const Token& t) const { return texts_.text(t); }
    // The name's id, lower-cased first when `lower` asks; a name with
    // nothing to lower is looked up as it is, without a copy.
    StringId intern_name(std::string_view name, bool lower) {
        if (lower && has_ascii_upper(name)) {
            lowered_.assign(name);
            for (char& c : lowered_)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            // The view now points into the scratch string, which the next name to be lowered
            // overwrites; the id must be taken before that.
            name = lowered_;
        }
        return intern(name);
    }
    StringId intern(std::string_view name) {
        return cache_ != nullptr ? cache_->intern(names_, name) : string_id::intern(names_, name);
    }
    // The integer that a number or dimension token of integer type was
    // written with: the sign and digits at the start of its source text.
    int32_t integer_of(const Token& t) const {
        // A dimension's source text also holds its unit, so only the leading part is converted:
        // "-2n" gives -2 and "+5" gives 5.
        const std::string_view repr = texts_.repr(t);
        size_t end = 0;
        if (end < repr.size() && (repr[end] == '+' || repr[end] == '-')) ++end;
        while (end < repr.size() && repr[end] >= '0' && repr[end] <= '9') ++end;
        int32_t out = 0;
        whole_integer(repr.substr(0, end), out);
        return out;
    }
    // As numbers +3 and 3 are the same, so the sign can be seen only in the source text.
    bool has_sign(const Token& t) const {
        const std::string_view repr = texts_.repr(t);
        return !repr.empty() && (repr[0] == '+' || repr[0] == '-');
    }

    SharedSelector complex(Level values);
    bool compound(Level values, size_t& position, size_t index);
    std::string_view namespace_prefix(Level values, size_t& position, bool& found) const;
    bool attribute(Level values, SimpleSelector& out);
    SimpleSelector pseudo_class(Level values, size_t& position);
    bool pseudo_element(Level values, size_t& p, SimpleSelector& out);
    SimpleSelector nth(const Token& function, Level args, bool allow_of);
    bool an_plus_b(Level values, int32_t& a, int32_t& b) const;
    bool b_after_n(Level values, size_t& p, int32_t& b) const;
    void rewrite_inner_box();

    StringTable& names_;
    const TokenText& texts_;
    uint8_t case_mode_;
    Counters& counters_;
    css_parser::NameCache* cache_;
    std::string lowered_;
};

// An+B as CSS Syntax reads it from tokens: white space may stand between
// the parts, but never between a sign and the number or "n" it belongs to.
bool SelectorReader::an_plus_b(Level values, int32_t& a, int32_t& b) const {
    size_t p = 0;
    // Used by each successful form: trailing whitespace is allowed, anything else makes the
    // formula fail.
    auto at_end = [&] {
        values.skip_whitespace(p);
        return p >= values.size();
    };
    values.skip_whitespace(p);
    bool plus = false;
    const Token* head = &values.at(p);
    // The name must follow the "+" directly. In "+ n" the next record is whitespace, so the "+"
    // itself stays the head and the formula is refused below.
    if (is_delim(*head, '+') && values.at(values.next(p)).kind == css_kind::kIdent) {
        plus = true;
        p = values.next(p);
        head = &values.at(p);
    }
    p = values.next(p);
    const std::string word = html::ascii_lower(text(*head));
    // With a "+" before it the keyword is not taken, and "+even" then fails because "even" is not
    // a form of "n".
    if (head->kind == css_kind::kIdent && !plus && (word == "even" || word == "odd")) {
        a = 2;
        b = word == "odd" ? 1 : 0;
        return at_end();
    }
    // A plain integer such as "5" selects one position: a = 0, b = 5.
    if (is_integer_token(*head, css_kind::kNumber)) {
        a = 0;
        b = integer_of(*head);
        return at_end();
    }
    // The part after the coefficient, as a view into `word`. "2n-3" arrives as one dimension,
    // giving a = 2 and unit "n-3", from which b = -3 is read further down.
    std::string_view unit;
    if (is_integer_token(*head, css_kind::kDimension)) {
        a = integer_of(*head);
        unit = word;
    } else if (head->kind == css_kind::kIdent) {
        unit = word;
        a = 1;
        // "-n" means a = -1 with unit "n". After a "+" the dash is left in place, so "+-n" matches
        // no form and is refused.
        if (!plus && !unit.empty() && unit[0] == '-') {
            a = -1;
            unit.remove_prefix(1);
        }
    } else {
        return false;
    }
    if (unit == "n") return b_after_n(values, p, b) && at_end();
    // The dash was read as part of the name, as in "2n- 3", so the number after it must carry no
    // sign of its own: this gives b = -3, while "2n- -3" is refused.
    if (unit == "n-") {
        values.skip_whitespace(p);
        const Token& v = values.at(p);
        p = values.next(p);
        if (!is_integer_token(v, css_kind::kNumber) || has_sign(v)) return false;
        b = -integer_of(v);
        return at_end();
    }
    // "n-3" as one name: the digits after the dash give b.
    if (unit.size() > 2 && unit.substr(0, 2) == "n-")
        return whole_integer(unit.substr(1), b) && at_end();
    return false;
}

// What follows "n": nothing, a signed integer, or a sign and an unsigned
// integer.
bool SelectorReader::b_after_n(Level values, size_t& p, int32_t& b) const {
    values.skip_whitespace(p);
    if (p >= values.size()) {
        b = 0;
        return true;
    }
    const Token& v = values.at(p);
    p = values.next(p);
    // Covers "2n+3" and "2n +3", where the sign belongs to the number. A number without a sign, as
    // in "2n 3", falls through and is refused.
    if (is_integer_token(v, css_kind::kNumber) && has_sign(v)) {
        b = integer_of(v);
        return true;
    }
    if (!is_delim(v, '+') && !is_delim(v, '-')) return false;
    values.skip_whitespace(p);
    const Token& n = values.at(p);
    p = values.next(p);
    if (!is_integer_token(n, css_kind::kNumber) || has_sign(n)) return false;
    // The number has no sign, so it lies between 0 and INT32_MAX and its negation fits.
    b = is_delim(v, '-') ? -integer_of(n) : integer_of(n);
    return true;
}

// `position` moves past the "|" only when a prefix is found. "svg|a" gives "svg", "|a" gives an
// empty prefix with `found` set, and "a" leaves both the position and the name for the caller. No
// whitespace may stand before the "|".
std::string_view SelectorReader::namespace_prefix(Level values, size_t& position,
                                                  bool& found) const {
    found = false;
    const Token& v = values.at(position);
    const size_t after = values.next(position);
    if (v.kind == css_kind::kIdent && is_delim(values.at(after), '|')) {
        found = true;
        position = values.next(after);
        return text(v);
    }
    if (is_delim(v, '*') && is_delim(values.at(after), '|')) {
        found = true;
        position = values.next(after);
        return "*";
    }
    if (is_delim(v, '|')) {
        found = true;
        position = after;
        return {};
    }
    return {};
}

// Reads an attribute selector from the contents of a "[" block.
bool SelectorReader::attribute(Level values, SimpleSelector& out) {
    size_t p = 0;
    values.skip_whitespace(p);
    const size_t before_prefix = p;
    bool has_prefix = false;
    std::string_view ns = namespace_prefix(values, p, has_prefix);
    std::string_view name;
    if (values.at(p).kind == css_kind::kIdent) {
        name = text(values.at(p));
        p = values.next(p);
    } else if (has_prefix && values.at(before_prefix).kind == css_kind::kIdent) {
        // In "[lang|=en]" the start looks like a prefix, but "=" follows where a name should be.
        // The name is then the supposed prefix, and the position goes back to just after it so
        // that "|=" is read as the operator.
        name = text(values.at(before_prefix));
        ns = {};
        p = values.next(before_prefix);
    } else {
        return false;
    }
    out = SimpleSelector();
    out.kind = SimpleSelectorKind::Attribute;
    out.namespace_ = intern_name(ns, true);
    out.name = intern_name(name, true);
    values.skip_whitespace(p);
    if (p >= values.size()) {
        out.op = AttributeOperator::Exists;
        return true;
    }
    const Token& first = values.at(p);
    // An operator of two characters is two delims that must touch: in "[a~ =b]" the second record
    // is whitespace and the selector is refused.
    const size_t second = values.next(p);
    if (is_delim(first, '=')) {
        out.op = AttributeOperator::Equals;
        p = second;
    } else if (is_delim(values.at(second), '=')) {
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
        p = values.next(second);
    } else {
        return false;
    }
    values.skip_whitespace(p);
    const Token& v = values.at(p);
    // Unquoted values must be identifiers, so "[a=b]" is accepted and "[a=1]" is not.
    if (v.kind != css_kind::kIdent && v.kind != css_kind::kString) return false;
    std::string value(text(v));
    p = values.next(p);
    values.skip_whitespace(p);
    const Token& flag_token = values.at(p);
    // A longer name is not taken as a flag; it stays unread and fails the end check below.
    if (flag_token.kind == css_kind::kIdent && text(flag_token).size() == 1) {
        const char flag = text(flag_token)[0];
        if (flag == 'i' || flag == 'I') {
            out.case_insensitive = 1;
            // The value is lowered once here and the selector marked, while "s" is accepted and
            // changes nothing.
            value = html::ascii_lower(value);
        } else if (flag != 's' && flag != 'S') {
            return false;
        }
        p = values.next(p);
    }
    values.skip_whitespace(p);
    if (p != values.size()) return false;
    out.set_value(std::move(value));
    return true;
}

// A pseudo-element at `p` (a ":"), consuming two or three records.
bool SelectorReader::pseudo_element(Level values, size_t& p, SimpleSelector& out) {
    // `p` and `out` are changed only on success, because compound() leaves an unread pseudo where
    // it stands.
    if (!is_delim(values.at(p), ':')) return false;
    const size_t second = values.next(p);
    const size_t third = values.next(second);
    bool ok = false;
    size_t end = p;
    std::string name;
    if (values.at(second).kind == css_kind::kIdent) {
        name = html::ascii_lower(text(values.at(second)));
        // One colon gives access to the short list only: ":before" is accepted here and ":marker"
        // is not.
        ok = contains(kLegacyPseudoElements, name);
        end = third;
    } else if (is_delim(values.at(second), ':') && values.at(third).kind == css_kind::kIdent) {
        name = html::ascii_lower(text(values.at(third)));
        ok = contains(kPseudoElements, name);
        end = values.next(third);
    }
    if (!ok) return false;
    out = SimpleSelector();
    out.kind = SimpleSelectorKind::PseudoElement;
    out.name = intern(name);
    p = end;
    return true;
}

SimpleSelector SelectorReader::nth(const Token& function, Level args, bool allow_of) {
    // Without an "of" part the formula takes all the arguments. In "2n+1 of .a" it ends before
    // "of", and the records after it form the selector list.
    size_t formula_end = args.size();
    SimpleSelector record = SimpleSelector::pseudo_class(intern_name(text(function), true));
    if (allow_of) {
        // Without `allow_of` the word stays in the formula, which an_plus_b then refuses as
        // trailing input.
        for (size_t i = 0; i < args.size(); i = args.next(i)) {
            const Token& t = args.records[i];
            if (t.kind == css_kind::kIdent && html::equals_ignoring_ascii_case(text(t), "of")) {
                formula_end = i;
                // The list is forgiving, so bad selectors after "of" are left out instead of
                // failing the whole pseudo-class.
                record.set_arguments(std::make_shared<const SelectorList>(
                    list(args.records.subspan(args.next(i)), kForgiving | kNoPseudoElements)));
                break;
            }
        }
    }
    if (!an_plus_b(Level{args.records.first(formula_end)}, record.a, record.b))
        return SimpleSelector::nothing();
    return record;
}

SimpleSelector SelectorReader::pseudo_class(Level values, size_t& position) {
    // Each refusal below leaves `position` at the colon, from where compound() tries the same
    // records as a pseudo-element.
    if (!is_delim(values.at(position), ':')) return SimpleSelector::nothing();
    const size_t at = values.next(position);
    const Token& next = values.at(at);
    if (next.kind == css_kind::kIdent) {
        const std::string name = html::ascii_lower(text(next));
        if (!contains(kPlainPseudoClasses, name)) return SimpleSelector::nothing();
        position = values.next(at);
        return SimpleSelector::pseudo_class(intern(name));
    }
    if (next.kind != css_kind::kFunction) return SimpleSelector::nothing();
    const std::string name = html::ascii_lower(text(next));
    const std::span<const Token> args = values.contents(at);
    SimpleSelector record;
    if (name == "is" || name == "where" || name == "not") {
        // ":is" and ":where" drop the parts they cannot read and may end up with an empty list.
        // ":not" is strict: one bad part empties its list, and the check below then refuses it.
        const uint32_t flags = name == "not" ? kNoPseudoElements : (kForgiving | kNoPseudoElements);
        SelectorList inner = list(args, flags);
        if (name == "not" && inner.empty()) return SimpleSelector::nothing();
        record = SimpleSelector::pseudo_class(intern(name));
        record.set_arguments(std::make_shared<const SelectorList>(std::move(inner)));
    } else if (name == "lang") {
        record = SimpleSelector::pseudo_class(intern(name));
        // The argument is kept as text, whitespace included, and is not interpreted here.
        record.set_value(css_parser::serialize_component_values(
            css_parser::to_component_values(args, texts_, false), -1, false));
    } else if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
               name == "nth-last-of-type") {
        const bool allow_of = name == "nth-child" || name == "nth-last-child";
        record = nth(next, Level{args}, allow_of);
        if (!record.recognised()) return record;
    } else {
        return SimpleSelector::nothing();
    }
    // The function's span covers its arguments, so one step passes both.
    position = values.next(at);
    return record;
}

// Reads a compound into the new pending compound at `index` (whose place
// moves while nested lists are read); false when there is none.
bool SelectorReader::compound(Level values, size_t& position, size_t index) {
    // Works on a copy, so the caller's position moves only when a whole compound was read.
    size_t p = position;
    PendingSimple simple;
    bool has_prefix = false;
    const std::string_view ns = namespace_prefix(values, p, has_prefix);
    // No prefix, or an empty one, is the empty name: no lookup for it.
    const StringId namespace_id = ns.empty() ? names::kEmpty : intern_name(ns, true);
    StringId tag = names::kEmpty;
    const Token& type = values.at(p);
    if (is_delim(type, '*')) {
        tag = names::kUniversal;
        p = values.next(p);
    } else if (type.kind == css_kind::kIdent) {
        tag = intern_name(text(type), true);
        p = values.next(p);
    }
    for (;;) {
        const Token& v = values.at(p);
        if (v.kind == css_kind::kBracketBlock) {
            SimpleSelector attr;
            // A malformed attribute block fails the compound outright, whereas an unknown token
            // merely ends it.
            if (!attribute(Level{values.contents(p)}, attr)) return false;
            simple.push(std::move(attr));
            p = values.next(p);
        } else if (v.kind == css_kind::kHash && v.hash_is_id != 0) {
            SimpleSelector id;
            id.kind = SimpleSelectorKind::Id;
            // Ids and classes are lowered only when the case mode is 1, unlike tag and attribute
            // names, which are lowered in each mode.
            id.name = intern_name(text(v), case_mode_ == 1);
            simple.push(std::move(id));
            p = values.next(p);
        } else if (is_delim(v, '.') && values.at(values.next(p)).kind == css_kind::kIdent) {
            const size_t name_at = values.next(p);
            SimpleSelector cls;
            cls.kind = SimpleSelectorKind::Class;
            cls.name = intern_name(text(values.at(name_at)), case_mode_ == 1);
            simple.push(std::move(cls));
            p = values.next(name_at);
        } else if (is_delim(v, ':')) {
            SimpleSelector pseudo = pseudo_class(values, p);
            if (pseudo.recognised()) {
                simple.push(std::move(pseudo));
            } else if (pseudo_element(values, p, pseudo)) {
                simple.push(std::move(pseudo));
            } else {
                // The colon stays unread. complex() then finds it with no whitespace before it and
                // refuses the selector, so "a:unknown" does not pass as "a".
                break;
            }
        } else {
            break;
        }
    }
    // Without a tag at least one simple selector is needed, and the tag becomes universal, making
    // ".a" equal to "*.a". A lone prefix such as "svg|" is refused.
    if (tag == names::kEmpty) {
        if (simple.empty()) return false;
        tag = names::kUniversal;
    }
    // The reference is taken only now, because nested lists read above may have moved the stack.
    Selector& compound = pending_compounds[index];
    compound.namespace_ = namespace_id;
    compound.tag = tag;
    // A sheet keeps its compounds: no room beyond the simple selectors found.
    simple.take(compound.simple_selectors);
    position = p;
    return true;
}

// A compound whose pseudo-element stands for an inner box is split: the
// simple selectors after the pseudo-element go to a compound for the inner
// box, on the right.
void SelectorReader::rewrite_inner_box() {
    // This reference dies at the push_back below, so everything taken from the compound is
    // finished before it. For "input::placeholder:hover" the compound keeps "input", and a new one
    // with tag "vl-placeholder" and ":hover" is added as its child.
    Selector& last = pending_compounds.back();
    auto& simple = last.simple_selectors;
    size_t index = 0;
    while (index < simple.size() && simple[index].kind != SimpleSelectorKind::PseudoElement)
        ++index;
    if (index == simple.size()) return;
    const std::string name = html::ascii_lower(*string_id::resolve(names_, simple[index].name));
    for (const InnerBox& box : kInnerBoxes) {
        if (box.pseudo != name) continue;
        Selector inner;
        inner.tag = intern(box.tag);
        // Copied before the truncation, which cuts off the pseudo-element and all that follows it.
        inner.simple_selectors =
            copy_simple_selectors(std::span<const SimpleSelector>(simple).subspan(index + 1));
        truncate_simple_selectors(last, index);
        if (last.tag == names::kEmpty) last.tag = names::kUniversal;
        inner.combinator = box.combinator;
        pending_compounds.push_back(std::move(inner));
        return;
    }
}

SharedSelector SelectorReader::complex(Level values) {
    PendingCompounds pending(pending_compounds.size());
    size_t p = 0;
    values.skip_whitespace(p);
    // Nested selector lists in a compound use the entries above it.
    pending_compounds.emplace_back();
    if (!compound(values, p, pending_compounds.size() - 1)) return nullptr;
    // The count includes compounds of nested lists, since it is reset only for a selector at depth
    // 0; this bounds the total size, not just the length of one chain.
    if (++counters_.running > kMaxCompounds) return nullptr;
    for (;;) {
        const size_t before = p;
        values.skip_whitespace(p);
        // Whitespace counts as the descendant combinator only if another compound follows. In "a >
        // b" the ">" overrides it, and after "a " the loop simply ends.
        const bool had_whitespace = p != before;
        Combinator combinator = Combinator::Descendant;
        const Token& v = values.at(p);
        if (is_delim(v, '>') || is_delim(v, '+') || is_delim(v, '~')) {
            combinator = is_delim(v, '>')   ? Combinator::Child
                         : is_delim(v, '+') ? Combinator::NextSibling
                                            : Combinator::SubsequentSibling;
            p = values.next(p);
            values.skip_whitespace(p);
            // A combinator with nothing to its right, as in "a >", is an error.
            if (p >= values.size()) return nullptr;
        } else if (p >= values.size()) {
            break;
        } else if (!had_whitespace) {
            // Something follows the compound directly that it could not read.
            return nullptr;
        }
        // A pseudo-element may stand only in the last compound, so "a::before b" is refused when
        // the second compound is about to start.
        if (pending_compounds.back().has_pseudo_element()) return nullptr;
        const size_t index = pending_compounds.size();
        pending_compounds.emplace_back();
        if (!compound(values, p, index)) return nullptr;
        if (++counters_.running > kMaxCompounds) return nullptr;
        // The combinator is stored with the compound on its right: in "a > b", b holds Child. The
        // index is used again because reading b may have moved the stack.
        pending_compounds[index].combinator = combinator;
    }
    // Done after the loop, so the inner box's compound is always the rightmost.
    rewrite_inner_box();
    return make_block(pending);
}

void SelectorReader::list_into(std::span<const Token> records, uint32_t flags, SelectorList& out) {
    out.clear();
    // Each top-level comma ends one complex selector; the parts are read in
    // place.
    const Level all{records};
    size_t parts = 1;
    // Stepping by span passes over commas inside functions and blocks, so ":is(a, b)" counts as
    // one part.
    for (size_t i = 0; i < all.size(); i = all.next(i))
        parts += all.records[i].kind == css_kind::kComma;
    out.reserve(parts);
    size_t begin = 0;
    for (size_t end = 0;; end = all.next(end)) {
        // The end of the records closes the last part just as a comma does. For "a, b" the parts
        // are records 0 and 2 to 3, the second with its leading whitespace. An empty part, as in
        // "a,,b", fails in complex().
        if (end < all.size() && all.records[end].kind != css_kind::kComma) continue;
        const Level part{records.subspan(begin, std::min(end, all.size()) - begin)};
        // Nested lists run at a greater depth and leave the count alone, so they share the limit
        // of the selector that contains them.
        if (counters_.depth == 0) counters_.running = 0;
        ++counters_.depth;
        SharedSelector selector = complex(part);
        --counters_.depth;
        if (selector && (flags & kNoPseudoElements) != 0) {
            // Walks from the rightmost compound along the left links. Clearing the handle may free
            // the compounds, so the loop must stop at once.
            for (const Selector* s = selector.get(); s != nullptr; s = s->left.get()) {
                if (s->has_pseudo_element()) {
                    selector = nullptr;
                    break;
                }
            }
        }
        if (!selector) {
            // A strict list is all or nothing: one bad part empties it, including the selectors
            // already added.
            if ((flags & kForgiving) == 0) {
                out.clear();
                return;
            }
        } else {
            out.push_back(std::move(selector));
        }
        if (end >= all.size()) break;
        begin = end + 1;
    }
}

}  // namespace

SelectorList parse_selector_list(StringTable& names, std::span<const Token> records,
                                 const TokenText& texts, uint32_t flags, uint8_t case_mode,
                                 Counters& counters, css_parser::NameCache* cache) {
    return SelectorReader(names, texts, case_mode, counters, cache).list(records, flags);
}

void parse_selector_list_into(StringTable& names, std::span<const Token> records,
                              const TokenText& texts, uint32_t flags, uint8_t case_mode,
                              Counters& counters, css_parser::NameCache* cache, SelectorList& out) {
    SelectorReader(names, texts, case_mode, counters, cache).list_into(records, flags, out);
}

SelectorList parse(StringTable& names, std::string_view text, uint8_t case_mode, uint32_t flags) {
    const std::string preprocessed = css_parser::preprocess(text);
    // The reader's records refer to its text, so `preprocessed` must live as long as the reader,
    // and the reader until parsing is done. The returned list holds name ids and its own strings
    // instead.
    css_parser::TextRuleReader reader(preprocessed);
    const std::span<const Token> records = reader.read_block();
    Counters counters;
    return parse_selector_list(names, records, reader.texts(), flags, case_mode, counters);
}

}  // namespace vireolay::css_selector
