// The tap: the start controls, its records, busy periods with their
// request time and frame bytes, and the spans around the sink's entries.
#include "widget/glue/tap.h"

#include <atomic>

#include "widget/glue/tests/fixture.h"

namespace glue::testing {
namespace {

// The clock stands still unless a test moves `now`, which makes period lengths exact. Spans are
// kept as text in call order, so nesting and arguments can be compared as strings.
class FakeObserver : public TapObserver {
  public:
    std::atomic<uint64_t> now{100};
    std::vector<std::string> spans;
    uint64_t clock() override { return now.load(); }
    void span_begin(uint32_t kind, uint64_t a, uint64_t b) override {
        spans.push_back("begin " + std::to_string(kind) + " " + std::to_string(a) + " " +
                        std::to_string(b));
    }
    void span_end(uint32_t kind) override { spans.push_back("end " + std::to_string(kind)); }
};

// One tap record with its framing removed: the tag byte and the payload bytes.
struct Record {
    char tag;
    std::string payload;
};

// Reads a little-endian number by starting at its last byte and shifting toward the first: bytes
// 07 01 give 0x01, then 0x0107. The cast to uint8_t keeps bytes from 0x80 up from being
// sign-extended. The caller must make sure that `at + bytes` lies within `b`.
uint64_t le_at(std::string_view b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + size_t(i)]);
    return v;
}

// The decoded payload of a 'w' record. On the wire it is packed without padding: 1 type byte,
// three 8-byte numbers and four 4-byte numbers, 1 + 24 + 16 = 41 bytes.
struct Period {
    uint8_t type;
    uint64_t start, end, request_time;
    uint32_t arg_a, arg_b, request_count, frame_bytes;
};
Period period_of(const std::string& w) {
    EXPECT_EQ(w.size(), 41u);
    return Period{static_cast<uint8_t>(w[0]),
                  le_at(w, 1, 8),
                  le_at(w, 9, 8),
                  le_at(w, 17, 8),
                  uint32_t(le_at(w, 25, 4)),
                  uint32_t(le_at(w, 29, 4)),
                  uint32_t(le_at(w, 33, 4)),
                  uint32_t(le_at(w, 37, 4))};
}

// Builds the sink through the factory, with the tap's observer and label, and keeps the port so
// that tests can deliver controls and read what was written. No Open is sent here; tests that need
// a renderer deliver one themselves.
struct TapTest : ::testing::Test {
    Log log;
    std::shared_ptr<FakePort> port = std::make_shared<FakePort>(log);
    std::shared_ptr<FakeObserver> observer = std::make_shared<FakeObserver>();
    Script script;
    std::unique_ptr<HostMessageSink> sink;

    void SetUp() override {
        RendererFactory factory(
            [] { return 0.0; },
            [this](RendererSetup) { return std::make_unique<FakeRenderer>(script); },
            Tap{observer, "label"});
        sink = factory.create(nullptr, "light", 300, port);
        // Gives the sink handles that do nothing, for tests that look at the port alone; a test
        // that wants the delivered texts sets its own.
        sink->set_handles([](std::string_view) {}, [](std::string_view, std::string_view) {});
    }
    TapEngineTexts& texts() { return *sink->engine_texts(); }
    // Picks the tap's records out of the binaries on the port. The header is 7 bytes: FF 43, the
    // tag, and a 4-byte length that must equal the rest. Nothing is consumed, so a later call
    // returns the earlier records again.
    std::vector<Record> records() {
        std::vector<Record> out;
        for (const std::string& b : port->binaries)
            if (b.size() >= 7 && b.substr(0, 2) == "\xFF\x43") {
                EXPECT_EQ(le_at(b, 3, 4), b.size() - 7);
                out.push_back(Record{b[2], b.substr(7)});
            }
        return out;
    }
    bool link_closed() { return sink->shared()->link->closed; }
    std::vector<Period> periods() {
        std::vector<Period> out;
        for (const Record& r : records())
            if (r.tag == 'w') out.push_back(period_of(r.payload));
        return out;
    }
};

TEST_F(TapTest, StartControlsWriteTheLabelOnceAndAreNotForwarded) {
    // Two starts of one kind and one of the other still write a single label, so repeated start
    // controls do no harm.
    port->deliver(control(6));
    port->deliver(control(6));
    port->deliver(control(5));
    std::vector<Record> r = records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].tag, 'b');
    EXPECT_EQ(r[0].payload, "label");
    EXPECT_TRUE(port->errors().empty());  // the renderer never saw them
    EXPECT_FALSE(sink->shared()->link->stopped);
}

