// The flat entry point: table checks, the returned text and its release,
// and the wait for host calls that are still running.
#include "helper_ffi/serve/serve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "helper/serve_loop/serve_loop.h"
#include "helper/testing/pipe_pair.h"
#include "helper/testing/test_client.h"
#include "helper/testing/test_engine.h"
#include "korva/korva_meter/meter.h"

namespace {

using helper::testing::FrameBytes;
using helper::testing::TestClient;

// Shared by the counting stream and lockdown callbacks below: they are captureless lambdas, so
// they can reach a counter only through global state. Its value carries over from test to test, so
// a test that checks it sets it to 0 first.
std::atomic<int> g_calls{0};

// A complete table whose callbacks do no real work: read returns 0, write reports success, and all
// three bump g_calls. Tests either spoil copies of it or check that none of it ran.
HostStreamOps counting_stream() {
    return HostStreamOps{
        nullptr,
        [](void*, uint8_t*, uint32_t) -> uint32_t {
            g_calls++;
            return 0;
        },
        [](void*, const uint8_t*, uint32_t) -> bool {
            g_calls++;
            return true;
        },
        [](void*) { g_calls++; },
    };
}

// The callback hands back null with length 0, so if it ever ran, the g_calls increment would be
// the trace it leaves.
LockdownHook counting_lockdown() {
    return LockdownHook{nullptr, [](void*, int32_t* len) -> const uint8_t* {
                            g_calls++;
                            *len = 0;
                            return nullptr;
                        }};
}

// Runs one serve call with an empty version, copies the returned text into a string and releases
// the block. A null result becomes an empty string, so callers can compare texts directly.
std::string serve_text(const HostStreamOps* s, const HostPlatformOps* p, const LockdownHook* l) {
    // A non-zero start value makes a length that was left unwritten fail the zero check made for
    // null results.
    uint32_t length = 12345;
    const uint8_t* text = mw_helper_serve(s, p, nullptr, 0, l, 0, &length);
    std::string out;
    if (text != nullptr) out.assign(reinterpret_cast<const char*>(text), length);
    // Reached for null results too, relying on a null text being ignored. The copy in `out` has to
    // be made before this, since the block is gone afterwards.
    mw_helper_free_text(text, length);
    if (text == nullptr) {
        EXPECT_EQ(length, 0u);
    }
    return out;
}

TEST(MwHelperServe, NullOutLengthCallsNothing) {
    g_calls = 0;
    HostStreamOps s = counting_stream();
    HostPlatformOps p = helper::testing::test_platform_ops();
    LockdownHook l = counting_lockdown();
    // Every table is complete here, so the null out_length is the one reason left for returning
    // without touching the stream or the hook.
    EXPECT_EQ(mw_helper_serve(&s, &p, nullptr, 0, &l, 0, nullptr), nullptr);
    EXPECT_EQ(g_calls.load(), 0);
}

// Several cases remove two functions at once. The expected text names the one checked first, which
// pins the order: stream read, write, shutdown, then the platform functions, then the lockdown
// callback.
TEST(MwHelperServe, IncompleteTablesNameTheFirstMissingFunction) {
    const HostStreamOps full_s = counting_stream();
    const HostPlatformOps full_p = helper::testing::test_platform_ops();
    struct Case {
        void (*spoil)(HostStreamOps&, HostPlatformOps&, LockdownHook&);
        std::string text;
    };
    const Case cases[] = {
        {[](HostStreamOps& s, HostPlatformOps&, LockdownHook&) {
             s.read = nullptr;
             s.write = nullptr;
         },
         "mw_helper_serve: the stream has no read"},
        {[](HostStreamOps& s, HostPlatformOps& p, LockdownHook&) {
             s.write = nullptr;
             p.random = nullptr;
         },
         "mw_helper_serve: the stream has no write"},
        {[](HostStreamOps& s, HostPlatformOps&, LockdownHook& l) {
             s.shutdown = nullptr;
             l.callback = nullptr;
         },
         "mw_helper_serve: the stream has no shutdown"},
        {[](HostStreamOps&, HostPlatformOps& p, LockdownHook&) {
             p.thread_cpu_seconds = nullptr;
             p.random = nullptr;
         },
         "mw_helper_serve: the platform has no thread_cpu_seconds"},
        {[](HostStreamOps&, HostPlatformOps& p, LockdownHook&) { p.steady_seconds = nullptr; },
         "mw_helper_serve: the platform has no steady_seconds"},
        {[](HostStreamOps&, HostPlatformOps& p, LockdownHook&) { p.steady_micros = nullptr; },
         "mw_helper_serve: the platform has no steady_micros"},
        {[](HostStreamOps&, HostPlatformOps& p, LockdownHook&) { p.time_zone_offset = nullptr; },
         "mw_helper_serve: the platform has no time_zone_offset"},
        {[](HostStreamOps&, HostPlatformOps& p, LockdownHook& l) {
             p.random = nullptr;
             l.callback = nullptr;
         },
         "mw_helper_serve: the platform has no random"},
        {[](HostStreamOps&, HostPlatformOps&, LockdownHook& l) { l.callback = nullptr; },
         "mw_helper_serve: the lockdown has no callback"},
    };
    for (const Case& c : cases) {
        // The counter and all three tables are made afresh per case, so what one case removes
        // can't leak into the next.
        g_calls = 0;
        HostStreamOps s = full_s;
        HostPlatformOps p = full_p;
        LockdownHook l = counting_lockdown();
        c.spoil(s, p, l);
        EXPECT_EQ(serve_text(&s, &p, &l), c.text);
        // The platform functions don't bump g_calls, so this covers the stream and the lockdown
        // hook: a table is rejected before either of them is called.
        EXPECT_EQ(g_calls.load(), 0) << c.text;
    }
    HostStreamOps s = full_s;
    EXPECT_EQ(serve_text(nullptr, nullptr, nullptr), "mw_helper_serve: no stream");
    // With both the platform and the lockdown null, the platform is the one reported. A null
    // lockdown is not an error in itself: DoesNotReturnWhileAHostCallIsRunning serves a session
    // with one.
    EXPECT_EQ(serve_text(&s, nullptr, nullptr), "mw_helper_serve: no platform");
}

TEST(MwHelperServe, FreeTextIgnoresNullZeroAndOversizedLengths) {
    mw_helper_free_text(nullptr, 5);
    // A stack byte, not a block from mw_helper_serve, so an attempt to release it would hand the
    // allocator memory it doesn't own.
    uint8_t local = 0;
    mw_helper_free_text(&local, 0);
    mw_helper_free_text(&local, 0x7FFFFFE1);
}

// The returned text is a metered block charged to the slot that was current
// when it was made; freeing it credits that slot, whichever slot is current
// on the freeing thread, and a refused length credits nothing.
TEST(MwHelperServe, FreedTextIsCreditedBackToItsMeterSlot) {
    using korva_meter::MeterSlot;
    MeterSlot slot = korva_meter::claim_slot();
    ASSERT_NE(slot.value, 0u) << "no free meter slot";
    // Measured as a baseline so that the checks below compare differences and don't depend on the
    // slot starting at zero.
    const uint32_t before = MeterSlot::usage(slot);

    uint32_t length = 0;
    // The slot is current just for the serve call. It is switched back before the text is freed,
    // so the credit has to find its slot through the block and not through the thread.
    MeterSlot::set_current(slot);
    const uint8_t* text = mw_helper_serve(nullptr, nullptr, nullptr, 0, nullptr, 0, &length);
    MeterSlot::set_current(MeterSlot{0});
    ASSERT_NE(text, nullptr);
    const std::string expected = "mw_helper_serve: no stream";
    ASSERT_EQ(length, expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length), expected);
    // A block is charged its size and a 16-byte header.
    const uint32_t charged = length + 16;
    // The text has 26 bytes, so the slot is expected to rise by 26 + 16 = 42.
    EXPECT_EQ(MeterSlot::usage(slot), before + charged);

