#pragma once
// Applying a staged update: the copy of "mupdates" over the installation.
#include <string>
#include <string_view>

#include "updater/context.h"

namespace updater {

// True when every file was copied, or when the update's source folder does
// not exist (nothing to update); false when the update failed or the user
// cancelled it. Reads the version file into `ctx.versionRecord`.
bool applyUpdate(Context& ctx);

// Copies `source` over a `target` that another process holds open: the copy
// goes beside it, the old file is moved aside and deleted at the next
// restart, and the copy takes the target's name.
bool replaceTargetAside(Context& ctx, std::u16string_view source, std::u16string_view target);

void fullyClearPath(Context& ctx, std::u16string_view path);
void clearUpdateFolders(Context& ctx);

}  // namespace updater
