// The Updater program: applies a downloaded update and restarts the client.
#include "platform/desktop/command_line.h"
#include "platform/desktop/linux_desktop.h"
#include "platform/desktop/text.h"
#include "updater/context.h"
#include "updater/startup.h"

int main(int argc, char** argv) {
    namespace d = platform::desktop;
    // The process's command line as Windows would have given it.
    std::u16string commandLine;
    for (int i = 0; i < argc; ++i) {
        std::u16string arg = d::fromUtf8(argv[i]);
        if (i > 0) commandLine += u' ';
        commandLine += i == 0 ? d::quoteProgramName(arg) : d::quoteArgument(arg);
    }
    d::LinuxDesktop desktop(commandLine, d::DesktopState(d::DesktopState::defaultFolder()));
    updater::Context ctx(desktop);
    return updater::run(ctx);
}
