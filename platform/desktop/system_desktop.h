#pragma once
// The desktop of the running program. On Windows it makes the real Win32
// calls; on Linux it is `LinuxDesktop`, with the simulated services' state in
// $MW_DESKTOP_STATE and the command line rebuilt from `argv` as Windows would
// have given it.
#include <memory>

#include "platform/desktop/win32.h"

namespace platform::desktop {

std::unique_ptr<Desktop> systemDesktop(int argc, char** argv);

}  // namespace platform::desktop
