/*
 * Measures text widths through a per-font cache and finds where text may be split. Two separate
 * walks over UTF-8 feed this: a loose one that counts characters for letter spacing, and a strict
 * one that yields the cuts used for line breaking. A width is looked up in the font record,
 * fetched from the remote on a miss, and spacing is then added on top of the cached value. Text
 * runs store their strict cuts at creation; measuring or breaking a run walks those cuts, and the
 * first uncached character also measures the pending texts in one batch.
 */
#include "widget/document/text_measure.h"

#include <algorithm>

#include <limits>

#include "platform/system/fatal.h"
#include "widget/document/drawing_container.h"

namespace document {

namespace {

struct CodePoint {
    uint32_t value;
    uint32_t size;
};

// The loose walk of letter spacing: the lead byte alone says the length.
CodePoint loose_code_point(std::string_view t, size_t at) {
    const uint8_t b0 = static_cast<uint8_t>(t[at]);
    if (b0 < 0x80) return {b0, 1};
    uint32_t size = b0 >= 0xC0 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : 4;
    // Clips a sequence cut short by the end of the text, so the loop below never reads past it.
    // The mask for the lead byte is picked from the clipped size.
    size = static_cast<uint32_t>(std::min<size_t>(size, t.size() - at));
    uint32_t value = size == 2 ? (b0 & 0x1Fu) : size == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (uint32_t i = 1; i < size; ++i)
        value = (value << 6) | (static_cast<uint8_t>(t[at + i]) & 0x3Fu);
    return {value, size};
}

// The strict walk of character boundaries: a bad or cut-short sequence is
// one byte.
CodePoint strict_code_point(std::string_view t, size_t at) {
    const uint8_t b0 = static_cast<uint8_t>(t[at]);
    uint32_t size = 1;
    uint32_t value = b0;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        size = 2, value = b0 & 0x1Fu;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        size = 3, value = b0 & 0x0Fu;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        size = 4, value = b0 & 0x07u;
    // Besides ASCII, this takes stray continuation bytes and leads outside C2 to F4. Their value
    // is the byte itself, below 0x100, so no continuation range can match it.
    if (size == 1) return {b0, 1};
    if (t.size() - at < size) return {0xFFFD, 1};
    for (uint32_t i = 1; i < size; ++i) {
        const uint8_t b = static_cast<uint8_t>(t[at + i]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (b & 0x3Fu);
    }
    return {value, size};
}

// Both ends are inclusive.
struct Range {
    uint32_t first;
    uint32_t last;
};

bool in_ranges(uint32_t cp, std::initializer_list<Range> ranges) {
    for (const Range& r : ranges) {
        if (cp >= r.first && cp <= r.last) return true;
    }
    return false;
}

// Glues in both directions: it continues the character before it, and both walks also attach the
// code point that follows it.
constexpr uint32_t kJoiner = 0x200D;

bool continues_for_spacing(uint32_t cp) {
    return in_ranges(cp, {{0x0300, 0x036F},
                          {0x1AB0, 0x1AFF},
                          {0x1DC0, 0x1DFF},
                          {0x20D0, 0x20FF},
                          {0xFE00, 0xFE0F},
                          {0xFE20, 0xFE2F},
                          {0x1F3FB, 0x1F3FF},
                          {0xE0020, 0xE007F},
                          {kJoiner, kJoiner}});
}

// A wider set than the one for spacing. U+200C, for example, counts as a new character for letter
// spacing but never gets a line-break cut before it.
bool continues_for_breaking(uint32_t cp) {
    return in_ranges(cp, {{0x0300, 0x036F},
                          {0x0483, 0x0489},
                          {0x0591, 0x05BD},
                          {0x0610, 0x061A},
                          {0x064B, 0x065F},
                          {0x0900, 0x0903},
                          {0x093A, 0x094F},
                          {0x1AB0, 0x1AFF},
                          {0x1DC0, 0x1DFF},
                          {0x200C, 0x200D},
                          {0x20D0, 0x20FF},
                          {0xFE00, 0xFE0F},
                          {0xFE20, 0xFE2F},
                          {0x1F3FB, 0x1F3FF},
                          {0xE0020, 0xE007F},
                          {0xE0100, 0xE01EF}});
}

bool regional_indicator(uint32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// Empties one font's cache and gives its bytes back to the total shared by all fonts. The min
// keeps that total from dropping below zero.
void clear_widths(FontState& state, FontRecord& record) {
    state.cached_text_bytes -= std::min(state.cached_text_bytes, record.cached_text_bytes);
    record.cached_text_bytes = 0;
    record.widths.clear();
}

// Calls `start(offset)` at every code point that begins a spacing
// character, the first included.
template <typename OnStart>
void walk_spacing_characters(std::string_view text, OnStart start) {
    bool after_joiner = false;
    for (size_t at = 0; at < text.size();) {
        const CodePoint cp = loose_code_point(text, at);
        if (at == 0 || !(after_joiner || continues_for_spacing(cp.value))) start(at);
        after_joiner = cp.value == kJoiner;
        at += cp.size;
    }
}

}  // namespace

// For "e" followed by U+0301 (bytes CC 81) the walk starts once, so the result is 1.
uint32_t spacing_characters(std::string_view text) {
    uint32_t count = 0;
    walk_spacing_characters(text, [&](size_t) { ++count; });
    return count;
}

// The end of the text is added as a last cut, so neighbouring entries delimit one character each.
// Empty text gives just {0}.
std::vector<uint32_t> spacing_boundaries(std::string_view text) {
    std::vector<uint32_t> cuts;
    walk_spacing_characters(text, [&](size_t at) { cuts.push_back(static_cast<uint32_t>(at)); });
    cuts.push_back(static_cast<uint32_t>(text.size()));
    return cuts;
}

// Counts plain spaces and no-break spaces (bytes C2 A0). The second byte is skipped once the pair
// has matched.
uint32_t word_spaces(std::string_view text) {
    uint32_t count = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == ' ') {
            ++count;
        } else if (static_cast<uint8_t>(text[at]) == 0xC2 && at + 1 < text.size() &&
                   static_cast<uint8_t>(text[at + 1]) == 0xA0) {
            ++count;
            ++at;
        }
    }
    return count;
}

// Returns ascending byte offsets that begin with 0 and end with the text's length; empty text
// gives {0}.
std::vector<uint32_t> character_boundaries(std::string_view text) {
    std::vector<uint32_t> out;
    const uint32_t length = static_cast<uint32_t>(text.size());
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) <= 0x7E;
    });
    // In printable ASCII each byte is its own character, so the cuts are simply 0 to length and no
    // decoding is needed.
    if (ascii) {
        out.resize(size_t(length) + 1);
        for (uint32_t i = 0; i <= length; ++i) out[i] = i;
        return out;
    }
    out.push_back(0);
    bool after_joiner = false;
    uint32_t indicators = 0;  // consecutive regional indicators before this one
    for (size_t at = 0; at < text.size();) {
        const CodePoint cp = strict_code_point(text, at);
        const bool indicator = regional_indicator(cp.value);
        // Regional indicators pair up into flags, so an indicator joins the previous one when an
        // odd number come before it. Four in a row, 4 bytes each, give the cuts 0, 8 and 16.
        const bool continues =
            after_joiner || continues_for_breaking(cp.value) || (indicator && indicators % 2 == 1);
        if (at != 0 && !continues) out.push_back(static_cast<uint32_t>(at));
        indicators = indicator ? indicators + 1 : 0;
        after_joiner = cp.value == kJoiner;
        at += cp.size;
    }
    if (length != 0) out.push_back(length);
    return out;
}

