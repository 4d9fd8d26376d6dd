#pragma once
// Starting the client through the desktop shell, so that it runs with the
// shell's rights and not with the updater's.
#include <string_view>

#include "updater/context.h"

namespace updater {

// The shell application object, or null; logs the broken link.
desktop::ShellDispatch2* getDesktopShellDispatch(Context& ctx);

// Asks the desktop shell to open `path` with `arguments` in `ctx.updateTo`;
// true when the shell accepted. COM must be initialized on the thread.
bool runThroughDesktopShell(Context& ctx, std::u16string_view path, std::u16string_view arguments);

}  // namespace updater
