/*
 * Checks the delta plan on hand-made runs, then frame sending through a channel whose transport
 * records the messages. The plan tests build FrameRuns, run plan_delta and compare chunk offsets,
 * lengths and costs, some also rebuilding the current block from the chunks. The sending tests
 * call send_frame several times on one channel, because each result depends on the base that the
 * earlier frames left there. They read the kind from a message's first byte and look at the kept
 * base through a guard, which is taken only after the sends.
 */
#include "widget/ends/renderer_end.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "widget/wire/records.h"

namespace renderer_end {
namespace {

using remote::Bytes;
using remote::RemoteCaps;

// Runs laid end to end, with the hash index a previous frame keeps.
FrameRuns runs_of(std::initializer_list<std::string_view> parts, uint64_t id = 1) {
    // The offsets start with 0 and gain the end of each part, so two parts of 6 and 20 bytes give
    // {0, 6, 26}.
    FrameRuns runs;
    runs.frame_id = id;
    runs.offsets.push_back(0);
    for (const std::string_view p : parts) {
        runs.bytes.append(p);
        runs.offsets.push_back(static_cast<uint32_t>(runs.bytes.size()));
    }
    runs.hash_index = hash_index(run_hashes(runs));
    return runs;
}

std::vector<DeltaChunk> plan(const FrameRuns& previous, const FrameRuns& current) {
    return plan_delta(previous, current, run_hashes(current));
}

// The bytes the client rebuilds from a plan.
Bytes rebuild(const FrameRuns& previous, const std::vector<DeltaChunk>& chunks) {
    Bytes out;
    for (const DeltaChunk& c : chunks) {
        // Empty bytes mark a reference, whose offset and length count in the previous block;
        // otherwise the chunk carries its own bytes.
        out += c.bytes.empty() ? previous.bytes.substr(c.offset, c.length) : c.bytes;
    }
    return out;
}

size_t planned_size(const std::vector<DeltaChunk>& chunks) {
    size_t size = 0;
    for (const DeltaChunk& c : chunks) {
        // A reference costs the same however long its range is, while an inline chunk pays for its
        // bytes too.
        size += c.bytes.empty() ? kReferenceChunkCost : kInlineChunkCost + c.bytes.size();
    }
    return size;
}

const Bytes kHead = "HHHHHH";
// Twenty bytes make a reference worthwhile even for a single run: 9 against 20 more bytes in an
// open inline chunk.
const Bytes kA(20, 'a'), kB(20, 'b'), kC(20, 'c'), kX(20, 'x'), kY(20, 'y');

TEST(DeltaPlanTest, IdenticalBlocksAreOneReference) {
    const FrameRuns previous = runs_of({kHead, kA, kB, kC});
    const auto chunks = plan(previous, runs_of({kHead, kA, kB, kC}));
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_TRUE(chunks[0].bytes.empty());
    EXPECT_EQ(chunks[0].offset, 0u);
    // 6 + 3 * 20 bytes: every run extends the reference opened by the head, for a cost of 9
    // instead of 71.
    EXPECT_EQ(chunks[0].length, 66u);
}

TEST(DeltaPlanTest, ReferencesAreUsedOnlyWhenCheaper) {
    struct Case {
        const char* name;
        std::vector<std::string_view> previous, current;
        size_t chunks;
    };
    // An inline chunk around n bytes costs n + 5 and a reference 9. So a lone 3-byte run is
    // cheaper inline (8), a 6-byte one by reference (11 against 9). The last number is the
    // expected chunk count, 0 for an empty plan.
    const Case cases[] = {
        {"one 3-byte run stays inline", {"abc"}, {"abc"}, 0},
        {"an equal 6-byte head is one reference", {kHead}, {kHead}, 1},
        // A 9-byte run after an unmatched head costs as much either way:
        // the tie goes to inline.
        {"a tie at the end stays inline", {"hhhhhh", "123456789"}, {"HHHHHH", "123456789"}, 0},
        {"a 10-byte run is worth a reference",
         {"hhhhhh", "1234567890"},
         {"HHHHHH", "1234567890"},
         2},
        {"nothing in common", {kHead, kA}, {"GGGGGG", kB}, 0},
    };
    for (const Case& c : cases) {
        FrameRuns previous, current;
        // The runs are built by hand because runs_of takes an initializer list and the cases hold
        // vectors.
        previous.offsets = current.offsets = {0};
        for (auto p : c.previous) {
            previous.bytes.append(p);
            previous.offsets.push_back(uint32_t(previous.bytes.size()));
        }
        for (auto p : c.current) {
            current.bytes.append(p);
            current.offsets.push_back(uint32_t(current.bytes.size()));
        }
        previous.hash_index = hash_index(run_hashes(previous));
        const auto chunks = plan(previous, current);
        EXPECT_EQ(chunks.size(), c.chunks) << c.name;
        // An empty plan stands for "send the whole message", so there is nothing to rebuild from
        // it.
        if (!chunks.empty()) {
            EXPECT_EQ(rebuild(previous, chunks), current.bytes) << c.name;
        }
    }
}

TEST(DeltaPlanTest, ChangedRecordGoesInlineBetweenReferences) {
    const FrameRuns previous = runs_of({kHead, kA, kC});
    const auto chunks = plan(previous, runs_of({kHead, kA, kX, kC}));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].offset, 0u);
    // The head and a, 6 + 20 bytes, as one range.
    EXPECT_EQ(chunks[0].length, 26u);
    EXPECT_EQ(chunks[1].bytes, kX);
    // The unmatched x breaks the chain of matches, so c is found again by its hash, as previous
    // run 2 at 6 + 20.
    EXPECT_EQ(chunks[2].offset, 26u);
    EXPECT_EQ(chunks[2].length, 20u);
    // 9 for the first reference, 5 + 20 for x and 9 for c.
    EXPECT_EQ(planned_size(chunks), 43u);
}

