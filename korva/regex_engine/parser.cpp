/*
 * Turns the bytes of a pattern and a flag byte into a regex program, by way of a syntax tree and
 * an intermediate tree. regex_parse_pattern calls regex_parse_to_ir, which bounds the nesting,
 * parses, counts groups and loops, lowers the tree, reverses sequences inside lookbehinds and
 * optimises; the result then goes to the back end. The counting walk and the lowering both number
 * capture groups in the order they open, and they must stay in step, because named references are
 * resolved from the counts. During lowering the current flags and the running group number are
 * shared state, so terms have to be visited from left to right.
 */
#include "korva/regex_engine/parser.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "korva/js_regexp_syntax/pattern.h"
#include "korva/js_regexp_syntax/reader.h"
#include "korva/regex_engine/class_set.h"
#include "korva/regex_engine/emitter.h"
#include "korva/regex_engine/fatal.h"
#include "korva/regex_engine/optimizer.h"
#include "korva/regex_engine/unfold.h"
#include "korva/regex_engine/unicode_properties.h"
#include "korva/unicode_tables/property_lookup.h"
#include "korva/propagate/propagate.h"
#include "korva/wtf8/text_buffer.h"
#include "platform/utf8/utf8.h"

namespace korva::regex_engine {

namespace {

namespace syntax = js_regexp_syntax;
using unicode_tables::lookup_unicode_property;
using unicode_tables::PropertyLookupKind;
using unicode_tables::PropertyLookupResult;
using unicode_tables::UnicodeString;

// Group numbers are narrowed to uint16_t during lowering, and 65535 is the largest count that
// fits. The limit is therefore checked before lowering starts.
constexpr uint32_t kMaxGroups = 65535;
constexpr uint32_t kMaxLoops = 65535;

// The numbers of a tree that the lowering needs before it starts: the groups
// of each name (0-based, in pattern order) and the counts the program's
// limits apply to.
struct GroupCensus {
    std::unordered_map<std::string, std::vector<uint32_t>> names;
    uint32_t groups = 0;
    uint32_t loops = 0;
};

void count_groups(const syntax::Disjunction& d, GroupCensus& census);

// Numbers a group before going into its body, exactly as Lowering::capturing_group does. In ((a))
// the outer group is 0 and the inner one 1.
void count_groups(const syntax::Term& t, GroupCensus& census) {
    switch (t.kind()) {
        case syntax::TermKind::LookAroundAssertion:
            count_groups(std::get<std::unique_ptr<syntax::LookAroundAssertion>>(t.node)->body,
                         census);
            break;
        case syntax::TermKind::Quantifier:
            // Counts the quantifiers as written. The optimizer's unrolling cannot raise the
            // number, because it copies only bodies without loops.
            ++census.loops;
            count_groups(std::get<std::unique_ptr<syntax::Quantifier>>(t.node)->body, census);
            break;
        case syntax::TermKind::CapturingGroup: {
            const auto& group = std::get<std::unique_ptr<syntax::CapturingGroup>>(t.node);
            // The decoded name is the key, and named_backreference decodes its name in the same
            // way before looking it up. For (?<y>a)|(?<y>b) the entry y holds 0 and 1.
            if (group->name)
                census.names[syntax::decode_group_name(*group->name)].push_back(census.groups);
            ++census.groups;
            count_groups(group->body, census);
            break;
        }
        case syntax::TermKind::IgnoreGroup:
            count_groups(std::get<std::unique_ptr<syntax::IgnoreGroup>>(t.node)->body, census);
            break;
        default:
            break;
    }
}

void count_groups(const syntax::Disjunction& d, GroupCensus& census) {
    for (const syntax::Alternative& alt : d.alternatives) {
        for (const syntax::Term& t : alt.terms) count_groups(t, census);
    }
}

// Drops the sign, so \d and \D both give Digit; escape_positive supplies the sign separately. The
// default covers both word escapes.
ClassEscapeKind escape_kind(syntax::ClassEscapeKind kind) {
    switch (kind) {
        case syntax::ClassEscapeKind::Digit:
        case syntax::ClassEscapeKind::NotDigit:
            return ClassEscapeKind::Digit;
        case syntax::ClassEscapeKind::Space:
        case syntax::ClassEscapeKind::NotSpace:
            return ClassEscapeKind::Space;
        default:
            return ClassEscapeKind::Word;
    }
}
bool escape_positive(syntax::ClassEscapeKind kind) {
    return kind == syntax::ClassEscapeKind::Digit || kind == syntax::ClassEscapeKind::Space ||
           kind == syntax::ClassEscapeKind::Word;
}

CodePointSet ranges_of(const PropertyLookupResult& r) {
    // Copies the table's ranges into a set of its own, so that callers can fold or invert it
    // without touching the table.
    std::vector<CodePointRange> ranges;
    ranges.reserve(r.ranges.count);
    for (uint32_t k = 0; k < r.ranges.count; ++k)
        ranges.push_back({r.ranges.ranges[k].first, r.ranges.ranges[k].last});
    return CodePointSet(std::move(ranges));
}
ClassStrings strings_of(const PropertyLookupResult& r) {
    ClassStrings out;
    out.reserve(r.strings.count);
    for (uint32_t k = 0; k < r.strings.count; ++k) {
        const UnicodeString& s = r.strings.strings[k];
        out.emplace_back(s.code_points, s.code_points + s.length);
    }
    return out;
}

// The tables of a property escape the reader has accepted.
PropertyLookupResult property_tables(const syntax::UnicodePropertyEscape& e, bool unicode_sets) {
    // Chooses the table by the form of the escape: \p{Lu} is looked up as a lone name, \p{gc=Lu}
    // as a general category and \p{sc=Greek} as a script. Any other name with a value is taken as
    // script extensions, which relies on the reader having rejected unknown names.
    PropertyLookupResult r;
    if (!e.value) {
        r = lookup_unicode_property(e.name, PropertyLookupKind::LoneName, unicode_sets);
    } else if (e.name == "General_Category" || e.name == "gc") {
        r = lookup_unicode_property(*e.value, PropertyLookupKind::GeneralCategory, unicode_sets);
    } else if (e.name == "Script" || e.name == "sc") {
        r = lookup_unicode_property(*e.value, PropertyLookupKind::Script, unicode_sets);
    } else {
        r = lookup_unicode_property(*e.value, PropertyLookupKind::ScriptExtensions, unicode_sets);
    }
    if (!r.found()) regex_unreachable("an accepted property escape names no table");
    return r;
}

// Builds the intermediate form from the pattern tree: case folding, the
// classes' sets and the flags that modifier groups change on the way.
class Lowering {
  public:
    Lowering(RegexFlags flags, GroupCensus census) : flags_(flags), census_(std::move(census)) {}

