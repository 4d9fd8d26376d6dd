#!/usr/bin/env python3
"""Writes data/widget_app.js, the benchmark's script: a large, deterministic
stand-in for a bundled widget application (modules of classes, closures,
templates, regular expressions, JSON-like tables, comments and minified
stretches). Run from this folder: python3 make_corpus.py"""
import random

rng = random.Random(20261221)
WORDS = ("item row cell label value count total price title name list index node child parent view state "
         "event handler option config theme color width height offset scale frame timer cache entry key "
         "message user channel bubble widget layout style score level record field group").split()


def ident():
    a, b = rng.choice(WORDS), rng.choice(WORDS)
    return a + b[0].upper() + b[1:]


def string_literal():
    s = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 6)))
    if rng.random() < 0.1:
        s += "\\n\\t\\u00e9"
    q = rng.choice("'\"")
    return q + s + q


def number():
    r = rng.random()
    if r < 0.4:
        return str(rng.randint(0, 1000))
    if r < 0.6:
        return "%.3f" % (rng.random() * 100)
    if r < 0.7:
        return hex(rng.randint(0, 0xFFFFFF))
    if r < 0.8:
        return "1e%d" % rng.randint(-5, 9)
    if r < 0.9:
        return "%d_%03d" % (rng.randint(1, 999), rng.randint(0, 999))
    return "%dn" % rng.randint(0, 10**12)


def module(n):
    cls = "Widget%dView" % n
    a, b, c, d = ident(), ident(), ident(), ident()
    out = []
    out.append("/**\n * %s renders one part of the chat widget.\n * @param {Object} options the view options\n */" % cls)
    out.append("export class %s extends BaseView {" % cls)
    out.append("  #%s = %s;\n  static defaults = { %s: %s, %s: %s, enabled: true };" % (a, number(), b, string_literal(), c, number()))
    out.append("  constructor(root, options = {}) {\n    super(root);\n    this.%s = { ...%s.defaults, ...options };\n    this.items = [];\n  }" % (d, cls))
    out.append("  get %s() { return this.#%s * 2 + (this.items?.length ?? 0); }" % (b, a))
    out.append("  async load(url) {\n    // Fetch and cache the records for this view.\n    const response = await fetch(`${url}/api/%s?limit=${this.%s.limit || 25}`);\n    if (!response.ok) throw new Error(\"load failed: \" + response.status);\n    const data = await response.json();\n    for (const [key, value] of Object.entries(data)) {\n      if (/^[a-z][\\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });\n    }\n    return this.items;\n  }" % (c, d))
    out.append("  render() {\n    const rows = this.items.filter((x) => x.value > %s).map((x, i) => `<li class=\"row ${i %% 2 ? 'odd' : 'even'}\">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);\n    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;\n    /* layout pass */\n    this.root.style.width = Math.max(%s, this.root.clientWidth >>> 0) + 'px';\n  }" % (number(), number()))
    out.append("  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }")
    out.append("}\n")
    out.append("const %s_TABLE = [" % c.upper())
    for _ in range(rng.randint(4, 12)):
        out.append("  { id: %s, name: %s, weight: %s, tags: [%s, %s] }," % (number(), string_literal(), number(), string_literal(), string_literal()))
    out.append("];\n")
    out.append("function %s(%s, %s) {\n  'use strict';\n  let total = 0;\n  switch (typeof %s) {\n    case 'number': total += %s | 0; break;\n    case 'string': total += %s.length; break;\n    default: total = -1;\n  }\n  return total > 0 ? total : %s !== undefined && %s != null ? 1 : 0;\n}\n" % (a, b, c, b, b, b, c, c))
    out.append("export const %s = (state, action) => {\n  if (action.type === %s) return { ...state, %s: state.%s + 1 };\n  if (action.type === %s) return { ...state, %s: !state.%s };\n  return state;\n};\n" % (d, string_literal(), a, a, string_literal(), b, b))
    if n % 3 == 0:
        # A minified stretch, as bundlers leave them.
        out.append("var %s=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},%s=function(e){return e&&e.__esModule?e:{default:e}};" % (ident(), ident()))
        out.append("!function(e){\"use strict\";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=%d)}([]);" % n)
    if n % 5 == 0:
        out.append("const i18n%d = { fr: 'Caf\u00e9 cr\u00e8me', ja: '\u3053\u3093\u306b\u3061\u306f', emoji: '\U0001F600', \u00e9t\u00e9: %s };" % (n, number()))
    out.append("// end of module %d\n" % n)
    return "\n".join(out)


def main():
    parts = ["// Bundled widget application (generated benchmark data; see make_corpus.py).\n'use strict';\n"]
    n = 0
    size = 0
    while size < 640 * 1024:
        m = module(n)
        parts.append(m)
        size += len(m.encode("utf-8"))
        n += 1
    with open("data/widget_app.js", "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main()
