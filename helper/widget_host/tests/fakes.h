/*
 * Each double writes to a log that it shares with the test, so the test can read what was recorded
 * after the code under test has taken the double over. One Lines log given to both the engine and
 * the sink shows their calls in one sequence. AttachedHandles keeps the callbacks the sink was
 * attached with, which lets a test speak back as the renderer. LinkFixture puts a RuntimeLink over
 * stream callbacks that copy each long enough write into a FrameLog.
 */
#pragma once
// Doubles for the widget host's tests: an engine handle and a renderer
// sink that record what reaches them as lines, and a clock the test moves.
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "widget/glue/tests/fakes.h"
#include "helper/widget_host/served.h"
#include "helper/runtime/runtime_link.h"
#include "platform/system/sync.h"
#include "stream/frames/frames.h"

namespace helper::widget_host_testing {

// The glue's ordered log, also read without taking.
struct Lines : glue::testing::Log {
    std::vector<std::string> all() {
        platform::LockGuard g(lock);
        return entries;
    }
};

// Whole values print without a fraction, so 250000.0 gives 250000 while 16.5 goes to the JSON
// writer. The finite test and the 1e15 bound also keep the cast in range, since casting NaN or a
// huge double to long long is undefined.
inline std::string num(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    return json::write_number(v);
}

// Records every posting operation at once, on the caller's thread.
class RecordingEngine final : public EngineHandle {
  public:
    explicit RecordingEngine(std::shared_ptr<Lines> lines) : lines_(std::move(lines)) {}
    void set_host(std::shared_ptr<EngineHost> host) override {
        host_ = std::move(host);
        lines_->add("set_host");
    }
    void boot() override { lines_->add("boot"); }
    void terminate() override { lines_->add("terminate"); }
    void post_event(std::string t) override { lines_->add("event:" + t); }
    void post_gesture(std::string t, int32_t g) override {
        lines_->add("gesture:" + std::to_string(g) + ":" + t);
    }
    void post_frame(double t) override { lines_->add("frame:" + num(t)); }
    void post_viewport(double w, double h, double r) override {
        lines_->add("viewport:" + num(w) + "," + num(h) + "," + num(r));
    }
    void post_resize(std::string t) override { lines_->add("resize:" + t); }
    void post_message(std::string t) override { lines_->add("message:" + t); }
    // Parameters follow the name as :key=value, so dark with bg=#000 gives theme:dark:bg=#000, and
    // an empty map leaves the name alone.
    void post_theme(std::string theme, StringMap params) override {
        std::string line = "theme:" + theme;
        for (auto& [k, v] : params) line += ":" + k + "=" + v;
        lines_->add(line);
    }
    void post_visibility(bool v) override { lines_->add(v ? "visible:1" : "visible:0"); }
    void post_time_mark(double ms) override { lines_->add("time-mark:" + num(ms)); }
    void post_time_resume(double ms) override { lines_->add("time-resume:" + num(ms)); }
    void post_main_thread_time(double ms) override { lines_->add("main-thread:" + num(ms)); }
    // For both safe areas and the data only the call is recorded, not its values.
    void post_content_safe_area(ContentSafeArea) override { lines_->add("content-safe-area"); }
    void post_safe_area(SafeArea) override { lines_->add("safe-area"); }
    void post_data(DataTexts) override { lines_->add("data"); }
    std::string query_blocking(std::string_view q) override {
        lines_->add("query:" + std::string(q));
        return "answer:" + std::string(q);
    }

