// MarvolenWidgetHelper: started by the desktop client with the pipe's
// handle as its one argument.
#include <string>
#include <vector>

#include "helper/serve_loop/serve_loop.h"
#include "native_host/host/entry.h"
#include "sandbox/engine/engine.h"
#include "sandbox/engine/korva_context.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    // Widgets run on the widget engine with Korva script contexts.
    helper::wire::set_engine_factory(
        sandbox::engine::make_engine_factory(sandbox::engine::korva_context_factory()));
    Platform::WidgetHelper::Run(arguments);
}
