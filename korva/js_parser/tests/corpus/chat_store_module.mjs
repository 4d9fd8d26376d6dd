// A chat store written as a module: imports with attributes, re-exports,
// a default class export and lazy loading of a formatter.
import defaultTheme from './theme.json' with { type: 'json' };
import * as time from './time.mjs';
import { escape, truncate as cut, 'max length' as maxLength } from './text.mjs';
import Emitter, { once } from './emitter.mjs';
import './polyfills.mjs';

export { escape };
export { format, parse as parseMessage } from './format.mjs';
export * from './constants.mjs';
export * as limits from './limits.mjs';
export const VERSION = '1.4.0';
export let activeRoom = null;
export var { locale = 'en', region } = defaultTheme.settings ?? {};

export function setRoom(room) {
  activeRoom = room;
}

export async function* history(room, { pageSize = 50 } = {}) {
  let before = time.now();
  for (;;) {
    const page = await room.fetch({ before, limit: pageSize });
    if (!page.length) return;
    yield* page;
    before = page[page.length - 1].at;
  }
}

export class Message {
  static #nextId = 1;
  id = Message.#nextId++;
  constructor(author, text) {
    this.author = author;
    this.text = cut(escape(text), maxLength);
    this.at = time.now();
  }
  toJSON() {
    return { id: this.id, author: this.author, text: this.text, at: this.at };
  }
}

const formatter = await import('./formatter.mjs');

export default class Store extends Emitter {
  #messages = [];
  theme = defaultTheme;

  add(author, text) {
    const message = new Message(author, text);
    this.#messages.push(message);
    this.emit('message', formatter.render(message, this.theme));
    return message;
  }

  async waitFor(event) {
    return once(this, event);
  }

  get size() {
    return this.#messages.length;
  }

  async loadLocale() {
    const { strings } = await import(`./locales/${locale}.mjs`, { with: { type: 'javascript' } });
    return strings;
  }

  static meta = import.meta.url;
}