  private:
    std::shared_ptr<Lines> lines_;
    std::shared_ptr<EngineHost> host_;
};

// The host handles the renderer was attached with.
struct AttachedHandles {
    platform::Lock lock;
    glue::Deliver deliver;
    glue::Diagnose diagnose;
    // Copies the callback under the lock and calls it after the lock is released, so the callback
    // may lead back to code that takes the lock. Before an attach the callback is empty and the
    // text is dropped.
    void send(std::string_view text) {
        glue::Deliver d;
        {
            platform::LockGuard g(lock);
            d = deliver;
        }
        if (d) d(std::string(text));
    }
};

// The renderer's sink: records each operation.
class RecordingSink final : public glue::MessageSink {
  public:
    explicit RecordingSink(std::shared_ptr<Lines> lines,
                           std::shared_ptr<AttachedHandles> handles = nullptr)
        : lines_(std::move(lines)), handles_(std::move(handles)) {}
    // The attach line is written even when no AttachedHandles was given to store the callbacks in.
    void set_host_handles(glue::Deliver d, glue::Diagnose g) override {
        lines_->add("attach");
        if (!handles_) return;
        platform::LockGuard guard(handles_->lock);
        handles_->deliver = std::move(d);
        handles_->diagnose = std::move(g);
    }
    void request_ready() override { lines_->add("start"); }
    void host_message(std::string_view text) override { lines_->add("text:" + std::string(text)); }
    void set_scheme(std::string_view text) override { lines_->add("scheme:" + std::string(text)); }
    // Ignored without a line, so numbers never disturb an expected list.
    void take_number(double) override {}
    void close() override { lines_->add("close"); }

  private:
    std::shared_ptr<Lines> lines_;
    std::shared_ptr<AttachedHandles> handles_;
};

inline std::shared_ptr<glue::HostMessageSink> recording_sink(
    std::shared_ptr<Lines> lines, std::shared_ptr<AttachedHandles> handles = nullptr) {
    return std::make_shared<glue::HostMessageSink>(
        std::make_unique<RecordingSink>(std::move(lines), std::move(handles)), nullptr, nullptr);
}

// A runtime link whose frames are recorded: each frame's kind and bytes.
struct FrameLog {
    platform::Lock lock;
    std::vector<std::pair<uint8_t, std::string>> frames;
    std::vector<uint8_t> kinds() {
        platform::LockGuard g(lock);
        std::vector<uint8_t> out;
        for (auto& f : frames) out.push_back(f.first);
        return out;
    }
    // The frames of one kind, as bytes.
    std::vector<std::string> of_kind(uint8_t kind) {
        platform::LockGuard g(lock);
        std::vector<std::string> out;
        for (auto& f : frames)
            if (f.first == kind) out.push_back(f.second);
        return out;
    }
    size_t size() {
        platform::LockGuard g(lock);
        return frames.size();
    }
};

struct LinkFixture {
    std::shared_ptr<FrameLog> log = std::make_shared<FrameLog>();
    std::shared_ptr<RuntimeLink> link;
    // The stream callbacks get the log as a raw pointer, so the log must outlive the link.
    // Declaring log before link ensures this inside the fixture, as members are destroyed in
    // reverse order; a test that copies the link out must keep the log too.
    LinkFixture() {
        HostStreamOps ops{log.get(), [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                          [](void* c, const uint8_t* b, uint32_t n) -> bool {
                              auto* l = static_cast<FrameLog*>(c);
                              platform::LockGuard g(l->lock);
                              // The kind is the byte at index 8, so a write needs at least nine
                              // bytes to be recorded. A shorter one still reports success.
                              if (n >= 9)
                                  l->frames.emplace_back(
                                      b[8], std::string(reinterpret_cast<const char*>(b), n));
                              return true;
                          },
                          [](void*) {}};
        auto record = helper_ffi::HostCallbackRecord::create(ops, HostPlatformOps{});
        auto stream = std::make_shared<helper_ffi::HostStream>(record);
        link = std::make_shared<RuntimeLink>(7, std::make_shared<stream::FrameWriter>(stream));
    }
};

// A clock the test sets.
struct ManualClock {
    // The functions made by clock() share this value, so a later set() reaches clocks handed out
    // earlier, and they stay valid after the ManualClock is gone. It is atomic because host
    // threads may read it during a set().
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(100.0);
    ServedClock clock() const {
        return [n = now] { return n->load(); };
    }
    void set(double v) { now->store(v); }
};

}  // namespace helper::widget_host_testing
