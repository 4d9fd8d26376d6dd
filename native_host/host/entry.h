#pragma once
// The helper process's entry: the argument check, the adopted pipe, the
// flat serve call and the process's exit.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "native_host/host/win_stream.h"

namespace Platform::WidgetHelper {

inline constexpr std::string_view version_text = "7005003";
inline constexpr size_t kMaxPrintedOutcome = 4096;

// The lock-down procedure: the empty text for success.
using LockdownProcedure = std::function<std::string()>;

// Serves one session over `stream`; the session's error text, empty when it
// ended normally. A null `lockdown` serves without lock-down.
std::string serve_with_host(mwidget::SandboxRemoteStream& stream, std::string_view version,
                            const LockdownProcedure* lockdown);

// The outcome of the process for its arguments (after the program name).
std::string run_outcome(const std::vector<std::string>& arguments,
                        const LockdownProcedure& lockdown);

// Prints a non-empty outcome as "Widget helper: %.*s\n", at most its first
// 4,096 bytes, to `out`; the process's exit code (0 when empty, else 1).
int report_outcome(std::string_view outcome, std::FILE* out);

// Reports the outcome on the standard error stream and ends the process at
// once, without tearing anything down.
[[noreturn]] void exit_with_text(std::string_view outcome);

// The whole process: outcome of the arguments with the sandbox lock-down,
// then exit.
[[noreturn]] void Run(const std::vector<std::string>& arguments);

}  // namespace Platform::WidgetHelper
