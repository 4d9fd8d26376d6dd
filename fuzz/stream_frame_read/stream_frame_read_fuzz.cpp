// Feeds arbitrary bytes to the frame reader of the helper's side, in chunks
// whose sizes come from the input, and reads frames until the end or the
// first error, the first frame under the opening bound as the serve loop
// does. Every frame's texts must lie inside the bytes that were fed.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stream/frames/frames.h"

namespace {

struct Feed {
    const uint8_t* data;
    size_t size;
    size_t pos;
    uint32_t chunk;
};

uint32_t feed_read(void* c, uint8_t* buf, uint32_t len) {
    Feed* f = static_cast<Feed*>(c);
    size_t n = f->size - f->pos;
    if (n > len) n = len;
    if (n > f->chunk) n = f->chunk;
    if (n != 0) std::memcpy(buf, f->data + f->pos, n);
    f->pos += n;
    return static_cast<uint32_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Feed feed{data + 1, size - 1, 0, uint32_t(data[0]) * 7 + 1};
    HostStreamOps ops{&feed, feed_read, [](void*, const uint8_t*, uint32_t) { return false; },
                      [](void*) {}};
    HostPlatformOps platform{};
    auto record = helper_ffi::HostCallbackRecord::create(ops, platform);
    auto stream = std::make_shared<helper_ffi::HostStream>(record);
    stream::FrameReader reader(stream, stream::Direction::to_helper);
    uint32_t bound = stream::kFirstFrameBound;
    for (;;) {
        auto r = stream::StreamFrame::read(reader, bound);
        if (!r || !*r) break;
        bound = stream::kFrameBound;
        auto info = stream::FrameKind::signature((*r)->kind);
        if (!info || info->direction != stream::Direction::to_helper) std::abort();
        size_t total = 0;
        for (auto t : (*r)->texts) total += t.size();
        if (total > feed.size) std::abort();
    }
    return 0;
}