// Stores a width without letter or word spacing. Overlong text and unknown fonts are ignored.
void cache_width(FontState& state, uint64_t font_key, std::string_view text, float width) {
    if (text.size() > kLongestCachedText) return;
    FontRecord* record = state.record(font_key);
    if (record == nullptr) return;
    const uint32_t size = static_cast<uint32_t>(text.size());
    bool cleared = false;
    // A full table is dropped whole; there is no eviction of single entries.
    if (record->widths.size() >= kWidthsPerFont) {
        clear_widths(state, *record);
        cleared = true;
    }
    // The byte budget spans all fonts, but only this font's entries are dropped to make room. If
    // the other fonts alone fill it, the width is not cached.
    if (uint64_t(state.cached_text_bytes) + size > kCachedTextBytes) {
        if (!cleared) clear_widths(state, *record);
        if (uint64_t(state.cached_text_bytes) + size > kCachedTextBytes) return;
    }
    // Leaving here keeps the byte counts right: a text already stored must not be added to them
    // twice.
    if (record->widths.contains(text)) return;
    record->widths.emplace(std::string(text), width);
    record->cached_text_bytes += size;
    state.cached_text_bytes += size;
}

float measure_entry(FontState& state, remote::Remote* remote, const FontHandleEntry& entry,
                    std::string_view text) {
    float width = 0.0f;
    if (const FontRecord* record = state.record(entry.font_key)) {
        if (auto hit = record->widths.find(text); hit != record->widths.end()) {
            width = hit->second;
        } else {
            // The width is held by value because cache_width may clear the very table that was
            // just searched.
            width = remote ? remote->measure_text(record->client_font, text) : 0.0f;
            cache_width(state, entry.font_key, text, width);
        }
    }
    // Spacing belongs to the handle, not to the font record, so it is added after the lookup.
    // Handles that share a font_key can then use the same cached width with different spacing.
    if (entry.letter_spacing != 0)
        width += entry.letter_spacing * static_cast<float>(spacing_characters(text));
    if (entry.word_spacing != 0)
        width += entry.word_spacing * static_cast<float>(word_spaces(text));
    return width;
}

