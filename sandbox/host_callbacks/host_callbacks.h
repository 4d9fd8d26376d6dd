#pragma once
// The engine side's handles to the host layer's functions. Every call goes
// through one shared record that counts calls in and out under its lock;
// once the record is closed, calls answer fixed closed values without
// reaching the host, and closing waits until no call is running.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sandbox/host_callbacks/ops.h"
#include "platform/system/sync.h"

namespace helper_ffi {

class HostCallbackRecord {
  public:
    // Copies the function pointers and contexts of both tables (which the
    // caller has checked to be complete).
    static std::shared_ptr<HostCallbackRecord> create(const HostStreamOps& stream,
                                                      const HostPlatformOps& platform);

    // Makes every later call answer its closed value and waits, without a
    // time limit, until every call already running has returned.
    void close();

    // Runs `call` counted in and out, unless the record is closed; answers
    // false then, without running it.
    template <class F>
    bool guarded(F&& call) {
        if (!enter()) return false;
        call();
        leave();
        return true;
    }

    const HostStreamOps& stream_ops() const { return stream_; }
    const HostPlatformOps& platform_ops() const { return platform_; }

    HostCallbackRecord(const HostStreamOps& stream, const HostPlatformOps& platform)
        : stream_(stream), platform_(platform) {}

  private:
    bool enter();
    void leave();

    HostStreamOps stream_;
    HostPlatformOps platform_;
    platform::Lock lock_;
    uint32_t in_flight_ = 0;
    bool open_ = true;
    platform::CondVar idle_;
};

// The client's byte stream as the serve side sees it.
class HostStream {
  public:
    explicit HostStream(std::shared_ptr<HostCallbackRecord> record) : record_(std::move(record)) {}
    // At most `length` bytes; 0 for the end, a failure or a closed record.
    uint32_t read(uint8_t* buffer, uint32_t length);
    // False on failure or when closed.
    bool write(const uint8_t* bytes, uint32_t length);
    void shutdown();

  private:
    std::shared_ptr<HostCallbackRecord> record_;
};

// The platform services as the serve side sees them.
class HostPlatform {
  public:
    explicit HostPlatform(std::shared_ptr<HostCallbackRecord> record)
        : record_(std::move(record)) {}
    double thread_cpu_seconds();                    // 0.0 when closed
    int32_t time_zone_offset(int64_t utc_seconds);  // 0 when closed
    // Fills the buffer with random bytes. False when the record is closed or
    // the host's source failed: the buffer then holds no random bytes and
    // must not be used as such (it is zeroed so nothing stale leaks).
    [[nodiscard]] bool random(uint8_t* buffer, uint32_t length);
    // The same, but a failure stops the process: for callers that cannot go
    // on without unpredictable bytes.
    void random_or_stop(uint8_t* buffer, uint32_t length);
    double steady_seconds();  // 0.0 when closed

  private:
    std::shared_ptr<HostCallbackRecord> record_;
};

// The host's microsecond clock; 0 when closed.
class MicrosClock {
  public:
    explicit MicrosClock(std::shared_ptr<HostCallbackRecord> record) : record_(std::move(record)) {}
    uint64_t operator()();

  private:
    std::shared_ptr<HostCallbackRecord> record_;
};

// The lock-down closure: runs the hook and answers a copy of its failure
// text, or the empty text for success.
using LockdownClosure = std::function<std::string()>;
LockdownClosure make_lockdown_closure(const LockdownHook& hook);

}  // namespace helper_ffi
