#pragma once
// Crash dumps: an unhandled exception leaves a minidump in "dumps" beside
// the updater, or under %APPDATA%\Marvolen Desktop.
#include <string_view>

#include "updater/context.h"

namespace updater {

// Installs `crashFilter` for the process, remembering the filter it replaces.
void installCrashFilter(Context& ctx);
// Puts the replaced filter back, when the run ends before its process.
void removeCrashFilter(Context& ctx);

int32_t crashFilter(desktop::ExceptionPointers* pointers);
void writeCrashDump(Context& ctx, desktop::ExceptionPointers* pointers);
// The dump file inside base + "dumps\\"; none or invalid when it cannot be made.
desktop::Handle openDumpFile(Context& ctx, std::u16string_view base);

}  // namespace updater
