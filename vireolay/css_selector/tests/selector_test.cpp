/*
 * These tests run selector text through css_selector::parse and check the compounds that come
 * back. A parsed selector is held by its rightmost compound, and the left links lead from there
 * towards the start of the text. Names are interned ids, so they are read back through the string
 * table the fixture passes to the parser. Later tests copy, move, cut and release compounds to pin
 * down which parts are shared and which are owned. The two chain_of overloads serve opposite ends:
 * one builds long selector text, the other flattens a parsed chain to a string.
 */
#include "vireolay/css_selector/selector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

// GoogleTest constructs a new fixture for each test, so each starts with its own string table, and
// an interned id should not be carried from one test to another.
class SelectorTest : public ::testing::Test {
  protected:
    // The flags come before the mode here but after it in css_selector::parse. Both are integers,
    // so swapping them would compile without an error.
    SelectorList list(std::string_view text, uint32_t flags = 0, uint8_t mode = 0) {
        return css_selector::parse(*names, text, mode, flags);
    }
    // Null means that the list did not hold exactly one selector. It covers a failed parse, but
    // also text that yields two, so text with a top-level comma belongs in list().
    SharedSelector one(std::string_view text, uint8_t mode = 0) {
        SelectorList l = list(text, 0, mode);
        return l.size() == 1 ? l[0] : nullptr;
    }
    // The result of resolve is dereferenced unchecked, so the id must be one that this table can
    // resolve.
    std::string name(StringId id) { return *string_id::resolve(*names, id); }
    // Interning in the parser's own table makes ids for hand-built compounds comparable with
    // parsed ones.
    StringId id(std::string_view text) { return string_id::intern(*names, text); }

    std::shared_ptr<StringTable> names = string_id::new_table();
};

// Several rows work as pairs that mark a boundary: "a " passes because trailing white space is no
// combinator, while "a > " fails because nothing follows one. Likewise ":before" is accepted with
// a single colon and ":marker" is not.
TEST_F(SelectorTest, ValidityOfComplexSelectors) {
    struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"p", true},
        {"a > ", false},
        {"a ", true},
        {"a.b", true},
        {".a::before > b", false},
        {"b > .a::before", true},
        {"#1x", false},
        {". a", false},
        {"[href]", true},
        {"[a=b c]", false},
        {"[a=b i]", true},
        {"[a=b s]", true},
        {"[a=b x]", false},
        {"[]", false},
        {"[a~b]", false},
        {":HOVER", true},
        {":hovering", false},
        {":nth-child", false},
        {":has(a)", false},
        {":not(.a, ::before)", false},
        {":not()", false},
        {":marker", false},
        {"::marker", true},
        {":before", true},
        {"a:b", false},
        {"*|a", true},
        {"|a", true},
        {"a + b ~ c > d e", true},
        {"a >> b", false},
        {"", false},
        {":nth-child(2n+)", false},
        {":nth-child(x)", false},
        {":nth-of-type(2n of .item)", false},
        {"a!", false},
    };
    for (const auto& c : cases) {
        // Only null or not null is compared here; the shape of the result is left to the tests
        // below.
        EXPECT_EQ(one(c.text) != nullptr, c.valid) << c.text;
    }
}

TEST_F(SelectorTest, ChainOfCompoundsAndCombinators) {
    // The handle points at "c". Each combinator is stored on the compound to its right, so ">" is
    // found on "c" and the white space on "b".
    SharedSelector s = one("a b>c");
    ASSERT_TRUE(s);
    EXPECT_EQ(name(s->tag), "c");
    EXPECT_EQ(s->combinator, Combinator::Child);
    ASSERT_TRUE(s->left);
    EXPECT_EQ(name(s->left->tag), "b");
    EXPECT_EQ(s->left->combinator, Combinator::Descendant);
    ASSERT_TRUE(s->left->left);
    EXPECT_EQ(name(s->left->left->tag), "a");
    // An empty left link marks the leftmost compound, and code that walks the chain stops on it.
    EXPECT_FALSE(s->left->left->left);

    SharedSelector cls = one(".a");
    ASSERT_TRUE(cls);
    // A compound written without a type selector still has a tag, the universal one, so a tag
    // check needs no separate case for a missing name.
    EXPECT_EQ(cls->tag, names::kUniversal);
    ASSERT_EQ(cls->simple_selectors.size(), 1u);
    EXPECT_EQ(cls->simple_selectors[0].kind, SimpleSelectorKind::Class);

    SharedSelector sib = one("a ~ b + c");
    ASSERT_TRUE(sib);
    // "+" stands before "c" and is stored there; "~" stands before "b", one link further left.
    EXPECT_EQ(sib->combinator, Combinator::NextSibling);
    EXPECT_EQ(sib->left->combinator, Combinator::SubsequentSibling);
}

