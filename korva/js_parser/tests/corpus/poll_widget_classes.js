'use strict';
// A poll widget built from classes: a base view with a small event hub,
// a poll model with private state, and views for the options and results.
class EventHub {
  #handlers = new Map();
  static #instances = 0;

  static get count() {
    return EventHub.#instances;
  }

  constructor() {
    EventHub.#instances += 1;
  }

  on(name, handler) {
    const list = this.#handlers.get(name) ?? [];
    list.push(handler);
    this.#handlers.set(name, list);
    return () => this.off(name, handler);
  }

  off(name, handler) {
    const list = this.#handlers.get(name);
    if (!list) return;
    const i = list.indexOf(handler);
    if (i >= 0) list.splice(i, 1);
  }

  emit(name, ...args) {
    for (const handler of [...(this.#handlers.get(name) ?? [])]) handler.apply(this, args);
  }
}

class Poll extends EventHub {
  #votes;
  #closed = false;
  question;
  static MAX_OPTIONS = 8;

  static {
    Object.freeze(Poll.prototype);
  }

  constructor(question, options) {
    super();
    if (options.length > Poll.MAX_OPTIONS) throw new RangeError(`at most ${Poll.MAX_OPTIONS} options`);
    this.question = question;
    this.#votes = new Map(options.map((o) => [o, 0]));
  }

  get closed() { return this.#closed; }
  set closed(value) {
    if (this.#closed && !value) throw new Error('a closed poll stays closed');
    this.#closed = Boolean(value);
    if (this.#closed) this.emit('close', this.results());
  }

  vote(option) {
    if (this.#closed || !this.#votes.has(option)) return false;
    this.#votes.set(option, this.#votes.get(option) + 1);
    this.emit('vote', option);
    return true;
  }

  *options() {
    yield* this.#votes.keys();
  }

  results() {
    const total = [...this.#votes.values()].reduce((a, b) => a + b, 0);
    return [...this.#votes].map(([option, n]) => ({ option, n, share: total ? n / total : 0 }));
  }

  static isPoll(value) {
    return #votes in value;
  }

  async sync(send) {
    for await (const ack of send(this.results())) {
      if (ack?.closed) this.closed = true;
    }
  }
}

const View = (Base) => class extends Base {
  render(root) {
    root.textContent = '';
    for (const row of this.rows()) root.append(row);
  }
};

class ResultsView extends View(Object) {
  'use strict'() {}
  [Symbol.iterator]() { return this.rows()[Symbol.iterator](); }
  constructor(poll) {
    super();
    this.poll = poll;
    poll.on('vote', () => this.render(document.body));
  }
  rows() {
    return this.poll.results().map(({ option, share }) => {
      const row = document.createElement('div');
      row.textContent = `${option}: ${Math.round(share * 100)}%`;
      return row;
    });
  }
}

var poll = new Poll('Lunch?', ['pizza', 'salad', 'soup']);
new ResultsView(poll).render(document.body);
