#!/usr/bin/env bash
# The manual pages as configured: every section a user looks for, the real
# installed path instead of a placeholder, and not one warning from man --warnings.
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
done
exit "$status"
