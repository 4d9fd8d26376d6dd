/*
 * Exercises the frame reader and writer over a host stream whose callbacks work on plain memory,
 * so no process or pipe is involved. On the wire a frame is a four-byte size, a four-byte runtime,
 * a one-byte kind and then the kind's fields, and the size counts what follows it. Reader tests
 * fill the input with bytes from a small builder and pull frames; the result is an error text, a
 * frame, or an empty optional at a clean end. Writer tests look at the bytes, the number of stream
 * calls and the shutdowns that reached the memory stream. The stream's callbacks point at the
 * fixture's memory, so the fixture must outlive the reader or writer that uses it.
 */
#include "stream/frames/frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace stream {
namespace {

// An in-memory stream: reads hand out `input` in chunks of at most `chunk`
// bytes; writes append to `output` or fail on demand.
struct MemoryStream {
    std::vector<uint8_t> input;
    // Stays at or below input.size(), because a read is clipped to what is left; the subtraction
    // in the read callback would wrap round otherwise.
    size_t read_pos = 0;
    // The default does not limit reads; a small value makes the reader put one frame together from
    // several of them.
    size_t chunk = SIZE_MAX;
    // The lengths asked for, before clipping, so that a test can check the reader's requests and
    // not just the bytes it got.
    std::vector<uint32_t> read_asks;
    // Guards `output` only. The counters are atomic, and the reading fields are used without the
    // lock, so reads have to stay on one thread.
    std::mutex lock;
    std::vector<uint8_t> output;
    bool fail_writes = false;
    // Counts calls, failed ones included, since it goes up before the failure check.
    std::atomic<int> writes{0};
    std::atomic<int> shutdowns{0};
};

MemoryStream* ms(void* c) {
    return static_cast<MemoryStream*>(c);
}

// The callbacks keep a raw pointer to `mem`. It is declared first and so destroyed last, after the
// record and the stream that may still call back into it.
struct Fixture {
    MemoryStream mem;
    std::shared_ptr<helper_ffi::HostCallbackRecord> record;
    std::shared_ptr<helper_ffi::HostStream> stream;

