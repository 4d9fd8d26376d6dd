#pragma once
// Thread-local slots with an exit hook: each thread sees its own value, and
// when a thread ends, the hook runs on it for its value if that is not null.
// Neither the slot nor the hook allocates through operator new.
#include <cstdint>

namespace platform {

class TlsSlot {
  public:
    // The hook runs on the exiting thread with the value it had set; the
    // slot already reads as null for that thread while the hook runs.
    explicit TlsSlot(void (*exit_hook)(void*));
    ~TlsSlot();
    TlsSlot(const TlsSlot&) = delete;
    TlsSlot& operator=(const TlsSlot&) = delete;

    void* get() const;
    void set(void* value);

  private:
    uint32_t key_ = 0;
};

}  // namespace platform
