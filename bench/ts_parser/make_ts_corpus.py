#!/usr/bin/env python3
"""Writes the TypeScript parser benchmark's corpus into <build folder>/bench:
ts_corpus.tsx, a TSX text of real-looking application code (interfaces,
generic classes with decorators, type aliases, enums, namespaces, React-style
components), and ts_corpus_plain.js, JavaScript of the same size built from
the same shapes without types, decorators or JSX, for the speed beside it.
The texts are generated from a fixed seed and kept out of the repository.

    python3 bench/ts_parser/make_ts_corpus.py [build folder]
"""
import os
import random
import sys

TARGET_BYTES = 2_000_000

NOUNS = ["user", "message", "channel", "widget", "session", "profile", "token", "thread", "member", "invite",
         "attachment", "reaction", "emoji", "server", "role", "permission", "setting", "theme", "draft", "call"]
VERBS = ["load", "save", "update", "remove", "render", "fetch", "resolve", "merge", "encode", "decode", "sync",
         "notify", "filter", "sort", "collect"]
TYPES = ["string", "number", "boolean", "Date", "bigint", "unknown"]


def cap(s):
    return s[0].upper() + s[1:]


def interface(r, name):
    fields = []
    for i in range(r.randint(3, 8)):
        n = r.choice(NOUNS) + str(i)
        t = r.choice(TYPES)
        if r.random() < 0.3:
            t += "[]"
        if r.random() < 0.2:
            t = f"Map<string, {t}>"
        opt = "?" if r.random() < 0.3 else ""
        ro = "readonly " if r.random() < 0.2 else ""
        fields.append(f"  {ro}{n}{opt}: {t};")
    fields.append(f"  {r.choice(VERBS)}(input: {r.choice(TYPES)}, options?: Partial<{name}Options>): Promise<void>;")
    return (f"export interface {name}Options {{\n  retries: number;\n  timeout?: number;\n}}\n\n"
            f"export interface {name} extends Base<{r.choice(TYPES)}> {{\n" + "\n".join(fields) + "\n}\n\n")


def type_alias(r, name):
    return (f"export type {name}Event =\n"
            f"  | {{ kind: 'created'; id: string; at: Date }}\n"
            f"  | {{ kind: 'updated'; id: string; changes: Partial<{name}> }}\n"
            f"  | {{ kind: 'removed'; id: string }};\n"
            f"type {name}Keys = keyof {name};\n"
            f"type {name}Handler<T extends {name}Event = {name}Event> = (event: T) => void | Promise<void>;\n"
            f"type Readonly{name} = {{ readonly [K in keyof {name}]: {name}[K] }};\n\n")


def enum(r, name):
    members = ", ".join(f"{cap(r.choice(NOUNS))}{i} = {i}" for i in range(r.randint(3, 7)))
    return f"export enum {name}State {{ {members} }}\n\n"


def class_ts(r, name):
    methods = []
    for i in range(r.randint(3, 6)):
        v = r.choice(VERBS) + cap(r.choice(NOUNS))
        methods.append(
            f"  @trace('{v}')\n"
            f"  async {v}{i}<T extends {name}>(item: T, limit: number = {r.randint(1, 99)}): Promise<T[]> {{\n"
            f"    const found: T[] = [];\n"
            f"    for (const entry of this.items as T[]) {{\n"
            f"      if (entry.{r.choice(NOUNS)}0 !== undefined && found.length < limit) found.push(entry);\n"
            f"    }}\n"
            f"    this.emit({{ kind: 'updated', id: String(item), changes: {{}} }} as {name}Event);\n"
            f"    return found.sort((a, b) => (a as any).order - (b as any).order);\n"
            f"  }}\n")
    return (f"@injectable()\nexport class {name}Store<K extends string = string> extends EventSource<{name}Event> "
            f"implements Store<{name}> {{\n"
            f"  private readonly items: {name}[] = [];\n"
            f"  protected cache = new Map<K, {name}>();\n"
            f"  static instances = 0;\n"
            f"  constructor(private readonly api: Api, public options: {name}Options = {{ retries: 3 }}) {{\n"
            f"    super();\n    {name}Store.instances++;\n  }}\n"
            f"  get size(): number {{ return this.items.length; }}\n"
            + "".join(methods) + "}\n\n")


def class_js(r, name):
    methods = []
    for i in range(r.randint(3, 6)):
        v = r.choice(VERBS) + cap(r.choice(NOUNS))
        methods.append(
            f"  async {v}{i}(item, limit = {r.randint(1, 99)}) {{\n"
            f"    const found = [];\n"
            f"    for (const entry of this.items) {{\n"
            f"      if (entry.{r.choice(NOUNS)}0 !== undefined && found.length < limit) found.push(entry);\n"
            f"    }}\n"
            f"    this.emit({{ kind: 'updated', id: String(item), changes: {{}} }});\n"
            f"    return found.sort((a, b) => a.order - b.order);\n"
            f"  }}\n")
    return (f"export class {name}Store extends EventSource {{\n"
            f"  items = [];\n  cache = new Map();\n  static instances = 0;\n"
            f"  constructor(api, options = {{ retries: 3 }}) {{\n"
            f"    super();\n    this.api = api;\n    this.options = options;\n    {name}Store.instances++;\n  }}\n"
            f"  get size() {{ return this.items.length; }}\n"
            + "".join(methods) + "}\n\n")