    // Lowers alternatives and terms strictly in pattern order, since term advances group_count_
    // and the numbers have to agree with the census.
    RegexNode disjunction(const syntax::Disjunction& d) {
        std::vector<RegexNode> alternatives;
        alternatives.reserve(d.alternatives.size());
        for (const syntax::Alternative& alt : d.alternatives) {
            std::vector<RegexNode> items;
            items.reserve(alt.terms.size());
            for (const syntax::Term& t : alt.terms) items.push_back(term(t));
            alternatives.push_back(make_sequence(std::move(items)));
        }
        return make_alternation(std::move(alternatives));
    }

    bool saw_lookbehind() const { return lookbehind_; }

  private:
    bool unicode_icase() const { return flags_.icase && (flags_.unicode || flags_.unicode_sets); }

    // Turns a character into what it may match under the flags in force. With i and u, k also
    // matches K and the Kelvin sign, so it becomes a CharSet of three; a character without
    // variants stays a plain Char.
    RegexNode char_node(uint32_t c) const {
        std::vector<uint32_t> variants = unfold(c, flags_.icase, flags_.unicode);
        if (variants.size() == 1) return ir::Char{variants[0]};
        // A character should match at least itself, and a CharSet made here holds at most 4 code
        // points, the same bound shrink_brackets uses for its lists.
        if (variants.empty() || variants.size() > 4)
            regex_fatal("Unicode case fold exceeded maximum expansion");
        return ir::CharSet{std::move(variants)};
    }