TEST_F(SelectorTest, AttributeSelectors) {
    // An unprefixed name has the empty namespace and "[*|a]" has "*". Attribute names are folded
    // to lower case. A value is folded only with the "i" flag: "X i" is stored as "x" with the
    // flag set, while the "B" of "[a$=B]" keeps its case.
    struct {
        const char* text;
        AttributeOperator op;
        const char* ns;
        const char* name;
        const char* value;
        uint8_t insensitive;
    } cases[] = {
        {"[href]", AttributeOperator::Exists, "", "href", "", 0},
        {"[HREF=X i]", AttributeOperator::Equals, "", "href", "x", 1},
        {"[a|=b]", AttributeOperator::DashMatch, "", "a", "b", 0},
        {"[lang|=en]", AttributeOperator::DashMatch, "", "lang", "en", 0},
        {"[ns|a=b]", AttributeOperator::Equals, "ns", "a", "b", 0},
        {"[a~='b c']", AttributeOperator::Includes, "", "a", "b c", 0},
        {"[a^=b]", AttributeOperator::Prefix, "", "a", "b", 0},
        {"[a$=B]", AttributeOperator::Suffix, "", "a", "B", 0},
        {"[ a *= b ]", AttributeOperator::Contains, "", "a", "b", 0},
        {"[*|a]", AttributeOperator::Exists, "*", "a", "", 0},
    };
    for (const auto& c : cases) {
        SharedSelector s = one(c.text);
        // The assertions guard the dereference and the index that follow. A failed ASSERT leaves
        // the whole test, so later rows are then not run.
        ASSERT_TRUE(s) << c.text;
        ASSERT_EQ(s->simple_selectors.size(), 1u) << c.text;
        const SimpleSelector& a = s->simple_selectors[0];
        EXPECT_EQ(a.kind, SimpleSelectorKind::Attribute) << c.text;
        EXPECT_EQ(a.op, c.op) << c.text;
        EXPECT_EQ(name(a.namespace_), c.ns) << c.text;
        EXPECT_EQ(name(a.name), c.name) << c.text;
        EXPECT_EQ(a.value(), c.value) << c.text;
        EXPECT_EQ(a.case_insensitive, c.insensitive) << c.text;
    }
}

TEST_F(SelectorTest, QuirksModeFoldsIdsAndClasses) {
    // Mode 1 folds class and id names, mode 0 keeps their case. The simple selectors stay in
    // source order, so index 0 is the class and index 1 the id.
    SharedSelector quirks = one(".Foo#Bar", 1);
    ASSERT_TRUE(quirks);
    EXPECT_EQ(name(quirks->simple_selectors[0].name), "foo");
    EXPECT_EQ(name(quirks->simple_selectors[1].name), "bar");
    SharedSelector standard = one(".Foo#Bar", 0);
    ASSERT_TRUE(standard);
    EXPECT_EQ(name(standard->simple_selectors[0].name), "Foo");
    EXPECT_EQ(name(standard->simple_selectors[1].name), "Bar");
    // Type names are folded even in mode 0, unlike the class and id above.
    EXPECT_EQ(name(one("DIV")->tag), "div");
}

// A count of 3 gives "a a a". The inner text is appended with no separator, so it continues the
// last compound unless it starts with a space.
std::string chain_of(size_t compounds, const std::string& inner = "") {
    std::string text;
    for (size_t i = 0; i < compounds; ++i) text += i == 0 ? "a" : " a";
    return text + inner;
}

