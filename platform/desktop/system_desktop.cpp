#include "platform/desktop/system_desktop.h"

#include "platform/desktop/command_line.h"
#include "platform/desktop/linux_desktop.h"
#include "platform/desktop/text.h"

namespace platform::desktop {

std::unique_ptr<Desktop> systemDesktop(int argc, char** argv) {
    std::u16string commandLine;
    for (int i = 0; i < argc; ++i) {
        std::u16string arg = fromUtf8(argv[i]);
        if (i > 0) commandLine += u' ';
        commandLine += i == 0 ? quoteProgramName(arg) : quoteArgument(arg);
    }
    return std::make_unique<LinuxDesktop>(commandLine, DesktopState(DesktopState::defaultFolder()));
}

}  // namespace platform::desktop