    RegexNode term(const syntax::Term& t) {
        switch (t.kind()) {
            case syntax::TermKind::BoundaryAssertion:
                return boundary(std::get<syntax::BoundaryAssertion>(t.node));
            case syntax::TermKind::LookAroundAssertion:
                return lookaround(*std::get<std::unique_ptr<syntax::LookAroundAssertion>>(t.node));
            case syntax::TermKind::Quantifier:
                return loop(*std::get<std::unique_ptr<syntax::Quantifier>>(t.node));
            case syntax::TermKind::Character:
                return char_node(std::get<syntax::Character>(t.node).value);
            case syntax::TermKind::Dot:
                // The flag is read at this point of the pattern, so in (?s:.). the two dots lower
                // to different nodes.
                if (flags_.dot_all) return ir::MatchAny{};
                return ir::MatchAnyExceptLineTerminator{};
            case syntax::TermKind::CharacterClassEscape: {
                const syntax::ClassEscapeKind kind =
                    std::get<syntax::CharacterClassEscape>(t.node).kind;
                return class_escape_node(escape_kind(kind), escape_positive(kind), unicode_icase());
            }
            case syntax::TermKind::UnicodePropertyEscape:
                return property_escape_node(
                    *std::get<std::unique_ptr<syntax::UnicodePropertyEscape>>(t.node));
            case syntax::TermKind::CharacterClass:
                return character_class(*std::get<std::unique_ptr<syntax::CharacterClass>>(t.node));
            case syntax::TermKind::CapturingGroup:
                return capturing_group(*std::get<std::unique_ptr<syntax::CapturingGroup>>(t.node));
            case syntax::TermKind::IgnoreGroup:
                return ignore_group(*std::get<std::unique_ptr<syntax::IgnoreGroup>>(t.node));
            case syntax::TermKind::IndexedReference:
                // BackRef counts groups from 1, as the pattern text does, while CaptureGroup and
                // the census count from 0.
                return ir::BackRef{std::get<syntax::IndexedReference>(t.node).index, flags_.icase};
            case syntax::TermKind::NamedReference:
                return named_backreference(std::get<syntax::NamedReference>(t.node));
        }
        regex_unreachable("a term of no kind");
    }

    RegexNode boundary(const syntax::BoundaryAssertion& b) const {
        switch (b.kind) {
            case syntax::BoundaryKind::Start:
                // The first field tells the two anchors apart, 0 for the start and 1 for the end.
                // The multiline flag is stored in the node because a modifier group may change it
                // elsewhere in the pattern.
                return ir::Anchor{0, flags_.multiline};
            case syntax::BoundaryKind::End:
                return ir::Anchor{1, flags_.multiline};
            case syntax::BoundaryKind::WordBoundary:
            case syntax::BoundaryKind::NotWordBoundary:
                break;
        }
        // The first field is true for \B. The second needs both i and Unicode mode; the v flag
        // counts too, because regex_flags_from_byte sets unicode along with it.
        return ir::WordBoundary{b.kind == syntax::BoundaryKind::NotWordBoundary,
                                flags_.icase && flags_.unicode};
    }

    RegexNode lookaround(const syntax::LookAroundAssertion& look) {
        const bool behind = look.kind == syntax::LookAroundKind::Lookbehind ||
                            look.kind == syntax::LookAroundKind::NegativeLookbehind;
        const bool negate = look.kind == syntax::LookAroundKind::NegativeLookahead ||
                            look.kind == syntax::LookAroundKind::NegativeLookbehind;
        if (behind) lookbehind_ = true;
        // The groups inside are recorded as a half-open range of 0-based numbers, so the count is
        // read before and after the contents are lowered. In (a)(?=(b)(c)) the range is 1 to 3.
        const uint32_t start_group = group_count_;
        RegexNode contents = disjunction(look.body);
        return ir::Lookaround{box(std::move(contents)), static_cast<uint16_t>(start_group),
                              static_cast<uint16_t>(group_count_), negate, behind};
    }