    Fixture() {
        HostStreamOps ops{
            &mem,
            [](void* c, uint8_t* buf, uint32_t len) -> uint32_t {
                MemoryStream* m = ms(c);
                m->read_asks.push_back(len);
                // The smallest of what was asked, the chunk and the rest: an ask of 65536 with a
                // chunk of 3 and 10 bytes left gives 3. With nothing left the result is 0, which
                // the reader takes as the end of the stream.
                size_t n = std::min<size_t>({len, m->chunk, m->input.size() - m->read_pos});
                // An empty vector may give a null data pointer, which memcpy must not be handed
                // even for zero bytes.
                if (n != 0) std::memcpy(buf, m->input.data() + m->read_pos, n);
                m->read_pos += n;
                return static_cast<uint32_t>(n);
            },
            [](void* c, const uint8_t* b, uint32_t len) -> bool {
                MemoryStream* m = ms(c);
                m->writes++;
                // Fails before any byte is stored, so a refused write leaves `output` unchanged.
                if (m->fail_writes) return false;
                std::lock_guard<std::mutex> g(m->lock);
                m->output.insert(m->output.end(), b, b + len);
                return true;
            },
            [](void* c) { ms(c)->shutdowns++; },
        };
        HostPlatformOps p{};
        record = helper_ffi::HostCallbackRecord::create(ops, p);
        stream = std::make_shared<helper_ffi::HostStream>(record);
    }
};

// Hand-built frames, independent of the writer's encoder.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u32(uint32_t v) {
        // Lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // A four-byte length, then the raw bytes without a terminator. Zero bytes inside the text
    // therefore survive: the two bytes 0 and 1 become 02 00 00 00 00 01.
    Bytes& str(std::string_view s) {
        u32(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Sends the bit pattern, so the double comes back exactly and tests may compare it with
    // equality.
    Bytes& f64(double d) { return u64(std::bit_cast<uint64_t>(d)); }
};

// A frame with the given body, its size field computed.
std::vector<uint8_t> frame(uint32_t runtime, uint8_t kind, const Bytes& body) {
    Bytes out;
    // The 5 is four bytes of runtime and one of kind; the size field does not count itself. The
    // text "z" makes a body of 5 bytes, a size of 10 and 14 bytes in all.
    out.u32(uint32_t(5 + body.b.size())).u32(runtime).u8(kind);
    out.b.insert(out.b.end(), body.b.begin(), body.b.end());
    return out.b;
}

// Reads as the helper's side does, so a kind that only the helper sends is refused here. A fresh
// fixture per call keeps one input from affecting the next.
std::expected<std::optional<StreamFrame>, std::string> read_one(const std::vector<uint8_t>& in,
                                                                uint32_t bound = kFrameBound) {
    Fixture f;
    f.mem.input = in;
    FrameReader reader(f.stream, Direction::to_helper);
    return StreamFrame::read(reader, bound);
}

// A frame and a clean end both give "<no error>", so a missing refusal shows up as a readable
// mismatch instead of a crash on error().
std::string read_error(const std::vector<uint8_t>& in, uint32_t bound = kFrameBound) {
    auto r = read_one(in, bound);
    if (r) return "<no error>";
    return r.error();
}

TEST(FrameKinds, TableGivesDirectionLevelAndSignature) {
    struct Case {
        uint8_t kind;
        const char* sig;
        Direction dir;
        Level level;
    };
    // The signature has one letter per field in wire order. Kind 1 reads as an integer and four
    // texts, kind 19 as a text, a flag and a text, as the decoding test below builds them.
    const Case cases[] = {
        {1, "issss", Direction::to_helper, Level::connection},
        {19, "sbs", Direction::to_helper, Level::runtime},
        {32, "issss", Direction::to_helper, Level::connection},
        {64, "i", Direction::from_helper, Level::connection},
        {79, "isb", Direction::from_helper, Level::runtime},
        {85, "fffffffffff", Direction::from_helper, Level::runtime},
        {101, "i", Direction::from_helper, Level::runtime},
    };
    for (const Case& c : cases) {
        auto info = FrameKind::signature(c.kind);
        ASSERT_TRUE(info) << int(c.kind);
        EXPECT_EQ(info->signature, c.sig);
        EXPECT_EQ(info->direction, c.dir);
        EXPECT_EQ(info->level, c.level);
    }
    // Gaps between known kinds and both ends of the byte range must have no entry; otherwise the
    // reader would decode a body nobody defined.
    for (uint8_t unknown : {0, 23, 31, 38, 63, 88, 95, 102, 255})
        EXPECT_FALSE(FrameKind::signature(unknown)) << int(unknown);
}

TEST(FrameReader, DecodesEveryFieldType) {
    Fixture f;
    Bytes hello;
    hello.u64(uint64_t(-7)).str("7005003").str("bundle\nbody").str("v1").str("");
    f.mem.input = frame(0, 1, hello);
    // The length 2 is given outright, because building the string from the literal alone would
    // stop at its first zero byte.
    auto more = frame(4, 19, Bytes().str("text").u8(1).str(std::string("\0\1", 2)));
    f.mem.input.insert(f.mem.input.end(), more.begin(), more.end());
    auto vp = frame(4, 7, Bytes().f64(1.5).f64(-2).f64(3.25));
    f.mem.input.insert(f.mem.input.end(), vp.begin(), vp.end());
    // Three is less than the four-byte size field, so even a frame's size arrives split over two
    // reads.
    f.mem.chunk = 3;  // frames arrive in chunks
    FrameReader reader(f.stream, Direction::to_helper);

    auto a = StreamFrame::read(reader, kFrameBound);
    ASSERT_TRUE(a && *a);
    EXPECT_EQ((*a)->kind, 1);
    EXPECT_EQ((*a)->integer, -7);
    EXPECT_EQ((*a)->texts[0], "7005003");
    EXPECT_EQ((*a)->texts[1], "bundle\nbody");
    EXPECT_EQ((*a)->texts[2], "v1");
    EXPECT_EQ((*a)->texts[3], "");
    auto b = StreamFrame::read(reader, kFrameBound);
    ASSERT_TRUE(b && *b);
    EXPECT_EQ((*b)->runtime_id, 4u);
    EXPECT_TRUE((*b)->flag);
    EXPECT_EQ((*b)->texts[1], std::string_view("\0\1", 2));
    auto c = StreamFrame::read(reader, kFrameBound);
    ASSERT_TRUE(c && *c);
    EXPECT_EQ((*c)->numbers[0], 1.5);
    EXPECT_EQ((*c)->numbers[1], -2);
    EXPECT_EQ((*c)->numbers[2], 3.25);
    // The input ends exactly between two frames: a successful result that holds no frame, not an
    // error.
    auto end = StreamFrame::read(reader, kFrameBound);
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
}

TEST(FrameReader, EndOfStreamAndTruncation) {
    auto empty = read_one({});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
    // One to three bytes are part of a size field and not a whole one.
    for (size_t n = 1; n <= 3; ++n)
        EXPECT_EQ(read_error(std::vector<uint8_t>(n, 9)), "the stream ended inside a frame's size");
    // The body is 7 bytes, so the size says 12 and the frame takes 16. With the last byte gone the
    // size is readable but the frame can't be completed, which has its own message.
    auto whole = frame(2, 4, Bytes().str("abc"));
    whole.pop_back();
    EXPECT_EQ(read_error(whole), "the stream ended inside a frame");
}

TEST(FrameReader, RefusesBadFrames) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t bound;
        std::string error;
    };
    std::vector<uint8_t> tiny = Bytes().u32(4).u32(0).b;
    // Only the size field is present. The bound must be checked on the size alone, before waiting
    // for the body, or the error would be the one for a truncated frame.
    std::vector<uint8_t> big = Bytes().u32(16777217).b;
    // Takes 64 bits so that values one step outside int can be put on the wire.
    auto gesture = [](int64_t g) { return frame(1, 5, Bytes().str("e").u64(uint64_t(g))); };
    // A text can overrun in two ways: a length of 10 with one byte behind it, or just two of the
    // length's own four bytes. Both must end in the field error and not in a read beyond the
    // frame.
    const Case cases[] = {
        {"size 4", tiny, kFrameBound, "a frame of 4 bytes, less than its runtime and kind"},
        {"past first bound", big, kFirstFrameBound,
         "a frame of 16777217 bytes, past the bound of 16777216"},
        {"unknown 0", frame(1, 0, Bytes()), kFrameBound, "an unknown kind 0"},
        {"unknown 23", frame(1, 23, Bytes()), kFrameBound, "an unknown kind 23"},
        {"unknown 255", frame(1, 255, Bytes()), kFrameBound, "an unknown kind 255"},
        {"other side", frame(0, 64, Bytes().u64(1)), kFrameBound, "kind 64 from the other side"},
        {"hello on runtime", frame(3, 1, Bytes().u64(1).str("").str("").str("").str("")),
         kFrameBound, "kind 1 on runtime 3, not the connection"},
        {"runtime kind on 0", frame(0, 4, Bytes().str("x")), kFrameBound,
         "kind 4 on the connection, not a runtime"},
        {"bool 2", frame(1, 12, Bytes().u8(2)), kFrameBound, "kind 12 with a bool of 2"},
        {"trailing byte", frame(1, 4, Bytes().str("x").u8(0)), kFrameBound,
         "kind 4 with bytes after its fields"},
        {"string past end", frame(1, 4, Bytes().u32(10).u8('a')), kFrameBound,
         "kind 4 with a field past the frame's end"},
        {"length past end", frame(1, 4, Bytes().u8(1).u8(0)), kFrameBound,
         "kind 4 with a field past the frame's end"},
        {"number missing", frame(1, 6, Bytes().u32(0)), kFrameBound,
         "kind 6 with a field past the frame's end"},
        {"gesture 2^31", gesture(2147483648LL), kFrameBound, "kind 5 with a gesture outside int"},
        {"gesture below int", gesture(-2147483649LL), kFrameBound,
         "kind 5 with a gesture outside int"},
        {"sequence 0", frame(1, 18, Bytes().u64(0).str("q")), kFrameBound,
         "kind 18 with a sequence below 1"},
        {"binary without flag", frame(1, 19, Bytes().str("t").u8(0).str("b")), kFrameBound,
         "kind 19 with binary bytes but no binary"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error(c.bytes, c.bound), c.error) << c.name;
}

TEST(FrameReader, AcceptsTheEdgesOfTheRules) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The accepted neighbours of the values refused above: size 5 beside 4, gesture 2147483647
    // beside 2147483648. The flag may be set with no bytes behind it, while bytes without the flag
    // are an error.
    const Case cases[] = {
        {"size 5", frame(1, 2, Bytes())},
        {"gesture max", frame(1, 5, Bytes().str("e").u64(2147483647))},
        {"gesture min", frame(1, 5, Bytes().str("e").u64(uint64_t(int64_t(-2147483648LL))))},
        {"flag without bytes", frame(1, 19, Bytes().str("t").u8(1).str(""))},
        {"no flag no bytes", frame(1, 19, Bytes().str("t").u8(0).str(""))},
    };
    for (const Case& c : cases) {
        auto r = read_one(c.bytes);
        EXPECT_TRUE(r && *r) << c.name << ": " << (r ? "" : r.error());
    }
}

