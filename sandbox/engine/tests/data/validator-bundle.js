/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */
// The project's own fixture validator: it keeps a count of the nodes the
// widget created, passes the operations it knows and reports the others
// as violations (at most 1024 one by one, then one summary), and lets
// through queries of the known kinds.
(function (g) {
  var diag = g.__diag;
  var MAX_REPORTED = 1024;
  // The shadow document's own operation kinds, and the older names.
  var KNOWN_OPS = { create: 1, text: 1, attr: 1, append: 1, remove: 1, style: 1,
                    el: 1, comment: 1, ins: 1, rm: 1, rattr: 1, data: 1, css: 1, prop: 1, call: 1, canvas: 1 };
  var KNOWN_QUERIES = { rect: 1, measure: 1, media: 1 };
  var nodes = 0;
  var loaded = false;
  var theme = '';
  var policy = 'strict';
  function parse(text) {
    try { return JSON.parse(text); } catch (e) { return undefined; }
  }
  g.__mwValidator = {
    create: function (text) { nodes = 0; loaded = false; policy = 'strict'; theme = String(text); },
    processOps: function (text) {
      var batch = parse(text);
      if (!Array.isArray(batch)) { diag('violation', 'a batch that is not an array'); return '[]'; }
      var kept = [];
      var refused = 0;
      for (var i = 0; i < batch.length; i++) {
        var op = batch[i];
        if (op && typeof op === 'object' && op.op === 'limit') {
          diag('limit', op.detail === undefined ? '' : String(op.detail));
          continue;
        }
        if (op && typeof op === 'object' && KNOWN_OPS[op.op] === 1) {
          if (op.op === 'create' || op.op === 'el') nodes++;
          if ((op.op === 'remove' || op.op === 'rm') && nodes > 0) nodes--;
          kept.push(op);
          continue;
        }
        refused++;
        if (refused <= MAX_REPORTED)
          diag('violation', 'operation ' + i + ' refused: ' + (op && op.op !== undefined ? String(op.op) : 'no op'));
      }
      if (refused > MAX_REPORTED)
        diag('violation', (refused - MAX_REPORTED) + ' more operations refused in this batch');
      return JSON.stringify(kept);
    },
    validateQuery: function (text) {
      var q = parse(text);
      if (!q || typeof q !== 'object' || KNOWN_QUERIES[q.kind] !== 1) return '{"error":"unknown query"}';
      return JSON.stringify(q);
    },
    validateListen: function (text) {
      var types = parse(text);
      if (!Array.isArray(types)) return '[]';
      return JSON.stringify(types.filter(function (t) { return typeof t === 'string' && /^[a-z]{1,32}$/.test(t); }));
    },
    validatePreventDefault: function (text) {
      var keys = parse(text);
      return Array.isArray(keys) ? JSON.stringify(keys.filter(function (k) { return typeof k === 'string'; })) : '[]';
    },
    validateAnim: function (text) {
      var anims = parse(text);
      return Array.isArray(anims) ? JSON.stringify(anims.slice(0, 64)) : '[]';
    },
    rewriteMediaQuery: function (q) { return String(q).replace(/prefers-color-scheme:\s*\w+/, 'prefers-color-scheme: ' + (theme === 'dark' ? 'dark' : 'light')); },
    setTheme: function (t) { theme = String(t); return ''; },
    setPolicy: function (p) { policy = String(p); return policy; },
    nodeCount: function () { return nodes; },
    markLoaded: function () { loaded = true; }
  };
})(globalThis);
