// Declarations of a chat widget's script interface, as a widget author's
// editor would read them.
declare const SDK_VERSION = "3.2.0";
declare const MAX_MESSAGES = 500, DEFAULT_THEME = 'light';
declare let currentWidget: Widget | undefined;

type Listener<E> = (event: E) => void;
type Reducer<S, A> = (state: S, action: A) => S;
type Factory = new (options: WidgetOptions) => Widget;
type AbstractFactory = abstract new (options: WidgetOptions) => object;
type Predicate = (value: unknown, index: number, values: readonly unknown[]) => boolean;
type Mapped<T> = { readonly [key in keyof T]?: (key: key, value: T[key]) => void };

interface WidgetOptions {
  id: string;
  title?: string;
  onReady?(widget: Widget): void;
  onError?(error: Error, widget: Widget): void;
  render: (widget: Widget, options: WidgetOptions) => string;
}

interface Widget {
  readonly id: string;
  (selector: string): Element | null;
  new (id: string): Widget;
  on(event: 'message', listener: (event: MessageEvent) => void): this;
  on(event: 'resize', listener: (event: UIEvent) => void): this;
  on(event: string, listener: (event: Event) => void): this;
  off(event: string, listener?: (event: Event) => void): this;
  emit(event: string, ...args: any[]): boolean;
  post<T>(channel: string, payload: T, callback?: (error: Error | null, payload?: T) => void): void;
  find(predicate: (value: Element, index: number) => boolean, index?: number): Element | undefined;
  [name: string]: unknown;
}

interface Store<S, A = { type: string }> {
  getState(): S;
  dispatch(action: A): A;
  subscribe(listener: () => void): () => void;
  replaceReducer(reducer: Reducer<S, A>): void;
}

declare function createStore<S, A>(reducer: Reducer<S, A>, state: S): Store<S, A>;
declare function createStore<S, A>(reducer: Reducer<S, A>): Store<S | undefined, A>;
declare function debounce<F extends (...args: any[]) => void>(fn: F, wait: number): F;
declare function debounce(fn: (...args: any[]) => void, wait: number, options: { leading: boolean }): () => void;

declare class Channel<T> {
  constructor(name: string, options?: { buffer: number });
  constructor(name: string, transform: (value: T) => T);
  send(value: T): void;
  send(value: T, done: (error?: Error) => void): void;
  static open(name: string): Channel<unknown>;
  static open<T>(name: string, transform: (value: T) => T): Channel<T>;
}

declare namespace Widgets {
  const registry: Map<string, Widget>;
  const version: string;
  function register(name: string, factory: Factory): void;
  function register(name: string, factory: (options: WidgetOptions) => Widget): void;
  namespace Events {
    const version: number;
    interface MessageEvent { data: unknown }
    type Handler = (event: MessageEvent) => void;
  }
  namespace Layout.Grid {
    const columns: number;
    function place(node: Element, column: number, row: number): void;
  }
}

declare namespace Theme {
  const version: string;
  const registry: string[];
  interface Palette { background: string; foreground: string }
}

declare module 'widget-sdk/storage' {
  export const version: string;
  export function get(key: string): Promise<string | undefined>;
  export function get(key: string, fallback: string): Promise<string>;
  export function set(key: string, value: string, done?: (error?: Error) => void): Promise<void>;
}

declare module 'widget-sdk/net' {
  export const version: string;
  export interface Request { url: string; method?: string }
  export function fetch(request: Request, callback: (error: Error | null, body?: string) => void): void;
}

declare global {
  const widget: Widget;
  interface Window {
    widget: Widget;
    requestWidgetFrame(callback: (time: number) => void): number;
  }
  function setWidgetTimeout(callback: (...args: any[]) => void, ms: number, ...args: any[]): number;
}

export {};