TEST(DeltaPlanTest, MovedRecordsAreFoundByHash) {
    const FrameRuns previous = runs_of({kHead, kA, kB, kC});
    const FrameRuns current = runs_of({kHead, kC, kA, kB});
    const auto chunks = plan(previous, current);
    EXPECT_EQ(rebuild(previous, chunks), current.bytes);
    // The head, then c alone, then a and b as one range.
    ASSERT_EQ(chunks.size(), 3u);
    // c is previous run 3, behind 6 + 20 + 20 bytes. The run after it does not exist, so a is
    // looked up by hash again, and b then extends a's range.
    EXPECT_EQ(chunks[1].offset, 46u);
    EXPECT_EQ(chunks[2].offset, 6u);
    EXPECT_EQ(chunks[2].length, 40u);
}

TEST(DeltaPlanTest, EqualHashesAloneNeverMatch) {
    const FrameRuns previous = runs_of({kHead, kA});
    const FrameRuns current = runs_of({"GGGGGG", kB});
    std::vector<uint64_t> hashes = run_hashes(current);
    // The index lookup now leads from b to a, and only the comparison of bytes can turn the match
    // down.
    hashes[1] = run_hashes(previous)[1];  // b claims a's hash
    EXPECT_TRUE(plan_delta(previous, current, hashes).empty());
}

TEST(DeltaPlanTest, RepeatedRunMatchesTheFirstInIndexOrder) {
    const FrameRuns previous = runs_of({kHead, kA, kX, kA});
    const auto chunks = plan(previous, runs_of({"GGGGGG", kY, kA}));
    ASSERT_EQ(chunks.size(), 2u);
    // Head and y have no match and share one inline chunk.
    EXPECT_EQ(chunks[0].bytes, "GGGGGG" + kY);
    // Previous runs 1 and 3 are both a; the reference points to run 1, right behind the 6-byte
    // head.
    EXPECT_EQ(chunks[1].offset, 6u);
    EXPECT_EQ(chunks[1].length, 20u);
}

TEST(DeltaPlanTest, MatchedBytesNeverExceedThePreviousBlock) {
    // Three copies of a against one: after the head and one a, only 20
    // bytes of the previous block are left to match.
    const FrameRuns previous = runs_of({kHead, kA, kB});
    // The second a cannot extend the range, as b comes next in the previous frame, but the hash
    // finds previous run 1 again. It uses up the last 20 bytes, and the third a goes inline.
    const FrameRuns current = runs_of({kHead, kA, kA, kA});
    const auto chunks = plan(previous, current);
    EXPECT_EQ(rebuild(previous, chunks), current.bytes);
    uint64_t referenced = 0;
    for (const DeltaChunk& c : chunks) referenced += c.length;
    EXPECT_LE(referenced, previous.bytes.size());
    // The head and two copies of a: 6 + 20 + 20.
    EXPECT_EQ(referenced, 46u);
}

TEST(DeltaPlanTest, RunsEqualOutsideThePreviousRunsIsFalse) {
    const FrameRuns previous = runs_of({kHead, kA});
    const FrameRuns current = runs_of({kHead, kA});
    EXPECT_TRUE(runs_equal(previous, current, 1, 1));
    // Previous run 2 is one past the last: the answer is false and the process goes on.
    EXPECT_FALSE(runs_equal(previous, current, 1, 2));
    EXPECT_FALSE(runs_equal(previous, current, 0, 1));
}

