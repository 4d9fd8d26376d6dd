/*
 * Checks how the text of a style attribute becomes stored declarations, and when the cache of
 * parsed declarations takes part. A simple text is split at its semicolons and its pieces are
 * cached one by one; a text that cannot be split this way is parsed whole and leaves the cache
 * empty. The tests tell the two paths apart by the cache's size and keys, and read the outcome
 * from the declaration store.
 */
#include "vireolay/cascade/inline_style.h"

#include "vireolay/cascade/tests/fixture.h"

namespace vireolay {
namespace {

class InlineStyleTest : public testing_support::CascadeTest {
  protected:
    // Each call fills a new store but shares the fixture's cache, so a later call can hit what an
    // earlier one left behind.
    DeclarationStore apply(std::string_view text, bool with_container = false) {
        DeclarationStore store;
        cascade::set_style_text(store, *names, cache, text, with_container ? &container : nullptr);
        return store;
    }
    cascade::StyleTextCache cache;
};

TEST_F(InlineStyleTest, DeclarationTextsAreSplitOrParsedWhole) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> cached;  // empty: the whole-text path
        std::string_view color;                // what the store ends with
    };
    // Empty pieces are dropped and outer white space is trimmed, while spaces around the colon
    // stay in the key. Semicolons inside quotes or balanced parentheses do not split. A brace, an
    // unbalanced parenthesis, a comment, a backslash or an open string sends the text down the
    // whole-text path; there the unclosed calc swallows the colour after it, so the result is "-".
    const Case cases[] = {
        {"color:red;;width:1px", {"color:red", "width:1px"}, "#ff0000ff"},
        {" \tcolor : red ; \v", {"color : red"}, "#ff0000ff"},
        {"content:'a;b'", {"content:'a;b'"}, "-"},
        {"color:rgb(0,0,255)", {"color:rgb(0,0,255)"}, "#0000ffff"},
        {"content:'}';color:red", {}, "#ff0000ff"},
        {"width:calc((1px);color:red", {}, "-"},
        {"a:1);color:red", {}, "#ff0000ff"},
        {"color:red /* x */", {}, "#ff0000ff"},
        {"color:\\72 ed", {}, "#ff0000ff"},
        {"content:'a", {}, "-"},
    };
    for (const Case& c : cases) {
        // A new cache per case, so its size counts the pieces of this text alone.
        cascade::StyleTextCache fresh;
        DeclarationStore store;
        cascade::set_style_text(store, *names, fresh, c.text, nullptr);
        EXPECT_EQ(fresh.size(), c.cached.size()) << c.text;
        for (const std::string_view chunk : c.cached)
            EXPECT_TRUE(fresh.find(chunk, false).has_value()) << c.text;
        EXPECT_EQ(show(store, "color"), c.color) << c.text;
    }
}

TEST_F(InlineStyleTest, TheAnimationOverlayDropsRawCopies) {
    const DeclarationStore overlay = apply("-vl-anim:1;opacity:.5");
    EXPECT_EQ(overlay.declarations.at(id_of("opacity")).value.as_number(), 0.5f);
    EXPECT_FALSE(overlay.declarations.contains(id_of("-vl-raw-opacity")));
    // The marker takes effect only as the first declaration and under its exact name: no marker, a
    // longer name and a marker at the end all keep the raw copy.
    for (const std::string_view text :
         {"opacity:.5", "-vl-animation: 1;opacity:.5", "opacity:.5;-vl-anim:1"}) {
        const DeclarationStore plain = apply(text);
        EXPECT_TRUE(plain.declarations.contains(id_of("-vl-raw-opacity"))) << text;
    }
    // The cached "opacity:.5" keeps its raw copy for the next plain use.
    EXPECT_TRUE(apply("opacity:.5").declarations.contains(id_of("-vl-raw-opacity")));
}

TEST_F(InlineStyleTest, WhatIsCachedAndWhatIsParsedAgain) {
    apply("width:50px", false);
    apply("width:50px", true);
    EXPECT_EQ(cache.size(), 2u);                            // with and without a container
    EXPECT_EQ(show(apply("width:50px"), "width"), "50/9");  // a hit replays the same value
    EXPECT_EQ(cache.size(), 2u);
    // Neither the vw length nor the calc with dvh is added, so the count stays at 2.
    apply("width:50vw;height:calc(1dvh + 1px)");
    EXPECT_EQ(cache.size(), 2u);

    // Builds a declaration of exactly the given size. For 511 that is 9 characters of head, 501 of
    // filling and the closing quote. The size must be at least 10, or the unsigned subtraction
    // wraps.
    const auto text_of = [](size_t size) {
        const std::string head = "content:'";
        return head + std::string(size - head.size() - 1, 'x') + "'";
    };
    // The length limit lies between these two calls: 512 characters are not cached, 511 are.
    apply(text_of(512));
    EXPECT_EQ(cache.size(), 2u);
    apply(text_of(511));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_TRUE(cache.find(text_of(511), false).has_value());
}

TEST_F(InlineStyleTest, InlineDeclarationsYieldOnlyToImportantOnes) {
    DeclarationStore store;
    style::store_declaration(
        store, id_of("color"),
        Declaration{.value = CssValue::color(WebColor::rgba(0, 0, 255)), .important = true});
    style::store_declaration(store, id_of("width"),
                             Declaration{.value = CssValue::length(CssLength{9, 3, {}, false})});
    // The stored blue is important and survives the plain red, while the stored width is not and
    // gives way.
    cascade::set_style_text(store, *names, cache, "color:red;width:1px", nullptr);
    EXPECT_EQ(show(store, "color"), "#0000ffff!");
    EXPECT_EQ(show(store, "width"), "1/9");
    // Between two important declarations the inline one, stored later, wins.
    cascade::set_style_text(store, *names, cache, "color:red !important", nullptr);
    EXPECT_EQ(show(store, "color"), "#ff0000ff!");
}

TEST_F(InlineStyleTest, TheCacheEmptiesItselfPastItsBounds) {
    // The loop runs one past the bound and all entries stay, because the insertion that crosses
    // the bound does not clear the cache. The next one does, and then holds the cache alone.
    for (size_t i = 0; i <= cascade::kMaxCachedDeclarations; ++i)
        cache.insert("w" + std::to_string(i), false, {});
    EXPECT_EQ(cache.size(), cascade::kMaxCachedDeclarations + 1);
    cache.insert("last", false, {});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.find("last", false).has_value());

    cascade::StyleTextCache bytes;
    const std::string big(400000, 'b');
    // The bound on bytes behaves alike: three texts of 400001 bytes stay together, and the short
    // fourth insertion empties the cache before adding itself.
    for (const char c : {'1', '2', '3'}) bytes.insert(big + c, false, {});
    EXPECT_EQ(bytes.size(), 3u);
    bytes.insert("x", true, {});
    EXPECT_EQ(bytes.size(), 1u);
}

}  // namespace
}  // namespace vireolay