TEST_F(SelectorTest, CompoundLimitCountsNestedArguments) {
    // The limit is inclusive: 128 compounds parse and 129 do not.
    EXPECT_TRUE(one(chain_of(128)));
    EXPECT_FALSE(one(chain_of(129)));
    // 126 compounds, one more holding :is() with three: 130 in all.
    EXPECT_FALSE(one(chain_of(126) + " b:is(a b c)"));
    // 124 compounds, one for "b" and three inside :is() make exactly 128, which still fits.
    EXPECT_TRUE(one(chain_of(124) + " b:is(a b c)"));
    // Each top-level item has its own count.
    EXPECT_EQ(list(chain_of(100) + "," + chain_of(100)).size(), 2u);
    // Deeply nested arguments stop at the limit instead of exhausting the stack.
    std::string nested;
    for (int i = 0; i < 5000; ++i) nested += ":is(";
    EXPECT_FALSE(one("a" + nested + "a"));
}

// Some pseudo-elements name an inner box that is matched as an element. The parser splits such a
// compound in two: what precedes the pseudo-element stays on the left, and a new compound with the
// box's tag becomes the right end of the chain.
TEST_F(SelectorTest, InnerBoxRewrites) {
    SharedSelector p = one("input::placeholder");
    ASSERT_TRUE(p);
    EXPECT_EQ(name(p->tag), "vl-placeholder");
    EXPECT_EQ(p->combinator, Combinator::Child);
    ASSERT_TRUE(p->left);
    EXPECT_EQ(name(p->left->tag), "input");
    // The pseudo-element leaves no simple selector behind on "input"; the new compound replaces
    // it.
    EXPECT_TRUE(p->left->simple_selectors.empty());

    SharedSelector bare = one("::placeholder");
    ASSERT_TRUE(bare);
    EXPECT_EQ(name(bare->tag), "vl-placeholder");
    // With nothing before the pseudo-element, a universal compound fills the left side, so that
    // the combinator has something to join.
    EXPECT_EQ(bare->left->tag, names::kUniversal);

    // The class was written before the pseudo-element and stays with "input", while :hover was
    // written after it and moves to the thumb. The link is Descendant here but Child for the track
    // below.
    SharedSelector thumb = one("input.r::-webkit-slider-thumb:hover");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(name(thumb->tag), "vl-range-thumb");
    EXPECT_EQ(thumb->combinator, Combinator::Descendant);
    ASSERT_EQ(thumb->simple_selectors.size(), 1u);
    EXPECT_EQ(thumb->simple_selectors[0].name, names::kHover);
    ASSERT_EQ(thumb->left->simple_selectors.size(), 1u);
    EXPECT_EQ(thumb->left->simple_selectors[0].kind, SimpleSelectorKind::Class);

    SharedSelector track = one("input::-webkit-slider-runnable-track");
    ASSERT_TRUE(track);
    EXPECT_EQ(name(track->tag), "vl-range-track");
    EXPECT_EQ(track->combinator, Combinator::Child);

    // ::before is not rewritten: it stays a simple selector of the "p" compound, and the tag is
    // unchanged.
    SharedSelector before = one("p::before");
    ASSERT_TRUE(before);
    EXPECT_EQ(name(before->tag), "p");
    EXPECT_EQ(before->simple_selectors[0].name, names::kPseudoBefore);
}

