/*
 * Writes and reads little-endian binary messages by hand: small helpers append to or index into a
 * byte string, free functions classify and decode platform input, and RemoteChannel passes
 * messages to its transport. A message opens with a kind byte and the version byte 1. The
 * channel's sending methods share one pattern: take lock_, return early if error_ is set, check
 * variable sizes against caps_, build the bytes, then go through send_locked or round_trip_locked.
 * Methods ending in _locked expect the caller to hold lock_ already. The first failure stays in
 * error_ and makes later sends and requests return without reaching the transport.
 */
#include "widget/remote/remote.h"

#include <bit>
#include <cstring>

namespace remote {

namespace {

void put_u8(Bytes& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}
// Writes the lowest byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02
// 01. u32_at is the inverse.
void put_u32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_i32(Bytes& out, int32_t v) {
    put_u32(out, static_cast<uint32_t>(v));
}
void put_f32(Bytes& out, float v) {
    put_u32(out, std::bit_cast<uint32_t>(v));
}
// The caller has checked that the text fits in a u32 count.
void put_text(Bytes& out, std::string_view text) {
    put_u32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}
// `length` is the size of the whole message, these two bytes included. It is just a reservation,
// so a wrong value costs a reallocation and does not change the bytes; the callers also use the
// same sum for their cap checks.
Bytes head(uint8_t kind, size_t length) {
    Bytes out;
    out.reserve(length);
    put_u8(out, kind);
    put_u8(out, 1);
    return out;
}

// The cast matters where char is signed: a byte 0xFF would otherwise widen to 0xFFFFFFFF and spoil
// the shifts in u32_at. The index is not checked here, so callers compare the size first.
uint8_t byte_at(std::string_view b, size_t at) {
    return static_cast<uint8_t>(b[at]);
}
uint32_t u32_at(std::string_view b, size_t at) {
    uint32_t v = 0;
    // Starts at the highest byte so that the byte at `at` ends up lowest. The caller must have
    // made sure that at + 4 is within the view.
    for (int i = 3; i >= 0; --i) v = (v << 8) | byte_at(b, at + static_cast<size_t>(i));
    return v;
}
uint64_t u64_at(std::string_view b, size_t at) {
    return static_cast<uint64_t>(u32_at(b, at)) | (static_cast<uint64_t>(u32_at(b, at + 4)) << 32);
}
float f32_at(std::string_view b, size_t at) {
    return std::bit_cast<float>(u32_at(b, at));
}
double f64_at(std::string_view b, size_t at) {
    return std::bit_cast<double>(u64_at(b, at));
}

bool known_kind(uint8_t k) {
    return (k >= 1 && k <= 8) || (k >= 32 && k <= 36) || (k >= 64 && k <= 74) ||
           (k >= 96 && k <= 100);
}

}  // namespace

uint8_t message_kind(std::string_view bytes) {
    // The size test comes first because both bytes are read after it. 0 can serve as "unknown"
    // because known_kind accepts no kind 0.
    if (bytes.size() < 2 || byte_at(bytes, 1) != 1) return 0;
    uint8_t k = byte_at(bytes, 0);
    return known_kind(k) ? k : 0;
}

uint32_t platform_input_length(uint8_t kind) {
    // Lengths include the two head bytes; entry 0 pads the table so that the kind is the index.
    // Kind 5, for example, is 2 + 4 + 8 + 8 + 4 + 1 + 1 + 4 + 4 = 36, matching the offsets read in
    // decode_platform_input.
    static constexpr uint32_t kLengths[9] = {0, 12, 10, 10, 3, 36, 26, 2, 26};
    return kind >= 1 && kind <= 8 ? kLengths[kind] : 0;
}

// Checks kind, then exact length, then the byte ranges of some fields, and fills either `input` or
// `error`. Nothing is recorded on a channel here; the caller does that with the returned text.
DecodedInput decode_platform_input(std::string_view b, const RemoteCaps& caps) {
    DecodedInput out;
    uint8_t kind = message_kind(b);
    if (kind == 0) {
        out.error = kNoKnownKind;
        return out;
    }
    // A known kind above 8 is a well-formed message in the wrong place, so it gets its own text
    // with the number in it, unlike an unknown kind.
    if (kind > 8) {
        out.error = "a message of kind " + std::to_string(kind) + " where platform input belongs";
        return out;
    }
    // The exact length match is what allows the fixed offsets below to be read without further
    // bounds checks. A new field therefore needs a new length in platform_input_length too.
    if (b.size() > caps.max_message_bytes || b.size() != platform_input_length(kind)) {
        out.error = kInputDidNotDecode;
        return out;
    }
    // Flag bytes may hold 0 or 1 and nothing else. A case that finds another value breaks out of
    // the switch and ends at the shared error below.
    auto flag = [&](size_t at) { return byte_at(b, at) <= 1; };
    switch (kind) {
        case 1:
            if (!flag(10) || byte_at(b, 11) > 2) break;
            out.input = FrameTick{u64_at(b, 2), byte_at(b, 10), byte_at(b, 11)};
            return out;
        case 2:
            out.input = WidgetWidth{f64_at(b, 2)};
            return out;
        case 3:
            out.input = ProfileMaxHeight{f64_at(b, 2)};
            return out;
        case 4:
            if (!flag(2)) break;
            out.input = ColorScheme{byte_at(b, 2)};
            return out;
        case 5:
            if (!flag(26) || !flag(27)) break;
            out.input = PointerInput{u32_at(b, 2),   f64_at(b, 6),   f64_at(b, 14), u32_at(b, 22),
                                     byte_at(b, 26), byte_at(b, 27), u32_at(b, 28), u32_at(b, 32)};
            return out;
        case 6:
            out.input = HoverInput{u32_at(b, 2), f64_at(b, 6), f64_at(b, 14), u32_at(b, 22)};
            return out;
        case 7:
            out.input = SelectionClear{};
            return out;
        case 8:
            out.input = ClaimQuery{u32_at(b, 2), u32_at(b, 6), f64_at(b, 10), f64_at(b, 18)};
            return out;
    }
    out.error = kInputDidNotDecode;
    return out;
}

// Keeps its own copy of the caps, so later changes to the caller's struct have no effect. The
// transport must not be null, since the send and request paths call straight through it.
RemoteChannel::RemoteChannel(const RemoteCaps& caps, std::shared_ptr<RemoteTransport> transport)
    : caps_(caps), transport_(std::move(transport)) {}

void RemoteChannel::fail_locked(std::string_view text) {
    // A non-empty error_ is the failed state itself, so the text passed in must not be empty.
    // Later failures are often consequences of the first, and that one is kept.
    if (error_.empty()) error_.assign(text);
    // The stored base frame is dropped with the failure, which also frees its bytes.
    delta_base_.reset();
}

void RemoteChannel::fail_with(std::string_view text) {
    platform::LockGuard guard(lock_);
    fail_locked(text);
}

bool RemoteChannel::failed() {
    platform::LockGuard guard(lock_);
    return !error_.empty();
}

std::string RemoteChannel::error() {
    platform::LockGuard guard(lock_);
    return error_;
}

// The transport is called with lock_ held, so messages from several threads go out one at a time,
// in the order in which they took the lock.
void RemoteChannel::send_locked(Bytes bytes) {
    if (bytes.size() > caps_.max_message_bytes) {
        fail_locked(kMessagePastCaps);
        return;
    }
    transport_->send(std::move(bytes));
}

std::optional<Bytes> RemoteChannel::round_trip_locked(Bytes request, uint8_t answer_kind) {
    // Blocks with lock_ held, so no other message of this channel can slip between a request and
    // its answer. Other callers, including failed() and error(), wait until the client answers.
    std::optional<Bytes> answer = transport_->request(std::move(request));
    if (!answer) {
        fail_locked(kNoAnswer);
        return std::nullopt;
    }
    // The cap applies to incoming bytes as well. The size test has to stay ahead of the byte_at
    // calls, which would read past a shorter answer.
    if (answer->size() < 2 || answer->size() > caps_.max_message_bytes ||
        byte_at(*answer, 0) != answer_kind || byte_at(*answer, 1) != 1) {
        fail_locked(kAnswerDidNotDecode);
        return std::nullopt;
    }
    return answer;
}

std::optional<FontAnswer> RemoteChannel::font_request(std::string_view family, float size,
                                                      uint32_t weight, bool italic, bool no_text,
                                                      std::string_view features) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return std::nullopt;
    // 16 is head 2, no_text byte 1, family count 4, size 4, weight 4 and italic 1. With a 5-byte
    // family and 3 bytes of features the message is 16 + 5 + 4 + 3 = 28 bytes. The sum is 64-bit
    // so that it cannot wrap before the cap check.
    uint64_t length = 16 + uint64_t(family.size()) + (no_text ? 0 : 4 + uint64_t(features.size()));
    // Features given together with no_text are refused, as the message would have no place for
    // them.
    if (family.size() > caps_.max_text_bytes || features.size() > caps_.max_text_bytes ||
        (no_text && !features.empty()) || length > caps_.max_message_bytes) {
        fail_locked(kRequestPastCaps);
        return std::nullopt;
    }
    Bytes out = head(96, static_cast<size_t>(length));
    put_u8(out, no_text ? 1 : 0);
    put_text(out, family);
    put_f32(out, size);
    put_u32(out, weight);
    put_u8(out, italic ? 1 : 0);
    if (!no_text) put_text(out, features);
    std::optional<Bytes> answer = round_trip_locked(std::move(out), 32);
    if (!answer) return std::nullopt;
    std::string_view a = *answer;
    // The answer is 2 head bytes, a 4-byte handle, a 4-byte block length and a block of 30 bytes,
    // which is its own two leading bytes plus seven floats: 10 + 30 = 40. The size tests run
    // before the reads they protect.
    if (a.size() < 10 || a.size() - 10 != u32_at(a, 6) || a.size() != 40 || byte_at(a, 10) != 4 ||
        byte_at(a, 11) != 1) {
        fail_locked(kAnswerDidNotDecode);
        return std::nullopt;
    }
    FontAnswer font;
    font.handle = u32_at(a, 2);
    // Offsets into `m` count from the block's start, so the first float lies at 2. Both views
    // point into `answer`, which has to outlive them.
    std::string_view m = a.substr(10);
    font.metrics = FontFaceMetrics{f32_at(m, 2),  f32_at(m, 6),  f32_at(m, 10), f32_at(m, 14),
                                   f32_at(m, 18), f32_at(m, 22), f32_at(m, 26)};
    return font;
}

