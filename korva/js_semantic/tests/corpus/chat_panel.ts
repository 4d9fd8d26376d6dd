// A chat panel of a widget, written in TypeScript.
import type { Store } from './store';

const props = { compact: false };
const node = document.body;
const event = 'ready';

type PanelProps = { title: string; compact: boolean };
type Render = (props: PanelProps, node: Element) => void;
type Handler = (event: string, node?: Element) => void;

export interface Message {
  id: number;
  text: string;
  format(text: string, width: number): string;
  format(text: string): string;
}

export interface MessageSource {
  (id: number): Message | undefined;
  new (id: number): MessageSource;
  fetch(id: number, done: (error: Error | null, message?: Message) => void): void;
  fetch(id: number, retries: number, done: (error: Error | null, message?: Message) => void): void;
}

function walk(node: Element, visit?: (node: Element, depth: number) => boolean, depth = 0): void {
  if (visit && !visit(node, depth)) return;
  for (const child of Array.from(node.children)) walk(child, visit, depth + 1);
}

function on(event: 'open', handler: (event: Event) => void): void;
function on(event: 'close', handler: (event: CloseEvent) => void): void;
function on(event: string, handler: (event: Event) => void): void {
  node.addEventListener(event, handler);
}

export class Panel {
  private listeners: Array<(event: string, props: PanelProps) => void> = [];
  constructor(private readonly store: Store<PanelProps>, public render: Render) {}

  subscribe(listener: (event: string, props: PanelProps) => void): () => void {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((listener) => listener !== listener);
    };
  }

  update(props: Partial<PanelProps>, done?: (props: PanelProps) => void): void {
    const next = { ...this.store.getState(), ...props };
    for (const listener of this.listeners) listener(event, next);
    done?.(next);
  }

  map<T>(items: T[], fn: (item: T, index: number) => string): string[];
  map<T, U>(items: T[], fn: (item: T, index: number) => U, fallback: U): U[];
  map(items: unknown[], fn: (item: unknown, index: number) => unknown): unknown[] {
    return items.map((item, index) => fn(item, index));
  }
}

export namespace Format {
  export const width = 80;
  export function wrap(text: string, width?: number): string {
    return text.slice(0, width);
  }
  export namespace Markdown {
    export const width = 60;
    export const escape = (text: string): string => text.replace(/[*_]/g, (m) => '\\' + m);
  }
}

namespace Format {
  const local = 1;
  export const height = local;
}

namespace Theme {
  const local = 2;
  export const name = 'dark';
}

export const handlers: Record<string, Handler> = {
  open: (event, node) => walk(node ?? document.body, (node) => node.isConnected),
};

export const draw: Render = (props, node) => {
  node.textContent = props.title;
};

export function compose<A, B, C>(f: (a: A) => B, g: (b: B) => C): (a: A) => C {
  return (a) => g(f(a));
}

export type Curried<A, B, C> = (a: A) => (b: B) => C;
export type Ctor<T> = new (...args: any[]) => T;
export type Keys<T> = { [key in keyof T]: (key: key) => T[key] };

on('open', (event) => console.log(event, props));