// Queues a text if its width is worth asking for: short enough, not yet cached, not queued already
// and within the cache limits.
void WidthBatch::queue_width(const FontState& state, uint64_t font_key, std::string_view text,
                             bool enabled) {
    if (!enabled || text.size() > kLongestCachedText) return;
    const FontRecord* record = state.record(font_key);
    if (record != nullptr && record->widths.contains(text)) return;
    std::pair<uint64_t, std::string> pair{font_key, std::string(text)};
    if (pending_.contains(pair)) return;
    // Tracks how many more widths this font's table can take. Starting from the free slots and
    // stopping at zero keeps a flush from filling the table so far that cache_width would clear
    // it.
    auto [room, first] = room_.try_emplace(font_key, uint32_t(kWidthsPerFont));
    if (first && record != nullptr) {
        room->second = record->widths.size() >= kWidthsPerFont
                           ? 0
                           : static_cast<uint32_t>(kWidthsPerFont - record->widths.size());
    }
    const uint32_t size = static_cast<uint32_t>(text.size());
    if (room->second == 0 || uint64_t(total_bytes_) + size > kCachedTextBytes) return;
    --room->second;
    total_bytes_ += size;
    // texts_, client_fonts_ and keys_ are parallel and must grow together. The text is copied here
    // before the pair is moved into pending_.
    texts_.push_back(pair.second);
    pending_.insert(std::move(pair));
    client_fonts_.push_back(record != nullptr ? record->client_font : 0);
    keys_.push_back(font_key);
}

// Sends the queue as one request and caches the answers by position. The batch ends up empty
// either way; without a remote the queued texts are dropped unmeasured.
void WidthBatch::flush_widths(FontState& state, remote::Remote* remote) {
    if (!texts_.empty() && remote != nullptr) {
        std::vector<remote::TextItem> items;
        items.reserve(texts_.size());
        for (size_t i = 0; i < texts_.size(); ++i) items.push_back({texts_[i], client_fonts_[i]});
        const std::vector<float> widths = remote->measure_text_batch(items);
        // A reply may hold fewer widths than were asked for; the texts left over stay uncached.
        const size_t answered = std::min(widths.size(), texts_.size());
        for (size_t i = 0; i < answered; ++i) cache_width(state, keys_[i], texts_[i], widths[i]);
    }
    *this = WidthBatch{};
}

float DrawingContainer::text_width(std::string_view text, uint64_t font) {
    auto state = fonts.borrow_mut();
    const FontHandleEntry* entry = state->handle(font);
    if (entry == nullptr) return 0.0f;
    // Measuring can change the font state, so it works from a copy of the handle entry instead of
    // a pointer into that state.
    const FontHandleEntry copy = *entry;
    return measure_entry(*state, remote.get(), copy, text);
}

// Returns 0 for an unknown font. Real ids start at 1 or above, since the counter is raised before
// use and stops the program rather than wrapping.
uint64_t DrawingContainer::create_text_run(std::string_view text, uint64_t font) {
    if (fonts.borrow()->handle(font) == nullptr) return 0;
    auto table = text_runs.borrow_mut();
    if (table->counter == std::numeric_limits<uint64_t>::max()) {
        platform::fatal_stop("document::DrawingContainer: text run ids past their range");
    }
    const uint64_t id = ++table->counter;
    // The width of -1 marks the run as not yet measured; text_run_width fills it in.
    table->runs.emplace(id, TextRun{font, std::string(text), character_boundaries(text), -1.0f});
    return id;
}

