/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */
// The fixture sandbox bundle of the engine's tests: the least of the
// client's bundle that drives every path of the engine. It keeps the host
// functions in its closure (the engine deletes their global names after
// this script), collects the widget's inline scripts from the boot's HTML
// and hands them out one at a time, and gives the scripts a small document:
// elements with an id and new ones, whose text, value and inline styles
// can be set and whose methods are called in the renderer, style elements,
// timers, queries and the script interface's calls; `document.__ops` passes
// operations of the script's own (ids from 1000 up) as they are. Changes
// leave as one operation batch at the end of each pass.
(function (host, hostBinary) {
  'use strict';
  var nextId = 2;
  var byId = {};
  var batch = [];
  var scripts = [];
  var scriptNumber = 0;
  var handlers = {};

  function element(tag, id, style, href) {
    var node = { nodeId: nextId++, tag: tag, children: [] };
    var attrs = id === null ? [] : [['id', id]];
    if (style !== null) attrs.push(['style', style]);
    if (href !== null) attrs.push(['href', href]);
    batch.push({ op: 'el', id: node.nodeId, tag: tag, attrs: attrs });
    batch.push({ op: 'ins', id: node.nodeId, parent: 1 });
    Object.defineProperty(node, 'textContent', {
      set: function (text) {
        node.children.forEach(function (child) { batch.push({ op: 'rm', id: child }); });
        var textId = nextId++;
        node.children = [textId];
        batch.push({ op: 'text', id: textId, data: '' + text });
        batch.push({ op: 'ins', id: textId, parent: node.nodeId });
      }
    });
    Object.defineProperty(node, 'value', {
      set: function (value) { batch.push({ op: 'prop', id: node.nodeId, name: 'value', value: '' + value }); }
    });
    node.setStyle = function (name, value) {
      batch.push({ op: 'style', id: node.nodeId, name: name, value: '' + value });
    };
    // Element methods leave as calls for the renderer.
    ['focus', 'blur', 'observeResize'].forEach(function (method) {
      node[method] = function () { batch.push({ op: 'call', id: node.nodeId, method: method, args: [] }); };
    });
    return node;
  }

  // The value of attribute `name` in a start tag's text, or null.
  function attribute(tagText, name) {
    var at = tagText.indexOf(' ' + name + '=');
    if (at < 0) return null;
    var start = at + name.length + 2;
    var quote = tagText.charAt(start);
    if (quote === '"' || quote === "'") {
      var end = tagText.indexOf(quote, start + 1);
      return tagText.substring(start + 1, end < 0 ? tagText.length : end);
    }
    var stop = start;
    while (stop < tagText.length && ' \t\n\r>'.indexOf(tagText.charAt(stop)) < 0) stop++;
    return tagText.substring(start, stop);
  }

  // Walks the start tags: elements with an id join the document (with
  // their style and href attributes), scripts are queued with their code
  // or their source.
  function readDocument(html) {
    // The document's body is node 1, the parent of every element.
    batch.push({ op: 'el', id: 1, adopt: 'body' });
    var at = 0;
    while ((at = html.indexOf('<', at)) >= 0) {
      var close = html.indexOf('>', at);
      if (close < 0) break;
      var tagText = html.substring(at + 1, close);
      at = close + 1;
      var nameEnd = 0;
      while (nameEnd < tagText.length && ' \t\n\r/'.indexOf(tagText.charAt(nameEnd)) < 0) nameEnd++;
      var tag = tagText.substring(0, nameEnd).toLowerCase();
      var first = tag.charAt(0);
      if (!(first >= 'a' && first <= 'z')) continue;
      if (tag === 'script') {
        var end = html.indexOf('</script>', at);
        if (end < 0) end = html.length;
        var descriptor = { id: ++scriptNumber };
        var src = attribute(tagText, 'src');
        if (src !== null) descriptor.src = src;
        else descriptor.code = html.substring(at, end);
        if (attribute(tagText, 'type') === 'module') descriptor.type = 'module';
        scripts.push(descriptor);
        at = end + 9;
        continue;
      }
      if (tag === 'style') {
        var styleEnd = html.indexOf('</style>', at);
        if (styleEnd < 0) styleEnd = html.length;
        var sheet = nextId++;
        batch.push({ op: 'el', id: sheet, tag: 'style' });
        batch.push({ op: 'ins', id: sheet, parent: 1 });
        batch.push({ op: 'css', id: sheet, text: html.substring(at, styleEnd) });
        at = styleEnd + 8;
        continue;
      }
      var id = attribute(tagText, 'id');
      if (id !== null) byId[id] = element(tag, id, attribute(tagText, 'style'), attribute(tagText, 'href'));
    }
  }

  function flush() {
    if (batch.length === 0) return;
    var out = JSON.stringify(batch);
    batch = [];
    host('ops', out);
  }

  globalThis.document = {
    getElementById: function (id) { return byId[id] || null; },
    __ops: function (ops) { Array.prototype.push.apply(batch, ops); },
    // A new element, put at the end of the body.
    createElement: function (tag) { return element(('' + tag).toLowerCase(), null, null, null); }
  };
  // Timers: the engine keeps them and dispatches 'timer' with the id.
  var timers = {};
  var nextTimer = 1;
  globalThis.setTimeout = function (callback, delay) {
    var id = nextTimer++;
    timers[id] = callback;
    host('timer', JSON.stringify([id, +delay || 0]));
    return id;
  };
  globalThis.clearTimeout = function (id) {
    if (!timers[id]) return;
    delete timers[id];
    host('clearTimer', '' + id);
  };

  globalThis.MarvolenWidget = {
    on: function (kind, handler) { handlers[kind] = handler; },
    // A question to the client, answered while the script waits.
    query: function (text) { return host('query', text); },
    // The binary part of the last answer (a canvas's pixels), once.
    binary: function () { return hostBinary(); },
    // A call of the script interface: the method's name and its arguments
    // (their answers come back as 'bridge' messages).
    call: function (method) {
      host('bridge', JSON.stringify([method, Array.prototype.slice.call(arguments, 1)]));
    }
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
      case 'timer':
        var callback = timers[payload];
        delete timers[payload];
        if (callback) callback();
        return '';
      default:
        if (handlers[kind]) handlers[kind](payload);
        return '';
    }
  };
})(__host, __hostBinary);