TEST_F(TapTest, StartWritesTheLatestTextWhenItChanged) {
    // Before the start a text of kind 2 writes no record but is remembered. The start then writes
    // the label first and that text second, and later texts are written as they come.
    texts().text(2, "second");
    texts().end(2);
    EXPECT_TRUE(records().empty());
    port->deliver(control(5));
    std::vector<Record> r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].tag, 'b');
    EXPECT_EQ(r[0].payload, "label");
    EXPECT_EQ(r[1].tag, 't');
    EXPECT_EQ(r[1].payload, "second");
    texts().text(2, "third");
    texts().end(2);
    EXPECT_EQ(records().back().payload, "third");
    EXPECT_TRUE(periods().empty());  // started without timing
}

TEST_F(TapTest, EngineTexts) {
    // Unlike a text of kind 2, these early ones leave no trace, even once the tap has started.
    texts().text(1, "early");
    texts().end(1);
    texts().r_text("early r");
    EXPECT_TRUE(records().empty());
    port->deliver(control(6));
    texts().text(1, R"({"type":"ops","ops":[]})");
    texts().end(1);
    texts().text(1, R"({"type":"query"})");
    texts().end(1);
    texts().r_text("r text");
    texts().text(3, "other kind");
    texts().end(3);
    std::vector<Record> r = records();
    // The label, a period for the batch, the query's text and its period, then the r text make
    // five. The 'h' record precedes its 'w' because text() writes the text and end() closes the
    // period. Kind 3 adds nothing.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1].tag, 'w');  // the batch: no "h", but a period
    EXPECT_EQ(period_of(r[1].payload).type, 1);
    EXPECT_EQ(r[2].tag, 'h');
    EXPECT_EQ(r[2].payload, R"({"type":"query"})");
    EXPECT_EQ(r[3].tag, 'w');
    EXPECT_EQ(r[4].tag, 'r');
    EXPECT_EQ(r[4].payload, "r text");
}

TEST_F(TapTest, FrameTickPeriodCountsFramesAndRequests) {
    port->deliver(control(6));
    port->deliver(open_control());
    RendererLink& link = *sink->shared()->link;
    // Time moves in two places: 3 units while a request waits for its answer and 10 at the start
    // of the frame callback. The tick's period must then last 13, of which 3 are request time.
    port->answer = [this](const std::string&) {
        observer->now += 3;
        return std::optional<std::string>("answer");
    };
    script.on_send_frame = [&] {
        observer->now += 10;
        link.send(std::string("\x40\x01", 2) + std::string(18, 'f'));  // a frame: 20 bytes
        link.send(std::string("\x49\x01", 2) + std::string(5, 'd'));   // a delta frame: 7 bytes
        link.send(std::string("\x46\x01\x00\x00\x00\x00", 6));         // not a frame
        link.request(std::string("\x61\x01", 2));
    };
    port->deliver(tick(1, 2, 7));
    std::vector<Period> p = periods();
    ASSERT_EQ(p.size(), 2u);  // the Open (a control), then the tick
    EXPECT_EQ(p[0].type, 6);
    EXPECT_EQ(p[1].type, 4);
    EXPECT_EQ(p[1].arg_a, 7u);
    EXPECT_EQ(p[1].arg_b, 0u);
    // Only the two frame messages are added up, with their two leading bytes: 20 + 7 = 27. The
    // 6-byte message is left out.
    EXPECT_EQ(p[1].frame_bytes, 27u);
    EXPECT_EQ(p[1].request_time, 3u);
    EXPECT_EQ(p[1].request_count, 1u);
    EXPECT_EQ(p[1].end - p[1].start, 13u);
}

TEST_F(TapTest, NestedPeriodsWriteOnlyTheOutermost) {
    port->deliver(control(6));
    texts().text(1, "outer");
    // Arrives while the period of the kind 1 text is still open, so it opens a nested one. Nothing
    // is written until end(1) closes the outer period, and the record carries the outer type.
    port->deliver(control(7));
    EXPECT_TRUE(periods().empty());
    texts().end(1);
    std::vector<Period> p = periods();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].type, 1);
}

