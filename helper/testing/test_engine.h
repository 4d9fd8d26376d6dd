#pragma once
// A widget engine for tests: it runs on a real "widget.sandbox" thread,
// records every call it receives as a line of text, announces itself loaded
// at boot and turns messages of the form "verb:argument" into EngineHost
// calls, so that every path of a runtime can be driven over the pipe.
//
// Messages understood (kind 16): "query:T" (blocking kind 69), "json:T"
// (blocking kind 70 with the JSON string T), "request:T" (kind 79),
// "wallet:T" (kind 80), "ops:T", "listen:T", "anim:T", "end:T", "usage",
// "storage", "busy:MS" (sleeps, as a long script would).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sandbox/engine_host/widget_engine.h"

namespace helper::testing {

// The lines an engine recorded, shared with the test.
class EngineLog {
  public:
    void add(std::string line);
    std::vector<std::string> lines();
    // Waits until a line satisfies `pred`; false after the time-out.
    bool wait_for(const std::function<bool(const std::string&)>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool wait_line(const std::string& line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<std::string> lines_;
};

struct TestEngines {
    // One log per started engine, in start order.
    std::mutex lock;
    std::vector<std::shared_ptr<EngineLog>> logs;
    std::vector<EngineStart> starts_seen;  // configuration and name only

    std::shared_ptr<EngineLog> log(size_t index,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
    EngineFactory factory();
};

}  // namespace helper::testing
