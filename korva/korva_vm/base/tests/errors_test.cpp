/*
 * Checks the heap-limit guards, the termination polls and the making of error values. The guard
 * tests write heap sizes straight into the agent's counters, or into a fake host's measurement,
 * then call a reserve or a poll and read back the outcome. Nothing of those sizes is allocated: a
 * collection_threshold of 0 is the sign that a collection was asked for, and termination_state
 * tells a stopped script from one that got a catchable error. The later tests build errors
 * directly and inspect their heap records and messages.
 */
#include <gtest/gtest.h>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

// Divides evenly by 8, so the quarters and eighths taken of it below are exact.
constexpr uint32_t kLimit = 1'000'000;

// A host whose interrupt flag and measured size the test drives.
struct FakeHost {
    bool interrupt = false;
    // Empty means the host has no measurement, and the heap estimate then comes from the agent's
    // counters.
    std::optional<uint32_t> measured;
    static bool interrupt_requested(void* data) { return static_cast<FakeHost*>(data)->interrupt; }
    static std::optional<uint32_t> measured_bytes(void* data) {
        return static_cast<FakeHost*>(data)->measured;
    }
    // The hooks carry this object's address and read its fields when called, so a test can change
    // the flag or the size after the agent exists. The object must stay in place and outlive the
    // agent.
    HostHooks hooks() { return HostHooks{this, &interrupt_requested, &measured_bytes}; }
};

class Guards : public testing::Test {
  protected:
    // Builds a fresh agent, destroying any earlier one, so counters and flags set by hand do not
    // carry over. The host does carry over: a measurement still set here is read while the new
    // agent is created and becomes its heap size at the last collection.
    void make(std::optional<uint32_t> limit, bool terminate = false) {
        AgentOptions options;
        options.heap_limit = limit;
        options.terminate_on_heap_limit = terminate;
        options.host_hooks = host.hooks();
        agent.emplace(options);
    }
    std::string message(const JsError& e) { return error_message(*agent, e.value); }
    ExceptionType kind(const JsError& e) { return error_kind(*agent, e.value); }

    // Declared before the agent so that it is destroyed after it; the agent's hooks point here.
    FakeHost host;
    std::optional<Agent> agent;
};

