/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */
// The picture stage's sandbox bundle: it builds the whole document of the
// boot's HTML as operation batches (every element with all its attributes,
// nested as the tags nest, text, SVG elements in their namespace) and runs
// the page's inline scripts with no document interface. Enough for pages
// that are drawn, not scripted.
(function (host, hostBinary) {
  'use strict';
  var nextId = 2;
  var batch = [];
  var scripts = [];
  var scriptNumber = 0;
  var VOID = { area: 1, base: 1, br: 1, col: 1, embed: 1, hr: 1, img: 1, input: 1, link: 1,
               meta: 1, source: 1, track: 1, wbr: 1 };
  var SKIPPED = { head: 1, meta: 1 };
  var RAW = { style: 1, textarea: 1 };
  var htmlId = 0;

  function decode(text) {
    return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos|nbsp);/g, function (m, name) {
      if (name.charAt(0) === '#') {
        var code = name.charAt(1) === 'x' ? parseInt(name.substring(2), 16) : parseInt(name.substring(1), 10);
        return String.fromCodePoint(code);
      }
      return { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' }[name];
    });
  }

  // The attributes of a start tag's text after its name.
  function attributes(text) {
    var attrs = [];
    var re = /([^\s=\/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?/g;
    var m;
    while ((m = re.exec(text)) !== null) {
      var value = m[2] !== undefined ? m[2] : m[3] !== undefined ? m[3] : m[4] !== undefined ? m[4] : '';
      attrs.push([m[1].toLowerCase(), decode(value)]);
    }
    return attrs;
  }

  function text(parent, data) {
    if (data === '') return;
    var id = nextId++;
    batch.push({ op: 'text', id: id, data: data });
    batch.push({ op: 'ins', id: id, parent: parent });
  }

  function readDocument(html) {
    batch.push({ op: 'el', id: 1, adopt: 'body' });
    var stack = [{ id: 1, tag: 'body', svg: false }];
    var at = 0;
    while (at < html.length) {
      var lt = html.indexOf('<', at);
      var top = stack[stack.length - 1];
      if (lt < 0) lt = html.length;
      if (lt > at) text(top.id, decode(html.substring(at, lt)));
      if (lt >= html.length) break;
      if (html.startsWith('<!--', lt)) {
        var endComment = html.indexOf('-->', lt);
        at = endComment < 0 ? html.length : endComment + 3;
        continue;
      }
      var close = html.indexOf('>', lt);
      if (close < 0) break;
      var tagText = html.substring(lt + 1, close);
      at = close + 1;
      if (tagText.charAt(0) === '!' || tagText.charAt(0) === '?') continue;
      if (tagText.charAt(0) === '/') {
        var name = tagText.substring(1).trim().toLowerCase();
        for (var i = stack.length - 1; i > 0; i--) {
          if (stack[i].tag.toLowerCase() === name) { stack.length = i; break; }
        }
        continue;
      }
      var selfClosing = tagText.charAt(tagText.length - 1) === '/';
      if (selfClosing) tagText = tagText.substring(0, tagText.length - 1);
      var nameEnd = 0;
      while (nameEnd < tagText.length && ' \t\n\r'.indexOf(tagText.charAt(nameEnd)) < 0) nameEnd++;
      var tag = tagText.substring(0, nameEnd);
      var lower = tag.toLowerCase();
      if (lower === 'script') {
        var end = html.indexOf('</script>', at);
        if (end < 0) end = html.length;
        scripts.push({ id: ++scriptNumber, code: html.substring(at, end) });
        at = end + 9;
        continue;
      }
      if (lower === 'html' || lower === 'body') {
        // The root and the body keep their attributes (a page's class on
        // either is what its rules select by).
        var root = lower === 'body' ? 1 : htmlId;
        if (root === 0) {
          root = htmlId = nextId++;
          batch.push({ op: 'el', id: root, adopt: 'html' });
        }
        attributes(tagText.substring(nameEnd)).forEach(function (a) {
          batch.push({ op: 'attr', id: root, name: a[0], value: a[1] });
        });
        continue;
      }
      if (lower === 'title') {
        var titleEnd = html.indexOf('</title', at);
        var titleClose = titleEnd < 0 ? -1 : html.indexOf('>', titleEnd);
        at = titleClose < 0 ? html.length : titleClose + 1;
        continue;
      }
      if (SKIPPED[lower] === 1) continue;
      var svg = top.svg || lower === 'svg';
      var id = nextId++;
      var op = { op: 'el', id: id, tag: svg ? tag : lower, attrs: attributes(tagText.substring(nameEnd)) };
      if (svg) op.ns = 'svg';
      batch.push(op);
      batch.push({ op: 'ins', id: id, parent: top.id });
      if (RAW[lower] === 1 && !svg) {
        var rawEnd = html.indexOf('</' + lower, at);
        if (rawEnd < 0) rawEnd = html.length;
        if (lower === 'style') batch.push({ op: 'css', id: id, text: html.substring(at, rawEnd) });
        else text(id, decode(html.substring(at, rawEnd)));
        var after = html.indexOf('>', rawEnd);
        at = after < 0 ? html.length : after + 1;
        continue;
      }
      if (!selfClosing && !(VOID[lower] === 1 && !svg)) stack.push({ id: id, tag: svg ? tag : lower, svg: svg });
    }
  }

  globalThis.__mwDispatch = function (kind, payload) {
    switch (kind) {
      case 'boot':
        readDocument(JSON.parse(payload).html);
        return '';
      case 'endTick':
        if (batch.length > 0) {
          host('ops', JSON.stringify(batch));
          batch = [];
        }
        return '';
      case 'nextScript':
        return scripts.length ? JSON.stringify(scripts.shift()) : '';
      default:
        return '';
    }
  };
})(__host, __hostBinary);
