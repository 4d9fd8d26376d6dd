/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */
// The fixture sandbox bundle of the engine's tests: the least of the
// client's bundle that drives every path of the engine. It keeps the host
// functions in its closure (the engine deletes their global names after
// this script), collects the widget's inline scripts from the boot's HTML
// and hands them out one at a time, and gives the scripts a small document:
// elements with an id, whose text can be set. Changes leave as one
// operation batch at the end of each pass.
(function (host, hostBinary) {
  'use strict';
  var nextId = 2;
  var byId = {};
  var batch = [];
  var scripts = [];
  var scriptNumber = 0;
  var handlers = {};

  function element(tag, id) {
    var node = { nodeId: nextId++, tag: tag, children: [] };
    batch.push({ op: 'el', id: node.nodeId, tag: tag, attrs: [['id', id]] });
    batch.push({ op: 'ins', id: node.nodeId, parent: 1 });
    Object.defineProperty(node, 'textContent', {
      set: function (text) {
        node.children.forEach(function (child) { batch.push({ op: 'rm', id: child }); });
        var textId = nextId++;
        node.children = [textId];
        batch.push({ op: 'text', id: textId, data: String(text) });
        batch.push({ op: 'ins', id: textId, parent: node.nodeId });
      }
    });
    return node;
  }

  function readDocument(html) {
    var tags = /<([a-zA-Z][a-zA-Z0-9-]*)[^>]*\sid=["']?([^"'\s>]+)/g;
    var found;
    while ((found = tags.exec(html)) !== null) byId[found[2]] = element(found[1].toLowerCase(), found[2]);
    var inline = /<script([^>]*)>([\s\S]*?)<\/script>/g;
    while ((found = inline.exec(html)) !== null) {
      var src = /\ssrc=["']([^"']*)["']/.exec(found[1]);
      var descriptor = { id: ++scriptNumber };
      if (src) descriptor.src = src[1];
      else descriptor.code = found[2];
      if (/\stype=["']module["']/.test(found[1])) descriptor.type = 'module';
      scripts.push(descriptor);
    }
  }

  function flush() {
    if (batch.length === 0) return;
    var out = JSON.stringify(batch);
    batch = [];
    host('ops', out);
  }

  globalThis.document = {
    getElementById: function (id) { return byId[id] || null; }
  };
  globalThis.MarvolenWidget = {
    on: function (kind, handler) { handlers[kind] = handler; }
  };

  globalThis.__mwDispatch = function (kind, payload) {
    switch (kind) {
      case 'boot':
        readDocument(JSON.parse(payload).html);
        return '';
      case 'loaded':
        return '';
      case 'endTick':
        flush();
        return '';
      case 'nextScript':
        return scripts.length ? JSON.stringify(scripts.shift()) : '';
      case 'scriptDone':
        return '';
      default:
        if (handlers[kind]) handlers[kind](payload);
        return '';
    }
  };
})(__host, __hostBinary);
