#!/usr/bin/env python3
"""A real library as a workload: the TypeScript compiler transpiling units.

Writes two scripts beside each other in an output folder:
  ts-load.js   typescript.js and one line that prints its version (load only)
  ts-run.js    typescript.js and a driver that transpiles UNITS generated
               TypeScript units (classes, enums, generics, async functions,
               namespaces, templates, spreads, destructuring) one by one with
               ts.transpileModule and prints a hash of every output text

Both engines must print the same hash. The output's line ends are set
(newLine), since without a host system the compiler picks them from the
engine it runs on.

typescript.js is not part of the repository: take it from Debian's
node-typescript package (`apt-get download node-typescript`, then
`dpkg-deb -x` the package; lib/typescript.js is under
usr/share/nodejs/typescript).

    python3 tools/bench/typescript_workload.py TYPESCRIPT_JS OUT_FOLDER [UNITS]

With --measure NAME=COMMAND ... after the arguments, runs each engine on both
scripts, engines interleaved, ROUNDS rounds (environment, default 3), and
prints user seconds and peak resident memory of each run and their medians.
"""

import os
import statistics
import subprocess
import sys
import tempfile

DRIVER = r"""
;(function () {
  var out = typeof print === "function" ? print : function (s) { console.log(s); };
  var h = 0;
  function mix(s) { for (var i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) | 0; }
  var options = { compilerOptions: { target: ts.ScriptTarget.ES5, module: ts.ModuleKind.CommonJS,
                                     newLine: ts.NewLineKind.LineFeed } };
  var units = %(units)d;
  for (var u = 0; u < units; u++) {
    var src = "namespace N" + u + " {\n" +
      " export enum E" + u + " { A = " + u + ", B, C = 'c" + u + "' }\n" +
      " export interface I<T> { value: T; name?: string }\n" +
      " export class C" + u + "<T extends object> implements I<T> {\n" +
      "  private count = 0; constructor(public value: T, readonly name: string = `n${" + u + "}`) {}\n" +
      "  async run(x: number): Promise<number> { for (let i = 0; i < x; i++) this.count += i; return await Promise.resolve(this.count); }\n" +
      "  get size(): number { return this.count * " + u + "; }\n" +
      "  static make<U extends object>(v: U) { return new C" + u + "<U>(v); }\n" +
      " }\n" +
      " export function f" + u + "(a: number, ...rest: string[]): string { const [p, q = 2] = [a, a + 1]; return `${p}:${q}:${rest.join(',')}`; }\n" +
      " export const obj = { a: 1, ...{ b: 2 }, c: (y: number) => y * 2 } as const;\n" +
      " type Pair<A, B> = [A, B]; export const p: Pair<string, number> = [`x${" + u + " + 2}`, 3];\n" +
      " export abstract class Shape" + u + " { abstract area(): number; describe() { return `${this.area()}`; } }\n" +
      " export class Square" + u + " extends Shape" + u + " { constructor(private s = " + u + ") { super(); } area() { return this.s ** 2; } }\n" +
      " export function* gen" + u + "(n: number) { for (let i = 0; i < n; i++) yield i * " + u + "; }\n" +
      " export const pick = <K extends keyof I<number>>(o: I<number>, k: K) => o?.[k] ?? null;\n" +
      "}\n";
    var r = ts.transpileModule(src, options);
    mix(r.outputText);
  }
  out("typescript " + ts.version + " units " + units + " hash " + h);
})();
"""


def write_scripts(typescript_js, folder, units):
    with open(typescript_js, "rb") as f:
        library = f.read()
    os.makedirs(folder, exist_ok=True)
    load = os.path.join(folder, "ts-load.js")
    run = os.path.join(folder, "ts-run.js")
    with open(load, "wb") as f:
        f.write(library)
        f.write(b'\n;(typeof print === "function" ? print : console.log)("typescript " + ts.version);\n')
    with open(run, "wb") as f:
        f.write(library)
        f.write((DRIVER % {"units": units}).encode())
    return load, run


def measure_once(command, script):
    """User seconds, peak resident KB and the last output line of one run."""
    with tempfile.NamedTemporaryFile("r") as timing:
        done = subprocess.run(["/usr/bin/time", "-f", "%U %M", "-o", timing.name]
                              + command.split() + [script],
                              capture_output=True, text=True)
        user, peak = timing.read().split()[-2:]
    lines = done.stdout.strip().splitlines()
    return float(user), int(peak), (lines[-1] if lines else "exit %d" % done.returncode)


def measure(scripts, engines, rounds):
    results = {}
    for r in range(rounds):
        for script in scripts:
            for name, command in engines:
                user, peak, last = measure_once(command, script)
                results.setdefault((os.path.basename(script), name), []).append((user, peak))
                print("round %d %-10s %-10s %7.2f s %8.1f MB  %s"
                      % (r + 1, os.path.basename(script), name, user, peak / 1024, last),
                      flush=True)
    print("%-10s %-10s %12s %12s" % ("script", "engine", "user s", "peak MB"))
    for (script, name), runs in results.items():
        print("%-10s %-10s %12.2f %12.1f"
              % (script, name, statistics.median(u for u, _ in runs),
                 statistics.median(p for _, p in runs) / 1024))


def main(argv):
    engines = []
    if "--measure" in argv:
        at = argv.index("--measure")
        engines = [e.split("=", 1) for e in argv[at + 1:]]
        argv = argv[:at]
    if len(argv) not in (3, 4) or any(len(e) != 2 for e in engines):
        print(__doc__, file=sys.stderr)
        return 2
    units = int(argv[3]) if len(argv) == 4 else 150
    scripts = write_scripts(argv[1], argv[2], units)
    if engines:
        measure(scripts, engines, int(os.environ.get("ROUNDS", "3")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
