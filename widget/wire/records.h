#pragma once
// The wire form of display records: a record block of kind 1, version 1,
// with each record's kind, a 32-bit presence mask and only the fields that
// differ from their defaults (compared by bit pattern, so -0.0 is sent).
// Shapes and filter chains are written once per block, where a record
// first refers to one, and by their index (from 1, one numbering each)
// after that; identity, not content, makes two references one.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "widget/document/display_list.h"
#include "widget/remote/remote.h"

namespace wire {

// Presence bits of a record.
namespace record_bit {
inline constexpr uint32_t kRect = 1u << 0, kRadii = 1u << 1, kClip = 1u << 2, kClipped = 1u << 3,
                          kColor = 1u << 4, kLineWidth = 1u << 5, kFont = 1u << 6, kText = 1u << 7,
                          kValue0 = 1u << 8, kValue1 = 1u << 9, kImageId = 1u << 10,
                          kCanvasId = 1u << 11, kGeometry0 = 1u << 12, kStops = 1u << 16,
                          kShape = 1u << 17, kFilters = 1u << 18, kOpacity = 1u << 19,
                          kTransform = 1u << 20, kHidden = 1u << 21, kInset = 1u << 22,
                          kTag = 1u << 23;
inline constexpr uint32_t kAll = (1u << 24) - 1;
}  // namespace record_bit

// Presence bits of a shape.
namespace shape_bit {
inline constexpr uint32_t kVerbs = 1u << 0, kPoints = 1u << 1, kFill = 1u << 2, kFillRule = 1u << 3,
                          kFillColor = 1u << 4, kFillPaint = 1u << 5, kFillGeometry0 = 1u << 6,
                          kFillStops = 1u << 13, kStroke = 1u << 14, kStrokeColor = 1u << 15,
                          kStrokeWidth = 1u << 16, kLineCap = 1u << 17, kLineJoin = 1u << 18,
                          kMiterLimit = 1u << 19, kDash = 1u << 20, kDashOffset = 1u << 21,
                          kStrokePaint = 1u << 22, kStrokeGeometry = 1u << 23,
                          kStrokeStops = 1u << 24;
inline constexpr uint32_t kAll = (1u << 25) - 1;
}  // namespace shape_bit

inline constexpr uint8_t kRecordBlockKind = 1;
inline constexpr uint8_t kRecordBlockVersion = 1;
inline constexpr size_t kFilterStepBytes = 17;

// Appends one record block. False when a cap was exceeded; the bytes
// appended so far stay and the caller cuts them. With `offsets`, it ends
// holding the offset of every record from the block's first byte and then
// the block's length, or nothing when one of them is past `budget`.
bool encode_display_records(std::string& out, const remote::RemoteCaps& caps,
                            std::span<const document::DisplayRecord> records,
                            std::vector<uint32_t>* offsets = nullptr, uint32_t budget = 0);

// Appends x, y, width and height, 16 bytes.
void encode_rect(std::string& out, float x, float y, float width, float height);

// Appends the count and the stops, 8 bytes each (offset, r, g, b, a), when
// there are at most `limit`; otherwise nothing, and false.
bool encode_pair_list(std::string& out, std::span<const document::GradientStop> pairs,
                      uint32_t limit);

// The client's reading of a record block, for the reference client and
// tests. The block must start at the first byte; `consumed` is its length.
struct DecodedBlock {
    std::vector<document::DisplayRecord> records;
    size_t consumed = 0;
};

// Texts of a block that does not read back.
inline constexpr std::string_view kTruncated = "the record block ends early";
inline constexpr std::string_view kNotARecordBlock = "not a display-record block";
inline constexpr std::string_view kPastCaps = "the record block is past the caps";
inline constexpr std::string_view kUnknownKind = "an unknown display-record kind";
inline constexpr std::string_view kUnknownBits = "unknown presence bits";
inline constexpr std::string_view kBadReference = "a reference to a payload not yet sent";

std::expected<DecodedBlock, std::string_view> decode_display_records(
    std::string_view bytes, const remote::RemoteCaps& caps);

}  // namespace wire
