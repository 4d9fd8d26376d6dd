/*
 * Checks both sides of the font cache: get_font, which asks the container once for each distinct
 * description, and description_key, the text that tells descriptions apart. The get_font tests
 * start from an empty Document and read the container's side from served.fonts_created. The key
 * test needs no document; it changes fields and searches the key for the text they should add or
 * lose.
 */
#include <cmath>
#include <limits>

#include "vireolay/computed/tests/fixture.h"

namespace vireolay {
namespace {

class FontCacheTest : public testing_support::StyleTest {
  protected:
    static FontDescription sized(float size) {
        FontDescription d;
        d.family = "serif";
        d.size = size;
        return d;
    }
};

// The first request for 16 creates handle 1, the second is answered with the same handle, and 17
// makes handle 2.
TEST_F(FontCacheTest, EachDescriptionIsCreatedOnce) {
    Document d;
    const FontEntry a = font_cache::get_font(d, &container, sized(16));
    const FontEntry b = font_cache::get_font(d, &container, sized(16));
    EXPECT_EQ(served.fonts_created, 1);
    EXPECT_EQ(a.font, b.font);
    EXPECT_TRUE(b.has_metrics);
    const FontEntry c = font_cache::get_font(d, &container, sized(17));
    EXPECT_NE(c.font, a.font);
    EXPECT_EQ(served.fonts_created, 2);
    EXPECT_EQ(d.font_borrows, 0);
}

TEST_F(FontCacheTest, ASizeOfZeroAsksNothing) {
    Document d;
    // The size is not exactly zero but is treated as such. The request ends before the container
    // is asked and before an entry is stored, so d.fonts stays empty.
    const FontEntry e = font_cache::get_font(d, &container, sized(0.00001f));
    EXPECT_EQ(e.font, 0u);
    EXPECT_FALSE(e.has_metrics);
    EXPECT_EQ(served.fonts_created, 0);
    EXPECT_TRUE(d.fonts.empty());
}

TEST_F(FontCacheTest, KeysTellDescriptionsApart) {
    FontDescription d = sized(16);
    EXPECT_EQ(font_cache::description_key(d),
              "serif:sz=16.000000:st=0:w=400:dl=0:dt=0.000000{none}:ds=0:dc=000000:ephs=:ephc="
              "000000:ephp=0");
    // With alpha 0 the colour is six hex digits; with alpha 255 the same colour gains a final FF,
    // so the two keys differ.
    d.decoration_color = WebColor{0, 255, 0, 0, 0};
    EXPECT_NE(font_cache::description_key(d).find(":dc=FF0000:"), std::string::npos);
    d.decoration_color.alpha = 255;
    EXPECT_NE(font_cache::description_key(d).find(":dc=FF0000FF:"), std::string::npos);

    FontDescription spaced = sized(16);
    EXPECT_EQ(font_cache::description_key(spaced).find(":ls="), std::string::npos);
    // The expected spelling of NaN is that of the Windows C runtime; glibc's printf would write it
    // differently.
    spaced.letter_spacing = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(font_cache::description_key(spaced).find(":ls=-nan(ind)"), std::string::npos);
    spaced.letter_spacing = -0.5f;
    EXPECT_NE(font_cache::description_key(spaced).find(":ls=-0.500000"), std::string::npos);

    FontDescription shadowed = sized(16);
    shadowed.decoration_thickness.set_keyword(2);
    shadowed.shadows.push_back(FontShadow{1, 2, 3, WebColor{0, 1, 2, 3, 4}});
    shadowed.font_smoothing = 2;
    shadowed.features = "kern=1";
    const std::string key = font_cache::description_key(shadowed);
    EXPECT_NE(key.find(":dt=def(2)"), std::string::npos);
    EXPECT_NE(key.find(":ff=kern=1:fs=2:ts=1.000000,2.000000,3.000000,01020304"),
              std::string::npos);
    // A fully transparent shadow drops out of the key altogether.
    shadowed.shadows[0].color.alpha = 0;
    EXPECT_EQ(font_cache::description_key(shadowed).find(":ts="), std::string::npos);

    // Each ancestor's lines in its look and its font's size and ascent, in
    // order, and the lines declared.
    FontDescription inherited = sized(16);
    // The first two fields appear the other way round in the key: 2.5 and 1 become
    // idl=1:idt=2.500000.
    inherited.inherited_decorations.push_back({2.5f, 1, 4, WebColor{}, 20, 16});
    inherited.inherited_decorations.push_back({0, 2, 0, WebColor{0, 0, 0, 255, 255}, 10, 8});
    const std::string two = font_cache::description_key(inherited);
    EXPECT_NE(two.find(":idl=1:idt=2.500000:ids=4:idc=000000FF:ifs=20.000000:ia=16.000000:idl=2:"
                       "idt=0.000000:ids=0:idc=0000FFFF:ifs=10.000000:ia=8.000000"),
              std::string::npos)
        << two;
    std::swap(inherited.inherited_decorations[0], inherited.inherited_decorations[1]);
    EXPECT_NE(font_cache::description_key(inherited), two);
    const std::string swapped = font_cache::description_key(inherited);
    // After the swap entry 0 is the one with size 10, so only that size changes, to 12.
    inherited.inherited_decorations[0].font_size = 12;
    EXPECT_NE(font_cache::description_key(inherited), swapped);
    FontDescription declared = sized(16);
    declared.decoration_line = 1;
    const std::string undeclared = font_cache::description_key(declared);
    // Both keys have decoration_line 1, so this field alone must make the difference.
    declared.declared_decoration_line = 1;
    EXPECT_NE(font_cache::description_key(declared), undeclared);
}

TEST_F(FontCacheTest, WithoutAContainerTheAnswerHasNoMetrics) {
    Document d;
    const FontEntry e = font_cache::get_font(d, nullptr, sized(12));
    EXPECT_FALSE(e.has_metrics);
    // Unlike a size of zero, an answer without a container is still stored.
    EXPECT_EQ(d.fonts.size(), 1u);
}

}  // namespace
}  // namespace vireolay
