#pragma once

// Work of the layout engine that another thread may cut short: while a
// scope is open on a thread, the style and layout passes of that thread
// look at its flag now and then and stop once it is set (what they would
// make is then of no use: the document is going away).

#include <atomic>
#include <cstdint>

namespace vireolay {

class CancelScope {
  public:
    // `own`, when given, is a flag of the thread's own: its work sets it
    // when what it makes has become of no use (a page refused for its
    // memory), and the passes stop as they do for `flag`.
    explicit CancelScope(const std::atomic<bool>* flag, const uint8_t* own = nullptr);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

  private:
    const std::atomic<bool>* previous_;
    const uint8_t* previous_own_;
};

// Whether a flag of the calling thread's innermost open scope is set.
bool work_cancelled();

}  // namespace vireolay
