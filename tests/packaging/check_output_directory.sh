#!/usr/bin/env bash
# scripts/make-packages refuses an output directory that holds files it did not
# make, before it builds anything, and leaves those files as they were.
#   check_output_directory.sh MAKE-PACKAGES
set -euo pipefail
make_packages=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/out"
echo "the operator's notes" >"$scratch/out/notes.txt"
status=0
message=$(ORVANE_BUILD_ROOT=$scratch/build "$make_packages" "$scratch/out" 2>&1) || status=$?
[ "$status" -eq 2 ] || { echo "FAIL: exit status $status"; echo "$message"; exit 1; }
grep -q 'holds files that make-packages did not make' <<<"$message" || { echo "FAIL: unclear message: $message"; exit 1; }
[ "$(ls -A "$scratch/out")" = notes.txt ] && [ "$(cat "$scratch/out/notes.txt")" = "the operator's notes" ] \
  || { echo "FAIL: the directory was changed"; ls -la "$scratch/out"; exit 1; }
[ ! -e "$scratch/build" ] || { echo "FAIL: it started building"; exit 1; }
echo ok
