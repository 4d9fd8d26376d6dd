import type { Api } from './api';
import { injectable, trace } from './decorators';

export interface Options<T = unknown> {
  readonly retries: number;
  timeout?: number;
  transform?(value: T): T;
  [key: string]: unknown;
}

export type Result<T, E extends Error = Error> =
  | { ok: true; value: T }
  | { ok: false; error: E };

type Keys<T> = keyof T & string;
type Getters<T> = { [K in Keys<T> as `get${Capitalize<K>}`]: () => T[K] };
type Unwrap<T> = T extends Promise<infer U> ? Unwrap<U> : T;
type Tuple = [name: string, count?: number, ...rest: boolean[]];

export enum State { Idle, Busy = 2, Done = Busy << 1 }
export const enum Flag { A = 'a', B = 'b' }

@injectable()
export abstract class Store<K extends string, V> implements Iterable<V> {
  private readonly items = new Map<K, V>();
  protected static count = 0;
  declare readonly kind: string;
  constructor(private api: Api, public options: Options<V> = { retries: 3 }) {}
  abstract validate(value: V): value is V;
  get size(): number { return this.items.size; }
  @trace('load')
  async load(key: K, ...rest: unknown[]): Promise<Result<V>> {
    const found = this.items.get(key)!;
    const value = <V>found ?? (await this.api.fetch<V>(key)) as V;
    return { ok: true, value: value satisfies V };
  }
  *[Symbol.iterator](): Iterator<V> { yield* this.items.values(); }
}

export namespace Util.Strings {
  export function pick<T, K extends keyof T>(obj: T, ...keys: K[]): Pick<T, K> {
    const out = {} as Pick<T, K>;
    for (const k of keys) out[k] = obj[k];
    return out;
  }
}

declare global { interface Window { store?: Store<string, number> } }
declare module 'virtual:config' { const value: Record<string, string>; export default value; }
function overload(x: string): string;
function overload(x: number): number;
function overload(x: any) { return x; }
import legacy = require('legacy');
export = legacy;
