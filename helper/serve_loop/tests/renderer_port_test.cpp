// The serve side's port of a runtime's renderer, alone and with a renderer
// made by the factory over it.
#include "helper/serve_loop/renderer_port.h"
#include "helper/serve_loop/serve_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace helper {
namespace {

// What the stream's write callback has recorded, one string per write. The lock is needed because
// a test's client thread may read the list while a request on another thread adds to it.
struct Frames {
    std::mutex lock;
    std::vector<std::string> frames;
};

// A port over a real link and frame writer, with a host stream that only records. The read
// callback returns 0, so nothing arrives through the stream; tests play the other side with
// deliver_binary or answer_request. `rec` is declared first so that it is destroyed last, since
// the callbacks hold a bare pointer to it.
struct PortFixture : ::testing::Test {
    Frames rec;
    std::shared_ptr<RuntimeLink> link;
    std::atomic<double> clock{1.0};
    std::shared_ptr<ServedPort> port;
    void SetUp() override {
        HostStreamOps ops{&rec, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                          [](void* c, const uint8_t* b, uint32_t n) -> bool {
                              auto* r = static_cast<Frames*>(c);
                              std::lock_guard<std::mutex> g(r->lock);
                              r->frames.emplace_back(reinterpret_cast<const char*>(b), n);
                              return true;
                          },
                          [](void*) {}};
        auto record = helper_ffi::HostCallbackRecord::create(ops, HostPlatformOps{});
        auto stream = std::make_shared<helper_ffi::HostStream>(record);
        link = std::make_shared<RuntimeLink>(3, std::make_shared<stream::FrameWriter>(stream));
        // The thread that runs the test is given as the port's owner, so requests made in a test
        // body count as the owner's. The clock is the fixture's own and moves only when a test
        // stores to it.
        port = std::make_shared<ServedPort>(link, platform::current_thread_id(),
                                            [this] { return clock.load(); });
    }
    std::vector<std::string> frames() {
        std::lock_guard<std::mutex> g(rec.lock);
        return rec.frames;
    }
    // The kind sits at offset 8 of a frame, which holds only while each write carries one whole
    // frame. Callers check first that a frame was recorded.
    static uint8_t kind(const std::string& frame) { return static_cast<uint8_t>(frame[8]); }
    // Compares only the end of the frame, so the header and whatever else precedes `bytes` go
    // unchecked.
    static bool carries(const std::string& frame, std::string_view bytes) {
        return frame.size() >= bytes.size() && frame.ends_with(bytes);
    }
};

TEST_F(PortFixture, BinaryMessagesLeaveAsKind96UntilClosed) {
    port->send_binary(std::string("\xFF\x40", 2));
    auto sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(kind(sent[0]), 96);
    EXPECT_TRUE(carries(sent[0], "\xFF\x40"));
    port->close();
    // After close a message is dropped without a frame, and a request returns empty at once
    // instead of waiting for an answer. The frame count therefore stays at 1.
    port->send_binary("x");
    EXPECT_FALSE(port->request("q"));
    EXPECT_EQ(frames().size(), 1u);
}

TEST_F(PortFixture, RequestsWaitForTheirAnswerAndTheOwnerCountsTheWait) {
    std::atomic<bool> done{false};
    // Plays the other side: it spins until the request's frame is recorded, then answers again and
    // again until the request has returned. The repetition spares the test from depending on
    // whether the slot is already waiting when the first answer comes.
    std::thread client([&] {
        while (!done.load()) {
            if (frames().empty()) continue;  // the request is not out yet
            // The clock must move before the answer, or the wait could end while it still reads
            // 1.0.
            clock.store(3.5);
            answer_request(link->slot2(), RequestMarker::kind97, QueryResult{0, "answer", {}});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::optional<std::string> answer = port->request(std::string("\x61\x01", 2));
    // The client loops until this is set, so the join would hang without it. The assertions wait
    // until after the join, because a failed ASSERT leaves the test and destroying a joinable
    // thread terminates the process.
    done.store(true);
    client.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "answer");
    auto sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(kind(sent[0]), 97);
    // The wait began at 1.0 and ended at 3.5, which makes 2.5.
    EXPECT_EQ(port->waited_seconds(), 2.5);
}

TEST_F(PortFixture, RequestsOfOtherThreadsAreNotTimed) {
    // With the slot closed beforehand the request fails instead of blocking, so the join below is
    // sure to return.
    link->slot2().close();
    std::thread other([&] { EXPECT_FALSE(port->request("q")); });
    other.join();
    EXPECT_EQ(port->waited_seconds(), 0.0);
}

TEST_F(PortFixture, TheLatestBinaryEntryTakesTheMessages) {
    std::vector<std::string> first, second;
    port->set_binary_entry([&](std::string_view b) { first.emplace_back(b); });
    port->deliver_binary("a");
    // Setting an entry replaces the earlier one: "b" must reach only `second`, while `first` stays
    // at "a".
    port->set_binary_entry([&](std::string_view b) { second.emplace_back(b); });
    port->deliver_binary("b");
    EXPECT_EQ(first, std::vector<std::string>{"a"});
    EXPECT_EQ(second, std::vector<std::string>{"b"});
}

TEST_F(PortFixture, ARendererOverThePortReportsItsErrorsAsFrames) {
    glue::RendererFactory factory([] { return 0.0; },
                                  [](glue::RendererSetup) -> std::unique_ptr<glue::Renderer> {
                                      ADD_FAILURE() << "no Open was sent";
                                      return nullptr;
                                  });
    // Creating the renderer also connects it to the port, so deliver_binary below reaches it
    // without an entry set by the test.
    std::unique_ptr<glue::HostMessageSink> sink = factory.create(nullptr, "dark", 300, port);
    port->deliver_binary(std::string("\xFF\x08", 2));
    auto sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(kind(sent[0]), 96);
    std::string text = "a control the widget helper does not take";
    // The expected control is two lead bytes, a four-byte length with the low byte first, then the
    // text. The text has 41 bytes, so the length is 41, 0, 0, 0; writing it as one char and three
    // zeros works only for texts under 256 bytes.
    std::string control =
        std::string("\xFF\x42", 2) + char(text.size()) + std::string(3, '\0') + text;
    EXPECT_TRUE(carries(sent[0], control));
    sink.reset();
    port->deliver_binary(std::string("\xFF\x08", 2));  // the renderer is gone
    EXPECT_EQ(frames().size(), 1u);
}

// Its clock goes up by one per reading, so no two readings are equal and no real time is involved.
// Spans are ignored. The count is a plain integer, so readings must not overlap between threads.
class CountingObserver final : public glue::TapObserver {
  public:
    uint64_t clock() override { return ++now; }
    void span_begin(uint32_t, uint64_t, uint64_t) override {}
    void span_end(uint32_t) override {}
    uint64_t now = 0;
};

// The serve entry's renderers: traced when the program set a tap observer,
// labelled with the connection's version; the engine's texts reach the tap.
TEST_F(PortFixture, TheServeEntrysRenderersAreTappedWhenAnObserverIsSet) {
    // Both hooks are global, so they are put back by a destructor, which also runs when an ASSERT
    // leaves the test early.
    struct Reset {
        ~Reset() {
            wire::set_tap_observer(nullptr);
            wire::set_renderer_builder(nullptr);
        }
    } reset;
    wire::set_renderer_builder([](glue::RendererSetup) -> std::unique_ptr<glue::Renderer> {
        ADD_FAILURE() << "no Open was sent";
        return nullptr;
    });
    // Builds the bytes of one tap record: two lead bytes, the tag, the payload's length in four
    // bytes with the low byte first, then the payload. For "build 7" the length bytes are 7, 0, 0,
    // 0.
    auto tap_record = [](char tag, std::string_view payload) {
        std::string r("\xFF\x43", 2);
        r += tag;
        for (int i = 0; i < 4; ++i) r += char((payload.size() >> (8 * i)) & 0xFF);
        return r + std::string(payload);
    };
    struct Case {
        bool observer;
        bool tapped;
    };
    for (Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.observer);
        wire::set_tap_observer(
            c.observer ? wire::TapObserverFactory([](std::shared_ptr<helper_ffi::HostPlatform>) {
                return std::make_shared<CountingObserver>();
            })
                       : nullptr);
        std::shared_ptr<const glue::RendererFactory> factory =
            wire::make_renderer_factory(nullptr, std::nullopt, "build 7");
        ASSERT_TRUE(factory);
        // `rec` keeps the frames of the earlier case, so this count marks where the present case
        // begins. It is taken before create so that frames sent during creation count too.
        size_t before = frames().size();
        std::unique_ptr<glue::HostMessageSink> sink = factory->create(nullptr, "dark", 300, port);
        sink->set_handles([](std::string_view) {}, [](std::string_view, std::string_view) {});
        EXPECT_EQ(sink->engine_texts() != nullptr, c.tapped);
        port->deliver_binary(std::string("\xFF\x06", 2));
        sink->host_message(R"({"type":"noop"})");
        auto sent = frames();
        sent.erase(sent.begin(), sent.begin() + std::ptrdiff_t(before));
        if (!c.tapped) {
            ASSERT_FALSE(sent.empty());
            EXPECT_TRUE(sent[0].find("a control the widget helper does not take") !=
                        std::string::npos);
            continue;
        }
        // The order is part of the check: the version label under 'b', the host message under 'h',
        // then a frame holding a record tagged 'w', of which only the lead bytes and tag are
        // compared.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_TRUE(carries(sent[0], tap_record('b', "build 7")));
        EXPECT_TRUE(carries(sent[1], tap_record('h', R"({"type":"noop"})")));
        EXPECT_TRUE(sent[2].find(std::string("\xFF\x43w", 3)) != std::string::npos);
    }
}

}  // namespace
}  // namespace helper
