#!/usr/bin/env bash
# Prints the boxes Chromium gives the cases in cases.html, to cross-check the
# expected boxes of the layout tests (which are worked out by hand from the
# CSS rules). Chromium is not needed by the build or the tests.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
if ! command -v chromium >/dev/null; then
  echo "print_boxes: chromium is not installed (apt-get install chromium)" >&2
  exit 1
fi
chromium --headless --no-sandbox --disable-gpu --dump-dom "file://$here/cases.html" 2>/dev/null |
  grep -o 'data-out="[^"]*"' | sed 's/^data-out="//; s/"$//' | tr ';' '\n'