TEST(FrameReader, BoundOfLaterFramesTakesWhatTheFirstRefuses) {
    Bytes body;
    // Taking off 5 for runtime and kind and 4 for the text's length makes the size field 16777217,
    // the very value that the first bound turns down.
    body.str(std::string(16777217 - 5 - 4, 'x'));
    auto r = read_one(frame(1, 4, body), kFrameBound);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->texts[0].size(), 16777217u - 9);
}

TEST(FrameReader, BufferGrowsForALargeFrameAndShrinksAfter) {
    Fixture f;
    // The 9 bytes taken off are runtime, kind and text length, so the size field reads 100000.
    f.mem.input = frame(1, 4, Bytes().str(std::string(100000 - 9, 'y')));
    auto small = frame(1, 4, Bytes().str("z"));
    f.mem.input.insert(f.mem.input.end(), small.begin(), small.end());
    f.mem.chunk = 1000;
    FrameReader reader(f.stream, Direction::to_helper);
    auto a = StreamFrame::read(reader, kFrameBound);
    ASSERT_TRUE(a && *a);
    // 100000 and the four bytes of the size field: the buffer grows to hold exactly this frame.
    EXPECT_EQ(reader.buffer_size(), 100004u);
    EXPECT_EQ(f.mem.read_asks.front(), 65536u);  // asks for the whole free tail
    auto b = StreamFrame::read(reader, kFrameBound);
    ASSERT_TRUE(b && *b);
    EXPECT_EQ((*b)->texts[0], "z");
    // After the next small frame the buffer is back at the length of the first ask, so one large
    // frame does not hold its memory for good.
    EXPECT_EQ(reader.buffer_size(), 65536u);
}

