#pragma once
// The updater's process-wide values: what the command line set, the debug
// log and the update's version record. One `Context` lives for the whole run
// and every step of the updater reads and writes it.
#include <cstdint>
#include <string>

#include "platform/desktop/win32.h"

namespace updater {

namespace desktop = platform::desktop;

// The update's version file as read by `applyUpdate`, used by
// `updateUninstallEntry`.
struct UpdateVersionRecord {
    int32_t version = 0;
    uint32_t displayLength = 0;
    uint8_t displayVersion[64] = {};
};

struct Context {
    explicit Context(desktop::Desktop& d) : os(d) {}

    desktop::Desktop& os;

    std::u16string updateTo;     // installation folder, with its trailing separator
    std::u16string updaterName;  // the first command-line argument
    std::u16string updaterDir;   // `updaterName` less "Updater.exe"
    std::u16string exeName;      // the client's executable file name
    std::u16string customWorkingDir;
    std::u16string customKey;
    bool debugMode = false;

    desktop::Handle logFile = desktop::kNullHandle;
    UpdateVersionRecord versionRecord;
    desktop::ExceptionFilter previousFilter = nullptr;
};

inline constexpr char16_t kDefaultExeName[] = u"Marvolen.exe";
inline constexpr char16_t kUpdaterFileName[] = u"Updater.exe";

}  // namespace updater
