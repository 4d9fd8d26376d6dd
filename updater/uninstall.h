#pragma once
// Rewriting the version values of the installation's uninstall entry.
#include "updater/context.h"

namespace updater {

inline constexpr char16_t kUninstallKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    u"{7C2E9A41-3B5D-4E8F-A16C-0D9B4F27E853}_is1";

// Writes the display version, names, date and web addresses into the
// existing entry, when the update carried a version and the entry's install
// location is the folder that was updated. Fails silently.
void updateUninstallEntry(Context& ctx);

}  // namespace updater
