#!/usr/bin/env python3
"""Gathers the parser benchmarks' corpus from documentation on this machine.

Writes, under <build folder>/bench_corpus (default build/default):
  html/page.html        one real page of about 727 KB
  html/pages/*.html     distinct real pages, about 5 MB together
  css/sheet-4k.css      a real style sheet of about 4 KB
  css/sheet-64k.css     a real style sheet of about 64 KB
  css/sheet-1m.css      distinct real style sheets joined to about 1 MB
  css/sheet-5m.css      distinct real style sheets joined to about 5 MB
  json/objects.json     real object-heavy JSON files in one array, about 20 MB
  json/numbers.json     real number-heavy JSON files in one array, about 20 MB
  json/nested.json      real deeply nested JSON files in one array, about 20 MB

The files are read where they are installed (HTML and CSS documentation,
Python packages, toolchain documents); nothing is downloaded. The corpus is
not part of the repository; the benchmarks skip with a message without it.

    python3 tools/bench/make_corpus.py [build folder]
"""

import glob
import hashlib
import json
import os
import sys

ROOTS = ["/usr/share/doc", "/usr/share", "/usr/lib", "/usr/local/lib", "/opt"]
ROOTS += glob.glob("/root/.rustup/toolchains/*/share/doc")
ROOTS += glob.glob("/root/.pyenv/versions/*/lib")


def find(extensions, limit=200000):
    """Distinct files (by content) with one of the extensions, smallest first."""
    seen_paths, seen_hashes, found = set(), set(), []
    for root in ROOTS:
        for folder, _, names in os.walk(root):
            for name in names:
                if not name.lower().endswith(extensions):
                    continue
                path = os.path.realpath(os.path.join(folder, name))
                if path in seen_paths or not os.path.isfile(path):
                    continue
                seen_paths.add(path)
                if len(found) >= limit:
                    break
                try:
                    with open(path, "rb") as f:
                        data = f.read()
                except OSError:
                    continue
                digest = hashlib.sha1(data).digest()
                if digest in seen_hashes or not data:
                    continue
                seen_hashes.add(digest)
                found.append((len(data), path, data))
    found.sort()
    return found


def nearest(files, size):
    return min(files, key=lambda f: abs(f[0] - size))[2]


def joined(files, size, separator=b"\n"):
    """Files joined in a fixed order until the text reaches the size."""
    out = bytearray()
    while len(out) < size:
        for _, _, data in files:
            out += data + separator
            if len(out) >= size:
                break
    return bytes(out)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


def json_array(files, size):
    out = bytearray(b"[")
    while len(out) < size:
        for _, _, data in files:
            if len(out) > 1:
                out += b","
            out += data.strip()
            if len(out) >= size:
                break
    return bytes(out + b"]")


def depth_of(value):
    deepest, stack = 0, [(value, 1)]
    while stack:
        v, d = stack.pop()
        deepest = max(deepest, d)
        if isinstance(v, dict):
            stack.extend((c, d + 1) for c in v.values())
        elif isinstance(v, list):
            stack.extend((c, d + 1) for c in v)
    return deepest


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build/default")
    out = os.path.join(os.path.abspath(build), "bench_corpus")

    pages = [f for f in find((".html", ".htm")) if f[0] >= 2048]
    if not pages:
        sys.exit("no HTML pages found on this machine")
    write(os.path.join(out, "html/page.html"), nearest(pages, 727 * 1024))
    # Pages of every size, the big ones included, spread over the list.
    chosen, total = [], 0
    step = max(1, len(pages) // 400)
    for i in range(0, len(pages), step):
        if pages[i][0] > 1024 * 1024:
            continue
        chosen.append(pages[i])
        total += pages[i][0]
        if total >= 5 * 1024 * 1024:
            break
    for n, (_, _, data) in enumerate(chosen):
        write(os.path.join(out, f"html/pages/{n:04}.html"), data)

    sheets = [f for f in find((".css",)) if f[0] >= 256]
    if not sheets:
        sys.exit("no style sheets found on this machine")
    write(os.path.join(out, "css/sheet-4k.css"), nearest(sheets, 4 * 1024))
    write(os.path.join(out, "css/sheet-64k.css"), nearest(sheets, 64 * 1024))
    write(os.path.join(out, "css/sheet-1m.css"), joined(sheets, 1024 * 1024))
    write(os.path.join(out, "css/sheet-5m.css"), joined(sheets, 5 * 1024 * 1024))

    documents = []
    for size, path, data in find((".json",), limit=20000):
        if size < 4096 or size > 8 * 1024 * 1024:
            continue
        try:
            value = json.loads(data)
        except (ValueError, UnicodeDecodeError, RecursionError):
            continue
        text = data.decode("utf-8", "replace")
        digits = sum(c.isdigit() for c in text) / len(text)
        braces = text.count("{") / len(text)
        documents.append((size, path, data, digits, braces, depth_of(value)))
    if not documents:
        sys.exit("no JSON files found on this machine")

    def best(key):
        ranked = sorted(documents, key=key, reverse=True)[:40]
        return [(d[0], d[1], d[2]) for d in ranked]

    twenty = 20 * 1024 * 1024
    write(os.path.join(out, "json/objects.json"), json_array(best(lambda d: d[4]), twenty))
    write(os.path.join(out, "json/numbers.json"), json_array(best(lambda d: d[3]), twenty))
    write(os.path.join(out, "json/nested.json"), json_array(best(lambda d: d[5]), twenty))


if __name__ == "__main__":
    main()
