#pragma once
// The demonstration widget, shown by the demo and drawn by widget-picture:
// a card with a heading and a pulsing dot (a CSS animation), a paragraph, a
// list, a text field and a button with a :hover style. Its script builds the
// card and answers a click on the button by counting the votes in the
// paragraph below it.
#include <cstdint>
#include <string>

#include "tools/record_raster/hosted_session.h"

namespace demo {

inline constexpr uint32_t kWidgetWidth = 360;
inline constexpr uint32_t kWidgetHeight = 300;

inline constexpr const char* kWidgetPage = R"html(<style>
html { background: #e9edf3; }
body { margin: 12px; font: 15px/1.35 sans-serif; color: #1f2633; }
.card { background: #ffffff; border-radius: 10px; padding: 14px 16px;
        box-shadow: 0 2px 6px rgba(20, 30, 50, 0.18); }
h1 { font-size: 20px; margin: 0 0 6px 0; }
.dot { display: inline-block; width: 10px; height: 10px; margin-left: 8px;
       border-radius: 5px; background: #e0543c; animation: pulse 0.8s ease-in-out infinite alternate; }
@keyframes pulse { from { opacity: 0.25; transform: scale(0.6); } to { opacity: 1; transform: scale(1.3); } }
p { margin: 0 0 8px 0; }
ul { margin: 0 0 10px 0; padding-left: 22px; }
li { margin: 2px 0; }
input { font: 15px sans-serif; width: 170px; padding: 5px 8px; border: 1px solid #a9b2c0;
        border-radius: 5px; margin-right: 8px; }
button { font: bold 15px sans-serif; color: #ffffff; background: #2f6fde; border: 0;
         border-radius: 6px; padding: 6px 16px; cursor: pointer; }
button:hover { background: #174bb0; }
.votes { margin: 10px 0 0 0; color: #4a5568; }
</style>
<script>
var next = 1000;
// An element under `parent` with its attributes and, when given, its text.
function el(tag, parent, attrs, text) {
  var id = next++;
  var ops = [{ op: 'el', id: id, tag: tag, attrs: attrs || [] }, { op: 'ins', id: id, parent: parent }];
  if (text) {
    var t = next++;
    ops.push({ op: 'text', id: t, data: text }, { op: 'ins', id: t, parent: id });
  }
  document.__ops(ops);
  return id;
}
var card = el('div', 1, [['class', 'card']]);
var heading = el('h1', card, [], 'Team lunch');
el('span', heading, [['class', 'dot']]);
el('p', card, [], 'Where shall we eat on Friday?');
var list = el('ul', card, []);
['Noodle bar on the corner', 'Pizzeria Bella', 'The falafel place'].forEach(function (name) {
  el('li', list, [], name);
});
var field = el('input', card, [['type', 'text'], ['placeholder', 'Your name']]);
var button = el('button', card, [], 'Vote');
var votes = el('p', card, [['class', 'votes']], 'No votes yet');
var votesText = votes + 1;
var count = 0;
MarvolenWidget.on('event', function (payload) {
  var e = JSON.parse(payload);
  if (e.ev) e = e.ev;
  if (e.type !== 'click' || e.targetId !== button) return;
  count += 1;
  var t = next++;
  document.__ops([{ op: 'rm', id: votesText },
                  { op: 'text', id: t, data: count + (count === 1 ? ' vote' : ' votes') + ' so far' },
                  { op: 'ins', id: t, parent: votes }]);
  votesText = t;
});
</script>)html";

// The demonstration widget served by `helper_program` with the fixture
// bundles of the folder `bundles`; the bundles are empty when they cannot
// be read.
inline record_raster::SessionStart widget_start(const std::string& helper_program,
                                                const std::string& bundles) {
    record_raster::SessionStart start;
    start.helper_program = helper_program;
    start.sandbox_bundle = record_raster::read_whole_file(bundles + "/sandbox-bundle.js");
    start.validator_bundle = record_raster::read_whole_file(bundles + "/validator-bundle.js");
    start.html = kWidgetPage;
    start.width = kWidgetWidth;
    start.height = kWidgetHeight;
    return start;
}

}  // namespace demo
