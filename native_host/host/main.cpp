// MarvolenWidgetHelper: started by the desktop client with the pipe's
// handle as its one argument.
#include <string>
#include <vector>

#include "native_host/host/entry.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    Platform::WidgetHelper::Run(arguments);
}
