/*
 * Pins the exact bytes behind each hash and the exact Base64 text, so a changed field order,
 * separator or number format fails a comparison. The field and animation tests write the expected
 * input as one literal and run it through mix_bytes. The display record test builds its
 * expectation step by step, from a small list type that supplies the two callbacks.
 */
#include "widget/record_hash/record_hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace record_hash {
namespace {

std::string b64(std::string_view s) {
    return encode_base64({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

TEST(RecordHashBase64, Rfc4648Vectors) {
    EXPECT_EQ(b64(""), "");
    EXPECT_EQ(b64("f"), "Zg==");
    EXPECT_EQ(b64("fo"), "Zm8=");
    EXPECT_EQ(b64("foo"), "Zm9v");
    EXPECT_EQ(b64("foob"), "Zm9vYg==");
    EXPECT_EQ(b64("fooba"), "Zm9vYmE=");
    EXPECT_EQ(b64("foobar"), "Zm9vYmFy");
    EXPECT_EQ(b64("\xff\xfe\xfd"), "//79");
    // The length is given because a view made from the literal alone would stop at the first zero
    // byte and be empty.
    EXPECT_EQ(b64(std::string_view("\0\0", 2)), "AAA=");
}

TEST(RecordHashBase64, ZerosWithoutTheBytesAsWithThem) {
    // Lengths 0 to 7 cover each remainder modulo 3, and so no padding, one "=" and two, with and
    // without full groups before it.
    for (size_t n = 0; n <= 7; ++n)
        EXPECT_EQ(encode_base64_zeros(n), b64(std::string(n, '\0'))) << n << " zero bytes";
}

TEST(RecordHashFields, FnvOfKnownText) {
    // FNV-1a 64 of "a" from the offset basis.
    EXPECT_EQ(mix_bytes(kFnvOffsetBasis, "a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(mix_number_field(kFnvOffsetBasis, 1.5), mix_bytes(kFnvOffsetBasis, "1.5|"));
    EXPECT_EQ(mix_number_field(kFnvOffsetBasis, 1.0 / 3), mix_bytes(kFnvOffsetBasis, "0.333333|"));
    EXPECT_EQ(mix_flag_field(kFnvOffsetBasis, true), mix_bytes(kFnvOffsetBasis, "1|"));
}

TEST(RecordHashAnimations, RecordFieldsInOrder) {
    AnimationRecord r;
    r.name = "spin";
    r.start_time = 1;
    r.current_time = 0.5;
    r.duration = 2;
    r.timing_function = "ease";
    r.delay = 0;
    r.iteration_count = 3;
    r.direction = "normal";
    r.fill_mode = "both";
    r.paused = true;
    EXPECT_EQ(hash_animation_record(r, kFnvOffsetBasis),
              mix_bytes(kFnvOffsetBasis, "spin|1.5|2|ease|0|3|normal|both|1|"));
    const uint64_t once = hash_animation_record_once(r);
    r.name = "other";  // the cached hash is kept with the record
    EXPECT_EQ(hash_animation_record_once(r), once);
}

TEST(RecordHashAnimations, StateEntries) {
    AnimationStateMap map;
    map["animation:spin"] = {1, std::nullopt, std::nullopt, 4, false};
    map["transition:opacity"] = {1, -1.0, -1.0, 4, false};
    EXPECT_EQ(hash_animation_state(map, 77, "animation:", "missing"), 77u);
    // An empty optional is mixed as -1, the same text that the -1.0 of the transition entry gives.
    const uint64_t absent = hash_animation_state(map, kFnvOffsetBasis, "animation:", "spin");
    EXPECT_EQ(absent, mix_bytes(kFnvOffsetBasis, "animation:spin|1|-1|-1|4|0|"));
    EXPECT_EQ(hash_animation_state(map, kFnvOffsetBasis, "transition:", "opacity"),
              mix_bytes(kFnvOffsetBasis, "transition:opacity|1|-1|-1|4|0|"));
}

struct Records {
    std::vector<std::pair<uint64_t, uint32_t>> items;  // content, handle
    DisplayRecordHashing view() const {
        DisplayRecordHashing h;
        h.context = this;
        h.count = items.size();
        // The lambdas capture nothing, so they convert to plain function pointers; the list
        // reaches them through context, and a view must not outlive its Records.
        h.content_hash = [](const void* c, size_t i, uint64_t state) {
            return (state ^ static_cast<const Records*>(c)->items[i].first) * kFnvPrime;
        };
        h.handle_of = [](const void* c, size_t i) {
            return static_cast<const Records*>(c)->items[i].second;
        };
        return h;
    }
};

TEST(RecordHashDisplayRecords, HandleValuesCount) {
    const Records none;
    EXPECT_EQ(hash_display_records(none.view(), {}), kDisplayRecordsSeed);
    const Records records{{{1, 0}, {2, 7}, {3, 0x80000000u}}};
    std::unordered_map<uint32_t, uint64_t> values{{7, 1}};
    const uint64_t first = hash_display_records(records.view(), values);
    values[7] = 2;
    EXPECT_NE(hash_display_records(records.view(), values), first);
    // A handle the map lacks counts with the value 0, mixed sign-extended.
    values.erase(7);
    // The contents of all records go in first, then the handles in record order. Handle 0 of the
    // first record adds no step, and 0x80000000 is widened to 0xffffffff80000000 before it is
    // mixed.
    uint64_t expect = kDisplayRecordsSeed;
    for (uint64_t c : {1u, 2u, 3u}) expect = (expect ^ c) * kFnvPrime;
    expect = (expect ^ 7u) * kFnvPrime;
    expect = (expect ^ 0xffffffff80000000u) * kFnvPrime;
    EXPECT_EQ(hash_display_records(records.view(), values), expect);
}

}  // namespace
}  // namespace record_hash
