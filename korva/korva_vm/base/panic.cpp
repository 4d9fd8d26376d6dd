#include "korva/korva_vm/base/panic.h"

#include <string>

#include "platform/system/fatal.h"

namespace korva {

void panic(std::string_view message, std::source_location where) {
    std::string place = " (at ";
    place += where.file_name();
    place += ":" + std::to_string(where.line()) + " in " + where.function_name() + ")";
    platform::write_stderr("korva_vm: ");
    platform::fatal_stop(message, place);
}

}  // namespace korva