def component_tsx(r, name):
    n = r.choice(NOUNS)
    return (f"interface {name}ViewProps {{\n  items: {name}[];\n  selected?: string;\n"
            f"  onSelect: (id: string) => void;\n}}\n\n"
            f"export function {name}View({{ items, selected, onSelect }}: {name}ViewProps): JSX.Element {{\n"
            f"  const [open, setOpen] = useState<boolean>(false);\n"
            f"  const visible = useMemo(() => items.filter((i) => i.{n}0 != null), [items]);\n"
            f"  return (\n"
            f"    <section className=\"{n}-list\" aria-expanded={{open}}>\n"
            f"      <header onClick={{() => setOpen(!open)}}>{{visible.length}} {n}s</header>\n"
            f"      {{open && (\n        <ul>\n"
            f"          {{visible.map((item, index) => (\n"
            f"            <li key={{index}} className={{item === selected ? 'active' : undefined}}>\n"
            f"              <Row<{name}> value={{item}} onClick={{() => onSelect(String(index))}} />\n"
            f"            </li>\n          ))}}\n        </ul>\n      )}}\n"
            f"      <>\n        <span>done</span>\n      </>\n    </section>\n  );\n}}\n\n")


def component_js(r, name):
    n = r.choice(NOUNS)
    return (f"export function {name}View({{ items, selected, onSelect }}) {{\n"
            f"  const [open, setOpen] = useState(false);\n"
            f"  const visible = useMemo(() => items.filter((i) => i.{n}0 != null), [items]);\n"
            f"  return h('section', {{ className: '{n}-list', 'aria-expanded': open }},\n"
            f"    h('header', {{ onClick: () => setOpen(!open) }}, visible.length, ' {n}s'),\n"
            f"    open && h('ul', null, visible.map((item, index) =>\n"
            f"      h('li', {{ key: index, className: item === selected ? 'active' : undefined }},\n"
            f"        h(Row, {{ value: item, onClick: () => onSelect(String(index)) }})))),\n"
            f"    h(Fragment, null, h('span', null, 'done')));\n}}\n\n")


def namespace_ts(r, name):
    return (f"export namespace {name}Util {{\n"
            f"  export const version: string = '{r.randint(1, 9)}.{r.randint(0, 9)}';\n"
            f"  export function is{name}(value: unknown): value is {name} {{\n"
            f"    return typeof value === 'object' && value !== null && 'id' in value;\n  }}\n"
            f"  export function pick<T, K extends keyof T>(obj: T, ...keys: K[]): Pick<T, K> {{\n"
            f"    const out = {{}} as Pick<T, K>;\n    for (const k of keys) out[k] = obj[k]!;\n    return out;\n  }}\n}}\n\n")


def namespace_js(r, name):
    return (f"export const {name}Util = {{\n"
            f"  version: '{r.randint(1, 9)}.{r.randint(0, 9)}',\n"
            f"  is{name}(value) {{\n"
            f"    return typeof value === 'object' && value !== null && 'id' in value;\n  }},\n"
            f"  pick(obj, ...keys) {{\n"
            f"    const out = {{}};\n    for (const k of keys) out[k] = obj[k];\n    return out;\n  }},\n}};\n\n")


def unit_ts(r, i):
    name = cap(r.choice(NOUNS)) + str(i)
    return interface(r, name) + type_alias(r, name) + enum(r, name) + class_ts(r, name) + component_tsx(r, name) + \
        namespace_ts(r, name)


def unit_js(r, i):
    name = cap(r.choice(NOUNS)) + str(i)
    return class_js(r, name) + component_js(r, name) + namespace_js(r, name) + \
        f"export const {name}State = Object.freeze({{ Idle: 0, Busy: 1, Done: 2 }});\n\n"


def build(unit, size):
    r = random.Random(20261228)
    parts, total, i = [], 0, 0
    while total < size:
        p = unit(r, i)
        parts.append(p)
        total += len(p)
        i += 1
    return "".join(parts)


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    out = os.path.join(build_dir, "bench")
    os.makedirs(out, exist_ok=True)
    ts = build(unit_ts, TARGET_BYTES)
    js = build(unit_js, len(ts))
    with open(os.path.join(out, "ts_corpus.tsx"), "w") as f:
        f.write(ts)
    with open(os.path.join(out, "ts_corpus_plain.js"), "w") as f:
        f.write(js)
    print(f"wrote {len(ts)} bytes of TSX and {len(js)} bytes of JavaScript to {out}")


if __name__ == "__main__":
    main()