    mw_helper_free_text(text, 0);
    EXPECT_EQ(MeterSlot::usage(slot), before + charged) << "a zero length must free nothing";
    mw_helper_free_text(text, 0x7FFFFFE1);
    EXPECT_EQ(MeterSlot::usage(slot), before + charged) << "an oversized length must free nothing";

    // The two refused calls above left the block alive, so this is its one real release and usage
    // returns to the baseline.
    mw_helper_free_text(text, length);
    EXPECT_EQ(MeterSlot::usage(slot), before);
    korva_meter::release_slot(slot);
}

TEST(MwHelperServe, EmptyVersionServesAHelloWithAnEmptyBuild) {
    helper::testing::TestEngines engines;
    helper::wire::set_engine_factory(engines.factory());
    TestClient::Options o;
    o.version = "";
    TestClient client(o);
    client.hello(1, "");
    auto ok = client.next();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->kind, 64);
    client.finish_sending();
    EXPECT_EQ(client.result(), "");
    EXPECT_TRUE(client.returned_null());
    // The installed factory comes from the local `engines`, so it is taken out before that object
    // goes out of scope.
    helper::wire::set_engine_factory(nullptr);
}

// A socket stream whose writes of runtime frames (not the connection's
// kind 64) block until the test lets them go.
struct GatedStream {
    helper::testing::PipeEnd fd;
    // Set by the test thread and polled by the write callback, while `blocked` goes the other way.
    // Both are atomic because the two sides run on different threads.
    std::atomic<bool> gate_open{false};
    std::atomic<bool> blocked{false};
};

