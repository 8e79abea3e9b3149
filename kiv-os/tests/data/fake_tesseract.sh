#!/bin/sh
# Stands in for tesseract: a language list with a heading, osd and an empty
# line; recognition fails for images named bad.png and echoes the name and
# languages otherwise.
if [ "$1" = "--list-langs" ]; then
  printf 'List of available languages in "/usr/share/tessdata/" (4):\neng\nosd\ndeu\n\n'
  exit 0
fi
case "$1" in
  *bad.png) exit 1 ;;
esac
printf '  %s %s\n\n' "$(basename "$1")" "$4"