// Copies under the lock, so the caller holds no reference into bytes that a writer thread could
// still extend.
std::vector<uint8_t> written(Fixture& f) {
    std::lock_guard<std::mutex> g(f.mem.lock);
    return f.mem.output;
}

TEST(FrameWriter, EncodesTheFieldsOfTheSignature) {
    Fixture f;
    FrameWriter writer(f.stream);
    EXPECT_TRUE(writer.write(
        9, 79, {FieldValue::of_integer(-2), FieldValue::text("ab"), FieldValue::of_flag(true)}));
    EXPECT_EQ(written(f), frame(9, 79, Bytes().u64(uint64_t(-2)).str("ab").u8(1)));
    EXPECT_EQ(f.mem.writes.load(), 1);  // one stream call per frame
}

TEST(FrameWriter, RefusesFieldsThatDoNotMatch) {
    Fixture f;
    FrameWriter writer(f.stream);
    // Fields in the wrong order, one field too few, an unknown kind and, for kind 68, which the
    // tests below write with one text, one too many. The write count of 0 shows that the check
    // comes before any byte goes out.
    EXPECT_FALSE(writer.write(
        9, 79, {FieldValue::text("ab"), FieldValue::of_integer(1), FieldValue::of_flag(true)}));
    EXPECT_FALSE(writer.write(9, 79, {FieldValue::of_integer(1), FieldValue::text("ab")}));
    EXPECT_FALSE(writer.write(9, 23, {}));
    EXPECT_FALSE(writer.write(
        9, 68, {FieldValue::text(std::string_view(nullptr, 0)), FieldValue::text("")}));
    EXPECT_EQ(f.mem.writes.load(), 0);
}

