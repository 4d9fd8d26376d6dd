// The display records of a frame: a page of 500 cards, each a rounded
// background, a bordered shape shared with every other card, a shadow, a
// clip and two lines of text, drawn through the container and written as
// one record block; and the reading of that block.
#include <benchmark/benchmark.h>

#include <string>

#include "widget/document/drawing_container.h"
#include "widget/wire/records.h"

namespace {

// Draws each card from back to front: shadow, background, border, then the text inside the clip.
// The box work goes through the handle's function table, while the text records are pushed
// straight into the container.
void draw_cards(document::DrawingContainer& c, int cards) {
    const vireolay::DocumentContainer h = c.handle();
    vireolay::BorderSet border;
    border.radii = {6, 6, 6, 6, 6, 6, 6, 6};
    // All four sides are filled first and the top colour is replaced afterwards; in the other
    // order the fill would overwrite it.
    border.sides.fill(vireolay::BorderSide{1, 4, vireolay::WebColor::rgba(200, 200, 200)});
    border.sides[vireolay::border_side::kTop].color = vireolay::WebColor::rgba(0, 120, 255);
    for (int i = 0; i < cards; ++i) {
        // Cards are 56 high at a pitch of 64, which leaves a gap of 8: card 3 covers y 192 to 248
        // and card 4 starts at 256.
        const float y = static_cast<float>(i) * 64;
        const vireolay::Rect box{8, y, 300, 56};
        vireolay::BackgroundPaint layer;
        layer.border_box = layer.clip_box = box;
        layer.radii = border.radii;
        h.ops->draw_box_shadow(
            h.self, {}, box, border.radii,
            vireolay::BoxShadowPaint{0, 2, 4, 0, vireolay::WebColor::rgba(0, 0, 0, 40), 0});
        h.ops->fill_background_color(h.self, {}, layer, vireolay::WebColor::rgba(255, 255, 255));
        h.ops->draw_borders(h.self, {}, border, box, 0);
        h.ops->push_clip(h.self, box, border.radii);
        for (int line = 0; line < 2; ++line) {
            document::DisplayRecord text(document::DisplayRecordKind::Text);
            // The second line lies 20 below the first, and both fit in the card: for card 3 the
            // tops are 200 and 220, and the lower one ends at 238. The rectangle must be set
            // before value1, which is computed from it (214 and 234).
            text.rect = {16, y + 8 + 20 * static_cast<float>(line), 280, 18};
            text.font = 3;
            text.value0 = 16;
            text.value1 = text.rect.y + 14;
            text.text = "Card " + std::to_string(i) + " line " + std::to_string(line);
            c.push_record(std::move(text));
        }
        // Pairs with the push above; without it the clips would nest from card to card and cut off
        // the later ones.
        h.ops->pop_clip(h.self);
    }
}

void BM_DrawCards(benchmark::State& state) {
    for (auto _ : state) {
        // A new container per iteration makes every list hold the same 500 cards; its construction
        // is part of the measured time.
        document::DrawingContainer c;
        draw_cards(c, 500);
        benchmark::DoNotOptimize(c.take_list());
    }
}
BENCHMARK(BM_DrawCards);

void BM_EncodeCards(benchmark::State& state) {
    document::DrawingContainer c;
    draw_cards(c, 500);
    // The records are made once before the loop, so only the writing is timed.
    const std::vector<document::DisplayRecord> records = c.take_list();
    std::string out;
    std::vector<uint32_t> offsets;
    for (auto _ : state) {
        // Clearing the text makes the bytes counter below the size of a single block, and lets the
        // string's storage be used again.
        out.clear();
        benchmark::DoNotOptimize(wire::encode_display_records(out, {}, records, &offsets, 262144));
    }
    state.counters["records"] = static_cast<double>(records.size());
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodeCards);

void BM_DecodeCards(benchmark::State& state) {
    document::DrawingContainer c;
    draw_cards(c, 500);
    std::string block;
    // Writes the block once, untimed, for the loop to read over and over.
    wire::encode_display_records(block, {}, c.take_list());
    for (auto _ : state) benchmark::DoNotOptimize(wire::decode_display_records(block, {}));
}
BENCHMARK(BM_DecodeCards);

}  // namespace