// Each death is told apart by a word of its message, so the order of the checks in plan_delta
// matters here.
TEST(DeltaPlanDeathTest, InconsistentRunsStopTheProcess) {
    const FrameRuns previous = runs_of({kHead});
    FrameRuns none;
    FrameRuns decreasing = runs_of({kHead, kA});
    decreasing.offsets = {0, 10, 6};
    FrameRuns past_end = runs_of({kHead});
    past_end.offsets = {0, 7};
    EXPECT_DEATH(plan(previous, none), "without runs");
    // One hash for two runs: the number of hashes is checked before the offsets, so the decreasing
    // offsets are not reached.
    EXPECT_DEATH(plan_delta(previous, decreasing, run_hashes(previous)), "hashes");
    // The values do not matter. Two hashes satisfy the count, which lets the check of the offsets
    // run.
    const std::vector<uint64_t> two{1, 2};
    EXPECT_DEATH(plan_delta(previous, decreasing, two), "offsets");
    // The end 7 lies past the 6 bytes of the block.
    EXPECT_DEATH(run_bytes(past_end, 0), "offsets");
    // One run has the offsets {0, 6}, so index 1 has a start but no end.
    EXPECT_DEATH(run_bytes(previous, 1), "offsets");
}

// Frame sending through a channel.
class RecordingTransport : public remote::RemoteTransport {
  public:
    std::vector<Bytes> sent;
    void send(Bytes bytes) override { sent.push_back(std::move(bytes)); }
    // Answers nothing; these tests only send.
    std::optional<Bytes> request(Bytes) override { return std::nullopt; }
};

class SendFrameTest : public ::testing::Test {
  protected:
    // Declared before the channel, whose initializer uses it.
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    remote::RemoteChannel channel{RemoteCaps{}, transport};

    static remote::Frame frame(uint64_t id, std::initializer_list<std::string_view> texts) {
        remote::Frame f;
        f.frame_id = id;
        f.has_content = 1;
        // A width that the delta tests can find again in the decoded header.
        f.header.width = 300;
        for (const std::string_view t : texts) {
            document::DisplayRecord r(document::DisplayRecordKind::Text);
            r.text.assign(t);
            f.records.push_back(std::move(r));
        }
        return f;
    }
    // The record block the client holds after a message 64 or 73.
    static Bytes block_of(const Bytes& message, const Bytes& base_block) {
        auto decoded = remote::decode_frame_message(message, RemoteCaps{});
        EXPECT_TRUE(decoded) << decoded.error();
        if (!decoded) return {};
        // A message 64 carries its block whole, so base_block matters only for a delta.
        if (decoded->kind == remote::kFrameKind) return Bytes(decoded->block);
        auto rebuilt = remote::rebuild_delta_block(*decoded, base_block);
        EXPECT_TRUE(rebuilt);
        return rebuilt ? *rebuilt : Bytes();
    }
};

TEST_F(SendFrameTest, UnchangedFrameGoesAsDeltaAgainstThePreviousOne) {
    const std::string_view long_text = "a text long enough that a reference saves bytes";
    ASSERT_TRUE(send_frame(channel, frame(1, {long_text, "b"})));
    ASSERT_TRUE(send_frame(channel, frame(2, {long_text, "b"})));
    // The base is now frame 2; c and d are new to it.
    ASSERT_TRUE(send_frame(channel, frame(3, {long_text, "c", "d"})));
    ASSERT_EQ(transport->sent.size(), 3u);
    EXPECT_EQ(transport->sent[0][0], remote::kFrameKind);
    EXPECT_EQ(transport->sent[1][0], remote::kDeltaFrameKind);
    EXPECT_EQ(transport->sent[2][0], remote::kDeltaFrameKind);
    auto second = remote::decode_frame_message(transport->sent[1], RemoteCaps{});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame_id, 2u);
    EXPECT_EQ(second->base_frame_id, 1u);
    EXPECT_EQ(second->header.width, 300);

    // Each rebuilt block is what message 64 would have carried.
    const Bytes first = block_of(transport->sent[0], {});
    EXPECT_EQ(block_of(transport->sent[1], first), first);
    // Frame 3 refers to frame 2, whose block was just shown to equal the first, so `first` serves
    // as its base.
    const Bytes block = block_of(transport->sent[2], first);
    Bytes third_whole;
    // Encoding the same frame as a whole gives the block to compare with.
    ASSERT_TRUE(
        remote::encode_frame_message(frame(3, {long_text, "c", "d"}), RemoteCaps{}, third_whole));
    EXPECT_EQ(block, Bytes(remote::decode_frame_message(third_whole, RemoteCaps{})->block));
    {
        remote::RemoteChannel::Guard guard(channel);
        ASSERT_TRUE(guard.delta_base());
        EXPECT_EQ(guard.delta_base()->frame_id, 3u);
        EXPECT_EQ(guard.delta_base()->bytes, block);
        // The head and three records are four runs, which need five bounds and four hash entries.
        EXPECT_EQ(guard.delta_base()->offsets.size(), 5u);
        EXPECT_EQ(guard.delta_base()->hash_index.size(), 4u);
    }
}