std::optional<FontAnswer> RemoteChannel::request_font_for_text(std::string_view family, float size,
                                                               uint32_t weight, bool italic,
                                                               std::string_view features) {
    return font_request(family, size, weight, italic, false, features);
}

std::optional<FontAnswer> RemoteChannel::request_font(std::string_view family, float size,
                                                      uint32_t weight, bool italic) {
    return font_request(family, size, weight, italic, true, std::string_view());
}

void RemoteChannel::send_value_70(uint32_t font) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return;
    Bytes out = head(70, 6);
    put_u32(out, font);
    send_locked(std::move(out));
}

void RemoteChannel::send_value_72(uint32_t canvas) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return;
    Bytes out = head(72, 6);
    put_u32(out, canvas);
    send_locked(std::move(out));
}

float RemoteChannel::measure_text(uint32_t font, std::string_view text) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return 0.0f;
    // 10 is head 2, font 4 and the text count 4.
    uint64_t length = 10 + uint64_t(text.size());
    if (text.size() > caps_.max_text_bytes || length > caps_.max_message_bytes) {
        fail_locked(kRequestPastCaps);
        return 0.0f;
    }
    Bytes out = head(97, static_cast<size_t>(length));
    put_u32(out, font);
    put_text(out, text);
    std::optional<Bytes> answer = round_trip_locked(std::move(out), 33);
    if (!answer) return 0.0f;
    if (answer->size() != 6) {
        fail_locked(kAnswerDidNotDecode);
        return 0.0f;
    }
    return f32_at(*answer, 2);
}

