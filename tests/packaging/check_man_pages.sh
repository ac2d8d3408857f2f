#!/usr/bin/env bash
# The manual pages as configured: every section a user looks for, the real
# installed path instead of a placeholder, not one warning from man --warnings, and
# tables shown whole.
#   check_man_pages.sh PROGRAM-PATH PAGE...
set -euo pipefail
path=$1; shift
status=0
for page in "$@"; do
  name=$(basename "$page")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$page" || { echo "$name: no $section section"; status=1; }
  done
  for variable in COLORTERM TERM LC_ALL LC_CTYPE LANG ORVANE_CHARSET; do
    grep -q "$variable" "$page" || { echo "$name: ENVIRONMENT does not name $variable"; status=1; }
  done
  grep -q -- "$path/" "$page" || { echo "$name: does not name $path"; status=1; }
  if grep -n '@[A-Z_]*@\|LIBEXECDIR' "$page"; then echo "$name: a placeholder was left"; status=1; fi
  grep -qF "\$'TALVORN\\exff'" "$page" || { echo "$name: no example of typing the news file's name"; status=1; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || echo "man failed: $?")
  if [ -n "$warnings" ]; then printf '%s: man --warnings:\n%s\n' "$name" "$warnings"; status=1; fi
  # Each table as man shows it at 80 and 100 columns: its rows one below the other,
  # no blank row among them.
  mapfile -t firsts < <(awk '/^\.TS/{t=1; print ".TS"; next} /^\.TE/{t=0} t && /\t/{split($0, c, "\t"); print c[1]}' "$page")
  for width in 80 100; do
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=$width man -E UTF-8 -l "$page" 2>/dev/null)
    previous=
    for first in "${firsts[@]}"; do
      [ "$first" = .TS ] && { previous=; continue; }
      row=$(awk -v first="$first" '{ sub(/^ +/, "") } index($0, first "  ") == 1 { print NR; exit }' <<<"$shown")
      if [ -z "$row" ]; then echo "$name: no table row $first at $width columns"; status=1; continue; fi
      if [ -n "$previous" ] && [ -z "$(sed -n "$((row - 1))p" <<<"$shown" | tr -d ' ')" ]; then
        echo "$name: a blank row before $first at $width columns"; status=1
      fi
      previous=$row
    done
  done
done
exit "$status"
