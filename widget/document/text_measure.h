#pragma once
// Text measurement of the drawing container. Only the client knows glyph
// widths, so every width the cache misses is a request; each font record
// keeps the widths of its short texts within the limits below. Letter and
// word spacing are added on top. Text runs cut a long word into characters
// so that line breaking can find the furthest character that fits.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "widget/document/fonts.h"
#include "widget/remote/remote.h"

namespace document {

inline constexpr size_t kLongestCachedText = 256;
inline constexpr size_t kWidthsPerFont = 4096;
inline constexpr uint32_t kCachedTextBytes = 1048576;

// The number of characters that letter spacing follows: code points, with
// combining marks, variation selectors, skin tones, tag characters and
// joined sequences kept with the character before them.
uint32_t spacing_characters(std::string_view text);
// The offsets where those characters start, and the text's length.
std::vector<uint32_t> spacing_boundaries(std::string_view text);
// The spaces (0x20 and the no-break space) that word spacing widens.
uint32_t word_spaces(std::string_view text);
// The cuts between words and spaces: every maximal run without a space
// (0x20 or the no-break space) and each space, from 0 to the text's length.
std::vector<uint32_t> word_boundaries(std::string_view text);

// Where the decoration lines of a text go: their tops and their common
// thickness, in px. `thickness` is the text-decoration-thickness in px, 0
// for auto. `exact` is the thickness before it is drawn in whole pixels,
// `line_through_exact` the line-through's top before it is.
struct DecorationLines {
    float thickness = 0;
    float underline = 0;
    float line_through = 0;
    float overline = 0;
    float exact = 0;
    float line_through_exact = 0;
};

// The text-decoration-style keywords.
namespace decoration_style {
inline constexpr uint32_t kSolid = 0, kDouble = 1, kDotted = 2, kDashed = 3, kWavy = 4;
}
// The lines over a text whose top is `text_top` (its font's `ascent`), for a
// decorating box of `font_size` and `box_ascent` (`thickness` 0: auto), the
// underline `underline_offset` below the baseline when one is given.
DecorationLines decoration_lines(float text_top, float ascent, float font_size, float thickness,
                                 float box_ascent,
                                 std::optional<float> underline_offset = std::nullopt);

// Character boundaries, ascending from 0 to the text's length: every byte
// of printable ASCII, otherwise the starts of characters (marks, joiners
// and regional-indicator pairs stay with what they follow).
std::vector<uint32_t> character_boundaries(std::string_view text);

// Keeps (text, width) in the record's cache within the limits; nothing for
// a long text or a record that is gone.
void cache_width(FontState& state, uint64_t font_key, std::string_view text, float width);

// The width of `text` in the entry's font: the cached or asked base width
// plus the spacing. 0 for the base width when the record is gone.
float measure_entry(FontState& state, remote::Remote* remote, const FontHandleEntry& entry,
                    std::string_view text);

struct TextRun {
    uint64_t font = 0;
    std::string text;
    std::vector<uint32_t> boundaries;
    float width = -1.0f;  // widest character, -1 until computed
};

struct TextRunTable {
    std::unordered_map<uint64_t, TextRun> runs;
    uint64_t counter = 0;
};

// A text that may have to be broken inside a word in this layout run.
struct PendingText {
    uint64_t font = 0;
    std::string text;
};

// One batch of widths to ask for in as few requests as the caps allow.
class WidthBatch {
  public:
    void queue_width(const FontState& state, uint64_t font_key, std::string_view text,
                     bool enabled = true);
    // Asks the client for every queued text and caches the answers.
    void flush_widths(FontState& state, remote::Remote* remote);
    size_t size() const { return texts_.size(); }

  private:
    std::set<std::pair<uint64_t, std::string>, std::less<>> pending_;
    std::unordered_map<uint64_t, uint32_t> room_;
    std::vector<std::string> texts_;
    std::vector<uint32_t> client_fonts_;
    std::vector<uint64_t> keys_;
    uint32_t total_bytes_ = 0;
};

}  // namespace document