    RegexNode loop(const syntax::Quantifier& q) {
        // Read before the body is lowered, and again afterwards, to give the range of groups the
        // loop encloses. For (a)(b){2} it is 1 to 2; for a* it is empty, which is what lets the
        // optimizer unroll or mark a loop.
        const uint32_t groups_before = group_count_;
        RegexNode body = term(q.body);
        // Counts wider than 32 bits are clamped to 4294967295 rather than wrapped, so a huge
        // minimum does not turn into a small one. A missing maximum stays empty and means no
        // limit.
        auto bound = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, ~0u)); };
        std::optional<uint32_t> max;
        if (q.max) max = bound(*q.max);
        return ir::Loop{
            box(std::move(body)), Quantifier{bound(q.min), max, q.greedy},
            GroupRange{static_cast<uint16_t>(groups_before), static_cast<uint16_t>(group_count_)}};
    }

    RegexNode capturing_group(const syntax::CapturingGroup& group) {
        // The number is taken before the contents are lowered, so an outer group comes before the
        // groups inside it, as in count_groups.
        const auto index = static_cast<uint16_t>(group_count_++);
        std::unique_ptr<std::string> name;
        if (group.name)
            name = std::make_unique<std::string>(syntax::decode_group_name(*group.name));
        RegexNode contents = disjunction(group.body);
        return ir::CaptureGroup{box(std::move(contents)), std::move(name), index};
    }

    RegexNode ignore_group(const syntax::IgnoreGroup& group) {
        // Modifiers hold only within the group. In (?i:a)b the a is lowered with case folding and
        // the b without, so the flags must be restored after the contents; nested groups unwind
        // one by one.
        const RegexFlags saved = flags_;
        if (group.modifiers) {
            auto apply = [&](uint8_t bits, bool on) {
                // The modifier bits are 1 for i, 2 for m and 4 for s. The remaining flags cannot
                // be changed inside a pattern.
                if (bits & 1) flags_.icase = on;
                if (bits & 2) flags_.multiline = on;
                if (bits & 4) flags_.dot_all = on;
            };
            apply(group.modifiers->enabling, true);
            apply(group.modifiers->disabling, false);
        }
        RegexNode contents = disjunction(group.body);
        flags_ = saved;
        // The group leaves no node of its own; its effect is already in the nodes lowered from its
        // contents.
        return contents;
    }

    RegexNode named_backreference(const syntax::NamedReference& ref) const {
        // The census is used rather than the groups lowered so far, because a reference may stand
        // before its group, as in \k<n>(?<n>a).
        auto it = census_.names.find(syntax::decode_group_name(ref.name));
        if (it == census_.names.end() || it->second.empty())
            regex_unreachable("a backreference to a name no group has");
        // Groups sharing a name lie in different alternatives, so at most one of
        // them is set when the reference is reached. A backreference to an unset
        // group matches the empty string, so one after the other they match
        // exactly the group that is set. (Offered as alternatives, the first
        // unset group would match empty before the set one was ever tried.)
        std::vector<RegexNode> refs;
        // The census numbers start at 0 and BackRef's at 1, hence the addition.
        for (uint32_t index : it->second) refs.push_back(ir::BackRef{index + 1, flags_.icase});
        return make_sequence(std::move(refs));
    }

    RegexNode property_escape_node(const syntax::UnicodePropertyEscape& e) const {
        const bool negated = e.negative;
        PropertyLookupResult r = property_tables(e, flags_.unicode_sets);
        if (r.form == PropertyLookupResult::Form::Strings) {
            ClassStrings strings = strings_of(r);
            // Longer strings go first, so that a string which is the beginning of another does not
            // win before the longer one is tried.
            order_longest_first(strings);
            return ir::StringSet{std::move(strings), flags_.icase};
        }
        CodePointSet set = ranges_of(r);
        // Without case folding the order does not matter, so the complement is left to the
        // bracket's invert flag and the set is not rebuilt.
        if (!flags_.icase) return ir::Bracket{std::move(set), negated};
        // With the v flag the complement is taken after folding (of the whole
        // fold classes); without it, before.
        if (flags_.unicode_sets) return ir::Bracket{case_fold_closure(std::move(set)), negated};
        // With i and u, \P{Lu} first takes the complement, which holds a, and the closure then
        // brings in A, so A matches. With v, Lu is closed first and takes in a, so the complement
        // has neither of them.
        if (negated) set = set.inverted();
        return ir::Bracket{case_fold_closure(std::move(set)), false};
    }

    // ---- Classic classes ----

    RegexNode character_class(const syntax::CharacterClass& cls) {
        if (flags_.unicode_sets)
            return class_set_to_node(class_set(cls), flags_.icase, cls.negative);
        CodePointSet set;
        // Read once for the whole class, as no modifier can change the flags between its elements.
        const bool ui = unicode_icase();
        for (const syntax::ClassElement& e : cls.elements) {
            switch (e.kind()) {
                case syntax::ClassElementKind::ClassRange: {
                    const auto& range = std::get<syntax::ClassRange>(e.node);
                    set.add_range(range.min.value, range.max.value);
                    break;
                }
                case syntax::ClassElementKind::CharacterClassEscape: {
                    const syntax::ClassEscapeKind kind =
                        std::get<syntax::CharacterClassEscape>(e.node).kind;
                    add_class_atom(ClassEscapeAtom{escape_kind(kind), escape_positive(kind)}, set,
                                   ui);
                    break;
                }
                case syntax::ClassElementKind::UnicodePropertyEscape: {
                    const auto& p = std::get<syntax::UnicodePropertyEscape>(e.node);
                    // Only the v flag allows properties of strings, so the lookup is made without
                    // them and the result can be taken as plain ranges.
                    add_class_atom(NegatableSet{ranges_of(property_tables(p, false)), p.negative},
                                   set, ui);
                    break;
                }
                case syntax::ClassElementKind::Character:
                    add_class_atom(std::get<syntax::Character>(e.node).value, set, ui);
                    break;
                default:
                    regex_unreachable("a class set element without the v flag");
            }
        }
        // The closure is taken over the finished union, before the bracket's negation applies.
        // Thus [^x] with i refuses both x and X. Outside Unicode mode a different closure is used,
        // because JavaScript then compares characters by upper case and not by Unicode folding.
        if (flags_.icase)
            set = flags_.unicode ? case_fold_closure(std::move(set))
                                 : canonical_closure(std::move(set));
        return ir::Bracket{std::move(set), cls.negative};
    }

    // ---- Class sets of the v flag ----

    // Each operand before it takes part in an operation: its one-character
    // strings join its code points, and with icase the code points are closed
    // under case folding and the strings folded, so that the operations see
    // whole fold classes.
    ClassSetOperand folded(ClassSetOperand&& operand) const {
        auto& v = operand.value;
        // Read first, because the branches below move the value out, and every result has to carry
        // the mark on unchanged.
        const bool strings = operand.may_contain_strings;
        if (auto* c = std::get_if<uint32_t>(&v)) {
            if (!flags_.icase) return std::move(operand);
            CodePointSet s;
            // A single character has to become a set here, since folding may add to it: k grows to
            // k, K and the Kelvin sign.
            s.add_range(*c, *c);
            return ClassSetOperand{case_fold_closure(std::move(s)), strings};
        }
        if (auto* s = std::get_if<CodePointSet>(&v)) {
            if (!flags_.icase) return std::move(operand);
            return ClassSetOperand{case_fold_closure(std::move(*s)), strings};
        }
        ClassSet set;
        // The two plain kinds have been dealt with above, so the operand is either a nested
        // class's set or a list of strings. Both are brought to the ClassSet form.
        if (auto* cs = std::get_if<ClassSet>(&v)) {
            set = std::move(*cs);
        } else {
            set.strings = std::move(std::get<ClassStrings>(v));
        }
        absorb_single_strings(set);
        if (flags_.icase) {
            set.code_points = case_fold_closure(std::move(set.code_points));
            for (CodePointString& str : set.strings) {
                // Strings are folded to one spelling instead of being expanded to all their
                // variants. With i, \q{ABC} and \q{abc} then compare equal in an intersection or a
                // subtraction.
                for (uint32_t& c : str) c = fold_unicode(c);
            }
        }
        return ClassSetOperand{std::move(set), strings};
    }

    // The contents of a class: the union of its operands, or the first one
    // intersected with or less each of the others.
    ClassSet class_set(const syntax::CharacterClass& cls) const {
        // Gives the contents without the class's own negation. character_class passes that on to
        // class_set_to_node, and class_set_operand applies it for nested classes.
        ClassSet set;
        bool first = true;
        for (const syntax::ClassElement& e : cls.elements) {
            ClassSetOperand operand = folded(class_set_operand(e));
            // The first operand is always added, whatever the operation, because intersecting with
            // the empty starting set would give nothing. [[a-z]&&[aeiou]] starts from a to z and
            // is then cut down to the vowels; [\w--\d--_] takes away digits and then the
            // underscore.
            if (first || cls.kind == syntax::ClassContentsKind::Union) {
                set.union_with(std::move(operand));
            } else if (cls.kind == syntax::ClassContentsKind::Intersection) {
                set.intersect(std::move(operand));
            } else {
                set.subtract(std::move(operand));
            }
            first = false;
        }
        return set;
    }

    // Gives the raw value of one element. Apart from the negated forms, which must fold before
    // they invert, folding is left to folded, which class_set applies to every result.
    ClassSetOperand class_set_operand(const syntax::ClassElement& e) const {
        switch (e.kind()) {
            case syntax::ClassElementKind::ClassRange: {
                const auto& range = std::get<syntax::ClassRange>(e.node);
                CodePointSet set;
                set.add_range(range.min.value, range.max.value);
                return ClassSetOperand{std::move(set)};
            }
            case syntax::ClassElementKind::CharacterClassEscape: {
                const syntax::ClassEscapeKind kind =
                    std::get<syntax::CharacterClassEscape>(e.node).kind;
                return ClassSetOperand{class_escape_set_signed(
                    escape_kind(kind), escape_positive(kind), unicode_icase())};
            }
            case syntax::ClassElementKind::UnicodePropertyEscape: {
                const auto& p = std::get<syntax::UnicodePropertyEscape>(e.node);
                PropertyLookupResult r = property_tables(p, true);
                // The second field marks an operand that may hold strings, which plain code points
                // never do.
                if (r.form == PropertyLookupResult::Form::Strings)
                    return ClassSetOperand{strings_of(r), true};
                CodePointSet set = ranges_of(r);
                // A positive property can be returned unfolded, since folded closes it later. For
                // a negated one that would be too late, as the inversion happens here.
                if (!p.negative) return ClassSetOperand{std::move(set)};
                // The complement of the folded set under icase.
                if (flags_.icase) set = case_fold_closure(std::move(set));
                return ClassSetOperand{set.inverted()};
            }
            case syntax::ClassElementKind::Character:
                return ClassSetOperand{std::get<syntax::Character>(e.node).value};
            case syntax::ClassElementKind::NestedClass: {
                const auto& nested = *std::get<std::unique_ptr<syntax::CharacterClass>>(e.node);
                ClassSet inner = class_set(nested);
                // A negated nested class is reduced to its characters and inverted at once, so it
                // reaches the outer class as plain code points and without the mark for strings.
                if (nested.negative)
                    return ClassSetOperand{
                        class_set_characters(std::move(inner), flags_.icase).inverted()};
                return ClassSetOperand{std::move(inner), nested.strings};
            }
            case syntax::ClassElementKind::ClassStringDisjunction: {
                const auto& q = *std::get<std::unique_ptr<syntax::ClassStringDisjunction>>(e.node);
                ClassStrings strings;
                strings.reserve(q.alternatives.size());
                for (const syntax::ClassString& alt : q.alternatives) {
                    // An alternative without characters gives an empty string, and it is kept:
                    // \q{ab|} yields ab and the empty string.
                    CodePointString str;
                    str.reserve(alt.characters.size());
                    for (const syntax::Character& c : alt.characters) str.push_back(c.value);
                    strings.push_back(std::move(str));
                }
                return ClassSetOperand{std::move(strings), q.strings};
            }
        }
        regex_unreachable("a class element of no kind");
    }

    // The flags in force at the current point; ignore_group changes them for its contents and puts
    // them back.
    RegexFlags flags_;
    GroupCensus census_;
    // The groups opened so far, which is also the 0-based number of the next one. It only grows,
    // so two readings around a subtree give the range of groups inside it.
    uint32_t group_count_ = 0;
    // Once set it stays set, and it tells the caller whether the reversing walk is needed at all.
    bool lookbehind_ = false;
};

