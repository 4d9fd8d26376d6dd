#pragma once
// The demonstration widget, shown by the demo and drawn by widget-picture.

namespace demo {

// The demonstration widget: a page whose script writes a greeting and
// answers a tap by writing how many taps it has seen, after a promise job.
inline constexpr const char* kWidgetPage =
    "<p id=\"greeting\"></p><p id=\"taps\"></p>"
    "<script>"
    "document.getElementById('greeting').textContent = 'Hello from a widget';"
    "var taps = 0;"
    "MarvolenWidget.on('event', async function () {"
    " taps += 1; await 0;"
    " document.getElementById('taps').textContent = taps + (taps === 1 ? ' tap' : ' taps'); });"
    "</script>";

}  // namespace demo
