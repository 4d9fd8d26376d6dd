// Frames through a socketpair: a writer thread sends with the FrameWriter,
// the benchmark thread reads them back with a FrameReader.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "helper/testing/test_client.h"
#include "stream/frames/frames.h"

namespace {

// Only the stream operations are bound to the descriptor; the platform operations are passed
// value-initialised.
std::shared_ptr<helper_ffi::HostStream> stream_on(int fd) {
    HostStreamOps ops = helper::testing::socket_stream_ops(fd);
    return std::make_shared<helper_ffi::HostStream>(
        helper_ffi::HostCallbackRecord::create(ops, HostPlatformOps{}));
}

// Sends `count` kind 68 frames of `text` and reads them back.
void pump(benchmark::State& state, const std::string& text, int64_t count) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        state.SkipWithError("no socketpair");
        return;
    }
    stream::FrameWriter writer(stream_on(fds[0]));
    stream::FrameReader reader(stream_on(fds[1]), stream::Direction::from_helper);
    for (auto _ : state) {
        // The writer needs its own thread because a socket buffers a limited amount: a 32 MiB
        // write would block for good if the same thread had to read it afterwards. Capturing by
        // reference is valid because the thread is joined before the pass ends.
        std::thread sender([&] {
            for (int64_t i = 0; i < count; ++i)
                writer.write(1, 68, {stream::FieldValue::text(text)});
        });
        for (int64_t i = 0; i < count; ++i) {
            auto frame = stream::StreamFrame::read(reader, stream::kFrameBound);
            if (!frame || !*frame) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize((*frame)->texts[0].data());
        }
        // A std::thread must be joined before it is destroyed, or the program terminates. The join
        // also keeps two passes from writing to the same stream at once.
        sender.join();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Each frame counts as its text plus 13 bytes, so a frame of 32 characters counts as 45.
    state.SetBytesProcessed(state.iterations() * count * int64_t(text.size() + 13));
    ::close(fds[0]);
    ::close(fds[1]);
}

void BM_SmallFrames(benchmark::State& state) {
    pump(state, std::string(32, 's'), 10000);
}
// Real time is used because the sender's work and the waits on the socket do not show in the CPU
// time of the benchmark thread.
BENCHMARK(BM_SmallFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpsFrame32MiB(benchmark::State& state) {
    // One frame of 33,554,432 characters per pass, so the cost per byte outweighs the cost per
    // frame.
    pump(state, std::string(32u << 20, 'o'), 1);
}
BENCHMARK(BM_OpsFrame32MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
