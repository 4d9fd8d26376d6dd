/*
 * Caches the client's fonts per descriptor and hands out counted handles on top of them. A
 * descriptor leads through the index to a font key and from there to a record, while a handle
 * entry keeps its own copy of the metrics beside the element's decorations and spacing. Releasing
 * a handle only lowers its record's live count; the record stays cached until eviction or the
 * final release sends its font back. Index and records must change together, because a hit in the
 * index expects its record to exist.
 */
#include "widget/document/fonts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/sort/stable_sort.h"
#include "platform/system/fatal.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/document/document.h"
#include "widget/document/drawing_container.h"

namespace document {

namespace {

// Two NaN sizes are equivalent, so a NaN descriptor finds its own entry again. With plain `<`
// alone a NaN would look equivalent to every size and break the index's ordering.
std::weak_ordering compare_sizes(float a, float b) {
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na || nb)
        return na == nb ? std::weak_ordering::equivalent
                        : (na ? std::weak_ordering::greater : std::weak_ordering::less);
    if (a < b) return std::weak_ordering::less;
    if (b < a) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

// Counts before returning, so the first value is 1 and 0 stays free to mean no font. At the top of
// the range it stops instead of wrapping round to 0 and to values already handed out.
uint64_t next(uint64_t& counter, std::string_view what) {
    if (counter == std::numeric_limits<uint64_t>::max()) {
        platform::fatal_stop("document::DrawingContainer: counter past its range: ", what);
    }
    return ++counter;
}

}  // namespace

std::weak_ordering operator<=>(const FontKey& a, const FontKey& b) {
    if (auto c = a.family.compare(b.family); c != 0)
        return c < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
    if (auto c = compare_sizes(a.size, b.size); c != 0) return c;
    if (auto c = a.weight <=> b.weight; c != 0) return c;
    if (auto c = a.italic <=> b.italic; c != 0) return c;
    const int c = a.features.compare(b.features);
    return c < 0   ? std::weak_ordering::less
           : c > 0 ? std::weak_ordering::greater
                   : std::weak_ordering::equivalent;
}

vireolay::FontEntry DrawingContainer::create_font(const vireolay::FontDescription& d) {
    auto state = fonts.borrow_mut();
    FontKey key{d.family, d.size, d.weight, d.style == 1, d.features};
    uint64_t font_key = 0;
    if (auto found = state->index.find(key); found != state->index.end()) {
        font_key = found->second;
    } else {
        // Eviction runs before the client is asked, so a miss at the bound evicts even if the
        // request then fails. The bound is soft: if all 256 fonts have live handles nothing can go
        // and the index grows to 257.
        if (state->index.size() >= kFontIndexBound) evict_fonts(*state);
        std::optional<remote::FontAnswer> answer;
        if (remote) {
            answer = remote->request_font_for_text(
                d.family, d.size, static_cast<uint32_t>(d.weight), key.italic, d.features);
        }
        // A failure leaves no record, index entry or handle behind, so the next request for the
        // same descriptor asks the client again.
        if (!answer || answer->handle == 0) {
            vireolay::FontEntry none;
            none.has_metrics = true;
            none.metrics = vireolay::FontMetrics{};
            none.metrics.draw_spaces = 1;
            return none;
        }
        font_key = next(state->key_counter, "font keys");
        FontRecord record;
        record.client_font = answer->handle;
        record.metrics = answer->metrics;
        state->records.emplace(font_key, std::move(record));
        state->index.emplace(std::move(key), font_key);
    }
    FontRecord& record = state->records.at(font_key);
    // Hits are stamped as well as misses, which makes the stamp order least recently requested
    // first for eviction.
    record.use_stamp = next(state->use_clock, "font use clock");
    ++record.live_handles;
    const uint64_t handle = next(state->handle_counter, "font handles");
    FontHandleEntry entry;
    entry.font_key = font_key;
    entry.client_font = record.client_font;
    entry.metrics = record.metrics;
    entry.size = d.size;
    entry.decoration_lines = d.decoration_line;
    entry.decoration_style = d.decoration_style;
    entry.letter_spacing = d.letter_spacing;
    entry.word_spacing = d.word_spacing;
    entry.decoration_color = d.decoration_color;
    auto length_px = [&](const vireolay::CssLength& length) {
        const remote::FontFaceMetrics& fm = record.metrics;
        vireolay::css_length::PxContext lengths;
        lengths.font_size = d.size;
        // Without an x-height, ex falls back to half the ascent: an ascent of 12 gives 6 px. The
        // metrics returned below use the same fallback.
        lengths.ex_size = fm.x_height > 0 ? fm.x_height : fm.ascent * 0.5f;
        lengths.ch_size = fm.zero_width;
        // A percentage is of 1em.
        return vireolay::css_length::to_px(lengths, length, d.size);
    };
    auto thickness_px = [&](const vireolay::CssLength& thickness) {
        // 0 leaves the thickness to the font size's own; negative lengths are clamped to that
        // value too.
        if (d.decoration_line == 0 || thickness.is_predefined) return 0.0f;
        return std::max(length_px(thickness), 0.0f);
    };
    entry.decoration_thickness = thickness_px(d.decoration_thickness);
    uint32_t from_ancestors = 0;
    for (size_t i = 0; i < d.inherited_decorations.size(); ++i) {
        const vireolay::DecorationLook& inherited = d.inherited_decorations[i];
        // Keeps only the ancestor's lines that this text still draws. An ancestor left with none
        // is skipped, yet the box number stored is the loop index, so later boxes keep their
        // place.
        const uint32_t lines = inherited.lines & d.decoration_line;
        if (lines == 0) continue;
        entry.decorations.push_back({lines, inherited.style, std::max(inherited.thickness, 0.0f),
                                     inherited.color, inherited.font_size, inherited.ascent,
                                     static_cast<uint32_t>(i), std::nullopt});
        if (!inherited.underline_offset_auto)
            entry.decorations.back().underline_offset = inherited.underline_offset;
        from_ancestors |= lines;
    }
    // The text's own box draws the lines no ancestor supplied, plus those it declares itself. With
    // underline and overline in effect (3) and an ancestor underlining (1), own is 2; if the
    // element also declares underline, own is 3 and the underline is drawn once per box.
    const uint32_t own =
        (d.decoration_line & ~from_ancestors) | (d.declared_decoration_line & d.decoration_line);
    if (own != 0) {
        entry.decorations.push_back({own, d.decoration_style, entry.decoration_thickness,
                                     d.decoration_color, d.size, record.metrics.ascent,
                                     static_cast<uint32_t>(d.inherited_decorations.size()),
                                     std::nullopt});
        if (!d.underline_offset.is_predefined) {
            const float offset = length_px(d.underline_offset);
            // An offset that is not finite is left unset, which reads as auto.
            if (std::isfinite(offset)) entry.decorations.back().underline_offset = offset;
        }
    }
    state->handles.emplace(handle, entry);

    const remote::FontFaceMetrics& m = record.metrics;
    vireolay::FontEntry out;
    out.font = handle;
    out.has_metrics = true;
    out.metrics.font_size = d.size;
    // The height never falls below ascent plus descent: 12 and 4 with a line height of 15 give 16.
    out.metrics.height = std::max(m.ascent + m.descent, m.line_height);
    out.metrics.ascent = m.ascent;
    out.metrics.descent = m.descent;
    out.metrics.x_height = m.x_height > 0 ? m.x_height : m.ascent * 0.5f;
    out.metrics.ch_width = m.zero_width;
    out.metrics.sub_shift = d.size / 5;
    out.metrics.super_shift = d.size / 3;
    out.metrics.draw_spaces = d.decoration_line != 0 ? 1 : 0;
    return out;
}

// Leaves the index alone, so the caller must erase the matching entry. An unknown key does
// nothing.
void DrawingContainer::forget_font_record(FontState& state, uint64_t font_key) {
    auto it = state.records.find(font_key);
    if (it == state.records.end()) return;
    if (remote) remote->send_value_70(it->second.client_font);
    // The subtraction is capped at the total, since an unsigned count would otherwise wrap to a
    // huge value.
    state.cached_text_bytes -= std::min(state.cached_text_bytes, it->second.cached_text_bytes);
    state.records.erase(it);
}

void DrawingContainer::evict_fonts(FontState& state) {
    // Points at a key inside the index, so the index must not lose entries while these are in use.
    struct Unused {
        uint64_t stamp;
        const FontKey* key;
        uint64_t font_key;
    };
    std::vector<Unused> unused;
    for (const auto& [key, font_key] : state.index) {
        const FontRecord* record = state.record(font_key);
        if (record != nullptr && record->live_handles == 0)
            unused.push_back({record->use_stamp, &key, font_key});
    }
    // The index walk is in key order already, so a stable sort by stamp
    // leaves equal stamps in key order.
    platform::stable_sort(unused.begin(), unused.end(),
                          [](const Unused& a, const Unused& b) { return a.stamp < b.stamp; });
    std::vector<FontKey> gone;
    for (const Unused& u : unused) {
        // The index still has its full size here, so the fonts already given up are subtracted.
        // From 256 entries, all unused, 129 go and 127 remain; live fonts may keep the count
        // higher.
        if (state.index.size() - gone.size() <= kFontIndexKeep) break;
        gone.push_back(*u.key);
        forget_font_record(state, u.font_key);
    }
    for (const FontKey& key : gone) state.index.erase(key);
    auto display_state = display.borrow_mut();
    // Emptied after every eviction pass, even one that released nothing; the record total is reset
    // with it so that the two agree.
    display_state->replay_cache.clear();
    display_state->cached_record_total = 0;
}

void DrawingContainer::release_font_handles(const std::vector<uint64_t>& handles) {
    auto state = fonts.borrow_mut();
    for (uint64_t handle : handles) {
        // Unknown and repeated handles are skipped, so a handle lowers the live count only once.
        // The record may already be gone after `release_all_fonts`; the handle entry is then
        // simply erased.
        auto it = state->handles.find(handle);
        if (it == state->handles.end()) continue;
        if (FontRecord* record = state->record(it->second.font_key)) --record->live_handles;
        state->handles.erase(it);
    }
}

void DrawingContainer::release_document_fonts(std::unique_ptr<vireolay::Document>& document) {
    std::unique_ptr<vireolay::Document> old = std::move(document);
    if (!old) return;
    // The handles are copied out first because the font table dies with the document. They are
    // released only after its destruction, so the fonts stay counted as live while it is torn
    // down. Entries with font 0 came from failed requests and hold nothing.
    std::vector<uint64_t> handles;
    handles.reserve(old->fonts.size());
    for (const auto& [description, entry] : old->fonts) {
        if (entry.font != 0) handles.push_back(entry.font);
    }
    old.reset();
    release_font_handles(handles);
}

// Ignores live counts and leaves the handle entries in place, so handles may outlive their
// records. The messages go out before the records are cleared, as the client's font numbers are
// read from them; without a remote the cache is just emptied.
void DrawingContainer::release_all_fonts() {
    auto state = fonts.borrow_mut();
    for (const auto& [key, font_key] : state->index) {
        if (const FontRecord* record = state->record(font_key); record != nullptr && remote) {
            remote->send_value_70(record->client_font);
        }
    }
    state->index.clear();
    state->records.clear();
    state->cached_text_bytes = 0;
}

size_t DrawingContainer::live_font_handles() const {
    return fonts.borrow()->handles.size();
}

}  // namespace document
