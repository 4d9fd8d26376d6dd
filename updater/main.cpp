// The Updater program: applies a downloaded update and restarts the client.
#include "platform/desktop/system_desktop.h"
#include "updater/context.h"
#include "updater/startup.h"

int main(int argc, char** argv) {
    std::unique_ptr<platform::desktop::Desktop> desktop =
        platform::desktop::systemDesktop(argc, argv);
    updater::Context ctx(*desktop);
    return updater::run(ctx);
}