TEST_F(Guards, AllocationAbove2Pow31IsTooLargeEvenWithoutALimit) {
    make(std::nullopt);
    // The bound is inclusive: 2^31 bytes pass and one byte more is refused.
    EXPECT_TRUE(reserve_heap_bytes(*agent, uint32_t(1) << 31).has_value());
    auto r = reserve_heap_bytes(*agent, (uint32_t(1) << 31) + 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(kind(r.error()), ExceptionType::RangeError);
    EXPECT_EQ(message(r.error()), "Allocation too large");
}

TEST_F(Guards, ReserveForcesACollectionWhenTheLastHeapPlusTheRequestFits) {
    make(kLimit);
    // The estimate is 250,000 + 500,000, and the request of 500,000 brings it to 1,250,000, over
    // the limit. If a collection freed everything made since the last one, 250,000 + 500,000 =
    // 750,000 would fit, so the request is granted and a collection forced.
    agent->heap_size_at_collection = kLimit / 4;
    agent->allocated_since_collection = kLimit / 2;
    // An arbitrary nonzero value, so that the 0 read afterwards must have been written by the
    // call.
    agent->collection_threshold = 12345;
    EXPECT_TRUE(reserve_heap_bytes(*agent, kLimit / 2).has_value());
    EXPECT_EQ(agent->collection_threshold, 0u);
}

TEST_F(Guards, ReserveRefusesWhenACollectionCannotMakeRoom) {
    make(kLimit);
    // Even with all recent allocation freed, 750,000 + 500,000 = 1,250,000 stays over the limit,
    // so a collection is not expected to make room.
    agent->heap_size_at_collection = 3 * kLimit / 4;
    agent->allocated_since_collection = kLimit / 4;
    auto r = reserve_heap_bytes(*agent, kLimit / 2);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(kind(r.error()), ExceptionType::RangeError);
    EXPECT_EQ(message(r.error()), "Out of memory: allocation over the heap limit");
    // Without termination mode a refusal is an ordinary RangeError, and the agent goes on running.
    EXPECT_EQ(agent->termination_state, kTerminationRunning);

    agent->collection_may_free = true;  // within twice the limit a collection may free
    EXPECT_TRUE(reserve_heap_bytes(*agent, kLimit / 2).has_value());
    EXPECT_EQ(agent->collection_threshold, 0u);
}

TEST_F(Guards, TerminationModeCollectsWithinTwiceTheLimitAndTerminatesBeyond) {
    make(kLimit, /*terminate=*/true);
    // The same numbers as in the refusal test above, 1,500,000 projected, but termination mode
    // accepts them without collection_may_free because they lie within twice the limit.
    agent->heap_size_at_collection = 3 * kLimit / 4;
    agent->allocated_since_collection = kLimit / 4;
    EXPECT_TRUE(reserve_heap_bytes(*agent, kLimit / 2).has_value());
    agent->allocated_since_collection = kLimit;  // projected 2.25 L
    auto r = reserve_heap_bytes(*agent, kLimit / 2);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(kind(r.error()), ExceptionType::Error);
    EXPECT_EQ(message(r.error()), "Script terminated: out of memory");
    EXPECT_EQ(agent->termination_state, kTerminationOutOfMemory);
    // With a countdown of 1 the very next charge reaches zero and polls, so a script that catches
    // the error is stopped again at once.
    EXPECT_EQ(agent->poll_countdown, 1u);
}

TEST_F(Guards, RequestLargerThanTheLimitFailsWhateverTheCollectionState) {
    for (bool terminate : {false, true}) {
        make(kLimit, terminate);
        // Set to show that it makes no difference: a request of 1,000,001 bytes would not fit even
        // in an empty heap.
        agent->collection_may_free = true;
        auto r = reserve_heap_bytes(*agent, kLimit + 1);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(message(r.error()), terminate ? "Script terminated: out of memory"
                                                : "Out of memory: allocation over the heap limit");
    }
}

TEST_F(Guards, OutOfMemoryRepeatsAtEveryPollUntilTheEmbeddingResets) {
    make(kLimit, true);
    // The refused request adds nothing to the counters, which is why the poll after the reset at
    // the end succeeds.
    ASSERT_FALSE(reserve_heap_bytes(*agent, kLimit + 1).has_value());
    for (int i = 0; i < 3; ++i) {
        auto r = check_termination(*agent);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(message(r.error()), "Script terminated: out of memory");
        EXPECT_EQ(agent->poll_countdown, 1u);
    }
    host.interrupt = true;  // an interrupt does not change the out-of-memory state
    auto r = check_termination(*agent);
    EXPECT_EQ(message(r.error()), "Script terminated: out of memory");
    EXPECT_EQ(agent->termination_state, kTerminationOutOfMemory);

    host.interrupt = false;
    // The reset answers the state it clears, so the embedding can learn why the run stopped, and
    // it refills the countdown that the stop had left at 1.
    EXPECT_EQ(reset_termination(*agent), kTerminationOutOfMemory);
    EXPECT_EQ(agent->poll_countdown, kPollInterval);
    EXPECT_TRUE(check_termination(*agent).has_value());
}

TEST_F(Guards, InterruptTerminatesAtTheNextPoll) {
    make(std::nullopt);
    // A poll that finds nothing wrong refills both countdowns, whatever was left in them.
    agent->poll_countdown = 1;
    EXPECT_TRUE(check_termination(*agent).has_value());
    EXPECT_EQ(agent->poll_countdown, kPollInterval);
    EXPECT_EQ(agent->interpreter_poll_countdown, kPollInterval);

    host.interrupt = true;
    // Charging 2 leaves 1, so the raised interrupt goes unseen; charging 1 more reaches zero and
    // runs the poll that sees it.
    agent->poll_countdown = 3;
    EXPECT_TRUE(charge_poll(*agent, 2).has_value());  // not yet at zero
    auto r = charge_poll(*agent, 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(message(r.error()), "Script terminated: interrupted");
    EXPECT_EQ(agent->termination_state, kTerminationInterrupted);
    // Lowering the host's flag does not revive the script: the stop is held in the agent until it
    // is reset.
    host.interrupt = false;
    EXPECT_EQ(message(check_termination(*agent).error()), "Script terminated: interrupted");
    EXPECT_EQ(reset_termination(*agent), kTerminationInterrupted);
}

TEST_F(Guards, PollOverTheLimitForcesACollectionWhileOneMayHelp) {
    make(kLimit);
    agent->heap_size_at_collection = kLimit / 2;
    agent->allocated_since_collection = kLimit;  // 1.5 L, a collection may help
    EXPECT_TRUE(check_termination(*agent).has_value());
    EXPECT_EQ(agent->collection_threshold, 0u);

    agent->allocated_since_collection = 2 * kLimit;  // 2.5 L: beyond twice the limit
    auto r = check_termination(*agent);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(message(r.error()), "Script terminated: out of memory");
}

TEST_F(Guards, PollTerminatesWhenNothingWasAllocatedSinceTheLastCollection) {
    make(kLimit);
    // One byte over the limit with nothing allocated since the last collection: another collection
    // would have nothing new to free, so the poll stops the script instead of asking for one.
    agent->heap_size_at_collection = kLimit + 1;
    auto r = check_termination(*agent);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(agent->termination_state, kTerminationOutOfMemory);
}

// Over the limit again after a collection the limit asked for: the poll
// collects once more only when the script has made at least the least
// allowance of counted data since (records, payloads or shared text), else
// that collection bought nothing and the poll stops the script at once.
TEST_F(Guards, PollAfterALimitCollectionCollectsAgainOnlyAfterTheLeastAllowance) {
    constexpr uint32_t kLeast = 256u << 10;  // without a measurement
    struct Case {
        const char* what;
        uint32_t records, payload, text;
        bool limit_collection_ran;
        bool collects;
    } cases[] = {
        {"little made since a limit collection", kLeast - 1, 0, 0, true, false},
        {"records since reach the least allowance", kLeast, 0, 0, true, true},
        {"payloads count toward it", 100, kLeast - 100, 0, true, true},
        {"shared text counts toward it", 100, 0, kLeast - 100, true, true},
        {"an ordinary last collection", 100, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(kLimit);
        agent->heap_size_at_collection =
            kLimit - 50;  // the collection left the heap under the limit
        agent->allocated_since_collection = c.records;
        agent->payload_bytes_since_collection = c.payload;
        // Shared text is counted in the string store's own accounting and not in the agent's
        // counters, so it has to be set there.
        agent->string_store_accounting->bytes_since_collection = c.text;
        agent->limit_collection_ran = c.limit_collection_ran;
        agent->collection_threshold = 12345;
        auto r = check_termination(*agent);
        EXPECT_EQ(r.has_value(), c.collects);
        if (c.collects) {
            EXPECT_EQ(agent->collection_threshold, 0u);
            EXPECT_TRUE(agent->limit_collection_requested);
        } else {
            EXPECT_EQ(message(r.error()), "Script terminated: out of memory");
            EXPECT_EQ(agent->termination_state, kTerminationOutOfMemory);
            EXPECT_FALSE(agent->limit_collection_requested);
        }
    }
}

TEST_F(Guards, LeastAllowanceFollowsTheMeasuredRatio) {
    make(kLimit);
    // The measured ratio lowers the least allowance from 256 KiB to 65,536 bytes, so the two
    // checks below sit on either side of it, at 65,535 and 65,536.
    agent->size_ratio = 1024;  // 2^26 / 1024 = 64 KiB
    agent->heap_size_at_collection = kLimit - 50;
    agent->limit_collection_ran = true;
    // Set after the agent is made, since creation would otherwise record this size as the last
    // heap. It keeps the heap over the limit whatever the counters say, leaving the allowance to
    // decide.
    host.measured = kLimit + 1;
    agent->allocated_since_collection = (64u << 10) - 1;
    EXPECT_FALSE(check_termination(*agent).has_value());
    reset_termination(*agent);
    // The reset cleared this flag. Without setting it again the second check would be treated as
    // following an ordinary collection and would pass without testing the allowance.
    agent->limit_collection_ran = true;
    agent->allocated_since_collection = 64u << 10;
    EXPECT_TRUE(check_termination(*agent).has_value());
    EXPECT_EQ(agent->collection_threshold, 0u);
}

// A request while the heap is over the limit by itself right after a limit
// collection that bought nothing is refused where a collection would
// otherwise be asked for: a catchable RangeError, or the stop in
// out-of-memory mode. A heap under the limit after that collection (it did
// free) still lets a request over the limit ask for another.
TEST_F(Guards, ReserveAfterAFutileLimitCollectionRefusesAtOnce) {
    for (bool terminate : {false, true}) {
        SCOPED_TRACE(terminate ? "out-of-memory mode" : "RangeError mode");
        make(kLimit, terminate);
        // 250,000 + 500,000 + 500,000 = 1,250,000 is over the limit, while the last heap plus the
        // request, 750,000, is under it.
        agent->heap_size_at_collection = kLimit / 4;
        agent->allocated_since_collection = kLimit / 2;  // an ordinary last collection: ask for one
        EXPECT_TRUE(reserve_heap_bytes(*agent, kLimit / 2).has_value());
        EXPECT_TRUE(agent->limit_collection_requested);

        make(kLimit, terminate);
        // The measured 500,000 plus the request of 750,000 is over the limit, but the heap alone
        // is under it, so the earlier limit collection does not count as futile. The last heap
        // plus the request, 875,000, would fit.
        agent->heap_size_at_collection = kLimit / 8;
        agent->limit_collection_ran = true;
        host.measured = kLimit / 2;  // the heap under the limit, the request over it
        EXPECT_TRUE(reserve_heap_bytes(*agent, 3 * kLimit / 4).has_value());
        EXPECT_EQ(agent->collection_threshold, 0u);

        make(kLimit, terminate);
        host.measured = kLimit + 1;  // what the collection freed came back uncounted
        // The last heap plus the request, 750,000, would fit and would normally earn a collection.
        // Here only 1,000 bytes were made since a limit collection and the heap itself measures
        // over the limit, so the request is refused.
        agent->heap_size_at_collection = kLimit / 4;
        agent->allocated_since_collection = 1000;
        agent->limit_collection_ran = true;
        agent->collection_threshold = 12345;
        auto r = reserve_heap_bytes(*agent, kLimit / 2);
        ASSERT_FALSE(r.has_value());
        // No collection is asked for: the allowance is left as it was, less
        // the text of the error made (heap text brings a collection nearer).
        EXPECT_FALSE(agent->limit_collection_requested);
        EXPECT_GT(agent->collection_threshold, 12345u - 100);
        EXPECT_EQ(kind(r.error()), terminate ? ExceptionType::Error : ExceptionType::RangeError);
        EXPECT_EQ(message(r.error()), terminate ? "Script terminated: out of memory"
                                                : "Out of memory: allocation over the heap limit");
        EXPECT_EQ(agent->termination_state,
                  terminate ? kTerminationOutOfMemory : kTerminationRunning);
        // Cleared so that the agents made in the next round do not start with an oversized
        // measured heap.
        host.measured.reset();
    }
}

TEST_F(Guards, ResetGivesTheNextRunAFreshLimitCollection) {
    make(kLimit);
    // The flag makes the polls stricter, so one left over from a stopped run could deny the next
    // run a collection it should get.
    agent->limit_collection_ran = true;
    reset_termination(*agent);
    EXPECT_FALSE(agent->limit_collection_ran);
}

TEST_F(Guards, LimitOf2Pow31OrMoreTakesTheDoubledLimitAsUnbounded) {
    make(uint32_t(1) << 31);
    // Twice the limit is 2^32, which does not fit in 32 bits. The sum of the counters,
    // 0x130000000, does not fit either: wrapped it would be 0x30000000, under the limit, and no
    // collection would be forced.
    agent->heap_size_at_collection = 1u << 30;
    agent->allocated_since_collection =
        0xF0000000u;  // far over the limit, but a collection may help
    EXPECT_TRUE(check_termination(*agent).has_value());
    EXPECT_EQ(agent->collection_threshold, 0u);
}

TEST_F(Guards, MeasuredHeapReplacesTheEstimate) {
    make(kLimit);
    agent->allocated_since_collection = 10;
    EXPECT_EQ(heap_estimate(*agent), 10u);
    // A measurement takes the place of the counters and is not added to them: the 10 bytes counted
    // above vanish from the estimate.
    host.measured = kLimit * 3;
    EXPECT_EQ(heap_estimate(*agent), kLimit * 3);
    auto r =
        check_termination(*agent);  // 3 L with a collection that may help: beyond twice the limit
    ASSERT_FALSE(r.has_value());
}

TEST_F(Guards, CreationOverTheLimitLetsTheChecksCountACollectionAsUseful) {
    // Set before the agent is made, because creation itself takes the measurement. Starting at
    // 1,000,010 bytes, already over the limit, marks a collection as possibly useful; without a
    // measurement the flag stays false.
    host.measured = kLimit + 10;
    make(kLimit);
    EXPECT_TRUE(agent->collection_may_free);
    EXPECT_EQ(agent->heap_size_at_collection, kLimit + 10);
    host.measured.reset();
    make(kLimit);
    EXPECT_FALSE(agent->collection_may_free);
}

TEST_F(Guards, EstimateSumsTheCountersAndTheRootStacks) {
    make(kLimit);
    agent->heap_size_at_collection = 1000;
    agent->allocated_since_collection = 200;
    agent->payload_bytes_since_collection = 30;
    agent->string_store_accounting->bytes_since_collection = 4;
    // The root stacks count by capacity, not by use. One scoped value grows its stack to 4 slots
    // of 8 bytes, and the reserve below makes room for 2 entries of 24 bytes, though none is
    // stored.
    ScopedValue::scope(*agent, Value::heap(Tag::Object, 1));  // capacity 4: 32 bytes
    agent->scoped_collections.borrow_mut()->reserve(2);       // 48 bytes
    EXPECT_EQ(root_stack_bytes(*agent), 32u + 48u);
    EXPECT_EQ(heap_estimate(*agent), 1000u + 200u + 30u + 4u + 80u);
}

TEST(ErrorCreation, FixedMessagesAreInlineUpToSevenBytes) {
    Agent agent;
    // Seven bytes fit inside the value itself, so the error record is all that gets allocated, as
    // the byte count below confirms. The eighth byte in the next message forces a heap string,
    // which refers to the static text.
    JsError short_error =
        throw_exception_with_static_message(agent, ExceptionType::TypeError, "1234567");
    const ErrorHeapData& record = agent.heap.errors[ErrorIndex{short_error.value.heap_index()}];
    EXPECT_EQ(short_error.value.tag(), Tag::Error);
    EXPECT_EQ(record.message.tag(), Tag::SmallString);
    EXPECT_EQ(record.kind, ExceptionType::TypeError);
    EXPECT_TRUE(record.cause.is_empty());
    EXPECT_EQ(agent.allocated_since_collection, kErrorRecordBytes);

    JsError long_error =
        throw_exception_with_static_message(agent, ExceptionType::RangeError, "12345678");
    Value long_message = agent.heap.errors[ErrorIndex{long_error.value.heap_index()}].message;
    EXPECT_EQ(long_message.tag(), Tag::String);
    EXPECT_EQ(agent.heap.strings[StringIndex{long_message.heap_index()}].storage(),
              StringStorage::Static);
    // Throwing the same fixed text again makes a new error record but reuses the heap string of
    // the first message.
    JsError again =
        throw_exception_with_static_message(agent, ExceptionType::RangeError, "12345678");
    EXPECT_FALSE(again.value.same_handle(long_error.value));  // a new Error each time
    EXPECT_TRUE(
        agent.heap.errors[ErrorIndex{again.value.heap_index()}].message.same_handle(long_message));
}

TEST(ErrorCreation, ComposedMessagesAreCopied) {
    Agent agent;
    std::string text = "Cannot declare global variable 'x'";
    JsError e = throw_exception_with_message(agent, ExceptionType::SyntaxError, text);
    // Overwrites the caller's buffer in place at the same length, so a message that merely pointed
    // at it would now read as question marks.
    text.assign(text.size(), '?');
    EXPECT_EQ(error_message(agent, e.value), "Cannot declare global variable 'x'");
    EXPECT_EQ(error_kind(agent, e.value), ExceptionType::SyntaxError);
}

TEST(ErrorCreation, NamesInMessagesHaveUnpairedSurrogatesReplaced) {
    Agent agent;
    struct Case {
        std::string text, expected;
    };
    // Surrogates appear here as three-byte sequences: ED A0 BD is the lead U+D83D and ED B8 80 the
    // trail U+DE00, and alone each becomes EF BF BD, U+FFFD. Joined, the two form U+1F600, whose
    // four-byte encoding is left alone. The first literal is split because the escape would
    // otherwise take the following b as another hex digit.
    const Case cases[] = {
        {"plain", "plain"},
        {"a\xED\xA0\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                                         // lone lead
        {"long name \xED\xB8\x80", "long name \xEF\xBF\xBD"},          // lone trail
        {"pair \xF0\x9F\x98\x80 kept", "pair \xF0\x9F\x98\x80 kept"},  // a real pair
        {"\xE2\x82\xAC\xED\x9F\xBF", "\xE2\x82\xAC\xED\x9F\xBF"},      // U+D7FF is no surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_for_message(agent, String::from_str(agent, c.text)), c.expected);
}

TEST(PollDeathTest, ChargingAnExhaustedCountdownStops) {
    Agent agent;
    // A countdown must be at least 1 when charged. Zero is a broken invariant that stops the
    // process, not a request to poll, so the charge runs in a death test's child process.
    agent.poll_countdown = 0;
    EXPECT_DEATH((void)charge_poll(agent), "overflow: poll_countdown");
}

}  // namespace

namespace {

TEST(AllocationErrors, NameTheKindOfFailure) {
    korva::Agent agent;
    // The last field picks the message: true reports a computed capacity over the maximum, false a
    // refusal by the allocator.
    korva::JsError overflow = korva::throw_allocation_error(agent, korva::AllocError{0, 0, true});
    EXPECT_EQ(korva::error_kind(agent, overflow.value), korva::ExceptionType::RangeError);
    EXPECT_EQ(
        korva::error_message(agent, overflow.value),
        "memory allocation failed because the computed capacity exceeded the collection's maximum");
    korva::JsError refused = korva::throw_allocation_error(agent, korva::AllocError{64, 8, false});
    EXPECT_EQ(korva::error_message(agent, refused.value),
              "memory allocation failed because the memory allocator returned an error");
}

}  // namespace
