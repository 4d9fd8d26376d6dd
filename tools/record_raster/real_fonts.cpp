/*
 * Answers font, width and image requests through FreeType and paints text from the same state.
 * `load` fills a table of faces by family and style. `font` picks one from it, stores it with a
 * size under a new id and returns its metrics; `width`, `extent`, `paint` and `font_name` then
 * look that id up. Both `width` and `paint` step by `advance`, so a measured run and a drawn run
 * take the same room. The FreeType faces hold size, transform and glyph slot, and cache advances
 * even from const methods, so calls on one object must not overlap across threads.
 */
#include "tools/record_raster/real_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "tools/record_raster/images.h"

namespace record_raster {

// Owns the FreeType library handle, which stays null when the library does not start.
struct RealFonts::Library {
    FT_Library ft = nullptr;
    ~Library() {
        if (ft) FT_Done_FreeType(ft);
    }
};

// Owns one opened FreeType face. Several fonts of different sizes may point to the same one.
struct RealFonts::Face {
    FT_Face ft = nullptr;
    std::string name;
    std::string path;
    // Advances in font units by glyph index.
    mutable std::unordered_map<uint32_t, long> advances;
    ~Face() {
        if (ft) FT_Done_Face(ft);
    }
};

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Changes A to Z alone, whatever the locale; bytes of UTF-8 names pass through unchanged.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// 0 sans, 1 serif, 2 mono, by the first name of the list that says one of
// them; sans when none does.
int family_class(std::string_view list) {
    size_t start = 0;
    // `<=` gives an empty list one round with an empty name; `start` then passes the size and the
    // loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        std::string name = ascii_lower(list.substr(start, end - start));
        std::erase_if(name, [](char c) { return c == '"' || c == '\''; });
        // Mono is tested before sans so that "DejaVu Sans Mono" gives 2, and sans before serif so
        // that "sans-serif" gives 0. An earlier name wins over later ones: "Georgia, sans-serif"
        // gives 1.
        if (name.find("mono") != std::string::npos || name.find("courier") != std::string::npos ||
            name.find("consol") != std::string::npos)
            return 2;
        if (name.find("sans") != std::string::npos || name.find("system-ui") != std::string::npos ||
            name.find("arial") != std::string::npos || name.find("helvetica") != std::string::npos)
            return 0;
        if (name.find("serif") != std::string::npos || name.find("times") != std::string::npos ||
            name.find("georgia") != std::string::npos)
            return 1;
        start = end + 1;
    }
    return 0;
}

// The next code point of UTF-8 text; U+FFFD for a broken sequence.
uint32_t next_code_point(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c < 0x80) {
        ++i;
        return c;
    }
    // A stray continuation byte or a sequence cut off by the end of the text consumes one byte, so
    // `i` moves on at every call and the callers' loops end.
    if (i + n > s.size() || c < 0xC0) {
        ++i;
        return 0xFFFD;
    }
    // The lead byte gives its low bits and each further byte six more: C3 A9 gives 3, then 3 << 6
    // | 0x29 = 0xE9.
    uint32_t v = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return v;
}

// To FreeType's 16.16 fixed point: 0.2 becomes 13107.
FT_Fixed fixed(double v) {
    return FT_Fixed(std::lround(v * 65536.0));
}

}  // namespace

FontFiles dejavu_font_files() {
    const std::string d = kDejaVu;
    return {d + "DejaVuSans.ttf",
            d + "DejaVuSans-Bold.ttf",
            d + "DejaVuSans-Oblique.ttf",
            d + "DejaVuSans-BoldOblique.ttf",
            d + "DejaVuSerif.ttf",
            d + "DejaVuSerif-Bold.ttf",
            d + "DejaVuSerif-Italic.ttf",
            d + "DejaVuSerif-BoldItalic.ttf",
            d + "DejaVuSansMono.ttf",
            d + "DejaVuSansMono-Bold.ttf",
            d + "DejaVuSansMono-Oblique.ttf",
            d + "DejaVuSansMono-BoldOblique.ttf"};
}

// The other paths stay empty, so `load` leaves their table entries null and `font` falls back to
// this one face.
FontFiles single_font_file(std::string path) {
    FontFiles f;
    f.sans = std::move(path);
    return f;
}

RealFonts::RealFonts() : library_(std::make_unique<Library>()) {}
// FT_Done_FreeType also frees the faces still open, so each face has to be closed before the
// library goes.
RealFonts::~RealFonts() {
    faces_.clear();
    library_.reset();
}