// Measures the items in batches as large as the caps allow and returns one width per item in the
// same order. After a failure the widths already received stay and the rest are 0, so the result
// always has items.size() entries.
std::vector<float> RemoteChannel::measure_text_batch(const std::vector<TextItem>& items) {
    std::vector<float> widths(items.size(), 0.0f);
    size_t next = 0;
    while (next < items.size()) {
        size_t end = next;
        // Head and count take 6 bytes, and an item adds 8 for its font and text count plus its
        // text. Texts of 3 and 5 bytes give 6 + 11 + 13 = 30, and the answer is 6 + 4 * 2 = 14
        // bytes.
        uint64_t length = 6;
        {
            // This lock ends with the block because measure_text below takes lock_ itself. Another
            // thread may fail the channel in between, which is why error_ is tested again before
            // the batch is built.
            platform::LockGuard guard(lock_);
            if (!error_.empty()) return widths;
            uint64_t text_bytes = 0;
            while (end < items.size() && end - next < caps_.max_batch_items) {
                size_t n = items[end].text.size();
                if (n > caps_.max_text_bytes || text_bytes + n > caps_.max_batch_text_bytes ||
                    length + 8 + n > caps_.max_message_bytes)
                    break;
                text_bytes += n;
                length += 8 + n;
                ++end;
            }
        }
        // Not even one item fitted a batch. A text of 70000 bytes, for instance, passes the
        // default max_batch_text_bytes but not max_text_bytes, so it still goes out alone; if it
        // is too long for that as well, measure_text fails the channel and the next pass returns.
        if (end == next) {
            widths[next] = measure_text(items[next].font, items[next].text);
            ++next;
            continue;
        }
        platform::LockGuard guard(lock_);
        if (!error_.empty()) return widths;
        uint32_t count = static_cast<uint32_t>(end - next);
        Bytes out = head(100, static_cast<size_t>(length));
        put_u32(out, count);
        for (size_t i = next; i < end; ++i) {
            put_u32(out, items[i].font);
            put_text(out, items[i].text);
        }
        std::optional<Bytes> answer = round_trip_locked(std::move(out), 36);
        if (!answer) return widths;
        std::string_view a = *answer;
        if (a.size() != 6 + 4 * uint64_t(count) || u32_at(a, 2) != count) {
            fail_locked(kAnswerDidNotDecode);
            return widths;
        }
        for (uint32_t i = 0; i < count; ++i) widths[next + i] = f32_at(a, 6 + 4 * size_t(i));
        next = end;
    }
    return widths;
}

