/*
 * Throws on a panic while the calling thread's count of open PanicCatch scopes is nonzero, and
 * otherwise stops the process with the message and its source place.
 */
#include "korva/korva_vm/base/panic.h"

#include <string>

#include "platform/system/fatal.h"

namespace korva {

namespace {
// A count and not a flag, so closing a nested scope leaves the outer one catching.
thread_local unsigned catch_depth = 0;
}

PanicCatch::PanicCatch() {
    ++catch_depth;
}
PanicCatch::~PanicCatch() {
    --catch_depth;
}

void panic(std::string_view message, std::source_location where) {
    if (catch_depth != 0) throw EnginePanic{std::string(message)};
    std::string place = " (at ";
    place += where.file_name();
    place += ":" + std::to_string(where.line()) + " in " + where.function_name() + ")";
    platform::write_stderr("korva_vm: ");
    platform::fatal_stop(message, place);
}

}  // namespace korva