std::expected<std::unique_ptr<RealFonts>, std::string> RealFonts::load(const FontFiles& files) {
    std::unique_ptr<RealFonts> fonts(new RealFonts());
    if (FT_Init_FreeType(&fonts->library_->ft) != 0)
        return std::unexpected("FreeType does not start");
    // Gives null for an empty path, a file that does not open or a face without outlines; only the
    // regular sans makes that an error. The returned pointer stays good while `faces_` grows,
    // since the vector holds pointers to the faces.
    auto open = [&](const std::string& path) -> Face* {
        if (path.empty()) return nullptr;
        FT_Face ft = nullptr;
        if (FT_New_Face(fonts->library_->ft, path.c_str(), 0, &ft) != 0) return nullptr;
        if (!FT_IS_SCALABLE(ft)) {
            FT_Done_Face(ft);
            return nullptr;
        }
        auto face = std::make_unique<Face>();
        face->ft = ft;
        face->path = path;
        face->name = std::string(ft->family_name ? ft->family_name : "?") + " " +
                     (ft->style_name ? ft->style_name : "");
        fonts->faces_.push_back(std::move(face));
        return fonts->faces_.back().get();
    };
    Face* regular = open(files.sans);
    if (regular == nullptr)
        return std::unexpected("the font " +
                               (files.sans.empty() ? std::string("(none)") : files.sans) +
                               " cannot be loaded");
    const std::string* paths[3][4] = {
        {&files.sans, &files.sans_bold, &files.sans_italic, &files.sans_bold_italic},
        {&files.serif, &files.serif_bold, &files.serif_italic, &files.serif_bold_italic},
        {&files.mono, &files.mono_bold, &files.mono_italic, &files.mono_bold_italic}};
    for (int family = 0; family < 3; ++family) {
        for (int style = 0; style < 4; ++style) {
            // The regular sans is already open and is reused rather than opened twice.
            Face* f = family == 0 && style == 0 ? regular : open(*paths[family][style]);
            fonts->chosen_[family][style] = f;
        }
    }
    return fonts;
}

remote::FontAnswer RealFonts::font(const FontWanted& wanted) {
    const int family = family_class(wanted.family);
    const bool bold = wanted.weight >= 600;
    // Matches the columns of `paths`: weight 700 italic gives 1 | 2 = 3, the bold italic.
    const int style = (bold ? 1 : 0) | (wanted.italic ? 2 : 0);
    Font f;
    f.size = std::isfinite(wanted.size) ? std::clamp(wanted.size, 1.0f, 2048.0f) : 16.0f;
    // The nearest face there is: the style's own, the upright of the same
    // weight slanted for an italic, the same of the sans, the regular sans.
    const bool italic = wanted.italic;
    // A missing bold is not synthesized. With a single file, a bold italic mono request ends at
    // the regular sans, slanted but not bold. A serif without its bold face takes the sans bold
    // before the regular serif is considered.
    f.face = chosen_[family][style];
    if (f.face == nullptr && italic) {
        f.face = chosen_[family][style & 1];
        f.slanted = f.face != nullptr;
    }
    if (f.face == nullptr) f.face = chosen_[0][style];
    if (f.face == nullptr && italic) {
        f.face = chosen_[0][style & 1];
        f.slanted = f.face != nullptr;
    }
    if (f.face == nullptr) {
        f.face = chosen_[0][0];
        f.slanted = italic;
    }
    // Each call takes a fresh id, even for a request seen before, so an id keeps its face and
    // size.
    const uint32_t id = next_id_++;
    fonts_[id] = f;
    const FT_Face ft = f.face->ft;
    const double em = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    const double s = f.size / em;
    const double ascent = ft->ascender * s;
    // FreeType's descender is negative below the baseline; the answer wants a positive depth.
    const double descent = -ft->descender * s;
    double x_height = 0.5 * f.size;
    // The OS/2 table has an x-height only from version 2 on; without one, half the size stands in.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version >= 2 && os2->sxHeight > 0)
        x_height = os2->sxHeight * s;
    const double zero = advance(f, FT_Get_Char_Index(ft, '0'));
    // The last two values split the font size in the ratio of ascent to descent: at 16 px, an
    // ascent of 15 and a descent of 5 give 12 and 4. The size replaces a sum that is not positive,
    // which keeps the division defined.
    const double box = ascent + descent > 0 ? ascent + descent : f.size;
    return {id,
            {float(ascent), float(descent), float(ft->height * s), float(x_height), float(zero),
             float(f.size * ascent / box), float(f.size * descent / box)}};
}

const RealFonts::Font* RealFonts::font_of(uint32_t id) const {
    auto it = fonts_.find(id);
    return it == fonts_.end() ? nullptr : &it->second;
}

std::pair<float, float> RealFonts::extent(uint32_t font) const {
    const Font* f = font_of(font);
    if (f == nullptr) return {0, 0};
    const FT_Face ft = f->face->ft;
    const double s = f->size / (ft->units_per_EM > 0 ? ft->units_per_EM : 2048);
    return {float(ft->ascender * s), float(-ft->descender * s)};
}

// Units are cached unscaled, so one entry serves every size: 1024 units of a 2048 em are 8 px at
// 16 px. A glyph whose advance cannot be read is cached as 0.
float RealFonts::advance(const Font& f, uint32_t glyph) const {
    auto it = f.face->advances.find(glyph);
    long units = 0;
    if (it != f.face->advances.end()) {
        units = it->second;
    } else {
        FT_Fixed a = 0;
        if (FT_Get_Advance(f.face->ft, glyph, FT_LOAD_NO_SCALE, &a) == 0) units = long(a);
        f.face->advances.emplace(glyph, units);
    }
    const double em = f.face->ft->units_per_EM > 0 ? f.face->ft->units_per_EM : 2048;
    return float(units * f.size / em);
}