float DrawingContainer::segment_width(const TextRun& run, size_t a, size_t b, bool prefetch) {
    std::string_view segment = std::string_view(run.text).substr(a, b - a);
    // Measures up to the first NUL byte; with none, find gives npos and the segment stays whole.
    segment = segment.substr(0, segment.find('\0'));
    if (prefetch && b - a <= kLongestCachedText) {
        auto state = fonts.borrow_mut();
        const FontHandleEntry* entry = state->handle(run.font);
        const FontRecord* record = entry ? state->record(entry->font_key) : nullptr;
        // A miss is the trigger: the characters of all pending texts are fetched along with this
        // one, instead of one request per character.
        if (entry != nullptr && !(record != nullptr && record->widths.contains(segment))) {
            // The list is taken out and reset, so each pending text is expanded once.
            std::vector<PendingText> pending = std::move(*pending_texts.borrow_mut());
            *pending_texts.borrow_mut() = {};
            WidthBatch batch;
            for (const PendingText& item : pending) {
                const FontHandleEntry* owner = state->handle(item.font);
                if (owner == nullptr) continue;
                // Text made of spaces alone needs just one entry, as its characters are all the
                // same.
                if (std::all_of(item.text.begin(), item.text.end(),
                                [](char c) { return c == ' '; })) {
                    batch.queue_width(*state, owner->font_key, " ");
                    continue;
                }
                const std::vector<uint32_t> cuts = character_boundaries(item.text);
                for (size_t i = 0; i + 1 < cuts.size(); ++i) {
                    batch.queue_width(
                        *state, owner->font_key,
                        std::string_view(item.text).substr(cuts[i], cuts[i + 1] - cuts[i]));
                }
            }
            batch.flush_widths(*state, remote.get());
        }
    }
    // The font borrow above has ended with its block, before text_width takes its own. This call
    // still measures the segment if the batch did not cover it.
    return text_width(segment, run.font);
}

// Gives the width of the widest single character, not of the whole run: characters 5, 9 and 7 wide
// give 9. That is the narrowest the run can get when broken at every cut.
float DrawingContainer::text_run_width(uint64_t id) {
    auto table = text_runs.borrow_mut();
    auto it = table->runs.find(id);
    if (it == table->runs.end()) return 0.0f;
    TextRun& run = it->second;
    if (run.width >= 0) return run.width;
    // Starting at 0 keeps the result from being negative, so a stored width can't be mistaken for
    // the unmeasured mark.
    float widest = 0.0f;
    for (size_t i = 0; i + 1 < run.boundaries.size(); ++i) {
        widest =
            std::max(widest, segment_width(run, run.boundaries[i], run.boundaries[i + 1], true));
    }
    run.width = widest;
    return widest;
}

// Returns the byte offset where a line beginning at `start` should end. An unknown id, or a start
// with no character left after it, returns `start` itself.
size_t DrawingContainer::text_run_break(uint64_t id, size_t start, float available) {
    auto table = text_runs.borrow();
    auto it = table->runs.find(id);
    if (it == table->runs.end()) return start;
    const TextRun& run = it->second;
    const std::vector<uint32_t>& cuts = run.boundaries;
    const size_t n = cuts.size();
    const size_t d =
        static_cast<size_t>(std::lower_bound(cuts.begin(), cuts.end(), start) - cuts.begin());
    if (d + 1 >= n) return start;
    // The first character is taken even if it doesn't fit, so a caller looping over lines always
    // moves forward.
    if (available <= 0 || segment_width(run, start, cuts[d + 1], start == cuts[d]) > available) {
        return cuts[d + 1];
    }
    // Measures the whole stretch from `start` rather than summing characters. The search relies on
    // these widths not shrinking as k grows.
    auto prefix = [&](size_t k) {
        return text_width(std::string_view(run.text).substr(start, cuts[k] - start), run.font);
    };
    // From here cuts[hi] is known to fit and no cut past lo can be the answer.
    size_t hi = d + 1;
    size_t lo = n - 1;
    // Doubling steps keep the measured prefixes short when the line is much shorter than the run.
    // With ten characters 10 wide and 65 available, k = 2 and 4 fit and 8 doesn't, leaving hi = 4
    // and lo = 7.
    for (size_t step = 1; hi < lo; step *= 2) {
        const size_t k = std::min(hi + step, lo);
        if (prefix(k) > available) {
            lo = k - 1;
            break;
        }
        hi = k;
    }
    while (hi < lo) {
        // Rounding up makes mid larger than hi, so the loop ends even when lo is hi + 1. In the
        // example 6 fits and 7 doesn't, so the line ends at cuts[6].
        const size_t mid = (lo + hi + 1) / 2;
        if (prefix(mid) <= available)
            hi = mid;
        else
            lo = mid - 1;
    }
    return cuts[hi];
}

// The counter is left alone, so the id of a deleted run is not handed out again.
void DrawingContainer::delete_text_run(uint64_t id) {
    text_runs.borrow_mut()->runs.erase(id);
}

}  // namespace document
