#pragma once
// Length-prefixed frames on the client's byte stream: the kind table with
// each kind's direction, level and field signature, the reader that cuts the
// incoming bytes into checked frames, and the shared writer.
//
// On the wire (little-endian): u32 size (the bytes after it: 5 + fields),
// u32 runtime id (0 = the connection), u8 kind, then the fields in the
// order of the kind's signature: 's' u32 length + bytes, 'i' i64, 'f'
// binary64, 'b' one byte 0 or 1.
#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host_callbacks/host_callbacks.h"
#include "platform/system/sync.h"

namespace stream {

// The bound on a frame's size field for the first frame of a connection,
// and for every later one (32 MiB + 64 KiB; also the most the helper sends).
inline constexpr uint32_t kFirstFrameBound = 0x1000000;
inline constexpr uint32_t kFrameBound = 0x2010000;
// The read buffer's resting size.
inline constexpr uint32_t kReadBufferSize = 65536;

enum class Direction : uint8_t { to_helper, from_helper };
enum class Level : uint8_t { connection, runtime };

struct KindInfo {
    std::string_view signature;  // letters s, i, f, b
    Direction direction;
    Level level;
};

struct FrameKind {
    // None for a kind outside the table.
    static std::optional<KindInfo> signature(uint8_t kind);
};

class FrameReader;

inline constexpr size_t kMaxTexts = 6;
inline constexpr size_t kMaxNumbers = 11;

// A decoded frame. The k-th 's' field fills texts[k], the k-th 'f' field
// numbers[k]; unused entries are empty or 0. Texts point into the reader's
// buffer and stay valid until its next read.
struct StreamFrame {
    uint32_t runtime_id = 0;
    uint8_t kind = 0;
    std::array<std::string_view, kMaxTexts> texts{};
    std::array<double, kMaxNumbers> numbers{};
    int64_t integer = 0;
    bool flag = false;

    // A frame; none at the end of the stream on a frame boundary; or an
    // error text.
    static std::expected<std::optional<StreamFrame>, std::string> read(FrameReader& reader,
                                                                       uint32_t bound);
};

// One outgoing field.
struct FieldValue {
    enum class Tag : uint8_t { bytes, integer, number, flag };
    Tag tag = Tag::bytes;
    std::string_view bytes;
    int64_t integer = 0;
    double number = 0.0;
    bool flag = false;

    static FieldValue text(std::string_view b) { return {Tag::bytes, b, 0, 0.0, false}; }
    static FieldValue of_integer(int64_t i) { return {Tag::integer, {}, i, 0.0, false}; }
    static FieldValue of_number(double d) { return {Tag::number, {}, 0, d, false}; }
    static FieldValue of_flag(bool b) { return {Tag::flag, {}, 0, 0.0, b}; }
};

// The reading end; used by one thread only.
class FrameReader {
  public:
    FrameReader(std::shared_ptr<helper_ffi::HostStream> stream, Direction side)
        : stream_(std::move(stream)), side_(side) {}

    Direction side() const { return side_; }
    // The buffer's current length (for tests of its growth and shrinking).
    size_t buffer_size() const { return buffer_.size(); }

  private:
    friend struct StreamFrame;
    bool fill(size_t need);

    std::shared_ptr<helper_ffi::HostStream> stream_;
    Direction side_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

// The writing end, shared by every sender. Each frame reaches the stream
// whole, under the writer's lock; the first failed write breaks the writer
// for good and shuts the stream down.
class FrameWriter {
  public:
    explicit FrameWriter(std::shared_ptr<helper_ffi::HostStream> stream)
        : stream_(std::move(stream)) {}

    // True when the whole frame went to the stream. False, with nothing
    // sent, for an unknown kind, fields that do not match its signature, a
    // frame past kFrameBound, or a broken writer.
    bool write(uint32_t runtime_id, uint8_t kind, std::span<const FieldValue> fields);
    bool write(uint32_t runtime_id, uint8_t kind, std::initializer_list<FieldValue> fields) {
        return write(runtime_id, kind, std::span<const FieldValue>(fields.begin(), fields.size()));
    }

    // Marks the writer broken without touching the stream.
    void set_broken() { broken_.store(true); }
    bool broken() const { return broken_.load(); }
    const std::shared_ptr<helper_ffi::HostStream>& stream() const { return stream_; }

  private:
    std::shared_ptr<helper_ffi::HostStream> stream_;
    platform::Lock lock_;
    std::atomic<bool> broken_{false};
};

// Encodes a frame into `out` (replacing its contents); false as for write.
bool encode_frame(uint32_t runtime_id, uint8_t kind, std::span<const FieldValue> fields,
                  std::vector<uint8_t>& out);

}  // namespace stream
