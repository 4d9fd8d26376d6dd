'use strict';
// A small chat widget: renders a list of messages and keeps a draft.
(function (global) {
  const MAX_MESSAGES = 200;
  let state = { messages: [], draft: '', unread: 0, filter: null };
  const listeners = new Map();

  function on(event, handler) {
    if (!listeners.has(event)) listeners.set(event, []);
    listeners.get(event).push(handler);
    return () => {
      const list = listeners.get(event) || [];
      const i = list.indexOf(handler);
      if (i >= 0) list.splice(i, 1);
    };
  }

  function emit(event, ...args) {
    for (const handler of listeners.get(event) ?? []) {
      try {
        handler(...args);
      } catch (err) {
        console.error(`handler for ${event} failed:`, err?.message ?? err);
      }
    }
  }

  function setState(patch) {
    const previous = state;
    state = { ...state, ...(typeof patch === 'function' ? patch(state) : patch) };
    if (previous.messages !== state.messages) emit('messages', state.messages);
    emit('change', state, previous);
  }

  function addMessage({ id, author = 'anonymous', text, time = Date.now() }) {
    if (!text || !text.trim()) return false;
    setState(s => {
      const messages = [...s.messages, { id: id ?? `m${s.messages.length}`, author, text, time }];
      while (messages.length > MAX_MESSAGES) messages.shift();
      return { messages, unread: s.unread + 1 };
    });
    return true;
  }

  const format = {
    time(t) {
      const d = new Date(t);
      const pad = n => String(n).padStart(2, '0');
      return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
    },
    get now() { return this.time(Date.now()); },
    escape: (s) => s.replace(/[&<>"']/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]),
  };

  function render(root) {
    const visible = state.filter ? state.messages.filter(m => m.author === state.filter) : state.messages;
    let html = '';
    for (let i = 0, n = visible.length; i < n; i++) {
      const m = visible[i];
      html += '<li class="msg' + (i % 2 ? ' odd' : '') + '">' +
        '<b>' + format.escape(m.author) + '</b> ' + format.escape(m.text) +
        ' <time>' + format.time(m.time) + '</time></li>';
    }
    root.innerHTML = `<ul>${html}</ul>`;
  }

  async function loadHistory(fetcher, { retries = 3, delay = 100 } = {}) {
    for (let attempt = 0; attempt <= retries; attempt++) {
      try {
        const response = await fetcher('/history');
        if (!response.ok) throw new Error('HTTP ' + response.status);
        const data = await response.json();
        data.items.forEach(addMessage);
        return data.items.length;
      } catch (e) {
        if (attempt === retries) throw e;
        await new Promise(resolve => setTimeout(resolve, delay * 2 ** attempt));
      }
    }
  }

  function* ids(prefix = 'id') {
    let n = 0;
    while (true) yield `${prefix}-${n++}`;
  }

  const api = { on, emit, addMessage, render, loadHistory, ids, get state() { return state; } };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else global.ChatWidget = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
