#pragma once
// Test-only seams of the Windows desktop: let a test make the system refuse
// a call as it refuses a token without the rights for it, where the test
// machine's user has them (Wine's user is an administrator). Production
// code never sets them; each hook is null (no interference) until a test
// installs one, and a test restores null when it is done.
#include <cstdint>

namespace platform::desktop::seams {

// Called before every MoveFileExW with its flags; a non-zero answer is the
// Win32 error the call then fails with, without calling the system.
using MoveFileRefusal = uint32_t (*)(uint32_t flags);
void set_move_file_refusal(MoveFileRefusal hook);

}  // namespace platform::desktop::seams
