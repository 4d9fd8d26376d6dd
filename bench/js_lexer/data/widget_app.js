// Bundled widget application (generated benchmark data; see make_corpus.py).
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
  { id: 557, name: "group frame style entry score", weight: 979, tags: ['user label field user node', 'theme config'] },
  { id: 79.944, name: 'record layout entry', weight: 263, tags: ['state widget option config list', 'key index price config cache\n\t\u00e9'] },
  { id: 65.037, name: "offset parent record key", weight: 386_621, tags: ['offset key option layout cell index', 'entry label theme'] },
  { id: 1e7, name: 'value title theme handler widget', weight: 46.943, tags: ["row field index list state", 'option level theme theme\n\t\u00e9'] },
  { id: 1e-5, name: 'score scale channel event key offset', weight: 652, tags: ["config", "item layout"] },
];

function labelGroup(valueGroup, timerBubble) {
  'use strict';
  let total = 0;
  switch (typeof valueGroup) {
    case 'number': total += valueGroup | 0; break;
    case 'string': total += valueGroup.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerBubble !== undefined && timerBubble != null ? 1 : 0;
}

export const valueParent = (state, action) => {
  if (action.type === "widget label score view node") return { ...state, labelGroup: state.labelGroup + 1 };
  if (action.type === 'group handler user handler row') return { ...state, valueGroup: !state.valueGroup };
  return state;
};

var groupConfig=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},groupPrice=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=0)}([]);
const i18n0 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 1.718 };
// end of module 0

/**
 * Widget1View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget1View extends BaseView {
  #fieldCount = 752;
  static defaults = { configMessage: 'channel layout widget width style field\n\t\u00e9', levelMessage: 822_876, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countRecord = { ...Widget1View.defaults, ...options };
    this.items = [];
  }
  get configMessage() { return this.#fieldCount * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/levelMessage?limit=${this.countRecord.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 849).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(93.355, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LEVELMESSAGE_TABLE = [
  { id: 1e5, name: 'cache title', weight: 889, tags: ['node message total', 'index cell\n\t\u00e9'] },
  { id: 54.474, name: "label key view", weight: 13.126, tags: ['parent cache row theme bubble layout', 'config name title title item node'] },
  { id: 37, name: 'message scale list handler layout channel\n\t\u00e9', weight: 5.069, tags: ['user label color config count score\n\t\u00e9', "view"] },
  { id: 54.055, name: 'handler child timer user record value', weight: 1e0, tags: ['message layout handler', 'item'] },
  { id: 0x628409, name: 'title score color name value', weight: 55.907, tags: ['item message config value', 'row layout cache index message'] },
  { id: 1e-3, name: "child total event title", weight: 86533628896n, tags: ['node', 'index'] },
  { id: 248_536, name: "width message", weight: 125, tags: ['child key field widget', "option user layout cache\n\t\u00e9"] },
  { id: 44, name: 'field cell name', weight: 84_522, tags: ["value entry\n\t\u00e9", 'offset\n\t\u00e9'] },
  { id: 20_149, name: 'item field', weight: 315149821302n, tags: ['node option channel', "item color title row"] },
  { id: 225, name: "label channel", weight: 0x4df9aa, tags: ["price", 'group scale value group height parent'] },
  { id: 0x14818b, name: 'layout width title color user\n\t\u00e9', weight: 34.051, tags: ["child theme user count\n\t\u00e9", 'item'] },
  { id: 1e5, name: "group view row field state", weight: 568, tags: ['index title cache', 'frame label theme'] },
];

function fieldCount(configMessage, levelMessage) {
  'use strict';
  let total = 0;
  switch (typeof configMessage) {
    case 'number': total += configMessage | 0; break;
    case 'string': total += configMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : levelMessage !== undefined && levelMessage != null ? 1 : 0;
}

export const countRecord = (state, action) => {
  if (action.type === "level layout\n\t\u00e9") return { ...state, fieldCount: state.fieldCount + 1 };
  if (action.type === "theme channel price offset entry child") return { ...state, configMessage: !state.configMessage };
  return state;
};

// end of module 1

/**
 * Widget2View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget2View extends BaseView {
  #labelScore = 0x95aaf9;
  static defaults = { channelState: 'config handler theme name frame state', itemStyle: 19.882, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueTitle = { ...Widget2View.defaults, ...options };
    this.items = [];
  }
  get channelState() { return this.#labelScore * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/itemStyle?limit=${this.valueTitle.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 46.347).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(89.355, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ITEMSTYLE_TABLE = [
  { id: 826_495, name: "option config total list", weight: 0xe9c510, tags: ['name value item', "option state"] },
  { id: 901, name: "widget timer cell record item", weight: 883, tags: ['handler', 'child scale parent'] },
  { id: 885, name: 'widget', weight: 881, tags: ['list child event', 'theme group user index state key'] },
  { id: 737, name: 'message channel event entry price', weight: 0x5f95aa, tags: ["record option view", 'layout group config'] },
  { id: 193376060461n, name: "style message width scale cell width\n\t\u00e9", weight: 743, tags: ["field color title", "handler"] },
  { id: 20.164, name: "style option entry price state field", weight: 959, tags: ["event timer view record price width", 'view name'] },
  { id: 0x9ca2d0, name: "channel cell child event bubble title", weight: 32, tags: ["channel", "score entry parent score offset record"] },
  { id: 0x2b606e, name: "event index user width theme total", weight: 178, tags: ['label name channel', "index record config group"] },
  { id: 519, name: "offset layout field list height event", weight: 1e8, tags: ['bubble', 'cache handler user event key'] },
  { id: 570, name: "style handler index title", weight: 728, tags: ['view frame style widget', 'key'] },
  { id: 222, name: "count title", weight: 1e1, tags: ["scale price", 'cell layout item'] },
];

function labelScore(channelState, itemStyle) {
  'use strict';
  let total = 0;
  switch (typeof channelState) {
    case 'number': total += channelState | 0; break;
    case 'string': total += channelState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : itemStyle !== undefined && itemStyle != null ? 1 : 0;
}

export const valueTitle = (state, action) => {
  if (action.type === "parent node") return { ...state, labelScore: state.labelScore + 1 };
  if (action.type === "height height parent view scale scale") return { ...state, channelState: !state.channelState };
  return state;
};

// end of module 2

/**
 * Widget3View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget3View extends BaseView {
  #indexBubble = 205_418;
  static defaults = { channelScore: 'child score widget\n\t\u00e9', handlerHeight: 965573758910n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countHandler = { ...Widget3View.defaults, ...options };
    this.items = [];
  }
  get channelScore() { return this.#indexBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/handlerHeight?limit=${this.countHandler.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0xc74054).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(107, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HANDLERHEIGHT_TABLE = [
  { id: 48, name: "message", weight: 825, tags: ['theme field view event child cell', "cache scale theme level message timer"] },
  { id: 104, name: "score theme widget widget width level", weight: 41.435, tags: ["timer record timer", 'parent widget'] },
  { id: 0xedb23e, name: "field frame scale\n\t\u00e9", weight: 531, tags: ['bubble color channel score level', 'row child title score widget'] },
  { id: 0x5dc6bd, name: 'list item parent scale', weight: 930, tags: ["widget node key message index", 'scale label color widget'] },
  { id: 524_215, name: "item item", weight: 110_984, tags: ['state', "message theme node offset cache entry"] },
  { id: 484_966, name: 'message', weight: 23, tags: ['price', "color offset timer style state"] },
  { id: 937475746243n, name: 'group option cell score item', weight: 299, tags: ["level\n\t\u00e9", "view handler user height"] },
  { id: 87.308, name: "child title value total", weight: 0x207a3b, tags: ["offset", "event"] },
  { id: 405905739330n, name: "event\n\t\u00e9", weight: 929, tags: ['bubble', 'theme name channel theme channel'] },
  { id: 134, name: 'option value index', weight: 454, tags: ['index width channel timer', "record"] },
];

function indexBubble(channelScore, handlerHeight) {
  'use strict';
  let total = 0;
  switch (typeof channelScore) {
    case 'number': total += channelScore | 0; break;
    case 'string': total += channelScore.length; break;
    default: total = -1;
  }
  return total > 0 ? total : handlerHeight !== undefined && handlerHeight != null ? 1 : 0;
}

export const countHandler = (state, action) => {
  if (action.type === 'price key index score layout') return { ...state, indexBubble: state.indexBubble + 1 };
  if (action.type === 'value bubble') return { ...state, channelScore: !state.channelScore };
  return state;
};

var titleUser=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},listLabel=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=3)}([]);
// end of module 3

/**
 * Widget4View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget4View extends BaseView {
  #groupEvent = 418827399178n;
  static defaults = { priceTitle: 'count', themeEntry: 777, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.layoutScore = { ...Widget4View.defaults, ...options };
    this.items = [];
  }
  get priceTitle() { return this.#groupEvent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeEntry?limit=${this.layoutScore.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 740).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xc37e7d, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMEENTRY_TABLE = [
  { id: 207, name: 'name child offset index key', weight: 888, tags: ["color message child", 'theme count\n\t\u00e9'] },
  { id: 54.000, name: "handler title style color", weight: 1e-2, tags: ['message channel level frame list title', "channel cell label theme title"] },
  { id: 0xbb5a17, name: "index cache", weight: 1e5, tags: ["timer", 'node event event item record name'] },
  { id: 454607072258n, name: 'view width scale', weight: 234779788259n, tags: ['color', "child event user user"] },
  { id: 699, name: 'bubble widget color price', weight: 217, tags: ["message", "handler handler label cache theme"] },
  { id: 176, name: 'frame', weight: 524, tags: ["timer view price node\n\t\u00e9", 'count option index list'] },
];

function groupEvent(priceTitle, themeEntry) {
  'use strict';
  let total = 0;
  switch (typeof priceTitle) {
    case 'number': total += priceTitle | 0; break;
    case 'string': total += priceTitle.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeEntry !== undefined && themeEntry != null ? 1 : 0;
}

export const layoutScore = (state, action) => {
  if (action.type === "cache height group record event") return { ...state, groupEvent: state.groupEvent + 1 };
  if (action.type === "height") return { ...state, priceTitle: !state.priceTitle };
  return state;
};

// end of module 4

/**
 * Widget5View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget5View extends BaseView {
  #layoutWidget = 654;
  static defaults = { labelOption: 'timer config config label row bubble', nodeColor: 116, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueView = { ...Widget5View.defaults, ...options };
    this.items = [];
  }
  get labelOption() { return this.#layoutWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/nodeColor?limit=${this.valueView.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 872).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(84175683463n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const NODECOLOR_TABLE = [
  { id: 716222457190n, name: "offset item", weight: 237, tags: ['scale timer', "height total message cell view"] },
  { id: 679089242334n, name: 'parent\n\t\u00e9', weight: 1e-2, tags: ['timer list offset cache count widget', "cache offset offset entry list parent"] },
  { id: 0xc90bec, name: "cell price field message item", weight: 70, tags: ['height item label', "event cache width node user"] },
  { id: 897_433, name: 'widget name index height', weight: 698_372, tags: ['theme index key offset entry index', "widget"] },
  { id: 92.470, name: 'scale', weight: 937, tags: ['score index row timer label', 'field config key color'] },
  { id: 56.397, name: "parent event node", weight: 64.411, tags: ['value bubble index level state frame\n\t\u00e9', 'view value name user'] },
  { id: 923, name: 'width entry', weight: 536, tags: ["message timer node option cell label", 'total parent index level'] },
  { id: 897674438742n, name: "user view", weight: 302150786006n, tags: ["parent handler option child user cell", "cell bubble widget"] },
  { id: 356_424, name: "score item item total frame option", weight: 235, tags: ["event", 'parent item style'] },
  { id: 820512480503n, name: "color price layout channel frame", weight: 747110632983n, tags: ['bubble offset row field', 'name handler event frame price'] },
];

function layoutWidget(labelOption, nodeColor) {
  'use strict';
  let total = 0;
  switch (typeof labelOption) {
    case 'number': total += labelOption | 0; break;
    case 'string': total += labelOption.length; break;
    default: total = -1;
  }
  return total > 0 ? total : nodeColor !== undefined && nodeColor != null ? 1 : 0;
}

export const valueView = (state, action) => {
  if (action.type === 'channel record height count widget') return { ...state, layoutWidget: state.layoutWidget + 1 };
  if (action.type === "frame") return { ...state, labelOption: !state.labelOption };
  return state;
};

const i18n5 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 322 };
// end of module 5

/**
 * Widget6View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget6View extends BaseView {
  #valuePrice = 55.868;
  static defaults = { timerScale: "parent title", viewWidget: 0xcb0999, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.stateMessage = { ...Widget6View.defaults, ...options };
    this.items = [];
  }
  get timerScale() { return this.#valuePrice * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/viewWidget?limit=${this.stateMessage.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 547).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xc9b094, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VIEWWIDGET_TABLE = [
  { id: 662, name: 'style theme layout option widget view', weight: 160, tags: ["name theme score event", "style"] },
  { id: 655, name: 'color child option offset', weight: 560, tags: ['level message bubble name layout', "option config"] },
  { id: 82_062, name: 'timer', weight: 203_554, tags: ['list label count config style scale', "scale level"] },
  { id: 37.429, name: "frame index", weight: 1e0, tags: ["parent option cell", "item entry level value"] },
  { id: 111382874224n, name: 'key layout', weight: 834, tags: ["entry node cell label", 'color index cell'] },
  { id: 599, name: "list label price parent handler config", weight: 992, tags: ['view view layout record channel', "option timer"] },
  { id: 811255074624n, name: 'key index', weight: 0x579656, tags: ['entry title event item', "field key"] },
];

function valuePrice(timerScale, viewWidget) {
  'use strict';
  let total = 0;
  switch (typeof timerScale) {
    case 'number': total += timerScale | 0; break;
    case 'string': total += timerScale.length; break;
    default: total = -1;
  }
  return total > 0 ? total : viewWidget !== undefined && viewWidget != null ? 1 : 0;
}

export const stateMessage = (state, action) => {
  if (action.type === 'offset\n\t\u00e9') return { ...state, valuePrice: state.valuePrice + 1 };
  if (action.type === "score record record item frame") return { ...state, timerScale: !state.timerScale };
  return state;
};

var timerRow=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},colorTheme=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=6)}([]);
// end of module 6

/**
 * Widget7View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget7View extends BaseView {
  #nodeView = 33.808;
  static defaults = { parentChannel: 'parent height level event entry title', cacheHeight: 550, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.parentConfig = { ...Widget7View.defaults, ...options };
    this.items = [];
  }
  get parentChannel() { return this.#nodeView * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/cacheHeight?limit=${this.parentConfig.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0xd27a34).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x88f416, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CACHEHEIGHT_TABLE = [
  { id: 1e9, name: 'group list width child', weight: 1e-2, tags: ["scale bubble index style count", 'message parent score score theme score'] },
  { id: 1e-3, name: 'channel view scale channel cell title\n\t\u00e9', weight: 95.298, tags: ["key group level layout", 'frame row frame'] },
  { id: 5_271, name: "channel", weight: 989, tags: ['color height list label handler', 'user item config value widget'] },
  { id: 434, name: 'layout title', weight: 547_593, tags: ['key child price item', "style list frame layout record"] },
  { id: 1e1, name: "theme item option group handler list", weight: 626733148733n, tags: ["item option", 'offset total config'] },
  { id: 554256267228n, name: 'child record list view price', weight: 467, tags: ['offset title label group value score', "value timer value event"] },
  { id: 66.951, name: "label level title state item", weight: 0x6beca3, tags: ['scale message price\n\t\u00e9', "value"] },
  { id: 556, name: 'state width', weight: 860, tags: ['bubble width name timer', 'entry price field'] },
  { id: 0x808355, name: "list key handler scale cache", weight: 854_979, tags: ["cache channel count record option", "index\n\t\u00e9"] },
  { id: 1e1, name: 'entry widget', weight: 925, tags: ["price cell bubble", "channel theme index event index value"] },
  { id: 740, name: "scale style layout index timer name", weight: 670, tags: ['event key', 'timer user color'] },
  { id: 38.974, name: 'view style timer timer name price', weight: 1e6, tags: ['message', "user"] },
];

function nodeView(parentChannel, cacheHeight) {
  'use strict';
  let total = 0;
  switch (typeof parentChannel) {
    case 'number': total += parentChannel | 0; break;
    case 'string': total += parentChannel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : cacheHeight !== undefined && cacheHeight != null ? 1 : 0;
}

export const parentConfig = (state, action) => {
  if (action.type === "row style view record row height") return { ...state, nodeView: state.nodeView + 1 };
  if (action.type === "layout state width style channel") return { ...state, parentChannel: !state.parentChannel };
  return state;
};

// end of module 7

/**
 * Widget8View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget8View extends BaseView {
  #valueLabel = 329;
  static defaults = { countEvent: 'score total', priceTotal: 760, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewCell = { ...Widget8View.defaults, ...options };
    this.items = [];
  }
  get countEvent() { return this.#valueLabel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/priceTotal?limit=${this.viewCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 268).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(767, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PRICETOTAL_TABLE = [
  { id: 713785035601n, name: 'cache channel', weight: 791, tags: ["color entry entry title field frame", "index cache widget row key color"] },
  { id: 264, name: "value node", weight: 96.346, tags: ["scale width child title entry entry", 'user item'] },
  { id: 716, name: "index", weight: 219561663669n, tags: ["value channel event name color\n\t\u00e9", 'width key node'] },
  { id: 0x53f660, name: "config total message view", weight: 248702310052n, tags: ["theme config frame record", 'item entry cache'] },
  { id: 86_575, name: "child config child item color level", weight: 314982817517n, tags: ['event record field timer row cache', 'score level'] },
  { id: 771, name: "view", weight: 767_393, tags: ['message color cell timer', "option cell value record timer"] },
  { id: 94.853, name: "field view node timer label widget", weight: 76.443, tags: ['user row node width title color', 'scale height bubble parent offset'] },
  { id: 1e2, name: 'state width event total', weight: 990, tags: ['cache record config', 'scale width item entry price'] },
  { id: 708, name: "cell height key key scale title", weight: 33.792, tags: ["state item", 'value width state node'] },
];

function valueLabel(countEvent, priceTotal) {
  'use strict';
  let total = 0;
  switch (typeof countEvent) {
    case 'number': total += countEvent | 0; break;
    case 'string': total += countEvent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : priceTotal !== undefined && priceTotal != null ? 1 : 0;
}

export const viewCell = (state, action) => {
  if (action.type === 'option parent') return { ...state, valueLabel: state.valueLabel + 1 };
  if (action.type === "frame node group widget level") return { ...state, countEvent: !state.countEvent };
  return state;
};

// end of module 8

/**
 * Widget9View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget9View extends BaseView {
  #frameItem = 53.119;
  static defaults = { timerTheme: 'label field entry level row', levelConfig: 128, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.scoreOption = { ...Widget9View.defaults, ...options };
    this.items = [];
  }
  get timerTheme() { return this.#frameItem * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/levelConfig?limit=${this.scoreOption.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e3).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(245, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LEVELCONFIG_TABLE = [
  { id: 586, name: "option layout view", weight: 289_981, tags: ['offset child', "price"] },
  { id: 458934901880n, name: 'handler', weight: 771339508225n, tags: ["count", 'cache'] },
  { id: 634, name: "theme list item", weight: 926, tags: ['height option user count', 'style value record state color total'] },
  { id: 88.962, name: "bubble option child", weight: 125, tags: ['count\n\t\u00e9', 'parent'] },
  { id: 85.829, name: "config value", weight: 548796826383n, tags: ['theme\n\t\u00e9', 'event\n\t\u00e9'] },
  { id: 575, name: "option bubble child", weight: 54.551, tags: ['field color value field color level\n\t\u00e9', "state style item"] },
  { id: 323, name: "offset theme child score style", weight: 39.518, tags: ["group frame", "bubble"] },
  { id: 786732362651n, name: 'level offset name', weight: 34.819, tags: ["handler state message child", "theme name"] },
  { id: 92_376, name: 'field', weight: 787069541536n, tags: ["height handler style handler", 'group list list count'] },
  { id: 33.072, name: "config name", weight: 1e2, tags: ["handler row theme score node level", "title cache total event cell"] },
  { id: 4.818, name: 'label count layout scale child', weight: 657, tags: ['field count scale handler user', 'item'] },
  { id: 898, name: 'height scale item child score', weight: 1e-3, tags: ['parent event layout cell item', "list event view theme timer"] },
];

function frameItem(timerTheme, levelConfig) {
  'use strict';
  let total = 0;
  switch (typeof timerTheme) {
    case 'number': total += timerTheme | 0; break;
    case 'string': total += timerTheme.length; break;
    default: total = -1;
  }
  return total > 0 ? total : levelConfig !== undefined && levelConfig != null ? 1 : 0;
}

export const scoreOption = (state, action) => {
  if (action.type === "bubble bubble") return { ...state, frameItem: state.frameItem + 1 };
  if (action.type === 'widget frame label price') return { ...state, timerTheme: !state.timerTheme };
  return state;
};

var themeRecord=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},valueRow=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=9)}([]);
// end of module 9

/**
 * Widget10View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget10View extends BaseView {
  #entryLabel = 11.703;
  static defaults = { scoreEvent: "bubble field message cell widget", bubbleCount: 1e3, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewHeight = { ...Widget10View.defaults, ...options };
    this.items = [];
  }
  get scoreEvent() { return this.#entryLabel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/bubbleCount?limit=${this.viewHeight.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 204).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(88, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const BUBBLECOUNT_TABLE = [
  { id: 546, name: "handler level label message color scale", weight: 830_268, tags: ["node", "scale"] },
  { id: 508, name: 'value config timer title', weight: 849, tags: ["channel scale offset cache", "key node entry index width"] },
  { id: 294, name: "style score node item event field", weight: 0x3ae1a, tags: ['level widget cache total channel cell', "offset"] },
  { id: 930_497, name: "child timer timer", weight: 797, tags: ["label", 'total theme message timer option entry\n\t\u00e9'] },
  { id: 793, name: "config key timer frame view channel", weight: 975_041, tags: ['value config layout node', 'frame list field total price'] },
  { id: 715, name: 'index index price score score', weight: 937, tags: ['list', 'row value title view option'] },
  { id: 1e-2, name: 'message bubble color row child name', weight: 97.787, tags: ["config name", "user group"] },
];

function entryLabel(scoreEvent, bubbleCount) {
  'use strict';
  let total = 0;
  switch (typeof scoreEvent) {
    case 'number': total += scoreEvent | 0; break;
    case 'string': total += scoreEvent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : bubbleCount !== undefined && bubbleCount != null ? 1 : 0;
}

export const viewHeight = (state, action) => {
  if (action.type === 'field index offset user') return { ...state, entryLabel: state.entryLabel + 1 };
  if (action.type === 'child theme style layout style item') return { ...state, scoreEvent: !state.scoreEvent };
  return state;
};

const i18n10 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 559 };
// end of module 10

/**
 * Widget11View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget11View extends BaseView {
  #heightName = 176;
  static defaults = { themeBubble: 'count title entry record cache entry', parentNode: 689_314, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.indexBubble = { ...Widget11View.defaults, ...options };
    this.items = [];
  }
  get themeBubble() { return this.#heightName * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/parentNode?limit=${this.indexBubble.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e6).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(39.717, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PARENTNODE_TABLE = [
  { id: 71_767, name: "field", weight: 851, tags: ['total channel scale offset layout theme\n\t\u00e9', "scale option title field\n\t\u00e9"] },
  { id: 0xafe113, name: "state bubble score parent total", weight: 877_782, tags: ["bubble value parent theme bubble width", 'entry event bubble key name'] },
  { id: 17_427, name: 'value style\n\t\u00e9', weight: 960925103601n, tags: ['user layout entry', "field row cache parent width scale\n\t\u00e9"] },
  { id: 1e4, name: 'frame count theme view', weight: 842, tags: ['config record theme', 'total index total entry user'] },
  { id: 16.420, name: "score view", weight: 608, tags: ["row key", 'record name message user'] },
];

function heightName(themeBubble, parentNode) {
  'use strict';
  let total = 0;
  switch (typeof themeBubble) {
    case 'number': total += themeBubble | 0; break;
    case 'string': total += themeBubble.length; break;
    default: total = -1;
  }
  return total > 0 ? total : parentNode !== undefined && parentNode != null ? 1 : 0;
}

export const indexBubble = (state, action) => {
  if (action.type === "score\n\t\u00e9") return { ...state, heightName: state.heightName + 1 };
  if (action.type === 'count timer layout key label') return { ...state, themeBubble: !state.themeBubble };
  return state;
};

// end of module 11

/**
 * Widget12View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget12View extends BaseView {
  #handlerBubble = 585_679;
  static defaults = { frameMessage: 'color child item', offsetScale: 723, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.cacheEvent = { ...Widget12View.defaults, ...options };
    this.items = [];
  }
  get frameMessage() { return this.#handlerBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/offsetScale?limit=${this.cacheEvent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 846_292).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(718_165, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OFFSETSCALE_TABLE = [
  { id: 1e-3, name: 'price record', weight: 11, tags: ['parent entry user count channel', 'config'] },
  { id: 15.292, name: 'bubble frame list config', weight: 267_329, tags: ['height', 'field'] },
  { id: 0x51704b, name: 'label level child row label\n\t\u00e9', weight: 957, tags: ["channel list", "timer timer event widget event"] },
  { id: 422, name: "entry style state child", weight: 617, tags: ["cell row option cache layout", 'key event state key bubble'] },
  { id: 995, name: "bubble style group total theme", weight: 23.575, tags: ["child value offset group price row", 'record'] },
  { id: 147456617832n, name: 'score', weight: 929, tags: ['row style channel', "field node count"] },
  { id: 268_495, name: "event price theme", weight: 6.885, tags: ["value frame cache value", "scale"] },
  { id: 4.575, name: "group event child group score", weight: 147, tags: ['score view item', "event state score value state"] },
  { id: 137, name: 'node score total', weight: 124, tags: ["layout event parent title", 'offset'] },
  { id: 805, name: 'state row', weight: 588, tags: ['cache timer count\n\t\u00e9', "entry node color scale event"] },
  { id: 247063253729n, name: 'theme frame', weight: 803_615, tags: ['value row user price count', 'group index offset score layout'] },
  { id: 330461495492n, name: 'user total cell layout width timer', weight: 259734201769n, tags: ["widget event label timer", 'record field style'] },
];

function handlerBubble(frameMessage, offsetScale) {
  'use strict';
  let total = 0;
  switch (typeof frameMessage) {
    case 'number': total += frameMessage | 0; break;
    case 'string': total += frameMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : offsetScale !== undefined && offsetScale != null ? 1 : 0;
}

export const cacheEvent = (state, action) => {
  if (action.type === 'state item') return { ...state, handlerBubble: state.handlerBubble + 1 };
  if (action.type === "title state index list") return { ...state, frameMessage: !state.frameMessage };
  return state;
};

var handlerStyle=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},offsetChild=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=12)}([]);
// end of module 12

/**
 * Widget13View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget13View extends BaseView {
  #stateStyle = 846;
  static defaults = { colorParent: "entry theme width row height", nodeLabel: 0xae31b, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.fieldTimer = { ...Widget13View.defaults, ...options };
    this.items = [];
  }
  get colorParent() { return this.#stateStyle * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/nodeLabel?limit=${this.fieldTimer.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-2).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(71.643, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const NODELABEL_TABLE = [
  { id: 0x7227fa, name: 'label style user offset', weight: 0x8e1311, tags: ["state option handler index", 'list key\n\t\u00e9'] },
  { id: 0x4bd5a1, name: 'title price theme', weight: 50.965, tags: ["user channel timer", 'title channel scale style color offset'] },
  { id: 436, name: 'view', weight: 90.468, tags: ['total label widget record', "count node total"] },
  { id: 0x2dfbbb, name: 'handler group widget', weight: 0xeba244, tags: ['state count count', "cell config event key field frame"] },
  { id: 884, name: 'channel total', weight: 0xf3c03f, tags: ["record event price", "message offset state cell message"] },
  { id: 577, name: 'field\n\t\u00e9', weight: 171465506098n, tags: ["widget color", "state style event record channel color"] },
  { id: 63.971, name: "cache config", weight: 0xfc118b, tags: ["scale title", "entry entry row item timer"] },
];

function stateStyle(colorParent, nodeLabel) {
  'use strict';
  let total = 0;
  switch (typeof colorParent) {
    case 'number': total += colorParent | 0; break;
    case 'string': total += colorParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : nodeLabel !== undefined && nodeLabel != null ? 1 : 0;
}

export const fieldTimer = (state, action) => {
  if (action.type === 'message color event field price key\n\t\u00e9') return { ...state, stateStyle: state.stateStyle + 1 };
  if (action.type === "price bubble widget level state") return { ...state, colorParent: !state.colorParent };
  return state;
};

// end of module 13

/**
 * Widget14View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget14View extends BaseView {
  #entryEvent = 1e9;
  static defaults = { keyScore: 'score label bubble', recordKey: 477, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventWidget = { ...Widget14View.defaults, ...options };
    this.items = [];
  }
  get keyScore() { return this.#entryEvent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/recordKey?limit=${this.eventWidget.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 85.674).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(58.033, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const RECORDKEY_TABLE = [
  { id: 538, name: "row widget score", weight: 880231379585n, tags: ["message widget color layout timer color", 'height height user bubble record entry'] },
  { id: 551_399, name: 'item layout\n\t\u00e9', weight: 36.795, tags: ['height config', "theme\n\t\u00e9"] },
  { id: 1e7, name: "index timer scale user handler", weight: 366129808769n, tags: ['style title\n\t\u00e9', "handler"] },
  { id: 85.769, name: 'theme level widget level count\n\t\u00e9', weight: 985_304, tags: ["list level handler cell handler", 'option group'] },
  { id: 38.802, name: 'entry price item theme', weight: 76, tags: ['field', 'cache state'] },
  { id: 850, name: 'width theme record theme level user\n\t\u00e9', weight: 98.375, tags: ['index theme offset config group', 'name handler field group user'] },
  { id: 58.590, name: "level value", weight: 311, tags: ['field record child state', "handler cell theme parent row"] },
  { id: 741, name: "layout", weight: 797, tags: ['width row height width color timer', 'list level node value view bubble'] },
  { id: 32.255, name: "name", weight: 808, tags: ["price label key row", "index entry layout price option state"] },
  { id: 24.528, name: "list color entry title cell child", weight: 842_760, tags: ['config row', 'layout index config timer event'] },
];

function entryEvent(keyScore, recordKey) {
  'use strict';
  let total = 0;
  switch (typeof keyScore) {
    case 'number': total += keyScore | 0; break;
    case 'string': total += keyScore.length; break;
    default: total = -1;
  }
  return total > 0 ? total : recordKey !== undefined && recordKey != null ? 1 : 0;
}

export const eventWidget = (state, action) => {
  if (action.type === "state title theme cache frame") return { ...state, entryEvent: state.entryEvent + 1 };
  if (action.type === 'name\n\t\u00e9') return { ...state, keyScore: !state.keyScore };
  return state;
};

// end of module 14

/**
 * Widget15View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget15View extends BaseView {
  #totalMessage = 1e8;
  static defaults = { childWidget: "price", itemScore: 73.145, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueColor = { ...Widget15View.defaults, ...options };
    this.items = [];
  }
  get childWidget() { return this.#totalMessage * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/itemScore?limit=${this.valueColor.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 998).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e2, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ITEMSCORE_TABLE = [
  { id: 0x852ad5, name: 'count list row', weight: 1e-4, tags: ['bubble style score view', "index parent item cache cell"] },
  { id: 1e-3, name: "message", weight: 0xbbab, tags: ['width entry', "record cell name index parent"] },
  { id: 7.574, name: 'height key config', weight: 1e4, tags: ['record timer', "record"] },
  { id: 1e0, name: "config entry title name frame", weight: 368155772871n, tags: ["scale total child style", 'total'] },
  { id: 476_008, name: 'offset field cell\n\t\u00e9', weight: 46.524, tags: ['height name node', 'list view message group'] },
  { id: 68.555, name: 'group index color node total', weight: 82.362, tags: ['parent cell event record cache\n\t\u00e9', "count child handler user state timer"] },
  { id: 96.077, name: 'width frame group name', weight: 798171085013n, tags: ["style", "value"] },
];

function totalMessage(childWidget, itemScore) {
  'use strict';
  let total = 0;
  switch (typeof childWidget) {
    case 'number': total += childWidget | 0; break;
    case 'string': total += childWidget.length; break;
    default: total = -1;
  }
  return total > 0 ? total : itemScore !== undefined && itemScore != null ? 1 : 0;
}

export const valueColor = (state, action) => {
  if (action.type === 'widget') return { ...state, totalMessage: state.totalMessage + 1 };
  if (action.type === 'config cell title parent cache') return { ...state, childWidget: !state.childWidget };
  return state;
};

var rowTheme=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},childTheme=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=15)}([]);
const i18n15 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 753 };
// end of module 15

/**
 * Widget16View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget16View extends BaseView {
  #stateHandler = 118;
  static defaults = { layoutUser: 'parent layout title index style level', viewCell: 10, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.channelUser = { ...Widget16View.defaults, ...options };
    this.items = [];
  }
  get layoutUser() { return this.#stateHandler * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/viewCell?limit=${this.channelUser.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 988).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(44.115, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VIEWCELL_TABLE = [
  { id: 646_320, name: "cache style key theme state label", weight: 1e8, tags: ['bubble total widget option', "list label value state"] },
  { id: 35, name: 'config', weight: 380, tags: ["label", "value row record child widget theme"] },
  { id: 728, name: 'channel', weight: 1e0, tags: ['cell entry widget', 'level message'] },
  { id: 183, name: "index level", weight: 6.019, tags: ['style theme\n\t\u00e9', 'widget width message handler index entry'] },
  { id: 85.095, name: "count", weight: 1e2, tags: ['scale score widget', "node widget bubble bubble child"] },
  { id: 524, name: 'event key field', weight: 423937249468n, tags: ['title group title record total\n\t\u00e9', 'node cache timer state'] },
  { id: 948, name: "option child label total list", weight: 53.146, tags: ['total', 'color cache offset'] },
  { id: 54220592513n, name: "item node total", weight: 979255206574n, tags: ['config timer label user scale channel', "offset config node handler"] },
  { id: 92.978, name: 'config label', weight: 87.174, tags: ["total title scale label user", "level child"] },
  { id: 118, name: "field", weight: 45.450, tags: ['index title level color title style', 'title frame'] },
  { id: 909, name: "style level channel count", weight: 489, tags: ['layout count state price price theme\n\t\u00e9', 'offset name config\n\t\u00e9'] },
  { id: 891, name: 'width group title offset color', weight: 984, tags: ['event option parent widget timer parent\n\t\u00e9', 'state record count'] },
];

function stateHandler(layoutUser, viewCell) {
  'use strict';
  let total = 0;
  switch (typeof layoutUser) {
    case 'number': total += layoutUser | 0; break;
    case 'string': total += layoutUser.length; break;
    default: total = -1;
  }
  return total > 0 ? total : viewCell !== undefined && viewCell != null ? 1 : 0;
}

export const channelUser = (state, action) => {
  if (action.type === "group total level node state") return { ...state, stateHandler: state.stateHandler + 1 };
  if (action.type === "index theme field bubble offset scale") return { ...state, layoutUser: !state.layoutUser };
  return state;
};

// end of module 16

/**
 * Widget17View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget17View extends BaseView {
  #rowEvent = 1e2;
  static defaults = { widthRecord: "item level name frame", cacheNode: 29.497, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.scaleKey = { ...Widget17View.defaults, ...options };
    this.items = [];
  }
  get widthRecord() { return this.#rowEvent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/cacheNode?limit=${this.scaleKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 880).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(9469720849n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CACHENODE_TABLE = [
  { id: 1e1, name: "user level", weight: 17.653, tags: ['channel node title', "entry user\n\t\u00e9"] },
  { id: 634_648, name: "cache cell style handler title", weight: 852, tags: ['height label\n\t\u00e9', "state"] },
  { id: 25.668, name: 'color height timer option bubble child', weight: 0x8fca47, tags: ["event state title record bubble layout", 'group name'] },
  { id: 466, name: 'index', weight: 27.532, tags: ['frame frame', 'handler width view item'] },
  { id: 595, name: "item cache cell entry cell", weight: 398, tags: ["scale\n\t\u00e9", 'handler key key style group config'] },
  { id: 71.473, name: 'level child level value channel total', weight: 495, tags: ["price", 'name item bubble channel width'] },
];

function rowEvent(widthRecord, cacheNode) {
  'use strict';
  let total = 0;
  switch (typeof widthRecord) {
    case 'number': total += widthRecord | 0; break;
    case 'string': total += widthRecord.length; break;
    default: total = -1;
  }
  return total > 0 ? total : cacheNode !== undefined && cacheNode != null ? 1 : 0;
}

export const scaleKey = (state, action) => {
  if (action.type === 'entry count field') return { ...state, rowEvent: state.rowEvent + 1 };
  if (action.type === "value price handler widget") return { ...state, widthRecord: !state.widthRecord };
  return state;
};

// end of module 17

/**
 * Widget18View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget18View extends BaseView {
  #fieldBubble = 0xbccf40;
  static defaults = { messageLabel: "price scale", widthHandler: 433, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.colorLayout = { ...Widget18View.defaults, ...options };
    this.items = [];
  }
  get messageLabel() { return this.#fieldBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthHandler?limit=${this.colorLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 778).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(59.469, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHHANDLER_TABLE = [
  { id: 0x709803, name: 'scale name index', weight: 626, tags: ["index offset price widget cell state", "total height theme view bubble config"] },
  { id: 159, name: 'bubble timer cache total timer color', weight: 352386613120n, tags: ["total title", 'handler child entry channel'] },
  { id: 275, name: "list theme handler timer name channel", weight: 0xe40dc1, tags: ['channel view config', 'message user timer view state offset'] },
  { id: 19, name: 'message field total', weight: 1e6, tags: ['item view offset total parent', 'total layout index state count price'] },
  { id: 1e1, name: 'config value theme price', weight: 0x5e0c25, tags: ["height", "record handler layout field"] },
  { id: 288, name: 'value layout price', weight: 5.747, tags: ['widget total title widget key style', "widget node"] },
  { id: 872, name: 'style view event\n\t\u00e9', weight: 78.258, tags: ['state state record height value label', 'score channel color'] },
  { id: 610_618, name: "style score view price", weight: 0x469466, tags: ["level value", 'handler level'] },
  { id: 370, name: 'count message', weight: 0x194068, tags: ["value channel widget child", "cell parent"] },
  { id: 24.351, name: 'scale price level parent', weight: 12.493, tags: ['style timer count key\n\t\u00e9', 'title view total cell index'] },
  { id: 18.258, name: "handler state count", weight: 12.323, tags: ['option value theme layout title\n\t\u00e9', "layout"] },
];

function fieldBubble(messageLabel, widthHandler) {
  'use strict';
  let total = 0;
  switch (typeof messageLabel) {
    case 'number': total += messageLabel | 0; break;
    case 'string': total += messageLabel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthHandler !== undefined && widthHandler != null ? 1 : 0;
}

export const colorLayout = (state, action) => {
  if (action.type === 'option index theme label\n\t\u00e9') return { ...state, fieldBubble: state.fieldBubble + 1 };
  if (action.type === "width count cache list") return { ...state, messageLabel: !state.messageLabel };
  return state;
};

var keyLevel=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},entryEntry=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=18)}([]);
// end of module 18

/**
 * Widget19View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget19View extends BaseView {
  #stateTotal = 389;
  static defaults = { bubbleCount: 'layout bubble', colorRow: 166, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueUser = { ...Widget19View.defaults, ...options };
    this.items = [];
  }
  get bubbleCount() { return this.#stateTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/colorRow?limit=${this.valueUser.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 105).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(10.844, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COLORROW_TABLE = [
  { id: 12.430, name: 'parent', weight: 781, tags: ['view width state widget', "list"] },
  { id: 28, name: 'index item scale timer bubble width', weight: 41.390, tags: ["field message option user", 'bubble index\n\t\u00e9'] },
  { id: 162, name: "name score", weight: 847, tags: ['user row style price', "height cell color"] },
  { id: 58.197, name: "level level item count", weight: 661, tags: ["total name name user theme handler", "message state entry total\n\t\u00e9"] },
  { id: 79_441, name: "price key config", weight: 389600340980n, tags: ['row config config color option label', "title entry row style entry"] },
];

function stateTotal(bubbleCount, colorRow) {
  'use strict';
  let total = 0;
  switch (typeof bubbleCount) {
    case 'number': total += bubbleCount | 0; break;
    case 'string': total += bubbleCount.length; break;
    default: total = -1;
  }
  return total > 0 ? total : colorRow !== undefined && colorRow != null ? 1 : 0;
}

export const valueUser = (state, action) => {
  if (action.type === "score frame handler key") return { ...state, stateTotal: state.stateTotal + 1 };
  if (action.type === "price scale timer") return { ...state, bubbleCount: !state.bubbleCount };
  return state;
};

// end of module 19

/**
 * Widget20View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget20View extends BaseView {
  #listParent = 986;
  static defaults = { scoreChannel: "total timer item style scale score", themeConfig: 110, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nodeEntry = { ...Widget20View.defaults, ...options };
    this.items = [];
  }
  get scoreChannel() { return this.#listParent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeConfig?limit=${this.nodeEntry.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 939).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(30.378, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMECONFIG_TABLE = [
  { id: 455507552424n, name: "handler scale item entry", weight: 1e0, tags: ['state entry entry timer', "channel total row cell bubble"] },
  { id: 1e6, name: 'timer', weight: 237577494658n, tags: ['message layout style name list', "color"] },
  { id: 23.431, name: "offset value option", weight: 88.474, tags: ["timer key", "value entry key cell height"] },
  { id: 453_911, name: 'count cell child name', weight: 83.466, tags: ["field color", 'offset'] },
  { id: 90, name: "price config", weight: 119, tags: ["height layout event", 'widget count level value user'] },
  { id: 29_965, name: 'view user item', weight: 1e5, tags: ['title', "theme price\n\t\u00e9"] },
  { id: 6.518, name: 'style row\n\t\u00e9', weight: 104, tags: ["title", 'list field key level'] },
  { id: 410_774, name: 'price config bubble score', weight: 568, tags: ["theme value name cache field\n\t\u00e9", 'scale price title item'] },
  { id: 704, name: "channel theme total channel title view", weight: 50.931, tags: ['state group price timer', "config style"] },
  { id: 281, name: 'state', weight: 1e-5, tags: ['height layout user node level', 'config message item'] },
  { id: 21_681, name: 'channel layout state score record\n\t\u00e9', weight: 1.423, tags: ["value widget", "entry cell price"] },
];

function listParent(scoreChannel, themeConfig) {
  'use strict';
  let total = 0;
  switch (typeof scoreChannel) {
    case 'number': total += scoreChannel | 0; break;
    case 'string': total += scoreChannel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeConfig !== undefined && themeConfig != null ? 1 : 0;
}

export const nodeEntry = (state, action) => {
  if (action.type === 'handler parent') return { ...state, listParent: state.listParent + 1 };
  if (action.type === 'widget theme message height entry name') return { ...state, scoreChannel: !state.scoreChannel };
  return state;
};

const i18n20 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 760650665084n };
// end of module 20

/**
 * Widget21View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget21View extends BaseView {
  #eventOffset = 690;
  static defaults = { widthCount: 'count price', childWidth: 447_088, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.childChild = { ...Widget21View.defaults, ...options };
    this.items = [];
  }
  get widthCount() { return this.#eventOffset * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/childWidth?limit=${this.childChild.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 249).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(47.540, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHILDWIDTH_TABLE = [
  { id: 382, name: 'bubble price bubble title message node', weight: 1e-3, tags: ['bubble', 'value'] },
  { id: 281413574220n, name: 'option', weight: 499239572743n, tags: ["width index", "config user name widget group"] },
  { id: 760, name: "width row scale value cell cell", weight: 556, tags: ['height count color scale user', 'state cache row cache node entry'] },
  { id: 6.718, name: 'child channel color item', weight: 54559321795n, tags: ['view widget', 'parent width offset list'] },
];

function eventOffset(widthCount, childWidth) {
  'use strict';
  let total = 0;
  switch (typeof widthCount) {
    case 'number': total += widthCount | 0; break;
    case 'string': total += widthCount.length; break;
    default: total = -1;
  }
  return total > 0 ? total : childWidth !== undefined && childWidth != null ? 1 : 0;
}

export const childChild = (state, action) => {
  if (action.type === 'count height color') return { ...state, eventOffset: state.eventOffset + 1 };
  if (action.type === "layout item cache widget state scale") return { ...state, widthCount: !state.widthCount };
  return state;
};

var indexRecord=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},widgetList=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=21)}([]);
// end of module 21

/**
 * Widget22View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget22View extends BaseView {
  #priceWidget = 0xaeb148;
  static defaults = { themeView: 'level key total', viewWidth: 548_998, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.messageTimer = { ...Widget22View.defaults, ...options };
    this.items = [];
  }
  get themeView() { return this.#priceWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/viewWidth?limit=${this.messageTimer.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0.767).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(235, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VIEWWIDTH_TABLE = [
  { id: 86.184, name: 'config width widget option', weight: 697, tags: ["width key cell", "price item bubble timer title score"] },
  { id: 19.800, name: "level height style bubble view", weight: 1e-5, tags: ["list parent entry entry", 'index count'] },
  { id: 914605039772n, name: "record count theme", weight: 0x56e249, tags: ["name color option", 'theme channel label price theme score'] },
  { id: 519_133, name: 'height layout width total bubble', weight: 37.259, tags: ['entry record name key height child', "count width"] },
  { id: 150, name: 'style level label title\n\t\u00e9', weight: 0x1a39f6, tags: ["offset style", "frame"] },
  { id: 1e1, name: "offset\n\t\u00e9", weight: 603, tags: ["group", "name frame width"] },
  { id: 266, name: "cache child", weight: 140, tags: ['layout list\n\t\u00e9', "message bubble child total"] },
  { id: 939195615439n, name: "view label", weight: 16.782, tags: ['entry scale field item\n\t\u00e9', 'name view'] },
];

function priceWidget(themeView, viewWidth) {
  'use strict';
  let total = 0;
  switch (typeof themeView) {
    case 'number': total += themeView | 0; break;
    case 'string': total += themeView.length; break;
    default: total = -1;
  }
  return total > 0 ? total : viewWidth !== undefined && viewWidth != null ? 1 : 0;
}

export const messageTimer = (state, action) => {
  if (action.type === 'widget view title') return { ...state, priceWidget: state.priceWidget + 1 };
  if (action.type === "color cell view event key widget") return { ...state, themeView: !state.themeView };
  return state;
};

// end of module 22

/**
 * Widget23View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget23View extends BaseView {
  #recordOption = 91.563;
  static defaults = { stylePrice: 'total label', eventField: 1e-3, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widgetWidth = { ...Widget23View.defaults, ...options };
    this.items = [];
  }
  get stylePrice() { return this.#recordOption * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/eventField?limit=${this.widgetWidth.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 7).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(873, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const EVENTFIELD_TABLE = [
  { id: 146, name: "color level total", weight: 87.061, tags: ['channel widget frame widget', 'price node list'] },
  { id: 439, name: 'parent bubble user message', weight: 1e-2, tags: ["theme score entry item", 'list message style'] },
  { id: 956, name: "score timer view layout event", weight: 769, tags: ["name bubble key level timer child", 'field level'] },
  { id: 421, name: "scale theme layout field cell price", weight: 0xefcd7b, tags: ['index user group\n\t\u00e9', "frame color child\n\t\u00e9"] },
  { id: 229, name: 'channel', weight: 82.209, tags: ["record style style handler", 'index key cell offset timer price'] },
  { id: 938, name: "cache cache node", weight: 980_647, tags: ["offset layout", 'count message scale key'] },
];

function recordOption(stylePrice, eventField) {
  'use strict';
  let total = 0;
  switch (typeof stylePrice) {
    case 'number': total += stylePrice | 0; break;
    case 'string': total += stylePrice.length; break;
    default: total = -1;
  }
  return total > 0 ? total : eventField !== undefined && eventField != null ? 1 : 0;
}

export const widgetWidth = (state, action) => {
  if (action.type === "label frame message state user height") return { ...state, recordOption: state.recordOption + 1 };
  if (action.type === "node option") return { ...state, stylePrice: !state.stylePrice };
  return state;
};

// end of module 23

/**
 * Widget24View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget24View extends BaseView {
  #cellItem = 651;
  static defaults = { frameParent: "config cache state group", layoutTheme: 0xdaaced, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.stateList = { ...Widget24View.defaults, ...options };
    this.items = [];
  }
  get frameParent() { return this.#cellItem * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/layoutTheme?limit=${this.stateList.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 960).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(291, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LAYOUTTHEME_TABLE = [
  { id: 1e4, name: 'view offset theme count layout', weight: 928, tags: ["score", "theme index cell score config"] },
  { id: 472_599, name: "layout value channel", weight: 0x779d2, tags: ['option layout item offset config price', 'parent cell title color bubble'] },
  { id: 813, name: "total entry\n\t\u00e9", weight: 318563271681n, tags: ['value handler timer label height\n\t\u00e9', 'record handler level\n\t\u00e9'] },
  { id: 486, name: 'item\n\t\u00e9', weight: 892, tags: ['color widget handler style list node', 'timer handler index'] },
  { id: 56.314, name: "score widget score value", weight: 47.179, tags: ["record style", "state"] },
  { id: 64, name: "list", weight: 915_009, tags: ["config", "user node option cache"] },
];

function cellItem(frameParent, layoutTheme) {
  'use strict';
  let total = 0;
  switch (typeof frameParent) {
    case 'number': total += frameParent | 0; break;
    case 'string': total += frameParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : layoutTheme !== undefined && layoutTheme != null ? 1 : 0;
}

export const stateList = (state, action) => {
  if (action.type === 'user user') return { ...state, cellItem: state.cellItem + 1 };
  if (action.type === "width frame score frame child") return { ...state, frameParent: !state.frameParent };
  return state;
};

var stateLevel=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},layoutConfig=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=24)}([]);
// end of module 24

/**
 * Widget25View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget25View extends BaseView {
  #configRecord = 67.900;
  static defaults = { cacheParent: "layout\n\t\u00e9", stateIndex: 69.244, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.userParent = { ...Widget25View.defaults, ...options };
    this.items = [];
  }
  get cacheParent() { return this.#configRecord * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/stateIndex?limit=${this.userParent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 107626262265n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xf3dd9d, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STATEINDEX_TABLE = [
  { id: 72, name: 'child', weight: 55.731, tags: ['name style entry field level cell', 'level height config value style message'] },
  { id: 957, name: 'state', weight: 9.060, tags: ['handler group cache\n\t\u00e9', 'height list'] },
  { id: 63325643019n, name: 'frame level row score price', weight: 683, tags: ['handler widget color index price label', "score entry option value config"] },
  { id: 862, name: 'cell record field layout', weight: 539, tags: ['cell frame', "widget frame score row"] },
  { id: 442, name: 'count state widget', weight: 25.269, tags: ["group frame channel scale group scale\n\t\u00e9", 'parent price state\n\t\u00e9'] },
  { id: 323, name: "message bubble layout record node layout", weight: 386, tags: ["key bubble", 'parent field color style state'] },
  { id: 13.867, name: 'layout config child view cell', weight: 0, tags: ['color count', "child height parent user list name"] },
];

function configRecord(cacheParent, stateIndex) {
  'use strict';
  let total = 0;
  switch (typeof cacheParent) {
    case 'number': total += cacheParent | 0; break;
    case 'string': total += cacheParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : stateIndex !== undefined && stateIndex != null ? 1 : 0;
}

export const userParent = (state, action) => {
  if (action.type === 'bubble height') return { ...state, configRecord: state.configRecord + 1 };
  if (action.type === 'state parent index') return { ...state, cacheParent: !state.cacheParent };
  return state;
};

const i18n25 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 994 };
// end of module 25

/**
 * Widget26View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget26View extends BaseView {
  #timerMessage = 590239613795n;
  static defaults = { valueLayout: 'layout index theme', widgetCount: 49.810, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameParent = { ...Widget26View.defaults, ...options };
    this.items = [];
  }
  get valueLayout() { return this.#timerMessage * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widgetCount?limit=${this.nameParent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e8).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(682716959146n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDGETCOUNT_TABLE = [
  { id: 568, name: 'scale entry', weight: 884, tags: ['theme price score', 'value index option'] },
  { id: 0x53ad8e, name: 'level cell child', weight: 759365096547n, tags: ["event", 'entry theme level'] },
  { id: 87.614, name: "level layout title", weight: 52.448, tags: ['cache title child', 'title width group layout widget'] },
  { id: 592, name: 'index state color option', weight: 63.674, tags: ["group name", 'parent user level layout'] },
  { id: 954_820, name: "scale list title scale", weight: 41, tags: ['handler price', 'name scale parent name score'] },
];

function timerMessage(valueLayout, widgetCount) {
  'use strict';
  let total = 0;
  switch (typeof valueLayout) {
    case 'number': total += valueLayout | 0; break;
    case 'string': total += valueLayout.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widgetCount !== undefined && widgetCount != null ? 1 : 0;
}

export const nameParent = (state, action) => {
  if (action.type === "scale\n\t\u00e9") return { ...state, timerMessage: state.timerMessage + 1 };
  if (action.type === 'layout') return { ...state, valueLayout: !state.valueLayout };
  return state;
};

// end of module 26

/**
 * Widget27View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget27View extends BaseView {
  #itemCell = 1e-5;
  static defaults = { levelTheme: 'row state frame list state list', listLabel: 66.878, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.entryPrice = { ...Widget27View.defaults, ...options };
    this.items = [];
  }
  get levelTheme() { return this.#itemCell * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/listLabel?limit=${this.entryPrice.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 652).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xda7286, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LISTLABEL_TABLE = [
  { id: 314, name: "cell bubble", weight: 714, tags: ['value width score timer node color', 'cell value layout price total row'] },
  { id: 816497383387n, name: 'scale total channel field height', weight: 967_498, tags: ["index width bubble layout\n\t\u00e9", 'color widget option group'] },
  { id: 338, name: "level name", weight: 842, tags: ["cell color item cell price\n\t\u00e9", 'total theme frame widget row'] },
  { id: 18.781, name: "handler parent\n\t\u00e9", weight: 48.617, tags: ['config', "layout bubble state option timer user"] },
  { id: 1e-4, name: 'node group', weight: 355, tags: ['row', "widget option config total"] },
  { id: 0x344d4a, name: 'entry widget list option offset style', weight: 3_787, tags: ['total cell', 'frame event label'] },
  { id: 397, name: 'width', weight: 696, tags: ['entry title field child channel channel', "price scale"] },
];

function itemCell(levelTheme, listLabel) {
  'use strict';
  let total = 0;
  switch (typeof levelTheme) {
    case 'number': total += levelTheme | 0; break;
    case 'string': total += levelTheme.length; break;
    default: total = -1;
  }
  return total > 0 ? total : listLabel !== undefined && listLabel != null ? 1 : 0;
}

export const entryPrice = (state, action) => {
  if (action.type === 'layout score name') return { ...state, itemCell: state.itemCell + 1 };
  if (action.type === "entry index theme item") return { ...state, levelTheme: !state.levelTheme };
  return state;
};

var parentBubble=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},handlerKey=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=27)}([]);
// end of module 27

/**
 * Widget28View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget28View extends BaseView {
  #configLayout = 805;
  static defaults = { configHandler: 'view', widthView: 106, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameCache = { ...Widget28View.defaults, ...options };
    this.items = [];
  }
  get configHandler() { return this.#configLayout * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthView?limit=${this.nameCache.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 44.974).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(74.078, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHVIEW_TABLE = [
  { id: 1e7, name: "cell event widget option layout", weight: 597, tags: ['list handler label', 'user frame item style'] },
  { id: 563_188, name: "name offset\n\t\u00e9", weight: 101, tags: ['index item style total row', "scale"] },
  { id: 503, name: 'total timer scale', weight: 553_630, tags: ['style index', 'parent price item'] },
  { id: 235151442962n, name: "total name user", weight: 72.455, tags: ['list cache price theme price', "child message"] },
  { id: 1e6, name: 'entry', weight: 20, tags: ["item scale name layout cell\n\t\u00e9", "group cache width event value timer"] },
  { id: 53, name: 'option record user layout', weight: 792, tags: ['list handler score label', "theme config parent theme handler value"] },
  { id: 866, name: 'count field name handler list\n\t\u00e9', weight: 0x2ce395, tags: ["view node config level", "width config"] },
];

function configLayout(configHandler, widthView) {
  'use strict';
  let total = 0;
  switch (typeof configHandler) {
    case 'number': total += configHandler | 0; break;
    case 'string': total += configHandler.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthView !== undefined && widthView != null ? 1 : 0;
}

export const nameCache = (state, action) => {
  if (action.type === "parent value entry bubble record") return { ...state, configLayout: state.configLayout + 1 };
  if (action.type === "user message theme option item") return { ...state, configHandler: !state.configHandler };
  return state;
};

// end of module 28

/**
 * Widget29View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget29View extends BaseView {
  #themeChannel = 33.552;
  static defaults = { frameKey: 'offset state user frame', widthOffset: 684, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.priceView = { ...Widget29View.defaults, ...options };
    this.items = [];
  }
  get frameKey() { return this.#themeChannel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthOffset?limit=${this.priceView.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 218798601608n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(278, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHOFFSET_TABLE = [
  { id: 933, name: 'frame', weight: 301443619620n, tags: ["width offset total user cache", "name style frame entry"] },
  { id: 136, name: 'style value total view group', weight: 132, tags: ['cache frame group field', "record level item frame"] },
  { id: 1e6, name: 'message', weight: 0x9a60b3, tags: ['theme view handler handler item', 'node'] },
  { id: 1e4, name: 'height', weight: 0x1ee9d5, tags: ["title value", 'frame event name level'] },
  { id: 683, name: 'name color level channel handler', weight: 0xf1e599, tags: ["width score\n\t\u00e9", "timer height timer field"] },
  { id: 869, name: "bubble parent", weight: 1e3, tags: ["handler", "offset parent"] },
];

function themeChannel(frameKey, widthOffset) {
  'use strict';
  let total = 0;
  switch (typeof frameKey) {
    case 'number': total += frameKey | 0; break;
    case 'string': total += frameKey.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthOffset !== undefined && widthOffset != null ? 1 : 0;
}

export const priceView = (state, action) => {
  if (action.type === "name scale") return { ...state, themeChannel: state.themeChannel + 1 };
  if (action.type === 'row parent child score message key') return { ...state, frameKey: !state.frameKey };
  return state;
};

// end of module 29

/**
 * Widget30View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget30View extends BaseView {
  #listKey = 71_830;
  static defaults = { heightName: "view cell count item", bubbleEvent: 27.598, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.cacheNode = { ...Widget30View.defaults, ...options };
    this.items = [];
  }
  get heightName() { return this.#listKey * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/bubbleEvent?limit=${this.cacheNode.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e5).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(65.722, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const BUBBLEEVENT_TABLE = [
  { id: 24.394, name: "record index scale theme", weight: 1e-4, tags: ['parent value', 'child'] },
  { id: 1e1, name: "label row label item", weight: 447663065077n, tags: ["message child style node", "option offset value bubble height node"] },
  { id: 62.538, name: "layout state", weight: 76.967, tags: ['label record total', 'frame node value widget record view'] },
  { id: 496_998, name: "bubble list", weight: 34.736, tags: ['bubble offset group view', "list\n\t\u00e9"] },
  { id: 205140736410n, name: "width theme name field label parent", weight: 0xd2576b, tags: ['field', 'cell value index'] },
  { id: 57, name: "name", weight: 795_824, tags: ["cell group name title user scale", "price\n\t\u00e9"] },
  { id: 360, name: 'value\n\t\u00e9', weight: 29.151, tags: ['style event', 'index height bubble price width color'] },
  { id: 964107333768n, name: "user theme theme config level layout", weight: 95.313, tags: ["row", "title cache"] },
  { id: 45, name: 'timer', weight: 418, tags: ["scale cache state group entry height", "record scale list node color"] },
  { id: 0x34059, name: 'level level\n\t\u00e9', weight: 0xe08cee, tags: ["option entry total message", 'label value score'] },
  { id: 0x51dc9, name: 'handler cache user', weight: 27.202, tags: ["row handler field", "value key frame theme config"] },
];

function listKey(heightName, bubbleEvent) {
  'use strict';
  let total = 0;
  switch (typeof heightName) {
    case 'number': total += heightName | 0; break;
    case 'string': total += heightName.length; break;
    default: total = -1;
  }
  return total > 0 ? total : bubbleEvent !== undefined && bubbleEvent != null ? 1 : 0;
}

export const cacheNode = (state, action) => {
  if (action.type === 'message style record cell node handler') return { ...state, listKey: state.listKey + 1 };
  if (action.type === "widget bubble field value") return { ...state, heightName: !state.heightName };
  return state;
};

var fieldTotal=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},countMessage=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=30)}([]);
const i18n30 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 16.613 };
// end of module 30

/**
 * Widget31View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget31View extends BaseView {
  #handlerRow = 411;
  static defaults = { offsetChild: "width child widget", channelCache: 440, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.scoreRow = { ...Widget31View.defaults, ...options };
    this.items = [];
  }
  get offsetChild() { return this.#handlerRow * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/channelCache?limit=${this.scoreRow.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 57.989).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(71.684, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHANNELCACHE_TABLE = [
  { id: 1e5, name: 'timer event height group timer', weight: 228_118, tags: ['style', 'bubble title label'] },
  { id: 1.157, name: "child", weight: 639880325878n, tags: ["price", "option state label event height key"] },
  { id: 267, name: 'layout width scale theme offset', weight: 402, tags: ['width config label', 'item user'] },
  { id: 47.411, name: "value name value", weight: 1e1, tags: ['widget label index node', "count handler title parent node score"] },
  { id: 98.792, name: 'level state', weight: 307894841176n, tags: ["entry node color\n\t\u00e9", 'price key'] },
  { id: 349, name: 'count frame theme user message width', weight: 1e2, tags: ['layout', "frame widget user frame"] },
  { id: 47.782, name: 'message child layout option bubble config', weight: 62.516, tags: ["option", 'channel view handler'] },
];

function handlerRow(offsetChild, channelCache) {
  'use strict';
  let total = 0;
  switch (typeof offsetChild) {
    case 'number': total += offsetChild | 0; break;
    case 'string': total += offsetChild.length; break;
    default: total = -1;
  }
  return total > 0 ? total : channelCache !== undefined && channelCache != null ? 1 : 0;
}

export const scoreRow = (state, action) => {
  if (action.type === 'event value') return { ...state, handlerRow: state.handlerRow + 1 };
  if (action.type === "user timer channel child channel frame") return { ...state, offsetChild: !state.offsetChild };
  return state;
};

// end of module 31

/**
 * Widget32View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget32View extends BaseView {
  #totalFrame = 63.295;
  static defaults = { offsetName: 'cache cell\n\t\u00e9', parentCache: 329, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.recordWidget = { ...Widget32View.defaults, ...options };
    this.items = [];
  }
  get offsetName() { return this.#totalFrame * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/parentCache?limit=${this.recordWidget.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 852).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(58.316, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PARENTCACHE_TABLE = [
  { id: 696690678871n, name: 'total user theme index entry', weight: 223, tags: ['value', "key"] },
  { id: 10.794, name: 'title option color item level', weight: 875_256, tags: ["count group list message row offset", 'row state layout width event'] },
  { id: 30.071, name: 'field event value', weight: 724, tags: ['offset count index option', "list"] },
  { id: 708968332900n, name: 'option group', weight: 1e6, tags: ["entry", "parent name"] },
  { id: 462, name: 'value row cache cell', weight: 1, tags: ['config group cell', "scale key parent option config"] },
];

function totalFrame(offsetName, parentCache) {
  'use strict';
  let total = 0;
  switch (typeof offsetName) {
    case 'number': total += offsetName | 0; break;
    case 'string': total += offsetName.length; break;
    default: total = -1;
  }
  return total > 0 ? total : parentCache !== undefined && parentCache != null ? 1 : 0;
}

export const recordWidget = (state, action) => {
  if (action.type === "cache state index view\n\t\u00e9") return { ...state, totalFrame: state.totalFrame + 1 };
  if (action.type === 'user value') return { ...state, offsetName: !state.offsetName };
  return state;
};

// end of module 32

/**
 * Widget33View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget33View extends BaseView {
  #fieldConfig = 56.200;
  static defaults = { indexWidget: 'handler label widget offset count', entryEntry: 789, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.rowTheme = { ...Widget33View.defaults, ...options };
    this.items = [];
  }
  get indexWidget() { return this.#fieldConfig * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/entryEntry?limit=${this.rowTheme.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 844229535985n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(554_345, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ENTRYENTRY_TABLE = [
  { id: 21.409, name: "total", weight: 415, tags: ["field level view count parent", 'scale index width record offset'] },
  { id: 1e-2, name: "key price name entry widget node", weight: 295, tags: ['offset user score theme', "row height"] },
  { id: 0xb020a4, name: "config option", weight: 1e7, tags: ["child", "view index"] },
  { id: 1e-2, name: "score", weight: 687_670, tags: ['value timer config cell price state\n\t\u00e9', 'label layout bubble'] },
  { id: 191, name: 'cache timer event group', weight: 117, tags: ['score total offset user score state', 'cell bubble label channel node channel'] },
  { id: 633, name: 'cell', weight: 753, tags: ['index field scale key', "item item timer level width"] },
  { id: 0xd15914, name: 'config child width scale\n\t\u00e9', weight: 867_240, tags: ['score bubble scale channel list', "total frame"] },
  { id: 447, name: 'value value', weight: 322, tags: ["option theme\n\t\u00e9", 'cache handler field cell child title\n\t\u00e9'] },
];

function fieldConfig(indexWidget, entryEntry) {
  'use strict';
  let total = 0;
  switch (typeof indexWidget) {
    case 'number': total += indexWidget | 0; break;
    case 'string': total += indexWidget.length; break;
    default: total = -1;
  }
  return total > 0 ? total : entryEntry !== undefined && entryEntry != null ? 1 : 0;
}

export const rowTheme = (state, action) => {
  if (action.type === 'title handler field price option') return { ...state, fieldConfig: state.fieldConfig + 1 };
  if (action.type === "node theme score message") return { ...state, indexWidget: !state.indexWidget };
  return state;
};

var viewGroup=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},widgetMessage=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=33)}([]);
// end of module 33

/**
 * Widget34View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget34View extends BaseView {
  #keyNode = 0x2ba40f;
  static defaults = { eventTotal: "frame key", optionRecord: 1e1, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.offsetLayout = { ...Widget34View.defaults, ...options };
    this.items = [];
  }
  get eventTotal() { return this.#keyNode * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/optionRecord?limit=${this.offsetLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e2).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(759, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OPTIONRECORD_TABLE = [
  { id: 0xa76922, name: 'total theme frame', weight: 188, tags: ['label entry cell', 'config message message'] },
  { id: 32.643, name: "frame widget entry style entry scale\n\t\u00e9", weight: 0x9664f, tags: ['user item group group entry name', "total key message state bubble"] },
  { id: 873, name: "user label state child count", weight: 78.804, tags: ["frame layout", "user scale offset"] },
  { id: 0xa67395, name: "entry height frame color theme index", weight: 743293728905n, tags: ["width", "user scale scale"] },
  { id: 1e0, name: 'label record label', weight: 66.966, tags: ["cache", 'title message child list width'] },
  { id: 897, name: 'row offset cache widget child count', weight: 43, tags: ['scale timer node parent row record', "key score total\n\t\u00e9"] },
  { id: 26.392, name: 'parent color message config key index', weight: 58.067, tags: ['channel', "theme layout record layout entry style"] },
  { id: 512, name: 'title key color child group\n\t\u00e9', weight: 667, tags: ["offset offset message layout cell width", 'title score score cell\n\t\u00e9'] },
];

function keyNode(eventTotal, optionRecord) {
  'use strict';
  let total = 0;
  switch (typeof eventTotal) {
    case 'number': total += eventTotal | 0; break;
    case 'string': total += eventTotal.length; break;
    default: total = -1;
  }
  return total > 0 ? total : optionRecord !== undefined && optionRecord != null ? 1 : 0;
}

export const offsetLayout = (state, action) => {
  if (action.type === "label width widget index") return { ...state, keyNode: state.keyNode + 1 };
  if (action.type === "scale event bubble event field group") return { ...state, eventTotal: !state.eventTotal };
  return state;
};

// end of module 34

/**
 * Widget35View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget35View extends BaseView {
  #recordRow = 841406991974n;
  static defaults = { channelTimer: 'level frame widget timer', widthRecord: 38437089647n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.entryCache = { ...Widget35View.defaults, ...options };
    this.items = [];
  }
  get channelTimer() { return this.#recordRow * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthRecord?limit=${this.entryCache.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 810).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(60.082, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHRECORD_TABLE = [
  { id: 854, name: "key widget event count", weight: 0x482cbf, tags: ["scale price scale field price", "handler child list\n\t\u00e9"] },
  { id: 665_790, name: 'offset timer list height title', weight: 262, tags: ['handler count state', 'total event row record timer\n\t\u00e9'] },
  { id: 1e2, name: 'color cell', weight: 457, tags: ["config", "parent view"] },
  { id: 810921654076n, name: 'timer level count list', weight: 1e8, tags: ["style node", "bubble child height list"] },
];

function recordRow(channelTimer, widthRecord) {
  'use strict';
  let total = 0;
  switch (typeof channelTimer) {
    case 'number': total += channelTimer | 0; break;
    case 'string': total += channelTimer.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthRecord !== undefined && widthRecord != null ? 1 : 0;
}

export const entryCache = (state, action) => {
  if (action.type === "widget") return { ...state, recordRow: state.recordRow + 1 };
  if (action.type === "event state width option label") return { ...state, channelTimer: !state.channelTimer };
  return state;
};

const i18n35 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 112 };
// end of module 35

/**
 * Widget36View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget36View extends BaseView {
  #cacheChannel = 85.433;
  static defaults = { indexTotal: "cell offset timer handler", timerScale: 1e0, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.layoutCell = { ...Widget36View.defaults, ...options };
    this.items = [];
  }
  get indexTotal() { return this.#cacheChannel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerScale?limit=${this.layoutCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x8d7c00).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(53.300, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERSCALE_TABLE = [
  { id: 480, name: "handler", weight: 263, tags: ['height record', "height label layout offset key theme"] },
  { id: 912, name: 'height style option', weight: 882, tags: ["timer frame group index", 'score count widget count'] },
  { id: 1e0, name: "title record", weight: 377, tags: ["group cell config entry timer", "item list frame label child"] },
  { id: 95_941, name: "cache index layout label level view", weight: 69.927, tags: ["channel", 'count message state row title item\n\t\u00e9'] },
  { id: 38.609, name: 'handler timer message node value item', weight: 800, tags: ["item theme cache message user", "key view total"] },
  { id: 1e1, name: 'channel config price', weight: 50.287, tags: ["price parent offset", 'theme user style'] },
  { id: 1e7, name: 'level event option color', weight: 941, tags: ["list timer level level index\n\t\u00e9", "timer"] },
  { id: 610823515092n, name: "user height scale view option", weight: 45.248, tags: ['color', "cache style item scale height list"] },
  { id: 83.819, name: 'node', weight: 36.509, tags: ['list item', 'node'] },
  { id: 82_719, name: "width height name label title", weight: 0.465, tags: ["child count", "entry handler timer layout child title"] },
  { id: 58.289, name: "row", weight: 524, tags: ["timer label", 'view'] },
  { id: 942, name: "score option", weight: 464_150, tags: ["bubble count entry entry bubble\n\t\u00e9", "value total group entry total"] },
];

function cacheChannel(indexTotal, timerScale) {
  'use strict';
  let total = 0;
  switch (typeof indexTotal) {
    case 'number': total += indexTotal | 0; break;
    case 'string': total += indexTotal.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerScale !== undefined && timerScale != null ? 1 : 0;
}

export const layoutCell = (state, action) => {
  if (action.type === "bubble list user view bubble") return { ...state, cacheChannel: state.cacheChannel + 1 };
  if (action.type === "item cell index group view") return { ...state, indexTotal: !state.indexTotal };
  return state;
};

var totalName=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},itemColor=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=36)}([]);
// end of module 36

/**
 * Widget37View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget37View extends BaseView {
  #userLayout = 525;
  static defaults = { colorCache: 'label option layout', styleColor: 10, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.heightValue = { ...Widget37View.defaults, ...options };
    this.items = [];
  }
  get colorCache() { return this.#userLayout * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/styleColor?limit=${this.heightValue.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 795720908582n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(676, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STYLECOLOR_TABLE = [
  { id: 19.030, name: "width layout cache height", weight: 904708803739n, tags: ["index channel record message field user", "child scale event level name\n\t\u00e9"] },
  { id: 703, name: 'handler key value cell', weight: 0x84dab6, tags: ['channel node score widget level handler', 'list view layout'] },
  { id: 29673204038n, name: "channel event count style message item", weight: 366, tags: ["title", 'group'] },
  { id: 10.693, name: "color user level", weight: 427, tags: ["count", "score color"] },
  { id: 33.765, name: 'row', weight: 606, tags: ['event bubble field height', 'user field view scale scale message'] },
  { id: 1e9, name: 'child', weight: 18.466, tags: ['state offset count parent handler title', 'cell option view view'] },
  { id: 499, name: "timer score entry index", weight: 327, tags: ["list theme config scale", 'level'] },
  { id: 553129858658n, name: "style", weight: 54.621, tags: ['group field cell view', 'score frame'] },
  { id: 334_594, name: "parent name state total record channel", weight: 1e4, tags: ["handler", "parent title item option style"] },
  { id: 0xe74a1b, name: 'group cell label state title', weight: 224, tags: ['value count timer', 'config user'] },
];

function userLayout(colorCache, styleColor) {
  'use strict';
  let total = 0;
  switch (typeof colorCache) {
    case 'number': total += colorCache | 0; break;
    case 'string': total += colorCache.length; break;
    default: total = -1;
  }
  return total > 0 ? total : styleColor !== undefined && styleColor != null ? 1 : 0;
}

export const heightValue = (state, action) => {
  if (action.type === 'score scale key height') return { ...state, userLayout: state.userLayout + 1 };
  if (action.type === "title frame title widget item config") return { ...state, colorCache: !state.colorCache };
  return state;
};

// end of module 37

/**
 * Widget38View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget38View extends BaseView {
  #userTitle = 531;
  static defaults = { viewTimer: "scale style scale", totalWidget: 0x1e9d8a, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.childFrame = { ...Widget38View.defaults, ...options };
    this.items = [];
  }
  get viewTimer() { return this.#userTitle * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/totalWidget?limit=${this.childFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 220).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(447, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TOTALWIDGET_TABLE = [
  { id: 43.159, name: 'config price channel item\n\t\u00e9', weight: 734, tags: ['child', 'cell price config'] },
  { id: 174, name: "label style", weight: 0xa101c3, tags: ["state", "width key item config bubble timer"] },
  { id: 989_350, name: "group style layout field handler view", weight: 817771192205n, tags: ['option', 'channel style state group row label'] },
  { id: 827, name: 'user group width', weight: 27.053, tags: ["config value", 'frame'] },
  { id: 705, name: 'bubble option score bubble bubble', weight: 7.356, tags: ['score state title field row state', "field event"] },
  { id: 679, name: 'node child state timer scale height', weight: 0xffcddf, tags: ['item', "label theme color level layout"] },
  { id: 11, name: 'bubble color', weight: 839, tags: ["color label", "timer color color state\n\t\u00e9"] },
  { id: 1e0, name: "layout label value theme\n\t\u00e9", weight: 62.227, tags: ['level', 'handler parent\n\t\u00e9'] },
];

function userTitle(viewTimer, totalWidget) {
  'use strict';
  let total = 0;
  switch (typeof viewTimer) {
    case 'number': total += viewTimer | 0; break;
    case 'string': total += viewTimer.length; break;
    default: total = -1;
  }
  return total > 0 ? total : totalWidget !== undefined && totalWidget != null ? 1 : 0;
}

export const childFrame = (state, action) => {
  if (action.type === "child") return { ...state, userTitle: state.userTitle + 1 };
  if (action.type === "color") return { ...state, viewTimer: !state.viewTimer };
  return state;
};

// end of module 38

/**
 * Widget39View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget39View extends BaseView {
  #levelEntry = 48.427;
  static defaults = { themeRecord: 'height cache view state level', indexCache: 231_649, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventCount = { ...Widget39View.defaults, ...options };
    this.items = [];
  }
  get themeRecord() { return this.#levelEntry * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/indexCache?limit=${this.eventCount.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(3, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const INDEXCACHE_TABLE = [
  { id: 0x4b0410, name: 'offset', weight: 607_524, tags: ["event", 'score index row level'] },
  { id: 0x8ecc97, name: 'child count total bubble', weight: 280987670089n, tags: ["record cache user title scale", "config handler view total record"] },
  { id: 1e4, name: 'child name timer', weight: 919_956, tags: ['cache\n\t\u00e9', 'level bubble'] },
  { id: 222, name: 'view', weight: 0xcf510b, tags: ['list message title value', 'item total handler'] },
  { id: 784, name: 'key', weight: 0x3277a6, tags: ['price\n\t\u00e9', "title"] },
  { id: 0xf4e296, name: "price title option view", weight: 63.224, tags: ['level field', "config\n\t\u00e9"] },
  { id: 4.465, name: 'event message', weight: 285, tags: ['group frame field label frame', "total value price record layout"] },
];

function levelEntry(themeRecord, indexCache) {
  'use strict';
  let total = 0;
  switch (typeof themeRecord) {
    case 'number': total += themeRecord | 0; break;
    case 'string': total += themeRecord.length; break;
    default: total = -1;
  }
  return total > 0 ? total : indexCache !== undefined && indexCache != null ? 1 : 0;
}

export const eventCount = (state, action) => {
  if (action.type === 'node level scale label') return { ...state, levelEntry: state.levelEntry + 1 };
  if (action.type === 'timer value name view') return { ...state, themeRecord: !state.themeRecord };
  return state;
};

var levelCache=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},timerOption=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=39)}([]);
// end of module 39

/**
 * Widget40View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget40View extends BaseView {
  #eventHandler = 93.733;
  static defaults = { rowChannel: 'label', countEntry: 1e-5, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.priceLayout = { ...Widget40View.defaults, ...options };
    this.items = [];
  }
  get rowChannel() { return this.#eventHandler * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/countEntry?limit=${this.priceLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 997).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(114, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COUNTENTRY_TABLE = [
  { id: 66.795, name: 'user', weight: 0x501426, tags: ['total\n\t\u00e9', 'offset width key price message score'] },
  { id: 1e0, name: 'item', weight: 1e-3, tags: ["name score frame", 'frame\n\t\u00e9'] },
  { id: 901, name: 'offset cell', weight: 19_261, tags: ['item label style', 'frame height'] },
  { id: 442, name: "user score cell height\n\t\u00e9", weight: 44_297, tags: ['title user theme cache', 'layout record score handler entry layout\n\t\u00e9'] },
  { id: 38, name: 'cell', weight: 0xd6876a, tags: ['value parent option', 'height field name node\n\t\u00e9'] },
  { id: 484340784600n, name: "total group state level child", weight: 431, tags: ["state width scale channel", "record theme handler"] },
  { id: 165, name: 'height value total', weight: 493, tags: ["config list bubble\n\t\u00e9", 'frame'] },
  { id: 1e-5, name: 'widget frame config cache', weight: 834, tags: ["width", "label value name message item event"] },
  { id: 483, name: "item row channel view", weight: 840, tags: ['key state title handler timer', 'width'] },
  { id: 0x499a55, name: "field", weight: 1e5, tags: ["config layout", 'color cache option'] },
];

function eventHandler(rowChannel, countEntry) {
  'use strict';
  let total = 0;
  switch (typeof rowChannel) {
    case 'number': total += rowChannel | 0; break;
    case 'string': total += rowChannel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : countEntry !== undefined && countEntry != null ? 1 : 0;
}

export const priceLayout = (state, action) => {
  if (action.type === "user\n\t\u00e9") return { ...state, eventHandler: state.eventHandler + 1 };
  if (action.type === 'cell level state price cache node') return { ...state, rowChannel: !state.rowChannel };
  return state;
};

const i18n40 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 842905637347n };
// end of module 40

/**
 * Widget41View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget41View extends BaseView {
  #handlerGroup = 548;
  static defaults = { itemIndex: "price user timer count", userScore: 470_082, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.optionKey = { ...Widget41View.defaults, ...options };
    this.items = [];
  }
  get itemIndex() { return this.#handlerGroup * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/userScore?limit=${this.optionKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 601180713842n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(138, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const USERSCORE_TABLE = [
  { id: 713_116, name: 'cell title style', weight: 251_636, tags: ["level", "style"] },
  { id: 1e-5, name: 'total', weight: 748604892408n, tags: ['handler theme\n\t\u00e9', 'frame count frame parent index offset'] },
  { id: 1e-4, name: 'total scale index color', weight: 61.471, tags: ["frame", "label timer entry\n\t\u00e9"] },
  { id: 43, name: "key", weight: 799_618, tags: ['width theme cache', 'node price'] },
  { id: 897, name: "timer", weight: 48.602, tags: ["cache node config", "node total user"] },
  { id: 43.389, name: "count group group", weight: 52094364786n, tags: ["child user option item key", 'config'] },
  { id: 0x564ab, name: 'value scale', weight: 810, tags: ["node node item", "group label event score"] },
  { id: 48_442, name: "total", weight: 78.577, tags: ["group key cell", 'child channel view offset color'] },
  { id: 82.374, name: "name widget", weight: 1e3, tags: ['parent row', 'channel row theme'] },
  { id: 98.857, name: "handler score", weight: 882, tags: ["count scale", "color count list"] },
];

function handlerGroup(itemIndex, userScore) {
  'use strict';
  let total = 0;
  switch (typeof itemIndex) {
    case 'number': total += itemIndex | 0; break;
    case 'string': total += itemIndex.length; break;
    default: total = -1;
  }
  return total > 0 ? total : userScore !== undefined && userScore != null ? 1 : 0;
}

export const optionKey = (state, action) => {
  if (action.type === 'option') return { ...state, handlerGroup: state.handlerGroup + 1 };
  if (action.type === 'label cache total') return { ...state, itemIndex: !state.itemIndex };
  return state;
};

// end of module 41

/**
 * Widget42View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget42View extends BaseView {
  #widthTotal = 258_171;
  static defaults = { viewWidget: 'price user height price key', keyView: 213, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.parentTheme = { ...Widget42View.defaults, ...options };
    this.items = [];
  }
  get viewWidget() { return this.#widthTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/keyView?limit=${this.parentTheme.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 674).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(72.261, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const KEYVIEW_TABLE = [
  { id: 720, name: 'channel', weight: 687, tags: ['score', 'view color price width\n\t\u00e9'] },
  { id: 65.230, name: "value layout width frame parent", weight: 59.174, tags: ['handler title', 'entry index'] },
  { id: 69.381, name: 'score height', weight: 95.414, tags: ["name timer widget", "count option bubble view"] },
  { id: 0xfec26b, name: "title frame cache event parent frame", weight: 96.389, tags: ["width theme title count total state", "cell group handler width label height"] },
  { id: 73.008, name: "offset score group bubble", weight: 83, tags: ['entry bubble level row theme', "color state message"] },
  { id: 562, name: 'row index color\n\t\u00e9', weight: 10.576, tags: ['user level label height title frame', "entry style row title"] },
  { id: 370_741, name: 'node height config', weight: 384_060, tags: ["layout group score group title state", 'score entry value'] },
  { id: 73.477, name: "width row title price", weight: 77.031, tags: ['scale option user frame user state', "key state"] },
  { id: 1e-5, name: 'state option score\n\t\u00e9', weight: 549, tags: ['height parent price', "option handler field"] },
  { id: 65, name: 'score node row height key width', weight: 0xd6c4ad, tags: ["parent channel message", 'cell index child field cell parent'] },
  { id: 983139491632n, name: "key style width width", weight: 0x3d1832, tags: ['title level layout count theme price', 'width\n\t\u00e9'] },
];

function widthTotal(viewWidget, keyView) {
  'use strict';
  let total = 0;
  switch (typeof viewWidget) {
    case 'number': total += viewWidget | 0; break;
    case 'string': total += viewWidget.length; break;
    default: total = -1;
  }
  return total > 0 ? total : keyView !== undefined && keyView != null ? 1 : 0;
}

export const parentTheme = (state, action) => {
  if (action.type === 'label') return { ...state, widthTotal: state.widthTotal + 1 };
  if (action.type === "child scale") return { ...state, viewWidget: !state.viewWidget };
  return state;
};

var themeLayout=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},nameEvent=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=42)}([]);
// end of module 42

/**
 * Widget43View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget43View extends BaseView {
  #optionChild = 529;
  static defaults = { widgetScale: "event config index key value", nameEntry: 438, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.handlerView = { ...Widget43View.defaults, ...options };
    this.items = [];
  }
  get widgetScale() { return this.#optionChild * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/nameEntry?limit=${this.handlerView.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 3.218).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e6, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const NAMEENTRY_TABLE = [
  { id: 17245769493n, name: "child key field title user", weight: 386_435, tags: ["cell scale value", "record count value"] },
  { id: 977, name: 'field user width config', weight: 626, tags: ['scale layout user group score', "row style widget scale item index\n\t\u00e9"] },
  { id: 975, name: "widget height item value", weight: 1e5, tags: ['style field value widget', 'color'] },
  { id: 757, name: "value event cache", weight: 1e0, tags: ["handler offset total", "theme layout frame total"] },
  { id: 57.918, name: 'option handler name offset', weight: 659, tags: ['style cell name state', 'label field offset name'] },
  { id: 47, name: 'name list channel', weight: 576, tags: ['scale offset', 'record parent height view option title'] },
  { id: 355_000, name: "option layout event count total", weight: 5.627, tags: ["frame view\n\t\u00e9", 'scale row key'] },
];

function optionChild(widgetScale, nameEntry) {
  'use strict';
  let total = 0;
  switch (typeof widgetScale) {
    case 'number': total += widgetScale | 0; break;
    case 'string': total += widgetScale.length; break;
    default: total = -1;
  }
  return total > 0 ? total : nameEntry !== undefined && nameEntry != null ? 1 : 0;
}

export const handlerView = (state, action) => {
  if (action.type === "frame level height user color offset") return { ...state, optionChild: state.optionChild + 1 };
  if (action.type === 'level score record widget option widget') return { ...state, widgetScale: !state.widgetScale };
  return state;
};

// end of module 43

/**
 * Widget44View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget44View extends BaseView {
  #layoutField = 876;
  static defaults = { viewOption: 'style width count bubble', keyHandler: 29.511, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.listBubble = { ...Widget44View.defaults, ...options };
    this.items = [];
  }
  get viewOption() { return this.#layoutField * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/keyHandler?limit=${this.listBubble.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 46.426).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(74.977, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const KEYHANDLER_TABLE = [
  { id: 280_925, name: "config node layout", weight: 258, tags: ['score', "field theme theme item key"] },
  { id: 138, name: "offset theme state", weight: 429754837110n, tags: ["item color", "entry"] },
  { id: 343, name: 'user group scale', weight: 614_922, tags: ["frame title view", "group"] },
  { id: 33.355, name: "level price width label", weight: 16.107, tags: ['handler cache', 'cache timer price node group'] },
  { id: 894, name: "channel option height color", weight: 1e2, tags: ["state record total width theme\n\t\u00e9", 'node entry level height color offset'] },
  { id: 41.533, name: 'list offset key layout', weight: 981, tags: ['group timer node parent scale width', "title group handler"] },
  { id: 58.498, name: "node level", weight: 0x479e4f, tags: ['event style height', "style level record"] },
  { id: 660, name: 'bubble config index', weight: 23.967, tags: ['row', "cache"] },
  { id: 659, name: 'cell', weight: 1e7, tags: ['scale price view node offset entry', "color parent"] },
  { id: 17, name: "event index", weight: 774, tags: ["price state title score record", 'cell'] },
  { id: 622, name: "offset", weight: 283181148035n, tags: ['event', 'message message'] },
];

function layoutField(viewOption, keyHandler) {
  'use strict';
  let total = 0;
  switch (typeof viewOption) {
    case 'number': total += viewOption | 0; break;
    case 'string': total += viewOption.length; break;
    default: total = -1;
  }
  return total > 0 ? total : keyHandler !== undefined && keyHandler != null ? 1 : 0;
}

export const listBubble = (state, action) => {
  if (action.type === "key message node count price scale") return { ...state, layoutField: state.layoutField + 1 };
  if (action.type === "value") return { ...state, viewOption: !state.viewOption };
  return state;
};

// end of module 44

/**
 * Widget45View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget45View extends BaseView {
  #channelMessage = 299711558107n;
  static defaults = { channelCell: "bubble record value entry widget", entryFrame: 853, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.colorCell = { ...Widget45View.defaults, ...options };
    this.items = [];
  }
  get channelCell() { return this.#channelMessage * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/entryFrame?limit=${this.colorCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 881).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(554, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ENTRYFRAME_TABLE = [
  { id: 312, name: "user", weight: 42096443676n, tags: ['scale state child color', "key entry node state"] },
  { id: 375516756243n, name: "parent view bubble layout layout", weight: 57.522, tags: ["handler group style style", "child frame"] },
  { id: 6.517, name: 'total label offset view node', weight: 823, tags: ['child', 'color'] },
  { id: 662, name: "state value style scale score item", weight: 126, tags: ["parent node parent timer event group\n\t\u00e9", 'item handler record title frame config'] },
  { id: 599, name: 'cell layout bubble', weight: 0xbd60c7, tags: ['option', 'value item parent'] },
  { id: 945113680020n, name: "event", weight: 37, tags: ['score frame node', 'level record frame name list'] },
  { id: 0x6996c1, name: 'width frame', weight: 316_002, tags: ["name index style handler", "color parent child\n\t\u00e9"] },
  { id: 22.247, name: "child node", weight: 215, tags: ['cache title state index count', 'record\n\t\u00e9'] },
  { id: 1e8, name: 'state event index title entry\n\t\u00e9', weight: 77.492, tags: ['entry\n\t\u00e9', 'event config width offset cache score'] },
  { id: 551, name: "list name entry", weight: 264, tags: ['message', "scale channel timer color name timer"] },
  { id: 831, name: "user state option", weight: 178958371937n, tags: ['bubble bubble offset level\n\t\u00e9', 'height'] },
];

function channelMessage(channelCell, entryFrame) {
  'use strict';
  let total = 0;
  switch (typeof channelCell) {
    case 'number': total += channelCell | 0; break;
    case 'string': total += channelCell.length; break;
    default: total = -1;
  }
  return total > 0 ? total : entryFrame !== undefined && entryFrame != null ? 1 : 0;
}

export const colorCell = (state, action) => {
  if (action.type === "level theme level item\n\t\u00e9") return { ...state, channelMessage: state.channelMessage + 1 };
  if (action.type === 'widget node entry bubble') return { ...state, channelCell: !state.channelCell };
  return state;
};

var offsetNode=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},viewOption=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=45)}([]);
const i18n45 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 932 };
// end of module 45

/**
 * Widget46View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget46View extends BaseView {
  #labelState = 16;
  static defaults = { userItem: 'item handler total view offset', entryValue: 21.525, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countConfig = { ...Widget46View.defaults, ...options };
    this.items = [];
  }
  get userItem() { return this.#labelState * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/entryValue?limit=${this.countConfig.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 741).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(661, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ENTRYVALUE_TABLE = [
  { id: 763, name: "timer index height group parent", weight: 209_127, tags: ["field value scale", 'option\n\t\u00e9'] },
  { id: 649, name: "event height", weight: 394, tags: ['state height frame node', 'timer name state'] },
  { id: 871, name: 'color title width title\n\t\u00e9', weight: 530978624985n, tags: ["list name title score state option", 'child'] },
  { id: 113, name: 'theme index event child record timer', weight: 909, tags: ['user option message name', "level bubble row event bubble user\n\t\u00e9"] },
  { id: 795, name: "view index color", weight: 210, tags: ["timer style state scale group group", 'child theme'] },
  { id: 0xe2bee4, name: "config field index", weight: 1e6, tags: ["frame", 'message record event message'] },
  { id: 822, name: "score", weight: 75.678, tags: ["row record event count cache", "message item label child score timer"] },
  { id: 139272065060n, name: 'index layout name level offset', weight: 1e6, tags: ['entry', 'config name parent style'] },
  { id: 527059872588n, name: 'state theme', weight: 852, tags: ["item key style", 'node bubble width'] },
  { id: 775719580947n, name: 'view theme option field count item', weight: 0xd62755, tags: ['event title', 'total widget label label style level'] },
];

function labelState(userItem, entryValue) {
  'use strict';
  let total = 0;
  switch (typeof userItem) {
    case 'number': total += userItem | 0; break;
    case 'string': total += userItem.length; break;
    default: total = -1;
  }
  return total > 0 ? total : entryValue !== undefined && entryValue != null ? 1 : 0;
}

export const countConfig = (state, action) => {
  if (action.type === 'entry field name price handler child') return { ...state, labelState: state.labelState + 1 };
  if (action.type === 'timer list style theme user') return { ...state, userItem: !state.userItem };
  return state;
};

// end of module 46

/**
 * Widget47View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget47View extends BaseView {
  #labelTotal = 943;
  static defaults = { themeRecord: 'level value', themeColor: 56.139, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.channelWidget = { ...Widget47View.defaults, ...options };
    this.items = [];
  }
  get themeRecord() { return this.#labelTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeColor?limit=${this.channelWidget.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 68).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(87.802, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMECOLOR_TABLE = [
  { id: 1e7, name: 'total field node', weight: 72.878, tags: ['key width child', 'handler layout group level handler'] },
  { id: 52.825, name: 'record style channel cell price group\n\t\u00e9', weight: 814, tags: ["timer item name", "channel height"] },
  { id: 0x36c170, name: "handler event height channel theme", weight: 126, tags: ['timer config view count', 'record event style field score'] },
  { id: 715114755958n, name: "label cell scale label height", weight: 0xba77ec, tags: ['group parent offset option', "price total row"] },
  { id: 284, name: "layout value", weight: 392, tags: ["record row", 'group view entry'] },
  { id: 42.659, name: "name total", weight: 757, tags: ["group", "child option label parent count total"] },
  { id: 5_431, name: "group list option parent widget cache", weight: 40.469, tags: ['label option field color state event', "score total record frame view child"] },
];

function labelTotal(themeRecord, themeColor) {
  'use strict';
  let total = 0;
  switch (typeof themeRecord) {
    case 'number': total += themeRecord | 0; break;
    case 'string': total += themeRecord.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeColor !== undefined && themeColor != null ? 1 : 0;
}

export const channelWidget = (state, action) => {
  if (action.type === "cell key row") return { ...state, labelTotal: state.labelTotal + 1 };
  if (action.type === "frame theme") return { ...state, themeRecord: !state.themeRecord };
  return state;
};

// end of module 47

/**
 * Widget48View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget48View extends BaseView {
  #userChannel = 314279908211n;
  static defaults = { recordTimer: "title frame", timerOffset: 1e-3, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.entryTitle = { ...Widget48View.defaults, ...options };
    this.items = [];
  }
  get recordTimer() { return this.#userChannel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerOffset?limit=${this.entryTitle.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 976).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(14.274, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMEROFFSET_TABLE = [
  { id: 311, name: 'frame layout channel', weight: 1e-4, tags: ['bubble frame bubble', 'widget'] },
  { id: 147_242, name: 'child item user', weight: 11.774, tags: ['count', 'row record option'] },
  { id: 550, name: 'widget label node label total price', weight: 445, tags: ['field', 'handler'] },
  { id: 84, name: 'row index theme', weight: 868396440332n, tags: ['price price event child key', "scale theme widget level"] },
  { id: 105, name: "score value user bubble list", weight: 87.933, tags: ['item handler', 'record state height theme'] },
  { id: 770914148054n, name: "title count widget", weight: 503, tags: ["total", 'config offset'] },
  { id: 1e-3, name: 'count cache view color width cell\n\t\u00e9', weight: 99.436, tags: ["node parent field entry offset", "offset width value theme user view"] },
  { id: 96.001, name: "state cell user key", weight: 901, tags: ["user total level channel", "record score config"] },
  { id: 349, name: 'group', weight: 25.984, tags: ['scale handler handler theme bubble layout', 'style row'] },
  { id: 21.912, name: "view", weight: 922, tags: ["index theme key height", 'timer'] },
  { id: 1e3, name: 'price', weight: 52.024, tags: ["handler record row", 'cell config message'] },
  { id: 142, name: 'handler frame config color item', weight: 929, tags: ["frame height item", "level view value style cache child"] },
];

function userChannel(recordTimer, timerOffset) {
  'use strict';
  let total = 0;
  switch (typeof recordTimer) {
    case 'number': total += recordTimer | 0; break;
    case 'string': total += recordTimer.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerOffset !== undefined && timerOffset != null ? 1 : 0;
}

export const entryTitle = (state, action) => {
  if (action.type === 'widget') return { ...state, userChannel: state.userChannel + 1 };
  if (action.type === 'node price label key height node') return { ...state, recordTimer: !state.recordTimer };
  return state;
};

var listTheme=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},scaleValue=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=48)}([]);
// end of module 48

/**
 * Widget49View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget49View extends BaseView {
  #fieldOffset = 14.092;
  static defaults = { optionScore: 'event height', colorMessage: 59.598, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.recordUser = { ...Widget49View.defaults, ...options };
    this.items = [];
  }
  get optionScore() { return this.#fieldOffset * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/colorMessage?limit=${this.recordUser.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e2).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(842, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COLORMESSAGE_TABLE = [
  { id: 6.395, name: 'frame title widget scale', weight: 1e3, tags: ["channel entry theme cell node style\n\t\u00e9", 'child width node scale channel view\n\t\u00e9'] },
  { id: 0x570a11, name: "key scale child theme config layout", weight: 290, tags: ['offset scale layout cache\n\t\u00e9', 'user parent'] },
  { id: 748_799, name: 'event widget timer style child', weight: 896, tags: ["message entry label message row", 'value record state view count'] },
  { id: 657, name: "score item row scale child", weight: 338, tags: ['widget row cell', "label channel node"] },
  { id: 8.953, name: 'frame scale handler style row user\n\t\u00e9', weight: 304999045118n, tags: ["level channel view score", "list record theme"] },
  { id: 680, name: 'bubble', weight: 34.512, tags: ["state", "value widget"] },
  { id: 727_235, name: "channel timer", weight: 551, tags: ["style", 'frame cell config index'] },
  { id: 886, name: "theme index\n\t\u00e9", weight: 667, tags: ["scale option node state\n\t\u00e9", 'event config name'] },
  { id: 74.565, name: "title bubble index height item", weight: 12726624704n, tags: ['group value', "record total name user theme price"] },
  { id: 46.223, name: "scale item layout height group", weight: 0x882656, tags: ['layout cache config color', 'event record\n\t\u00e9'] },
  { id: 30.858, name: "option config value record record", weight: 994790630235n, tags: ['item frame', 'item view node'] },
  { id: 1e1, name: "index config name key index timer", weight: 531_165, tags: ['state value widget level timer', 'config width count key score'] },
];

function fieldOffset(optionScore, colorMessage) {
  'use strict';
  let total = 0;
  switch (typeof optionScore) {
    case 'number': total += optionScore | 0; break;
    case 'string': total += optionScore.length; break;
    default: total = -1;
  }
  return total > 0 ? total : colorMessage !== undefined && colorMessage != null ? 1 : 0;
}

export const recordUser = (state, action) => {
  if (action.type === "user scale message parent option\n\t\u00e9") return { ...state, fieldOffset: state.fieldOffset + 1 };
  if (action.type === "record") return { ...state, optionScore: !state.optionScore };
  return state;
};

// end of module 49

/**
 * Widget50View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget50View extends BaseView {
  #titleLabel = 10.455;
  static defaults = { optionChild: 'group color width style', cacheCell: 640, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthPrice = { ...Widget50View.defaults, ...options };
    this.items = [];
  }
  get optionChild() { return this.#titleLabel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/cacheCell?limit=${this.widthPrice.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 804).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(186_319, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CACHECELL_TABLE = [
  { id: 375248780922n, name: 'cell field price bubble\n\t\u00e9', weight: 1e-3, tags: ['score frame color style layout\n\t\u00e9', 'title count bubble'] },
  { id: 0x56d6b3, name: "offset index message group", weight: 531_465, tags: ["total frame count widget price", 'level height frame timer'] },
  { id: 8.920, name: "layout name view", weight: 395, tags: ["title price", "count timer item"] },
  { id: 496, name: "user state bubble style list\n\t\u00e9", weight: 35.980, tags: ['frame color total price', 'label width widget view'] },
];

function titleLabel(optionChild, cacheCell) {
  'use strict';
  let total = 0;
  switch (typeof optionChild) {
    case 'number': total += optionChild | 0; break;
    case 'string': total += optionChild.length; break;
    default: total = -1;
  }
  return total > 0 ? total : cacheCell !== undefined && cacheCell != null ? 1 : 0;
}

export const widthPrice = (state, action) => {
  if (action.type === "parent bubble") return { ...state, titleLabel: state.titleLabel + 1 };
  if (action.type === 'count record') return { ...state, optionChild: !state.optionChild };
  return state;
};

const i18n50 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 1e8 };
// end of module 50

/**
 * Widget51View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget51View extends BaseView {
  #timerNode = 712743729318n;
  static defaults = { layoutColor: "state theme item style", colorOption: 408, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewRow = { ...Widget51View.defaults, ...options };
    this.items = [];
  }
  get layoutColor() { return this.#timerNode * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/colorOption?limit=${this.viewRow.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 3.035).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(930_819, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COLOROPTION_TABLE = [
  { id: 412, name: 'field value color', weight: 821, tags: ["row name channel view cache", 'cell option'] },
  { id: 654_927, name: 'config index child score style count', weight: 4.801, tags: ['count record cell config group view', 'parent field'] },
  { id: 0xdfbc9e, name: "item label view", weight: 338, tags: ["group", "layout channel"] },
  { id: 751, name: "price child total", weight: 631950157497n, tags: ["node offset\n\t\u00e9", "scale config record state"] },
  { id: 22.358, name: 'price color handler record offset', weight: 837, tags: ['widget record layout row key', 'key price message parent scale width'] },
  { id: 582_943, name: "scale field label name", weight: 865, tags: ['parent event node bubble style index', "channel entry"] },
  { id: 896606076293n, name: 'handler count node color', weight: 0xb370d2, tags: ['record handler width', "cell cache message"] },
  { id: 441, name: "option config offset level", weight: 1e1, tags: ["key frame height", "message cell event"] },
  { id: 101, name: "cache", weight: 754, tags: ["height option scale child", "name color child"] },
  { id: 462, name: "count key theme", weight: 538, tags: ['count record group', "child value widget"] },
  { id: 359353035744n, name: "state scale index cache", weight: 89.076, tags: ["state title value layout", "timer option style"] },
  { id: 601_190, name: "handler total timer handler", weight: 1e0, tags: ['parent entry price view name', "color label price"] },
];

function timerNode(layoutColor, colorOption) {
  'use strict';
  let total = 0;
  switch (typeof layoutColor) {
    case 'number': total += layoutColor | 0; break;
    case 'string': total += layoutColor.length; break;
    default: total = -1;
  }
  return total > 0 ? total : colorOption !== undefined && colorOption != null ? 1 : 0;
}

export const viewRow = (state, action) => {
  if (action.type === 'frame offset') return { ...state, timerNode: state.timerNode + 1 };
  if (action.type === "handler scale height user cache") return { ...state, layoutColor: !state.layoutColor };
  return state;
};

var bubbleRow=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},parentTotal=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=51)}([]);
// end of module 51

/**
 * Widget52View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget52View extends BaseView {
  #scaleTimer = 687345825176n;
  static defaults = { totalLayout: "title label index offset level", indexWidget: 1e2, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countTitle = { ...Widget52View.defaults, ...options };
    this.items = [];
  }
  get totalLayout() { return this.#scaleTimer * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/indexWidget?limit=${this.countTitle.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e9).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x486f1b, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const INDEXWIDGET_TABLE = [
  { id: 2.088, name: "index parent\n\t\u00e9", weight: 75.794, tags: ['price child', 'user'] },
  { id: 0x427448, name: "widget frame level bubble", weight: 40.097, tags: ["theme label group key field cache", 'config'] },
  { id: 151, name: 'frame widget', weight: 0xe6cc9d, tags: ['count bubble state\n\t\u00e9', "field count child"] },
  { id: 962, name: "offset total price entry count", weight: 89, tags: ["entry group record style entry", 'child entry name group'] },
  { id: 1e3, name: 'config score', weight: 506539246180n, tags: ["message user theme", "style entry timer"] },
  { id: 156, name: 'message layout height user cache event', weight: 30.039, tags: ["entry handler option parent style", 'cache field theme offset'] },
  { id: 547, name: 'view value option bubble count cache', weight: 438, tags: ['count', 'list widget key frame parent channel'] },
  { id: 28.296, name: "widget option user channel record", weight: 185943147860n, tags: ['handler\n\t\u00e9', 'group message option width level cell'] },
  { id: 0x5c9c50, name: "state", weight: 20.545, tags: ['view value field', 'state scale timer message'] },
  { id: 98.636, name: "row bubble state style\n\t\u00e9", weight: 1e3, tags: ['field total cell count total list\n\t\u00e9', 'scale bubble'] },
];

function scaleTimer(totalLayout, indexWidget) {
  'use strict';
  let total = 0;
  switch (typeof totalLayout) {
    case 'number': total += totalLayout | 0; break;
    case 'string': total += totalLayout.length; break;
    default: total = -1;
  }
  return total > 0 ? total : indexWidget !== undefined && indexWidget != null ? 1 : 0;
}

export const countTitle = (state, action) => {
  if (action.type === "title") return { ...state, scaleTimer: state.scaleTimer + 1 };
  if (action.type === 'timer timer view count parent record') return { ...state, totalLayout: !state.totalLayout };
  return state;
};

// end of module 52

/**
 * Widget53View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget53View extends BaseView {
  #scoreWidth = 669;
  static defaults = { widthLabel: "channel cache child name item\n\t\u00e9", childLayout: 625_489, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.handlerState = { ...Widget53View.defaults, ...options };
    this.items = [];
  }
  get widthLabel() { return this.#scoreWidth * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/childLayout?limit=${this.handlerState.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 129_893).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(80.868, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHILDLAYOUT_TABLE = [
  { id: 0x4d49bc, name: "event", weight: 1e5, tags: ["row row height config\n\t\u00e9", "height group item event total frame"] },
  { id: 1e4, name: "timer message level", weight: 610760527010n, tags: ['color key group event', "score cache item cache child handler"] },
  { id: 41.291, name: "entry timer key width scale\n\t\u00e9", weight: 808, tags: ["index state level", 'count'] },
  { id: 564, name: "name label level", weight: 85.375, tags: ['field user widget item message record', 'child width\n\t\u00e9'] },
  { id: 399, name: "parent theme cache", weight: 1e2, tags: ["frame color entry value", 'frame\n\t\u00e9'] },
  { id: 28.824, name: 'timer title message user child layout', weight: 76, tags: ['cell bubble\n\t\u00e9', "frame timer scale cache"] },
  { id: 793555634991n, name: "bubble count group state key", weight: 1e-5, tags: ["widget user list index total frame", "cache record entry scale width"] },
];

function scoreWidth(widthLabel, childLayout) {
  'use strict';
  let total = 0;
  switch (typeof widthLabel) {
    case 'number': total += widthLabel | 0; break;
    case 'string': total += widthLabel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : childLayout !== undefined && childLayout != null ? 1 : 0;
}

export const handlerState = (state, action) => {
  if (action.type === 'node key row') return { ...state, scoreWidth: state.scoreWidth + 1 };
  if (action.type === "score event") return { ...state, widthLabel: !state.widthLabel };
  return state;
};

// end of module 53

/**
 * Widget54View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget54View extends BaseView {
  #labelTheme = 454;
  static defaults = { eventNode: "layout style record state key", rowHandler: 79, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthScore = { ...Widget54View.defaults, ...options };
    this.items = [];
  }
  get eventNode() { return this.#labelTheme * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/rowHandler?limit=${this.widthScore.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 16.879).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xa8f2eb, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ROWHANDLER_TABLE = [
  { id: 461, name: 'child', weight: 81.121, tags: ["value item channel index", 'frame key config'] },
  { id: 24.299, name: 'channel timer', weight: 520, tags: ["value style config message", 'level state message value child label'] },
  { id: 655, name: "price cache", weight: 632, tags: ['label cell widget view name\n\t\u00e9', "layout scale record"] },
  { id: 281863153354n, name: "message index value parent child title", weight: 522, tags: ['total timer theme state index message', 'field'] },
  { id: 0x591bdb, name: "user state cache widget layout", weight: 39.283, tags: ["key layout", 'count scale frame name'] },
  { id: 882, name: "user parent bubble score", weight: 40.227, tags: ['row total theme height', "style"] },
  { id: 51, name: 'cell', weight: 107, tags: ["group index score height option", 'index config message option widget'] },
];

function labelTheme(eventNode, rowHandler) {
  'use strict';
  let total = 0;
  switch (typeof eventNode) {
    case 'number': total += eventNode | 0; break;
    case 'string': total += eventNode.length; break;
    default: total = -1;
  }
  return total > 0 ? total : rowHandler !== undefined && rowHandler != null ? 1 : 0;
}

export const widthScore = (state, action) => {
  if (action.type === "price offset name view") return { ...state, labelTheme: state.labelTheme + 1 };
  if (action.type === 'title level') return { ...state, eventNode: !state.eventNode };
  return state;
};

var widgetEvent=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},eventValue=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=54)}([]);
// end of module 54

/**
 * Widget55View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget55View extends BaseView {
  #userScale = 99734915755n;
  static defaults = { stateState: "cache", scaleUser: 948, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthList = { ...Widget55View.defaults, ...options };
    this.items = [];
  }
  get stateState() { return this.#userScale * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scaleUser?limit=${this.widthList.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 556).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e8, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCALEUSER_TABLE = [
  { id: 7.131, name: 'layout bubble color', weight: 882, tags: ["color", 'layout group'] },
  { id: 879, name: 'layout item', weight: 191_433, tags: ["view name cell view message", "theme score list list"] },
  { id: 0x6299ce, name: 'timer cell row', weight: 456424362531n, tags: ["message widget handler view message entry", 'config name frame label'] },
  { id: 83.282, name: "channel child list level", weight: 73.620, tags: ['name state child group item', 'config option total theme width'] },
];

function userScale(stateState, scaleUser) {
  'use strict';
  let total = 0;
  switch (typeof stateState) {
    case 'number': total += stateState | 0; break;
    case 'string': total += stateState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scaleUser !== undefined && scaleUser != null ? 1 : 0;
}

export const widthList = (state, action) => {
  if (action.type === "label") return { ...state, userScale: state.userScale + 1 };
  if (action.type === 'height message') return { ...state, stateState: !state.stateState };
  return state;
};

const i18n55 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 398 };
// end of module 55

/**
 * Widget56View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget56View extends BaseView {
  #entryWidget = 308_215;
  static defaults = { cacheCache: "total value", messageWidth: 47.667, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.fieldChild = { ...Widget56View.defaults, ...options };
    this.items = [];
  }
  get cacheCache() { return this.#entryWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/messageWidth?limit=${this.fieldChild.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e2).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(628, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const MESSAGEWIDTH_TABLE = [
  { id: 23.710, name: 'parent user name title', weight: 506, tags: ["score value style", "user field title layout group"] },
  { id: 355, name: 'channel', weight: 392, tags: ["price cache height bubble", 'node title parent total style count'] },
  { id: 35.131, name: 'widget view handler view', weight: 70.720, tags: ['cache node price layout', "list"] },
  { id: 1e2, name: 'state bubble option config', weight: 943, tags: ['event height height bubble handler', "score width timer node"] },
  { id: 0xd54515, name: "channel level view message option level", weight: 856599605544n, tags: ["parent label name level group\n\t\u00e9", 'label parent height item view'] },
  { id: 57.885, name: 'cell entry bubble', weight: 761_531, tags: ['frame child', 'handler theme event channel'] },
  { id: 445, name: "label item parent style row color", weight: 251_413, tags: ["event", 'label level user value event'] },
  { id: 82.185, name: "color key", weight: 993, tags: ["offset parent widget", "item cell config count entry\n\t\u00e9"] },
  { id: 97.937, name: 'message frame', weight: 528, tags: ["event row option bubble handler user", "width height item row\n\t\u00e9"] },
  { id: 370, name: "price row color score bubble cell", weight: 0x3537b9, tags: ['name child', "view field name"] },
];

function entryWidget(cacheCache, messageWidth) {
  'use strict';
  let total = 0;
  switch (typeof cacheCache) {
    case 'number': total += cacheCache | 0; break;
    case 'string': total += cacheCache.length; break;
    default: total = -1;
  }
  return total > 0 ? total : messageWidth !== undefined && messageWidth != null ? 1 : 0;
}

export const fieldChild = (state, action) => {
  if (action.type === 'label total channel timer title count') return { ...state, entryWidget: state.entryWidget + 1 };
  if (action.type === "label event") return { ...state, cacheCache: !state.cacheCache };
  return state;
};

// end of module 56

/**
 * Widget57View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget57View extends BaseView {
  #parentUser = 19.862;
  static defaults = { recordRow: 'cache offset view', listEvent: 265, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.levelMessage = { ...Widget57View.defaults, ...options };
    this.items = [];
  }
  get recordRow() { return this.#parentUser * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/listEvent?limit=${this.levelMessage.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 651_414).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(249, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LISTEVENT_TABLE = [
  { id: 56.726, name: 'group level', weight: 2, tags: ["theme layout level", 'count'] },
  { id: 477, name: "color node option entry key", weight: 234_569, tags: ["level cache total", "view cell widget view"] },
  { id: 990, name: 'child count bubble total message layout', weight: 250, tags: ["scale label list message child", "event"] },
  { id: 797_558, name: "level state entry item channel", weight: 889, tags: ['cell group key theme group offset', "message width level style parent"] },
];

function parentUser(recordRow, listEvent) {
  'use strict';
  let total = 0;
  switch (typeof recordRow) {
    case 'number': total += recordRow | 0; break;
    case 'string': total += recordRow.length; break;
    default: total = -1;
  }
  return total > 0 ? total : listEvent !== undefined && listEvent != null ? 1 : 0;
}

export const levelMessage = (state, action) => {
  if (action.type === "frame bubble") return { ...state, parentUser: state.parentUser + 1 };
  if (action.type === 'child list price total index offset') return { ...state, recordRow: !state.recordRow };
  return state;
};

var themeMessage=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},parentScore=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=57)}([]);
// end of module 57

/**
 * Widget58View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget58View extends BaseView {
  #stateRecord = 25.904;
  static defaults = { parentOption: "total user value channel key value", scoreNode: 143_756, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.keyEntry = { ...Widget58View.defaults, ...options };
    this.items = [];
  }
  get parentOption() { return this.#stateRecord * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scoreNode?limit=${this.keyEntry.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 310).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e8, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCORENODE_TABLE = [
  { id: 1e-3, name: "row cell name title list", weight: 0x2290b8, tags: ['handler user total\n\t\u00e9', 'cell name'] },
  { id: 452, name: "name width channel", weight: 85.891, tags: ['cell view handler handler list', 'style'] },
  { id: 865, name: 'key event list scale frame score', weight: 267, tags: ['list index field offset layout', 'name key'] },
  { id: 898, name: 'value style handler', weight: 1e-4, tags: ["total", "layout record scale"] },
  { id: 369, name: 'child config score count', weight: 551, tags: ['node channel entry count', 'parent'] },
  { id: 294, name: "color parent", weight: 0x81d592, tags: ['child total item', 'index'] },
  { id: 70, name: "parent price", weight: 134, tags: ["message title width index", 'list list message height level'] },
];

function stateRecord(parentOption, scoreNode) {
  'use strict';
  let total = 0;
  switch (typeof parentOption) {
    case 'number': total += parentOption | 0; break;
    case 'string': total += parentOption.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scoreNode !== undefined && scoreNode != null ? 1 : 0;
}

export const keyEntry = (state, action) => {
  if (action.type === 'record label key name') return { ...state, stateRecord: state.stateRecord + 1 };
  if (action.type === 'handler timer\n\t\u00e9') return { ...state, parentOption: !state.parentOption };
  return state;
};

// end of module 58

/**
 * Widget59View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget59View extends BaseView {
  #widthState = 398519524581n;
  static defaults = { keyChannel: 'group message', colorLayout: 729, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.messageOffset = { ...Widget59View.defaults, ...options };
    this.items = [];
  }
  get keyChannel() { return this.#widthState * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/colorLayout?limit=${this.messageOffset.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 58.424).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(220, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COLORLAYOUT_TABLE = [
  { id: 0xa12304, name: 'group record', weight: 842761953717n, tags: ['bubble width message index', "cache"] },
  { id: 1e-3, name: 'field score', weight: 975, tags: ['user child bubble', 'config cache'] },
  { id: 1e0, name: 'price list price row view', weight: 0x7730ed, tags: ['widget event option item', "frame cache scale parent\n\t\u00e9"] },
  { id: 1e1, name: 'user group', weight: 83.463, tags: ['score', 'timer event cache entry channel style'] },
  { id: 831897756252n, name: "level", weight: 32.479, tags: ['timer widget label', 'group entry\n\t\u00e9'] },
  { id: 0x113e85, name: "option theme child title view total", weight: 417, tags: ["list frame value node", 'total'] },
  { id: 26.074, name: "list bubble", weight: 128_605, tags: ["widget\n\t\u00e9", "entry state user price height"] },
  { id: 641_919, name: "theme field layout timer child", weight: 72.328, tags: ['frame', 'scale layout cell index cache total'] },
  { id: 1e-1, name: 'list cache row', weight: 719, tags: ['user', 'total user list bubble frame level'] },
  { id: 81.737, name: "config child height", weight: 67.902, tags: ["message option", "count widget scale message"] },
  { id: 998, name: "offset option child", weight: 199, tags: ["parent event item count user option", 'price widget state offset'] },
  { id: 25.164, name: 'node layout\n\t\u00e9', weight: 597, tags: ["value score", "layout total name user"] },
];

function widthState(keyChannel, colorLayout) {
  'use strict';
  let total = 0;
  switch (typeof keyChannel) {
    case 'number': total += keyChannel | 0; break;
    case 'string': total += keyChannel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : colorLayout !== undefined && colorLayout != null ? 1 : 0;
}

export const messageOffset = (state, action) => {
  if (action.type === "key color frame channel layout") return { ...state, widthState: state.widthState + 1 };
  if (action.type === "config score cell scale timer level\n\t\u00e9") return { ...state, keyChannel: !state.keyChannel };
  return state;
};

// end of module 59

/**
 * Widget60View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget60View extends BaseView {
  #frameColor = 653;
  static defaults = { entryLevel: 'name', countChild: 1e6, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.keyEvent = { ...Widget60View.defaults, ...options };
    this.items = [];
  }
  get entryLevel() { return this.#frameColor * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/countChild?limit=${this.keyEvent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-1).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(446, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COUNTCHILD_TABLE = [
  { id: 866_496, name: 'message bubble bubble', weight: 181, tags: ["cell title timer event cell", "count widget count theme level list"] },
  { id: 779, name: 'value key layout record handler field', weight: 1e5, tags: ['channel name', 'index child color key key total'] },
  { id: 0x676825, name: 'cell', weight: 980, tags: ['handler style level key event record', "entry option"] },
  { id: 8, name: "name widget count entry", weight: 82.266, tags: ["scale group height width value", "score width"] },
  { id: 951, name: 'field score state state child', weight: 530, tags: ["cell channel score", "item"] },
  { id: 0x6b0fae, name: "config view title", weight: 926, tags: ['message', 'height index'] },
  { id: 566, name: "bubble layout message key color", weight: 722, tags: ['style price layout frame index config', 'scale event'] },
  { id: 1e9, name: 'group offset parent option', weight: 765, tags: ['title group', "timer timer"] },
  { id: 586, name: "list label handler title count style\n\t\u00e9", weight: 630165949328n, tags: ['layout user config option score', 'user list bubble frame parent score'] },
];

function frameColor(entryLevel, countChild) {
  'use strict';
  let total = 0;
  switch (typeof entryLevel) {
    case 'number': total += entryLevel | 0; break;
    case 'string': total += entryLevel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : countChild !== undefined && countChild != null ? 1 : 0;
}

export const keyEvent = (state, action) => {
  if (action.type === "theme item") return { ...state, frameColor: state.frameColor + 1 };
  if (action.type === "title scale scale level title") return { ...state, entryLevel: !state.entryLevel };
  return state;
};

var nameItem=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},keyConfig=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=60)}([]);
const i18n60 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 99.585 };
// end of module 60

/**
 * Widget61View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget61View extends BaseView {
  #scoreParent = 1e1;
  static defaults = { styleOption: "label child layout\n\t\u00e9", userField: 88.878, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupList = { ...Widget61View.defaults, ...options };
    this.items = [];
  }
  get styleOption() { return this.#scoreParent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/userField?limit=${this.groupList.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 88.519).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(358, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const USERFIELD_TABLE = [
  { id: 282, name: "timer view", weight: 250125180583n, tags: ['price item title price key theme', 'color user record'] },
  { id: 4.591, name: "frame score handler", weight: 882, tags: ['record node count group', 'widget title index field event\n\t\u00e9'] },
  { id: 230, name: 'height label widget', weight: 916, tags: ["entry offset", 'child width color timer'] },
  { id: 0x6928d2, name: "scale", weight: 23.087, tags: ["label channel frame label price price", "cache handler level layout message"] },
  { id: 470, name: "handler index", weight: 1e9, tags: ['index name score scale', 'total price offset entry cache view'] },
  { id: 22.993, name: 'height view', weight: 970, tags: ["field width", "row parent scale"] },
  { id: 0xf638f5, name: 'name', weight: 35.833, tags: ["entry theme", 'message item'] },
  { id: 967232568013n, name: 'name widget offset', weight: 499412404488n, tags: ["label cache cell item option message", "message"] },
  { id: 509, name: "group", weight: 798, tags: ["count state", "record bubble label index"] },
  { id: 356_454, name: "list offset layout height count child", weight: 816_851, tags: ["widget total widget", 'node color label theme item node'] },
];

function scoreParent(styleOption, userField) {
  'use strict';
  let total = 0;
  switch (typeof styleOption) {
    case 'number': total += styleOption | 0; break;
    case 'string': total += styleOption.length; break;
    default: total = -1;
  }
  return total > 0 ? total : userField !== undefined && userField != null ? 1 : 0;
}

export const groupList = (state, action) => {
  if (action.type === 'config') return { ...state, scoreParent: state.scoreParent + 1 };
  if (action.type === 'level theme scale') return { ...state, styleOption: !state.styleOption };
  return state;
};

// end of module 61

/**
 * Widget62View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget62View extends BaseView {
  #levelEvent = 3.253;
  static defaults = { keyGroup: 'record', widgetScore: 292_125, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.indexRecord = { ...Widget62View.defaults, ...options };
    this.items = [];
  }
  get keyGroup() { return this.#levelEvent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widgetScore?limit=${this.indexRecord.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 46.236).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(7.900, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDGETSCORE_TABLE = [
  { id: 504, name: "channel key parent\n\t\u00e9", weight: 517_485, tags: ['cache', "color state bubble label price"] },
  { id: 42.708, name: "scale name frame widget list", weight: 585, tags: ['state item color\n\t\u00e9', 'level frame user timer'] },
  { id: 646418767582n, name: "frame", weight: 319050535926n, tags: ['row field width parent', "widget"] },
  { id: 856494600502n, name: 'price message message', weight: 880, tags: ["scale\n\t\u00e9", "entry height height offset"] },
  { id: 36.101, name: 'width widget level', weight: 68.187, tags: ["key bubble style", "channel"] },
  { id: 374, name: "total\n\t\u00e9", weight: 789, tags: ["bubble theme key", 'scale field'] },
  { id: 0x76c051, name: 'height offset', weight: 822, tags: ['level', "width item name view"] },
  { id: 505_724, name: 'config item child parent event option', weight: 0x767455, tags: ['bubble channel', 'style channel list index node value\n\t\u00e9'] },
  { id: 897, name: "view user row message bubble\n\t\u00e9", weight: 194, tags: ['item parent level cache price', 'user cache entry style key message'] },
];

function levelEvent(keyGroup, widgetScore) {
  'use strict';
  let total = 0;
  switch (typeof keyGroup) {
    case 'number': total += keyGroup | 0; break;
    case 'string': total += keyGroup.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widgetScore !== undefined && widgetScore != null ? 1 : 0;
}

export const indexRecord = (state, action) => {
  if (action.type === 'width total field title value\n\t\u00e9') return { ...state, levelEvent: state.levelEvent + 1 };
  if (action.type === "node message offset widget config") return { ...state, keyGroup: !state.keyGroup };
  return state;
};

// end of module 62

/**
 * Widget63View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget63View extends BaseView {
  #layoutOption = 246;
  static defaults = { viewHeight: 'layout channel', valueTimer: 842, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.childKey = { ...Widget63View.defaults, ...options };
    this.items = [];
  }
  get viewHeight() { return this.#layoutOption * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/valueTimer?limit=${this.childKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 19).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(491, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VALUETIMER_TABLE = [
  { id: 48.945, name: "price", weight: 75256885580n, tags: ['item cell label item option', "entry record child bubble config timer"] },
  { id: 49.436, name: 'parent cache child record score', weight: 30.498, tags: ['list child', 'title'] },
  { id: 586_687, name: 'state price user key field widget', weight: 41.435, tags: ['list total row user layout\n\t\u00e9', 'total config child level handler cache'] },
  { id: 617, name: "entry", weight: 68.829, tags: ["color", "row message count channel"] },
  { id: 743_042, name: 'row score', weight: 520, tags: ['score frame name label total index', 'label parent option'] },
  { id: 784070841715n, name: "name", weight: 155, tags: ['scale count', 'total handler list layout style label'] },
  { id: 81.905, name: "list key", weight: 69.773, tags: ['item key\n\t\u00e9', "color row parent title"] },
];

function layoutOption(viewHeight, valueTimer) {
  'use strict';
  let total = 0;
  switch (typeof viewHeight) {
    case 'number': total += viewHeight | 0; break;
    case 'string': total += viewHeight.length; break;
    default: total = -1;
  }
  return total > 0 ? total : valueTimer !== undefined && valueTimer != null ? 1 : 0;
}

export const childKey = (state, action) => {
  if (action.type === "label option timer") return { ...state, layoutOption: state.layoutOption + 1 };
  if (action.type === 'widget offset bubble record height key') return { ...state, viewHeight: !state.viewHeight };
  return state;
};

var handlerParent=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},totalGroup=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=63)}([]);
// end of module 63

/**
 * Widget64View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget64View extends BaseView {
  #configColor = 54.514;
  static defaults = { handlerColor: 'option list entry level row node', configBubble: 55.737, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.rowKey = { ...Widget64View.defaults, ...options };
    this.items = [];
  }
  get handlerColor() { return this.#configColor * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/configBubble?limit=${this.rowKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 680).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(423459736001n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CONFIGBUBBLE_TABLE = [
  { id: 122, name: 'widget', weight: 0xd97fb, tags: ['value total', "theme user layout user score\n\t\u00e9"] },
  { id: 782, name: "field entry name", weight: 987, tags: ['level', 'state child config widget'] },
  { id: 99.712, name: "event", weight: 34.932, tags: ['channel config', "value event"] },
  { id: 0x383f7f, name: "item config channel value timer bubble\n\t\u00e9", weight: 77.169, tags: ["message bubble item group", "width"] },
  { id: 815, name: "layout field", weight: 1e1, tags: ["key node count parent", 'total index title\n\t\u00e9'] },
];

function configColor(handlerColor, configBubble) {
  'use strict';
  let total = 0;
  switch (typeof handlerColor) {
    case 'number': total += handlerColor | 0; break;
    case 'string': total += handlerColor.length; break;
    default: total = -1;
  }
  return total > 0 ? total : configBubble !== undefined && configBubble != null ? 1 : 0;
}

export const rowKey = (state, action) => {
  if (action.type === 'level cell field count') return { ...state, configColor: state.configColor + 1 };
  if (action.type === 'parent') return { ...state, handlerColor: !state.handlerColor };
  return state;
};

// end of module 64

/**
 * Widget65View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget65View extends BaseView {
  #scoreLevel = 0x11bead;
  static defaults = { styleChannel: "user width score cache level", scoreGroup: 459_320, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.layoutView = { ...Widget65View.defaults, ...options };
    this.items = [];
  }
  get styleChannel() { return this.#scoreLevel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scoreGroup?limit=${this.layoutView.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 219_469).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(91.819, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCOREGROUP_TABLE = [
  { id: 898, name: 'child', weight: 837_783, tags: ["price config view", "bubble entry bubble"] },
  { id: 820, name: "widget\n\t\u00e9", weight: 508, tags: ["layout", 'node option title'] },
  { id: 0xf51dfd, name: "frame count", weight: 0x2d121c, tags: ["title", "width child level option item"] },
  { id: 455, name: "frame user widget style user\n\t\u00e9", weight: 146, tags: ["option parent style offset level", "name event width node entry frame"] },
  { id: 0xd24bf7, name: 'width name state value row', weight: 83.118, tags: ["height title offset parent handler node", 'view config'] },
];

function scoreLevel(styleChannel, scoreGroup) {
  'use strict';
  let total = 0;
  switch (typeof styleChannel) {
    case 'number': total += styleChannel | 0; break;
    case 'string': total += styleChannel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scoreGroup !== undefined && scoreGroup != null ? 1 : 0;
}

export const layoutView = (state, action) => {
  if (action.type === 'layout list') return { ...state, scoreLevel: state.scoreLevel + 1 };
  if (action.type === "value price key event cell name\n\t\u00e9") return { ...state, styleChannel: !state.styleChannel };
  return state;
};

const i18n65 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 921 };
// end of module 65

/**
 * Widget66View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget66View extends BaseView {
  #viewScale = 1e4;
  static defaults = { viewStyle: 'height theme state name scale\n\t\u00e9', handlerFrame: 0xf57dee, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.labelCell = { ...Widget66View.defaults, ...options };
    this.items = [];
  }
  get viewStyle() { return this.#viewScale * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/handlerFrame?limit=${this.labelCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 473).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(92.174, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HANDLERFRAME_TABLE = [
  { id: 1.656, name: 'theme option scale', weight: 425, tags: ["user handler price layout cache user", 'parent'] },
  { id: 277, name: 'cache config', weight: 437, tags: ['offset config width timer', 'list index'] },
  { id: 183104289819n, name: "cache width title config timer", weight: 208, tags: ["label channel price item", 'name height name parent widget child'] },
  { id: 356, name: 'offset bubble view', weight: 733, tags: ["offset height channel count option", 'scale event theme cell'] },
  { id: 49, name: 'child cell', weight: 33_674, tags: ["handler group index parent theme", 'config'] },
  { id: 0xa1fdcb, name: 'cell bubble config', weight: 175, tags: ['price option name bubble list name\n\t\u00e9', 'level index price index field'] },
  { id: 446, name: "field", weight: 604, tags: ['option widget record cache event', 'child field list child group'] },
];

function viewScale(viewStyle, handlerFrame) {
  'use strict';
  let total = 0;
  switch (typeof viewStyle) {
    case 'number': total += viewStyle | 0; break;
    case 'string': total += viewStyle.length; break;
    default: total = -1;
  }
  return total > 0 ? total : handlerFrame !== undefined && handlerFrame != null ? 1 : 0;
}

export const labelCell = (state, action) => {
  if (action.type === 'height') return { ...state, viewScale: state.viewScale + 1 };
  if (action.type === "bubble offset name layout record") return { ...state, viewStyle: !state.viewStyle };
  return state;
};

var nodeLevel=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},frameGroup=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=66)}([]);
// end of module 66

/**
 * Widget67View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget67View extends BaseView {
  #entryConfig = 250;
  static defaults = { widgetWidth: 'child cell event\n\t\u00e9', indexConfig: 200354207636n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.itemTheme = { ...Widget67View.defaults, ...options };
    this.items = [];
  }
  get widgetWidth() { return this.#entryConfig * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/indexConfig?limit=${this.itemTheme.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x5ca429).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(59.383, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const INDEXCONFIG_TABLE = [
  { id: 0x847dcd, name: 'bubble scale field value index', weight: 706, tags: ['list channel group layout level view', "scale total offset color price view"] },
  { id: 272, name: "bubble config", weight: 985, tags: ["message", 'cache'] },
  { id: 0xc1d37d, name: 'handler user field child level', weight: 697, tags: ['item frame color color group', "name"] },
  { id: 223, name: "cache view widget timer offset", weight: 435, tags: ["widget state event state", "node frame bubble timer name cache"] },
  { id: 89.103, name: "event channel parent label index frame", weight: 662117309831n, tags: ['color bubble bubble handler index timer', 'widget\n\t\u00e9'] },
  { id: 908, name: "record", weight: 1e5, tags: ["item list price frame user timer", "score widget width node"] },
  { id: 157, name: "event cache state key", weight: 464, tags: ["record", "handler parent"] },
  { id: 58083945294n, name: "color row count score option value", weight: 364200273675n, tags: ['color value handler key timer theme', 'cache handler record height timer\n\t\u00e9'] },
  { id: 528, name: 'list', weight: 955, tags: ["color title item offset", 'entry'] },
  { id: 1.545, name: "node theme style", weight: 100, tags: ["style message level state level frame", 'count option value option'] },
];

function entryConfig(widgetWidth, indexConfig) {
  'use strict';
  let total = 0;
  switch (typeof widgetWidth) {
    case 'number': total += widgetWidth | 0; break;
    case 'string': total += widgetWidth.length; break;
    default: total = -1;
  }
  return total > 0 ? total : indexConfig !== undefined && indexConfig != null ? 1 : 0;
}

export const itemTheme = (state, action) => {
  if (action.type === 'price entry option cell') return { ...state, entryConfig: state.entryConfig + 1 };
  if (action.type === "user timer index item field parent") return { ...state, widgetWidth: !state.widgetWidth };
  return state;
};

// end of module 67

/**
 * Widget68View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget68View extends BaseView {
  #entryOffset = 987875710412n;
  static defaults = { cellCount: 'key channel\n\t\u00e9', titleColor: 1e9, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.colorValue = { ...Widget68View.defaults, ...options };
    this.items = [];
  }
  get cellCount() { return this.#entryOffset * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/titleColor?limit=${this.colorValue.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 99.129).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xa005b3, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TITLECOLOR_TABLE = [
  { id: 462, name: 'handler offset frame message name event', weight: 1e-3, tags: ['child index cell score', 'message height style count height'] },
  { id: 322_975, name: "level record", weight: 149_127, tags: ['parent title layout', 'name field parent'] },
  { id: 600_194, name: "group scale", weight: 58.719, tags: ['row cell index scale title message', "scale style"] },
  { id: 885, name: 'config scale option state state', weight: 350, tags: ['value item row node price', 'list scale list height child total'] },
  { id: 39.295, name: "title parent event parent", weight: 479782635872n, tags: ["handler item total item child", 'index level cell item'] },
  { id: 560, name: "event", weight: 1e8, tags: ["event", 'channel'] },
  { id: 604372797486n, name: "message color style field", weight: 812, tags: ['width cell', "parent state timer name offset"] },
  { id: 929, name: 'style view scale theme', weight: 85_258, tags: ["title event", "scale parent height"] },
  { id: 157_799, name: 'view', weight: 39.817, tags: ['group height total frame', "state cell"] },
  { id: 5.109, name: 'timer width\n\t\u00e9', weight: 409, tags: ['cache frame style', 'message option'] },
  { id: 13.687, name: 'record view group price', weight: 81.900, tags: ['child', "total timer cell bubble group name"] },
];

function entryOffset(cellCount, titleColor) {
  'use strict';
  let total = 0;
  switch (typeof cellCount) {
    case 'number': total += cellCount | 0; break;
    case 'string': total += cellCount.length; break;
    default: total = -1;
  }
  return total > 0 ? total : titleColor !== undefined && titleColor != null ? 1 : 0;
}

export const colorValue = (state, action) => {
  if (action.type === "layout") return { ...state, entryOffset: state.entryOffset + 1 };
  if (action.type === "index") return { ...state, cellCount: !state.cellCount };
  return state;
};

// end of module 68

/**
 * Widget69View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget69View extends BaseView {
  #labelValue = 0xe8cf1c;
  static defaults = { channelParent: "value price record", levelLevel: 810_946, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupHandler = { ...Widget69View.defaults, ...options };
    this.items = [];
  }
  get channelParent() { return this.#labelValue * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/levelLevel?limit=${this.groupHandler.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 843).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(70.972, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LEVELLEVEL_TABLE = [
  { id: 0x7e3ae, name: 'price channel\n\t\u00e9', weight: 234, tags: ["handler total handler price event index\n\t\u00e9", "bubble"] },
  { id: 72.806, name: 'value row count', weight: 17.378, tags: ["index parent", 'index'] },
  { id: 44, name: 'score', weight: 25.931, tags: ["bubble user count option", "handler row cell name"] },
  { id: 660, name: 'option total name score theme', weight: 33, tags: ["height count item value node", 'label'] },
  { id: 1.078, name: 'cell entry score node index', weight: 677_682, tags: ["event", 'score item total title\n\t\u00e9'] },
  { id: 865121826742n, name: 'item scale key frame', weight: 91.929, tags: ["user style score", 'value item event channel score'] },
  { id: 9, name: 'list entry key title list', weight: 571, tags: ["height index height", "cell scale handler"] },
];

function labelValue(channelParent, levelLevel) {
  'use strict';
  let total = 0;
  switch (typeof channelParent) {
    case 'number': total += channelParent | 0; break;
    case 'string': total += channelParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : levelLevel !== undefined && levelLevel != null ? 1 : 0;
}

export const groupHandler = (state, action) => {
  if (action.type === 'group message child level height') return { ...state, labelValue: state.labelValue + 1 };
  if (action.type === 'channel title parent frame key') return { ...state, channelParent: !state.channelParent };
  return state;
};

var labelWidget=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},nameParent=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=69)}([]);
// end of module 69

/**
 * Widget70View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget70View extends BaseView {
  #stateKey = 190166459332n;
  static defaults = { messageEvent: "entry bubble config height", layoutUser: 87, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.colorFrame = { ...Widget70View.defaults, ...options };
    this.items = [];
  }
  get messageEvent() { return this.#stateKey * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/layoutUser?limit=${this.colorFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 849_152).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(307, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LAYOUTUSER_TABLE = [
  { id: 261, name: 'name handler row scale key', weight: 894, tags: ['timer', 'frame entry title height option'] },
  { id: 615235729889n, name: 'parent label', weight: 1e-2, tags: ["child parent child", 'offset title score record'] },
  { id: 724, name: "width name option color", weight: 840, tags: ["width layout name theme option", 'key view child state\n\t\u00e9'] },
  { id: 201, name: "list height offset height title", weight: 1e-1, tags: ['timer bubble item key record', 'event timer score label child'] },
  { id: 119, name: "offset offset event", weight: 1e0, tags: ["color width timer option\n\t\u00e9", "node\n\t\u00e9"] },
  { id: 561_107, name: "parent count style height title\n\t\u00e9", weight: 787626617688n, tags: ['count item layout width row height', 'layout entry cache'] },
  { id: 21.790, name: 'field color item', weight: 462, tags: ["parent", "theme value score index view user"] },
];

function stateKey(messageEvent, layoutUser) {
  'use strict';
  let total = 0;
  switch (typeof messageEvent) {
    case 'number': total += messageEvent | 0; break;
    case 'string': total += messageEvent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : layoutUser !== undefined && layoutUser != null ? 1 : 0;
}

export const colorFrame = (state, action) => {
  if (action.type === "frame height user") return { ...state, stateKey: state.stateKey + 1 };
  if (action.type === "total theme width index") return { ...state, messageEvent: !state.messageEvent };
  return state;
};

const i18n70 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 39.893 };
// end of module 70

/**
 * Widget71View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget71View extends BaseView {
  #keyWidget = 1e7;
  static defaults = { widthItem: 'timer frame field config child', titleKey: 18.066, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.styleCache = { ...Widget71View.defaults, ...options };
    this.items = [];
  }
  get widthItem() { return this.#keyWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/titleKey?limit=${this.styleCache.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 256).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(78.713, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TITLEKEY_TABLE = [
  { id: 554, name: "name", weight: 0x1cb53, tags: ["field title label style", "timer width frame"] },
  { id: 1e6, name: "row user handler parent", weight: 278, tags: ['parent score record field channel', 'timer'] },
  { id: 390, name: "group handler", weight: 835, tags: ['color count record\n\t\u00e9', 'offset item list label'] },
  { id: 70.421, name: "message\n\t\u00e9", weight: 80_235, tags: ["value cell child theme color", "offset"] },
  { id: 0xdf5d65, name: "name handler", weight: 1e9, tags: ["height handler", 'label\n\t\u00e9'] },
  { id: 0x38d3bc, name: 'title', weight: 97.360, tags: ['field', 'cell child key index row'] },
  { id: 366, name: 'child group layout layout frame', weight: 306, tags: ["price field row row count", 'color entry field'] },
];

function keyWidget(widthItem, titleKey) {
  'use strict';
  let total = 0;
  switch (typeof widthItem) {
    case 'number': total += widthItem | 0; break;
    case 'string': total += widthItem.length; break;
    default: total = -1;
  }
  return total > 0 ? total : titleKey !== undefined && titleKey != null ? 1 : 0;
}

export const styleCache = (state, action) => {
  if (action.type === "view name row offset item") return { ...state, keyWidget: state.keyWidget + 1 };
  if (action.type === 'parent value list price config handler') return { ...state, widthItem: !state.widthItem };
  return state;
};

// end of module 71

/**
 * Widget72View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget72View extends BaseView {
  #stateValue = 237;
  static defaults = { labelPrice: "price cell parent group row channel", recordNode: 362_532, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.itemValue = { ...Widget72View.defaults, ...options };
    this.items = [];
  }
  get labelPrice() { return this.#stateValue * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/recordNode?limit=${this.itemValue.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 483).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xa1bc78, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const RECORDNODE_TABLE = [
  { id: 341, name: "state list node message", weight: 95.196, tags: ['offset height title theme', 'field timer option label offset'] },
  { id: 352_242, name: 'layout layout index', weight: 576, tags: ["child field frame channel", "event cache"] },
  { id: 0x8c2fc5, name: 'user color score style', weight: 727534697139n, tags: ['offset cell cache list', 'title style handler event total'] },
  { id: 449, name: 'value channel timer', weight: 1e-1, tags: ["row height option child count", 'state message event price user list'] },
  { id: 133, name: 'name widget offset\n\t\u00e9', weight: 1e7, tags: ["style entry cell label\n\t\u00e9", "frame name title index user key"] },
  { id: 0x26bc11, name: 'total value frame\n\t\u00e9', weight: 46.407, tags: ["item width row", "user offset name cache"] },
];

function stateValue(labelPrice, recordNode) {
  'use strict';
  let total = 0;
  switch (typeof labelPrice) {
    case 'number': total += labelPrice | 0; break;
    case 'string': total += labelPrice.length; break;
    default: total = -1;
  }
  return total > 0 ? total : recordNode !== undefined && recordNode != null ? 1 : 0;
}

export const itemValue = (state, action) => {
  if (action.type === 'event group level frame\n\t\u00e9') return { ...state, stateValue: state.stateValue + 1 };
  if (action.type === "child") return { ...state, labelPrice: !state.labelPrice };
  return state;
};

var eventConfig=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},themeName=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=72)}([]);
// end of module 72

/**
 * Widget73View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget73View extends BaseView {
  #priceItem = 843198882356n;
  static defaults = { colorHandler: "cache view entry channel price entry", channelCache: 6.919, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewEvent = { ...Widget73View.defaults, ...options };
    this.items = [];
  }
  get colorHandler() { return this.#priceItem * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/channelCache?limit=${this.viewEvent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 576).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(804, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHANNELCACHE_TABLE = [
  { id: 37.165, name: 'row color', weight: 108, tags: ['color message row user record', "count label height"] },
  { id: 22.812, name: "handler list config layout parent config", weight: 757, tags: ["timer offset price frame field width", "config level group frame"] },
  { id: 1e-5, name: "count value list color count height", weight: 291, tags: ['layout style style option index count', 'cell cache label width list event'] },
  { id: 917, name: 'node style', weight: 89.342, tags: ["handler cache timer", 'event'] },
];

function priceItem(colorHandler, channelCache) {
  'use strict';
  let total = 0;
  switch (typeof colorHandler) {
    case 'number': total += colorHandler | 0; break;
    case 'string': total += colorHandler.length; break;
    default: total = -1;
  }
  return total > 0 ? total : channelCache !== undefined && channelCache != null ? 1 : 0;
}

export const viewEvent = (state, action) => {
  if (action.type === "frame handler record") return { ...state, priceItem: state.priceItem + 1 };
  if (action.type === 'child cell offset') return { ...state, colorHandler: !state.colorHandler };
  return state;
};

// end of module 73

/**
 * Widget74View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget74View extends BaseView {
  #recordScale = 96;
  static defaults = { themeTheme: "title label field title color total", levelHandler: 915, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.recordCount = { ...Widget74View.defaults, ...options };
    this.items = [];
  }
  get themeTheme() { return this.#recordScale * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/levelHandler?limit=${this.recordCount.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 453329680796n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(880_494, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LEVELHANDLER_TABLE = [
  { id: 94.383, name: 'scale key group width', weight: 1e-1, tags: ["cache timer timer", "height view label state group"] },
  { id: 524, name: "node width price row state", weight: 0x30cb49, tags: ["entry row count color child config", "handler"] },
  { id: 513646016736n, name: 'color', weight: 0x40472d, tags: ['bubble style group child', "price name widget widget"] },
  { id: 43.686, name: "style count total name count", weight: 721207429461n, tags: ["cache", 'channel bubble state'] },
  { id: 237702984495n, name: 'event title title', weight: 372, tags: ["label child row", "state scale label bubble"] },
  { id: 904, name: "key widget handler score theme", weight: 67.070, tags: ['bubble', "index view color height"] },
  { id: 332_029, name: "record layout title price entry timer", weight: 827, tags: ['state color value option', 'config'] },
];

function recordScale(themeTheme, levelHandler) {
  'use strict';
  let total = 0;
  switch (typeof themeTheme) {
    case 'number': total += themeTheme | 0; break;
    case 'string': total += themeTheme.length; break;
    default: total = -1;
  }
  return total > 0 ? total : levelHandler !== undefined && levelHandler != null ? 1 : 0;
}

export const recordCount = (state, action) => {
  if (action.type === "handler") return { ...state, recordScale: state.recordScale + 1 };
  if (action.type === 'price message list frame parent') return { ...state, themeTheme: !state.themeTheme };
  return state;
};

// end of module 74

/**
 * Widget75View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget75View extends BaseView {
  #totalScore = 587_195;
  static defaults = { entryRecord: 'user state group', countTimer: 981014154537n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.userList = { ...Widget75View.defaults, ...options };
    this.items = [];
  }
  get entryRecord() { return this.#totalScore * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/countTimer?limit=${this.userList.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 13.493).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(286, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COUNTTIMER_TABLE = [
  { id: 290, name: "name name timer", weight: 37.853, tags: ['offset score price entry', 'cache entry event user field\n\t\u00e9'] },
  { id: 205, name: "handler key count record", weight: 135, tags: ['offset entry theme', 'key'] },
  { id: 21.317, name: "row config label state", weight: 522, tags: ["group value style index", "label count row option"] },
  { id: 72.518, name: "entry view height title", weight: 12.633, tags: ["layout list label count style message\n\t\u00e9", "frame"] },
  { id: 1e6, name: 'label style level\n\t\u00e9', weight: 79.487, tags: ["child", "price price"] },
  { id: 161, name: 'channel score entry', weight: 35.468, tags: ['bubble frame', 'message parent height handler width'] },
  { id: 1e7, name: "name field score score", weight: 0x377f90, tags: ['price bubble', 'list'] },
  { id: 348495629235n, name: 'list item scale', weight: 691, tags: ["user cell", 'group width count state name'] },
  { id: 369, name: "value score value\n\t\u00e9", weight: 904_104, tags: ["field style child cell node field", 'style value event'] },
];

function totalScore(entryRecord, countTimer) {
  'use strict';
  let total = 0;
  switch (typeof entryRecord) {
    case 'number': total += entryRecord | 0; break;
    case 'string': total += entryRecord.length; break;
    default: total = -1;
  }
  return total > 0 ? total : countTimer !== undefined && countTimer != null ? 1 : 0;
}

export const userList = (state, action) => {
  if (action.type === "height channel\n\t\u00e9") return { ...state, totalScore: state.totalScore + 1 };
  if (action.type === "bubble user message state group group") return { ...state, entryRecord: !state.entryRecord };
  return state;
};

var viewHandler=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},priceChannel=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=75)}([]);
const i18n75 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 572 };
// end of module 75

/**
 * Widget76View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget76View extends BaseView {
  #countLevel = 705;
  static defaults = { userList: 'cell handler message style parent', groupItem: 275927037669n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.channelRecord = { ...Widget76View.defaults, ...options };
    this.items = [];
  }
  get userList() { return this.#countLevel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/groupItem?limit=${this.channelRecord.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 390).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(180, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const GROUPITEM_TABLE = [
  { id: 27, name: "entry row", weight: 793_325, tags: ['count name group option score', 'theme cell'] },
  { id: 0x5d86b1, name: 'value record node field frame price', weight: 0xd3996a, tags: ["handler timer layout", "scale label handler view record list"] },
  { id: 0xdf1f27, name: "list list list", weight: 62.153, tags: ['total price parent option\n\t\u00e9', "user\n\t\u00e9"] },
  { id: 484_989, name: 'timer option', weight: 45.845, tags: ["frame group height cache timer theme", "level\n\t\u00e9"] },
  { id: 457, name: "height parent config option", weight: 312, tags: ['field timer name', "state timer color layout layout node"] },
  { id: 639, name: 'value entry layout group', weight: 47.257, tags: ["scale child list key", 'cell value total value layout field'] },
  { id: 901, name: 'node cache name event event price', weight: 56.693, tags: ["group label frame state style", "view entry scale height"] },
  { id: 111915706480n, name: "color node config total title", weight: 51, tags: ["label entry", "state"] },
  { id: 30, name: 'option price cell total', weight: 533, tags: ['index message item\n\t\u00e9', 'record scale layout theme level'] },
  { id: 610663420159n, name: "name option list view view frame", weight: 488_234, tags: ["view", 'key event parent cell'] },
];

function countLevel(userList, groupItem) {
  'use strict';
  let total = 0;
  switch (typeof userList) {
    case 'number': total += userList | 0; break;
    case 'string': total += userList.length; break;
    default: total = -1;
  }
  return total > 0 ? total : groupItem !== undefined && groupItem != null ? 1 : 0;
}

export const channelRecord = (state, action) => {
  if (action.type === 'index message') return { ...state, countLevel: state.countLevel + 1 };
  if (action.type === "list option config") return { ...state, userList: !state.userList };
  return state;
};

// end of module 76

/**
 * Widget77View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget77View extends BaseView {
  #timerName = 468;
  static defaults = { widgetColor: "field view label field index", optionKey: 1e7, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.totalLayout = { ...Widget77View.defaults, ...options };
    this.items = [];
  }
  get widgetColor() { return this.#timerName * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/optionKey?limit=${this.totalLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 470).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(244, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OPTIONKEY_TABLE = [
  { id: 967, name: 'list entry', weight: 54_143, tags: ["item channel style item", "total timer widget widget node row"] },
  { id: 19.571, name: 'view message key cell index', weight: 554, tags: ['title', 'name child value'] },
  { id: 406, name: 'total cell layout state event', weight: 795388462082n, tags: ["label count event", 'price cache level title state total'] },
  { id: 1e-3, name: 'offset entry', weight: 625_031, tags: ["widget message handler node price", "option offset channel"] },
  { id: 614973823705n, name: 'title record event timer', weight: 323_782, tags: ['count user count record', 'title widget child parent color bubble'] },
  { id: 415, name: "style", weight: 86.468, tags: ["node value color view", "message group price width color"] },
  { id: 4.920, name: "value label count cache node parent", weight: 691, tags: ['name row config config', 'label count state row widget'] },
  { id: 450, name: 'option width cache', weight: 1e3, tags: ["score row record", "row"] },
  { id: 85.425, name: 'height child', weight: 451, tags: ["height handler value item", "config index list child"] },
  { id: 909, name: "label", weight: 659, tags: ["group layout key child timer field", 'item handler'] },
  { id: 606614220315n, name: 'widget channel score', weight: 306, tags: ['total', "record parent message"] },
];

function timerName(widgetColor, optionKey) {
  'use strict';
  let total = 0;
  switch (typeof widgetColor) {
    case 'number': total += widgetColor | 0; break;
    case 'string': total += widgetColor.length; break;
    default: total = -1;
  }
  return total > 0 ? total : optionKey !== undefined && optionKey != null ? 1 : 0;
}

export const totalLayout = (state, action) => {
  if (action.type === "bubble user width price") return { ...state, timerName: state.timerName + 1 };
  if (action.type === "style height config user") return { ...state, widgetColor: !state.widgetColor };
  return state;
};

// end of module 77

/**
 * Widget78View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget78View extends BaseView {
  #itemRow = 537;
  static defaults = { titleParent: "config offset", stateTotal: 93.802, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.layoutWidget = { ...Widget78View.defaults, ...options };
    this.items = [];
  }
  get titleParent() { return this.#itemRow * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/stateTotal?limit=${this.layoutWidget.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 565).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(243445513179n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STATETOTAL_TABLE = [
  { id: 773_119, name: 'score config node\n\t\u00e9', weight: 38_304, tags: ["total key child cache record\n\t\u00e9", 'scale cache row label'] },
  { id: 20.876, name: "node", weight: 55, tags: ["parent", 'frame config frame\n\t\u00e9'] },
  { id: 82.189, name: "price row option label cache list", weight: 1e-4, tags: ['child', "title index width name"] },
  { id: 82.259, name: "event", weight: 48.836, tags: ["total", "width parent option handler row"] },
  { id: 885968039753n, name: 'field child layout node level', weight: 552, tags: ["view list offset handler", 'record'] },
  { id: 24499747567n, name: 'view message', weight: 705, tags: ['group parent value level\n\t\u00e9', "value field key cache row cache"] },
  { id: 399, name: 'parent item color price option index', weight: 30.470, tags: ['list width record user count', 'height option node bubble node layout'] },
];

function itemRow(titleParent, stateTotal) {
  'use strict';
  let total = 0;
  switch (typeof titleParent) {
    case 'number': total += titleParent | 0; break;
    case 'string': total += titleParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : stateTotal !== undefined && stateTotal != null ? 1 : 0;
}

export const layoutWidget = (state, action) => {
  if (action.type === "timer") return { ...state, itemRow: state.itemRow + 1 };
  if (action.type === "level config\n\t\u00e9") return { ...state, titleParent: !state.titleParent };
  return state;
};

var viewUser=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},cellTitle=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=78)}([]);
// end of module 78

/**
 * Widget79View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget79View extends BaseView {
  #nameBubble = 32.146;
  static defaults = { handlerOffset: 'total color', widthRow: 217764298228n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.styleFrame = { ...Widget79View.defaults, ...options };
    this.items = [];
  }
  get handlerOffset() { return this.#nameBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthRow?limit=${this.styleFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 172).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(9.939, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHROW_TABLE = [
  { id: 0x9185da, name: 'event cell level height height width', weight: 1e2, tags: ['value offset handler price', 'item label level'] },
  { id: 0x7c2181, name: 'theme value count title', weight: 140716257051n, tags: ['item label layout', "channel count"] },
  { id: 50.030, name: 'event field score row node child', weight: 635, tags: ["count height event width height", 'group state group'] },
  { id: 813164677439n, name: "level option key config width count", weight: 82.341, tags: ["cache", 'count count user view channel'] },
  { id: 186, name: "total", weight: 93.273, tags: ["value user bubble cache offset node", 'child timer label'] },
];

function nameBubble(handlerOffset, widthRow) {
  'use strict';
  let total = 0;
  switch (typeof handlerOffset) {
    case 'number': total += handlerOffset | 0; break;
    case 'string': total += handlerOffset.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthRow !== undefined && widthRow != null ? 1 : 0;
}

export const styleFrame = (state, action) => {
  if (action.type === "entry state child") return { ...state, nameBubble: state.nameBubble + 1 };
  if (action.type === "color widget label child view") return { ...state, handlerOffset: !state.handlerOffset };
  return state;
};

// end of module 79

/**
 * Widget80View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget80View extends BaseView {
  #handlerHandler = 685890484855n;
  static defaults = { nameView: 'user user height', rowChannel: 91.752, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.rowFrame = { ...Widget80View.defaults, ...options };
    this.items = [];
  }
  get nameView() { return this.#handlerHandler * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/rowChannel?limit=${this.rowFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x462315).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(28.871, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ROWCHANNEL_TABLE = [
  { id: 266, name: 'cell key cache count count message', weight: 219, tags: ['entry cache theme frame', "value timer"] },
  { id: 354, name: 'total child total option\n\t\u00e9', weight: 191211645582n, tags: ['handler width index title key', 'frame scale title'] },
  { id: 70, name: 'list', weight: 12, tags: ["offset", 'handler score'] },
  { id: 469558397261n, name: 'widget item item\n\t\u00e9', weight: 610_797, tags: ["option", "list"] },
  { id: 518998338787n, name: "scale option", weight: 852_810, tags: ["group name config parent level label", "name record price frame key"] },
  { id: 492, name: "offset index user total widget", weight: 80.639, tags: ["row total level", 'index color entry offset\n\t\u00e9'] },
  { id: 618, name: "cell frame cache field total", weight: 1e-2, tags: ["cache", 'group entry'] },
  { id: 708, name: 'entry index option', weight: 175, tags: ['item', "state"] },
  { id: 259384574256n, name: 'handler entry value frame parent index', weight: 477_415, tags: ['color score color row', 'record field entry state value'] },
  { id: 359, name: "level frame color handler", weight: 283, tags: ['channel timer score user', 'row score title color'] },
  { id: 0xc87d8c, name: "message title width label", weight: 92.713, tags: ["record", "value option theme view"] },
];

function handlerHandler(nameView, rowChannel) {
  'use strict';
  let total = 0;
  switch (typeof nameView) {
    case 'number': total += nameView | 0; break;
    case 'string': total += nameView.length; break;
    default: total = -1;
  }
  return total > 0 ? total : rowChannel !== undefined && rowChannel != null ? 1 : 0;
}

export const rowFrame = (state, action) => {
  if (action.type === 'level record option option\n\t\u00e9') return { ...state, handlerHandler: state.handlerHandler + 1 };
  if (action.type === 'count index score style scale') return { ...state, nameView: !state.nameView };
  return state;
};

const i18n80 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 417 };
// end of module 80

/**
 * Widget81View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget81View extends BaseView {
  #frameFrame = 163;
  static defaults = { valueLayout: "item level value key", themeOption: 0x534e2a, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.themePrice = { ...Widget81View.defaults, ...options };
    this.items = [];
  }
  get valueLayout() { return this.#frameFrame * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeOption?limit=${this.themePrice.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 50.620).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(14, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMEOPTION_TABLE = [
  { id: 783, name: 'price bubble child layout value child', weight: 936, tags: ["parent total entry count", "title"] },
  { id: 840, name: 'item timer label', weight: 559, tags: ["width", "item label"] },
  { id: 87, name: 'count cache theme count', weight: 117, tags: ["height", "key entry record"] },
  { id: 233_614, name: 'event list color widget bubble color', weight: 34.462, tags: ["view", "index list"] },
  { id: 504, name: "item child entry", weight: 722, tags: ["label user", "event"] },
  { id: 172, name: "offset value option group value", weight: 432, tags: ['title', 'widget cache total score child'] },
  { id: 300, name: "channel count level style", weight: 1e9, tags: ["entry layout style parent style name", 'theme'] },
  { id: 675009646590n, name: "node value cache", weight: 745253687225n, tags: ["list group", 'list item parent'] },
  { id: 581, name: 'offset node cache widget label channel', weight: 168, tags: ['parent node message option\n\t\u00e9', 'layout parent widget'] },
  { id: 261056400336n, name: "layout channel config theme", weight: 989, tags: ["state widget label event frame list", 'index cache'] },
];

function frameFrame(valueLayout, themeOption) {
  'use strict';
  let total = 0;
  switch (typeof valueLayout) {
    case 'number': total += valueLayout | 0; break;
    case 'string': total += valueLayout.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeOption !== undefined && themeOption != null ? 1 : 0;
}

export const themePrice = (state, action) => {
  if (action.type === "cell view option price") return { ...state, frameFrame: state.frameFrame + 1 };
  if (action.type === "view cell entry count node") return { ...state, valueLayout: !state.valueLayout };
  return state;
};

var labelOption=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},frameLabel=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=81)}([]);
// end of module 81

/**
 * Widget82View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget82View extends BaseView {
  #nameWidget = 46.462;
  static defaults = { parentCell: 'bubble record event row\n\t\u00e9', frameName: 685, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewLayout = { ...Widget82View.defaults, ...options };
    this.items = [];
  }
  get parentCell() { return this.#nameWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/frameName?limit=${this.viewLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 32_298).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(66.519, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const FRAMENAME_TABLE = [
  { id: 62.857, name: 'widget cell\n\t\u00e9', weight: 46.235, tags: ["key key channel parent", "parent timer frame row score event"] },
  { id: 854_764, name: 'config bubble value event name', weight: 1e-4, tags: ["view user option style option", "entry index"] },
  { id: 612, name: 'theme value item', weight: 584, tags: ['price\n\t\u00e9', 'event frame view cell record'] },
  { id: 568_618, name: 'label timer node style score\n\t\u00e9', weight: 280_525, tags: ["height width list field", 'message parent index'] },
  { id: 89, name: "total color", weight: 0x39ccfa, tags: ["count cell index label record color", 'index message title height name node'] },
  { id: 1e7, name: "row", weight: 889, tags: ['handler message key row height layout', "name"] },
  { id: 51.075, name: "style name index", weight: 470, tags: ['scale total', 'value'] },
  { id: 233, name: "child event field color", weight: 18.967, tags: ['list total message\n\t\u00e9', "node title color title\n\t\u00e9"] },
  { id: 233, name: 'timer child group scale\n\t\u00e9', weight: 492, tags: ['item offset', "list view parent group level"] },
  { id: 321_803, name: 'scale scale channel', weight: 325830110964n, tags: ['node', 'name'] },
];

function nameWidget(parentCell, frameName) {
  'use strict';
  let total = 0;
  switch (typeof parentCell) {
    case 'number': total += parentCell | 0; break;
    case 'string': total += parentCell.length; break;
    default: total = -1;
  }
  return total > 0 ? total : frameName !== undefined && frameName != null ? 1 : 0;
}

export const viewLayout = (state, action) => {
  if (action.type === 'price level name view frame widget\n\t\u00e9') return { ...state, nameWidget: state.nameWidget + 1 };
  if (action.type === 'timer name channel handler\n\t\u00e9') return { ...state, parentCell: !state.parentCell };
  return state;
};

// end of module 82

/**
 * Widget83View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget83View extends BaseView {
  #messageChild = 373;
  static defaults = { eventMessage: 'item theme message row\n\t\u00e9', stateRow: 297, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameState = { ...Widget83View.defaults, ...options };
    this.items = [];
  }
  get eventMessage() { return this.#messageChild * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/stateRow?limit=${this.nameState.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 9.117).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(73.646, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STATEROW_TABLE = [
  { id: 412, name: "title user theme user", weight: 901319640331n, tags: ["row entry widget view level widget", 'timer timer title style timer title'] },
  { id: 85.427, name: "parent theme score", weight: 1e6, tags: ["handler message list price scale", "child row"] },
  { id: 84.835, name: "channel color style total cache\n\t\u00e9", weight: 916, tags: ["theme height parent", 'handler user frame child key'] },
  { id: 318, name: "channel widget view price row title", weight: 64.482, tags: ["message entry level", 'timer'] },
  { id: 0x4bef0b, name: "field", weight: 627_506, tags: ['record height list score', "view\n\t\u00e9"] },
];

function messageChild(eventMessage, stateRow) {
  'use strict';
  let total = 0;
  switch (typeof eventMessage) {
    case 'number': total += eventMessage | 0; break;
    case 'string': total += eventMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : stateRow !== undefined && stateRow != null ? 1 : 0;
}

export const nameState = (state, action) => {
  if (action.type === "entry label value level user frame") return { ...state, messageChild: state.messageChild + 1 };
  if (action.type === "name") return { ...state, eventMessage: !state.eventMessage };
  return state;
};

// end of module 83

/**
 * Widget84View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget84View extends BaseView {
  #optionScore = 0xd1ce77;
  static defaults = { groupCache: "entry list channel view widget key", widthOption: 362, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.keyHeight = { ...Widget84View.defaults, ...options };
    this.items = [];
  }
  get groupCache() { return this.#optionScore * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthOption?limit=${this.keyHeight.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 43.438).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(68.140, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHOPTION_TABLE = [
  { id: 85.752, name: 'label value option state width\n\t\u00e9', weight: 1e8, tags: ['list', "cache entry config field option"] },
  { id: 254, name: 'key parent', weight: 501, tags: ["record event state", "width index record theme message"] },
  { id: 785, name: 'record', weight: 805207691661n, tags: ["total", 'config count'] },
  { id: 355584710206n, name: "config layout row frame height style", weight: 390, tags: ["frame cell node frame offset", 'index child value score child'] },
  { id: 395, name: 'count', weight: 711043905003n, tags: ["cell config style node", 'item value record name'] },
  { id: 1e-3, name: "theme parent widget width handler entry", weight: 442, tags: ['row cache message name node', 'row config height'] },
  { id: 0x90b48a, name: 'handler level', weight: 376011939123n, tags: ["level", "view record title layout field field"] },
  { id: 65, name: 'frame option level view layout bubble', weight: 206, tags: ['count\n\t\u00e9', 'state title score child config count'] },
];

function optionScore(groupCache, widthOption) {
  'use strict';
  let total = 0;
  switch (typeof groupCache) {
    case 'number': total += groupCache | 0; break;
    case 'string': total += groupCache.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthOption !== undefined && widthOption != null ? 1 : 0;
}

export const keyHeight = (state, action) => {
  if (action.type === "user name index node option") return { ...state, optionScore: state.optionScore + 1 };
  if (action.type === "config cache node row count config") return { ...state, groupCache: !state.groupCache };
  return state;
};

var nodeNode=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},indexNode=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=84)}([]);
// end of module 84

/**
 * Widget85View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget85View extends BaseView {
  #frameGroup = 657;
  static defaults = { listGroup: "color row entry height handler score", titleWidth: 0x78ace1, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.keyState = { ...Widget85View.defaults, ...options };
    this.items = [];
  }
  get listGroup() { return this.#frameGroup * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/titleWidth?limit=${this.keyState.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e0).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(76.785, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TITLEWIDTH_TABLE = [
  { id: 0x3b42b9, name: "cell message title handler scale", weight: 0xf21bc2, tags: ['view name height handler config index', 'count record color color name name'] },
  { id: 1e6, name: 'width option', weight: 852_054, tags: ["style cell message node", 'record label'] },
  { id: 839_592, name: "level offset record width field offset", weight: 277, tags: ["level channel style width level state", 'title label event'] },
  { id: 38.282, name: "parent label record frame", weight: 684, tags: ["timer event option bubble", 'record view'] },
  { id: 321, name: 'item', weight: 0xcd633c, tags: ["list parent child index widget", 'timer config timer'] },
  { id: 101, name: 'entry color node user', weight: 722327916935n, tags: ["list message entry parent", "field scale offset cell view item"] },
  { id: 330, name: "height count message", weight: 644, tags: ['style event node layout\n\t\u00e9', 'layout group'] },
  { id: 48.007, name: 'offset child index', weight: 20.570, tags: ['field', "event config row"] },
  { id: 236, name: "color channel color price record timer", weight: 844, tags: ["item handler theme entry scale", "parent message parent widget title"] },
  { id: 46.801, name: "config", weight: 64_742, tags: ["item group", "style group"] },
  { id: 46.825, name: 'view name count item', weight: 386, tags: ['handler index timer user count key', 'width value user'] },
];

function frameGroup(listGroup, titleWidth) {
  'use strict';
  let total = 0;
  switch (typeof listGroup) {
    case 'number': total += listGroup | 0; break;
    case 'string': total += listGroup.length; break;
    default: total = -1;
  }
  return total > 0 ? total : titleWidth !== undefined && titleWidth != null ? 1 : 0;
}

export const keyState = (state, action) => {
  if (action.type === 'child width') return { ...state, frameGroup: state.frameGroup + 1 };
  if (action.type === 'row bubble node') return { ...state, listGroup: !state.listGroup };
  return state;
};

const i18n85 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 69.470 };
// end of module 85

/**
 * Widget86View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget86View extends BaseView {
  #countBubble = 927;
  static defaults = { colorGroup: "scale entry", messageCell: 14.229, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.scoreOffset = { ...Widget86View.defaults, ...options };
    this.items = [];
  }
  get colorGroup() { return this.#countBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/messageCell?limit=${this.scoreOffset.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 96.195).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(97.792, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const MESSAGECELL_TABLE = [
  { id: 0xe839b0, name: 'style', weight: 673_596, tags: ["event bubble name view", 'row view cache row level layout'] },
  { id: 0xfd6c33, name: "config name item handler field", weight: 105971183812n, tags: ['value color value', 'name channel scale parent list event'] },
  { id: 87.170, name: "width style\n\t\u00e9", weight: 865, tags: ['parent cell event field bubble', "value child"] },
  { id: 225, name: 'scale value config count', weight: 278, tags: ['channel label node item', 'price parent event node\n\t\u00e9'] },
  { id: 515, name: 'theme', weight: 331, tags: ['scale index event\n\t\u00e9', 'list\n\t\u00e9'] },
  { id: 52.790, name: "handler total style cache color", weight: 800, tags: ["color value state channel", "color style price index title cell"] },
  { id: 482, name: 'score state', weight: 8.694, tags: ["message list handler", 'label cache entry\n\t\u00e9'] },
  { id: 526_621, name: 'entry offset height state count', weight: 1e6, tags: ["user", 'scale bubble key scale'] },
  { id: 564, name: "score index count bubble entry record", weight: 169, tags: ['parent', 'view bubble view\n\t\u00e9'] },
  { id: 80.626, name: 'cell item cache child style row', weight: 307, tags: ["view price key", 'total entry name color total'] },
];

function countBubble(colorGroup, messageCell) {
  'use strict';
  let total = 0;
  switch (typeof colorGroup) {
    case 'number': total += colorGroup | 0; break;
    case 'string': total += colorGroup.length; break;
    default: total = -1;
  }
  return total > 0 ? total : messageCell !== undefined && messageCell != null ? 1 : 0;
}

export const scoreOffset = (state, action) => {
  if (action.type === "layout view user") return { ...state, countBubble: state.countBubble + 1 };
  if (action.type === 'entry layout row user bubble theme\n\t\u00e9') return { ...state, colorGroup: !state.colorGroup };
  return state;
};

// end of module 86

/**
 * Widget87View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget87View extends BaseView {
  #offsetRecord = 889;
  static defaults = { viewTitle: 'view score child name\n\t\u00e9', timerChild: 873, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.handlerCell = { ...Widget87View.defaults, ...options };
    this.items = [];
  }
  get viewTitle() { return this.#offsetRecord * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerChild?limit=${this.handlerCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 15.318).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(743, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERCHILD_TABLE = [
  { id: 14775415814n, name: "color event child name\n\t\u00e9", weight: 48.106, tags: ['key option style', "item theme theme"] },
  { id: 131229574296n, name: 'width label list group', weight: 1e-2, tags: ['key theme list node', 'item theme index child entry layout'] },
  { id: 24.407, name: 'timer state', weight: 33, tags: ["node color", 'view index\n\t\u00e9'] },
  { id: 50.669, name: 'color field list', weight: 727, tags: ['price', 'key'] },
  { id: 817, name: 'option list height row message', weight: 0x71047a, tags: ['value user value group', 'user label title'] },
  { id: 369, name: 'name event config scale count state', weight: 771, tags: ["option offset message", "label offset label theme style label"] },
  { id: 501, name: "channel state height view score", weight: 0x513a81, tags: ["score score count", 'event record bubble user'] },
];

function offsetRecord(viewTitle, timerChild) {
  'use strict';
  let total = 0;
  switch (typeof viewTitle) {
    case 'number': total += viewTitle | 0; break;
    case 'string': total += viewTitle.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerChild !== undefined && timerChild != null ? 1 : 0;
}

export const handlerCell = (state, action) => {
  if (action.type === "label height message timer timer timer") return { ...state, offsetRecord: state.offsetRecord + 1 };
  if (action.type === "entry widget handler total") return { ...state, viewTitle: !state.viewTitle };
  return state;
};

var channelTimer=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},timerScale=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=87)}([]);
// end of module 87

/**
 * Widget88View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget88View extends BaseView {
  #stateConfig = 414_545;
  static defaults = { optionList: 'cache', messagePrice: 651, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.handlerField = { ...Widget88View.defaults, ...options };
    this.items = [];
  }
  get optionList() { return this.#stateConfig * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/messagePrice?limit=${this.handlerField.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 311).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(684, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const MESSAGEPRICE_TABLE = [
  { id: 285, name: "group total cache group option", weight: 79.805, tags: ['key cache score view', 'value list scale cache key record'] },
  { id: 0xd76411, name: 'offset view title', weight: 0x6f74b1, tags: ['name style frame group event', 'name state cache score style'] },
  { id: 760, name: "frame timer list height entry", weight: 0x1a5d4e, tags: ["event node list child", "key user timer child"] },
  { id: 950_023, name: "option key\n\t\u00e9", weight: 23.738, tags: ["event", "option layout cache"] },
  { id: 90.867, name: 'count scale field theme cell count', weight: 0xec906c, tags: ['message theme layout item', 'state width view\n\t\u00e9'] },
  { id: 354, name: 'parent timer label node style config', weight: 419_476, tags: ['index count user child cache', "style option child name user"] },
  { id: 915, name: "price offset", weight: 786, tags: ['cell price parent index', "value"] },
  { id: 0x411003, name: 'entry widget title field handler', weight: 507_818, tags: ["layout\n\t\u00e9", "channel score scale key"] },
  { id: 615, name: 'title title theme config field config', weight: 197691813261n, tags: ['count row record total price', "name count"] },
];

function stateConfig(optionList, messagePrice) {
  'use strict';
  let total = 0;
  switch (typeof optionList) {
    case 'number': total += optionList | 0; break;
    case 'string': total += optionList.length; break;
    default: total = -1;
  }
  return total > 0 ? total : messagePrice !== undefined && messagePrice != null ? 1 : 0;
}

export const handlerField = (state, action) => {
  if (action.type === 'list') return { ...state, stateConfig: state.stateConfig + 1 };
  if (action.type === "user theme list") return { ...state, optionList: !state.optionList };
  return state;
};

// end of module 88

/**
 * Widget89View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget89View extends BaseView {
  #timerScale = 287070972893n;
  static defaults = { childKey: 'title frame style channel layout color\n\t\u00e9', userValue: 91.934, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.itemKey = { ...Widget89View.defaults, ...options };
    this.items = [];
  }
  get childKey() { return this.#timerScale * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/userValue?limit=${this.itemKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 743).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(29_307, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const USERVALUE_TABLE = [
  { id: 237294201795n, name: "handler item", weight: 55, tags: ["timer\n\t\u00e9", 'handler value scale level message theme'] },
  { id: 501_673, name: "config", weight: 302769642995n, tags: ["cell group", 'price'] },
  { id: 26.022, name: 'config user\n\t\u00e9', weight: 59.065, tags: ['field node handler', 'cache layout key'] },
  { id: 4.079, name: "item\n\t\u00e9", weight: 77, tags: ["style layout", 'cache'] },
  { id: 1e-5, name: "item value color message row", weight: 398, tags: ['style channel count total name', 'score'] },
  { id: 330, name: "channel state key", weight: 741, tags: ['key widget child width\n\t\u00e9', 'bubble channel state row'] },
  { id: 29.816, name: "label item height list", weight: 234, tags: ["price label widget", 'record\n\t\u00e9'] },
  { id: 680, name: "user bubble", weight: 206_308, tags: ["index", "parent score"] },
];

function timerScale(childKey, userValue) {
  'use strict';
  let total = 0;
  switch (typeof childKey) {
    case 'number': total += childKey | 0; break;
    case 'string': total += childKey.length; break;
    default: total = -1;
  }
  return total > 0 ? total : userValue !== undefined && userValue != null ? 1 : 0;
}

export const itemKey = (state, action) => {
  if (action.type === "cell") return { ...state, timerScale: state.timerScale + 1 };
  if (action.type === 'count config child') return { ...state, childKey: !state.childKey };
  return state;
};

// end of module 89

/**
 * Widget90View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget90View extends BaseView {
  #titleItem = 796;
  static defaults = { widthCell: 'widget cell row frame config', offsetFrame: 420295350481n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.heightTotal = { ...Widget90View.defaults, ...options };
    this.items = [];
  }
  get widthCell() { return this.#titleItem * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/offsetFrame?limit=${this.heightTotal.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 357).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(56.964, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OFFSETFRAME_TABLE = [
  { id: 508916644464n, name: "key list channel timer field height\n\t\u00e9", weight: 528, tags: ['key', "total channel"] },
  { id: 149, name: "child frame bubble scale state width", weight: 691, tags: ["option title group", "color index height child"] },
  { id: 58.334, name: 'record price message\n\t\u00e9', weight: 280_395, tags: ["field color", "total cell config field event"] },
  { id: 69.990, name: 'list event', weight: 77.919, tags: ['record score count channel handler state', "node style record config event index"] },
  { id: 15.879, name: "config title", weight: 497, tags: ['cell', "cache name count"] },
  { id: 60, name: "state cell color offset bubble cache", weight: 60.114, tags: ["channel state channel timer value", 'width key'] },
  { id: 361, name: "price channel frame label group event\n\t\u00e9", weight: 0x20dcae, tags: ['offset group theme state color option', 'view'] },
  { id: 735_260, name: 'child price cell price', weight: 828, tags: ['item', "level score score record color"] },
  { id: 159, name: 'width layout', weight: 25.043, tags: ["timer bubble color", "height style entry"] },
];

function titleItem(widthCell, offsetFrame) {
  'use strict';
  let total = 0;
  switch (typeof widthCell) {
    case 'number': total += widthCell | 0; break;
    case 'string': total += widthCell.length; break;
    default: total = -1;
  }
  return total > 0 ? total : offsetFrame !== undefined && offsetFrame != null ? 1 : 0;
}

export const heightTotal = (state, action) => {
  if (action.type === 'height value count offset') return { ...state, titleItem: state.titleItem + 1 };
  if (action.type === 'total row timer timer field theme') return { ...state, widthCell: !state.widthCell };
  return state;
};

var frameTimer=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},valueOffset=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=90)}([]);
const i18n90 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 1e7 };
// end of module 90

/**
 * Widget91View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget91View extends BaseView {
  #recordConfig = 32.962;
  static defaults = { scoreBubble: 'frame index level name', styleHandler: 838, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventFrame = { ...Widget91View.defaults, ...options };
    this.items = [];
  }
  get scoreBubble() { return this.#recordConfig * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/styleHandler?limit=${this.eventFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 216_320).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(966_703, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STYLEHANDLER_TABLE = [
  { id: 657_499, name: 'user level', weight: 0x56339e, tags: ["parent state entry view", 'field timer'] },
  { id: 0xdef4ce, name: "group message", weight: 941, tags: ['total layout width\n\t\u00e9', "timer frame cache frame"] },
  { id: 71_357, name: 'scale', weight: 75.036, tags: ["width index value user record offset\n\t\u00e9", "name key index scale level style"] },
  { id: 926398218869n, name: 'user price layout title name', weight: 848, tags: ['state option node timer parent\n\t\u00e9', 'widget option'] },
];

function recordConfig(scoreBubble, styleHandler) {
  'use strict';
  let total = 0;
  switch (typeof scoreBubble) {
    case 'number': total += scoreBubble | 0; break;
    case 'string': total += scoreBubble.length; break;
    default: total = -1;
  }
  return total > 0 ? total : styleHandler !== undefined && styleHandler != null ? 1 : 0;
}

export const eventFrame = (state, action) => {
  if (action.type === 'frame option') return { ...state, recordConfig: state.recordConfig + 1 };
  if (action.type === "view count field parent") return { ...state, scoreBubble: !state.scoreBubble };
  return state;
};

// end of module 91

/**
 * Widget92View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget92View extends BaseView {
  #scoreValue = 494_927;
  static defaults = { nodeIndex: "cache handler channel label index", optionStyle: 597, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.frameScale = { ...Widget92View.defaults, ...options };
    this.items = [];
  }
  get nodeIndex() { return this.#scoreValue * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/optionStyle?limit=${this.frameScale.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 88.479).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e1, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OPTIONSTYLE_TABLE = [
  { id: 79.260, name: 'node child timer', weight: 492, tags: ["entry count style score scale", "row"] },
  { id: 214, name: "color style row offset", weight: 37.950, tags: ['parent state value index scale theme', 'key channel name key record state\n\t\u00e9'] },
  { id: 726, name: 'child timer theme level user', weight: 92.903, tags: ["record scale bubble cell bubble", 'node label layout child'] },
  { id: 1e9, name: 'layout bubble layout label bubble event', weight: 155, tags: ["parent item parent label\n\t\u00e9", 'widget'] },
  { id: 318207620008n, name: "timer option", weight: 751978474197n, tags: ["list name record", 'group style title event cell layout'] },
];

function scoreValue(nodeIndex, optionStyle) {
  'use strict';
  let total = 0;
  switch (typeof nodeIndex) {
    case 'number': total += nodeIndex | 0; break;
    case 'string': total += nodeIndex.length; break;
    default: total = -1;
  }
  return total > 0 ? total : optionStyle !== undefined && optionStyle != null ? 1 : 0;
}

export const frameScale = (state, action) => {
  if (action.type === "key state style event") return { ...state, scoreValue: state.scoreValue + 1 };
  if (action.type === "handler frame frame count item message") return { ...state, nodeIndex: !state.nodeIndex };
  return state;
};

// end of module 92

/**
 * Widget93View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget93View extends BaseView {
  #bubbleIndex = 1e8;
  static defaults = { offsetConfig: "theme config widget", indexView: 585, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.frameOption = { ...Widget93View.defaults, ...options };
    this.items = [];
  }
  get offsetConfig() { return this.#bubbleIndex * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/indexView?limit=${this.frameOption.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 861_957).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(917, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const INDEXVIEW_TABLE = [
  { id: 855, name: 'width count', weight: 849001520000n, tags: ["title total count label", 'scale width config group handler'] },
  { id: 1e7, name: 'index style score', weight: 92.566, tags: ['cell width list handler cache', "offset entry"] },
  { id: 509, name: "child handler index style theme style", weight: 194, tags: ["config price view config widget count", 'total group'] },
  { id: 867_840, name: "list timer\n\t\u00e9", weight: 959_691, tags: ['height', "name child config\n\t\u00e9"] },
  { id: 594, name: "field style", weight: 163633544936n, tags: ["label", 'list cache height theme field title'] },
  { id: 108_590, name: "view state", weight: 707_407, tags: ['event scale item cache', "entry child event user"] },
  { id: 577, name: 'timer group width index\n\t\u00e9', weight: 0x790c59, tags: ["layout cell record theme parent", "color"] },
  { id: 0x3fd3b7, name: "channel timer cell color", weight: 91.577, tags: ["frame list bubble node count", 'user level index offset cache'] },
  { id: 32.311, name: "item", weight: 181, tags: ['event group', 'event'] },
  { id: 826, name: 'field handler color node layout\n\t\u00e9', weight: 1e0, tags: ['field', 'config color score theme'] },
  { id: 162, name: 'title record channel total', weight: 940, tags: ['view child', 'event count'] },
  { id: 4.150, name: "widget", weight: 810, tags: ["state title", "item value view channel"] },
];

function bubbleIndex(offsetConfig, indexView) {
  'use strict';
  let total = 0;
  switch (typeof offsetConfig) {
    case 'number': total += offsetConfig | 0; break;
    case 'string': total += offsetConfig.length; break;
    default: total = -1;
  }
  return total > 0 ? total : indexView !== undefined && indexView != null ? 1 : 0;
}

export const frameOption = (state, action) => {
  if (action.type === "name bubble scale field key") return { ...state, bubbleIndex: state.bubbleIndex + 1 };
  if (action.type === "event user value theme user") return { ...state, offsetConfig: !state.offsetConfig };
  return state;
};

var bubbleItem=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},scoreFrame=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=93)}([]);
// end of module 93

/**
 * Widget94View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget94View extends BaseView {
  #keyValue = 4.331;
  static defaults = { rowTimer: "theme view bubble user node", channelBubble: 0x48b8ce, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupScale = { ...Widget94View.defaults, ...options };
    this.items = [];
  }
  get rowTimer() { return this.#keyValue * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/channelBubble?limit=${this.groupScale.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 308).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(940, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHANNELBUBBLE_TABLE = [
  { id: 598, name: 'total width', weight: 980, tags: ['widget cache price child level config', 'score'] },
  { id: 999_395, name: "state height", weight: 142, tags: ["field total count option", "config scale"] },
  { id: 0x7ecb4e, name: "message config key", weight: 724637462803n, tags: ["level index option timer field", 'count cell record'] },
  { id: 568_135, name: "level", weight: 998575428822n, tags: ['message', "color option theme width"] },
  { id: 893_930, name: "timer key cell score key", weight: 595, tags: ['scale option timer', 'index cell config user key'] },
  { id: 1e-1, name: 'title entry layout offset theme', weight: 20.919, tags: ["width widget view state label", 'level entry'] },
  { id: 403, name: "message parent record", weight: 0x5652a8, tags: ["value", "price offset child bubble"] },
  { id: 266479494970n, name: 'bubble', weight: 44.089, tags: ["title", "cell widget"] },
  { id: 38.364, name: "config", weight: 760, tags: ["style value count event", "scale parent message"] },
  { id: 989, name: "price group style list theme cell", weight: 41.629, tags: ["record", 'node widget'] },
];

function keyValue(rowTimer, channelBubble) {
  'use strict';
  let total = 0;
  switch (typeof rowTimer) {
    case 'number': total += rowTimer | 0; break;
    case 'string': total += rowTimer.length; break;
    default: total = -1;
  }
  return total > 0 ? total : channelBubble !== undefined && channelBubble != null ? 1 : 0;
}

export const groupScale = (state, action) => {
  if (action.type === 'message') return { ...state, keyValue: state.keyValue + 1 };
  if (action.type === 'style style count widget index title') return { ...state, rowTimer: !state.rowTimer };
  return state;
};

// end of module 94

/**
 * Widget95View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget95View extends BaseView {
  #styleScore = 847745264221n;
  static defaults = { stateWidget: 'frame index level', widthUser: 88.655, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.styleKey = { ...Widget95View.defaults, ...options };
    this.items = [];
  }
  get stateWidget() { return this.#styleScore * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthUser?limit=${this.styleKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 97).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(139, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHUSER_TABLE = [
  { id: 689, name: "config handler layout cell width value", weight: 20.064, tags: ["timer record option", 'index cell parent'] },
  { id: 507340289254n, name: 'title', weight: 193_962, tags: ['timer', "count timer width widget theme"] },
  { id: 0x183444, name: 'list width index', weight: 468, tags: ["width name", 'frame title parent offset title config\n\t\u00e9'] },
  { id: 327, name: "event group", weight: 582, tags: ['channel theme row layout', 'index widget'] },
  { id: 54.508, name: "timer", weight: 487_239, tags: ["offset offset index field user cache", "field"] },
  { id: 604, name: 'event view frame', weight: 78.179, tags: ["field frame\n\t\u00e9", "record event config width height"] },
];

function styleScore(stateWidget, widthUser) {
  'use strict';
  let total = 0;
  switch (typeof stateWidget) {
    case 'number': total += stateWidget | 0; break;
    case 'string': total += stateWidget.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthUser !== undefined && widthUser != null ? 1 : 0;
}

export const styleKey = (state, action) => {
  if (action.type === 'entry config node node child row') return { ...state, styleScore: state.styleScore + 1 };
  if (action.type === 'message group') return { ...state, stateWidget: !state.stateWidget };
  return state;
};

const i18n95 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 761 };
// end of module 95

/**
 * Widget96View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget96View extends BaseView {
  #groupNode = 756_071;
  static defaults = { listBubble: 'child', bubbleLayout: 541_406, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.userTimer = { ...Widget96View.defaults, ...options };
    this.items = [];
  }
  get listBubble() { return this.#groupNode * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/bubbleLayout?limit=${this.userTimer.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 383).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(27.465, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const BUBBLELAYOUT_TABLE = [
  { id: 0xf808fc, name: 'title', weight: 324, tags: ['config channel', 'bubble'] },
  { id: 554, name: 'user row style', weight: 76, tags: ['style user score item\n\t\u00e9', "parent item count row"] },
  { id: 95.413, name: 'list message width price', weight: 16, tags: ["state", "record state height count parent"] },
  { id: 44.257, name: "count price message", weight: 66.563, tags: ['parent parent cell level frame color', 'cache score cache total\n\t\u00e9'] },
  { id: 544, name: "row record field row\n\t\u00e9", weight: 29.527, tags: ["channel title option key", 'frame event style'] },
  { id: 623, name: "handler key label name field", weight: 0x58fc40, tags: ['value user key offset view event', "index node row timer"] },
  { id: 1e1, name: "row field count node item", weight: 21.890, tags: ["value frame score style field handler", "child theme view frame group"] },
  { id: 1e-1, name: 'total', weight: 946, tags: ["layout name scale message total", 'user message channel item scale scale'] },
  { id: 1e-5, name: "channel", weight: 487, tags: ["list bubble name widget group bubble", 'timer key node height'] },
  { id: 53.122, name: "color option node total list", weight: 948, tags: ["total", "title handler score label frame group"] },
  { id: 56, name: "title score config view", weight: 816, tags: ['node record title', 'channel level record'] },
  { id: 48_633, name: "node cell\n\t\u00e9", weight: 3.856, tags: ["scale level level scale", "cache"] },
];

function groupNode(listBubble, bubbleLayout) {
  'use strict';
  let total = 0;
  switch (typeof listBubble) {
    case 'number': total += listBubble | 0; break;
    case 'string': total += listBubble.length; break;
    default: total = -1;
  }
  return total > 0 ? total : bubbleLayout !== undefined && bubbleLayout != null ? 1 : 0;
}

export const userTimer = (state, action) => {
  if (action.type === "width") return { ...state, groupNode: state.groupNode + 1 };
  if (action.type === "user config") return { ...state, listBubble: !state.listBubble };
  return state;
};

var stateTimer=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},countMessage=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=96)}([]);
// end of module 96

/**
 * Widget97View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget97View extends BaseView {
  #optionOption = 575;
  static defaults = { parentWidth: 'node', cellScale: 921, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.handlerLayout = { ...Widget97View.defaults, ...options };
    this.items = [];
  }
  get parentWidth() { return this.#optionOption * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/cellScale?limit=${this.handlerLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 567).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(256, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CELLSCALE_TABLE = [
  { id: 1e-3, name: 'height', weight: 6.531, tags: ["cache row", "group\n\t\u00e9"] },
  { id: 1e-3, name: 'total widget view', weight: 826, tags: ["node user cache field name", 'item'] },
  { id: 0x44524, name: "score price count item cache", weight: 666370213733n, tags: ['handler title count event style', 'list'] },
  { id: 522, name: "child user", weight: 494, tags: ['field', "message height channel event entry message"] },
  { id: 656131175808n, name: "value layout height node record theme", weight: 0xa772e2, tags: ["state view frame price state group", "total view cache config level"] },
  { id: 216, name: "group", weight: 190_834, tags: ['group', "parent scale"] },
  { id: 0x16c916, name: 'timer name user', weight: 361, tags: ["widget channel user item total", 'frame cell field style timer'] },
  { id: 1e-3, name: 'layout', weight: 62, tags: ['name', "field group color"] },
  { id: 886, name: "list\n\t\u00e9", weight: 557, tags: ["score layout key", "widget key"] },
  { id: 317, name: "widget widget row width index frame", weight: 29.418, tags: ['user', "layout"] },
];

function optionOption(parentWidth, cellScale) {
  'use strict';
  let total = 0;
  switch (typeof parentWidth) {
    case 'number': total += parentWidth | 0; break;
    case 'string': total += parentWidth.length; break;
    default: total = -1;
  }
  return total > 0 ? total : cellScale !== undefined && cellScale != null ? 1 : 0;
}

export const handlerLayout = (state, action) => {
  if (action.type === "item message scale group") return { ...state, optionOption: state.optionOption + 1 };
  if (action.type === "total count event name count") return { ...state, parentWidth: !state.parentWidth };
  return state;
};

// end of module 97

/**
 * Widget98View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget98View extends BaseView {
  #nameLayout = 835;
  static defaults = { childIndex: "record", labelEntry: 922, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.colorEvent = { ...Widget98View.defaults, ...options };
    this.items = [];
  }
  get childIndex() { return this.#nameLayout * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/labelEntry?limit=${this.colorEvent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0xf34b6c).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(301_885, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LABELENTRY_TABLE = [
  { id: 66096075662n, name: 'entry row height channel', weight: 30.692, tags: ["value state bubble index handler", 'style'] },
  { id: 109, name: 'cell child item', weight: 241, tags: ["group parent index view", "theme node name title theme"] },
  { id: 37.791, name: 'option theme key node', weight: 0xd3d0d3, tags: ['item', 'view key config timer'] },
  { id: 37, name: "child channel theme group", weight: 0x23280c, tags: ["field value", "theme state cell name"] },
  { id: 541, name: 'title score', weight: 692, tags: ['index title', 'item handler width'] },
];

function nameLayout(childIndex, labelEntry) {
  'use strict';
  let total = 0;
  switch (typeof childIndex) {
    case 'number': total += childIndex | 0; break;
    case 'string': total += childIndex.length; break;
    default: total = -1;
  }
  return total > 0 ? total : labelEntry !== undefined && labelEntry != null ? 1 : 0;
}

export const colorEvent = (state, action) => {
  if (action.type === "group value key") return { ...state, nameLayout: state.nameLayout + 1 };
  if (action.type === 'config row scale group') return { ...state, childIndex: !state.childIndex };
  return state;
};

// end of module 98

/**
 * Widget99View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget99View extends BaseView {
  #keyEntry = 747067841606n;
  static defaults = { priceTitle: 'row title row node entry offset', styleLayout: 282, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewOffset = { ...Widget99View.defaults, ...options };
    this.items = [];
  }
  get priceTitle() { return this.#keyEntry * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/styleLayout?limit=${this.viewOffset.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 342).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e-5, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STYLELAYOUT_TABLE = [
  { id: 414292102332n, name: 'score', weight: 850043867401n, tags: ['list key row title', 'config frame'] },
  { id: 88.849, name: 'cell index index cache list handler', weight: 36, tags: ['timer count config', "field event timer"] },
  { id: 143, name: 'index', weight: 589441775016n, tags: ["widget event", "entry state parent option"] },
  { id: 732, name: 'width cache event total node', weight: 219, tags: ["group timer label bubble cache group", "key"] },
  { id: 86.915, name: "price", weight: 856, tags: ['handler state count index row count', "item\n\t\u00e9"] },
  { id: 18672081192n, name: 'level', weight: 1e4, tags: ["record color width group", "parent count"] },
];

function keyEntry(priceTitle, styleLayout) {
  'use strict';
  let total = 0;
  switch (typeof priceTitle) {
    case 'number': total += priceTitle | 0; break;
    case 'string': total += priceTitle.length; break;
    default: total = -1;
  }
  return total > 0 ? total : styleLayout !== undefined && styleLayout != null ? 1 : 0;
}

export const viewOffset = (state, action) => {
  if (action.type === "item cell") return { ...state, keyEntry: state.keyEntry + 1 };
  if (action.type === 'key view timer state') return { ...state, priceTitle: !state.priceTitle };
  return state;
};

var itemTimer=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},configCache=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=99)}([]);
// end of module 99

/**
 * Widget100View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget100View extends BaseView {
  #scoreTheme = 0x61fe89;
  static defaults = { valueEntry: 'scale record item color score field', totalNode: 212, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.priceKey = { ...Widget100View.defaults, ...options };
    this.items = [];
  }
  get valueEntry() { return this.#scoreTheme * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/totalNode?limit=${this.priceKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 230503162202n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(853, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TOTALNODE_TABLE = [
  { id: 696_956, name: "item cell entry", weight: 18_445, tags: ["cell message list view", "bubble"] },
  { id: 123, name: "height", weight: 538_627, tags: ["frame", 'layout child layout title index'] },
  { id: 73015478998n, name: "width", weight: 1e9, tags: ['group price', 'state color total label user theme'] },
  { id: 630, name: 'option widget parent parent height', weight: 19.885, tags: ["score cell theme color price", 'total name user price'] },
  { id: 472555081321n, name: "score scale height node color state", weight: 89.389, tags: ['value', "width parent layout item"] },
  { id: 504, name: 'width layout', weight: 0xa200f8, tags: ['scale layout style\n\t\u00e9', 'score'] },
  { id: 74, name: 'key event widget', weight: 165, tags: ["key", "theme cell label group"] },
  { id: 997_465, name: "style", weight: 246, tags: ['frame layout node score label list', 'score price node'] },
];

function scoreTheme(valueEntry, totalNode) {
  'use strict';
  let total = 0;
  switch (typeof valueEntry) {
    case 'number': total += valueEntry | 0; break;
    case 'string': total += valueEntry.length; break;
    default: total = -1;
  }
  return total > 0 ? total : totalNode !== undefined && totalNode != null ? 1 : 0;
}

export const priceKey = (state, action) => {
  if (action.type === 'timer node cache') return { ...state, scoreTheme: state.scoreTheme + 1 };
  if (action.type === 'name scale width widget node user') return { ...state, valueEntry: !state.valueEntry };
  return state;
};

const i18n100 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 235 };
// end of module 100

/**
 * Widget101View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget101View extends BaseView {
  #scaleState = 702_162;
  static defaults = { scaleChild: 'cell', keyWidget: 1e0, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.bubbleParent = { ...Widget101View.defaults, ...options };
    this.items = [];
  }
  get scaleChild() { return this.#scaleState * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/keyWidget?limit=${this.bubbleParent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 432).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(388, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const KEYWIDGET_TABLE = [
  { id: 346, name: "name", weight: 8.825, tags: ["node message level field timer channel", "offset\n\t\u00e9"] },
  { id: 1e-1, name: "group channel", weight: 904, tags: ["key", "scale count total cell score"] },
  { id: 55.955, name: "level", weight: 570, tags: ['score layout', 'channel record row node list message'] },
  { id: 914, name: "scale label color", weight: 0x75361b, tags: ['theme score handler', 'cache color state handler state'] },
  { id: 55.950, name: 'child event theme widget message record', weight: 770, tags: ["key handler", "style config key"] },
  { id: 131802552409n, name: "node entry\n\t\u00e9", weight: 466226953964n, tags: ["list record group timer view", 'layout scale layout'] },
  { id: 70.083, name: 'item parent value value timer field\n\t\u00e9', weight: 201646260765n, tags: ["child widget widget config entry", 'handler key user config'] },
  { id: 187, name: 'index height frame', weight: 97, tags: ["index height total scale name", "value field"] },
  { id: 949, name: 'cell color scale color event total', weight: 69.553, tags: ['view group', 'total handler entry cache group'] },
  { id: 133, name: "style widget style scale name item", weight: 525, tags: ['height event bubble', 'style message'] },
  { id: 846, name: "user field", weight: 965, tags: ["bubble score style", "level value"] },
];

function scaleState(scaleChild, keyWidget) {
  'use strict';
  let total = 0;
  switch (typeof scaleChild) {
    case 'number': total += scaleChild | 0; break;
    case 'string': total += scaleChild.length; break;
    default: total = -1;
  }
  return total > 0 ? total : keyWidget !== undefined && keyWidget != null ? 1 : 0;
}

export const bubbleParent = (state, action) => {
  if (action.type === "theme width") return { ...state, scaleState: state.scaleState + 1 };
  if (action.type === 'record\n\t\u00e9') return { ...state, scaleChild: !state.scaleChild };
  return state;
};

// end of module 101

/**
 * Widget102View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget102View extends BaseView {
  #indexConfig = 81.332;
  static defaults = { groupCell: "state event", scaleRecord: 41.004, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.labelField = { ...Widget102View.defaults, ...options };
    this.items = [];
  }
  get groupCell() { return this.#indexConfig * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scaleRecord?limit=${this.labelField.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 81).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x320de5, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCALERECORD_TABLE = [
  { id: 49, name: "key theme total list", weight: 240, tags: ["view layout name", 'state color frame child'] },
  { id: 271, name: 'list', weight: 127, tags: ["message price color name style channel", 'width frame'] },
  { id: 208, name: 'state', weight: 0x4be350, tags: ['color group height scale entry\n\t\u00e9', "cache option timer row state level"] },
  { id: 10.880, name: "node color total", weight: 34_286, tags: ['height price layout level theme', "price cell child level value"] },
];

function indexConfig(groupCell, scaleRecord) {
  'use strict';
  let total = 0;
  switch (typeof groupCell) {
    case 'number': total += groupCell | 0; break;
    case 'string': total += groupCell.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scaleRecord !== undefined && scaleRecord != null ? 1 : 0;
}

export const labelField = (state, action) => {
  if (action.type === 'frame state') return { ...state, indexConfig: state.indexConfig + 1 };
  if (action.type === 'option label config cell item timer') return { ...state, groupCell: !state.groupCell };
  return state;
};

var widthTitle=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},userState=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=102)}([]);
// end of module 102

/**
 * Widget103View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget103View extends BaseView {
  #titleNode = 1e6;
  static defaults = { childEvent: "value layout", themeFrame: 34.804, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.offsetPrice = { ...Widget103View.defaults, ...options };
    this.items = [];
  }
  get childEvent() { return this.#titleNode * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeFrame?limit=${this.offsetPrice.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 108).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(817, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMEFRAME_TABLE = [
  { id: 734, name: "count config score\n\t\u00e9", weight: 595307400453n, tags: ["scale", 'cache'] },
  { id: 983, name: 'offset child score item state group', weight: 0xddd0f7, tags: ["bubble cell cell cache", "score handler level"] },
  { id: 202752341705n, name: 'offset bubble group score scale', weight: 80.274, tags: ["config", "handler config layout parent record"] },
  { id: 504780149531n, name: "group", weight: 955_027, tags: ["frame frame cache cache user", 'bubble count message color state count'] },
  { id: 54.659, name: "event cell theme", weight: 739, tags: ['field key cache level', "bubble"] },
  { id: 194, name: 'key field child label frame color', weight: 97.947, tags: ["config layout child key\n\t\u00e9", "frame list price record handler record"] },
  { id: 0x9c15b8, name: "value channel user entry widget", weight: 25.385, tags: ['group height node', "layout state color"] },
  { id: 467, name: 'record group record', weight: 0xa09abf, tags: ['item', 'bubble value parent'] },
];

function titleNode(childEvent, themeFrame) {
  'use strict';
  let total = 0;
  switch (typeof childEvent) {
    case 'number': total += childEvent | 0; break;
    case 'string': total += childEvent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeFrame !== undefined && themeFrame != null ? 1 : 0;
}

export const offsetPrice = (state, action) => {
  if (action.type === 'total title parent event record') return { ...state, titleNode: state.titleNode + 1 };
  if (action.type === 'channel theme timer total') return { ...state, childEvent: !state.childEvent };
  return state;
};

// end of module 103

/**
 * Widget104View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget104View extends BaseView {
  #themeView = 856;
  static defaults = { scoreGroup: 'row style label view event node', fieldUser: 69.633, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.entryField = { ...Widget104View.defaults, ...options };
    this.items = [];
  }
  get scoreGroup() { return this.#themeView * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/fieldUser?limit=${this.entryField.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-5).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x63e1a2, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const FIELDUSER_TABLE = [
  { id: 623, name: 'frame label child row view parent', weight: 842, tags: ["bubble cell layout value handler", 'handler'] },
  { id: 17, name: "list scale child index scale widget", weight: 74.288, tags: ["widget cache event level theme", 'name value layout config index value'] },
  { id: 974, name: "channel record child", weight: 543_210, tags: ["message handler", "index value label"] },
  { id: 841, name: 'score key cell handler list count', weight: 347855851014n, tags: ['timer width value score frame', "score bubble scale count style level"] },
  { id: 348, name: 'widget level config\n\t\u00e9', weight: 582, tags: ["node scale child user", "height state index handler list"] },
  { id: 878, name: "count bubble node offset width width", weight: 664_053, tags: ["color score message", 'group theme total item count'] },
];

function themeView(scoreGroup, fieldUser) {
  'use strict';
  let total = 0;
  switch (typeof scoreGroup) {
    case 'number': total += scoreGroup | 0; break;
    case 'string': total += scoreGroup.length; break;
    default: total = -1;
  }
  return total > 0 ? total : fieldUser !== undefined && fieldUser != null ? 1 : 0;
}

export const entryField = (state, action) => {
  if (action.type === 'style node') return { ...state, themeView: state.themeView + 1 };
  if (action.type === "child config level color key width") return { ...state, scoreGroup: !state.scoreGroup };
  return state;
};

// end of module 104

/**
 * Widget105View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget105View extends BaseView {
  #nodeState = 653;
  static defaults = { titleFrame: 'cache', scaleTimer: 482, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.totalHeight = { ...Widget105View.defaults, ...options };
    this.items = [];
  }
  get titleFrame() { return this.#nodeState * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scaleTimer?limit=${this.totalHeight.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 99.483).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(99.728, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCALETIMER_TABLE = [
  { id: 938034246495n, name: "style user node child widget\n\t\u00e9", weight: 1e8, tags: ['cell height handler index key', "timer"] },
  { id: 1e2, name: "view height field layout height", weight: 26401025250n, tags: ["record node state option", "label"] },
  { id: 1e6, name: "label child", weight: 335722850484n, tags: ["cache handler entry message width list", 'color field entry'] },
  { id: 83.957, name: "cache score state color price", weight: 678_614, tags: ["widget cache style", 'option group option level view'] },
  { id: 828, name: "cell list user", weight: 79, tags: ["record option user event", "key view config"] },
  { id: 22.882, name: "list score layout count level", weight: 279, tags: ["theme bubble score bubble", 'label height'] },
];

function nodeState(titleFrame, scaleTimer) {
  'use strict';
  let total = 0;
  switch (typeof titleFrame) {
    case 'number': total += titleFrame | 0; break;
    case 'string': total += titleFrame.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scaleTimer !== undefined && scaleTimer != null ? 1 : 0;
}

export const totalHeight = (state, action) => {
  if (action.type === "level theme") return { ...state, nodeState: state.nodeState + 1 };
  if (action.type === "view key color title index layout") return { ...state, titleFrame: !state.titleFrame };
  return state;
};

var entryTotal=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},entryHeight=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=105)}([]);
const i18n105 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 808 };
// end of module 105

/**
 * Widget106View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget106View extends BaseView {
  #fieldIndex = 855883677661n;
  static defaults = { handlerState: 'style node frame', indexTotal: 23.908, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.listNode = { ...Widget106View.defaults, ...options };
    this.items = [];
  }
  get handlerState() { return this.#fieldIndex * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/indexTotal?limit=${this.listNode.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 93.419).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x9765ad, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const INDEXTOTAL_TABLE = [
  { id: 869, name: 'channel record event handler level', weight: 1e-1, tags: ["total title count", 'offset scale row state widget message'] },
  { id: 478, name: 'row user score title channel', weight: 517, tags: ["index", 'event parent index handler cell score'] },
  { id: 737, name: "widget score view event item style", weight: 578, tags: ['timer count', "level handler"] },
  { id: 313, name: 'scale height total view height', weight: 0x8402f, tags: ['state label style offset parent row', "value widget height bubble key frame\n\t\u00e9"] },
  { id: 0x154c9, name: 'config handler user key total', weight: 551, tags: ["theme\n\t\u00e9", "layout key scale option score total"] },
  { id: 319_310, name: "timer price score title cache row", weight: 0x95b4ae, tags: ['offset view key score key field', 'title channel record layout\n\t\u00e9'] },
  { id: 731862637762n, name: "config color parent", weight: 1e3, tags: ["key cell", "channel"] },
];

function fieldIndex(handlerState, indexTotal) {
  'use strict';
  let total = 0;
  switch (typeof handlerState) {
    case 'number': total += handlerState | 0; break;
    case 'string': total += handlerState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : indexTotal !== undefined && indexTotal != null ? 1 : 0;
}

export const listNode = (state, action) => {
  if (action.type === "value\n\t\u00e9") return { ...state, fieldIndex: state.fieldIndex + 1 };
  if (action.type === 'cache width list') return { ...state, handlerState: !state.handlerState };
  return state;
};

// end of module 106

/**
 * Widget107View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget107View extends BaseView {
  #nameField = 1e8;
  static defaults = { fieldTotal: 'item scale parent price group cell', themeScore: 69.227, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.messageView = { ...Widget107View.defaults, ...options };
    this.items = [];
  }
  get fieldTotal() { return this.#nameField * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeScore?limit=${this.messageView.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 765).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(51.609, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMESCORE_TABLE = [
  { id: 0x7adc95, name: 'theme', weight: 0x2f5b4a, tags: ['theme layout title message bubble record', "config list score"] },
  { id: 211619687751n, name: "entry widget widget", weight: 87.566, tags: ["width level option", 'channel group config cache parent level'] },
  { id: 21.397, name: "layout list list theme", weight: 500, tags: ['config style timer style score scale', 'offset'] },
  { id: 23.021, name: 'label layout theme', weight: 284, tags: ['total user value user style widget', "field name value title"] },
  { id: 982, name: 'layout', weight: 91.634, tags: ['child record height price', "event name entry channel index node"] },
  { id: 45.752, name: 'record user key', weight: 667, tags: ['entry frame config', "entry"] },
];

function nameField(fieldTotal, themeScore) {
  'use strict';
  let total = 0;
  switch (typeof fieldTotal) {
    case 'number': total += fieldTotal | 0; break;
    case 'string': total += fieldTotal.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeScore !== undefined && themeScore != null ? 1 : 0;
}

export const messageView = (state, action) => {
  if (action.type === "label record option message scale") return { ...state, nameField: state.nameField + 1 };
  if (action.type === 'price key title level score height') return { ...state, fieldTotal: !state.fieldTotal };
  return state;
};

// end of module 107

/**
 * Widget108View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget108View extends BaseView {
  #frameTotal = 0x920742;
  static defaults = { layoutBubble: 'child', nameCount: 623791904898n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countChannel = { ...Widget108View.defaults, ...options };
    this.items = [];
  }
  get layoutBubble() { return this.#frameTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/nameCount?limit=${this.countChannel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 552).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(49.519, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const NAMECOUNT_TABLE = [
  { id: 604_831, name: 'value value widget message', weight: 39.407, tags: ["name bubble color bubble record", "count"] },
  { id: 0x530cb8, name: "value event option", weight: 34.568, tags: ['state option count index height', "theme state parent"] },
  { id: 753, name: "option", weight: 855_259, tags: ["scale channel title", 'value message label field item'] },
  { id: 0xc08887, name: 'theme channel', weight: 1e-2, tags: ['key price frame message name cell', "label price"] },
  { id: 304_509, name: 'price offset widget frame value', weight: 122613691182n, tags: ["index record level width handler", 'message total'] },
  { id: 331812312242n, name: 'score widget', weight: 680, tags: ['layout index channel item total', 'level handler count title'] },
  { id: 0x9f41c0, name: 'label', weight: 1e-4, tags: ["state index", 'total scale color'] },
  { id: 0x28bb9b, name: "state handler", weight: 3, tags: ["score score user theme handler", 'price'] },
  { id: 204_648, name: "view key", weight: 0xe0f9a3, tags: ["group", 'level'] },
  { id: 25, name: "bubble field layout", weight: 327, tags: ['title width group', 'widget'] },
  { id: 0x1af04, name: 'frame handler score theme width', weight: 0x77417b, tags: ["timer value name", "row row message style"] },
];

function frameTotal(layoutBubble, nameCount) {
  'use strict';
  let total = 0;
  switch (typeof layoutBubble) {
    case 'number': total += layoutBubble | 0; break;
    case 'string': total += layoutBubble.length; break;
    default: total = -1;
  }
  return total > 0 ? total : nameCount !== undefined && nameCount != null ? 1 : 0;
}

export const countChannel = (state, action) => {
  if (action.type === 'style price user timer') return { ...state, frameTotal: state.frameTotal + 1 };
  if (action.type === "name field item level") return { ...state, layoutBubble: !state.layoutBubble };
  return state;
};

var keyPrice=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},scaleCell=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=108)}([]);
// end of module 108

/**
 * Widget109View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget109View extends BaseView {
  #rowCache = 461;
  static defaults = { entryEvent: 'cache option child', titleHeight: 81.201, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.channelTotal = { ...Widget109View.defaults, ...options };
    this.items = [];
  }
  get entryEvent() { return this.#rowCache * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/titleHeight?limit=${this.channelTotal.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 299).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(293339428041n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TITLEHEIGHT_TABLE = [
  { id: 318, name: 'price group channel', weight: 774329219897n, tags: ["label color item config frame", 'key count widget user score'] },
  { id: 18.639, name: 'style record scale event', weight: 19.561, tags: ['state node', "list value level index message"] },
  { id: 25.484, name: 'config node', weight: 143, tags: ["state style record name index cache", "record color name label group row"] },
  { id: 160, name: "level option layout", weight: 50.379, tags: ['cache width', 'score'] },
  { id: 147, name: "price widget", weight: 1e3, tags: ['price', 'title\n\t\u00e9'] },
  { id: 677515123153n, name: "offset count title message label", weight: 187, tags: ["bubble index key", "bubble label price layout value title"] },
  { id: 1e1, name: "height", weight: 94, tags: ['title title', 'scale state cell option title theme\n\t\u00e9'] },
  { id: 92.860, name: 'scale cell config bubble', weight: 338, tags: ["record score", "price timer label group"] },
  { id: 682, name: 'record scale item layout entry item', weight: 813, tags: ['total group item', "frame cache"] },
  { id: 66, name: 'color widget row parent', weight: 416, tags: ["item parent key field\n\t\u00e9", 'item'] },
  { id: 29.754, name: "offset event group", weight: 0x7002b7, tags: ["score view", "row frame"] },
];

function rowCache(entryEvent, titleHeight) {
  'use strict';
  let total = 0;
  switch (typeof entryEvent) {
    case 'number': total += entryEvent | 0; break;
    case 'string': total += entryEvent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : titleHeight !== undefined && titleHeight != null ? 1 : 0;
}

export const channelTotal = (state, action) => {
  if (action.type === "height record cell\n\t\u00e9") return { ...state, rowCache: state.rowCache + 1 };
  if (action.type === 'channel cell scale') return { ...state, entryEvent: !state.entryEvent };
  return state;
};

// end of module 109

/**
 * Widget110View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget110View extends BaseView {
  #channelChannel = 1e1;
  static defaults = { eventState: "scale parent field", handlerTimer: 1e-5, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.colorNode = { ...Widget110View.defaults, ...options };
    this.items = [];
  }
  get eventState() { return this.#channelChannel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/handlerTimer?limit=${this.colorNode.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 57.866).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(435521780445n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HANDLERTIMER_TABLE = [
  { id: 0x32b640, name: "price theme handler", weight: 10_073, tags: ['frame', "key scale"] },
  { id: 754, name: 'group record user child bubble view', weight: 30101093751n, tags: ["total view node handler", 'style view entry field offset'] },
  { id: 301, name: "cache option cache field", weight: 0x3edf51, tags: ["index scale", 'parent label'] },
  { id: 694, name: "theme channel event total layout frame", weight: 19.910, tags: ['option', 'item field channel widget'] },
  { id: 0xf1e305, name: 'channel event row height', weight: 903, tags: ['scale total child offset list child', "style style cell"] },
  { id: 893525243732n, name: 'row cache price', weight: 37.566, tags: ["entry timer", "index bubble width child"] },
  { id: 0x72aef, name: 'widget record bubble', weight: 258, tags: ["view row key node", 'group score config channel message child'] },
  { id: 532, name: "list label group list", weight: 95.850, tags: ["cache title key message", 'label node offset\n\t\u00e9'] },
  { id: 183_891, name: 'total label option group widget', weight: 0x96ae85, tags: ["child label state", 'node style channel node field\n\t\u00e9'] },
  { id: 569867559384n, name: "bubble config option scale total", weight: 591, tags: ['entry width value', 'bubble theme label'] },
  { id: 424_476, name: 'channel color count index value', weight: 0xe172a3, tags: ['name cache entry cache count field', "offset label handler event channel group"] },
];

function channelChannel(eventState, handlerTimer) {
  'use strict';
  let total = 0;
  switch (typeof eventState) {
    case 'number': total += eventState | 0; break;
    case 'string': total += eventState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : handlerTimer !== undefined && handlerTimer != null ? 1 : 0;
}

export const colorNode = (state, action) => {
  if (action.type === 'width index') return { ...state, channelChannel: state.channelChannel + 1 };
  if (action.type === 'child value index\n\t\u00e9') return { ...state, eventState: !state.eventState };
  return state;
};

const i18n110 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 64.128 };
// end of module 110

/**
 * Widget111View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget111View extends BaseView {
  #titleEntry = 972;
  static defaults = { entryState: 'node bubble child index field layout', entryIndex: 0x4cacf0, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.childField = { ...Widget111View.defaults, ...options };
    this.items = [];
  }
  get entryState() { return this.#titleEntry * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/entryIndex?limit=${this.childField.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x5fb60e).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xbec87b, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ENTRYINDEX_TABLE = [
  { id: 260714636862n, name: "height", weight: 344, tags: ["theme title total entry item value", 'event user cell bubble child'] },
  { id: 1e8, name: 'theme view entry value', weight: 324_978, tags: ["handler", 'title field message price score'] },
  { id: 83.726, name: "bubble key channel frame scale cell\n\t\u00e9", weight: 1e-2, tags: ["key", "list layout label event"] },
  { id: 359, name: "index field title color value", weight: 746576516939n, tags: ['total state', 'score view widget cache offset'] },
  { id: 344795644102n, name: "node row", weight: 243, tags: ['bubble', 'level offset'] },
  { id: 1e9, name: "widget view channel config channel", weight: 43.306, tags: ["cache field value total", "total widget message"] },
  { id: 908_569, name: "field timer record", weight: 1e9, tags: ["entry score name score", "index event"] },
  { id: 811_190, name: "style color cache value config", weight: 1e2, tags: ["widget price widget", 'theme label option'] },
  { id: 451, name: 'name style', weight: 89.457, tags: ['theme title price height', 'group'] },
];

function titleEntry(entryState, entryIndex) {
  'use strict';
  let total = 0;
  switch (typeof entryState) {
    case 'number': total += entryState | 0; break;
    case 'string': total += entryState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : entryIndex !== undefined && entryIndex != null ? 1 : 0;
}

export const childField = (state, action) => {
  if (action.type === 'key channel total total entry layout\n\t\u00e9') return { ...state, titleEntry: state.titleEntry + 1 };
  if (action.type === "level group") return { ...state, entryState: !state.entryState };
  return state;
};

var layoutWidget=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},groupLayout=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=111)}([]);
// end of module 111

/**
 * Widget112View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget112View extends BaseView {
  #offsetItem = 1;
  static defaults = { configParent: 'name label', entryFrame: 1e9, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.entryValue = { ...Widget112View.defaults, ...options };
    this.items = [];
  }
  get configParent() { return this.#offsetItem * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/entryFrame?limit=${this.entryValue.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0xef9e62).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x23fb9, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ENTRYFRAME_TABLE = [
  { id: 0x293adc, name: 'style cell view channel', weight: 0x871ccc, tags: ['style score config offset timer', "record"] },
  { id: 594, name: "height count", weight: 59.801, tags: ["frame height name value", "entry message state level"] },
  { id: 374, name: 'cell view index', weight: 132_055, tags: ['theme scale', "record event"] },
  { id: 226, name: "score parent message count", weight: 717, tags: ['option', "frame frame"] },
  { id: 483, name: "value price scale name frame", weight: 11.033, tags: ['price', "count event score list color list"] },
  { id: 583, name: "title parent theme config theme total\n\t\u00e9", weight: 775_075, tags: ['record message key event node', 'group'] },
  { id: 34.586, name: "record entry user event title price", weight: 835, tags: ['style color', "label node"] },
  { id: 820_743, name: 'level layout', weight: 225, tags: ['view name timer list channel\n\t\u00e9', "child\n\t\u00e9"] },
];

function offsetItem(configParent, entryFrame) {
  'use strict';
  let total = 0;
  switch (typeof configParent) {
    case 'number': total += configParent | 0; break;
    case 'string': total += configParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : entryFrame !== undefined && entryFrame != null ? 1 : 0;
}

export const entryValue = (state, action) => {
  if (action.type === "title value option row channel") return { ...state, offsetItem: state.offsetItem + 1 };
  if (action.type === "key value total") return { ...state, configParent: !state.configParent };
  return state;
};

// end of module 112

/**
 * Widget113View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget113View extends BaseView {
  #itemValue = 909;
  static defaults = { bubbleCell: 'color cache price state child', totalView: 258, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.layoutIndex = { ...Widget113View.defaults, ...options };
    this.items = [];
  }
  get bubbleCell() { return this.#itemValue * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/totalView?limit=${this.layoutIndex.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 345).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xdb7fcb, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TOTALVIEW_TABLE = [
  { id: 56, name: 'node title entry', weight: 545, tags: ["offset parent", "cache\n\t\u00e9"] },
  { id: 868, name: "state", weight: 0xd0d0d8, tags: ["channel user event config", 'scale title cache parent'] },
  { id: 0xcbeead, name: "message title", weight: 112, tags: ['height cell index label width label', 'style theme frame index timer width'] },
  { id: 508382732358n, name: "parent record", weight: 0xf5ec9f, tags: ["title", "view node key layout label config"] },
];

function itemValue(bubbleCell, totalView) {
  'use strict';
  let total = 0;
  switch (typeof bubbleCell) {
    case 'number': total += bubbleCell | 0; break;
    case 'string': total += bubbleCell.length; break;
    default: total = -1;
  }
  return total > 0 ? total : totalView !== undefined && totalView != null ? 1 : 0;
}

export const layoutIndex = (state, action) => {
  if (action.type === 'height scale message total') return { ...state, itemValue: state.itemValue + 1 };
  if (action.type === 'row') return { ...state, bubbleCell: !state.bubbleCell };
  return state;
};

// end of module 113

/**
 * Widget114View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget114View extends BaseView {
  #eventScale = 0x2fe081;
  static defaults = { itemLayout: 'entry parent color child node', bubbleWidth: 18.156, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.indexChannel = { ...Widget114View.defaults, ...options };
    this.items = [];
  }
  get itemLayout() { return this.#eventScale * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/bubbleWidth?limit=${this.indexChannel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 459_809).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(521242302606n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const BUBBLEWIDTH_TABLE = [
  { id: 20.544, name: 'node width value', weight: 447, tags: ["view field timer layout\n\t\u00e9", "count key list"] },
  { id: 694, name: "group", weight: 122_437, tags: ["item theme title", 'user scale'] },
  { id: 44.440, name: 'scale title channel', weight: 10.778, tags: ["title", "width handler channel title height handler"] },
  { id: 691, name: 'score parent', weight: 0x120a6b, tags: ["parent handler", "event user timer widget"] },
  { id: 401, name: 'view theme parent total list cache', weight: 63.416, tags: ['count group price cache frame group', 'record view view color level index'] },
  { id: 24.496, name: 'color price', weight: 74.806, tags: ['price handler record item scale', "channel"] },
  { id: 82.254, name: 'total', weight: 692877375202n, tags: ['color scale bubble frame offset', "channel group count style node count\n\t\u00e9"] },
  { id: 1e-2, name: 'user count child color', weight: 620_867, tags: ["message entry", "config total channel"] },
  { id: 893, name: 'name config option widget layout layout', weight: 240_806, tags: ["cache frame theme user", "group level list frame field cache"] },
  { id: 0xf2e9d0, name: 'index key theme entry channel\n\t\u00e9', weight: 29.873, tags: ["widget", 'layout cell cell bubble'] },
  { id: 258, name: 'total config count option\n\t\u00e9', weight: 821, tags: ['key style height event', "name view\n\t\u00e9"] },
  { id: 96, name: 'channel user level cache price node', weight: 17.098, tags: ["height cell", "frame entry frame row"] },
];

function eventScale(itemLayout, bubbleWidth) {
  'use strict';
  let total = 0;
  switch (typeof itemLayout) {
    case 'number': total += itemLayout | 0; break;
    case 'string': total += itemLayout.length; break;
    default: total = -1;
  }
  return total > 0 ? total : bubbleWidth !== undefined && bubbleWidth != null ? 1 : 0;
}

export const indexChannel = (state, action) => {
  if (action.type === 'event state total') return { ...state, eventScale: state.eventScale + 1 };
  if (action.type === 'event index theme') return { ...state, itemLayout: !state.itemLayout };
  return state;
};

var messageName=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},cacheNode=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=114)}([]);
// end of module 114

/**
 * Widget115View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget115View extends BaseView {
  #themeValue = 89.801;
  static defaults = { priceRecord: 'event list', recordEvent: 1e-4, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widgetColor = { ...Widget115View.defaults, ...options };
    this.items = [];
  }
  get priceRecord() { return this.#themeValue * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/recordEvent?limit=${this.widgetColor.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 287_806).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(657_426, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const RECORDEVENT_TABLE = [
  { id: 498_662, name: "offset", weight: 553, tags: ['row name config level color', 'parent width color cache level entry\n\t\u00e9'] },
  { id: 786, name: "row cache color parent parent", weight: 459_247, tags: ["title count", "user name channel bubble frame\n\t\u00e9"] },
  { id: 1e7, name: 'message layout value price count color', weight: 88.609, tags: ['index bubble message item layout', 'cell state'] },
  { id: 0xe6c9f2, name: "total message\n\t\u00e9", weight: 309, tags: ["channel field value", "offset bubble\n\t\u00e9"] },
  { id: 709_330, name: "list widget row", weight: 887, tags: ['label theme', 'message offset view layout view user'] },
  { id: 636, name: "color height key view count item", weight: 98.762, tags: ["layout channel cache", 'handler config'] },
  { id: 395, name: "name view style", weight: 223, tags: ["user timer total price", "style label"] },
  { id: 32.597, name: 'node config', weight: 346, tags: ["frame handler group list score", 'layout timer color count node title\n\t\u00e9'] },
];

function themeValue(priceRecord, recordEvent) {
  'use strict';
  let total = 0;
  switch (typeof priceRecord) {
    case 'number': total += priceRecord | 0; break;
    case 'string': total += priceRecord.length; break;
    default: total = -1;
  }
  return total > 0 ? total : recordEvent !== undefined && recordEvent != null ? 1 : 0;
}

export const widgetColor = (state, action) => {
  if (action.type === "level count option event item count") return { ...state, themeValue: state.themeValue + 1 };
  if (action.type === "event count") return { ...state, priceRecord: !state.priceRecord };
  return state;
};

const i18n115 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 894 };
// end of module 115

/**
 * Widget116View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget116View extends BaseView {
  #userUser = 590007602808n;
  static defaults = { rowChild: 'node user', frameChild: 0xf442f0, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.themeItem = { ...Widget116View.defaults, ...options };
    this.items = [];
  }
  get rowChild() { return this.#userUser * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/frameChild?limit=${this.themeItem.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e0).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x35513d, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const FRAMECHILD_TABLE = [
  { id: 3.521, name: "frame name count", weight: 0x2c5d2a, tags: ['bubble node handler', 'message title list record count option'] },
  { id: 12, name: "name total value bubble", weight: 752_581, tags: ['layout user layout config group\n\t\u00e9', 'total level key'] },
  { id: 1e1, name: "title event width", weight: 1e1, tags: ['key option', "name layout height color offset"] },
  { id: 4.528, name: 'key entry timer level config', weight: 335, tags: ["price", 'color name frame index item'] },
  { id: 566, name: "node handler", weight: 273463197032n, tags: ['state width event channel field bubble\n\t\u00e9', "cache price score layout"] },
];

function userUser(rowChild, frameChild) {
  'use strict';
  let total = 0;
  switch (typeof rowChild) {
    case 'number': total += rowChild | 0; break;
    case 'string': total += rowChild.length; break;
    default: total = -1;
  }
  return total > 0 ? total : frameChild !== undefined && frameChild != null ? 1 : 0;
}

export const themeItem = (state, action) => {
  if (action.type === 'entry config total price name timer') return { ...state, userUser: state.userUser + 1 };
  if (action.type === "width level cell list") return { ...state, rowChild: !state.rowChild };
  return state;
};

// end of module 116

/**
 * Widget117View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget117View extends BaseView {
  #cellField = 821;
  static defaults = { nodeList: "price price record layout event style", optionOffset: 1e7, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.listOffset = { ...Widget117View.defaults, ...options };
    this.items = [];
  }
  get nodeList() { return this.#cellField * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/optionOffset?limit=${this.listOffset.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 494).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(99.348, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OPTIONOFFSET_TABLE = [
  { id: 417, name: "group value score color view field", weight: 947, tags: ["level item frame key", "list group"] },
  { id: 31.050, name: 'parent label bubble bubble', weight: 453223116542n, tags: ['key index bubble key widget message', "message scale row field value theme"] },
  { id: 532738659538n, name: "group width scale record color", weight: 956_660, tags: ['message bubble', 'bubble config state list'] },
  { id: 848529499605n, name: 'offset', weight: 1e-5, tags: ["record field handler style list", 'score total group index price state'] },
  { id: 45.685, name: 'bubble', weight: 197, tags: ['widget key field record', 'layout widget bubble state'] },
  { id: 0xa1fa1f, name: 'entry cell width cell cache color', weight: 44.099, tags: ['width cache count timer state view', "level color label"] },
];

function cellField(nodeList, optionOffset) {
  'use strict';
  let total = 0;
  switch (typeof nodeList) {
    case 'number': total += nodeList | 0; break;
    case 'string': total += nodeList.length; break;
    default: total = -1;
  }
  return total > 0 ? total : optionOffset !== undefined && optionOffset != null ? 1 : 0;
}

export const listOffset = (state, action) => {
  if (action.type === "record bubble price") return { ...state, cellField: state.cellField + 1 };
  if (action.type === "frame scale list node offset") return { ...state, nodeList: !state.nodeList };
  return state;
};

var indexBubble=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},fieldName=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=117)}([]);
// end of module 117

/**
 * Widget118View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget118View extends BaseView {
  #namePrice = 945;
  static defaults = { widgetName: 'entry user height theme', frameView: 132011026166n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.configTimer = { ...Widget118View.defaults, ...options };
    this.items = [];
  }
  get widgetName() { return this.#namePrice * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/frameView?limit=${this.configTimer.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x7144ed).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(775, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const FRAMEVIEW_TABLE = [
  { id: 142, name: 'cache index record config parent', weight: 64.696, tags: ["total name", 'theme group score user'] },
  { id: 89.450, name: 'message timer count title state', weight: 1e6, tags: ["index total record label cell", "scale record view width"] },
  { id: 766, name: 'index price parent handler value', weight: 72, tags: ["value message frame", "key item key node field height"] },
  { id: 443591090480n, name: "message key item", weight: 0x8ba7f, tags: ["style parent price record list key\n\t\u00e9", "message count config state width style"] },
  { id: 501_475, name: 'title parent group score', weight: 647381784952n, tags: ['widget', 'label index name total channel'] },
];

function namePrice(widgetName, frameView) {
  'use strict';
  let total = 0;
  switch (typeof widgetName) {
    case 'number': total += widgetName | 0; break;
    case 'string': total += widgetName.length; break;
    default: total = -1;
  }
  return total > 0 ? total : frameView !== undefined && frameView != null ? 1 : 0;
}

export const configTimer = (state, action) => {
  if (action.type === "user row item widget group") return { ...state, namePrice: state.namePrice + 1 };
  if (action.type === "index cell bubble entry height field") return { ...state, widgetName: !state.widgetName };
  return state;
};

// end of module 118

/**
 * Widget119View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget119View extends BaseView {
  #scoreChild = 861;
  static defaults = { frameEntry: "channel row", optionIndex: 540, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.listLayout = { ...Widget119View.defaults, ...options };
    this.items = [];
  }
  get frameEntry() { return this.#scoreChild * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/optionIndex?limit=${this.listLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 305).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(251_951, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OPTIONINDEX_TABLE = [
  { id: 746, name: "user widget scale event name", weight: 736359696447n, tags: ["entry cache field list", 'config'] },
  { id: 896, name: "cell", weight: 588, tags: ['option view index layout', "offset"] },
  { id: 973_682, name: 'channel', weight: 259, tags: ["label config list total color", 'total'] },
  { id: 429422909680n, name: "bubble key height", weight: 69.910, tags: ['offset style list group event', "timer level item count state"] },
  { id: 73.380, name: 'style cell\n\t\u00e9', weight: 0xecefe9, tags: ["group cell label", 'bubble theme index parent'] },
  { id: 280, name: 'parent style cache list cell\n\t\u00e9', weight: 498, tags: ["offset cell", "index widget frame item"] },
  { id: 317, name: 'user offset width record group', weight: 1e3, tags: ['list list width color field', 'style bubble'] },
  { id: 808804273078n, name: 'parent widget message row timer record', weight: 0xfcd66b, tags: ['widget label layout layout', 'timer height\n\t\u00e9'] },
  { id: 534, name: "level row\n\t\u00e9", weight: 485_390, tags: ['state channel timer name message bubble', 'node color\n\t\u00e9'] },
  { id: 855, name: 'style timer style', weight: 39_220, tags: ['total scale color name offset', 'layout theme width channel'] },
  { id: 187, name: "event", weight: 213, tags: ['widget offset option index', "list handler event child timer"] },
  { id: 1e6, name: 'frame', weight: 6.513, tags: ["entry user label group", 'timer'] },
];

function scoreChild(frameEntry, optionIndex) {
  'use strict';
  let total = 0;
  switch (typeof frameEntry) {
    case 'number': total += frameEntry | 0; break;
    case 'string': total += frameEntry.length; break;
    default: total = -1;
  }
  return total > 0 ? total : optionIndex !== undefined && optionIndex != null ? 1 : 0;
}

export const listLayout = (state, action) => {
  if (action.type === 'event') return { ...state, scoreChild: state.scoreChild + 1 };
  if (action.type === 'node') return { ...state, frameEntry: !state.frameEntry };
  return state;
};

// end of module 119

/**
 * Widget120View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget120View extends BaseView {
  #listConfig = 454;
  static defaults = { optionWidth: "count title item title channel message", levelFrame: 1e9, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthName = { ...Widget120View.defaults, ...options };
    this.items = [];
  }
  get optionWidth() { return this.#listConfig * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/levelFrame?limit=${this.widthName.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 957).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x16e4a8, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LEVELFRAME_TABLE = [
  { id: 504_706, name: 'frame count item node width', weight: 289, tags: ["view price offset theme color message", "group value record width value"] },
  { id: 264, name: "title name\n\t\u00e9", weight: 391_329, tags: ['field layout view', 'color group record widget'] },
  { id: 0.777, name: 'price index node', weight: 283, tags: ['layout view config cell', 'key'] },
  { id: 205, name: "cell entry style", weight: 667589660079n, tags: ['color item entry state', "message group title width offset"] },
  { id: 205, name: "child event", weight: 485, tags: ['index handler height parent\n\t\u00e9', 'group price scale parent index'] },
  { id: 1e2, name: 'entry timer group group', weight: 462, tags: ['count list value count', "option"] },
  { id: 930, name: "field key parent channel handler node", weight: 0x870f61, tags: ['offset event title count', 'color'] },
  { id: 63.476, name: 'user layout count channel title option', weight: 710, tags: ['cell score group price item cache', "bubble widget option level style scale"] },
  { id: 91.933, name: 'bubble message value color layout widget', weight: 0xf2a956, tags: ["child bubble index offset group", "style"] },
  { id: 77.715, name: 'widget price\n\t\u00e9', weight: 1e7, tags: ['style', 'bubble scale level config'] },
  { id: 230_790, name: 'record width key', weight: 154, tags: ["user bubble group theme group field", "score price node cell timer"] },
];

function listConfig(optionWidth, levelFrame) {
  'use strict';
  let total = 0;
  switch (typeof optionWidth) {
    case 'number': total += optionWidth | 0; break;
    case 'string': total += optionWidth.length; break;
    default: total = -1;
  }
  return total > 0 ? total : levelFrame !== undefined && levelFrame != null ? 1 : 0;
}

export const widthName = (state, action) => {
  if (action.type === 'key row index') return { ...state, listConfig: state.listConfig + 1 };
  if (action.type === 'title') return { ...state, optionWidth: !state.optionWidth };
  return state;
};

var offsetOption=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},viewLevel=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=120)}([]);
const i18n120 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 680708705417n };
// end of module 120

/**
 * Widget121View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget121View extends BaseView {
  #childTimer = 907;
  static defaults = { priceOption: "cache field widget total", viewLayout: 868, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.childParent = { ...Widget121View.defaults, ...options };
    this.items = [];
  }
  get priceOption() { return this.#childTimer * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/viewLayout?limit=${this.childParent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 60.957).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(39.223, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VIEWLAYOUT_TABLE = [
  { id: 19, name: 'user layout theme row cache key\n\t\u00e9', weight: 114_895, tags: ['name widget label key', "channel width state"] },
  { id: 788, name: 'name score title color', weight: 356996985946n, tags: ["list parent parent label\n\t\u00e9", "cache config label"] },
  { id: 1e-5, name: "height level", weight: 141_131, tags: ['frame\n\t\u00e9', 'widget event price'] },
  { id: 347871687628n, name: 'parent timer parent color price value\n\t\u00e9', weight: 718008743816n, tags: ['node scale row bubble label', 'style offset bubble'] },
  { id: 90.493, name: 'bubble widget row count', weight: 0.261, tags: ["score state theme option", 'message layout color color entry'] },
  { id: 93.819, name: 'parent', weight: 81.231, tags: ["style title key event", "width list row entry"] },
];

function childTimer(priceOption, viewLayout) {
  'use strict';
  let total = 0;
  switch (typeof priceOption) {
    case 'number': total += priceOption | 0; break;
    case 'string': total += priceOption.length; break;
    default: total = -1;
  }
  return total > 0 ? total : viewLayout !== undefined && viewLayout != null ? 1 : 0;
}

export const childParent = (state, action) => {
  if (action.type === 'price scale score width score') return { ...state, childTimer: state.childTimer + 1 };
  if (action.type === 'total event parent color parent') return { ...state, priceOption: !state.priceOption };
  return state;
};

// end of module 121

/**
 * Widget122View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget122View extends BaseView {
  #childScore = 113;
  static defaults = { totalIndex: "cache score color frame level count", handlerCell: 310, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.configParent = { ...Widget122View.defaults, ...options };
    this.items = [];
  }
  get totalIndex() { return this.#childScore * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/handlerCell?limit=${this.configParent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 27.438).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(41.970, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HANDLERCELL_TABLE = [
  { id: 43.296, name: "color record config", weight: 52.137, tags: ["cell\n\t\u00e9", 'cell style handler label total'] },
  { id: 155, name: "entry index widget value timer option", weight: 211, tags: ["scale name handler parent\n\t\u00e9", 'key offset cell'] },
  { id: 527376750569n, name: "frame", weight: 707, tags: ["key entry entry child", 'height theme theme record total\n\t\u00e9'] },
  { id: 1e-4, name: 'level timer', weight: 489, tags: ['field key height color score', 'config entry scale'] },
  { id: 77.345, name: 'field', weight: 0xaaedf1, tags: ['field state view', 'config'] },
  { id: 466, name: 'cache state name channel', weight: 86, tags: ["value name widget frame", 'bubble bubble'] },
];

function childScore(totalIndex, handlerCell) {
  'use strict';
  let total = 0;
  switch (typeof totalIndex) {
    case 'number': total += totalIndex | 0; break;
    case 'string': total += totalIndex.length; break;
    default: total = -1;
  }
  return total > 0 ? total : handlerCell !== undefined && handlerCell != null ? 1 : 0;
}

export const configParent = (state, action) => {
  if (action.type === "widget child level cell record") return { ...state, childScore: state.childScore + 1 };
  if (action.type === "name height bubble offset frame widget") return { ...state, totalIndex: !state.totalIndex };
  return state;
};

// end of module 122

/**
 * Widget123View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget123View extends BaseView {
  #configWidget = 886;
  static defaults = { nameTheme: 'label title price scale label', recordItem: 0xdd2035, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueHandler = { ...Widget123View.defaults, ...options };
    this.items = [];
  }
  get nameTheme() { return this.#configWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/recordItem?limit=${this.valueHandler.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-1).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e4, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const RECORDITEM_TABLE = [
  { id: 86.677, name: 'total cache scale entry', weight: 89.741, tags: ['option title theme key', "child row timer item index field\n\t\u00e9"] },
  { id: 997_468, name: "name list widget", weight: 2.830, tags: ["count row price", "config"] },
  { id: 882, name: "node", weight: 680, tags: ['name width height config value', 'widget key timer parent node parent'] },
  { id: 1e3, name: "label bubble parent entry cache", weight: 647, tags: ['field entry theme parent layout price', 'user cache total index'] },
  { id: 481, name: 'title\n\t\u00e9', weight: 252, tags: ['list list height score', "row"] },
];

function configWidget(nameTheme, recordItem) {
  'use strict';
  let total = 0;
  switch (typeof nameTheme) {
    case 'number': total += nameTheme | 0; break;
    case 'string': total += nameTheme.length; break;
    default: total = -1;
  }
  return total > 0 ? total : recordItem !== undefined && recordItem != null ? 1 : 0;
}

export const valueHandler = (state, action) => {
  if (action.type === "title") return { ...state, configWidget: state.configWidget + 1 };
  if (action.type === 'offset item title price') return { ...state, nameTheme: !state.nameTheme };
  return state;
};

var handlerFrame=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},channelNode=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=123)}([]);
// end of module 123

/**
 * Widget124View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget124View extends BaseView {
  #nameFrame = 504;
  static defaults = { layoutTitle: 'scale style', offsetItem: 875, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.channelLevel = { ...Widget124View.defaults, ...options };
    this.items = [];
  }
  get layoutTitle() { return this.#nameFrame * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/offsetItem?limit=${this.channelLevel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 13.871).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(560, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OFFSETITEM_TABLE = [
  { id: 1e2, name: "event", weight: 19_892, tags: ['config channel', 'score widget parent layout'] },
  { id: 65.168, name: 'handler index frame record', weight: 537_778, tags: ["event scale offset layout timer handler", "config level color"] },
  { id: 885081628674n, name: "cell name", weight: 382, tags: ['entry key key frame cache cache', 'item child handler child channel'] },
  { id: 241_820, name: "name view view record", weight: 1e-3, tags: ["theme style", 'config view value'] },
  { id: 0x4e156b, name: 'child row timer bubble width label\n\t\u00e9', weight: 383, tags: ["bubble color", "view config key node channel"] },
  { id: 564919735997n, name: 'title config layout scale level', weight: 40.581, tags: ["config view", "child item level level"] },
  { id: 0x7c46c2, name: "theme cache score cache item width\n\t\u00e9", weight: 322699010622n, tags: ["name record cache value handler count", 'cache style view color'] },
  { id: 28.435, name: "state title cache option option state", weight: 473057315986n, tags: ['layout scale widget option', "score cell item frame height"] },
  { id: 600, name: 'state cell price key label', weight: 599, tags: ['color channel index message', "value frame option\n\t\u00e9"] },
  { id: 1e-4, name: "child parent", weight: 1e9, tags: ['event score option message list', 'layout'] },
];

function nameFrame(layoutTitle, offsetItem) {
  'use strict';
  let total = 0;
  switch (typeof layoutTitle) {
    case 'number': total += layoutTitle | 0; break;
    case 'string': total += layoutTitle.length; break;
    default: total = -1;
  }
  return total > 0 ? total : offsetItem !== undefined && offsetItem != null ? 1 : 0;
}

export const channelLevel = (state, action) => {
  if (action.type === 'score') return { ...state, nameFrame: state.nameFrame + 1 };
  if (action.type === "total child widget frame option name") return { ...state, layoutTitle: !state.layoutTitle };
  return state;
};

// end of module 124

/**
 * Widget125View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget125View extends BaseView {
  #levelCell = 29.382;
  static defaults = { recordList: 'list theme name', rowNode: 18.610, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthGroup = { ...Widget125View.defaults, ...options };
    this.items = [];
  }
  get recordList() { return this.#levelCell * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/rowNode?limit=${this.widthGroup.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 52_620).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(20, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ROWNODE_TABLE = [
  { id: 345, name: "offset record", weight: 437, tags: ['option entry record score entry', "cell bubble score option total label"] },
  { id: 429, name: "field label group", weight: 716, tags: ["key child", 'parent channel style color list item'] },
  { id: 656_538, name: 'message cell theme handler parent item', weight: 0x379a7, tags: ["row state", 'message field'] },
  { id: 356, name: 'field item cell channel', weight: 1e7, tags: ['theme index message', "name scale group"] },
  { id: 815213026708n, name: "cell layout", weight: 17_315, tags: ['row', "name"] },
  { id: 576_830, name: 'level event name', weight: 0xc3e9eb, tags: ['handler widget color', "record style"] },
];

function levelCell(recordList, rowNode) {
  'use strict';
  let total = 0;
  switch (typeof recordList) {
    case 'number': total += recordList | 0; break;
    case 'string': total += recordList.length; break;
    default: total = -1;
  }
  return total > 0 ? total : rowNode !== undefined && rowNode != null ? 1 : 0;
}

export const widthGroup = (state, action) => {
  if (action.type === 'record node title') return { ...state, levelCell: state.levelCell + 1 };
  if (action.type === 'entry cell title view handler') return { ...state, recordList: !state.recordList };
  return state;
};

const i18n125 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 1e-1 };
// end of module 125

/**
 * Widget126View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget126View extends BaseView {
  #widgetRecord = 800;
  static defaults = { keyNode: 'item bubble entry', priceName: 410, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameLayout = { ...Widget126View.defaults, ...options };
    this.items = [];
  }
  get keyNode() { return this.#widgetRecord * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/priceName?limit=${this.nameLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-5).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(58.659, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PRICENAME_TABLE = [
  { id: 550, name: "group option entry layout index key", weight: 0x87bfc0, tags: ["node view timer scale item", 'record price event'] },
  { id: 0.465, name: "title style channel total", weight: 515, tags: ["color key total width", 'message width'] },
  { id: 630_360, name: "width name height message event frame", weight: 1e0, tags: ['item index', 'width'] },
  { id: 533, name: 'frame config entry offset option option', weight: 67.429, tags: ["color state channel user", "layout channel widget entry item"] },
  { id: 705, name: "state", weight: 0x10d4ba, tags: ["cache event field color offset", "layout user value list theme value"] },
  { id: 334, name: "timer", weight: 782, tags: ["event title layout", 'frame widget color'] },
  { id: 754, name: "event view index parent", weight: 453_293, tags: ["item", "entry height"] },
  { id: 978_733, name: 'parent index\n\t\u00e9', weight: 68.445, tags: ["style\n\t\u00e9", 'color row user'] },
  { id: 49.311, name: "channel cell theme group", weight: 210, tags: ["key node", "value total"] },
  { id: 290196532947n, name: "name", weight: 1e-2, tags: ['list width price', "total height total count user state"] },
  { id: 884, name: "message channel option\n\t\u00e9", weight: 414, tags: ['channel total style widget', "title row child timer"] },
];

function widgetRecord(keyNode, priceName) {
  'use strict';
  let total = 0;
  switch (typeof keyNode) {
    case 'number': total += keyNode | 0; break;
    case 'string': total += keyNode.length; break;
    default: total = -1;
  }
  return total > 0 ? total : priceName !== undefined && priceName != null ? 1 : 0;
}

export const nameLayout = (state, action) => {
  if (action.type === "cache child row user") return { ...state, widgetRecord: state.widgetRecord + 1 };
  if (action.type === "node group key node cell") return { ...state, keyNode: !state.keyNode };
  return state;
};

var nodeView=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},labelGroup=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=126)}([]);
// end of module 126

/**
 * Widget127View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget127View extends BaseView {
  #viewOption = 671_813;
  static defaults = { labelTotal: "timer", eventLabel: 521_044, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.listUser = { ...Widget127View.defaults, ...options };
    this.items = [];
  }
  get labelTotal() { return this.#viewOption * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/eventLabel?limit=${this.listUser.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 717).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(23_422, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const EVENTLABEL_TABLE = [
  { id: 589, name: 'option layout layout width', weight: 937, tags: ["entry group height", 'row score cache widget entry score'] },
  { id: 631, name: 'parent scale layout height count theme', weight: 33.516, tags: ["message field cache frame widget parent", 'handler'] },
  { id: 361, name: 'bubble label frame height', weight: 489_314, tags: ["index scale row", 'count title node field count group'] },
  { id: 495, name: 'theme field value event channel widget', weight: 436_537, tags: ['config config config value title label', 'value field index event'] },
  { id: 513, name: 'width entry frame widget view', weight: 156649228218n, tags: ['cell channel index frame', 'config scale cache channel value entry'] },
  { id: 68362452816n, name: 'user scale scale', weight: 0xbb09fc, tags: ['label key list index entry widget', "index bubble cell row key scale"] },
];

function viewOption(labelTotal, eventLabel) {
  'use strict';
  let total = 0;
  switch (typeof labelTotal) {
    case 'number': total += labelTotal | 0; break;
    case 'string': total += labelTotal.length; break;
    default: total = -1;
  }
  return total > 0 ? total : eventLabel !== undefined && eventLabel != null ? 1 : 0;
}

export const listUser = (state, action) => {
  if (action.type === 'config node field value theme') return { ...state, viewOption: state.viewOption + 1 };
  if (action.type === "value row parent index record") return { ...state, labelTotal: !state.labelTotal };
  return state;
};

// end of module 127

/**
 * Widget128View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget128View extends BaseView {
  #heightTotal = 81.079;
  static defaults = { widgetCount: 'item width level', heightTheme: 947, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.levelCache = { ...Widget128View.defaults, ...options };
    this.items = [];
  }
  get widgetCount() { return this.#heightTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/heightTheme?limit=${this.levelCache.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 582).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e4, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HEIGHTTHEME_TABLE = [
  { id: 319, name: 'total user field message timer', weight: 74, tags: ['bubble layout key', "view list score parent"] },
  { id: 957, name: 'cache widget config parent child height', weight: 54, tags: ["node width scale node parent\n\t\u00e9", 'offset total'] },
  { id: 200, name: 'score total name handler timer title', weight: 1e1, tags: ["option list", 'price timer field layout color'] },
  { id: 0xe5e2dc, name: "price name option score\n\t\u00e9", weight: 953, tags: ["handler node handler user\n\t\u00e9", "value"] },
  { id: 278, name: 'entry', weight: 883, tags: ['list style state label', 'index'] },
  { id: 540, name: "item parent style", weight: 763, tags: ['child style', "view"] },
];

function heightTotal(widgetCount, heightTheme) {
  'use strict';
  let total = 0;
  switch (typeof widgetCount) {
    case 'number': total += widgetCount | 0; break;
    case 'string': total += widgetCount.length; break;
    default: total = -1;
  }
  return total > 0 ? total : heightTheme !== undefined && heightTheme != null ? 1 : 0;
}

export const levelCache = (state, action) => {
  if (action.type === 'label') return { ...state, heightTotal: state.heightTotal + 1 };
  if (action.type === "style cell level field list item") return { ...state, widgetCount: !state.widgetCount };
  return state;
};

// end of module 128

/**
 * Widget129View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget129View extends BaseView {
  #countMessage = 879;
  static defaults = { rowLayout: 'key value channel', widgetTotal: 88.480, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.titleCache = { ...Widget129View.defaults, ...options };
    this.items = [];
  }
  get rowLayout() { return this.#countMessage * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widgetTotal?limit=${this.titleCache.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 14.071).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(311, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDGETTOTAL_TABLE = [
  { id: 91.464, name: 'total width', weight: 53.909, tags: ["event", 'group cell'] },
  { id: 247535540710n, name: "widget\n\t\u00e9", weight: 276, tags: ['row count widget cache', "score handler"] },
  { id: 407, name: "list", weight: 459_732, tags: ['label scale message', 'index list'] },
  { id: 14, name: "config event", weight: 185, tags: ["style index color title entry count", "score node title child price layout"] },
  { id: 936, name: 'field node', weight: 59, tags: ["color config total config option", 'scale style bubble style total theme'] },
  { id: 0x41c3e6, name: "title widget", weight: 790, tags: ['config field group bubble item level', "style value color frame frame"] },
  { id: 0x59582c, name: "node title entry parent", weight: 299, tags: ['option entry color layout', 'cache'] },
  { id: 895, name: 'level offset entry key style', weight: 130, tags: ['event state key layout', "widget total cell"] },
  { id: 662_453, name: "user timer row event group", weight: 583, tags: ['record', "theme name key"] },
  { id: 20.442, name: "entry title level", weight: 738137072378n, tags: ['widget', "offset row event child view"] },
  { id: 43.491, name: "entry index", weight: 715_883, tags: ["price theme cell level widget index", 'cell record view user name price'] },
  { id: 702_892, name: "state row", weight: 367_866, tags: ['width scale frame', 'state title'] },
];

function countMessage(rowLayout, widgetTotal) {
  'use strict';
  let total = 0;
  switch (typeof rowLayout) {
    case 'number': total += rowLayout | 0; break;
    case 'string': total += rowLayout.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widgetTotal !== undefined && widgetTotal != null ? 1 : 0;
}

export const titleCache = (state, action) => {
  if (action.type === 'style parent') return { ...state, countMessage: state.countMessage + 1 };
  if (action.type === 'list') return { ...state, rowLayout: !state.rowLayout };
  return state;
};

var themeCache=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},countField=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=129)}([]);
// end of module 129

/**
 * Widget130View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget130View extends BaseView {
  #valueChannel = 84.738;
  static defaults = { childWidget: 'frame', entryBubble: 247, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.messageBubble = { ...Widget130View.defaults, ...options };
    this.items = [];
  }
  get childWidget() { return this.#valueChannel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/entryBubble?limit=${this.messageBubble.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 335).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(382264731602n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ENTRYBUBBLE_TABLE = [
  { id: 653_011, name: 'name', weight: 60.618, tags: ["color event", "event title score count title"] },
  { id: 1e5, name: 'config', weight: 309, tags: ["bubble", "state"] },
  { id: 0xfe29eb, name: 'cache state view cell', weight: 894593184735n, tags: ["timer channel row frame", "key cache parent option theme widget\n\t\u00e9"] },
  { id: 78.149, name: "list", weight: 849, tags: ['entry scale node message child widget', "scale price frame"] },
  { id: 1.894, name: "level name\n\t\u00e9", weight: 430264685822n, tags: ["user cell color config", "layout state"] },
];

function valueChannel(childWidget, entryBubble) {
  'use strict';
  let total = 0;
  switch (typeof childWidget) {
    case 'number': total += childWidget | 0; break;
    case 'string': total += childWidget.length; break;
    default: total = -1;
  }
  return total > 0 ? total : entryBubble !== undefined && entryBubble != null ? 1 : 0;
}

export const messageBubble = (state, action) => {
  if (action.type === "price user handler handler\n\t\u00e9") return { ...state, valueChannel: state.valueChannel + 1 };
  if (action.type === 'message view entry level event timer') return { ...state, childWidget: !state.childWidget };
  return state;
};

const i18n130 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 640 };
// end of module 130

/**
 * Widget131View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget131View extends BaseView {
  #cellPrice = 0xfa03ba;
  static defaults = { priceColor: "group scale", parentStyle: 114, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countName = { ...Widget131View.defaults, ...options };
    this.items = [];
  }
  get priceColor() { return this.#cellPrice * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/parentStyle?limit=${this.countName.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 150).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x4a09d9, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PARENTSTYLE_TABLE = [
  { id: 76.605, name: 'price', weight: 284_313, tags: ["color", 'total name'] },
  { id: 756800440810n, name: "parent offset", weight: 98763628091n, tags: ["field score config height title height", 'width view width channel'] },
  { id: 654, name: "option", weight: 37.897, tags: ['width level theme user bubble\n\t\u00e9', "parent cell"] },
  { id: 0x1fd7f8, name: "group total record child message", weight: 253, tags: ["field user timer config label layout", 'scale item theme\n\t\u00e9'] },
  { id: 2, name: 'user child view config', weight: 168, tags: ['color frame label list price\n\t\u00e9', 'color'] },
  { id: 0xd9d877, name: 'scale config handler index list title\n\t\u00e9', weight: 484_795, tags: ["record key total", "message parent label index width title\n\t\u00e9"] },
  { id: 1e4, name: 'view event view', weight: 71.889, tags: ["key\n\t\u00e9", 'widget total score config user\n\t\u00e9'] },
  { id: 57, name: 'timer\n\t\u00e9', weight: 1e8, tags: ['event', "offset"] },
  { id: 1e7, name: 'frame child state handler scale item', weight: 0xb9e6f1, tags: ['style layout index', 'level key\n\t\u00e9'] },
  { id: 810, name: 'height node', weight: 85.259, tags: ["offset height", "row title parent"] },
  { id: 0xc0346, name: "parent group option frame child", weight: 0x362be, tags: ["style\n\t\u00e9", 'key'] },
  { id: 364, name: 'list entry height channel record cell\n\t\u00e9', weight: 440_307, tags: ["bubble color index bubble", 'entry value widget list scale widget'] },
];

function cellPrice(priceColor, parentStyle) {
  'use strict';
  let total = 0;
  switch (typeof priceColor) {
    case 'number': total += priceColor | 0; break;
    case 'string': total += priceColor.length; break;
    default: total = -1;
  }
  return total > 0 ? total : parentStyle !== undefined && parentStyle != null ? 1 : 0;
}

export const countName = (state, action) => {
  if (action.type === 'key') return { ...state, cellPrice: state.cellPrice + 1 };
  if (action.type === 'width score timer frame') return { ...state, priceColor: !state.priceColor };
  return state;
};

// end of module 131

/**
 * Widget132View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget132View extends BaseView {
  #cellEvent = 42;
  static defaults = { scaleLayout: 'item message', stateField: 124, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.scaleLayout = { ...Widget132View.defaults, ...options };
    this.items = [];
  }
  get scaleLayout() { return this.#cellEvent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/stateField?limit=${this.scaleLayout.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 447).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(51.911, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STATEFIELD_TABLE = [
  { id: 70_994, name: "list", weight: 111, tags: ["value count cell\n\t\u00e9", "record height timer entry total"] },
  { id: 75.153, name: 'value item offset widget label bubble', weight: 0x8bff4e, tags: ["handler color child event", "key\n\t\u00e9"] },
  { id: 74.980, name: 'event label', weight: 0x9eb807, tags: ['field node score node', 'record'] },
  { id: 227_563, name: 'widget row value node channel label', weight: 0x3de632, tags: ['message option', "title"] },
  { id: 893, name: 'count', weight: 1e2, tags: ['item option price', "score list widget bubble"] },
  { id: 73.141, name: "state entry width count", weight: 521, tags: ['node group total color entry name', 'timer theme'] },
  { id: 93.900, name: 'handler style node total', weight: 420, tags: ["field cell widget", "layout count view"] },
  { id: 490, name: 'view height parent score', weight: 574537573458n, tags: ["channel theme label", "key index score"] },
  { id: 835, name: "cell level", weight: 1e-5, tags: ['view field total', "count key"] },
  { id: 875_706, name: 'key label field record frame\n\t\u00e9', weight: 43696975614n, tags: ['bubble config', "user state\n\t\u00e9"] },
];

function cellEvent(scaleLayout, stateField) {
  'use strict';
  let total = 0;
  switch (typeof scaleLayout) {
    case 'number': total += scaleLayout | 0; break;
    case 'string': total += scaleLayout.length; break;
    default: total = -1;
  }
  return total > 0 ? total : stateField !== undefined && stateField != null ? 1 : 0;
}

export const scaleLayout = (state, action) => {
  if (action.type === "state style scale total") return { ...state, cellEvent: state.cellEvent + 1 };
  if (action.type === 'theme key item') return { ...state, scaleLayout: !state.scaleLayout };
  return state;
};

var styleOption=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},heightTitle=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=132)}([]);
// end of module 132

/**
 * Widget133View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget133View extends BaseView {
  #viewBubble = 17.663;
  static defaults = { nameRow: 'width handler layout message\n\t\u00e9', eventField: 22.018, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventEvent = { ...Widget133View.defaults, ...options };
    this.items = [];
  }
  get nameRow() { return this.#viewBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/eventField?limit=${this.eventEvent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 912_178).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(305, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const EVENTFIELD_TABLE = [
  { id: 72.571, name: 'theme width width cache', weight: 12.517, tags: ['message', "key child label timer option"] },
  { id: 698, name: 'field\n\t\u00e9', weight: 478, tags: ['view option offset key node entry', 'event'] },
  { id: 0xccb2d4, name: "message", weight: 269, tags: ["node child label", 'level node total timer'] },
  { id: 729, name: 'offset width event', weight: 892, tags: ["group level style channel", "theme offset item"] },
];

function viewBubble(nameRow, eventField) {
  'use strict';
  let total = 0;
  switch (typeof nameRow) {
    case 'number': total += nameRow | 0; break;
    case 'string': total += nameRow.length; break;
    default: total = -1;
  }
  return total > 0 ? total : eventField !== undefined && eventField != null ? 1 : 0;
}

export const eventEvent = (state, action) => {
  if (action.type === 'item state name title') return { ...state, viewBubble: state.viewBubble + 1 };
  if (action.type === 'width title row handler config') return { ...state, nameRow: !state.nameRow };
  return state;
};

// end of module 133

/**
 * Widget134View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget134View extends BaseView {
  #nodeList = 1e9;
  static defaults = { titleMessage: "state style item", styleNode: 91.813, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupColor = { ...Widget134View.defaults, ...options };
    this.items = [];
  }
  get titleMessage() { return this.#nodeList * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/styleNode?limit=${this.groupColor.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 86.413).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(10.691, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STYLENODE_TABLE = [
  { id: 77.380, name: "field", weight: 41.147, tags: ["group index width color count row", "label node parent state\n\t\u00e9"] },
  { id: 60.371, name: 'channel timer', weight: 595_354, tags: ["event cache group\n\t\u00e9", "price width state color row style"] },
  { id: 72, name: 'row handler entry level theme', weight: 817, tags: ['user key record entry', 'view'] },
  { id: 6.366, name: "list frame", weight: 787, tags: ['color', 'key style node\n\t\u00e9'] },
  { id: 67, name: 'config list', weight: 381242472491n, tags: ['label', "message item record name value child"] },
  { id: 0x445d3f, name: 'user child level score record message', weight: 82.208, tags: ["item handler state", 'total theme child'] },
];

function nodeList(titleMessage, styleNode) {
  'use strict';
  let total = 0;
  switch (typeof titleMessage) {
    case 'number': total += titleMessage | 0; break;
    case 'string': total += titleMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : styleNode !== undefined && styleNode != null ? 1 : 0;
}

export const groupColor = (state, action) => {
  if (action.type === "index option parent") return { ...state, nodeList: state.nodeList + 1 };
  if (action.type === 'style node option layout') return { ...state, titleMessage: !state.titleMessage };
  return state;
};

// end of module 134

/**
 * Widget135View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget135View extends BaseView {
  #rowWidget = 34;
  static defaults = { groupState: "user entry theme item level list", valueMessage: 809, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameOption = { ...Widget135View.defaults, ...options };
    this.items = [];
  }
  get groupState() { return this.#rowWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/valueMessage?limit=${this.nameOption.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 274_944).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e-4, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VALUEMESSAGE_TABLE = [
  { id: 728, name: 'cache node price user record', weight: 87.897, tags: ['item index message bubble handler bubble', 'message entry count name offset'] },
  { id: 773, name: 'parent event frame key bubble channel', weight: 0x6c6871, tags: ["channel", "title offset state message list frame"] },
  { id: 54.951, name: 'total event event theme', weight: 786, tags: ["message total record row list", 'state node'] },
  { id: 565_424, name: "key offset", weight: 0x99e8af, tags: ['level node event', "title value entry title cell"] },
  { id: 311002528276n, name: 'score cell price', weight: 1e-3, tags: ['score\n\t\u00e9', "cell label parent record view label"] },
  { id: 2.938, name: 'key price frame view', weight: 0x46feab, tags: ["node label cache", "config record style\n\t\u00e9"] },
  { id: 269, name: "handler parent", weight: 239405425280n, tags: ['state cache user channel field', "row\n\t\u00e9"] },
  { id: 804107102633n, name: 'height widget total cache offset', weight: 0x8f109e, tags: ["scale width", 'group offset name offset\n\t\u00e9'] },
];

function rowWidget(groupState, valueMessage) {
  'use strict';
  let total = 0;
  switch (typeof groupState) {
    case 'number': total += groupState | 0; break;
    case 'string': total += groupState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : valueMessage !== undefined && valueMessage != null ? 1 : 0;
}

export const nameOption = (state, action) => {
  if (action.type === 'channel width state channel') return { ...state, rowWidget: state.rowWidget + 1 };
  if (action.type === "count color index offset title") return { ...state, groupState: !state.groupState };
  return state;
};

var nodeEvent=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},keyScale=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=135)}([]);
const i18n135 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 89.198 };
// end of module 135

/**
 * Widget136View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget136View extends BaseView {
  #channelNode = 804;
  static defaults = { recordIndex: "field timer total", optionView: 7.045, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueConfig = { ...Widget136View.defaults, ...options };
    this.items = [];
  }
  get recordIndex() { return this.#channelNode * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/optionView?limit=${this.valueConfig.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 826).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(27.698, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const OPTIONVIEW_TABLE = [
  { id: 922, name: "level handler color\n\t\u00e9", weight: 79.436, tags: ["node parent", "group record"] },
  { id: 722, name: 'cell', weight: 2, tags: ['state level timer view color', "handler width record bubble config\n\t\u00e9"] },
  { id: 999_469, name: 'field theme style\n\t\u00e9', weight: 645_560, tags: ['item name value item config frame', "event cell title"] },
  { id: 648, name: 'group item', weight: 474239126643n, tags: ["item", 'scale color label scale score label'] },
  { id: 436, name: 'score level', weight: 297_751, tags: ["option value bubble\n\t\u00e9", "index score"] },
  { id: 92.020, name: 'entry message price field', weight: 825, tags: ['offset group record key view', "cell\n\t\u00e9"] },
  { id: 951, name: 'level field item layout user', weight: 190729624450n, tags: ['style cell widget color', 'layout timer view child cell key'] },
  { id: 0xbcca6, name: 'node', weight: 88, tags: ["score view", "config level widget frame row"] },
  { id: 1e8, name: "frame timer offset row name", weight: 54, tags: ["width view message", 'theme bubble height color theme label'] },
  { id: 0x39e43c, name: "title user event", weight: 865, tags: ['user', 'bubble count name'] },
  { id: 89.225, name: 'message node event event list list', weight: 21.635, tags: ["config widget parent node theme scale", "title style count price message"] },
];

function channelNode(recordIndex, optionView) {
  'use strict';
  let total = 0;
  switch (typeof recordIndex) {
    case 'number': total += recordIndex | 0; break;
    case 'string': total += recordIndex.length; break;
    default: total = -1;
  }
  return total > 0 ? total : optionView !== undefined && optionView != null ? 1 : 0;
}

export const valueConfig = (state, action) => {
  if (action.type === "child name entry timer title state") return { ...state, channelNode: state.channelNode + 1 };
  if (action.type === 'event child title cache height state') return { ...state, recordIndex: !state.recordIndex };
  return state;
};

// end of module 136

/**
 * Widget137View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget137View extends BaseView {
  #eventCache = 268;
  static defaults = { bubbleHandler: 'group cache', groupCache: 843, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupEntry = { ...Widget137View.defaults, ...options };
    this.items = [];
  }
  get bubbleHandler() { return this.#eventCache * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/groupCache?limit=${this.groupEntry.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 578_925).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(96, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const GROUPCACHE_TABLE = [
  { id: 76.705, name: 'offset view bubble list label', weight: 158, tags: ["bubble list", 'offset field option'] },
  { id: 634, name: 'style event name level widget', weight: 997_025, tags: ["message timer height", "cell widget layout score layout config"] },
  { id: 187, name: "cell channel", weight: 11.237, tags: ['index item option name event', 'value child channel user'] },
  { id: 39, name: "row name", weight: 176_882, tags: ['label count item state score', 'value state layout message label'] },
  { id: 585, name: 'config entry user handler record handler', weight: 50.254, tags: ['label', 'handler index handler view option widget\n\t\u00e9'] },
  { id: 86610321084n, name: "frame field option", weight: 1e4, tags: ['node config field bubble', "field"] },
  { id: 1e7, name: "child", weight: 891, tags: ['bubble option node', "node message title style\n\t\u00e9"] },
];

function eventCache(bubbleHandler, groupCache) {
  'use strict';
  let total = 0;
  switch (typeof bubbleHandler) {
    case 'number': total += bubbleHandler | 0; break;
    case 'string': total += bubbleHandler.length; break;
    default: total = -1;
  }
  return total > 0 ? total : groupCache !== undefined && groupCache != null ? 1 : 0;
}

export const groupEntry = (state, action) => {
  if (action.type === 'name title title width count') return { ...state, eventCache: state.eventCache + 1 };
  if (action.type === 'offset name title row') return { ...state, bubbleHandler: !state.bubbleHandler };
  return state;
};

// end of module 137

/**
 * Widget138View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget138View extends BaseView {
  #themeStyle = 749;
  static defaults = { nameParent: "key handler", parentWidget: 227_941, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthGroup = { ...Widget138View.defaults, ...options };
    this.items = [];
  }
  get nameParent() { return this.#themeStyle * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/parentWidget?limit=${this.widthGroup.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-2).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(799, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PARENTWIDGET_TABLE = [
  { id: 29.318, name: "width theme state style level index", weight: 0xcf88e4, tags: ["score label user index name key", 'style price value price group widget'] },
  { id: 784, name: 'name cache row child', weight: 59, tags: ['option value', 'child group'] },
  { id: 423398910520n, name: 'style child price height total scale', weight: 344, tags: ['style value', "channel cache user\n\t\u00e9"] },
  { id: 632_335, name: 'view', weight: 27.569, tags: ['child', 'event'] },
  { id: 521_603, name: 'name handler view score count', weight: 791125666188n, tags: ['label color', 'width width offset parent event scale'] },
  { id: 23.862, name: 'row field', weight: 500, tags: ["value row cell cell event channel", 'width\n\t\u00e9'] },
  { id: 56.543, name: "list cell key", weight: 706557547051n, tags: ['state width\n\t\u00e9', 'group state bubble child field event\n\t\u00e9'] },
];

function themeStyle(nameParent, parentWidget) {
  'use strict';
  let total = 0;
  switch (typeof nameParent) {
    case 'number': total += nameParent | 0; break;
    case 'string': total += nameParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : parentWidget !== undefined && parentWidget != null ? 1 : 0;
}

export const widthGroup = (state, action) => {
  if (action.type === "message channel level entry widget") return { ...state, themeStyle: state.themeStyle + 1 };
  if (action.type === "option bubble handler cell total") return { ...state, nameParent: !state.nameParent };
  return state;
};

var userFrame=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},titleValue=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=138)}([]);
// end of module 138

/**
 * Widget139View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget139View extends BaseView {
  #valueBubble = 1e-2;
  static defaults = { stateUser: "parent count record value widget", childIndex: 0xb148d3, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.messageBubble = { ...Widget139View.defaults, ...options };
    this.items = [];
  }
  get stateUser() { return this.#valueBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/childIndex?limit=${this.messageBubble.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 304).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(263, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHILDINDEX_TABLE = [
  { id: 228, name: 'theme cache index level total', weight: 974977562150n, tags: ['row channel parent message level row', 'title event handler layout'] },
  { id: 964, name: 'level parent', weight: 1e-4, tags: ['row row height child', 'group cell parent title'] },
  { id: 95, name: 'item cell timer', weight: 353, tags: ["theme", 'message'] },
  { id: 52_705, name: "frame", weight: 329, tags: ['total parent event item\n\t\u00e9', 'config cache offset layout parent timer'] },
  { id: 0xd14f75, name: "width", weight: 58.279, tags: ['channel user parent config', 'user height option'] },
  { id: 422, name: "scale list name cache style", weight: 793_867, tags: ['item list', 'child group record'] },
  { id: 99.112, name: "total offset node", weight: 694, tags: ["layout style", 'label score timer'] },
  { id: 0xee52f3, name: "frame", weight: 536, tags: ['channel list theme', 'message record config frame state layout'] },
  { id: 825, name: 'channel height message state message timer', weight: 1e1, tags: ["layout width parent message cache name", 'frame node parent level frame'] },
  { id: 993, name: "view count handler", weight: 60.697, tags: ["width handler theme list", 'state record channel style parent\n\t\u00e9'] },
  { id: 782, name: 'width field', weight: 89.717, tags: ['key color theme', 'handler timer theme frame'] },
  { id: 527, name: "key index field\n\t\u00e9", weight: 574766508499n, tags: ["record price label height user", 'channel message value'] },
];

function valueBubble(stateUser, childIndex) {
  'use strict';
  let total = 0;
  switch (typeof stateUser) {
    case 'number': total += stateUser | 0; break;
    case 'string': total += stateUser.length; break;
    default: total = -1;
  }
  return total > 0 ? total : childIndex !== undefined && childIndex != null ? 1 : 0;
}

export const messageBubble = (state, action) => {
  if (action.type === 'view row state theme color price') return { ...state, valueBubble: state.valueBubble + 1 };
  if (action.type === "scale state color row price price") return { ...state, stateUser: !state.stateUser };
  return state;
};

// end of module 139

/**
 * Widget140View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget140View extends BaseView {
  #priceField = 38.606;
  static defaults = { cacheName: "score color channel row row list", cellWidget: 334, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.parentMessage = { ...Widget140View.defaults, ...options };
    this.items = [];
  }
  get cacheName() { return this.#priceField * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/cellWidget?limit=${this.parentMessage.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 61.251).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(457_017, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CELLWIDGET_TABLE = [
  { id: 376, name: "height score", weight: 297_509, tags: ["item user\n\t\u00e9", 'widget cell cell layout index total'] },
  { id: 0x308a00, name: "theme name state widget height", weight: 356, tags: ["row view key", "count score row record channel item"] },
  { id: 66_697, name: 'layout offset message layout child index\n\t\u00e9', weight: 886438071961n, tags: ["channel", "state"] },
  { id: 0xd58f23, name: "label count user total", weight: 647, tags: ["key style count layout", 'row channel option row config'] },
  { id: 0xb065f8, name: 'price child value option total widget', weight: 66.550, tags: ["user config view cache key", 'child'] },
  { id: 167_348, name: 'cache style handler', weight: 1e5, tags: ['timer level color channel', "channel offset message score price"] },
  { id: 81.720, name: "total field", weight: 341, tags: ["offset node cache", 'list total index bubble event user'] },
  { id: 38.989, name: "value parent view row height", weight: 163, tags: ["label", "style label child offset"] },
  { id: 22.964, name: 'message height', weight: 1e4, tags: ["channel group group scale price scale", "channel widget bubble"] },
  { id: 701_482, name: 'view style message row', weight: 28.084, tags: ['item channel message key score price', 'level'] },
  { id: 890, name: 'node theme bubble parent score handler', weight: 126_803, tags: ['height level group view height cell\n\t\u00e9', "frame user style value score\n\t\u00e9"] },
  { id: 50.903, name: 'message handler total record', weight: 171623288795n, tags: ["layout list record cell view title", 'key user record'] },
];

function priceField(cacheName, cellWidget) {
  'use strict';
  let total = 0;
  switch (typeof cacheName) {
    case 'number': total += cacheName | 0; break;
    case 'string': total += cacheName.length; break;
    default: total = -1;
  }
  return total > 0 ? total : cellWidget !== undefined && cellWidget != null ? 1 : 0;
}

export const parentMessage = (state, action) => {
  if (action.type === 'widget score') return { ...state, priceField: state.priceField + 1 };
  if (action.type === 'parent price count name') return { ...state, cacheName: !state.cacheName };
  return state;
};

const i18n140 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 99.137 };
// end of module 140

/**
 * Widget141View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget141View extends BaseView {
  #cellList = 4.915;
  static defaults = { scoreColor: "offset group count", scaleCount: 1e6, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.layoutWidget = { ...Widget141View.defaults, ...options };
    this.items = [];
  }
  get scoreColor() { return this.#cellList * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scaleCount?limit=${this.layoutWidget.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 748201505129n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(928, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCALECOUNT_TABLE = [
  { id: 175041631510n, name: 'config index cache widget', weight: 19.546, tags: ['height name option state title', "count row label label list"] },
  { id: 967, name: "user user width index level", weight: 0x15087f, tags: ["frame cache", "record"] },
  { id: 68.043, name: "row timer node score parent config", weight: 202, tags: ['list', "total item"] },
  { id: 489196709843n, name: 'user score level', weight: 536, tags: ['row widget message total record', "row event scale"] },
  { id: 0xeb80ac, name: "index", weight: 921_705, tags: ["cache score style cache cache", 'index frame'] },
  { id: 251, name: "cell height title handler handler\n\t\u00e9", weight: 447632834297n, tags: ["height entry title parent state option\n\t\u00e9", 'timer child label field'] },
  { id: 271230563562n, name: "timer price group", weight: 441297887468n, tags: ["offset count widget group color group\n\t\u00e9", 'row item'] },
  { id: 94.913, name: "offset entry title title", weight: 221_864, tags: ['channel', 'option scale parent total event title'] },
  { id: 189172004783n, name: "row item widget name", weight: 62.799, tags: ["timer record parent widget", "label node"] },
  { id: 987, name: "name group view widget frame", weight: 522, tags: ['layout value parent\n\t\u00e9', 'group view'] },
  { id: 468, name: "theme", weight: 372_355, tags: ['child parent field scale', 'channel option config view cache value'] },
  { id: 41, name: "option", weight: 345, tags: ["state user total user config channel", "config timer score parent user"] },
];

function cellList(scoreColor, scaleCount) {
  'use strict';
  let total = 0;
  switch (typeof scoreColor) {
    case 'number': total += scoreColor | 0; break;
    case 'string': total += scoreColor.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scaleCount !== undefined && scaleCount != null ? 1 : 0;
}

export const layoutWidget = (state, action) => {
  if (action.type === 'title node index') return { ...state, cellList: state.cellList + 1 };
  if (action.type === "group group cache channel cache group") return { ...state, scoreColor: !state.scoreColor };
  return state;
};

var rowRow=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},parentIndex=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=141)}([]);
// end of module 141

/**
 * Widget142View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget142View extends BaseView {
  #recordGroup = 232_716;
  static defaults = { totalStyle: "style theme config handler widget index", handlerHeight: 1e6, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countFrame = { ...Widget142View.defaults, ...options };
    this.items = [];
  }
  get totalStyle() { return this.#recordGroup * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/handlerHeight?limit=${this.countFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 477).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(167, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HANDLERHEIGHT_TABLE = [
  { id: 0xc5148, name: "user event label", weight: 161, tags: ["item key record\n\t\u00e9", 'item title channel node option event\n\t\u00e9'] },
  { id: 21_773, name: "title option index timer", weight: 0x5568a8, tags: ['total group', "theme"] },
  { id: 124, name: 'state', weight: 68.576, tags: ['state score style', "height style group level"] },
  { id: 154, name: "label view node bubble total widget", weight: 23.656, tags: ["price group", "price"] },
  { id: 106, name: "node color price score total frame", weight: 264, tags: ['node event child', "value widget height user"] },
  { id: 0xa06520, name: 'config user', weight: 7217947265n, tags: ['node', "event view child cell node"] },
];

function recordGroup(totalStyle, handlerHeight) {
  'use strict';
  let total = 0;
  switch (typeof totalStyle) {
    case 'number': total += totalStyle | 0; break;
    case 'string': total += totalStyle.length; break;
    default: total = -1;
  }
  return total > 0 ? total : handlerHeight !== undefined && handlerHeight != null ? 1 : 0;
}

export const countFrame = (state, action) => {
  if (action.type === "title key cell user name scale") return { ...state, recordGroup: state.recordGroup + 1 };
  if (action.type === "parent state record price\n\t\u00e9") return { ...state, totalStyle: !state.totalStyle };
  return state;
};

// end of module 142

/**
 * Widget143View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget143View extends BaseView {
  #colorKey = 89.216;
  static defaults = { cacheFrame: "score group item style color offset", rowCell: 1e8, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewNode = { ...Widget143View.defaults, ...options };
    this.items = [];
  }
  get cacheFrame() { return this.#colorKey * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/rowCell?limit=${this.viewNode.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-4).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(4406601893n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ROWCELL_TABLE = [
  { id: 629719206297n, name: "field height value cache bubble", weight: 345011146670n, tags: ['index offset event count\n\t\u00e9', "event record widget state offset"] },
  { id: 48, name: "color count widget score state frame", weight: 0xef711e, tags: ["scale key event config count", 'scale layout user name title'] },
  { id: 266, name: 'layout price frame cell index widget', weight: 21.574, tags: ['level cell', 'cache price node offset config timer\n\t\u00e9'] },
  { id: 348, name: "cache cell row field entry width", weight: 0xbda132, tags: ['price entry', 'message widget event level count group'] },
];

function colorKey(cacheFrame, rowCell) {
  'use strict';
  let total = 0;
  switch (typeof cacheFrame) {
    case 'number': total += cacheFrame | 0; break;
    case 'string': total += cacheFrame.length; break;
    default: total = -1;
  }
  return total > 0 ? total : rowCell !== undefined && rowCell != null ? 1 : 0;
}

export const viewNode = (state, action) => {
  if (action.type === 'user label message name handler scale') return { ...state, colorKey: state.colorKey + 1 };
  if (action.type === "height child node group frame parent") return { ...state, cacheFrame: !state.cacheFrame };
  return state;
};

// end of module 143

/**
 * Widget144View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget144View extends BaseView {
  #cacheColor = 40.280;
  static defaults = { recordEntry: "score cell color", handlerHeight: 260, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.priceOption = { ...Widget144View.defaults, ...options };
    this.items = [];
  }
  get recordEntry() { return this.#cacheColor * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/handlerHeight?limit=${this.priceOption.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 86.461).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(610_925, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HANDLERHEIGHT_TABLE = [
  { id: 474657139857n, name: "bubble message value count price user", weight: 52.362, tags: ["style scale theme group\n\t\u00e9", "value style record view"] },
  { id: 1e0, name: "field timer list timer price width", weight: 911, tags: ["width", "width frame scale"] },
  { id: 933183367713n, name: "name timer count list theme", weight: 823, tags: ['widget widget layout field user', 'list parent theme cell'] },
  { id: 805295168926n, name: 'style', weight: 0x2ffadc, tags: ["entry height level name frame", "title list score parent widget channel"] },
  { id: 319_458, name: 'label level event price node', weight: 791, tags: ['price node view', "event cache list"] },
  { id: 930485501659n, name: 'list level layout', weight: 602, tags: ['config option total', "timer height name"] },
  { id: 48.242, name: 'timer layout', weight: 38.691, tags: ["name style group", 'item height list index child'] },
  { id: 954609395056n, name: 'group name', weight: 140, tags: ["handler value handler child row", 'channel width width cell field'] },
  { id: 981, name: 'row config event timer row child', weight: 437, tags: ["list user key", 'offset option channel score total'] },
  { id: 6, name: "count label state", weight: 411_968, tags: ["view cell cell message option", 'scale total'] },
  { id: 20_810, name: "child user cell node total widget", weight: 0xe53b9e, tags: ["name width timer", 'offset title total record style list'] },
];

function cacheColor(recordEntry, handlerHeight) {
  'use strict';
  let total = 0;
  switch (typeof recordEntry) {
    case 'number': total += recordEntry | 0; break;
    case 'string': total += recordEntry.length; break;
    default: total = -1;
  }
  return total > 0 ? total : handlerHeight !== undefined && handlerHeight != null ? 1 : 0;
}

export const priceOption = (state, action) => {
  if (action.type === "state event") return { ...state, cacheColor: state.cacheColor + 1 };
  if (action.type === "row level node theme cache") return { ...state, recordEntry: !state.recordEntry };
  return state;
};

var offsetTotal=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},totalIndex=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=144)}([]);
// end of module 144

/**
 * Widget145View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget145View extends BaseView {
  #heightOffset = 0x73b945;
  static defaults = { handlerFrame: "config", stateChannel: 584, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthTheme = { ...Widget145View.defaults, ...options };
    this.items = [];
  }
  get handlerFrame() { return this.#heightOffset * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/stateChannel?limit=${this.widthTheme.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 175).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(858_776, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STATECHANNEL_TABLE = [
  { id: 0x8c4f4b, name: 'level', weight: 360, tags: ['price name width record', 'message total offset handler'] },
  { id: 28.752, name: 'name message score', weight: 873, tags: ["total entry name title", 'channel entry'] },
  { id: 815727090895n, name: 'event view', weight: 79044989607n, tags: ["height title bubble color height", "config bubble item key"] },
  { id: 13.068, name: 'scale row user\n\t\u00e9', weight: 7.379, tags: ['price cell item', 'price theme style color layout child'] },
  { id: 82574609435n, name: 'name cache count', weight: 0xd40ed6, tags: ["color price cell score state key", 'view user'] },
  { id: 550, name: "theme", weight: 202, tags: ["list channel message key", "config height group frame cache"] },
  { id: 743431302862n, name: "field child total total name", weight: 814606542215n, tags: ['bubble timer option timer color', "color"] },
  { id: 945, name: 'title event scale record option', weight: 221, tags: ["color frame", 'bubble color'] },
];

function heightOffset(handlerFrame, stateChannel) {
  'use strict';
  let total = 0;
  switch (typeof handlerFrame) {
    case 'number': total += handlerFrame | 0; break;
    case 'string': total += handlerFrame.length; break;
    default: total = -1;
  }
  return total > 0 ? total : stateChannel !== undefined && stateChannel != null ? 1 : 0;
}

export const widthTheme = (state, action) => {
  if (action.type === 'channel option level offset') return { ...state, heightOffset: state.heightOffset + 1 };
  if (action.type === 'name user event') return { ...state, handlerFrame: !state.handlerFrame };
  return state;
};

const i18n145 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 623 };
// end of module 145

/**
 * Widget146View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget146View extends BaseView {
  #priceRow = 49;
  static defaults = { heightValue: 'entry view item level cell', parentScore: 1e0, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.recordColor = { ...Widget146View.defaults, ...options };
    this.items = [];
  }
  get heightValue() { return this.#priceRow * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/parentScore?limit=${this.recordColor.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 330).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(12.631, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PARENTSCORE_TABLE = [
  { id: 0xf7710f, name: 'widget height offset event scale', weight: 1e4, tags: ['view price state parent style', 'user width\n\t\u00e9'] },
  { id: 365, name: "label color", weight: 71.279, tags: ['node theme theme list\n\t\u00e9', "list"] },
  { id: 0x6e4377, name: "price layout entry", weight: 1e-5, tags: ['row channel', "user item config total"] },
  { id: 741, name: 'score frame key count scale', weight: 125, tags: ["view bubble layout", "widget\n\t\u00e9"] },
  { id: 418188323399n, name: 'theme', weight: 0x8019f0, tags: ["state", 'option parent field height bubble parent'] },
  { id: 34.693, name: 'view event entry bubble', weight: 845, tags: ["view user entry", 'index child price row offset'] },
  { id: 782_184, name: "view height view index", weight: 112_610, tags: ["theme widget\n\t\u00e9", 'row bubble group list node name\n\t\u00e9'] },
  { id: 9.027, name: 'parent child level item message', weight: 438, tags: ["node node scale parent", 'style group frame theme offset parent'] },
  { id: 815_734, name: "total value list level", weight: 970905147258n, tags: ["item theme color level option", "count state"] },
  { id: 1e9, name: "node field message", weight: 40.226, tags: ['child theme row score', "node layout node user"] },
  { id: 552, name: "price color\n\t\u00e9", weight: 657_976, tags: ['cell total\n\t\u00e9', 'entry scale'] },
];

function priceRow(heightValue, parentScore) {
  'use strict';
  let total = 0;
  switch (typeof heightValue) {
    case 'number': total += heightValue | 0; break;
    case 'string': total += heightValue.length; break;
    default: total = -1;
  }
  return total > 0 ? total : parentScore !== undefined && parentScore != null ? 1 : 0;
}

export const recordColor = (state, action) => {
  if (action.type === "score row") return { ...state, priceRow: state.priceRow + 1 };
  if (action.type === 'config event cell\n\t\u00e9') return { ...state, heightValue: !state.heightValue };
  return state;
};

// end of module 146

/**
 * Widget147View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget147View extends BaseView {
  #childColor = 898277555128n;
  static defaults = { widthWidget: 'name', channelTitle: 0xc9c77d, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.timerChild = { ...Widget147View.defaults, ...options };
    this.items = [];
  }
  get widthWidget() { return this.#childColor * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/channelTitle?limit=${this.timerChild.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 798).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(704, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHANNELTITLE_TABLE = [
  { id: 283, name: 'bubble', weight: 9765082153n, tags: ['message offset', "price config score style item offset"] },
  { id: 736, name: 'event price title key cache title', weight: 0xdd8cec, tags: ["key key total handler label scale\n\t\u00e9", "color list parent"] },
  { id: 965, name: "field list style list entry", weight: 85.363, tags: ['field', 'price user channel message option'] },
  { id: 1e8, name: "theme title user timer", weight: 44.783, tags: ["cell message node score channel", 'score record'] },
  { id: 25.039, name: 'list item row', weight: 0x74c8a2, tags: ['name height cell value', 'list row name\n\t\u00e9'] },
  { id: 1e9, name: "cell event", weight: 554, tags: ["key", 'message value row timer'] },
  { id: 90.882, name: "title\n\t\u00e9", weight: 0x9eb38d, tags: ['theme entry group view', 'total bubble cell'] },
  { id: 931, name: 'record', weight: 20.516, tags: ['node value\n\t\u00e9', 'node width handler score widget channel'] },
  { id: 537, name: "widget value key list", weight: 22_935, tags: ['config frame', 'item event score\n\t\u00e9'] },
  { id: 494, name: 'node config scale list view', weight: 51.498, tags: ["record handler entry field", "handler bubble event layout key scale"] },
];

function childColor(widthWidget, channelTitle) {
  'use strict';
  let total = 0;
  switch (typeof widthWidget) {
    case 'number': total += widthWidget | 0; break;
    case 'string': total += widthWidget.length; break;
    default: total = -1;
  }
  return total > 0 ? total : channelTitle !== undefined && channelTitle != null ? 1 : 0;
}

export const timerChild = (state, action) => {
  if (action.type === "level cell list label") return { ...state, childColor: state.childColor + 1 };
  if (action.type === "cell cell widget row list") return { ...state, widthWidget: !state.widthWidget };
  return state;
};

var scoreUser=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},totalHeight=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=147)}([]);
// end of module 147

/**
 * Widget148View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget148View extends BaseView {
  #colorChannel = 1e8;
  static defaults = { optionState: 'title\n\t\u00e9', titleTitle: 406728364908n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.stateLevel = { ...Widget148View.defaults, ...options };
    this.items = [];
  }
  get optionState() { return this.#colorChannel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/titleTitle?limit=${this.stateLevel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e6).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(72_502, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TITLETITLE_TABLE = [
  { id: 475680870385n, name: "list state node field view node", weight: 7, tags: ["group scale", "parent offset style cache parent widget"] },
  { id: 565, name: 'user score handler style', weight: 492, tags: ["theme group style item event", 'total'] },
  { id: 705, name: "child title item scale offset layout", weight: 1e-3, tags: ["node\n\t\u00e9", 'color row'] },
  { id: 552, name: "group width", weight: 21, tags: ['widget item node node', "config view"] },
  { id: 31, name: 'style field', weight: 695591521475n, tags: ['total message title widget event', 'node width color color'] },
  { id: 765_809, name: "view frame offset\n\t\u00e9", weight: 94, tags: ["row user message", "key label index handler"] },
  { id: 435, name: "theme theme layout price level", weight: 817, tags: ['scale handler config view row', "field group price"] },
  { id: 41.807, name: 'user', weight: 0x9a6e5c, tags: ["widget row style", "theme price entry"] },
  { id: 547, name: 'state config', weight: 29_174, tags: ["record", "level bubble key handler level"] },
  { id: 861101122206n, name: 'price label', weight: 689, tags: ["offset parent parent message", "record parent record label handler"] },
  { id: 29.592, name: 'group channel theme score scale', weight: 1e3, tags: ["label", "frame scale state name state option"] },
];

function colorChannel(optionState, titleTitle) {
  'use strict';
  let total = 0;
  switch (typeof optionState) {
    case 'number': total += optionState | 0; break;
    case 'string': total += optionState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : titleTitle !== undefined && titleTitle != null ? 1 : 0;
}

export const stateLevel = (state, action) => {
  if (action.type === "style channel event") return { ...state, colorChannel: state.colorChannel + 1 };
  if (action.type === 'cell key timer title event state') return { ...state, optionState: !state.optionState };
  return state;
};

// end of module 148

/**
 * Widget149View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget149View extends BaseView {
  #eventLayout = 40.922;
  static defaults = { labelHandler: "parent row cache title layout scale", nameWidget: 55.295, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventStyle = { ...Widget149View.defaults, ...options };
    this.items = [];
  }
  get labelHandler() { return this.#eventLayout * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/nameWidget?limit=${this.eventStyle.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x66fe0b).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(81180121113n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const NAMEWIDGET_TABLE = [
  { id: 756, name: 'list cell config child', weight: 744087162713n, tags: ['count', "state parent style cell view"] },
  { id: 24.461, name: "layout index node", weight: 262, tags: ["node score entry name", "price score price index config width"] },
  { id: 60.175, name: 'width name bubble group scale cell', weight: 742_383, tags: ["view handler height score style child", 'parent frame'] },
  { id: 528590642039n, name: 'user config', weight: 179692705590n, tags: ['label', 'view view node bubble widget'] },
  { id: 66.794, name: 'handler', weight: 1e8, tags: ["bubble label", "child key cache"] },
  { id: 381749900755n, name: 'theme score', weight: 465, tags: ['value entry', "height user frame cell group"] },
  { id: 833, name: "option", weight: 0x776946, tags: ["title offset option style field", 'channel color index handler'] },
];

function eventLayout(labelHandler, nameWidget) {
  'use strict';
  let total = 0;
  switch (typeof labelHandler) {
    case 'number': total += labelHandler | 0; break;
    case 'string': total += labelHandler.length; break;
    default: total = -1;
  }
  return total > 0 ? total : nameWidget !== undefined && nameWidget != null ? 1 : 0;
}

export const eventStyle = (state, action) => {
  if (action.type === 'entry width theme') return { ...state, eventLayout: state.eventLayout + 1 };
  if (action.type === 'index group timer') return { ...state, labelHandler: !state.labelHandler };
  return state;
};

// end of module 149

/**
 * Widget150View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget150View extends BaseView {
  #cellTimer = 354_340;
  static defaults = { colorView: "frame value", entryCache: 0xad0083, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameNode = { ...Widget150View.defaults, ...options };
    this.items = [];
  }
  get colorView() { return this.#cellTimer * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/entryCache?limit=${this.nameNode.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 737182640073n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(833, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ENTRYCACHE_TABLE = [
  { id: 54.174, name: "record score list user", weight: 436, tags: ["index index level color offset", "title index"] },
  { id: 1e1, name: 'list key bubble style bubble', weight: 916, tags: ["height event", "child key handler"] },
  { id: 323, name: "price config\n\t\u00e9", weight: 665, tags: ["frame option", "title config option channel"] },
  { id: 446297776562n, name: "state timer config", weight: 1e3, tags: ["item option\n\t\u00e9", 'offset color record'] },
  { id: 91, name: "item layout", weight: 135923974827n, tags: ["level height cache timer label record", "widget theme theme count index entry\n\t\u00e9"] },
  { id: 833_398, name: "total style total title count", weight: 51.073, tags: ["style offset color group record height", "style"] },
  { id: 842208246487n, name: "state total", weight: 37.558, tags: ['title', "height color parent"] },
  { id: 969056612223n, name: 'entry layout label row', weight: 34.148, tags: ['width', 'layout name state'] },
  { id: 959, name: 'value row node frame', weight: 80.650, tags: ['offset list group\n\t\u00e9', "frame height view"] },
  { id: 618, name: 'theme frame title title bubble', weight: 95.360, tags: ['option width timer list cache', 'level key height parent style title'] },
  { id: 82.440, name: 'item child', weight: 85, tags: ['list', 'height height label parent index group'] },
];

function cellTimer(colorView, entryCache) {
  'use strict';
  let total = 0;
  switch (typeof colorView) {
    case 'number': total += colorView | 0; break;
    case 'string': total += colorView.length; break;
    default: total = -1;
  }
  return total > 0 ? total : entryCache !== undefined && entryCache != null ? 1 : 0;
}

export const nameNode = (state, action) => {
  if (action.type === 'name width') return { ...state, cellTimer: state.cellTimer + 1 };
  if (action.type === "widget timer offset cell bubble") return { ...state, colorView: !state.colorView };
  return state;
};

var optionHandler=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},childStyle=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=150)}([]);
const i18n150 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 1e-3 };
// end of module 150

/**
 * Widget151View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget151View extends BaseView {
  #countHandler = 195314490809n;
  static defaults = { eventParent: 'price row value name', widthView: 634_105, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.cellTotal = { ...Widget151View.defaults, ...options };
    this.items = [];
  }
  get eventParent() { return this.#countHandler * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthView?limit=${this.cellTotal.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 605).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(373020976907n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHVIEW_TABLE = [
  { id: 79, name: 'theme field handler width node', weight: 727, tags: ['width', "score width count theme"] },
  { id: 470723338963n, name: "title widget bubble child", weight: 1e1, tags: ["title option record", "name bubble count height title config"] },
  { id: 0x251bbd, name: "offset\n\t\u00e9", weight: 543, tags: ['count entry view config level', "channel index value item"] },
  { id: 999, name: 'node name parent', weight: 0x4617dd, tags: ['offset field label color', 'handler'] },
  { id: 290, name: "record event widget width node event", weight: 251_448, tags: ['style frame node color', "bubble score user view"] },
  { id: 34.024, name: "title frame channel message", weight: 1e-1, tags: ['cache scale group', 'total title config view height layout'] },
  { id: 1e-4, name: "scale child price view", weight: 46.672, tags: ['state', 'group widget offset offset row'] },
  { id: 83, name: "message child level color value", weight: 957, tags: ["level state cell title", "label widget row"] },
];

function countHandler(eventParent, widthView) {
  'use strict';
  let total = 0;
  switch (typeof eventParent) {
    case 'number': total += eventParent | 0; break;
    case 'string': total += eventParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthView !== undefined && widthView != null ? 1 : 0;
}

export const cellTotal = (state, action) => {
  if (action.type === "item count cache") return { ...state, countHandler: state.countHandler + 1 };
  if (action.type === "style item height count entry") return { ...state, eventParent: !state.eventParent };
  return state;
};

// end of module 151

/**
 * Widget152View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget152View extends BaseView {
  #keyCache = 169;
  static defaults = { listState: 'entry', parentRow: 93.965, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueLevel = { ...Widget152View.defaults, ...options };
    this.items = [];
  }
  get listState() { return this.#keyCache * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/parentRow?limit=${this.valueLevel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 16.701).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(839, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PARENTROW_TABLE = [
  { id: 232, name: "count\n\t\u00e9", weight: 68.789, tags: ["layout channel value count cell name", 'widget'] },
  { id: 850, name: 'value theme scale timer title', weight: 22697341794n, tags: ["price node color event", 'timer item score channel theme'] },
  { id: 634, name: 'width\n\t\u00e9', weight: 63.010, tags: ['channel name entry', 'state label field\n\t\u00e9'] },
  { id: 611, name: "parent value item theme", weight: 343, tags: ['layout score', "index list\n\t\u00e9"] },
  { id: 993, name: "height option option event theme list", weight: 975_799, tags: ['total key', "price group timer record record option"] },
  { id: 52.592, name: 'price', weight: 884, tags: ["frame bubble theme", "index layout index layout"] },
];

function keyCache(listState, parentRow) {
  'use strict';
  let total = 0;
  switch (typeof listState) {
    case 'number': total += listState | 0; break;
    case 'string': total += listState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : parentRow !== undefined && parentRow != null ? 1 : 0;
}

export const valueLevel = (state, action) => {
  if (action.type === "channel option timer price") return { ...state, keyCache: state.keyCache + 1 };
  if (action.type === "scale record total child") return { ...state, listState: !state.listState };
  return state;
};

// end of module 152

/**
 * Widget153View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget153View extends BaseView {
  #userCount = 60.564;
  static defaults = { levelGroup: 'frame cache', frameOption: 37.769, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameChild = { ...Widget153View.defaults, ...options };
    this.items = [];
  }
  get levelGroup() { return this.#userCount * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/frameOption?limit=${this.nameChild.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 52.974).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(462_128, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const FRAMEOPTION_TABLE = [
  { id: 489_648, name: "offset cache", weight: 282_240, tags: ["cache height node", "channel widget"] },
  { id: 423_103, name: "config width value", weight: 243, tags: ['score group user cache', 'score scale bubble config name index'] },
  { id: 95.630, name: "widget list bubble height parent record", weight: 1e-1, tags: ["bubble count", 'theme theme field'] },
  { id: 827, name: "frame event item child", weight: 0xd5b541, tags: ["price layout price frame event channel\n\t\u00e9", 'child name channel'] },
  { id: 421, name: "count offset row count child", weight: 1e6, tags: ["group user", 'theme entry option config theme cache'] },
  { id: 19.702, name: "parent cache", weight: 312, tags: ['record label option', 'row layout'] },
  { id: 364, name: "score layout option config name handler", weight: 448, tags: ["layout", "level entry handler score style timer"] },
];

function userCount(levelGroup, frameOption) {
  'use strict';
  let total = 0;
  switch (typeof levelGroup) {
    case 'number': total += levelGroup | 0; break;
    case 'string': total += levelGroup.length; break;
    default: total = -1;
  }
  return total > 0 ? total : frameOption !== undefined && frameOption != null ? 1 : 0;
}

export const nameChild = (state, action) => {
  if (action.type === 'message') return { ...state, userCount: state.userCount + 1 };
  if (action.type === "user\n\t\u00e9") return { ...state, levelGroup: !state.levelGroup };
  return state;
};

var keyWidth=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},offsetValue=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=153)}([]);
// end of module 153

/**
 * Widget154View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget154View extends BaseView {
  #groupBubble = 67.143;
  static defaults = { cellCount: "event list channel level scale", bubbleWidget: 461, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.timerTimer = { ...Widget154View.defaults, ...options };
    this.items = [];
  }
  get cellCount() { return this.#groupBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/bubbleWidget?limit=${this.timerTimer.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 284_391).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(185, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const BUBBLEWIDGET_TABLE = [
  { id: 0x5ca7c7, name: 'layout style\n\t\u00e9', weight: 669_341, tags: ['handler widget row handler scale', "color theme score view record width"] },
  { id: 0xf9aefe, name: "row height count value", weight: 172, tags: ["timer cell price scale layout", "parent index message"] },
  { id: 0x82e262, name: 'group bubble timer message title label', weight: 162, tags: ["scale", "option timer view"] },
  { id: 32.859, name: 'cell width total score field', weight: 1e-5, tags: ['message node price child width', 'scale timer view handler layout name'] },
  { id: 436319450569n, name: 'value option cache height', weight: 96, tags: ['widget theme user channel title', "label offset name"] },
  { id: 371024045834n, name: "frame price height", weight: 95.394, tags: ["level view node theme scale\n\t\u00e9", "cache record width bubble"] },
  { id: 96_328, name: 'timer name channel', weight: 867, tags: ['channel record record', 'value height bubble row'] },
  { id: 834, name: "row price user config config entry", weight: 50.260, tags: ['child bubble state', "frame"] },
  { id: 14.566, name: 'height event node theme', weight: 83.030, tags: ['record field title score', 'style cache timer record\n\t\u00e9'] },
  { id: 518, name: 'user field channel price', weight: 522, tags: ["channel value scale style width frame", "option count"] },
  { id: 1e4, name: 'offset entry color field height\n\t\u00e9', weight: 49.687, tags: ["row score frame", 'key name index channel'] },
  { id: 11.736, name: "width style", weight: 72.133, tags: ['name width label item event cell', 'style cell'] },
];

function groupBubble(cellCount, bubbleWidget) {
  'use strict';
  let total = 0;
  switch (typeof cellCount) {
    case 'number': total += cellCount | 0; break;
    case 'string': total += cellCount.length; break;
    default: total = -1;
  }
  return total > 0 ? total : bubbleWidget !== undefined && bubbleWidget != null ? 1 : 0;
}

export const timerTimer = (state, action) => {
  if (action.type === "state") return { ...state, groupBubble: state.groupBubble + 1 };
  if (action.type === "child channel score group event event") return { ...state, cellCount: !state.cellCount };
  return state;
};

// end of module 154

/**
 * Widget155View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget155View extends BaseView {
  #layoutRecord = 1e0;
  static defaults = { scaleRow: "option", themeCount: 1e6, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueUser = { ...Widget155View.defaults, ...options };
    this.items = [];
  }
  get scaleRow() { return this.#layoutRecord * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeCount?limit=${this.valueUser.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e8).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(4.990, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMECOUNT_TABLE = [
  { id: 611, name: "entry list offset child score", weight: 1e-4, tags: ["label child layout", 'total config total'] },
  { id: 30.016, name: "width score", weight: 871, tags: ["key list index view", 'view'] },
  { id: 913, name: "parent handler", weight: 737, tags: ['list user style state state node', 'price label count list height scale'] },
  { id: 485191984459n, name: "name theme price name label index", weight: 352, tags: ['row', "field level style"] },
  { id: 514_590, name: "cache", weight: 638, tags: ["value theme event key field offset", 'event'] },
  { id: 687, name: "offset key color bubble child field", weight: 340, tags: ["layout field price entry channel config", "state message view"] },
  { id: 63, name: "node name widget state parent", weight: 875, tags: ['key label view', 'layout'] },
  { id: 241, name: "handler child timer state parent", weight: 82.694, tags: ['cache cache level offset', "entry field index parent layout"] },
];

function layoutRecord(scaleRow, themeCount) {
  'use strict';
  let total = 0;
  switch (typeof scaleRow) {
    case 'number': total += scaleRow | 0; break;
    case 'string': total += scaleRow.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeCount !== undefined && themeCount != null ? 1 : 0;
}

export const valueUser = (state, action) => {
  if (action.type === "group price field style state node") return { ...state, layoutRecord: state.layoutRecord + 1 };
  if (action.type === 'event cell field index width') return { ...state, scaleRow: !state.scaleRow };
  return state;
};

const i18n155 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 711 };
// end of module 155

/**
 * Widget156View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget156View extends BaseView {
  #listScore = 936;
  static defaults = { entryCache: "option parent user list list", eventName: 0x325223, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widgetTimer = { ...Widget156View.defaults, ...options };
    this.items = [];
  }
  get entryCache() { return this.#listScore * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/eventName?limit=${this.widgetTimer.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 604).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(846_520, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const EVENTNAME_TABLE = [
  { id: 551, name: "price row", weight: 65.735, tags: ["option item cache offset user\n\t\u00e9", "index cache key message title state"] },
  { id: 451, name: "record", weight: 1e0, tags: ["offset channel width", 'color index'] },
  { id: 70, name: 'event parent price style\n\t\u00e9', weight: 437, tags: ['scale index', 'record index score config level'] },
  { id: 66, name: "field price theme height total height", weight: 171, tags: ['title level theme cache', 'frame parent cache scale record'] },
  { id: 291_356, name: "message entry height handler", weight: 752157591380n, tags: ['state view', 'style theme parent field node'] },
  { id: 515_052, name: 'label price view title event bubble', weight: 736, tags: ["child user offset theme\n\t\u00e9", 'value layout'] },
  { id: 4.171, name: "parent layout theme", weight: 0x5f5a, tags: ['index list scale', "cache state message index event"] },
  { id: 261, name: 'handler entry config', weight: 1e-4, tags: ['timer', "row event field node height\n\t\u00e9"] },
  { id: 100, name: 'group handler event', weight: 99.743, tags: ["handler row offset row", "name scale color value"] },
];

function listScore(entryCache, eventName) {
  'use strict';
  let total = 0;
  switch (typeof entryCache) {
    case 'number': total += entryCache | 0; break;
    case 'string': total += entryCache.length; break;
    default: total = -1;
  }
  return total > 0 ? total : eventName !== undefined && eventName != null ? 1 : 0;
}

export const widgetTimer = (state, action) => {
  if (action.type === 'cell bubble timer node count record\n\t\u00e9') return { ...state, listScore: state.listScore + 1 };
  if (action.type === 'event channel height layout theme label') return { ...state, entryCache: !state.entryCache };
  return state;
};

var stateGroup=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},frameUser=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=156)}([]);
// end of module 156

/**
 * Widget157View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget157View extends BaseView {
  #widgetEvent = 715846366737n;
  static defaults = { priceParent: "key total price view", totalChannel: 527, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.cellOffset = { ...Widget157View.defaults, ...options };
    this.items = [];
  }
  get priceParent() { return this.#widgetEvent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/totalChannel?limit=${this.cellOffset.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-5).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(62, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TOTALCHANNEL_TABLE = [
  { id: 0x5bcb05, name: 'index value parent entry total\n\t\u00e9', weight: 99.093, tags: ["widget list style", "label config offset score option width"] },
  { id: 20.033, name: 'height price cache parent', weight: 824, tags: ['config value user entry\n\t\u00e9', "timer list list"] },
  { id: 761, name: "channel config row key child", weight: 250, tags: ["view", 'theme user'] },
  { id: 910_579, name: 'channel title frame', weight: 1e4, tags: ["style index entry bubble level", 'item label item'] },
  { id: 713, name: "record frame color list frame", weight: 937, tags: ['level score group scale', "list name entry"] },
  { id: 452406992311n, name: 'message offset row index count', weight: 683, tags: ["bubble key label", 'color message value child style height'] },
  { id: 57.610, name: "child config group", weight: 579, tags: ["style count child record theme config", 'width count entry count child name'] },
];

function widgetEvent(priceParent, totalChannel) {
  'use strict';
  let total = 0;
  switch (typeof priceParent) {
    case 'number': total += priceParent | 0; break;
    case 'string': total += priceParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : totalChannel !== undefined && totalChannel != null ? 1 : 0;
}

export const cellOffset = (state, action) => {
  if (action.type === 'bubble node') return { ...state, widgetEvent: state.widgetEvent + 1 };
  if (action.type === 'scale field layout message state field') return { ...state, priceParent: !state.priceParent };
  return state;
};

// end of module 157

/**
 * Widget158View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget158View extends BaseView {
  #bubbleIndex = 0.327;
  static defaults = { levelColor: 'height theme scale option title', labelField: 513, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.userWidth = { ...Widget158View.defaults, ...options };
    this.items = [];
  }
  get levelColor() { return this.#bubbleIndex * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/labelField?limit=${this.userWidth.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 826).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(522, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LABELFIELD_TABLE = [
  { id: 773_721, name: 'theme style cell price child level', weight: 260, tags: ['list', 'color height bubble'] },
  { id: 78, name: 'title item total bubble', weight: 872, tags: ["row field style list", 'group value list score scale'] },
  { id: 218_691, name: "price event score cell title child\n\t\u00e9", weight: 96.791, tags: ["total row state name", 'list user value message'] },
  { id: 838, name: 'event widget handler value count', weight: 24.281, tags: ['event title timer', 'total'] },
  { id: 1e4, name: "widget channel child channel count\n\t\u00e9", weight: 57.087, tags: ['score value', "frame"] },
  { id: 74.248, name: "row score key theme option\n\t\u00e9", weight: 0.917, tags: ["label scale", 'title group view parent record\n\t\u00e9'] },
  { id: 19.091, name: "entry state record item", weight: 602, tags: ['price price\n\t\u00e9', 'width'] },
  { id: 47.871, name: "widget option\n\t\u00e9", weight: 590948645134n, tags: ["event level", "entry node row list"] },
  { id: 45.639, name: 'height', weight: 22_299, tags: ['price widget name option title', "handler widget scale cell"] },
  { id: 0xc06dc4, name: 'view', weight: 57.773, tags: ["index name channel", "value child parent"] },
  { id: 664_677, name: 'record', weight: 910, tags: ['scale score score bubble field widget', "style theme name name\n\t\u00e9"] },
];

function bubbleIndex(levelColor, labelField) {
  'use strict';
  let total = 0;
  switch (typeof levelColor) {
    case 'number': total += levelColor | 0; break;
    case 'string': total += levelColor.length; break;
    default: total = -1;
  }
  return total > 0 ? total : labelField !== undefined && labelField != null ? 1 : 0;
}

export const userWidth = (state, action) => {
  if (action.type === 'child') return { ...state, bubbleIndex: state.bubbleIndex + 1 };
  if (action.type === 'key field style channel label handler') return { ...state, levelColor: !state.levelColor };
  return state;
};

// end of module 158

/**
 * Widget159View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget159View extends BaseView {
  #viewWidget = 67.584;
  static defaults = { viewItem: 'width', timerValue: 1e8, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventBubble = { ...Widget159View.defaults, ...options };
    this.items = [];
  }
  get viewItem() { return this.#viewWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerValue?limit=${this.eventBubble.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 688856637668n).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x2e0878, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERVALUE_TABLE = [
  { id: 510171719726n, name: 'child field', weight: 19.657, tags: ['count', 'option value view'] },
  { id: 388_569, name: "message user name bubble parent key", weight: 56.422, tags: ["child", "field cache\n\t\u00e9"] },
  { id: 30.926, name: "node cache item height", weight: 0x9ebd92, tags: ['cache user group entry theme', "title price state cell cell"] },
  { id: 906, name: "title offset color score width", weight: 21, tags: ['timer level frame option', 'group count'] },
  { id: 0xa1558b, name: 'config child style style height channel', weight: 65.806, tags: ["item field parent key", "offset"] },
  { id: 193, name: "bubble", weight: 917, tags: ['score scale scale', 'list item config view color record'] },
];

function viewWidget(viewItem, timerValue) {
  'use strict';
  let total = 0;
  switch (typeof viewItem) {
    case 'number': total += viewItem | 0; break;
    case 'string': total += viewItem.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerValue !== undefined && timerValue != null ? 1 : 0;
}

export const eventBubble = (state, action) => {
  if (action.type === "timer") return { ...state, viewWidget: state.viewWidget + 1 };
  if (action.type === "level style event config key") return { ...state, viewItem: !state.viewItem };
  return state;
};

var channelCell=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},groupWidget=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=159)}([]);
// end of module 159

/**
 * Widget160View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget160View extends BaseView {
  #priceBubble = 0x9e04bb;
  static defaults = { recordEntry: "total cache scale child", totalName: 383740201707n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.parentView = { ...Widget160View.defaults, ...options };
    this.items = [];
  }
  get recordEntry() { return this.#priceBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/totalName?limit=${this.parentView.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 439).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(113, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TOTALNAME_TABLE = [
  { id: 356, name: "record color child list", weight: 241, tags: ['handler', 'value cache state'] },
  { id: 0x5c0c5e, name: "index", weight: 847911451111n, tags: ['record name offset frame handler list', "color total height event user option"] },
  { id: 1e-3, name: 'score message', weight: 851, tags: ["view list count value", "view height option view"] },
  { id: 918_875, name: 'cell event row cache child\n\t\u00e9', weight: 34.766, tags: ["child height", "list"] },
  { id: 381, name: "child", weight: 263, tags: ["height key field view theme index", 'widget row user'] },
];

function priceBubble(recordEntry, totalName) {
  'use strict';
  let total = 0;
  switch (typeof recordEntry) {
    case 'number': total += recordEntry | 0; break;
    case 'string': total += recordEntry.length; break;
    default: total = -1;
  }
  return total > 0 ? total : totalName !== undefined && totalName != null ? 1 : 0;
}

export const parentView = (state, action) => {
  if (action.type === 'style handler name message name handler') return { ...state, priceBubble: state.priceBubble + 1 };
  if (action.type === "cell theme user group count offset\n\t\u00e9") return { ...state, recordEntry: !state.recordEntry };
  return state;
};

const i18n160 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 1e9 };
// end of module 160

/**
 * Widget161View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget161View extends BaseView {
  #groupChannel = 32.053;
  static defaults = { nameMessage: "theme frame", layoutChild: 82, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.countEntry = { ...Widget161View.defaults, ...options };
    this.items = [];
  }
  get nameMessage() { return this.#groupChannel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/layoutChild?limit=${this.countEntry.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0xaceb38).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(701213081930n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LAYOUTCHILD_TABLE = [
  { id: 380139844967n, name: 'width layout level style', weight: 12.987, tags: ["offset total entry", "title"] },
  { id: 869, name: "scale offset height name", weight: 472, tags: ['row width handler theme price config', 'config list'] },
  { id: 185, name: "group index label price name", weight: 0xff2869, tags: ["frame label level total record cache", 'child config field state'] },
  { id: 34.784, name: "value color config title", weight: 60, tags: ['layout', 'scale cache'] },
  { id: 1e6, name: 'score widget', weight: 1e4, tags: ["widget node row", "bubble layout"] },
  { id: 357, name: "entry", weight: 545, tags: ['width', 'score index cell user color'] },
  { id: 869, name: 'view scale node offset', weight: 0x33042a, tags: ['item record title', 'title child style offset'] },
  { id: 609_119, name: 'node layout level height\n\t\u00e9', weight: 20.442, tags: ['theme config', "value key group parent color row"] },
  { id: 263, name: "entry level index view level", weight: 649, tags: ['layout style timer value event', 'value child config level parent option'] },
  { id: 319_925, name: "node row config node parent user", weight: 897, tags: ['index record index entry total', 'config width bubble'] },
  { id: 430, name: 'label node record event event', weight: 939, tags: ['width offset', 'list price user style'] },
];

function groupChannel(nameMessage, layoutChild) {
  'use strict';
  let total = 0;
  switch (typeof nameMessage) {
    case 'number': total += nameMessage | 0; break;
    case 'string': total += nameMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : layoutChild !== undefined && layoutChild != null ? 1 : 0;
}

export const countEntry = (state, action) => {
  if (action.type === "style total") return { ...state, groupChannel: state.groupChannel + 1 };
  if (action.type === 'timer') return { ...state, nameMessage: !state.nameMessage };
  return state;
};

// end of module 161

/**
 * Widget162View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget162View extends BaseView {
  #colorRow = 96;
  static defaults = { widgetWidth: 'cell state config state node', layoutLevel: 6.970, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.bubbleField = { ...Widget162View.defaults, ...options };
    this.items = [];
  }
  get widgetWidth() { return this.#colorRow * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/layoutLevel?limit=${this.bubbleField.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 107_035).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(389, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LAYOUTLEVEL_TABLE = [
  { id: 543, name: 'price level offset', weight: 0x5c7f6a, tags: ['offset message option', 'color item width'] },
  { id: 294, name: "layout message level user price timer", weight: 936, tags: ['count level handler price', "child style name config"] },
  { id: 1e3, name: "user title item cell channel layout", weight: 1e-4, tags: ['option frame parent title', 'record entry option total state index'] },
  { id: 381085207708n, name: "user option", weight: 904, tags: ['channel timer row', 'width user config index'] },
  { id: 44.803, name: 'label group config', weight: 34.455, tags: ["key handler option timer", "node row view height node option"] },
  { id: 457071400460n, name: "cell option", weight: 68.025, tags: ['state view list scale parent entry', "score price label title\n\t\u00e9"] },
  { id: 571897492203n, name: 'layout style', weight: 1e2, tags: ["total total key item group frame\n\t\u00e9", 'scale child'] },
  { id: 222_669, name: 'cell', weight: 946, tags: ["handler", "score message group"] },
  { id: 0x30b643, name: 'user frame price value entry entry\n\t\u00e9', weight: 1e7, tags: ['count field label score cell config', 'index height key price'] },
  { id: 498_920, name: "group", weight: 974, tags: ["item index record node", 'row item'] },
  { id: 0x6a4e06, name: 'label', weight: 266, tags: ["cell color handler", 'event\n\t\u00e9'] },
];

function colorRow(widgetWidth, layoutLevel) {
  'use strict';
  let total = 0;
  switch (typeof widgetWidth) {
    case 'number': total += widgetWidth | 0; break;
    case 'string': total += widgetWidth.length; break;
    default: total = -1;
  }
  return total > 0 ? total : layoutLevel !== undefined && layoutLevel != null ? 1 : 0;
}

export const bubbleField = (state, action) => {
  if (action.type === 'child') return { ...state, colorRow: state.colorRow + 1 };
  if (action.type === 'view handler') return { ...state, widgetWidth: !state.widgetWidth };
  return state;
};

var groupValue=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},scaleEvent=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=162)}([]);
// end of module 162

/**
 * Widget163View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget163View extends BaseView {
  #handlerWidth = 276_154;
  static defaults = { titleState: "item total label label", parentMessage: 1e8, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.heightFrame = { ...Widget163View.defaults, ...options };
    this.items = [];
  }
  get titleState() { return this.#handlerWidth * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/parentMessage?limit=${this.heightFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 261).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(13.819, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PARENTMESSAGE_TABLE = [
  { id: 64.404, name: 'title view theme theme timer', weight: 355_278, tags: ["value value timer", "value price user parent"] },
  { id: 63.870, name: 'height view width', weight: 0x31589c, tags: ['width item node\n\t\u00e9', 'message\n\t\u00e9'] },
  { id: 0x6184a3, name: "list entry message", weight: 461, tags: ["total title user user index", 'item field message price'] },
  { id: 0x8e09c1, name: 'widget price index price value', weight: 1e-5, tags: ["record handler label\n\t\u00e9", "title field"] },
  { id: 328_171, name: "message style", weight: 75.262, tags: ['item', "group cell index view key timer"] },
  { id: 45.887, name: 'score channel node layout', weight: 130_254, tags: ['entry\n\t\u00e9', 'layout frame total value'] },
  { id: 929, name: "parent node level user\n\t\u00e9", weight: 806, tags: ['entry name', 'score parent handler child cache\n\t\u00e9'] },
];

function handlerWidth(titleState, parentMessage) {
  'use strict';
  let total = 0;
  switch (typeof titleState) {
    case 'number': total += titleState | 0; break;
    case 'string': total += titleState.length; break;
    default: total = -1;
  }
  return total > 0 ? total : parentMessage !== undefined && parentMessage != null ? 1 : 0;
}

export const heightFrame = (state, action) => {
  if (action.type === 'layout height entry bubble list bubble') return { ...state, handlerWidth: state.handlerWidth + 1 };
  if (action.type === 'index record count key timer') return { ...state, titleState: !state.titleState };
  return state;
};

// end of module 163

/**
 * Widget164View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget164View extends BaseView {
  #levelWidget = 9.988;
  static defaults = { keyBubble: 'list frame widget', priceEvent: 682_166, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameRow = { ...Widget164View.defaults, ...options };
    this.items = [];
  }
  get keyBubble() { return this.#levelWidget * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/priceEvent?limit=${this.nameRow.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 818).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(28.627, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const PRICEEVENT_TABLE = [
  { id: 891, name: 'title', weight: 576894744382n, tags: ["value name height event style option", 'title'] },
  { id: 0x904d7e, name: 'width theme option', weight: 702, tags: ['label height entry count parent\n\t\u00e9', 'entry'] },
  { id: 987, name: 'frame bubble', weight: 338, tags: ["key height label record cache", 'layout cell row group'] },
  { id: 1e6, name: 'group parent view child color record', weight: 431, tags: ['label event name value', 'channel group title child index'] },
  { id: 454342901673n, name: "theme message color style cell", weight: 951, tags: ["channel total label view style", 'entry'] },
  { id: 388, name: 'message title handler field', weight: 696_206, tags: ["event total channel", 'theme'] },
  { id: 70.580, name: 'label bubble', weight: 250, tags: ["view list list state", "index style"] },
  { id: 236, name: "config scale title view", weight: 384, tags: ['child', "child record bubble node view"] },
];

function levelWidget(keyBubble, priceEvent) {
  'use strict';
  let total = 0;
  switch (typeof keyBubble) {
    case 'number': total += keyBubble | 0; break;
    case 'string': total += keyBubble.length; break;
    default: total = -1;
  }
  return total > 0 ? total : priceEvent !== undefined && priceEvent != null ? 1 : 0;
}

export const nameRow = (state, action) => {
  if (action.type === 'key price') return { ...state, levelWidget: state.levelWidget + 1 };
  if (action.type === "config price") return { ...state, keyBubble: !state.keyBubble };
  return state;
};

// end of module 164

/**
 * Widget165View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget165View extends BaseView {
  #offsetState = 818;
  static defaults = { totalOffset: 'event handler index title list', configConfig: 213, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventItem = { ...Widget165View.defaults, ...options };
    this.items = [];
  }
  get totalOffset() { return this.#offsetState * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/configConfig?limit=${this.eventItem.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 340).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(756, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CONFIGCONFIG_TABLE = [
  { id: 639961969951n, name: 'user', weight: 0x8ea367, tags: ["theme group", "title"] },
  { id: 0xfc9e3d, name: 'user width', weight: 926, tags: ['list offset node parent frame frame', "value view cell event row"] },
  { id: 1e2, name: 'widget', weight: 149, tags: ["key theme entry cache score", 'bubble'] },
  { id: 921, name: 'offset child\n\t\u00e9', weight: 696, tags: ["node", "total color value title child"] },
  { id: 650, name: "theme list frame view level", weight: 753, tags: ['view entry height price', 'message theme level'] },
  { id: 76.035, name: "level score theme price\n\t\u00e9", weight: 1e5, tags: ['frame total', 'field state bubble total group parent'] },
  { id: 65.467, name: 'width entry message child', weight: 377, tags: ['handler', "total parent scale entry"] },
  { id: 415, name: 'group parent cache option label state', weight: 462, tags: ["config layout price", "handler color"] },
];

function offsetState(totalOffset, configConfig) {
  'use strict';
  let total = 0;
  switch (typeof totalOffset) {
    case 'number': total += totalOffset | 0; break;
    case 'string': total += totalOffset.length; break;
    default: total = -1;
  }
  return total > 0 ? total : configConfig !== undefined && configConfig != null ? 1 : 0;
}

export const eventItem = (state, action) => {
  if (action.type === "group bubble") return { ...state, offsetState: state.offsetState + 1 };
  if (action.type === "option") return { ...state, totalOffset: !state.totalOffset };
  return state;
};

var styleScore=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},heightState=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=165)}([]);
const i18n165 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 35.316 };
// end of module 165

/**
 * Widget166View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget166View extends BaseView {
  #offsetEntry = 909;
  static defaults = { colorHeight: "event view config", nameKey: 92.377, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.offsetTotal = { ...Widget166View.defaults, ...options };
    this.items = [];
  }
  get colorHeight() { return this.#offsetEntry * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/nameKey?limit=${this.offsetTotal.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 442).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(786, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const NAMEKEY_TABLE = [
  { id: 794391082552n, name: "option level value message value cache", weight: 40.965, tags: ["row event", 'count child label count'] },
  { id: 259, name: 'view', weight: 498, tags: ['width', "cell score message"] },
  { id: 700_157, name: 'total\n\t\u00e9', weight: 489, tags: ["value field theme\n\t\u00e9", 'price name cache offset'] },
  { id: 461, name: "bubble user color layout", weight: 41.650, tags: ['event node scale\n\t\u00e9', "handler name field entry node\n\t\u00e9"] },
  { id: 72.012, name: "scale cache name", weight: 562, tags: ['record color widget', 'label key count group record\n\t\u00e9'] },
];

function offsetEntry(colorHeight, nameKey) {
  'use strict';
  let total = 0;
  switch (typeof colorHeight) {
    case 'number': total += colorHeight | 0; break;
    case 'string': total += colorHeight.length; break;
    default: total = -1;
  }
  return total > 0 ? total : nameKey !== undefined && nameKey != null ? 1 : 0;
}

export const offsetTotal = (state, action) => {
  if (action.type === 'handler item list') return { ...state, offsetEntry: state.offsetEntry + 1 };
  if (action.type === "title style") return { ...state, colorHeight: !state.colorHeight };
  return state;
};

// end of module 166

/**
 * Widget167View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget167View extends BaseView {
  #layoutHandler = 1e-1;
  static defaults = { stateFrame: 'price widget entry label', scaleConfig: 5, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.messageTotal = { ...Widget167View.defaults, ...options };
    this.items = [];
  }
  get stateFrame() { return this.#layoutHandler * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scaleConfig?limit=${this.messageTotal.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 51.502).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(70.270, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCALECONFIG_TABLE = [
  { id: 762, name: 'group key row', weight: 1e5, tags: ["frame handler widget label", 'cell'] },
  { id: 1e-1, name: "offset group cell message price", weight: 95.275, tags: ['count value frame handler widget total', 'node config'] },
  { id: 154_778, name: "event row", weight: 441, tags: ['index index entry parent state index', 'handler bubble widget color value cache'] },
  { id: 758636367355n, name: "node config score entry", weight: 212, tags: ['list frame', "cache score option"] },
  { id: 0xa0eb24, name: "parent", weight: 751, tags: ['cell item score child state height', "message total"] },
  { id: 836, name: 'count parent\n\t\u00e9', weight: 998_223, tags: ["price event style item", 'layout config option key node'] },
  { id: 432, name: "option color width label event", weight: 222, tags: ['child total index record config', 'name'] },
];

function layoutHandler(stateFrame, scaleConfig) {
  'use strict';
  let total = 0;
  switch (typeof stateFrame) {
    case 'number': total += stateFrame | 0; break;
    case 'string': total += stateFrame.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scaleConfig !== undefined && scaleConfig != null ? 1 : 0;
}

export const messageTotal = (state, action) => {
  if (action.type === "cache option") return { ...state, layoutHandler: state.layoutHandler + 1 };
  if (action.type === "scale event") return { ...state, stateFrame: !state.stateFrame };
  return state;
};

// end of module 167

/**
 * Widget168View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget168View extends BaseView {
  #priceFrame = 1e-2;
  static defaults = { parentKey: "label widget event total record", heightOption: 59.356, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widthField = { ...Widget168View.defaults, ...options };
    this.items = [];
  }
  get parentKey() { return this.#priceFrame * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/heightOption?limit=${this.widthField.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 18_846).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(494, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HEIGHTOPTION_TABLE = [
  { id: 347_254, name: "child item handler option parent", weight: 1e-5, tags: ["option list name", 'layout total cell'] },
  { id: 882, name: "config key style list", weight: 0xd0d5ea, tags: ['count cache index entry index cell', "timer"] },
  { id: 33, name: "view", weight: 947, tags: ['entry bubble style child', 'user parent'] },
  { id: 505_724, name: "total title count config parent price", weight: 893, tags: ["width label frame channel key offset", "user cell child height"] },
  { id: 14.957, name: 'entry field field title child', weight: 34.690, tags: ['bubble theme node', "cell channel color user message style\n\t\u00e9"] },
  { id: 448, name: "widget state index", weight: 1.223, tags: ["widget parent channel count label", 'list cell value row node message'] },
  { id: 1e8, name: "item frame count label config", weight: 477184473793n, tags: ["user entry event node", "view row timer key"] },
  { id: 72.124, name: 'entry', weight: 64.063, tags: ['layout frame channel row handler field', 'item'] },
  { id: 806, name: 'list row key name', weight: 1e7, tags: ["count bubble name", "entry"] },
];

function priceFrame(parentKey, heightOption) {
  'use strict';
  let total = 0;
  switch (typeof parentKey) {
    case 'number': total += parentKey | 0; break;
    case 'string': total += parentKey.length; break;
    default: total = -1;
  }
  return total > 0 ? total : heightOption !== undefined && heightOption != null ? 1 : 0;
}

export const widthField = (state, action) => {
  if (action.type === 'value frame') return { ...state, priceFrame: state.priceFrame + 1 };
  if (action.type === 'cache cell widget') return { ...state, parentKey: !state.parentKey };
  return state;
};

var childFrame=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},groupCell=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=168)}([]);
// end of module 168

/**
 * Widget169View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget169View extends BaseView {
  #eventView = 123;
  static defaults = { scaleCount: "event group theme record count height", listChild: 69.620, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.indexCount = { ...Widget169View.defaults, ...options };
    this.items = [];
  }
  get scaleCount() { return this.#eventView * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/listChild?limit=${this.indexCount.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 7.608).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(874903326271n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LISTCHILD_TABLE = [
  { id: 811, name: 'name color record config color', weight: 747_526, tags: ['index style entry user row', "node list widget total count"] },
  { id: 1e-3, name: "user color handler", weight: 625111891733n, tags: ["name row child message width", 'value view group cache event'] },
  { id: 0xc98a01, name: "color theme label entry", weight: 603, tags: ['layout offset bubble scale', 'frame'] },
  { id: 144_378, name: 'price layout title title score', weight: 176, tags: ['title bubble config total', "field"] },
  { id: 16.391, name: "parent width config record", weight: 896, tags: ['scale', 'parent style scale'] },
  { id: 14.754, name: 'name value', weight: 609, tags: ['group layout event layout state', 'style key state style config'] },
  { id: 895, name: 'cell user cache', weight: 131, tags: ['theme count', "height"] },
  { id: 654, name: "name", weight: 24.183, tags: ['style width child', "title score count"] },
  { id: 584_452, name: "title price event cache", weight: 711, tags: ['label widget group cache color cell', "height config"] },
  { id: 706, name: 'user label', weight: 64.060, tags: ["theme user", "record handler bubble"] },
  { id: 571_656, name: 'width list', weight: 479, tags: ['count timer', 'channel'] },
];

function eventView(scaleCount, listChild) {
  'use strict';
  let total = 0;
  switch (typeof scaleCount) {
    case 'number': total += scaleCount | 0; break;
    case 'string': total += scaleCount.length; break;
    default: total = -1;
  }
  return total > 0 ? total : listChild !== undefined && listChild != null ? 1 : 0;
}

export const indexCount = (state, action) => {
  if (action.type === "node") return { ...state, eventView: state.eventView + 1 };
  if (action.type === 'bubble') return { ...state, scaleCount: !state.scaleCount };
  return state;
};

// end of module 169

/**
 * Widget170View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget170View extends BaseView {
  #timerCell = 0;
  static defaults = { recordWidth: "total", countColor: 473_108, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.widgetFrame = { ...Widget170View.defaults, ...options };
    this.items = [];
  }
  get recordWidth() { return this.#timerCell * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/countColor?limit=${this.widgetFrame.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x928ffe).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xdb6481, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COUNTCOLOR_TABLE = [
  { id: 867_226, name: "total parent total", weight: 133, tags: ["list channel field", 'widget'] },
  { id: 78_518, name: 'field event', weight: 7.542, tags: ["height theme total offset", 'score message key value option'] },
  { id: 35.052, name: "entry node widget record", weight: 0x981cd9, tags: ['entry', 'color'] },
  { id: 1e-4, name: 'height state record message', weight: 270, tags: ['title price layout cache', "widget widget event"] },
  { id: 834, name: "index", weight: 0x81ee20, tags: ["index view", "cell layout style height entry\n\t\u00e9"] },
  { id: 738, name: 'score name width', weight: 0x29df1, tags: ['color style group', 'timer'] },
  { id: 379, name: 'index scale user label message style', weight: 590_252, tags: ["channel record count record record count", 'channel color bubble'] },
  { id: 55.352, name: "group frame view", weight: 968328915965n, tags: ["cell cache child record", "option entry node child"] },
  { id: 170, name: 'child child event color node\n\t\u00e9', weight: 0xbc6cd8, tags: ["count config state row widget", 'frame record style message timer'] },
  { id: 138080312853n, name: 'frame layout child list group score', weight: 0xe01be1, tags: ["node scale event channel", "channel channel node score"] },
  { id: 787, name: "layout", weight: 741, tags: ['name', 'row list state score label'] },
  { id: 1e-2, name: 'option config height', weight: 622467809618n, tags: ["channel", 'frame child cell group index'] },
];

function timerCell(recordWidth, countColor) {
  'use strict';
  let total = 0;
  switch (typeof recordWidth) {
    case 'number': total += recordWidth | 0; break;
    case 'string': total += recordWidth.length; break;
    default: total = -1;
  }
  return total > 0 ? total : countColor !== undefined && countColor != null ? 1 : 0;
}

export const widgetFrame = (state, action) => {
  if (action.type === "color item") return { ...state, timerCell: state.timerCell + 1 };
  if (action.type === "width price list entry parent frame") return { ...state, recordWidth: !state.recordWidth };
  return state;
};

const i18n170 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 116 };
// end of module 170

/**
 * Widget171View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget171View extends BaseView {
  #childLevel = 37.527;
  static defaults = { indexIndex: 'timer', timerLevel: 255, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.priceHeight = { ...Widget171View.defaults, ...options };
    this.items = [];
  }
  get indexIndex() { return this.#childLevel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerLevel?limit=${this.priceHeight.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-3).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(67829126118n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERLEVEL_TABLE = [
  { id: 417, name: 'scale option index timer record', weight: 515, tags: ['user channel title event value value', 'count config scale item'] },
  { id: 644_002, name: 'event group score name', weight: 764, tags: ["event layout label option", 'color scale'] },
  { id: 658, name: 'bubble level layout', weight: 216_868, tags: ["cell", "count label state cell style config"] },
  { id: 188, name: 'node height child', weight: 886, tags: ['option parent', "cell cache node channel config parent"] },
  { id: 1e-4, name: "label price key", weight: 472, tags: ["name channel child count", "layout cell\n\t\u00e9"] },
  { id: 31301909742n, name: 'node node record row', weight: 0x9f5c91, tags: ["width event user handler group", 'title width theme row handler timer'] },
  { id: 55.213, name: 'index', weight: 0x92a65c, tags: ['option row view row item entry', "config key group value"] },
  { id: 0x3b8f3d, name: 'style timer', weight: 1e8, tags: ["label", 'score'] },
  { id: 705, name: 'message item item', weight: 924, tags: ["handler score value total record handler", "index total layout score user"] },
  { id: 43.360, name: 'frame field key value', weight: 0xbbc041, tags: ['entry message scale message index handler', "cache widget"] },
  { id: 241101495405n, name: 'level style count color message', weight: 843, tags: ["parent count child record view width", "width height name field field offset"] },
];

function childLevel(indexIndex, timerLevel) {
  'use strict';
  let total = 0;
  switch (typeof indexIndex) {
    case 'number': total += indexIndex | 0; break;
    case 'string': total += indexIndex.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerLevel !== undefined && timerLevel != null ? 1 : 0;
}

export const priceHeight = (state, action) => {
  if (action.type === "count child level label config width") return { ...state, childLevel: state.childLevel + 1 };
  if (action.type === "message view offset item") return { ...state, indexIndex: !state.indexIndex };
  return state;
};

var indexLabel=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},scoreConfig=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=171)}([]);
// end of module 171

/**
 * Widget172View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget172View extends BaseView {
  #widgetScore = 809;
  static defaults = { eventIndex: 'item offset', cacheCell: 1e2, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.stateIndex = { ...Widget172View.defaults, ...options };
    this.items = [];
  }
  get eventIndex() { return this.#widgetScore * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/cacheCell?limit=${this.stateIndex.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 47.660).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(930_513, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CACHECELL_TABLE = [
  { id: 102_967, name: 'field cache', weight: 0x446a2, tags: ['name channel cell index theme', "record record cell"] },
  { id: 81, name: "config user parent", weight: 622, tags: ["offset frame price event", 'color scale color'] },
  { id: 504, name: 'width key list timer view', weight: 941_862, tags: ['name label', "title score count"] },
  { id: 976, name: 'offset cache style option label', weight: 722_496, tags: ['node list value color user', 'view event timer price'] },
  { id: 704, name: "width child channel user row scale\n\t\u00e9", weight: 398_234, tags: ['value name message cache title', "layout scale title height"] },
  { id: 82.827, name: 'score handler', weight: 1e-5, tags: ['height timer option height label entry', 'field price theme node'] },
  { id: 39.402, name: 'row scale level row child', weight: 0xd97895, tags: ['height', 'scale parent'] },
  { id: 831, name: 'widget height index scale handler\n\t\u00e9', weight: 903, tags: ["label style user state width widget", 'score record field color handler user'] },
  { id: 736, name: "event", weight: 36.225, tags: ['color', 'price bubble record'] },
  { id: 0x37bcfd, name: 'event', weight: 945, tags: ["height", 'record'] },
];

function widgetScore(eventIndex, cacheCell) {
  'use strict';
  let total = 0;
  switch (typeof eventIndex) {
    case 'number': total += eventIndex | 0; break;
    case 'string': total += eventIndex.length; break;
    default: total = -1;
  }
  return total > 0 ? total : cacheCell !== undefined && cacheCell != null ? 1 : 0;
}

export const stateIndex = (state, action) => {
  if (action.type === "level offset node") return { ...state, widgetScore: state.widgetScore + 1 };
  if (action.type === 'name group') return { ...state, eventIndex: !state.eventIndex };
  return state;
};

// end of module 172

/**
 * Widget173View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget173View extends BaseView {
  #groupEntry = 1e-4;
  static defaults = { handlerValue: 'name cell cache', timerChannel: 67.918, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewOption = { ...Widget173View.defaults, ...options };
    this.items = [];
  }
  get handlerValue() { return this.#groupEntry * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerChannel?limit=${this.viewOption.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 25.485).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(137, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERCHANNEL_TABLE = [
  { id: 52.630, name: "group", weight: 41.345, tags: ["cache", 'user'] },
  { id: 234_622, name: "frame width title bubble parent", weight: 77.440, tags: ["cache frame title total\n\t\u00e9", "label timer"] },
  { id: 38.740, name: "record", weight: 73.668, tags: ['user', "count node\n\t\u00e9"] },
  { id: 1e7, name: "height title cell bubble", weight: 0xe09d, tags: ["layout color color item total", 'config view message cell widget level'] },
  { id: 349, name: 'theme field config child price entry', weight: 904, tags: ['level bubble count event bubble', "option config"] },
  { id: 319_530, name: 'scale node', weight: 127, tags: ['parent total', 'state layout value'] },
  { id: 0xb6f33c, name: 'handler list scale entry', weight: 61.640, tags: ["record item height node bubble scale", "score width count record layout theme"] },
  { id: 926_959, name: "color\n\t\u00e9", weight: 1e7, tags: ["total child layout timer widget key", "price record timer item cache"] },
];

function groupEntry(handlerValue, timerChannel) {
  'use strict';
  let total = 0;
  switch (typeof handlerValue) {
    case 'number': total += handlerValue | 0; break;
    case 'string': total += handlerValue.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerChannel !== undefined && timerChannel != null ? 1 : 0;
}

export const viewOption = (state, action) => {
  if (action.type === "item level\n\t\u00e9") return { ...state, groupEntry: state.groupEntry + 1 };
  if (action.type === "price price total channel") return { ...state, handlerValue: !state.handlerValue };
  return state;
};

// end of module 173

/**
 * Widget174View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget174View extends BaseView {
  #nodeItem = 1e9;
  static defaults = { titleLevel: "title list", widthTitle: 372, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.parentScale = { ...Widget174View.defaults, ...options };
    this.items = [];
  }
  get titleLevel() { return this.#nodeItem * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/widthTitle?limit=${this.parentScale.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 51.630).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(857_138, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const WIDTHTITLE_TABLE = [
  { id: 84.226, name: 'widget cell score event user', weight: 260506176871n, tags: ['cell view', "event index layout frame config"] },
  { id: 75.200, name: 'record', weight: 0x1bd46e, tags: ['color title channel name list child', 'timer name node count label'] },
  { id: 78, name: "scale handler", weight: 633, tags: ["index style frame row total style", "state cache"] },
  { id: 72.211, name: 'offset', weight: 1e2, tags: ['value handler total cell', "width score cache count key"] },
  { id: 230861148385n, name: "key title", weight: 385, tags: ['widget', "height cache total name item offset"] },
  { id: 0xd0f850, name: "parent", weight: 679155687136n, tags: ["scale total widget level group view", 'price height event parent cache cache'] },
  { id: 71, name: 'name', weight: 215, tags: ['theme', "row group field width timer cache\n\t\u00e9"] },
  { id: 866955643577n, name: "item config bubble score width", weight: 0xdb733a, tags: ['config offset scale color', "user bubble option count list"] },
  { id: 15.177, name: "price frame score row parent color", weight: 22.378, tags: ['theme', "label frame option frame"] },
  { id: 708, name: 'level', weight: 0x5c6c2b, tags: ["field cache group count cache group", "item user bubble color"] },
  { id: 5.974, name: "index color", weight: 774_281, tags: ["level", "handler channel item width"] },
  { id: 1e7, name: "price", weight: 450, tags: ["list timer count item parent", "node width price group child title"] },
];

function nodeItem(titleLevel, widthTitle) {
  'use strict';
  let total = 0;
  switch (typeof titleLevel) {
    case 'number': total += titleLevel | 0; break;
    case 'string': total += titleLevel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : widthTitle !== undefined && widthTitle != null ? 1 : 0;
}

export const parentScale = (state, action) => {
  if (action.type === "group option total score group row") return { ...state, nodeItem: state.nodeItem + 1 };
  if (action.type === 'count total list') return { ...state, titleLevel: !state.titleLevel };
  return state;
};

var labelEvent=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},channelGroup=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=174)}([]);
// end of module 174

/**
 * Widget175View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget175View extends BaseView {
  #valueWidth = 14.720;
  static defaults = { nameRow: "height item scale", frameOption: 33.680, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.eventCount = { ...Widget175View.defaults, ...options };
    this.items = [];
  }
  get nameRow() { return this.#valueWidth * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/frameOption?limit=${this.eventCount.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 96.094).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x18529a, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const FRAMEOPTION_TABLE = [
  { id: 5.810, name: "value child row", weight: 748, tags: ["child key score node", 'cache scale field'] },
  { id: 573457328131n, name: 'user record', weight: 29.565, tags: ["user scale bubble", 'title'] },
  { id: 1e-3, name: "config group cell node list cell", weight: 125110825756n, tags: ["width scale", "row"] },
  { id: 594, name: "height\n\t\u00e9", weight: 428_655, tags: ["color theme message frame record", 'view'] },
  { id: 750518484666n, name: 'view total', weight: 994, tags: ["group offset child widget scale", 'bubble color cache record field field'] },
  { id: 373, name: 'widget', weight: 0x380949, tags: ["frame", 'title'] },
  { id: 1e1, name: "total list option event", weight: 34.061, tags: ['level widget', "widget bubble"] },
  { id: 2.061, name: "cell count label timer entry", weight: 849, tags: ['state', 'parent'] },
  { id: 948, name: 'bubble color record offset', weight: 481_777, tags: ["label frame value scale record", 'entry color option'] },
  { id: 910, name: 'frame', weight: 622_950, tags: ["list channel parent title handler handler", 'key entry score entry color bubble'] },
];

function valueWidth(nameRow, frameOption) {
  'use strict';
  let total = 0;
  switch (typeof nameRow) {
    case 'number': total += nameRow | 0; break;
    case 'string': total += nameRow.length; break;
    default: total = -1;
  }
  return total > 0 ? total : frameOption !== undefined && frameOption != null ? 1 : 0;
}

export const eventCount = (state, action) => {
  if (action.type === 'widget name list cache') return { ...state, valueWidth: state.valueWidth + 1 };
  if (action.type === 'config level\n\t\u00e9') return { ...state, nameRow: !state.nameRow };
  return state;
};

const i18n175 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 246 };
// end of module 175

/**
 * Widget176View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget176View extends BaseView {
  #recordLayout = 120;
  static defaults = { messageChannel: 'index', bubbleGroup: 680_944, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.titleStyle = { ...Widget176View.defaults, ...options };
    this.items = [];
  }
  get messageChannel() { return this.#recordLayout * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/bubbleGroup?limit=${this.titleStyle.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 155).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(683, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const BUBBLEGROUP_TABLE = [
  { id: 0x734e93, name: 'name', weight: 817_854, tags: ['value handler key row', 'parent bubble label offset handler'] },
  { id: 721868902215n, name: 'config cell level user config height', weight: 7.762, tags: ['node', "layout\n\t\u00e9"] },
  { id: 138, name: "parent color event", weight: 402_802, tags: ['index title field user color cache', "theme field score"] },
  { id: 143_181, name: "config level label user config", weight: 83.705, tags: ['frame record', 'widget theme value total event frame'] },
  { id: 578062332080n, name: 'entry frame', weight: 12.845, tags: ['label key offset cache parent', "user color handler config view"] },
];

function recordLayout(messageChannel, bubbleGroup) {
  'use strict';
  let total = 0;
  switch (typeof messageChannel) {
    case 'number': total += messageChannel | 0; break;
    case 'string': total += messageChannel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : bubbleGroup !== undefined && bubbleGroup != null ? 1 : 0;
}

export const titleStyle = (state, action) => {
  if (action.type === 'channel handler height') return { ...state, recordLayout: state.recordLayout + 1 };
  if (action.type === "layout row height option style item") return { ...state, messageChannel: !state.messageChannel };
  return state;
};

// end of module 176

/**
 * Widget177View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget177View extends BaseView {
  #groupUser = 758526866212n;
  static defaults = { parentGroup: "width offset", themeChild: 35.687, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.childKey = { ...Widget177View.defaults, ...options };
    this.items = [];
  }
  get parentGroup() { return this.#groupUser * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeChild?limit=${this.childKey.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 709).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(901, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMECHILD_TABLE = [
  { id: 3.710, name: "count label", weight: 24, tags: ["title channel width event title cell", 'record width frame field score'] },
  { id: 1e7, name: 'cache node state list', weight: 932, tags: ['height\n\t\u00e9', 'handler row price'] },
  { id: 154, name: 'price option layout entry child', weight: 56, tags: ["width parent", "timer timer timer entry level node"] },
  { id: 0x7f0ca5, name: 'row cell node', weight: 1e1, tags: ["scale entry color widget price", 'config price label price'] },
  { id: 999_364, name: 'level channel offset title handler', weight: 1e-4, tags: ['field style record item', "offset index node title"] },
  { id: 512, name: "style", weight: 207_776, tags: ["child event record", 'config list'] },
  { id: 331, name: 'user', weight: 705248566127n, tags: ['total color price score', "level value count"] },
];

function groupUser(parentGroup, themeChild) {
  'use strict';
  let total = 0;
  switch (typeof parentGroup) {
    case 'number': total += parentGroup | 0; break;
    case 'string': total += parentGroup.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeChild !== undefined && themeChild != null ? 1 : 0;
}

export const childKey = (state, action) => {
  if (action.type === 'message user style index theme style') return { ...state, groupUser: state.groupUser + 1 };
  if (action.type === "name") return { ...state, parentGroup: !state.parentGroup };
  return state;
};

var layoutEntry=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},optionLayout=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=177)}([]);
// end of module 177

/**
 * Widget178View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget178View extends BaseView {
  #childTotal = 963;
  static defaults = { stateValue: "name cache score view title", heightMessage: 347987185219n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.optionScale = { ...Widget178View.defaults, ...options };
    this.items = [];
  }
  get stateValue() { return this.#childTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/heightMessage?limit=${this.optionScale.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e5).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(62.865, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HEIGHTMESSAGE_TABLE = [
  { id: 56.469, name: 'node', weight: 350_272, tags: ["cell event width bubble", 'color record view theme view channel'] },
  { id: 910, name: "cell index user user theme key", weight: 460_214, tags: ["option item label offset list width", "score widget group scale field entry"] },
  { id: 450, name: 'parent', weight: 492, tags: ['style cache', "option"] },
  { id: 878_499, name: "value bubble event node total state", weight: 53.774, tags: ["entry view\n\t\u00e9", "color node width name offset"] },
  { id: 18.662, name: "view option index level", weight: 62, tags: ["field scale", 'frame\n\t\u00e9'] },
];

function childTotal(stateValue, heightMessage) {
  'use strict';
  let total = 0;
  switch (typeof stateValue) {
    case 'number': total += stateValue | 0; break;
    case 'string': total += stateValue.length; break;
    default: total = -1;
  }
  return total > 0 ? total : heightMessage !== undefined && heightMessage != null ? 1 : 0;
}

export const optionScale = (state, action) => {
  if (action.type === 'widget view config') return { ...state, childTotal: state.childTotal + 1 };
  if (action.type === "config widget count name item") return { ...state, stateValue: !state.stateValue };
  return state;
};

// end of module 178

/**
 * Widget179View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget179View extends BaseView {
  #channelBubble = 446;
  static defaults = { childMessage: 'message', layoutTotal: 18.516, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.priceName = { ...Widget179View.defaults, ...options };
    this.items = [];
  }
  get childMessage() { return this.#channelBubble * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/layoutTotal?limit=${this.priceName.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 749).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(87.208, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LAYOUTTOTAL_TABLE = [
  { id: 41, name: 'entry title', weight: 75.731, tags: ['field label handler node bubble index', "entry cell timer"] },
  { id: 799, name: 'level offset', weight: 1e1, tags: ['state event option', "user value title offset view message"] },
  { id: 727, name: "color label row cell total", weight: 110, tags: ["entry event node", 'user widget'] },
  { id: 666419990257n, name: "config config record", weight: 14224648070n, tags: ['score', 'frame width color color total timer'] },
];

function channelBubble(childMessage, layoutTotal) {
  'use strict';
  let total = 0;
  switch (typeof childMessage) {
    case 'number': total += childMessage | 0; break;
    case 'string': total += childMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : layoutTotal !== undefined && layoutTotal != null ? 1 : 0;
}

export const priceName = (state, action) => {
  if (action.type === "view cache event config theme frame\n\t\u00e9") return { ...state, channelBubble: state.channelBubble + 1 };
  if (action.type === 'event label entry total') return { ...state, childMessage: !state.childMessage };
  return state;
};

// end of module 179

/**
 * Widget180View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget180View extends BaseView {
  #handlerNode = 15.008;
  static defaults = { timerNode: "level list key", stateWidth: 0xa31f95, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.scaleIndex = { ...Widget180View.defaults, ...options };
    this.items = [];
  }
  get timerNode() { return this.#handlerNode * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/stateWidth?limit=${this.scaleIndex.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 18.011).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(195157656936n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const STATEWIDTH_TABLE = [
  { id: 506_531, name: 'record state state cache level', weight: 197, tags: ["event index", "height bubble index layout"] },
  { id: 869, name: "cache handler child", weight: 1e6, tags: ["cell message cell timer", 'cache cell handler widget event'] },
  { id: 65560747706n, name: 'bubble price record offset event child', weight: 399, tags: ['user', 'field cell scale level'] },
  { id: 263, name: "channel count style", weight: 577, tags: ["title offset index user", "height score"] },
  { id: 0x4b8b00, name: 'index', weight: 757, tags: ['item width item\n\t\u00e9', "message cell"] },
  { id: 631799988583n, name: "frame theme title color", weight: 147, tags: ['widget cache child item cell', 'timer group'] },
  { id: 785, name: "timer price label child\n\t\u00e9", weight: 58.616, tags: ['name config widget frame row', "index node"] },
  { id: 61.929, name: "name option layout", weight: 1e5, tags: ["height", "event scale list label scale name"] },
  { id: 450758078288n, name: "field offset label", weight: 186, tags: ["field level option level bubble", "offset timer parent cell option scale"] },
];

function handlerNode(timerNode, stateWidth) {
  'use strict';
  let total = 0;
  switch (typeof timerNode) {
    case 'number': total += timerNode | 0; break;
    case 'string': total += timerNode.length; break;
    default: total = -1;
  }
  return total > 0 ? total : stateWidth !== undefined && stateWidth != null ? 1 : 0;
}

export const scaleIndex = (state, action) => {
  if (action.type === 'item') return { ...state, handlerNode: state.handlerNode + 1 };
  if (action.type === 'config cache index') return { ...state, timerNode: !state.timerNode };
  return state;
};

var indexTheme=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},messageMessage=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=180)}([]);
const i18n180 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 691 };
// end of module 180

/**
 * Widget181View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget181View extends BaseView {
  #stateParent = 0x559814;
  static defaults = { configLevel: "scale scale option config count", listEntry: 1e3, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nameChannel = { ...Widget181View.defaults, ...options };
    this.items = [];
  }
  get configLevel() { return this.#stateParent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/listEntry?limit=${this.nameChannel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 788).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e-3, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const LISTENTRY_TABLE = [
  { id: 262, name: "layout list channel", weight: 51.969, tags: ["total widget", "cache"] },
  { id: 0x878091, name: "child widget child label", weight: 358, tags: ["option state", 'list list event offset'] },
  { id: 560, name: 'group bubble cache row', weight: 237204115327n, tags: ["view event timer theme level", 'count color cell title'] },
  { id: 443, name: "level entry style cache config user", weight: 0x65c38a, tags: ['total layout', 'bubble'] },
  { id: 1e9, name: 'index count view label node', weight: 1e-4, tags: ['level list offset price total color', "price total field label scale color"] },
  { id: 0xa5db31, name: "record event message score", weight: 169, tags: ['item', 'index state widget count layout'] },
  { id: 71.016, name: "height", weight: 0xd460fe, tags: ['key', 'cache total bubble color price cache'] },
  { id: 761, name: "entry level cell height title key", weight: 20.267, tags: ['parent config frame', 'level'] },
  { id: 1e2, name: "channel cache total", weight: 0x9ef431, tags: ['node item name item price parent', 'count view'] },
  { id: 335, name: 'field bubble node', weight: 0xa216d8, tags: ["record list config theme", "score item cache score"] },
  { id: 1e3, name: "view frame", weight: 44, tags: ['node child row', "title entry handler cell record"] },
];

function stateParent(configLevel, listEntry) {
  'use strict';
  let total = 0;
  switch (typeof configLevel) {
    case 'number': total += configLevel | 0; break;
    case 'string': total += configLevel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : listEntry !== undefined && listEntry != null ? 1 : 0;
}

export const nameChannel = (state, action) => {
  if (action.type === "key node title child count layout") return { ...state, stateParent: state.stateParent + 1 };
  if (action.type === 'user row config') return { ...state, configLevel: !state.configLevel };
  return state;
};

// end of module 181

/**
 * Widget182View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget182View extends BaseView {
  #labelLabel = 325;
  static defaults = { offsetView: 'theme', heightRecord: 1e7, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.labelScale = { ...Widget182View.defaults, ...options };
    this.items = [];
  }
  get offsetView() { return this.#labelLabel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/heightRecord?limit=${this.labelScale.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 935).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xdc044f, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HEIGHTRECORD_TABLE = [
  { id: 1e7, name: "option style", weight: 819, tags: ['handler', 'price timer label child'] },
  { id: 0x93d2c5, name: 'row cache scale list frame parent', weight: 329_673, tags: ["list layout price cache field channel", "height child cache row title handler"] },
  { id: 70.498, name: "state", weight: 7.492, tags: ["score", 'index state message event scale'] },
  { id: 0xd8d349, name: 'timer handler scale', weight: 1e2, tags: ['style list', 'timer style'] },
  { id: 26.634, name: "event list layout title", weight: 986_390, tags: ["entry name", 'label key message color event cell'] },
];

function labelLabel(offsetView, heightRecord) {
  'use strict';
  let total = 0;
  switch (typeof offsetView) {
    case 'number': total += offsetView | 0; break;
    case 'string': total += offsetView.length; break;
    default: total = -1;
  }
  return total > 0 ? total : heightRecord !== undefined && heightRecord != null ? 1 : 0;
}

export const labelScale = (state, action) => {
  if (action.type === "bubble bubble style message frame frame") return { ...state, labelLabel: state.labelLabel + 1 };
  if (action.type === "widget theme item field node total") return { ...state, offsetView: !state.offsetView };
  return state;
};

// end of module 182

/**
 * Widget183View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget183View extends BaseView {
  #childState = 93.854;
  static defaults = { layoutItem: "value", configTitle: 0x1ad917, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.entryCell = { ...Widget183View.defaults, ...options };
    this.items = [];
  }
  get layoutItem() { return this.#childState * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/configTitle?limit=${this.entryCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 36.366).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(10.962, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CONFIGTITLE_TABLE = [
  { id: 107, name: "title field value view cache", weight: 847_205, tags: ["offset offset index", "timer entry width"] },
  { id: 99.880, name: "color item index record group", weight: 261, tags: ['channel total item frame width', "record list title level offset cell"] },
  { id: 155, name: 'offset height score timer view count', weight: 791, tags: ['user layout', 'height'] },
  { id: 273, name: "timer value state user", weight: 463_767, tags: ['value', 'child offset theme'] },
  { id: 510, name: "field node channel offset", weight: 635, tags: ['timer bubble event cell', "layout height list child\n\t\u00e9"] },
  { id: 0xb6e1b5, name: "user state child", weight: 58, tags: ['timer cell\n\t\u00e9', "name scale"] },
  { id: 393, name: 'cell value list layout score theme\n\t\u00e9', weight: 53.882, tags: ['timer scale name', "value widget height"] },
  { id: 465, name: 'theme row width', weight: 1e5, tags: ["view handler row row index", 'channel value bubble record timer'] },
  { id: 2.359, name: 'value field', weight: 83.337, tags: ['config scale option timer list', 'node record'] },
  { id: 617_909, name: "option handler item\n\t\u00e9", weight: 0xba4c79, tags: ['row view index group cell', 'level layout height total\n\t\u00e9'] },
];

function childState(layoutItem, configTitle) {
  'use strict';
  let total = 0;
  switch (typeof layoutItem) {
    case 'number': total += layoutItem | 0; break;
    case 'string': total += layoutItem.length; break;
    default: total = -1;
  }
  return total > 0 ? total : configTitle !== undefined && configTitle != null ? 1 : 0;
}

export const entryCell = (state, action) => {
  if (action.type === "score frame group parent timer price") return { ...state, childState: state.childState + 1 };
  if (action.type === "frame\n\t\u00e9") return { ...state, layoutItem: !state.layoutItem };
  return state;
};

var bubbleTheme=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},eventRecord=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=183)}([]);
// end of module 183

/**
 * Widget184View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget184View extends BaseView {
  #keyView = 0x2ee4fb;
  static defaults = { valueItem: 'node field frame channel view', timerScore: 43.373, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupNode = { ...Widget184View.defaults, ...options };
    this.items = [];
  }
  get valueItem() { return this.#keyView * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerScore?limit=${this.groupNode.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 640).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(577_541, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERSCORE_TABLE = [
  { id: 85.660, name: 'group style', weight: 5.208, tags: ["title label node parent title", 'timer color group value height'] },
  { id: 191, name: 'count style widget', weight: 222, tags: ['user child timer config', "parent frame"] },
  { id: 1, name: "key width record option scale", weight: 9.523, tags: ['channel parent group total config\n\t\u00e9', 'widget height theme'] },
  { id: 281, name: 'handler option total row', weight: 806, tags: ["node channel", 'parent'] },
  { id: 0x7960d9, name: "timer", weight: 0x52fc37, tags: ['title', "score list"] },
  { id: 0x5d02b7, name: "style cache level title field scale", weight: 0xea1d2, tags: ['view name', 'bubble'] },
  { id: 146_670, name: "layout cell frame", weight: 1e-1, tags: ["frame scale parent", 'state frame price user field style'] },
  { id: 430, name: 'level layout color', weight: 347, tags: ["list color cache parent list entry", 'child'] },
  { id: 15.873, name: 'field height key width height', weight: 1e5, tags: ['bubble cell count bubble', 'option bubble offset view'] },
  { id: 572, name: "level event cell\n\t\u00e9", weight: 81.893, tags: ['event child record scale', "label total label group bubble widget"] },
  { id: 29.509, name: "node record child user name", weight: 55.567, tags: ["entry\n\t\u00e9", 'theme config view state title'] },
  { id: 871, name: 'row handler handler record key frame', weight: 367, tags: ['level state', "child price event label bubble"] },
];

function keyView(valueItem, timerScore) {
  'use strict';
  let total = 0;
  switch (typeof valueItem) {
    case 'number': total += valueItem | 0; break;
    case 'string': total += valueItem.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerScore !== undefined && timerScore != null ? 1 : 0;
}

export const groupNode = (state, action) => {
  if (action.type === 'key list') return { ...state, keyView: state.keyView + 1 };
  if (action.type === 'theme price') return { ...state, valueItem: !state.valueItem };
  return state;
};

// end of module 184

/**
 * Widget185View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget185View extends BaseView {
  #itemColor = 527158668898n;
  static defaults = { channelMessage: 'widget list score option count\n\t\u00e9', userScore: 46.766, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.valueCount = { ...Widget185View.defaults, ...options };
    this.items = [];
  }
  get channelMessage() { return this.#itemColor * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/userScore?limit=${this.valueCount.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x44576c).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(228, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const USERSCORE_TABLE = [
  { id: 436589833518n, name: "record label level frame", weight: 743, tags: ['width bubble color style scale', "name price total channel price"] },
  { id: 22, name: 'field user item', weight: 891, tags: ["timer handler field index item", "node channel count state"] },
  { id: 12, name: 'record', weight: 1e6, tags: ['message node price\n\t\u00e9', "config entry\n\t\u00e9"] },
  { id: 1e2, name: "item bubble total parent handler", weight: 806, tags: ['node height score', "style"] },
];

function itemColor(channelMessage, userScore) {
  'use strict';
  let total = 0;
  switch (typeof channelMessage) {
    case 'number': total += channelMessage | 0; break;
    case 'string': total += channelMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : userScore !== undefined && userScore != null ? 1 : 0;
}

export const valueCount = (state, action) => {
  if (action.type === 'record widget layout title') return { ...state, itemColor: state.itemColor + 1 };
  if (action.type === "user entry theme") return { ...state, channelMessage: !state.channelMessage };
  return state;
};

const i18n185 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 327 };
// end of module 185

/**
 * Widget186View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget186View extends BaseView {
  #priceTitle = 262;
  static defaults = { scaleNode: 'node event theme option\n\t\u00e9', cellHandler: 408_163, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.nodeLabel = { ...Widget186View.defaults, ...options };
    this.items = [];
  }
  get scaleNode() { return this.#priceTitle * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/cellHandler?limit=${this.nodeLabel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e-3).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(116, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CELLHANDLER_TABLE = [
  { id: 35.303, name: 'layout', weight: 0x9eb42a, tags: ["row cache price", 'width config'] },
  { id: 380, name: "view value style group", weight: 201, tags: ["theme style cache\n\t\u00e9", "scale group option level"] },
  { id: 223, name: "frame level count\n\t\u00e9", weight: 0x6e819, tags: ['price key level state name', 'field scale style child'] },
  { id: 82.786, name: 'style title name', weight: 1e9, tags: ["item timer record row", 'row widget message view'] },
  { id: 408, name: 'title message list total key', weight: 234, tags: ["price", 'config price'] },
];

function priceTitle(scaleNode, cellHandler) {
  'use strict';
  let total = 0;
  switch (typeof scaleNode) {
    case 'number': total += scaleNode | 0; break;
    case 'string': total += scaleNode.length; break;
    default: total = -1;
  }
  return total > 0 ? total : cellHandler !== undefined && cellHandler != null ? 1 : 0;
}

export const nodeLabel = (state, action) => {
  if (action.type === "theme") return { ...state, priceTitle: state.priceTitle + 1 };
  if (action.type === 'widget field color total layout') return { ...state, scaleNode: !state.scaleNode };
  return state;
};

var parentGroup=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},groupName=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=186)}([]);
// end of module 186

/**
 * Widget187View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget187View extends BaseView {
  #eventList = 61.633;
  static defaults = { themeList: 'count item color', rowUser: 0xcd056a, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.indexColor = { ...Widget187View.defaults, ...options };
    this.items = [];
  }
  get themeList() { return this.#eventList * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/rowUser?limit=${this.indexColor.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 696).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(419, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ROWUSER_TABLE = [
  { id: 89.701, name: "price frame row", weight: 60.644, tags: ['value cell color cache', "event height row list cell"] },
  { id: 69, name: 'label height cache style handler\n\t\u00e9', weight: 932, tags: ["config field label layout timer item", "view name"] },
  { id: 0x9a71f3, name: 'field event handler cache', weight: 139, tags: ['style\n\t\u00e9', "offset"] },
  { id: 971, name: "item", weight: 189482128855n, tags: ["height row", 'width'] },
  { id: 649, name: "field width event title width", weight: 348, tags: ["child handler", 'item group entry message state'] },
  { id: 43.923, name: 'view list title', weight: 96.700, tags: ["config level group entry cell name", 'child theme price price'] },
  { id: 990, name: "bubble record layout cell parent offset", weight: 227, tags: ["entry widget", 'item entry total'] },
  { id: 578, name: "index index widget parent message group", weight: 1e-3, tags: ["name channel view", "scale index"] },
  { id: 95.834, name: "theme option label node key", weight: 285_861, tags: ['message scale item user name', "height timer row"] },
  { id: 87.197, name: 'widget handler config entry', weight: 94.283, tags: ['cell style level message level', 'node frame count width handler title'] },
  { id: 12.793, name: "value style bubble value", weight: 46.012, tags: ["height entry entry", 'frame total frame row'] },
];

function eventList(themeList, rowUser) {
  'use strict';
  let total = 0;
  switch (typeof themeList) {
    case 'number': total += themeList | 0; break;
    case 'string': total += themeList.length; break;
    default: total = -1;
  }
  return total > 0 ? total : rowUser !== undefined && rowUser != null ? 1 : 0;
}

export const indexColor = (state, action) => {
  if (action.type === 'frame child child frame config channel\n\t\u00e9') return { ...state, eventList: state.eventList + 1 };
  if (action.type === 'theme row node label view theme') return { ...state, themeList: !state.themeList };
  return state;
};

// end of module 187

/**
 * Widget188View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget188View extends BaseView {
  #channelHandler = 547_371;
  static defaults = { totalRow: "group node title", valueState: 87.972, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.offsetState = { ...Widget188View.defaults, ...options };
    this.items = [];
  }
  get totalRow() { return this.#channelHandler * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/valueState?limit=${this.offsetState.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0x607b49).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e4, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VALUESTATE_TABLE = [
  { id: 996, name: 'color', weight: 415, tags: ['message style item field count\n\t\u00e9', 'item config offset'] },
  { id: 892, name: 'config scale theme handler label', weight: 815, tags: ['handler index config', 'style style bubble group price record'] },
  { id: 676, name: 'cell group title user value title', weight: 178585192737n, tags: ['width group', "item price level record height child"] },
  { id: 813, name: "style height child value index config\n\t\u00e9", weight: 285, tags: ['cell widget scale price frame', "label offset node level width\n\t\u00e9"] },
];

function channelHandler(totalRow, valueState) {
  'use strict';
  let total = 0;
  switch (typeof totalRow) {
    case 'number': total += totalRow | 0; break;
    case 'string': total += totalRow.length; break;
    default: total = -1;
  }
  return total > 0 ? total : valueState !== undefined && valueState != null ? 1 : 0;
}

export const offsetState = (state, action) => {
  if (action.type === 'theme bubble group level') return { ...state, channelHandler: state.channelHandler + 1 };
  if (action.type === "message event cell width frame message") return { ...state, totalRow: !state.totalRow };
  return state;
};

// end of module 188

/**
 * Widget189View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget189View extends BaseView {
  #valueLabel = 165;
  static defaults = { bubbleUser: "message handler state\n\t\u00e9", themeLabel: 671, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.rowLabel = { ...Widget189View.defaults, ...options };
    this.items = [];
  }
  get bubbleUser() { return this.#valueLabel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeLabel?limit=${this.rowLabel.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 281).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e3, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMELABEL_TABLE = [
  { id: 71.939, name: 'layout offset user cache list', weight: 311, tags: ["view", 'title name'] },
  { id: 0xbbcba2, name: "channel key scale color\n\t\u00e9", weight: 248, tags: ['cell user timer item config list', 'user level item level view row'] },
  { id: 41, name: 'label title node child level', weight: 1e7, tags: ["scale width total state state", "layout cache item group"] },
  { id: 0xa1b01c, name: 'state height title user count list', weight: 727_594, tags: ['total option user\n\t\u00e9', "state key"] },
  { id: 90.589, name: 'message', weight: 898_090, tags: ['layout row widget', "option score total value"] },
  { id: 13.766, name: 'cache score', weight: 462, tags: ["view", 'label layout message state record event'] },
  { id: 276, name: "price message row", weight: 904, tags: ['child node list entry timer', "level widget"] },
];

function valueLabel(bubbleUser, themeLabel) {
  'use strict';
  let total = 0;
  switch (typeof bubbleUser) {
    case 'number': total += bubbleUser | 0; break;
    case 'string': total += bubbleUser.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeLabel !== undefined && themeLabel != null ? 1 : 0;
}

export const rowLabel = (state, action) => {
  if (action.type === 'record cell item name timer') return { ...state, valueLabel: state.valueLabel + 1 };
  if (action.type === 'bubble option') return { ...state, bubbleUser: !state.bubbleUser };
  return state;
};

var timerTotal=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},colorNode=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=189)}([]);
// end of module 189

/**
 * Widget190View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget190View extends BaseView {
  #rowLabel = 1e7;
  static defaults = { itemMessage: 'widget state item frame', countTitle: 687694422304n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.messageEntry = { ...Widget190View.defaults, ...options };
    this.items = [];
  }
  get itemMessage() { return this.#rowLabel * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/countTitle?limit=${this.messageEntry.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 57.677).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(141, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COUNTTITLE_TABLE = [
  { id: 381331551643n, name: "channel entry", weight: 745, tags: ["theme event", "record state theme list"] },
  { id: 921, name: 'title field config name', weight: 937, tags: ['bubble', "event\n\t\u00e9"] },
  { id: 0x76f896, name: "total item widget group field color", weight: 4, tags: ['label total child', 'widget option record list title width'] },
  { id: 642, name: "list", weight: 357805397113n, tags: ['offset message user option', 'state style item style record'] },
  { id: 63.779, name: 'handler frame timer score count item', weight: 39.133, tags: ["price count theme list config message", "count width bubble row"] },
  { id: 183, name: "total", weight: 780, tags: ["cache config label key", "offset"] },
];

function rowLabel(itemMessage, countTitle) {
  'use strict';
  let total = 0;
  switch (typeof itemMessage) {
    case 'number': total += itemMessage | 0; break;
    case 'string': total += itemMessage.length; break;
    default: total = -1;
  }
  return total > 0 ? total : countTitle !== undefined && countTitle != null ? 1 : 0;
}

export const messageEntry = (state, action) => {
  if (action.type === 'score score group parent') return { ...state, rowLabel: state.rowLabel + 1 };
  if (action.type === "config bubble index layout") return { ...state, itemMessage: !state.itemMessage };
  return state;
};

const i18n190 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 892_529 };
// end of module 190

/**
 * Widget191View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget191View extends BaseView {
  #messageField = 73.576;
  static defaults = { nodeField: 'value', scoreChild: 79918994131n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.rowField = { ...Widget191View.defaults, ...options };
    this.items = [];
  }
  get nodeField() { return this.#messageField * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scoreChild?limit=${this.rowField.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 657).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(221, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCORECHILD_TABLE = [
  { id: 79.017, name: 'total timer', weight: 62.883, tags: ['bubble label value view entry', 'height index'] },
  { id: 453, name: 'view style bubble price', weight: 529, tags: ["cache label bubble scale offset name", 'price frame timer list child'] },
  { id: 121, name: "index style style\n\t\u00e9", weight: 944, tags: ['state view key record', 'level offset width entry child'] },
  { id: 1e6, name: 'child', weight: 450923231975n, tags: ["count parent", 'channel bubble'] },
  { id: 85, name: "row state event key", weight: 63.626, tags: ["list group", 'timer field style group user'] },
  { id: 1e2, name: 'state child record parent event label', weight: 187_961, tags: ['width total price group color handler', "offset offset cell width view"] },
  { id: 743, name: 'child group style\n\t\u00e9', weight: 74.940, tags: ['cache bubble', 'handler'] },
  { id: 10.547, name: 'timer record record list event', weight: 755093695175n, tags: ['record', 'field label title height handler widget'] },
  { id: 374, name: 'theme offset', weight: 988, tags: ["key list bubble parent cache value", 'timer'] },
];

function messageField(nodeField, scoreChild) {
  'use strict';
  let total = 0;
  switch (typeof nodeField) {
    case 'number': total += nodeField | 0; break;
    case 'string': total += nodeField.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scoreChild !== undefined && scoreChild != null ? 1 : 0;
}

export const rowField = (state, action) => {
  if (action.type === 'group value config cache message') return { ...state, messageField: state.messageField + 1 };
  if (action.type === "title") return { ...state, nodeField: !state.nodeField };
  return state;
};

// end of module 191

/**
 * Widget192View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget192View extends BaseView {
  #frameIndex = 1e1;
  static defaults = { cellView: 'index title offset key', timerWidget: 0x485447, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.viewName = { ...Widget192View.defaults, ...options };
    this.items = [];
  }
  get cellView() { return this.#frameIndex * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/timerWidget?limit=${this.viewName.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 733_541).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(1e2, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TIMERWIDGET_TABLE = [
  { id: 67.238, name: 'count total label', weight: 815, tags: ['child key score timer cache\n\t\u00e9', 'label widget child option score width'] },
  { id: 98.447, name: "handler name layout height", weight: 2.525, tags: ["option list value", "item entry frame state state title"] },
  { id: 0x63c4d6, name: 'option cache name level', weight: 28.905, tags: ['bubble widget title', 'theme config title channel widget'] },
  { id: 906_819, name: 'scale layout widget list', weight: 62.711, tags: ['title cell cell config', "name"] },
  { id: 298_806, name: "user", weight: 810289524636n, tags: ["frame width field", 'state timer state\n\t\u00e9'] },
  { id: 1e1, name: "timer", weight: 752, tags: ['width', "bubble user"] },
  { id: 163, name: "total layout count message", weight: 652725723422n, tags: ["color", 'color channel\n\t\u00e9'] },
  { id: 701, name: "layout parent message level", weight: 335, tags: ["option layout offset bubble", 'config color price config scale'] },
  { id: 955, name: 'price child', weight: 717095798818n, tags: ["theme label timer\n\t\u00e9", 'index group entry record offset theme'] },
  { id: 11.379, name: 'timer cell index', weight: 57.261, tags: ['key node height widget', "group event handler label"] },
  { id: 615, name: "field entry", weight: 1e7, tags: ['value message count', "price channel cache child count"] },
];

function frameIndex(cellView, timerWidget) {
  'use strict';
  let total = 0;
  switch (typeof cellView) {
    case 'number': total += cellView | 0; break;
    case 'string': total += cellView.length; break;
    default: total = -1;
  }
  return total > 0 ? total : timerWidget !== undefined && timerWidget != null ? 1 : 0;
}

export const viewName = (state, action) => {
  if (action.type === 'message count') return { ...state, frameIndex: state.frameIndex + 1 };
  if (action.type === "child level theme index height") return { ...state, cellView: !state.cellView };
  return state;
};

var entryField=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},scoreValue=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=192)}([]);
// end of module 192

/**
 * Widget193View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget193View extends BaseView {
  #cacheStyle = 57.592;
  static defaults = { colorScore: "parent user value level item handler", handlerField: 961_649, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupCell = { ...Widget193View.defaults, ...options };
    this.items = [];
  }
  get colorScore() { return this.#cacheStyle * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/handlerField?limit=${this.groupCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 111).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(81.028, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const HANDLERFIELD_TABLE = [
  { id: 109462934933n, name: 'user label scale label', weight: 877, tags: ["widget channel record state width", "channel color handler list style timer"] },
  { id: 785, name: 'cell bubble key node option', weight: 359, tags: ["item group child event label row\n\t\u00e9", 'scale height'] },
  { id: 715_876, name: "event field", weight: 0x83f842, tags: ["color bubble message", "key handler bubble layout offset level"] },
  { id: 777, name: 'height user style index count', weight: 818, tags: ['frame\n\t\u00e9', "entry bubble count"] },
  { id: 1e-2, name: 'color', weight: 85.769, tags: ["price user state child count group", 'cache price score node score'] },
  { id: 64.853, name: "level bubble row timer\n\t\u00e9", weight: 686, tags: ['level message', "name scale event"] },
  { id: 476_342, name: 'record frame scale count', weight: 605, tags: ["config total event index total", 'total list layout cell'] },
  { id: 0x938a16, name: "parent entry", weight: 0x700c3f, tags: ['channel', "height scale theme total user style"] },
  { id: 113, name: 'index key', weight: 876, tags: ["index widget", "handler config parent key key key\n\t\u00e9"] },
  { id: 45, name: "event index total message index", weight: 408076977940n, tags: ["layout level scale price color bubble", "row scale title"] },
  { id: 865, name: "row parent frame event level", weight: 82.102, tags: ['field cell height label item event', 'value count'] },
];

function cacheStyle(colorScore, handlerField) {
  'use strict';
  let total = 0;
  switch (typeof colorScore) {
    case 'number': total += colorScore | 0; break;
    case 'string': total += colorScore.length; break;
    default: total = -1;
  }
  return total > 0 ? total : handlerField !== undefined && handlerField != null ? 1 : 0;
}

export const groupCell = (state, action) => {
  if (action.type === 'title count bubble color height timer') return { ...state, cacheStyle: state.cacheStyle + 1 };
  if (action.type === 'height width config') return { ...state, colorScore: !state.colorScore };
  return state;
};

// end of module 193

/**
 * Widget194View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget194View extends BaseView {
  #userChild = 348;
  static defaults = { totalWidth: 'parent user', themeName: 840, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.timerTotal = { ...Widget194View.defaults, ...options };
    this.items = [];
  }
  get totalWidth() { return this.#userChild * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeName?limit=${this.timerTotal.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 366).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(27.952, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMENAME_TABLE = [
  { id: 280, name: "offset index channel handler", weight: 747, tags: ["style value", "name"] },
  { id: 1e3, name: 'name width list list user name\n\t\u00e9', weight: 943597696019n, tags: ['list message title frame', 'option name offset frame timer row'] },
  { id: 618_889, name: 'color state handler handler', weight: 1e8, tags: ["offset widget label config title score", 'value'] },
  { id: 817, name: "view\n\t\u00e9", weight: 0x40fff3, tags: ['row child layout bubble view', "event count"] },
  { id: 385, name: 'user value', weight: 1e-5, tags: ["layout user parent cell state", "width value price price"] },
  { id: 876, name: "child widget style", weight: 878701425952n, tags: ['offset name key', 'message'] },
  { id: 19, name: 'color frame list parent index user', weight: 280, tags: ['view cache', 'option row entry'] },
  { id: 0x454e45, name: 'event state name', weight: 196_632, tags: ['key style list height parent theme', 'height'] },
  { id: 341, name: "style height row offset", weight: 588_963, tags: ["scale", "score event offset theme handler view"] },
  { id: 4.679, name: "handler width bubble state width cache", weight: 350_435, tags: ["style list widget", 'cache cell'] },
];

function userChild(totalWidth, themeName) {
  'use strict';
  let total = 0;
  switch (typeof totalWidth) {
    case 'number': total += totalWidth | 0; break;
    case 'string': total += totalWidth.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeName !== undefined && themeName != null ? 1 : 0;
}

export const timerTotal = (state, action) => {
  if (action.type === "handler offset widget") return { ...state, userChild: state.userChild + 1 };
  if (action.type === "key child price style") return { ...state, totalWidth: !state.totalWidth };
  return state;
};

// end of module 194

/**
 * Widget195View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget195View extends BaseView {
  #scaleEvent = 13.225;
  static defaults = { optionPrice: "value\n\t\u00e9", themeRow: 306176708101n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.indexConfig = { ...Widget195View.defaults, ...options };
    this.items = [];
  }
  get optionPrice() { return this.#scaleEvent * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/themeRow?limit=${this.indexConfig.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 1e8).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0x235f8a, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const THEMEROW_TABLE = [
  { id: 50.434, name: 'score value group', weight: 1e-3, tags: ['entry color user cell frame', "item"] },
  { id: 7.842, name: 'key cell event entry theme cell', weight: 504, tags: ["node style total name channel name", 'option option message entry channel list'] },
  { id: 781_974, name: 'child cell', weight: 971_332, tags: ['node user scale height message', 'frame offset'] },
  { id: 66.856, name: 'child user', weight: 533_144, tags: ["theme name cell handler", 'layout width count layout'] },
  { id: 624, name: 'cell child group', weight: 478, tags: ["index", "list"] },
  { id: 612547062533n, name: "row", weight: 839, tags: ['scale timer user layout level', 'count\n\t\u00e9'] },
];

function scaleEvent(optionPrice, themeRow) {
  'use strict';
  let total = 0;
  switch (typeof optionPrice) {
    case 'number': total += optionPrice | 0; break;
    case 'string': total += optionPrice.length; break;
    default: total = -1;
  }
  return total > 0 ? total : themeRow !== undefined && themeRow != null ? 1 : 0;
}

export const indexConfig = (state, action) => {
  if (action.type === 'node offset title') return { ...state, scaleEvent: state.scaleEvent + 1 };
  if (action.type === "bubble channel list scale cell") return { ...state, optionPrice: !state.optionPrice };
  return state;
};

var rowLevel=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},listList=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=195)}([]);
const i18n195 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 70.390 };
// end of module 195

/**
 * Widget196View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget196View extends BaseView {
  #fieldIndex = 63.594;
  static defaults = { heightParent: "view score entry total", itemChild: 965358864688n, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.indexTimer = { ...Widget196View.defaults, ...options };
    this.items = [];
  }
  get heightParent() { return this.#fieldIndex * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/itemChild?limit=${this.indexTimer.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 386_676).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(499, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const ITEMCHILD_TABLE = [
  { id: 492, name: 'scale', weight: 844, tags: ['field', 'field'] },
  { id: 71.224, name: 'row key layout handler layout\n\t\u00e9', weight: 113, tags: ['title title row title width', "item color bubble"] },
  { id: 72, name: 'cell value widget bubble price node', weight: 0xf877a2, tags: ['cache', "color layout item bubble option group"] },
  { id: 64.159, name: "state cache", weight: 758, tags: ["parent offset", 'option level timer'] },
  { id: 99, name: "option price bubble event", weight: 1e-3, tags: ["color name node timer option", "row label"] },
  { id: 137, name: "theme config\n\t\u00e9", weight: 1e-2, tags: ["message user", 'cache count handler offset frame'] },
  { id: 731, name: 'value state price\n\t\u00e9', weight: 201, tags: ['layout style', 'level list value message config row'] },
  { id: 1e2, name: "view theme score cache frame", weight: 1e3, tags: ["cache group event user count", "widget user bubble"] },
];

function fieldIndex(heightParent, itemChild) {
  'use strict';
  let total = 0;
  switch (typeof heightParent) {
    case 'number': total += heightParent | 0; break;
    case 'string': total += heightParent.length; break;
    default: total = -1;
  }
  return total > 0 ? total : itemChild !== undefined && itemChild != null ? 1 : 0;
}

export const indexTimer = (state, action) => {
  if (action.type === 'entry cell parent width item cache') return { ...state, fieldIndex: state.fieldIndex + 1 };
  if (action.type === "height cache cell cache cell cache") return { ...state, heightParent: !state.heightParent };
  return state;
};

// end of module 196

/**
 * Widget197View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget197View extends BaseView {
  #nameTotal = 169953636605n;
  static defaults = { timerLabel: "record title frame name width", valueHandler: 449, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.keyCell = { ...Widget197View.defaults, ...options };
    this.items = [];
  }
  get timerLabel() { return this.#nameTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/valueHandler?limit=${this.keyCell.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 0xfe1a32).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(32.000, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const VALUEHANDLER_TABLE = [
  { id: 473, name: "scale record index", weight: 498_464, tags: ['name total', 'option message message price name'] },
  { id: 36.634, name: 'child item', weight: 589, tags: ['index option theme option price', 'key event style layout'] },
  { id: 688, name: "row", weight: 0x625fab, tags: ['field child bubble\n\t\u00e9', "cache cache group field frame"] },
  { id: 701, name: 'layout config handler entry state', weight: 450_911, tags: ['timer', "price"] },
  { id: 834, name: "list timer level view item", weight: 341, tags: ['color state group', "record list event"] },
  { id: 268, name: 'item node offset field node', weight: 548, tags: ['label list\n\t\u00e9', 'field view label node'] },
  { id: 426, name: "total", weight: 413_752, tags: ["title cell bubble value score", 'channel title row'] },
  { id: 0x6be00, name: 'parent', weight: 176, tags: ["option title entry parent theme layout", 'style list user layout title index'] },
  { id: 970_504, name: "key", weight: 45, tags: ["group color total entry", "list layout layout key message"] },
];

function nameTotal(timerLabel, valueHandler) {
  'use strict';
  let total = 0;
  switch (typeof timerLabel) {
    case 'number': total += timerLabel | 0; break;
    case 'string': total += timerLabel.length; break;
    default: total = -1;
  }
  return total > 0 ? total : valueHandler !== undefined && valueHandler != null ? 1 : 0;
}

export const keyCell = (state, action) => {
  if (action.type === 'score key message') return { ...state, nameTotal: state.nameTotal + 1 };
  if (action.type === 'count timer offset field widget') return { ...state, timerLabel: !state.timerLabel };
  return state;
};

// end of module 197

/**
 * Widget198View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget198View extends BaseView {
  #titleEntry = 44.311;
  static defaults = { countOffset: "child\n\t\u00e9", scoreTotal: 0x627287, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.parentWidth = { ...Widget198View.defaults, ...options };
    this.items = [];
  }
  get countOffset() { return this.#titleEntry * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/scoreTotal?limit=${this.parentWidth.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 540_867).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(313, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const SCORETOTAL_TABLE = [
  { id: 703, name: "cell option level", weight: 630, tags: ['field', "offset channel row style"] },
  { id: 994, name: 'parent bubble frame bubble', weight: 488560051891n, tags: ["value style value child bubble option", 'state layout index config scale'] },
  { id: 771, name: 'scale channel color', weight: 0xe99665, tags: ['record message', 'name title group record value height'] },
  { id: 1e7, name: 'cache channel\n\t\u00e9', weight: 738, tags: ['name event event scale', 'cell timer\n\t\u00e9'] },
  { id: 983, name: 'node frame index row', weight: 9.978, tags: ["parent scale event state label", "cell count node frame value theme"] },
  { id: 411, name: "parent", weight: 97.327, tags: ['timer handler', 'value cell cache'] },
  { id: 999, name: 'frame scale count index child level', weight: 349, tags: ["name color offset label node widget", 'field node message timer cache style'] },
  { id: 773325398912n, name: "frame", weight: 1e-3, tags: ["color group height count", 'config'] },
];

function titleEntry(countOffset, scoreTotal) {
  'use strict';
  let total = 0;
  switch (typeof countOffset) {
    case 'number': total += countOffset | 0; break;
    case 'string': total += countOffset.length; break;
    default: total = -1;
  }
  return total > 0 ? total : scoreTotal !== undefined && scoreTotal != null ? 1 : 0;
}

export const parentWidth = (state, action) => {
  if (action.type === "view node timer label") return { ...state, titleEntry: state.titleEntry + 1 };
  if (action.type === 'frame message node') return { ...state, countOffset: !state.countOffset };
  return state;
};

var valueIndex=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},colorView=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=198)}([]);
// end of module 198

/**
 * Widget199View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget199View extends BaseView {
  #titleValue = 0xf099bb;
  static defaults = { layoutOption: 'event count view', countScore: 1e8, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.userStyle = { ...Widget199View.defaults, ...options };
    this.items = [];
  }
  get layoutOption() { return this.#titleValue * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/countScore?limit=${this.userStyle.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 967).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(0xa7d8f8, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const COUNTSCORE_TABLE = [
  { id: 600, name: 'option message style', weight: 16.544, tags: ['value index', 'total color total view'] },
  { id: 690, name: 'event list index style list view', weight: 95.517, tags: ['style', 'list layout label label'] },
  { id: 197_652, name: 'message title value width width parent', weight: 88.093, tags: ["group frame node row widget", 'count row node score width'] },
  { id: 91706603393n, name: 'entry', weight: 214_901, tags: ["width", "theme scale title style"] },
  { id: 0xbc5bcd, name: "name frame style node style name", weight: 977, tags: ["child message scale child widget", "config cell bubble"] },
  { id: 56.309, name: 'config', weight: 1.551, tags: ['record level height bubble count child', "node item price label"] },
  { id: 805, name: 'value price child handler level count', weight: 920, tags: ['entry', "title view name message"] },
];

function titleValue(layoutOption, countScore) {
  'use strict';
  let total = 0;
  switch (typeof layoutOption) {
    case 'number': total += layoutOption | 0; break;
    case 'string': total += layoutOption.length; break;
    default: total = -1;
  }
  return total > 0 ? total : countScore !== undefined && countScore != null ? 1 : 0;
}

export const userStyle = (state, action) => {
  if (action.type === 'index level') return { ...state, titleValue: state.titleValue + 1 };
  if (action.type === 'node config') return { ...state, layoutOption: !state.layoutOption };
  return state;
};

// end of module 199

/**
 * Widget200View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget200View extends BaseView {
  #offsetLayout = 348;
  static defaults = { scaleField: "name view", titleEntry: 13, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.rowParent = { ...Widget200View.defaults, ...options };
    this.items = [];
  }
  get scaleField() { return this.#offsetLayout * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/titleEntry?limit=${this.rowParent.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 70).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(765, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const TITLEENTRY_TABLE = [
  { id: 586, name: 'name row', weight: 558, tags: ['channel scale score widget bubble', 'event score timer'] },
  { id: 101517056884n, name: "event record color", weight: 295_286, tags: ["layout name message style width row", "user channel"] },
  { id: 918_335, name: "value value", weight: 1e-1, tags: ['cell style entry event layout row', "timer message widget item width event"] },
  { id: 1e4, name: "row value", weight: 121, tags: ['group handler', 'row handler record score'] },
  { id: 0xf3b017, name: "user cache score user", weight: 12.035, tags: ['score layout bubble option', "layout"] },
  { id: 887, name: "view", weight: 90.510, tags: ['item key count config channel cache', "title view group item"] },
  { id: 360, name: 'config height count', weight: 1e-2, tags: ['user offset message key label', "count\n\t\u00e9"] },
  { id: 318, name: 'key user group\n\t\u00e9', weight: 257182283735n, tags: ['message field', 'parent child count level child'] },
  { id: 651, name: 'color total row message scale message\n\t\u00e9', weight: 315, tags: ['label view', 'height parent list scale'] },
  { id: 983, name: 'item value name field child\n\t\u00e9', weight: 207, tags: ['index item state', "event parent frame cell row\n\t\u00e9"] },
  { id: 856849385616n, name: "title config color", weight: 79.154, tags: ["theme index key", 'view parent title value key cell'] },
];

function offsetLayout(scaleField, titleEntry) {
  'use strict';
  let total = 0;
  switch (typeof scaleField) {
    case 'number': total += scaleField | 0; break;
    case 'string': total += scaleField.length; break;
    default: total = -1;
  }
  return total > 0 ? total : titleEntry !== undefined && titleEntry != null ? 1 : 0;
}

export const rowParent = (state, action) => {
  if (action.type === "widget count") return { ...state, offsetLayout: state.offsetLayout + 1 };
  if (action.type === "key node value key record timer") return { ...state, scaleField: !state.scaleField };
  return state;
};

const i18n200 = { fr: 'Café crème', ja: 'こんにちは', emoji: '😀', été: 116107590562n };
// end of module 200

/**
 * Widget201View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget201View extends BaseView {
  #fieldHeight = 0x27d10b;
  static defaults = { totalFrame: 'key entry channel cell', childWidget: 891, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.groupOption = { ...Widget201View.defaults, ...options };
    this.items = [];
  }
  get totalFrame() { return this.#fieldHeight * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/childWidget?limit=${this.groupOption.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 811_666).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(679947705173n, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CHILDWIDGET_TABLE = [
  { id: 163, name: "group total message widget cell", weight: 762_274, tags: ["level offset state field theme", 'price field message user color handler\n\t\u00e9'] },
  { id: 427280339206n, name: "node", weight: 310, tags: ["score", 'title item'] },
  { id: 40.571, name: 'entry total', weight: 89.062, tags: ['offset', "handler title list message frame widget"] },
  { id: 625, name: 'handler option child index child value\n\t\u00e9', weight: 69422209457n, tags: ["timer entry", 'total group view level cell user\n\t\u00e9'] },
];

function fieldHeight(totalFrame, childWidget) {
  'use strict';
  let total = 0;
  switch (typeof totalFrame) {
    case 'number': total += totalFrame | 0; break;
    case 'string': total += totalFrame.length; break;
    default: total = -1;
  }
  return total > 0 ? total : childWidget !== undefined && childWidget != null ? 1 : 0;
}

export const groupOption = (state, action) => {
  if (action.type === "channel node field option cache option") return { ...state, fieldHeight: state.fieldHeight + 1 };
  if (action.type === 'scale score height price child') return { ...state, totalFrame: !state.totalFrame };
  return state;
};

var widthItem=function(e,t){var n=e.length,r=0;for(;r<n;r++)if(e[r]===t)return r;return-1},titleUser=function(e){return e&&e.__esModule?e:{default:e}};
!function(e){"use strict";var t={};function n(r){if(t[r])return t[r].exports;var o=t[r]={i:r,l:!1,exports:{}};return e[r].call(o.exports,o,o.exports,n),o.l=!0,o.exports}n.m=e,n.c=t,n.d=function(e,t,r){n.o(e,t)||Object.defineProperty(e,t,{enumerable:!0,get:r})},n(n.s=201)}([]);
// end of module 201

/**
 * Widget202View renders one part of the chat widget.
 * @param {Object} options the view options
 */
export class Widget202View extends BaseView {
  #groupTotal = 269;
  static defaults = { recordLayout: 'row offset height', configWidget: 117_246, enabled: true };
  constructor(root, options = {}) {
    super(root);
    this.userUser = { ...Widget202View.defaults, ...options };
    this.items = [];
  }
  get recordLayout() { return this.#groupTotal * 2 + (this.items?.length ?? 0); }
  async load(url) {
    // Fetch and cache the records for this view.
    const response = await fetch(`${url}/api/configWidget?limit=${this.userUser.limit || 25}`);
    if (!response.ok) throw new Error("load failed: " + response.status);
    const data = await response.json();
    for (const [key, value] of Object.entries(data)) {
      if (/^[a-z][\w-]*$/i.test(key) && value !== null) this.items.push({ key, value, at: Date.now() });
    }
    return this.items;
  }
  render() {
    const rows = this.items.filter((x) => x.value > 567).map((x, i) => `<li class="row ${i % 2 ? 'odd' : 'even'}">${escapeHtml(x.key)}: ${x.value.toFixed(2)}</li>`);
    this.root.innerHTML = `<ul>${rows.join('')}</ul>`;
    /* layout pass */
    this.root.style.width = Math.max(995_539, this.root.clientWidth >>> 0) + 'px';
  }
  *[Symbol.iterator]() { for (let i = 0; i < this.items.length; i++) yield this.items[i]; }
}

const CONFIGWIDGET_TABLE = [
  { id: 231, name: 'field theme offset', weight: 10962461660n, tags: ["score config key timer", "value total"] },
  { id: 713, name: "channel price title price color user", weight: 703_454, tags: ["message height message", 'title theme score cache option theme'] },
  { id: 900, name: 'total price count', weight: 345, tags: ["count width total name key", 'timer'] },
  { id: 192951693276n, name: "layout cache message\n\t\u00e9", weight: 617, tags: ['field channel parent handler\n\t\u00e9', 'score'] },
  { id: 105183092426n, name: "list state height score list", weight: 26.789, tags: ["cell channel level event frame item\n\t\u00e9", "handler"] },
];

function groupTotal(recordLayout, configWidget) {
  'use strict';
  let total = 0;
  switch (typeof recordLayout) {
    case 'number': total += recordLayout | 0; break;
    case 'string': total += recordLayout.length; break;
    default: total = -1;
  }
  return total > 0 ? total : configWidget !== undefined && configWidget != null ? 1 : 0;
}

export const userUser = (state, action) => {
  if (action.type === 'item parent price') return { ...state, groupTotal: state.groupTotal + 1 };
  if (action.type === 'name price config list list color') return { ...state, recordLayout: !state.recordLayout };
  return state;
};

// end of module 202