bool RemoteChannel::request_image(uint32_t image_id, std::string_view data, float& width,
                                  float& height) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return false;
    // Too much image data gives false without failing the channel, unlike the message cap below;
    // later calls go on working.
    if (data.size() > caps_.max_image_bytes) return false;
    uint64_t length = 10 + uint64_t(data.size());
    if (length > caps_.max_message_bytes) {
        fail_locked(kRequestPastCaps);
        return false;
    }
    Bytes out = head(98, static_cast<size_t>(length));
    put_u32(out, image_id);
    put_text(out, data);
    std::optional<Bytes> answer = round_trip_locked(std::move(out), 34);
    if (!answer) return false;
    std::string_view a = *answer;
    // The answer is head 2, a decoded flag and two floats. The outputs are written after this
    // check, so they keep their old values on any earlier return.
    if (a.size() != 11 || byte_at(a, 2) > 1) {
        fail_locked(kAnswerDidNotDecode);
        return false;
    }
    width = f32_at(a, 3);
    height = f32_at(a, 7);
    return byte_at(a, 2) == 1;
}

void RemoteChannel::send_records(uint32_t a, uint32_t b, uint32_t c, std::string_view block) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return;
    // 18 is head 2, three u32 values and the block's count.
    if (18 + uint64_t(block.size()) > caps_.max_message_bytes) {
        fail_locked(kMessagePastCaps);
        return;
    }
    Bytes out = head(71, 18 + block.size());
    put_u32(out, a);
    put_u32(out, b);
    put_u32(out, c);
    put_text(out, block);
    send_locked(std::move(out));
}

