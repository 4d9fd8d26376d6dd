#pragma once
// The drawing container's fonts. The client owns the real fonts: the
// container asks it for one per distinct descriptor (family, size, weight,
// italic, feature text), keeps the answer as a font record, and hands the
// layout engine a handle per request that carries the element's own
// decoration and spacing on top. Records nobody holds are released to the
// client when the cache grows past its bound and when the container goes.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vireolay/web_color/web_color.h"
#include "widget/remote/remote.h"

namespace document {

using CssColor = vireolay::WebColor;

// Looks for the descriptor index: family bytes, size, weight, italic,
// feature-text bytes.
struct FontKey {
    std::string family;
    float size = 0;
    int32_t weight = 0;
    bool italic = false;
    std::string features;
};
// Sizes compare numerically; a NaN size sorts after every number, so the
// order stays total whatever the layout engine hands in.
std::weak_ordering operator<=>(const FontKey& a, const FontKey& b);
inline bool operator==(const FontKey& a, const FontKey& b) {
    return (a <=> b) == 0;
}

// The widths of texts measured in one remote font.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using WidthCache = std::unordered_map<std::string, float, StringHash, std::equal_to<>>;

struct FontRecord {
    WidthCache widths;
    uint64_t use_stamp = 0;
    uint32_t client_font = 0;  // never 0
    remote::FontFaceMetrics metrics;
    int32_t live_handles = 0;
    uint32_t cached_text_bytes = 0;
};

// The lines one decorating box draws on a text, in that box's look.
struct DecorationLine {
    uint32_t lines = 0;   // 1 underline, 2 overline, 4 line-through
    uint32_t style = 0;   // decoration_style::kSolid ... kWavy
    float thickness = 0;  // px; 0 takes the font size's own
    CssColor color;
    // The decorating box's font size and ascent, whose lines these are; 0
    // takes the text's own.
    float font_size = 0;
    float ascent = 0;
    // The box's place among the decorations of the text's style (those of
    // its ancestors, then its own), which the drops of paint_text follow.
    uint32_t box = 0;
    // The box's text-underline-offset in px; none for auto.
    std::optional<float> underline_offset;
};

struct FontHandleEntry {
    uint64_t font_key = 0;
    uint32_t client_font = 0;
    remote::FontFaceMetrics metrics;
    float size = 0;
    uint32_t decoration_lines = 0;   // 1 underline, 2 overline, 4 line-through
    uint32_t decoration_style = 0;   // decoration_style::kSolid ... kWavy
    float decoration_thickness = 0;  // px; 0 takes the font size's own
    float letter_spacing = 0;
    float word_spacing = 0;
    CssColor decoration_color;
    // The decorations the text draws, one per decorating box, outermost
    // first and the text's own (decoration_style, _thickness, _color) last.
    std::vector<DecorationLine> decorations;
};

// A miss with this many cached fonts tries to release unused ones down to
// kFontIndexKeep.
inline constexpr size_t kFontIndexBound = 256;
inline constexpr size_t kFontIndexKeep = 127;

struct FontState {
    std::unordered_map<uint64_t, FontRecord> records;
    std::unordered_map<uint64_t, FontHandleEntry> handles;
    uint64_t key_counter = 0;
    uint64_t use_clock = 0;
    uint64_t handle_counter = 0;
    uint32_t cached_text_bytes = 0;
    std::map<FontKey, uint64_t> index;

    const FontHandleEntry* handle(uint64_t font) const {
        auto it = handles.find(font);
        return it == handles.end() ? nullptr : &it->second;
    }
    const FontRecord* record(uint64_t key) const {
        auto it = records.find(key);
        return it == records.end() ? nullptr : &it->second;
    }
    FontRecord* record(uint64_t key) {
        auto it = records.find(key);
        return it == records.end() ? nullptr : &it->second;
    }
};

}  // namespace document
