/*
 * Runs the real record and its handles against a fake host that counts calls and gives fixed
 * answers. The cases cover an open record, a closed one, failing random bytes, closing during a
 * running call, and the lock-down text. The fake's function tables hold a pointer to a FakeHost on
 * the test's stack, so the host is declared before the record and handles that use it. The flags
 * and the counter are atomic because the closing test uses them from several threads.
 */
#include "sandbox/host_callbacks/host_callbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace helper_ffi {
namespace {

// A host whose functions count their calls; `write` can be made to block
// until released, to show that closing waits for it.
struct FakeHost {
    std::atomic<int> calls{0};
    std::atomic<bool> block_write{false};
    std::atomic<bool> in_write{false};
    std::atomic<bool> release_write{false};
    uint32_t read_answer = 0;
    int32_t random_status = 0;
};

FakeHost* host(void* c) {
    return static_cast<FakeHost*>(c);
}

HostStreamOps stream_ops(FakeHost& h) {
    return HostStreamOps{
        &h,
        [](void* c, uint8_t* buf, uint32_t len) -> uint32_t {
            host(c)->calls++;
            // Fills only the requested length whatever count is answered, so an overlong answer
            // can be tested without writing past the buffer.
            std::memset(buf, 'r', len);
            return host(c)->read_answer;
        },
        [](void* c, const uint8_t*, uint32_t) -> bool {
            host(c)->calls++;
            if (host(c)->block_write) {
                // Set before the wait, so a test that sees it knows the call has been counted in
                // and has not returned.
                host(c)->in_write = true;
                while (!host(c)->release_write) std::this_thread::yield();
            }
            return true;
        },
        [](void* c) { host(c)->calls++; },
    };
}

HostPlatformOps platform_ops(FakeHost& h) {
    return HostPlatformOps{
        &h,
        [](void* c) {
            host(c)->calls++;
            return 1.5;
        },
        [](void* c) {
            host(c)->calls++;
            return 2.5;
        },
        [](void* c) -> uint64_t {
            host(c)->calls++;
            return 77;
        },
        [](void* c, int64_t) -> int32_t {
            host(c)->calls++;
            return 3600;
        },
        [](void* c, uint8_t* buf, uint32_t len) -> int32_t {
            host(c)->calls++;
            // Writes its pattern even when the status reports a failure, which lets a test see
            // that the buffer is wiped afterwards.
            std::memset(buf, 0xAB, len);
            return host(c)->random_status;
        },
    };
}

TEST(HostCallbacks, OpenRecordPassesCallsAndClampsAnOverlongRead) {
    FakeHost h;
    h.read_answer = 100;  // more than asked for
    auto record = HostCallbackRecord::create(stream_ops(h), platform_ops(h));
    HostStream stream(record);
    HostPlatform platform(record);
    MicrosClock micros(record);
    uint8_t buf[8];
    // The fake answers 100, and the handle cuts that to the 8 bytes asked for.
    EXPECT_EQ(stream.read(buf, 8), 8u);
    EXPECT_TRUE(stream.write(buf, 8));
    EXPECT_EQ(platform.thread_cpu_seconds(), 1.5);
    EXPECT_EQ(platform.steady_seconds(), 2.5);
    EXPECT_EQ(platform.time_zone_offset(0), 3600);
    EXPECT_EQ(micros(), 77u);
    uint8_t rnd[4];
    EXPECT_TRUE(platform.random(rnd, 4));
    EXPECT_EQ(rnd[0], 0xAB);
}

TEST(HostCallbacks, ClosedRecordAnswersClosedValuesWithoutCallingTheHost) {
    FakeHost h;
    // Not zero, so the 0 expected from the closed record cannot be the fake's own answer.
    h.read_answer = 4;
    auto record = HostCallbackRecord::create(stream_ops(h), platform_ops(h));
    HostStream stream(record);
    HostPlatform platform(record);
    MicrosClock micros(record);
    // No call is running, so this returns at once.
    record->close();
    uint8_t buf[4];
    EXPECT_EQ(stream.read(buf, 4), 0u);
    EXPECT_FALSE(stream.write(buf, 4));
    stream.shutdown();
    EXPECT_EQ(platform.thread_cpu_seconds(), 0.0);
    EXPECT_EQ(platform.steady_seconds(), 0.0);
    EXPECT_EQ(platform.time_zone_offset(5), 0);
    EXPECT_EQ(micros(), 0u);
    // The closed values alone could have come from a host; the untouched counter shows that it was
    // not reached.
    EXPECT_EQ(h.calls.load(), 0);
}

// Zero bytes are not random: a closed record or a failing source is
// reported, never handed out as if it were random.
TEST(HostCallbacks, RandomReportsAFailedOrClosedSource) {
    FakeHost h;
    h.random_status = -1;
    auto record = HostCallbackRecord::create(stream_ops(h), platform_ops(h));
    HostPlatform platform(record);
    uint8_t rnd[4] = {1, 2, 3, 4};
    EXPECT_FALSE(platform.random(rnd, 4));
    // The fake had written 0xAB here, so 0 proves the wipe.
    EXPECT_EQ(rnd[0], 0);
    // The source would succeed again from here on, so the next failure can only come from closing.
    h.random_status = 0;
    record->close();
    EXPECT_FALSE(platform.random(rnd, 4));
    // The death test runs the statement in a child process and matches the text against its error
    // output, so the test process itself goes on.
    EXPECT_DEATH(platform.random_or_stop(rnd, 4), "no random bytes");
}

TEST(HostCallbacks, CloseWaitsForARunningCall) {
    FakeHost h;
    h.block_write = true;
    auto record = HostCallbackRecord::create(stream_ops(h), platform_ops(h));
    HostStream stream(record);
    // The writer must be inside the host before the closer starts. Were the record closed first,
    // the write would be turned away and the wait for in_write would never end.
    std::thread writer([&] {
        uint8_t b = 0;
        stream.write(&b, 1);
    });
    while (!h.in_write) std::this_thread::yield();
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        record->close();
        // Set only after close() has returned, so the flag tells whether it is still waiting.
        closed = true;
    });
    // Gives the closer time to return too early, should it not wait. A closer that starts late
    // leaves the flag false as well, so slow scheduling does not fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(closed.load());
    // Has to come before the joins: the closer waits for the writer, and the writer waits for this
    // flag.
    h.release_write = true;
    closer.join();
    writer.join();
    EXPECT_TRUE(closed.load());
}

TEST(HostCallbacks, LockdownClosureCopiesTheTextOrAnswersEmpty) {
    struct Case {
        const char* text;
        int32_t length;
        std::string expected;
    };
    static const char kRefused[] = "no desktop";
    // Covers a null text with a positive length, a text with a zero or negative length, a length
    // that takes only the first two characters, and the full ten.
    const Case cases[] = {
        {nullptr, 5, ""},
        {kRefused, 0, ""},
        {kRefused, -3, ""},
        {kRefused, 2, "no"},
        {kRefused, 10, "no desktop"},
    };
    for (const Case& c : cases) {
        // The context is a plain void pointer, so the const is cast away; the callback only reads
        // the case.
        LockdownHook hook{const_cast<Case*>(&c), [](void* ctx, int32_t* len) -> const uint8_t* {
                              auto* cs = static_cast<Case*>(ctx);
                              *len = cs->length;
                              return reinterpret_cast<const uint8_t*>(cs->text);
                          }};
        // The length is printed on failure and differs in each case, so it tells which one failed.
        EXPECT_EQ(make_lockdown_closure(hook)(), c.expected) << c.length;
    }
}

}  // namespace
}  // namespace helper_ffi
