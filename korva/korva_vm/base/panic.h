#pragma once
// Stops the process on a broken engine invariant. No script can reach these
// stops; they are never turned into JavaScript errors.
//
// An embedding that owns an engine instance may catch the stop instead: while
// a `PanicCatch` scope is open on the calling thread, `panic` throws an
// `EnginePanic` carrying the message. The embedding must then discard the
// engine instance it was running, whose state is no longer trusted.
#include <source_location>
#include <string>
#include <string_view>

namespace korva {

[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

struct EnginePanic {
    std::string message;
};

class PanicCatch {
  public:
    PanicCatch();
    ~PanicCatch();
    PanicCatch(const PanicCatch&) = delete;
    PanicCatch& operator=(const PanicCatch&) = delete;
};

}  // namespace korva
