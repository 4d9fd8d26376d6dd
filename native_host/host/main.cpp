// MarvolenWidgetHelper: started by the desktop client with the pipe's
// handle as its one argument.
#include <string>
#include <vector>

#include "helper/serve_loop/serve_loop.h"
#include "native_host/host/entry.h"
#include "platform/system/heap.h"
#include "sandbox/engine/engine.h"
#include "sandbox/engine/korva_context.h"
#include "widget/renderer/renderer.h"

int main(int argc, char** argv) {
    // A stopped widget's memory goes back to the system, not into the
    // threads' heaps.
    platform::heap_keep_lean();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    // Widgets run on the widget engine with Korva script contexts.
    helper::wire::set_engine_factory(
        sandbox::engine::make_engine_factory(sandbox::engine::korva_context_factory()));
    // A hosting stream's widgets: their validators run in Korva contexts too,
    // and their documents are shown by the native renderer.
    helper::wire::set_validator_contexts(sandbox::engine::korva_context_factory());
    helper::wire::set_renderer_builder(renderer::make_builder(nullptr));
    // The client may trace the renderers: their taps keep time on the
    // platform's steady clock.
    helper::wire::set_tap_observer(helper::wire::steady_tap_observer);
    Platform::WidgetHelper::Run(arguments);
}
