#pragma once
// The reference client of the tests: it drives mw_helper_serve in-process
// over a pipe pair. Frames are encoded and decoded by this file's own
// code, not the helper's, so that the two cannot share a mistake. A reader
// thread queues every frame the helper sends, and every wait has a
// time-out, so a failing test never hangs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "helper/testing/pipe_pair.h"
#include "sandbox/host_callbacks/ops.h"

namespace helper::testing {

inline constexpr std::chrono::milliseconds kWait{5000};
inline constexpr const char* kBuild = "7005003";

// A frame as the client decodes it.
struct ClientFrame {
    uint32_t runtime = 0;
    uint8_t kind = 0;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    int64_t integer = 0;
    bool flag = false;
};

// Hand-written frame bytes.
class FrameBytes {
  public:
    FrameBytes(uint32_t runtime, uint8_t kind) : runtime_(runtime), kind_(kind) {}
    FrameBytes& text(std::string_view s);
    FrameBytes& integer(int64_t v);
    FrameBytes& number(double d);
    FrameBytes& flag(uint8_t b);
    FrameBytes& raw(std::string_view bytes);
    std::string bytes() const;  // with the size field

  private:
    uint32_t runtime_;
    uint8_t kind_;
    std::string body_;
};

class TestClient {
  public:
    struct Options {
        // The lock-down's answer: empty for success.
        std::string lockdown_text;
        bool with_lockdown = true;
        std::string version = kBuild;
        // False: nothing serves the helper's end here; a test hands it to
        // a helper of its own (take_helper_end).
        bool serve_in_process = true;
    };
    TestClient() : TestClient(Options{}) {}
    explicit TestClient(Options options);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // Raw bytes to the helper.
    void send_bytes(std::string_view bytes);
    void send(const FrameBytes& frame) { send_bytes(frame.bytes()); }

    // Frames of the protocol.
    void hello(int64_t version = 1, std::string_view build = kBuild,
               std::string_view bundle = "// sandbox 1\nbody", std::string_view validator = "v1",
               std::string_view renderer = "", uint8_t kind = 1);
    void create(uint32_t runtime) { send(FrameBytes(runtime, 2)); }
    void open(uint32_t runtime, std::string_view config = default_config(),
              std::string_view name = "widget");
    void message(uint32_t runtime, std::string_view text) {
        send(FrameBytes(runtime, 16).text(text));
    }
    void close(uint32_t runtime) { send(FrameBytes(runtime, 21)); }
    // Hello, answer, create and open: a runtime whose engine is loaded.
    bool start_widget(uint32_t runtime);

    static std::string default_config() {
        return R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark"})";
    }

    // The next frame the helper sent; none after the time-out or the end.
    std::optional<ClientFrame> next(std::chrono::milliseconds timeout = kWait);
    // The next frame of `kind`, skipping others (they stay skipped).
    std::optional<ClientFrame> next_of(uint8_t kind, std::chrono::milliseconds timeout = kWait);
    // True when the helper closed the stream and every frame was taken.
    bool ended(std::chrono::milliseconds timeout = kWait);
    // Frames received so far and not taken.
    size_t queued();

    // Ends the client's side cleanly (the helper sees the end of stream).
    void finish_sending();
    // Waits for mw_helper_serve to return; none after the time-out.
    std::optional<std::string> result(std::chrono::milliseconds timeout = kWait);
    // The helper's end of the socketpair, for a helper that is not served
    // in-process; the caller owns it from then on.
    PipeEnd take_helper_end();
    bool returned_null() const { return returned_null_; }
    int lockdown_calls() const { return lockdown_calls_.load(); }

  private:
    void reader_main();
    void serve_main();

    Options options_;
    PipeEnd helper_fd_ = -1;
    PipeEnd client_fd_ = -1;
    std::mutex lock_;
    std::condition_variable cond_;
    std::deque<ClientFrame> frames_;
    bool end_seen_ = false;
    std::string decode_error_;
    std::optional<std::string> result_;
    bool returned_null_ = false;
    std::atomic<int> lockdown_calls_{0};
    std::thread reader_;
    std::thread server_;
    HostStreamOps stream_ops_{};
    HostPlatformOps platform_ops_{};
    LockdownHook lockdown_{};
};

// The test platform table: real clocks and random bytes.
HostPlatformOps test_platform_ops();

// A stream table over one end of a pipe pair: blocking reads, whole writes,
// shutdown of both directions.
HostStreamOps socket_stream_ops(PipeEnd end);

}  // namespace helper::testing