TEST(FrameWriter, BoundOnTheFrameSize) {
    Fixture f;
    FrameWriter writer(f.stream);
    // With the 9 bytes of runtime, kind and text length the size is exactly kFrameBound, which is
    // still allowed; one letter more is refused before it reaches the stream.
    std::string fits(kFrameBound - 9, 'a');
    EXPECT_TRUE(writer.write(1, 68, {FieldValue::text(fits)}));
    std::string over(kFrameBound - 8, 'a');
    EXPECT_FALSE(writer.write(1, 68, {FieldValue::text(over)}));
    EXPECT_EQ(f.mem.writes.load(), 1);
}

TEST(FrameWriter, AFailedWriteBreaksTheWriterForEveryThread) {
    Fixture f;
    f.mem.fail_writes = true;
    auto writer = std::make_shared<FrameWriter>(f.stream);
    EXPECT_FALSE(writer->write(1, 74, {}));
    EXPECT_TRUE(writer->broken());
    EXPECT_EQ(f.mem.shutdowns.load(), 1);
    // The stream would now accept a write, so the second refusal can only come from what the
    // writer remembers. A failed write may leave part of a frame behind, after which the other
    // side could not find the next frame's start.
    f.mem.fail_writes = false;
    std::thread other([&] { EXPECT_FALSE(writer->write(1, 74, {})); });
    other.join();
    EXPECT_EQ(f.mem.writes.load(), 1);
}

TEST(FrameWriter, ConcurrentFramesStayWhole) {
    Fixture f;
    auto writer = std::make_shared<FrameWriter>(f.stream);
    constexpr int kThreads = 4, kFrames = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Length and letter both depend on the thread (100 of a, 137 of b, 174 of c, 211 of
            // d), so bytes mixed between frames would show as a wrong text or a broken frame.
            std::string text(100 + t * 37, char('a' + t));
            for (int i = 0; i < kFrames; ++i)
                ASSERT_TRUE(writer->write(uint32_t(t + 1), 68, {FieldValue::text(text)}));
        });
    for (auto& th : threads) th.join();
    // Read everything back with a reader of the other side.
    Fixture back;
    back.mem.input = written(f);
    // Kind 68 is sent by the helper, so a reader for the other direction would refuse these
    // frames.
    FrameReader reader(back.stream, Direction::from_helper);
    int count = 0;
    while (true) {
        auto r = StreamFrame::read(reader, kFrameBound);
        ASSERT_TRUE(r) << r.error();
        if (!*r) break;
        // Undoes the + 1 of the writing side, which keeps clear of 0, the connection's number.
        // Frames from different threads may come in any order, so the expected text is worked out
        // from the runtime.
        uint32_t t = (*r)->runtime_id - 1;
        EXPECT_EQ((*r)->texts[0], std::string(100 + t * 37, char('a' + t)));
        ++count;
    }
    EXPECT_EQ(count, kThreads * kFrames);
}

}  // namespace
}  // namespace stream