std::optional<Bytes> RemoteChannel::request_image_data(uint32_t canvas, int32_t x, int32_t y,
                                                       int32_t width, int32_t height) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return std::nullopt;
    // Negative sizes must be refused here, because the conversion to uint64_t for `expected` would
    // turn them into huge numbers. Both the sides and the area are limited: 8192 by 2048 just
    // passes, 8192 by 2049 does not.
    if (width < 0 || width > 8192 || height < 0 || height > 8192 ||
        int64_t(width) * height > 16777216 || 22 > caps_.max_message_bytes) {
        fail_locked(kRequestPastCaps);
        return std::nullopt;
    }
    Bytes out = head(99, 22);
    put_u32(out, canvas);
    put_i32(out, x);
    put_i32(out, y);
    put_i32(out, width);
    put_i32(out, height);
    std::optional<Bytes> answer = round_trip_locked(std::move(out), 35);
    if (!answer) return std::nullopt;
    std::string_view a = *answer;
    // Four bytes a pixel: a 2 by 3 area expects 24 bytes, so the answer is 7 + 24 = 31 bytes, with
    // head, flag and count in front.
    uint64_t expected = uint64_t(width) * uint64_t(height) * 4;
    if (a.size() == 3 && byte_at(a, 2) == 0) return Bytes();
    if (a.size() >= 7 && byte_at(a, 2) == 1 && u32_at(a, 3) == expected &&
        expected <= caps_.max_pixel_bytes && a.size() == 7 + expected)
        return Bytes(a.substr(7));
    fail_locked(kAnswerDidNotDecode);
    return std::nullopt;
}

void RemoteChannel::send_reports(const std::vector<std::string>& texts) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return;
    uint64_t length = 6;
    // Runs through all texts before writing anything, so one text past the cap stops the whole
    // message and no partial report is sent.
    bool past = texts.size() > caps_.max_report_texts;
    for (const std::string& t : texts) {
        past = past || t.size() > caps_.max_text_bytes;
        length += 4 + uint64_t(t.size());
    }
    if (past || length > caps_.max_message_bytes) {
        fail_locked(kMessagePastCaps);
        return;
    }
    Bytes out = head(66, static_cast<size_t>(length));
    put_u32(out, static_cast<uint32_t>(texts.size()));
    for (const std::string& t : texts) put_text(out, t);
    send_locked(std::move(out));
}

void RemoteChannel::send_gesture_answer(const GestureAnswer& answer) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return;
    // 7 is head 2, cursor count 4 and the claims flag. The three claim bytes follow if the flag is
    // 1 and are left out altogether otherwise.
    uint64_t length = 7 + uint64_t(answer.cursor.size()) + (answer.claims ? 3 : 0);
    if (answer.cursor.size() > caps_.max_text_bytes || length > caps_.max_message_bytes) {
        fail_locked(kMessagePastCaps);
        return;
    }
    Bytes out = head(67, static_cast<size_t>(length));
    put_text(out, answer.cursor);
    put_u8(out, answer.claims ? 1 : 0);
    if (answer.claims)
        for (uint8_t v : *answer.claims) put_u8(out, v);
    send_locked(std::move(out));
}

void RemoteChannel::send_selection_text(std::string_view text) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return;
    uint64_t length = 6 + uint64_t(text.size());
    if (text.size() > caps_.max_text_bytes || length > caps_.max_message_bytes) {
        fail_locked(kMessagePastCaps);
        return;
    }
    Bytes out = head(68, static_cast<size_t>(length));
    put_text(out, text);
    send_locked(std::move(out));
}

void RemoteChannel::send_claim_answer(uint32_t first, uint32_t second, uint8_t horizontal,
                                      uint8_t vertical, uint8_t hold) {
    platform::LockGuard guard(lock_);
    if (!error_.empty()) return;
    // 13 is head 2, two u32 values and three single bytes, which are passed on without a range
    // check.
    Bytes out = head(69, 13);
    put_u32(out, first);
    put_u32(out, second);
    put_u8(out, horizontal);
    put_u8(out, vertical);
    put_u8(out, hold);
    send_locked(std::move(out));
}

}  // namespace remote