TEST(MwHelperServe, DoesNotReturnWhileAHostCallIsRunning) {
    helper::testing::TestEngines engines;
    helper::wire::set_engine_factory(engines.factory());
    const helper::testing::PipePair pair = helper::testing::open_pipe_pair();
    GatedStream gated{pair.helper};
    HostStreamOps ops{
        &gated,
        [](void* c, uint8_t* b, uint32_t n) -> uint32_t {
            return helper::testing::pipe_read(static_cast<GatedStream*>(c)->fd, b, n);
        },
        [](void* c, const uint8_t* b, uint32_t n) -> bool {
            auto* g = static_cast<GatedStream*>(c);
            // The length test comes first because b[8] exists only in writes of at least nine
            // bytes.
            if (n >= 9 && b[8] == 84) {  // the engine's loaded frame
                g->blocked = true;
                while (!g->gate_open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return helper::testing::pipe_write(g->fd, b, n);
        },
        [](void* c) { helper::testing::pipe_shutdown(static_cast<GatedStream*>(c)->fd); },
    };
    HostPlatformOps platform = helper::testing::test_platform_ops();
    std::atomic<bool> returned{false};
    // The serve call blocks until the session is over, so it needs its own thread. `returned` is
    // set after the text is freed, as the last step of that thread.
    std::thread server([&] {
        uint32_t length = 0;
        const uint8_t* text = mw_helper_serve(
            &ops, &platform, reinterpret_cast<const uint8_t*>("7005003"), 7, nullptr, 0, &length);
        mw_helper_free_text(text, length);
        returned = true;
    });
    std::string frames =
        FrameBytes(0, 1).integer(1).text("7005003").text("b").text("v").text("").bytes() +
        FrameBytes(1, 2).bytes() +
        FrameBytes(1, 3).text("w").text(TestClient::default_config()).bytes();
    ASSERT_TRUE(helper::testing::pipe_write(
        pair.client, reinterpret_cast<const uint8_t*>(frames.data()), frames.size()));
    // Waits up to about five seconds for the write to reach the gate. Ending the session earlier
    // would test nothing, as no host call would be running yet.
    for (int i = 0; i < 5000 && !gated.blocked; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gated.blocked.load());
    helper::testing::pipe_finish_sending(pair.client);  // the client leaves; the serve loop ends
    // Gives a serve call that wrongly ignores the running write time to come back and set
    // `returned`.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    // The gate has to open before the join: the write callback loops until it does, and the server
    // thread can't finish while that write is pending.
    gated.gate_open = true;
    server.join();
    EXPECT_TRUE(returned.load());
    // Closed after the join, because the stream callbacks use this end until the server thread is
    // done.
    helper::testing::pipe_close(pair.helper);
    helper::testing::pipe_close(pair.client);
    helper::wire::set_engine_factory(nullptr);
}

}  // namespace
