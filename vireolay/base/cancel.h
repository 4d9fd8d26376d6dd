#pragma once

// Work of the layout engine that another thread may cut short: while a
// scope is open on a thread, the style and layout passes of that thread
// look at its flag now and then and stop once it is set (what they would
// make is then of no use: the document is going away).

#include <atomic>

namespace vireolay {

class CancelScope {
  public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

  private:
    const std::atomic<bool>* previous_;
};

// Whether the flag of the calling thread's innermost open scope is set.
bool work_cancelled();

}  // namespace vireolay
