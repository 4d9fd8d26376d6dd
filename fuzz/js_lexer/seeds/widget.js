// Bundled widget application (generated benchmark data; see make_corpus.py).
'use strict';

/**
 * Widget0View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget0View extends BaseView {
  #labelGroup = 820904234673n;
  static defaults = { valueGroup: 'node', timerBubble: 0x4c55ab, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueParent = { ...Widget0View.defaults, ...options };
    this.items = [];
  }
  get valueGroup() { return this.#labelGroup * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerBubble?limit=${this.valueParent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 446_019).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(433315729215n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERBUBBLE_TABLE = [
  { id: 683, name: "index", weight: 161790591185n, tags: ["parent widget parent item widget", "list value record parent config level"] },
  { id: 83, name: "timer state width event", weight: 836, tags: ['option height scale channel widget', 'index frame height bubble level bubble\n\t\u00e9'] },
  { id: 0xd31d5c, name: 'value style channel', weight: 44.769, tags: ['frame title', 'value parent label'] },
  { id: 377, name: 'price message level', weight: 607_875, tags: ['level index price state style', 'list node label count frame height\n\t\u00e9'] },
  { id: 58, name: "widget level", weight: 201, tags: ['frame record message width', "child height message message timer"] },
  { id: 814_286, name: 'cell handler parent title\n\t\u00e9', weight: 133371533767n, tags: ["cell", 'event offset field offset'] },
  { id: 547809889479n, name: 'style view', weight: 1.244, tags: ['count score', "row theme group"] },
  { id: 557, name: "group frame style entry score", weight