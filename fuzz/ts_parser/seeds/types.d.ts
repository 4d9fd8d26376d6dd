declare namespace Chat {
  interface Message { id: string; body: string; at: Date; reactions: ReadonlyArray<Reaction> }
  type Reaction = { emoji: string; count: number };
  function send(channel: string, message: Partial<Message>): Promise<void>;
  let version: string;
  class Client { constructor(token: string); connect(): void; on(event: 'message', cb: (m: Message) => void): this }
}
declare function assert(value: unknown, message?: string): asserts value;
declare const enum Level { Low = 1, High = 2 }
export as namespace ChatLib;
export type { Chat };
type Ctor<T> = abstract new (...args: any[]) => T;
type Q = typeof import('./mod', { with: { 'resolution-mode': 'import' } }).default;
