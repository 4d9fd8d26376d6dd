#pragma once
// Runs work on a thread with a script thread's 8 MiB stack and waits for it.
#include <functional>

#include "platform/system/fatal.h"
#include "platform/system/thread.h"

namespace korva_embed::testing {

class ScriptThread {
  public:
    explicit ScriptThread(std::function<void()> work) : work_(std::move(work)) {
        auto started = platform::start_thread("embed.test", 8'388'608, &ScriptThread::body, this);
        if (!started) platform::fatal_stop("the test's script thread did not start");
        handle_ = std::move(*started);
    }
    ~ScriptThread() { join(); }
    void join() {
        if (handle_.valid()) platform::join_thread(handle_);
    }

  private:
    static void body(void* self) { static_cast<ScriptThread*>(self)->work_(); }
    std::function<void()> work_;
    platform::ThreadHandle handle_;
};

}  // namespace korva_embed::testing