TEST_F(TapTest, SpansAroundTheSinkEntries) {
    // Held in a variable because the span's first argument is the address of the text, which is
    // compared below; the second is its length, 2 for "{}".
    std::string text = "{}";
    sink->host_message(text);
    sink->request_ready();
    sink->set_scheme("dark");
    sink->take_number(1.5);  // 0x3FF8000000000000
    sink->close();
    std::string loc = std::to_string(reinterpret_cast<uintptr_t>(text.data()));
    // Five calls give a begin and an end each. For set_scheme() just the length of "dark", 4, is
    // compared, since the address is not known here.
    ASSERT_EQ(observer->spans.size(), 10u);
    EXPECT_EQ(observer->spans[0], "begin 1 " + loc + " 2");
    EXPECT_EQ(observer->spans[1], "end 1");
    EXPECT_EQ(observer->spans[2], "begin 0 0 0");
    EXPECT_EQ(observer->spans[4].substr(0, 8), "begin 2 ");
    EXPECT_EQ(observer->spans[4].substr(observer->spans[4].size() - 2), " 4");
    // The number's 64 bits are split into a low half, 0 for 1.5, and a high half, 0x3FF80000.
    EXPECT_EQ(observer->spans[6], "begin 3 0 " + std::to_string(0x3FF80000u));
    EXPECT_EQ(observer->spans[8], "begin 4 0 0");
    EXPECT_EQ(observer->spans[9], "end 4");
    EXPECT_TRUE(link_closed());
}

TEST_F(TapTest, TheRendererWorksThroughTheWrappers) {
    std::vector<std::string> delivered;
    sink->set_handles([&](std::string_view t) { delivered.emplace_back(t); },
                      [](std::string_view, std::string_view) {});
    sink->request_ready();
    port->deliver(open_control());
    EXPECT_EQ(delivered, std::vector<std::string>{R"({"type":"ready"})"});
    // This is not one of the start controls, so the tap passes it on and the renderer answers with
    // an error. That shows that input still gets through the tap.
    port->deliver(control(8));
    EXPECT_EQ(port->errors(),
              std::vector<std::string>{"a control the widget helper does not take"});
    // Destroying the sink takes the renderer with it while the port lives on, so a late start
    // control must find no one to write a record.
    sink.reset();
    EXPECT_TRUE(script.destroyed);
    port->deliver(control(6));  // the renderer is gone: no record
    EXPECT_TRUE(records().empty());
}

TEST_F(TapTest, RecordsPastTheFramingAreSkipped) {
    port->deliver(control(5));
    // A payload of exactly the bound is already too long. The record is left out whole rather than
    // cut short.
    texts().r_text(std::string(kTapPayloadBound, 'x'));
    EXPECT_EQ(records().size(), 1u);  // the label only
}

TEST(TapDeath, APeriodClosedThatWasNotOpenStops) {
    Log log;
    // Nothing has opened a period on this state, so closing one must end the process with a text
    // containing "not open". EXPECT_DEATH runs the call in a child process, so the other tests go
    // on.
    TapState state(std::make_shared<FakeObserver>(), "l", std::make_shared<FakePort>(log));
    EXPECT_DEATH(state.close_period(), "not open");
}

TEST(TapPeriodOf, TypesAndFrameIds) {
    // A 64-bit frame id is split into its low half `a` and high half `b`: (2 << 32) | 9 gives 9
    // and 2. A tick that decodes keeps its id even as other_input; one that does not decode, or an
    // empty message, gives zeros.
    struct Case {
        std::string message;
        TapPeriod type;
        uint32_t a, b;
    } cases[] = {
        {tick(1, 0, 5), TapPeriod::running_header_tick, 5, 0},
        {tick(0, 0, 5), TapPeriod::other_input, 5, 0},
        {tick(0, 1, (uint64_t(2) << 32) | 9), TapPeriod::composing_tick, 9, 2},
        {tick(1, 2, 7), TapPeriod::composing_tick, 7, 0},
        {tick(1, 3, 7), TapPeriod::other_input, 0, 0},  // does not decode
        {width_input(3), TapPeriod::other_input, 0, 0},
        {control(1), TapPeriod::control, 0, 0},
        {"", TapPeriod::other_input, 0, 0},
    };
    for (const Case& c : cases) {
        TapPeriodOf p = tap_period_of(c.message);
        EXPECT_EQ(p.type, c.type) << hex(c.message);
        EXPECT_EQ(p.arg_a, c.a) << hex(c.message);
        EXPECT_EQ(p.arg_b, c.b) << hex(c.message);
    }
}

}  // namespace
}  // namespace glue::testing
