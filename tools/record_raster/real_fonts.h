#pragma once
// The client stand-in with a real font: it answers the renderer's font and
// width requests from DejaVu's faces through FreeType, decodes the widget's
// images (PNG and JPEG data URLs), and draws text runs with the same faces'
// glyphs, anti-aliased, at the positions the renderer gave, so that what is
// measured is what is drawn.
//
// A family list is matched by its first name that says monospace or serif
// (DejaVu Sans Mono, DejaVu Serif); everything else is DejaVu Sans. Bold
// (weight 600 and up) and italic take the family's own face when there is
// one; an italic without one is slanted.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/record_raster/font_client.h"
#include "tools/record_raster/raster.h"

namespace record_raster {

// The font files, by family and style; an empty path is left out.
struct FontFiles {
    std::string sans, sans_bold, sans_italic, sans_bold_italic;
    std::string serif, serif_bold, serif_italic, serif_bold_italic;
    std::string mono, mono_bold, mono_italic, mono_bold_italic;
};

// The faces of fonts-dejavu-core where Debian puts them.
FontFiles dejavu_font_files();
// One file for every family and style.
FontFiles single_font_file(std::string path);

class RealFonts final : public FontClient, public TextPainter, public ImageSource {
  public:
    // Fails with one line naming the file when the regular sans face does
    // not load; another face that does not load falls back to it.
    static std::expected<std::unique_ptr<RealFonts>, std::string> load(const FontFiles& files);
    ~RealFonts() override;
    RealFonts(const RealFonts&) = delete;
    RealFonts& operator=(const RealFonts&) = delete;

    void paint(const document::DisplayRecord& text, const document::Matrix& transform,
               std::span<float> coverage, uint32_t width, uint32_t height) const override;
    const Rgba8Image* image(uint32_t image_id) const override;
    // The ascent and descent of a font of this client, in pixels.
    std::pair<float, float> extent(uint32_t font) const;

    std::string font_name(uint32_t font) const override;
    remote::FontAnswer font(const FontWanted& wanted) override;
    float width(uint32_t font, std::string_view text) override;
    ImageSize image(uint32_t image_id, std::string_view source) override;

  private:
    struct Library;
    struct Face;
    struct Font {
        Face* face = nullptr;
        float size = 16;
        bool slanted = false;
    };
    RealFonts();
    const Font* font_of(uint32_t id) const;
    float advance(const Font& f, uint32_t glyph) const;

    std::unique_ptr<Library> library_;
    std::vector<std::unique_ptr<Face>> faces_;
    // By family (0 sans, 1 serif, 2 mono) and style (bit 0 bold, bit 1 italic).
    Face* chosen_[3][4] = {};
    std::map<uint32_t, Font> fonts_;
    uint32_t next_id_ = 1;
    std::map<uint32_t, Rgba8Image> images_;
};

}  // namespace record_raster