// Adds up single code points without kerning, just as `paint` moves its pen. An unknown id
// measures 0.
float RealFonts::width(uint32_t font, std::string_view text) {
    const Font* f = font_of(font);
    if (f == nullptr) return 0;
    double w = 0;
    for (size_t i = 0; i < text.size();)
        w += advance(*f, FT_Get_Char_Index(f->face->ft, next_code_point(text, i)));
    return float(w);
}

void RealFonts::paint(const document::DisplayRecord& d, const document::Matrix& m,
                      std::span<float> coverage, uint32_t width, uint32_t height) const {
    const Font* f = font_of(d.font);
    if (f == nullptr || coverage.size() < size_t{width} * height) return;
    const FT_Face ft = f->face->ft;
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 13.5 px is passed as 864.
    if (FT_Set_Char_Size(ft, 0, FT_F26Dot6(std::lround(f->size * 64)), 72, 72) != 0) return;
    // The device transform in FreeType's upward y, with the slant of a
    // synthetic italic applied first.
    const double slant = f->slanted ? 0.2 : 0;
    // The slant moves a point right by 0.2 of its height above the baseline, so a top at 10 px
    // shifts by 2 px. Flipping y on both sides then negates the two off-diagonal entries in
    // `matrix`.
    const double a = m[0], b = m[1], c = m[2] - slant * m[0], dd = m[3] - slant * m[1];
    FT_Matrix matrix{fixed(a), fixed(-c), fixed(-b), fixed(dd)};
    double pen = d.value0;
    const double y = d.value1;
    for (size_t i = 0; i < d.text.size();) {
        const uint32_t cp = next_code_point(d.text, i);
        const uint32_t glyph = FT_Get_Char_Index(ft, cp);
        const double ox = m[0] * pen + m[2] * y + m[4];
        const double oy = m[1] * pen + m[3] * y + m[5];
        // The pen moves in the record's coordinates, and before the skips below, so blanks and
        // glyphs that cannot be drawn still take their room.
        pen += advance(*f, glyph);
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == 0xA0) continue;
        if (!std::isfinite(ox) || !std::isfinite(oy) || std::fabs(ox) > 1e6 || std::fabs(oy) > 1e6)
            continue;
        // Whole pixels go into the bitmap's position and the rest into the outline in 1/64 px: x
        // 10.25 gives 10 and 16, y 20.75 gives 20 and -48, negative because FreeType's y points
        // up.
        const double fx = std::floor(ox), fy = std::floor(oy);
        FT_Vector delta{FT_Pos(std::lround((ox - fx) * 64)), FT_Pos(-std::lround((oy - fy) * 64))};
        // Has to come before the load, which applies the face's transform to the outline it
        // renders.
        FT_Set_Transform(ft, &matrix, &delta);
        if (FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        const FT_GlyphSlot g = ft->glyph;
        const FT_Bitmap& bm = g->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.num_grays < 2 || bm.pitch < 0) continue;
        const int64_t left = int64_t(fx) + g->bitmap_left;
        // `bitmap_top` counts upward from the baseline to the first row: baseline 20 and top 12
        // start at row 8.
        const int64_t top = int64_t(fy) - g->bitmap_top;
        const double scale = 1.0 / (bm.num_grays - 1);
        for (uint32_t row = 0; row < bm.rows; ++row) {
            const int64_t py = top + row;
            if (py < 0 || py >= int64_t(height)) continue;
            const unsigned char* src = bm.buffer + size_t(row) * size_t(bm.pitch);
            for (uint32_t col = 0; col < bm.width; ++col) {
                const int64_t px = left + col;
                if (px < 0 || px >= int64_t(width) || src[col] == 0) continue;
                float& v = coverage[size_t(py) * width + size_t(px)];
                // Overlapping glyphs add up, capped at full coverage.
                v = std::min(1.0f, v + float(src[col] * scale));
            }
        }
    }
    // The transform belongs to the shared face and would otherwise outlast this call.
    FT_Set_Transform(ft, nullptr, nullptr);
}

ImageSize RealFonts::image(uint32_t image_id, std::string_view source) {
    auto decoded = decode_data_url(source);
    if (!decoded) return {};
    // The size is read before the picture is moved into the map.
    ImageSize size{true, float(decoded->width), float(decoded->height)};
    images_[image_id] = std::move(*decoded);
    return size;
}

// The pointer stays good while other ids are added, as map entries do not move; a new picture
// under the same id replaces what it points to.
const Rgba8Image* RealFonts::image(uint32_t image_id) const {
    auto it = images_.find(image_id);
    return it == images_.end() ? nullptr : &it->second;
}

std::string RealFonts::font_name(uint32_t font) const {
    const Font* f = font_of(font);
    if (f == nullptr) return "no font";
    char size[32];
    std::snprintf(size, sizeof size, " %.4g px", f->size);
    return f->face->name + (f->slanted ? " slanted" : "") + size;
}

}  // namespace record_raster
