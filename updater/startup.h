#pragma once
// The updater's entry: the library-loading guard, the command line, the
// order of the steps, the client's restart and the exit code.
#include <cstdint>
#include <optional>
#include <string_view>

#include "updater/context.h"

namespace updater {

// Runs the whole program on the process's command line; the exit code.
int32_t run(Context& ctx);

void hardenDllSearch(Context& ctx);
void checkUnknownDlls(Context& ctx);

// Non-empty ASCII digits only, no overflow, not 0.
std::optional<uint64_t> parseDecimalU64(std::u16string_view text);

}  // namespace updater
