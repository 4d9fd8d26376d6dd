#include "stream/frames/frames.h"

#include <bit>
#include <cstring>

namespace stream {

namespace {

struct KindRow {
    uint8_t kind;
    const char* signature;
    Direction direction;
    Level level;
};

constexpr Direction kIn = Direction::to_helper;
constexpr Direction kOut = Direction::from_helper;
constexpr Level kConn = Level::connection;
constexpr Level kRt = Level::runtime;

constexpr KindRow kKinds[] = {
    {1, "issss", kIn, kConn},  {2, "", kIn, kRt},
    {3, "ss", kIn, kRt},       {4, "s", kIn, kRt},
    {5, "si", kIn, kRt},       {6, "f", kIn, kRt},
    {7, "fff", kIn, kRt},      {8, "s", kIn, kRt},
    {9, "ss", kIn, kRt},       {10, "s", kIn, kRt},
    {11, "s", kIn, kRt},       {12, "b", kIn, kRt},
    {13, "", kIn, kRt},        {14, "", kIn, kRt},
    {15, "f", kIn, kRt},       {16, "s", kIn, kRt},
    {17, "is", kIn, kRt},      {18, "is", kIn, kRt},
    {19, "sbs", kIn, kRt},     {20, "s", kIn, kRt},
    {21, "", kIn, kRt},        {22, "s", kIn, kRt},
    {32, "issss", kIn, kConn}, {33, "sss", kIn, kRt},
    {34, "s", kIn, kRt},       {35, "s", kIn, kRt},
    {36, "s", kIn, kRt},       {37, "f", kIn, kRt},
    {64, "i", kOut, kConn},    {65, "s", kOut, kConn},
    {66, "", kOut, kRt},       {67, "", kOut, kRt},
    {68, "s", kOut, kRt},      {69, "s", kOut, kRt},
    {70, "s", kOut, kRt},      {71, "s", kOut, kRt},
    {72, "s", kOut, kRt},      {73, "s", kOut, kRt},
    {74, "", kOut, kRt},       {75, "ss", kOut, kRt},
    {76, "ss", kOut, kRt},     {77, "ss", kOut, kRt},
    {78, "s", kOut, kRt},      {79, "isb", kOut, kRt},
    {80, "is", kOut, kRt},     {81, "s", kOut, kRt},
    {82, "s", kOut, kRt},      {83, "b", kOut, kRt},
    {84, "", kOut, kRt},       {85, "fffffffffff", kOut, kRt},
    {86, "s", kOut, kRt},      {87, "is", kOut, kRt},
    {96, "s", kOut, kRt},      {97, "s", kOut, kRt},
    {98, "s", kOut, kRt},      {99, "", kOut, kRt},
    {100, "", kOut, kRt},      {101, "i", kOut, kRt},
};

struct KindTable {
    std::array<const KindRow*, 256> rows{};
    constexpr KindTable() {
        for (const KindRow& row : kKinds) rows[row.kind] = &row;
    }
};
constexpr KindTable kTable;

uint32_t load_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t load_u64(const uint8_t* p) {
    return uint64_t(load_u32(p)) | uint64_t(load_u32(p + 4)) << 32;
}

void store_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void store_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

std::string kind_error(uint8_t kind, std::string_view detail) {
    std::string text = "kind " + std::to_string(kind) + " ";
    text += detail;
    return text;
}

}  // namespace

std::optional<KindInfo> FrameKind::signature(uint8_t kind) {
    const KindRow* row = kTable.rows[kind];
    if (row == nullptr) return std::nullopt;
    return KindInfo{row->signature, row->direction, row->level};
}

bool FrameReader::fill(size_t need) {
    if (end_ - pos_ >= need) return true;
    size_t keep = end_ - pos_;
    if (keep != 0 && pos_ != 0) std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
    pos_ = 0;
    end_ = keep;
    if (buffer_.size() > kReadBufferSize && need <= kReadBufferSize) {
        buffer_.resize(kReadBufferSize);
        buffer_.shrink_to_fit();
    }
    if (buffer_.size() < need) buffer_.resize(need < kReadBufferSize ? kReadBufferSize : need);
    while (end_ < need) {
        size_t room = buffer_.size() - end_;
        uint32_t ask = room > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(room);
        uint32_t got = stream_->read(buffer_.data() + end_, ask);
        if (got == 0) return false;
        end_ += got;
    }
    return true;
}

std::expected<std::optional<StreamFrame>, std::string> StreamFrame::read(FrameReader& reader,
                                                                         uint32_t bound) {
    if (!reader.fill(4)) {
        if (reader.end_ == reader.pos_) return std::optional<StreamFrame>();
        return std::unexpected(std::string("the stream ended inside a frame's size"));
    }
    uint32_t size = load_u32(reader.buffer_.data() + reader.pos_);
    if (size < 5)
        return std::unexpected("a frame of " + std::to_string(size) +
                               " bytes, less than its runtime and kind");
    if (size > bound)
        return std::unexpected("a frame of " + std::to_string(size) + " bytes, past the bound of " +
                               std::to_string(bound));
    if (!reader.fill(size_t(size) + 4))
        return std::unexpected(std::string("the stream ended inside a frame"));
    const uint8_t* base = reader.buffer_.data() + reader.pos_;
    reader.pos_ += size_t(size) + 4;

    StreamFrame frame;
    frame.runtime_id = load_u32(base + 4);
    frame.kind = base[8];
    std::optional<KindInfo> info = FrameKind::signature(frame.kind);
    if (!info) return std::unexpected("an unknown kind " + std::to_string(frame.kind));
    if (info->direction != reader.side())
        return std::unexpected(kind_error(frame.kind, "from the other side"));
    if (info->level == Level::connection && frame.runtime_id != 0)
        return std::unexpected(kind_error(
            frame.kind, "on runtime " + std::to_string(frame.runtime_id) + ", not the connection"));
    if (info->level == Level::runtime && frame.runtime_id == 0)
        return std::unexpected(kind_error(frame.kind, "on the connection, not a runtime"));

    const uint8_t* body = base + 9;
    size_t left = size - 5;
    size_t texts = 0;
    size_t numbers = 0;
    for (char letter : info->signature) {
        switch (letter) {
            case 's': {
                if (left < 4)
                    return std::unexpected(
                        kind_error(frame.kind, "with a field past the frame's end"));
                uint32_t n = load_u32(body);
                body += 4;
                left -= 4;
                if (left < n)
                    return std::unexpected(
                        kind_error(frame.kind, "with a field past the frame's end"));
                frame.texts[texts++] = std::string_view(reinterpret_cast<const char*>(body), n);
                body += n;
                left -= n;
                break;
            }
            case 'i':
            case 'f': {
                if (left < 8)
                    return std::unexpected(
                        kind_error(frame.kind, "with a field past the frame's end"));
                uint64_t bits = load_u64(body);
                body += 8;
                left -= 8;
                if (letter == 'i')
                    frame.integer = static_cast<int64_t>(bits);
                else
                    frame.numbers[numbers++] = std::bit_cast<double>(bits);
                break;
            }
            case 'b': {
                if (left < 1)
                    return std::unexpected(
                        kind_error(frame.kind, "with a field past the frame's end"));
                uint8_t byte = *body;
                body += 1;
                left -= 1;
                if (byte > 1)
                    return std::unexpected(
                        kind_error(frame.kind, "with a bool of " + std::to_string(byte)));
                frame.flag = byte == 1;
                break;
            }
        }
    }
    if (left != 0) return std::unexpected(kind_error(frame.kind, "with bytes after its fields"));
    if (frame.kind == 5 && (frame.integer < INT32_MIN || frame.integer > INT32_MAX))
        return std::unexpected(kind_error(frame.kind, "with a gesture outside int"));
    if ((frame.kind == 18 || frame.kind == 87) && frame.integer < 1)
        return std::unexpected(kind_error(frame.kind, "with a sequence below 1"));
    if (frame.kind == 19 && !frame.flag && !frame.texts[1].empty())
        return std::unexpected(kind_error(frame.kind, "with binary bytes but no binary"));
    return std::optional<StreamFrame>(frame);
}

bool encode_frame(uint32_t runtime_id, uint8_t kind, std::span<const FieldValue> fields,
                  std::vector<uint8_t>& out) {
    std::optional<KindInfo> info = FrameKind::signature(kind);
    if (!info || info->signature.size() != fields.size()) return false;
    uint64_t size = 5;
    for (size_t k = 0; k < fields.size(); ++k) {
        const FieldValue& field = fields[k];
        char letter = info->signature[k];
        uint64_t add = 0;
        switch (field.tag) {
            case FieldValue::Tag::bytes:
                if (letter != 's') return false;
                add = 4 + uint64_t(field.bytes.size());
                break;
            case FieldValue::Tag::integer:
                if (letter != 'i') return false;
                add = 8;
                break;
            case FieldValue::Tag::number:
                if (letter != 'f') return false;
                add = 8;
                break;
            case FieldValue::Tag::flag:
                if (letter != 'b') return false;
                add = 1;
                break;
        }
        if (add > kFrameBound - size) return false;
        size += add;
    }
    out.resize(size_t(size) + 4);
    uint8_t* p = out.data();
    store_u32(p, static_cast<uint32_t>(size));
    store_u32(p + 4, runtime_id);
    p[8] = kind;
    p += 9;
    for (const FieldValue& field : fields) {
        switch (field.tag) {
            case FieldValue::Tag::bytes:
                store_u32(p, static_cast<uint32_t>(field.bytes.size()));
                if (!field.bytes.empty())
                    std::memcpy(p + 4, field.bytes.data(), field.bytes.size());
                p += 4 + field.bytes.size();
                break;
            case FieldValue::Tag::integer:
                store_u64(p, static_cast<uint64_t>(field.integer));
                p += 8;
                break;
            case FieldValue::Tag::number:
                store_u64(p, std::bit_cast<uint64_t>(field.number));
                p += 8;
                break;
            case FieldValue::Tag::flag:
                *p++ = field.flag ? 1 : 0;
                break;
        }
    }
    return true;
}

bool FrameWriter::write(uint32_t runtime_id, uint8_t kind, std::span<const FieldValue> fields) {
    if (broken_.load()) return false;
    std::vector<uint8_t> frame;
    if (!encode_frame(runtime_id, kind, fields, frame)) return false;
    platform::LockGuard guard(lock_);
    if (broken_.load()) return false;
    if (stream_->write(frame.data(), static_cast<uint32_t>(frame.size()))) return true;
    broken_.exchange(true);
    stream_->shutdown();
    return false;
}

}  // namespace stream