// A lookbehind is matched backwards from the current position, so its sequences must run from last
// to first: (?<=abc) holds c, b, a. It must run exactly once, as a second run would restore the
// written order.
void reverse_lookbehind_sequences(RegexNode& root) {
    walk_nodes(
        root,
        [](RegexNode& node, bool inside_lookbehind) {
            if (!inside_lookbehind) return;
            if (auto* seq = node.get_if<ir::Sequence>())
                std::reverse(seq->items.begin(), seq->items.end());
        },
        false);
}

}  // namespace

RegexFlags regex_flags_from_byte(uint8_t flag_byte) noexcept {
    RegexFlags flags;
    flags.icase = flag_byte & kFlagIgnoreCase;
    flags.multiline = flag_byte & kFlagMultiline;
    flags.dot_all = flag_byte & kFlagDotAll;
    flags.no_opt = false;
    // The v flag implies Unicode mode, so code that asks for unicode need not test for v as well.
    flags.unicode = flag_byte & (kFlagUnicode | kFlagUnicodeSets);
    flags.unicode_sets = flag_byte & kFlagUnicodeSets;
    return flags;
}

// Scans the raw bytes and builds nothing. Parentheses inside a class are literal and do not count:
// (a[(]b) reaches 1 at the first parenthesis, 2 at the bracket, and gives 2. Bytes of multi-byte
// UTF-8 characters are 0x80 or above, so they are not mistaken for the ASCII marks tested here.
uint32_t regexp_nesting_depth(const uint8_t* bytes, size_t length) noexcept {
    uint32_t depth = 0;
    uint32_t brackets = 0;
    uint32_t deepest = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (b == '\\') {
            deepest = std::max(deepest, depth);
            // Skips the escaped byte, so that \( and \[ open nothing. A backslash at the very end
            // just ends the loop.
            ++i;
        } else if (b == '(' && brackets == 0) {
            ++depth;
        } else if (b == ')' && brackets == 0) {
            // An unmatched closing parenthesis must not take the unsigned depth below 0, where it
            // would wrap to a huge value. The pattern's syntax is judged later by the parser.
            if (depth > 0) --depth;
        } else if (b == '[') {
            ++brackets;
            ++depth;
        } else if (b == ']' && brackets != 0) {
            --brackets;
            if (depth > 0) --depth;
        }
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

std::expected<RegexIr, std::string> regex_parse_to_ir(std::string_view pattern, uint8_t flag_byte,
                                                      bool optimise) noexcept {
    // Comes before parse_pattern, so a pattern over the limit is refused before a tree is built
    // for it.
    if (regexp_nesting_depth(reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size()) >
        kMaxNestingDepth) {
        return std::unexpected("regular expression is nested too deeply");
    }
    const RegexFlags flags = regex_flags_from_byte(flag_byte);
    js_regexp_syntax::PatternInput input;
    input.pattern = pattern;
    // Only u and v are passed on, because i, m and s do not affect how a pattern is parsed. The
    // test for v has to come first, as unicode is set for v as well.
    input.flags = flags.unicode_sets ? "v" : flags.unicode ? "u" : "";
    std::vector<RegexNode> items;
    bool saw_lookbehind = false;
    {
        // The tree goes once it is lowered: a long pattern's tree and its
        // lowered form are each many times the pattern's size.
        auto tree = js_regexp_syntax::parse_pattern(input);
        if (!tree) return std::unexpected(std::string(tree.error().message()));
        GroupCensus census;
        // Has to finish before lowering begins: the limits keep the uint16_t group numbers in
        // range, and named references need groups that may come later in the pattern.
        count_groups(tree->body, census);
        if (census.groups > kMaxGroups)
            return std::unexpected("Capture group count limit exceeded");
        if (census.loops > kMaxLoops) return std::unexpected("Loop count limit exceeded");
        Lowering lowering(flags, std::move(census));
        items.push_back(lowering.disjunction(tree->body));
        saw_lookbehind = lowering.saw_lookbehind();
    }
    // Goal goes last, so it is reached only after the whole pattern has matched.
    items.push_back(ir::Goal{});
    RegexIr ir{make_sequence(std::move(items)), flags};
    // Done before optimising, so that the passes see the items in the order they are matched and
    // the copies from an unrolled loop come ahead of the loop that is left.
    if (saw_lookbehind) reverse_lookbehind_sequences(ir.root);
    if (optimise) optimize_ir(ir);
    return ir;
}

std::expected<RegexProgram, std::string> regex_parse_pattern(const uint8_t* bytes, size_t length,
                                                             uint8_t flag_byte) noexcept {
    // A syntax error or an exceeded limit comes back as its message and goes no further. This path
    // always optimises; regex_parse_to_ir can be called directly for the tree as lowered.
    auto ir = regex_parse_to_ir(std::string_view(reinterpret_cast<const char*>(bytes), length),
                                flag_byte, true);
    KORVA_RETURN_IF_ERROR(ir);
    return compile_regex_back_end(*ir);
}

}  // namespace korva::regex_engine
