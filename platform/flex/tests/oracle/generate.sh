#!/usr/bin/env bash
# Lays every fixture in tests/data/oracle/*.html out in headless Chromium and
# writes the boxes it reports beside it (<name>.expected: one line per div in
# document order, "x y width height" of its border box relative to its
# parent's). The layout tests compare the engine against these files, so the
# build and the tests never need Chromium; run this after adding or changing
# a fixture and commit both.
#
#   platform/flex/tests/oracle/generate.sh [fixture.html ...]
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
data=$(readlink -f "$here/../data/oracle")

if ! command -v chromium >/dev/null; then
  echo "generate: installing chromium (Debian package) for the layout oracle" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y chromium; else sudo apt-get install -y chromium; fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fixtures=("$@")
[ ${#fixtures[@]} -eq 0 ] && fixtures=("$data"/*.html)

for fixture in "${fixtures[@]}"; do
  name=$(basename "$fixture" .html)
  page="$work/$name.html"
  {
    cat "$here/page_head.html"
    cat "$fixture"
    cat "$here/page_tail.html"
  } >"$page"
  out=$(chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --no-first-run --user-data-dir="$work/profile" \
    --window-size=800,600 --dump-dom "file://$page" 2>/dev/null |
    grep -o 'data-boxes="[^"]*"' | sed 's/^data-boxes="//; s/"$//' | tr ';' '\n')
  if [ -z "$out" ]; then
    echo "generate: Chromium reported no boxes for $name" >&2
    exit 1
  fi
  printf '%s\n' "$out" >"$data/$name.expected"
  echo "$name: $(printf '%s\n' "$out" | wc -l) boxes"
done
