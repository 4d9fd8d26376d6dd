#pragma once
// A scripted client at the far end of the renderer's remote channel: it
// keeps every message, reads frames the way the client does (rebuilding a
// delta frame against the block it holds) and answers no request.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "widget/remote/frames.h"
#include "widget/remote/remote.h"
#include "widget/wire/records.h"

namespace renderer::testing {

// Little-endian reads of one message.
struct Reader {
    std::string_view bytes;
    size_t at = 2;  // after the kind and version
    template <typename T>
    T get() {
        T v{};
        if (at + sizeof(T) > bytes.size()) {
            ADD_FAILURE() << "message too short";
            return v;
        }
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    std::string text() {
        const uint32_t n = get<uint32_t>();
        if (at + n > bytes.size()) {
            ADD_FAILURE() << "text past the message";
            return {};
        }
        std::string t(bytes.substr(at, n));
        at += n;
        return t;
    }
};

// What the client draws of one frame message.
struct Drawn {
    uint8_t kind = 0;
    uint64_t frame_id = 0;
    uint64_t base_frame_id = 0;
    remote::FrameHeader header;
    uint8_t has_content = 0;
    std::vector<document::DisplayRecord> records;
    remote::FrameRects rects;
};

class ScriptedClient final : public remote::RemoteTransport {
  public:
    std::vector<remote::Bytes> sent;
    void send(remote::Bytes bytes) override { sent.push_back(std::move(bytes)); }
    std::optional<remote::Bytes> request(remote::Bytes) override { return std::nullopt; }

    std::vector<uint8_t> kinds() const {
        std::vector<uint8_t> k;
        for (const remote::Bytes& b : sent) k.push_back(static_cast<uint8_t>(b[0]));
        return k;
    }
    // The messages of one kind.
    std::vector<std::string_view> of_kind(uint8_t kind) const {
        std::vector<std::string_view> out;
        for (const remote::Bytes& b : sent)
            if (static_cast<uint8_t>(b[0]) == kind) out.push_back(b);
        return out;
    }
    static std::vector<std::string> report_texts(std::string_view message) {
        Reader r{message};
        std::vector<std::string> texts;
        for (uint32_t n = r.get<uint32_t>(); n > 0; --n) texts.push_back(r.text());
        return texts;
    }
    static std::string text_of(std::string_view message) { return Reader{message}.text(); }
    static remote::FrameHeader header_of(std::string_view message) {  // message 65
        Reader r{message};
        remote::FrameHeader h;
        h.width = r.get<double>();
        h.content_height = r.get<uint32_t>();
        h.needs_paint = r.get<uint8_t>();
        h.more_frames = r.get<uint8_t>();
        h.next_frame_delay = r.get<double>();
        h.frame_requested = r.get<uint8_t>();
        return h;
    }

    // Reads a frame message (64 or 73) as the client does, keeping the
    // block of a frame with content for the next delta.
    Drawn draw(std::string_view message) {
        Drawn d;
        auto decoded = remote::decode_frame_message(message, remote::RemoteCaps{});
        if (!decoded) {
            ADD_FAILURE() << "frame does not decode: " << decoded.error();
            return d;
        }
        d.kind = decoded->kind;
        d.frame_id = decoded->frame_id;
        d.base_frame_id = decoded->base_frame_id;
        d.header = decoded->header;
        d.has_content = decoded->has_content;
        d.rects = decoded->rects;
        std::string block;
        if (decoded->kind == remote::kDeltaFrameKind) {
            EXPECT_EQ(decoded->base_frame_id, held_id)
                << "delta against a frame the client does not hold";
            auto rebuilt = remote::rebuild_delta_block(*decoded, held_block);
            if (!rebuilt) {
                ADD_FAILURE() << "delta does not rebuild: " << rebuilt.error();
                return d;
            }
            block = std::move(*rebuilt);
        } else {
            block.assign(decoded->block);
        }
        if (!block.empty()) {
            auto records = wire::decode_display_records(block, remote::RemoteCaps{});
            if (!records) {
                ADD_FAILURE() << "records do not decode: " << records.error();
                return d;
            }
            d.records = std::move(records->records);
            held_block = block;
            held_id = d.frame_id;
        }
        return d;
    }

  private:
    std::string held_block;
    uint64_t held_id = 0;
};

}  // namespace renderer::testing
