// Sending consecutive frames of 2,000 text records (about 70 kB of record
// block): unchanged, with one record changed each frame, and the delta
// plan alone over the cut runs.
#include <benchmark/benchmark.h>

#include <string>

#include "widget/ends/renderer_end.h"

namespace {

// Drops what it is given, so the send benchmarks run without any I/O. DoNotOptimize on the data
// pointer keeps the compiler from treating the bytes as unused, and a request gets no answer.
class NullTransport : public remote::RemoteTransport {
  public:
    void send(remote::Bytes bytes) override { benchmark::DoNotOptimize(bytes.data()); }
    std::optional<remote::Bytes> request(remote::Bytes) override { return std::nullopt; }
};

// Records stack 20 units apart, so record 700 sits at y 14000. Only the index equal to changed
// gets the suffix, as in "Item 700 (new)"; -1 matches no index and leaves all texts plain.
remote::Frame frame_of(int records, uint64_t id, int changed) {
    remote::Frame f;
    f.frame_id = id;
    f.has_content = 1;
    f.header.width = 320;
    for (int i = 0; i < records; ++i) {
        document::DisplayRecord r(document::DisplayRecordKind::Text);
        r.rect = {16, float(i) * 20, 280, 18};
        r.font = 3;
        r.text = "Item " + std::to_string(i) + (i == changed ? " (new)" : "");
        f.records.push_back(std::move(r));
    }
    return f;
}

void BM_SendUnchangedFrames(benchmark::State& state) {
    remote::RemoteChannel channel(remote::RemoteCaps{}, std::make_shared<NullTransport>());
    remote::Frame f = frame_of(2000, 1, -1);
    for (auto _ : state) {
        // Only the id moves on; the records stay those of the frame sent before.
        ++f.frame_id;
        benchmark::DoNotOptimize(renderer_end::send_frame(channel, f));
    }
}
BENCHMARK(BM_SendUnchangedFrames);

void BM_SendFramesWithOneChange(benchmark::State& state) {
    remote::RemoteChannel channel(remote::RemoteCaps{}, std::make_shared<NullTransport>());
    remote::Frame a = frame_of(2000, 1, 700);
    remote::Frame b = frame_of(2000, 2, 1300);
    uint64_t id = 0;
    for (auto _ : state) {
        // Starts with b as id 1, then a as id 2, and so on. Each swap alters two records: from b
        // to a, 1300 loses its suffix and 700 gains one.
        remote::Frame& f = (id & 1) ? a : b;
        f.frame_id = ++id;
        benchmark::DoNotOptimize(renderer_end::send_frame(channel, f));
    }
}
BENCHMARK(BM_SendFramesWithOneChange);

renderer_end::FrameRuns runs_of(const remote::Frame& f) {
    remote::Bytes out;
    remote::RecordLayout layout;
    remote::encode_frame_with_layout(f, remote::RemoteCaps{}, out, 262144, layout);
    renderer_end::FrameRuns runs;
    runs.bytes.assign(out, layout.block_start, layout.block_length);
    // The leading 0 stands for the start of the block, so this list is one entry longer than the
    // layout's.
    runs.offsets.push_back(0);
    runs.offsets.insert(runs.offsets.end(), layout.offsets.begin(), layout.offsets.end());
    return runs;
}

void BM_PlanDelta(benchmark::State& state) {
    renderer_end::FrameRuns previous = runs_of(frame_of(2000, 1, 700));
    // The index and the hashes are made before the loop, so only plan_delta is timed.
    previous.hash_index = renderer_end::hash_index(renderer_end::run_hashes(previous));
    const renderer_end::FrameRuns current = runs_of(frame_of(2000, 2, 1300));
    const std::vector<uint64_t> hashes = renderer_end::run_hashes(current);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer_end::plan_delta(previous, current, hashes));
    }
}
BENCHMARK(BM_PlanDelta);

}  // namespace