TEST_F(SendFrameTest, FrameWithoutContentKeepsThePreviousFrame) {
    const std::string_view text = "a text long enough that a reference saves bytes";
    ASSERT_TRUE(send_frame(channel, frame(1, {text})));
    remote::Frame empty;
    // has_content is left as it is by default, which sends this frame down the short path of
    // send_frame.
    empty.frame_id = 2;
    ASSERT_TRUE(send_frame(channel, empty));
    ASSERT_TRUE(send_frame(channel, frame(3, {text})));
    ASSERT_EQ(transport->sent.size(), 3u);
    EXPECT_EQ(transport->sent[1].size(), 34u);
    auto third = remote::decode_frame_message(transport->sent[2], RemoteCaps{});
    ASSERT_TRUE(third);
    EXPECT_EQ(third->kind, remote::kDeltaFrameKind);
    // Frame 3 refers past the empty frame 2 to frame 1, the last one with content.
    EXPECT_EQ(third->base_frame_id, 1u);
}

TEST_F(SendFrameTest, BlockPastTheBaseBudgetDisablesDeltasForTheNextFrame) {
    // The 15 bytes are what the block holds besides this text.
    const Bytes big(262145 - 15, 'z');  // a record block of 262145 bytes
    ASSERT_TRUE(send_frame(channel, frame(1, {"x"})));
    // The frame still goes out, but its layout has no offsets, so the base from frame 1 is dropped
    // and frame 3 finds none.
    ASSERT_TRUE(send_frame(channel, frame(2, {big})));
    ASSERT_TRUE(send_frame(channel, frame(3, {"x"})));
    ASSERT_EQ(transport->sent.size(), 3u);
    EXPECT_EQ(transport->sent[1][0], remote::kFrameKind);
    EXPECT_EQ(transport->sent[2][0], remote::kFrameKind);
    remote::RemoteChannel::Guard guard(channel);
    ASSERT_TRUE(guard.delta_base());
    // Frame 3 fits the budget again and becomes the new base.
    EXPECT_EQ(guard.delta_base()->frame_id, 3u);
}

TEST_F(SendFrameTest, FrameThatDoesNotFitFailsTheChannel) {
    ASSERT_TRUE(send_frame(channel, frame(1, {"x"})));
    remote::Frame too_many = frame(2, {"x"});
    // Puts 4097 rects into the frame, more than the caps let a message carry.
    too_many.rects.emplace(4097);
    EXPECT_FALSE(send_frame(channel, too_many));
    EXPECT_EQ(channel.error(), remote::kMessagePastCaps);
    // Still only frame 1: encoding failed before anything was handed to the transport.
    EXPECT_EQ(transport->sent.size(), 1u);
    // The failure stays with the channel, so even a frame that fits is refused before it is
    // encoded.
    EXPECT_FALSE(send_frame(channel, frame(3, {"x"})));
    EXPECT_EQ(transport->sent.size(), 1u);
    remote::RemoteChannel::Guard guard(channel);
    // The base kept from frame 1 is gone once the channel has failed.
    EXPECT_FALSE(guard.delta_base());
}

TEST_F(SendFrameTest, DeltaIsSentOnlyWhenShorter) {
    // The plan saves bytes over inline chunks, yet message 73's longer
    // head makes it 2 bytes longer than message 64.
    ASSERT_TRUE(send_frame(channel, frame(1, {"aaaaaaaa"})));
    // The first record is unchanged and can go by reference, but eight characters of text leave
    // little to save.
    ASSERT_TRUE(send_frame(channel, frame(2, {"aaaaaaaa", "q"})));
    ASSERT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(transport->sent[1][0], remote::kFrameKind);
}

}  // namespace
}  // namespace renderer_end
