/*
 * Turns a frame into the shorter of two messages and keeps its runs for the next frame. send_frame
 * holds the channel's guard throughout, encodes the whole message, copies the record block out of
 * it and hashes each run. If the channel has a base, plan_delta matches runs by their bytes, then
 * finds the cheapest chunks with a forward cost pass and a walk back. The new runs replace the
 * base only once the send has succeeded. Inconsistent offsets or too few hashes stop the process.
 */
#include "widget/ends/renderer_end.h"

#include <algorithm>
#include <limits>

#include "platform/system/fatal.h"
#include "widget/record_hash/record_hash.h"

namespace renderer_end {

namespace {

// Exceeds every real cost: frames past about 1 GiB are not expected.
constexpr int64_t kImpossible = 1073741823;
// Marks a run that has no equal in the previous frame.
constexpr uint32_t kNoMatch = std::numeric_limits<uint32_t>::max();

// Offsets are bounds, one more than there are runs: {0, 6, 26} means two runs, while an empty list
// and {0} both mean none.
size_t run_count(const FrameRuns& runs) {
    return runs.offsets.empty() ? 0 : runs.offsets.size() - 1;
}

void check_runs(const FrameRuns& runs, std::string_view which) {
    uint32_t last = 0;
    // Equal neighbours pass as an empty run; a step backwards or past the bytes stops the process.
    for (const uint32_t o : runs.offsets) {
        if (o < last || o > runs.bytes.size())
            platform::fatal_stop("delta plan: bad run offsets of ", which);
        last = o;
    }
}

// How each run is reached in the cheapest encoding.
enum class RefStep : uint8_t { Extend, AfterInline, AfterReference };

}  // namespace

std::string_view run_bytes(const FrameRuns& runs, size_t i) {
    if (i + 1 >= runs.offsets.size())
        platform::fatal_stop("delta plan: run index past the offsets");
    const uint32_t begin = runs.offsets[i];
    const uint32_t end = runs.offsets[i + 1];
    if (end < begin || end > runs.bytes.size()) platform::fatal_stop("delta plan: bad run offsets");
    return std::string_view(runs.bytes).substr(begin, end - begin);
}

bool runs_equal(const FrameRuns& previous, const FrameRuns& current, size_t current_index,
                size_t previous_index) {
    // An index past the previous runs is an ordinary question here, since plan_delta asks for the
    // run after the last match; run_bytes would stop the process on it.
    if (previous_index >= run_count(previous)) return false;
    return run_bytes(previous, previous_index) == run_bytes(current, current_index);
}

std::vector<uint64_t> run_hashes(const FrameRuns& runs) {
    std::vector<uint64_t> hashes;
    const size_t k = run_count(runs);
    hashes.reserve(k);
    for (size_t i = 0; i < k; ++i) {
        hashes.push_back(record_hash::mix_bytes(record_hash::kFnvOffsetBasis, run_bytes(runs, i)));
    }
    return hashes;
}

std::vector<remote::RunHash> hash_index(std::span<const uint64_t> hashes) {
    std::vector<remote::RunHash> index;
    index.reserve(hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i) {
        index.push_back({hashes[i], static_cast<uint32_t>(i)});
    }
    // Puts equal hashes side by side, so that plan_delta can find the first by binary search and
    // step through the rest.
    std::sort(index.begin(), index.end());
    return index;
}

std::vector<DeltaChunk> plan_delta(const FrameRuns& previous, const FrameRuns& current,
                                   std::span<const uint64_t> hashes) {
    const size_t k = run_count(current);
    if (k == 0) platform::fatal_stop("delta plan: a frame without runs");
    if (hashes.size() < k) platform::fatal_stop("delta plan: fewer hashes than runs");
    check_runs(current, "the current frame");
    check_runs(previous, "the previous frame");

    // Matching.
    std::vector<uint32_t> match(k, kNoMatch);
    // Caps the matched bytes at the previous block's size. With 46 bytes there, a 6-byte head and
    // two 20-byte runs use it up, and a third copy stays unmatched.
    uint64_t budget = previous.bytes.size();
    for (size_t i = 0; i < k; ++i) {
        const size_t length = run_bytes(current, i).size();
        if (length > budget) continue;
        if (i == 0) {
            if (runs_equal(previous, current, 0, 0)) match[0] = 0;
        } else if (match[i - 1] != kNoMatch &&
                   runs_equal(previous, current, i, match[i - 1] + size_t(1))) {
            // Going on from the last match is tried before the hash search, because runs that are
            // neighbours in both frames can share one reference.
            match[i] = match[i - 1] + 1;
        } else {
            const auto& index = previous.hash_index;
            auto it =
                std::lower_bound(index.begin(), index.end(), hashes[i],
                                 [](const remote::RunHash& e, uint64_t h) { return e.hash < h; });
            // The hash only nominates candidates, the bytes decide. At most four are compared,
            // which bounds the work when many runs share a hash.
            for (int tries = 0; tries < 4 && it != index.end() && it->hash == hashes[i];
                 ++tries, ++it) {
                if (runs_equal(previous, current, i, it->run)) {
                    match[i] = it->run;
                    break;
                }
            }
        }
        if (match[i] != kNoMatch) budget -= length;
    }

    // Cheapest encoding.
    std::vector<uint8_t> inline_after_ref(k, 0);
    std::vector<RefStep> ref_step(k, RefStep::AfterInline);
    // The two costs are the cheapest totals up to the current run, with that run inline or by
    // reference. Only these two states are needed to price the next run.
    int64_t inline_cost = int64_t(run_bytes(current, 0).size()) + kInlineChunkCost;
    int64_t ref_cost = match[0] != kNoMatch ? kReferenceChunkCost : kImpossible;
    for (size_t i = 1; i < k; ++i) {
        const int64_t length = int64_t(run_bytes(current, i).size());
        const int64_t continued = inline_cost + length;
        const int64_t reopened = ref_cost + length + kInlineChunkCost;
        const int64_t next_inline = std::min(continued, reopened);
        inline_after_ref[i] = reopened < continued ? 1 : 0;
        int64_t next_ref = kImpossible;
        if (match[i] != kNoMatch) {
            const bool can_extend = match[i - 1] != kNoMatch && match[i] == match[i - 1] + 1;
            // Extending is free, as the chunk's cost is already in ref_cost. The maximum means
            // "not possible" here and is only compared, so it cannot overflow.
            const int64_t extend = can_extend ? ref_cost : std::numeric_limits<int64_t>::max();
            const int64_t after_inline = inline_cost + kReferenceChunkCost;
            const int64_t after_ref = ref_cost + kReferenceChunkCost;
            next_ref = std::min({extend, after_inline, after_ref});
            ref_step[i] = extend == next_ref         ? RefStep::Extend
                          : after_inline == next_ref ? RefStep::AfterInline
                                                     : RefStep::AfterReference;
        }
        inline_cost = next_inline;
        ref_cost = next_ref;
    }

    // Walk back: which runs go by reference and which open a chunk.
    std::vector<uint8_t> by_ref(k, 0);
    std::vector<uint8_t> opens(k, 0);
    // A reference has to be strictly cheaper at the end. After an unmatched 6-byte head, a matched
    // 9-byte run costs 6 + 5 + 9 = 20 inline and 11 + 9 = 20 by reference, so it stays inline.
    bool in_ref = ref_cost < inline_cost;
    bool any_ref = false;
    for (size_t n = k; n-- > 0;) {
        by_ref[n] = in_ref ? 1 : 0;
        any_ref = any_ref || in_ref;
        if (in_ref) {
            opens[n] = n == 0 || ref_step[n] != RefStep::Extend;
            // From here in_ref speaks of run n - 1: Extend and AfterReference both come from a
            // reference.
            in_ref = ref_step[n] != RefStep::AfterInline;
        } else {
            opens[n] = n == 0 || inline_after_ref[n] != 0;
            in_ref = inline_after_ref[n] != 0;
        }
    }
    std::vector<DeltaChunk> plan;
    if (!any_ref) return plan;
    for (size_t i = 0; i < k; ++i) {
        const std::string_view bytes = run_bytes(current, i);
        if (opens[i]) {
            DeltaChunk chunk;
            // The first run gives the offset. Later runs of the chunk were matched to consecutive
            // previous runs, so adding their lengths is enough.
            if (by_ref[i]) chunk.offset = previous.offsets[match[i]];
            plan.push_back(std::move(chunk));
        }
        if (by_ref[i]) {
            plan.back().length += static_cast<uint32_t>(bytes.size());
        } else {
            plan.back().bytes.append(bytes);
        }
    }
    return plan;
}

bool send_frame(remote::RemoteChannel& channel, const remote::Frame& frame) {
    remote::RemoteChannel::Guard guard(channel);
    if (guard.failed()) return false;
    const remote::RemoteCaps& caps = guard.caps();
    remote::Bytes message;
    if (frame.has_content == 0) {
        if (!remote::encode_frame_message(frame, caps, message)) {
            guard.fail_with(remote::kMessagePastCaps);
            return false;
        }
        guard.send(std::move(message));
        return !guard.failed();
    }
    remote::RecordLayout layout;
    if (!remote::encode_frame_with_layout(frame, caps, message, caps.max_delta_base_bytes,
                                          layout)) {
        guard.fail_with(remote::kMessagePastCaps);
        return false;
    }
    std::optional<FrameRuns>& base = guard.delta_base();
    if (layout.offsets.empty()) {
        base.reset();
        guard.send(std::move(message));
        return !guard.failed();
    }
    FrameRuns runs;
    runs.frame_id = frame.frame_id;
    // Copied before the message can be replaced by the delta: the base needs the whole block,
    // whichever message goes out.
    runs.bytes.assign(message, layout.block_start, layout.block_length);
    runs.offsets.reserve(layout.offsets.size() + 1);
    // The layout gives the end of each run within the block, so the leading 0 supplies the head's
    // start.
    runs.offsets.push_back(0);
    runs.offsets.insert(runs.offsets.end(), layout.offsets.begin(), layout.offsets.end());
    const std::vector<uint64_t> hashes = run_hashes(runs);
    if (base) {
        remote::DeltaFrame delta;
        delta.chunks = plan_delta(*base, runs, hashes);
        if (!delta.chunks.empty()) {
            delta.frame_id = frame.frame_id;
            delta.header = frame.header;
            delta.base_frame_id = base->frame_id;
            delta.rects = frame.rects;
            remote::Bytes shorter;
            // A delta that cannot be encoded within the caps is no failure: the whole message is
            // ready and goes out instead.
            if (remote::encode_delta_frame(delta, caps, shorter) &&
                shorter.size() < message.size()) {
                message = std::move(shorter);
            }
        }
    }
    runs.hash_index = hash_index(hashes);
    guard.send(std::move(message));
    if (guard.failed()) return false;
    base = std::move(runs);
    return true;
}

}  // namespace renderer_end
