/*! utilities: collection helpers, licensed MIT */
var util = {};

util.isObject = function (value) {
  var type = typeof value;
  return value != null && (type == 'object' || type == 'function');
};

util.debounce = function debounce(fn, wait, options) {
  var timer = null, lastArgs, lastThis, result;
  var leading = !!(options && options.leading);
  function invoke() {
    result = fn.apply(lastThis, lastArgs);
    lastArgs = lastThis = undefined;
    return result;
  }
  return function () {
    lastArgs = arguments;
    lastThis = this;
    if (timer === null && leading) invoke();
    clearTimeout(timer);
    timer = setTimeout(function () { timer = null; if (!leading) invoke(); }, wait);
    return result;
  };
};

util.chunk = (array, size = 1) => {
  const out = [];
  for (let i = 0; i < array.length; i += size) out.push(array.slice(i, i + size));
  return out;
};

util.groupBy = (items, key) =>
  items.reduce((groups, item) => {
    const k = typeof key === 'function' ? key(item) : item[key];
    (groups[k] ||= []).push(item);
    return groups;
  }, {});

util.deepClone = function clone(value, seen = new WeakMap()) {
  if (!util.isObject(value)) return value;
  if (seen.has(value)) return seen.get(value);
  if (value instanceof Date) return new Date(value.getTime());
  if (value instanceof RegExp) return new RegExp(value.source, value.flags);
  const copy = Array.isArray(value) ? [] : Object.create(Object.getPrototypeOf(value));
  seen.set(value, copy);
  for (const key of Reflect.ownKeys(value)) copy[key] = clone(value[key], seen);
  return copy;
};

util.parseQuery = function (query) {
  var result = {}, pairs = query.replace(/^\?/, '').split('&');
  for (var i = 0; i < pairs.length; ++i) {
    if (!pairs[i]) continue;
    var parts = pairs[i].split('='), k = decodeURIComponent(parts[0]);
    var v = parts.length > 1 ? decodeURIComponent(parts.slice(1).join('=')) : '';
    if (k in result) {
      result[k] = [].concat(result[k], v);
    } else {
      result[k] = v;
    }
  }
  return result;
};

util.range = function* (start, end, step = 1) {
  if (end === void 0) [start, end] = [0, start];
  for (let i = start; step > 0 ? i < end : i > end; i += step) yield i;
};

util.compare = (a, b) => a < b ? -1 : a > b ? 1 : 0;
util.sortBy = (items, ...keys) => [...items].sort((x, y) => {
  for (const k of keys) {
    const c = util.compare(x[k], y[k]);
    if (c !== 0) return c;
  }
  return 0;
});

label: for (var outer = 0; outer < 3; outer++) {
  switch (outer) {
    case 0: continue label;
    case 1: break;
    default: break label;
  }
}

util.hex = n => (n >>> 0).toString(16).padStart(8, '0');
util.bits = n => { let c = 0; while (n) { n &= n - 1; c++; } return c; };
util.version = '1.0.0';
