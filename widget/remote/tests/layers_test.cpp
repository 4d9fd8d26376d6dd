/*
 * Checks that a layers message reads back field by field after encoding, that shortened or altered
 * bytes are refused, and that encoding past the caps fails. The tests share the two-entry message
 * from two_layers(), so an expected value in a test is one set there. The two decoding tests stop
 * early if encoding fails, since their later steps need the bytes.
 */
#include "widget/remote/layers.h"

#include <gtest/gtest.h>

namespace remote {
namespace {

LayersMessage two_layers() {
    LayersMessage m;
    m.version = 9;
    LayerMessageEntry moving;
    moving.node = 5;
    moving.content_serial = 3;
    moving.content_hash = 0xabcdef;
    moving.parent = -2;
    moving.segment_start = 1.5;
    moving.segment_length = 2;
    moving.periodic = 1;
    moving.raster_scale = 2;
    moving.rect = {1, 2, 3, 4};
    // The second sample sets e to 100 and opacity to 0.5, and the first test reads both back by
    // index, which covers sample order as well as the values.
    moving.samples = {LayerTrackSample{}, LayerTrackSample{1, 0, 0, 1, 100, 0, 1, 0.5f}};
    moving.has_content = true;
    document::DisplayRecord fill(document::DisplayRecordKind::FillRect);
    fill.rect = {0, 0, 10, 10};
    moving.content = {fill};
    // This entry has no content while the first carries one record, so the reader must keep the
    // two forms apart.
    LayerMessageEntry kept;
    kept.node = 7;
    kept.has_clip = 1;
    kept.clip_rect = {0, 0, 50, 50};
    kept.clip_radii = {1, 1, 2, 2, 3, 3, 4, 4};
    kept.samples = {LayerTrackSample{}};
    m.entries = {moving, kept};
    return m;
}

TEST(LayersMessage, ReadsBackWhatWasWritten) {
    Bytes bytes;
    ASSERT_TRUE(encode_layers_message(two_layers(), RemoteCaps{}, bytes));
    EXPECT_EQ(message_kind(bytes), kLayersKind);
    auto m = decode_layers_message(bytes, RemoteCaps{});
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version, 9u);
    ASSERT_EQ(m->entries.size(), 2u);
    const LayerMessageEntry& a = m->entries[0];
    EXPECT_EQ(a.node, 5);
    EXPECT_EQ(a.parent, -2);
    EXPECT_EQ(a.content_hash, 0xabcdefu);
    EXPECT_DOUBLE_EQ(a.segment_start, 1.5);
    ASSERT_EQ(a.samples.size(), 2u);
    EXPECT_FLOAT_EQ(a.samples[1].e, 100);
    EXPECT_FLOAT_EQ(a.samples[1].opacity, 0.5f);
    ASSERT_TRUE(a.has_content);
    ASSERT_EQ(a.content.size(), 1u);
    EXPECT_FLOAT_EQ(a.content[0].rect.width, 10);
    const LayerMessageEntry& b = m->entries[1];
    EXPECT_FALSE(b.has_content);
    EXPECT_EQ(b.has_clip, 1);
    EXPECT_FLOAT_EQ(b.clip_radii[7], 4);
}

TEST(LayersMessage, RefusesWhatDoesNotReadBack) {
    Bytes good;
    ASSERT_TRUE(encode_layers_message(two_layers(), RemoteCaps{}, good));
    // Every cut of the message is refused, never read past its end.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(decode_layers_message(good.substr(0, n), RemoteCaps{})) << n;
    EXPECT_EQ(decode_layers_message(good + "x", RemoteCaps{}).error(), kTrailingBytes);
    Bytes other = good;
    // Changing just the byte after the kind makes the message unrecognised, a different error from
    // trailing bytes.
    other[1] = 2;
    EXPECT_EQ(decode_layers_message(other, RemoteCaps{}).error(), kNotALayersMessage);
    // A count far past the bytes is refused before anything is reserved.
    Bytes huge = good.substr(0, 10) + std::string("\xff\xff\xff\x0f", 4);
    EXPECT_FALSE(decode_layers_message(huge, RemoteCaps{}));
}

TEST(LayersMessage, AMessagePastTheCapsIsNotWritten) {
    RemoteCaps caps;
    caps.max_message_bytes = 64;
    // The output starts with text of its own to show that a failed encode leaves the caller's
    // bytes alone, neither cleared nor half written.
    Bytes out = "kept";
    EXPECT_FALSE(encode_layers_message(two_layers(), caps, out));
    EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace remote
