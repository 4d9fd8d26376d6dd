#pragma once
// The debug log (UTF-16LE lines in "DebugLogs", written only with "-debug")
// and the two message boxes, "Update error!" and "Fatal Error".
#include <cstdint>
#include <string>
#include <string_view>

#include "updater/context.h"

namespace updater {

void openDebugLog(Context& ctx);
void writeLog(Context& ctx, std::u16string_view text);
void closeDebugLog(Context& ctx);

// `text` + "\nError code: " + the code + "\nError message: " + the system's
// message for it.
std::u16string systemErrorText(Context& ctx, std::u16string_view text, uint32_t code);
void showUpdateError(Context& ctx, std::u16string_view text, uint32_t code);
[[noreturn]] void fatalError(Context& ctx, std::u16string_view text, uint32_t code);

std::u16string decimalText(uint32_t n);

}  // namespace updater