TEST_F(SelectorTest, AnPlusB) {
    // Each valid row gives the step a and offset b of an+b, so "odd" is 2 and 1, and a plain "5"
    // is 0 and 5. Out-of-range numbers are clamped: 99999999999 becomes INT32_MAX. The last row
    // uses 16777217, which a float would round to 16777216, so the parts cannot be taken from a
    // token's float value.
    struct {
        const char* text;
        bool valid;
        int32_t a, b;
        // Number of selectors in the list after "of"; zero when there is no such list.
        size_t of;
    } cases[] = {
        {":nth-child(2n+1)", true, 2, 1, 0},
        {":nth-child( odd )", true, 2, 1, 0},
        {":nth-child(2n + 1)", true, 2, 1, 0},
        {":nth-child(-n+3)", true, -1, 3, 0},
        {":nth-child(n)", true, 1, 0, 0},
        {":nth-child(5)", true, 0, 5, 0},
        {":nth-child(EVEN)", true, 2, 0, 0},
        {":nth-child(+n-2)", true, 1, -2, 0},
        {":nth-child(-2n - 4)", true, -2, -4, 0},
        {":nth-last-of-type(3n)", true, 3, 0, 0},
        {":nth-child(2n of .item)", true, 2, 0, 1},
        {":nth-child(99999999999)", true, 0, INT32_MAX, 0},
        {":nth-child(2n+)", false, 0, 0, 0},
        {":nth-child(x)", false, 0, 0, 0},
        {":nth-child()", false, 0, 0, 0},
        // The parts are read as tokens: white space may separate n from what
        // follows, but not a sign or a number from the n it belongs to, and a
        // b after white space needs its sign.
        {":nth-child(3 n)", false, 0, 0, 0},
        {":nth-child(+ n)", false, 0, 0, 0},
        {":nth-child(- N + 1)", false, 0, 0, 0},
        {":nth-child(2n 1)", false, 0, 0, 0},
        {":nth-child(2n + -1)", false, 0, 0, 0},
        {":nth-child(+-n)", false, 0, 0, 0},
        {":nth-child(+ 5)", false, 0, 0, 0},
        {":nth-child(2.0n)", false, 0, 0, 0},
        {":nth-child(+odd)", false, 0, 0, 0},
        {":nth-child(n-)", false, 0, 0, 0},
        {":nth-child(-N- 2)", true, -1, -2, 0},
        {":nth-child(3n- 2)", true, 3, -2, 0},
        {":nth-child(n-3)", true, 1, -3, 0},
        {":nth-child(-n-3)", true, -1, -3, 0},
        {":nth-child(4n-3)", true, 4, -3, 0},
        {":nth-child( +N +7 )", true, 1, 7, 0},
        {":nth-child(-5)", true, 0, -5, 0},
        {":nth-child(\\6e )", true, 1, 0, 0},
        {":nth-child(16777217n+16777219)", true, 16777217, 16777219, 0},
    };
    for (const auto& c : cases) {
        SharedSelector s = one(c.text);
        ASSERT_EQ(s != nullptr, c.valid) << c.text;
        // Invalid rows have no selector to look at, so their a, b and count are placeholders that
        // are not compared.
        if (!s) continue;
        const SimpleSelector& nth = s->simple_selectors.at(0);
        EXPECT_EQ(nth.a, c.a) << c.text;
        EXPECT_EQ(nth.b, c.b) << c.text;
        EXPECT_EQ(nth.arguments().size(), c.of) << c.text;
    }
}

TEST_F(SelectorTest, FunctionalPseudoClassArguments) {
    // :is() drops an argument it cannot use and keeps the rest, so one of two is left. :not() with
    // the same arguments makes the whole selector invalid, as the validity table shows.
    SharedSelector is = one(":is(.a, ::before)");
    ASSERT_TRUE(is);
    EXPECT_EQ(is->simple_selectors[0].arguments().size(), 1u);
    SharedSelector empty_is = one(":is()");
    ASSERT_TRUE(empty_is);
    EXPECT_TRUE(empty_is->simple_selectors[0].arguments().empty());
    // Even when its only argument is dropped, the selector stays valid with an empty list. An
    // empty argument list must therefore not be taken for a parse failure.
    SharedSelector where = one(":where(::before)");
    ASSERT_TRUE(where);
    EXPECT_TRUE(where->simple_selectors[0].arguments().empty());
    SharedSelector lang = one(":lang(en)");
    ASSERT_TRUE(lang);
    // The language is kept as the text of the simple selector, not as a selector list.
    EXPECT_EQ(lang->simple_selectors[0].value(), "en");
    SharedSelector n = one(":not(a, .b)");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->simple_selectors[0].name, names::kNot);
    EXPECT_EQ(n->simple_selectors[0].arguments().size(), 2u);
}

