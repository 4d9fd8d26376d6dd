#!/usr/bin/env bash
# Joins the JavaScript files installed on this machine (under /usr/share and
# /usr/lib, or the folders given after the output) into one large text for
# the front-end benchmark. Each file follows a line "//@@ <path>"; the
# benchmark parses the pieces apart and keeps those that are clean scripts,
# so modules and files of other dialects drop out there.
#
#   bench/make_installed_js_corpus.sh [output [folder ...]]
#
# The default output is build/default/bench/js_corpus_large.js, beside the
# benchmark programs; the text is kept out of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/default/bench/js_corpus_large.js}
shift || true
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(/usr/share /usr/lib)
mkdir -p "$(dirname "$out")"
tmp="$out.tmp"
: >"$tmp"
count=0
while IFS= read -r -d '' f; do
  # Minified bundles are real scripts too; only files of 2 MB or more and
  # files with NUL bytes are left out.
  size=$(stat -c %s "$f")
  [ "$size" -gt 0 ] && [ "$size" -lt 2000000 ] || continue
  if LC_ALL=C grep -q -P '\x00' "$f"; then continue; fi
  printf '\n//@@ %s\n' "$f" >>"$tmp"
  cat "$f" >>"$tmp"
  count=$((count + 1))
done < <(find "${dirs[@]}" -type f -name '*.js' -print0 2>/dev/null | sort -z)
mv "$tmp" "$out"
echo "$out: $count files, $(stat -c %s "$out") bytes"
