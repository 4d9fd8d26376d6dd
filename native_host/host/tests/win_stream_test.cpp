// Adopting the inherited pipe and the stream over it.
#include "native_host/host/win_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "helper/testing/pipe_pair.h"
#include "platform/helper_host/channel.h"
#include "platform/helper_host/host_facts.h"

namespace {

using Platform::WidgetHelper::adopt_channel;
using Platform::WidgetHelper::WinStream;

using helper::testing::pipe_is_open;
using helper::testing::pipe_read;
using helper::testing::pipe_write;

// The helper's end is inherited, as the client passes it.
struct Pair {
    // The helper end belongs to the stream once it is adopted, so the destructor closes the client
    // end only.
    helper::testing::PipeEnd helper = -1, client = -1;
    Pair() {
        auto pair = helper::testing::open_pipe_pair();
        helper = pair.helper;
        client = pair.client;
        helper::testing::pipe_inherit(helper, true);
    }
    ~Pair() { helper::testing::pipe_close(client); }
    bool send(std::string_view bytes) const {
        return pipe_write(client, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

// These arguments are turned down by the parser or by the pseudo-handle list, before any
// descriptor is looked at. For example 4294967296 is one more than 32 bits hold and fails in the
// parser, while 4294967295 parses as 0xFFFFFFFF and is then refused as a pseudo handle.
TEST(AdoptChannel, ArgumentsThatAreNoHandleFailWithoutClosingAnything) {
    Pair pair;
    const std::string fd = std::to_string(pair.helper);
    for (const std::string& arg : std::vector<std::string>{
             std::string("0"), std::string("01"), "0" + fd, fd + "a", "12a", std::string("-5"),
             "-" + fd, std::string("4294967296"), std::string(""), " " + fd, fd + " ", "+" + fd,
             std::string("4294967295"), std::string("4294967294"), std::string("4294967292"),
             std::string("4294967291"), std::string("4294967290"),
             std::string("99999999999999999999")}) {
        EXPECT_EQ(adopt_channel(arg), nullptr) << '"' << arg << '"';
    }
    EXPECT_TRUE(pipe_is_open(pair.helper));
    // The same number without decoration is adopted, which shows the refusals above came from the
    // text. The temporary stream closes the helper end at the end of this statement.
    EXPECT_NE(adopt_channel(fd), nullptr);
}

TEST(AdoptChannel, AdoptedHandleIsNoLongerInherited) {
    Pair pair;
    // Checked first, since the later EXPECT_FALSE would prove nothing if the handle had never been
    // inheritable.
    ASSERT_TRUE(platform::helper_host::is_inheritable(pair.helper));
    auto stream = adopt_channel(std::to_string(pair.helper));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->pipe(), pair.helper);
    EXPECT_FALSE(platform::helper_host::is_inheritable(pair.helper));
}

TEST(AdoptChannel, SystemWithoutTheLibrarySearchRestrictionRefuses) {
    Pair pair;
    platform::helper_host::set_library_search_function_present(false);
    EXPECT_EQ(adopt_channel(std::to_string(pair.helper)), nullptr);
    // Restored before the last check, because the other tests need adoption to work. The handle is
    // still open because the restriction is tried before the argument is even parsed.
    platform::helper_host::set_library_search_function_present(true);
    EXPECT_TRUE(pipe_is_open(pair.helper));
}

class StreamTest : public ::testing::Test {
  protected:
    // Declaration order matters: the stream's initializer reads pair.helper, so the pair must come
    // first. On destruction the stream goes first and closes the helper end, then the pair closes
    // the client end.
    Pair pair;
    std::unique_ptr<WinStream> stream = adopt_channel(std::to_string(pair.helper));
    void SetUp() override { ASSERT_NE(stream, nullptr); }
};

TEST_F(StreamTest, ReadsAndWritesBytesBothWays) {
    ASSERT_TRUE(pair.send("hello"));
    uint8_t buf[16];
    // Three of the five bytes are taken. The next read asks for 16 and returns the remaining 2
    // instead of waiting for more.
    uint32_t got = stream->read(buf, 3);
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "hel");
    EXPECT_EQ(stream->read(buf, 16), 2u);

    std::string big(1 << 20, 'x');  // far more than the pipe buffer holds
    // The write needs its own thread: it returns only when the whole megabyte is written, and that
    // depends on the loop below draining the client end.
    auto writer = std::async(std::launch::async, [&] {
        return stream->write(reinterpret_cast<const uint8_t*>(big.data()), uint32_t(big.size()));
    });
    size_t total = 0;
    uint8_t chunk[65536];
    while (total < big.size()) {
        uint32_t n = pipe_read(pair.client, chunk, sizeof chunk);
        ASSERT_GT(n, 0u);
        total += n;
    }
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(total, big.size());
}

TEST_F(StreamTest, CancelWakesAPendingReadAndWrite) {
    auto reader = std::async(std::launch::async, [&] {
        uint8_t buf[8];
        return stream->read(buf, sizeof buf);
    });
    // Nobody reads these 4 MiB, so the write is still blocked when the cancel comes.
    std::string big(1 << 22, 'y');
    auto writer = std::async(std::launch::async, [&] {
        return stream->write(reinterpret_cast<const uint8_t*>(big.data()), uint32_t(big.size()));
    });
    // Nothing has been sent, so a read that is still waiting after 50 ms is taken to be pending,
    // and the cancel is what ends it.
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    stream->cancel();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0u);
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(writer.get());
    // Stopped for good, also with bytes waiting.
    ASSERT_TRUE(pair.send("z"));
    uint8_t buf[4];
    // The stop flag is tested before the pipe is touched, so the waiting byte is not delivered.
    EXPECT_EQ(stream->read(buf, 4), 0u);
    EXPECT_FALSE(stream->write(buf, 1));
    stream->cancel();  // again: harmless
}

// With length 0 the write loop is never entered and the null pointer is not used; the result is
// just whether the stream has been stopped.
TEST_F(StreamTest, EmptyWriteSucceedsUntilCancelled) {
    EXPECT_TRUE(stream->write(nullptr, 0));
    stream->cancel();
    EXPECT_FALSE(stream->write(nullptr, 0));
}

TEST_F(StreamTest, PeerThatClosesEndsReadsAndFailsWritesWithoutSignal) {
    helper::testing::pipe_close(pair.client);
    // Marks the end as already closed, so that the pair's destructor does not close the same
    // number a second time.
    pair.client = -1;
    uint8_t buf[4];
    EXPECT_EQ(stream->read(buf, 4), 0u);
    // A write to a closed peer fails (on Linux without raising SIGPIPE).
    EXPECT_FALSE(stream->write(buf, 4));
}

}  // namespace