TEST_F(SelectorTest, ListFlags) {
    // The flags are bits. Without bit 1, one bad item empties the whole list; with it, bad items
    // are skipped and the others kept. Bit 2 makes an item with a pseudo-element bad, so
    // "p::before, div" gives nothing with 2 and only "div" with 3.
    EXPECT_TRUE(list("a, , b", 0).empty());
    EXPECT_EQ(list("a, , b", 1).size(), 2u);
    EXPECT_EQ(list("a, , b", 3).size(), 2u);
    EXPECT_TRUE(list("p::before, div", 2).empty());
    EXPECT_EQ(list("p::before, div", 3).size(), 1u);
    EXPECT_EQ(list("p::before, div", 0).size(), 2u);
    EXPECT_TRUE(list("a, !b", 0).empty());
}

TEST_F(SelectorTest, Specificity) {
    struct {
        const char* text;
        // The last three fields count ids, then class-like parts, then type selectors. In
        // "a[href]:hover::before" the attribute, :hover and ::before make the 3 and "a" makes the
        // 1. :where() adds nothing for its arguments.
        Specificity expected;
    } cases[] = {
        {"*", {0, 0, 0, 0}},
        {"div", {0, 0, 0, 1}},
        // Only "c" carries a type selector; "#a" and ".b" stand on "*".
        {"#a .b c", {0, 1, 1, 1}},
        {":where(#a) p", {0, 0, 0, 1}},
        {"a[href]:hover::before", {0, 0, 3, 1}},
        {"ul li.x > #y", {0, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        SharedSelector s = one(c.text);
        ASSERT_TRUE(s) << c.text;
        // The result is written into the selector itself, so this call has to come before the
        // specificity is read.
        css_selector::compute_specificity(*s);
        EXPECT_EQ(s->specificity, c.expected) << c.text;
    }
}

TEST_F(SelectorTest, SpecificityCopiesASharedLeftPart) {
    SharedSelector first = one("#a .b");
    ASSERT_TRUE(first);
    // A second rule whose selector shares the left part of the first.
    auto second = std::make_shared<Selector>();
    second->tag = id("span");
    // From here two selectors hold the same "#a" compound, and computing one must not disturb the
    // other.
    second->left = first->left;
    second->combinator = Combinator::Child;
    css_selector::compute_specificity(*second);
    EXPECT_EQ(second->specificity, (Specificity{0, 1, 0, 1}));
    css_selector::compute_specificity(*first);
    EXPECT_EQ(first->specificity, (Specificity{0, 1, 1, 0}));
    // Once both are computed, the left parts are separate objects. A pointer to a left part taken
    // before compute_specificity may thus no longer be the one the selector uses.
    EXPECT_NE(first->left.get(), second->left.get());
}

// The tags of a selector's compounds, right to left, with the combinators
// between them.
std::string chain_of(const Selector& selector, const std::function<std::string(StringId)>& name) {
    std::string out;
    // The walk borrows plain pointers, so the selector must stay alive and unchanged until it
    // ends.
    for (const Selector* s = &selector; s != nullptr; s = s->left.get()) {
        out += name(s->tag);
        // The name follows a dot whatever the kind of the simple selector, so an id or a
        // pseudo-class looks like a class in the result.
        for (const SimpleSelector& simple : s->simple_selectors) out += "." + name(simple.name);
        // The combinator is printed as its enumerator's number: 0 is descendant, 1 child and 3
        // subsequent sibling. Reordering the enumerators breaks the expected strings.
        if (s->left) out += " " + std::to_string(static_cast<int>(s->combinator)) + " ";
    }
    return out;
}

TEST_F(SelectorTest, CompoundsCopiedOrMovedOutOutliveTheirSelector) {
    const auto named = [this](StringId i) { return name(i); };
    const std::string want = "d.e 0 c 1 b.f 3 a";
    SharedSelector parsed = one("a ~ b.f > c d.e");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(chain_of(*parsed, named), want);
    // Four ways out of one selector are set up here: a copy of the whole, a link to an inner
    // compound, a copy of an inner compound that is then moved, and a move of the head.
    Selector copied = *parsed;
    Selector moved_from_inside;
    SelectorLink link_copy = parsed->left;
    {
        Selector inner_copy = *parsed->left;
        moved_from_inside = std::move(inner_copy);
    }
    Selector moved = std::move(*parsed);
    parsed = nullptr;  // the block of compounds goes
    // The original handle is gone by now, so a left link that did not keep its compound alive
    // would read freed memory in these checks.
    EXPECT_EQ(chain_of(copied, named), want);
    EXPECT_EQ(chain_of(moved, named), want);
    EXPECT_EQ(chain_of(*link_copy, named), "c 1 b.f 3 a");
    EXPECT_EQ(chain_of(moved_from_inside, named), "c 1 b.f 3 a");

    // A copy's compounds are its own: changing them leaves the original.
    SharedSelector again = one("a > b");
    Selector changed = *again;
    // Writing through the copy's left link leaves "again" alone, so copying a Selector copies the
    // chain to its left. Copying a SelectorLink only shares the compound, as a later test checks.
    changed.left->tag = id("x");
    EXPECT_EQ(chain_of(*again, named), "b 1 a");
    EXPECT_EQ(chain_of(changed, named), "b 1 x");
}

TEST_F(SelectorTest, NestedListsAndLongChainsKeepEveryCompound) {
    const auto named = [this](StringId i) { return name(i); };
    std::string text;
    std::string want;
    // The expected string grows at the front because chain_of reads from right to left: after two
    // rounds it is "t1 1 t0". 120 compounds stay under the limit of 128.
    for (int i = 0; i < 120; ++i) {
        text += (i == 0 ? "" : " > ") + std::string("t") + std::to_string(i);
        want = "t" + std::to_string(i) + (i == 0 ? "" : " 1 ") + want;
    }
    SharedSelector deep = one(text);
    ASSERT_TRUE(deep);
    EXPECT_EQ(chain_of(*deep, named), want);
    // Selector lists inside a compound are read while it is being read.
    SharedSelector nested = one("p :is(a b, c > d) q:not(x y) r");
    ASSERT_TRUE(nested);
    EXPECT_EQ(name(nested->tag), "r");
    // These references point into the tree that "nested" holds, so it has to stay in scope until
    // the last check.
    const Selector& q = *nested->left;
    ASSERT_EQ(q.simple_selectors.size(), 1u);
    const SelectorList& negated = q.simple_selectors[0].arguments();
    // "x y" is one complex selector of two compounds, so the list has one entry, not two.
    ASSERT_EQ(negated.size(), 1u);
    EXPECT_EQ(chain_of(*negated[0], named), "y 0 x");
    const Selector& is = *q.left;
    ASSERT_EQ(is.simple_selectors.size(), 1u);
    const SelectorList& either = is.simple_selectors[0].arguments();
    ASSERT_EQ(either.size(), 2u);
    EXPECT_EQ(chain_of(*either[0], named), "b 0 a");
    EXPECT_EQ(chain_of(*either[1], named), "d 1 c");
    EXPECT_EQ(name(is.left->tag), "p");
}

TEST_F(SelectorTest, CopiedSimpleSelectorsShareArgumentLists) {
    SharedSelector s = one(":is(.x)");
    ASSERT_TRUE(s);
    auto copy = css_selector::copy_simple_selectors(s->simple_selectors);
    // The addresses are equal: a copied simple selector refers to the same argument list and does
    // not clone it. Clearing the copy only drops its share.
    EXPECT_EQ(&copy[0].arguments(), &s->simple_selectors[0].arguments());
    copy.clear();
    EXPECT_EQ(s->simple_selectors[0].arguments().size(), 1u);
}

// A link made from a handle shares the compound with the handle's other
// holders, as its copies do; a link moved from is empty.
TEST_F(SelectorTest, LinksMadeFromAHandleShareItsCompound) {
    SharedSelector held = one("a.b");
    ASSERT_TRUE(held);
    SelectorLink link = held;
    EXPECT_EQ(link.get(), held.get());
    // The two holders are "held" and "link". The copy makes three, and the move keeps it at three
    // because it hands over a share without adding one.
    EXPECT_EQ(link.use_count(), 2);
    SelectorLink copy = link;
    EXPECT_EQ(copy.get(), held.get());
    EXPECT_EQ(held.use_count(), 3);
    SelectorLink moved = std::move(link);
    EXPECT_TRUE(link == nullptr);
    EXPECT_FALSE(link);
    EXPECT_EQ(link.use_count(), 0);
    EXPECT_EQ(held.use_count(), 3);
    copy = nullptr;
    EXPECT_EQ(held.use_count(), 2);
    const SelectorLink& same = moved;
    moved = same;  // assigning a link to itself keeps it
    EXPECT_EQ(held.use_count(), 2);
    held = nullptr;
    ASSERT_TRUE(moved);
    EXPECT_EQ(name(moved->tag), "a");
    EXPECT_EQ(name(moved->simple_selectors[0].name), "b");
    // With the other holders released, the moved link alone keeps the compound alive.
    EXPECT_EQ(moved.use_count(), 1);
}

// A compound's simple selectors are its own: a copy, an assignment or a
// cut of one list leaves the other as it was.
TEST_F(SelectorTest, CompoundsOwnTheirSimpleSelectors) {
    SharedSelector parsed = one("a.b[c=d]:is(.e)");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->simple_selectors.size(), 3u);
    Selector copy = *parsed;
    copy.simple_selectors[1].set_value("changed");
    // Truncating keeps the given number of simple selectors from the front, here just ".b", and
    // must not shorten the list of "parsed".
    css_selector::truncate_simple_selectors(copy, 1);
    EXPECT_EQ(copy.simple_selectors.size(), 1u);
    EXPECT_EQ(name(copy.simple_selectors[0].name), "b");
    ASSERT_EQ(parsed->simple_selectors.size(), 3u);
    EXPECT_EQ(parsed->simple_selectors[1].value(), "d");

    copy.simple_selectors = parsed->simple_selectors;
    const SimpleSelectorList& same = copy.simple_selectors;
    copy.simple_selectors = same;  // assigning a list to itself keeps it
    // Releasing the source before reading shows that the assigned list does not lean on the parsed
    // compound's storage.
    parsed = nullptr;
    ASSERT_EQ(copy.simple_selectors.size(), 3u);
    EXPECT_EQ(copy.simple_selectors.at(1).value(), "d");
    EXPECT_EQ(copy.simple_selectors[2].arguments().size(), 1u);

    Selector moved = std::move(copy);
    EXPECT_EQ(moved.simple_selectors.size(), 3u);
    css_selector::truncate_simple_selectors(moved, 0);
    EXPECT_TRUE(moved.simple_selectors.empty());
    // A list cut to nothing must still give equal begin and end, so that a range loop over it does
    // no steps.
    EXPECT_EQ(moved.simple_selectors.begin(), moved.simple_selectors.end());
}

TEST_F(SelectorTest, CopiedSimpleSelectorsOwnTheirTexts) {
    SharedSelector s = one("[a=b]:lang(en).c");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->simple_selectors.size(), 3u);
    // The copy is a plain vector of records, each with its own text, whereas argument lists are
    // shared between copies.
    std::vector<SimpleSelector> copy = css_selector::copy_simple_selectors(s->simple_selectors);
    copy[0].set_value("changed");
    EXPECT_EQ(s->simple_selectors[0].value(), "b");
    EXPECT_EQ(copy[1].value(), "en");
    copy[1] = copy[2];  // a class has no text: the assigned record drops the old one
    // value() on a record without text gives an empty string, so callers can read it for any of
    // the kinds used here.
    EXPECT_EQ(copy[1].value(), "");
    EXPECT_TRUE(copy[1].arguments().empty());
    EXPECT_EQ(s->simple_selectors[1].value(), "en");
}

}  // namespace
}  // namespace vireolay
