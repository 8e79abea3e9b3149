#!/usr/bin/env bash
# Lays every fixture in tests/data/oracle/*.html out in headless Chromium and
# writes the boxes it reports beside it (<name>.expected: one line per div in
# document order, "x y width height" of its border box relative to its
# parent's). The layout tests compare the engine against these files, so the
# build and the tests never need Chromium; run this after adding or changing
# a fixture and commit both.
#
#   platform/flex/tests/oracle/generate.sh [fixture.html ...]
#   platform/flex/tests/oracle/generate.sh --random SEED COUNT [DIR [KIND]]
#
# --random first writes COUNT seeded random trees (random_trees.py; KIND is
# flex, the default, block or grid) as random_SEED_<i>.html (flex) or
# random_KIND_SEED_<i>.html into DIR (the fixtures by default), then lays
# out those. Four Chromiums run at once.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
data=$(readlink -f "$here/../data/oracle")

fixtures=("$@")
if [ "${1:-}" = "--random" ]; then
  [ $# -ge 3 ] || { echo "usage: generate.sh --random SEED COUNT [DIR [KIND]]" >&2; exit 2; }
  [[ "$2" =~ ^[0-9]+$ && "$3" =~ ^[0-9]+$ ]] || { echo "generate: SEED and COUNT are numbers" >&2; exit 2; }
  kind=${5:-flex}
  [[ "$kind" =~ ^(flex|block|grid)$ ]] || { echo "generate: KIND is flex, block or grid" >&2; exit 2; }
  out=$(readlink -f "${4:-$data}")
  mkdir -p "$out"
  python3 "$here/random_trees.py" "$2" "$3" "$out" "$kind"
  if [ "$kind" = flex ]; then
    fixtures=("$out"/random_"$2"_*.html)
  else
    fixtures=("$out"/random_"$kind"_"$2"_*.html)
  fi
fi
[ ${#fixtures[@]} -eq 0 ] && fixtures=("$data"/*.html)

if ! command -v chromium >/dev/null; then
  echo "generate: installing chromium (Debian package) for the layout oracle" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y chromium; else sudo apt-get install -y chromium; fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lay_out() {
  local fixture=$1 name page out
  name=$(basename "$fixture" .html)
  page="$work/$name.html"
  cat "$here/page_head.html" "$fixture" "$here/page_tail.html" >"$page"
  out=$(chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --no-first-run --user-data-dir="$work/profile-$name" \
    --window-size=800,600 --dump-dom "file://$page" 2>/dev/null |
    grep -o 'data-boxes="[^"]*"' | sed 's/^data-boxes="//; s/"$//' | tr ';' '\n')
  rm -rf "$work/profile-$name"
  if [ -z "$out" ]; then
    echo "generate: Chromium reported no boxes for $name" >&2
    return 1
  fi
  printf '%s\n' "$out" >"$(dirname "$fixture")/$name.expected"
  echo "$name: $(printf '%s\n' "$out" | wc -l) boxes"
}
export -f lay_out
export here work
printf '%s\0' "${fixtures[@]}" | xargs -0 -n1 -P4 bash -c 'lay_out "$0"'
