#!/usr/bin/env bash
# scripts/make-packages and the directory it puts a release in: one that holds
# files it did not make is refused before anything is built, and left as it was;
# a build that fails (here a cross compiler that is not installed, or a cpack that
# makes no package) leaves the release made there before whole, the files it did
# not make beside it too, and no half-made directory behind. (check_reproducible.sh
# makes a release into a directory with an earlier one and files of the operator's.)
#   check_output_directory.sh MAKE-PACKAGES
# Exits 77 (skipped) after the first case where make-packages says release tools
# are missing.
set -euo pipefail
make_packages=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Every name under a directory with its content's checksum: what must not change.
contents() { (cd "$1" && find . -printf '%p %y %m\n' -type f -exec sha256sum {} + | LC_ALL=C sort); }

mkdir "$scratch/out"
echo "the operator's notes" >"$scratch/out/notes.txt"
status=0
message=$(ORVANE_BUILD_ROOT=$scratch/build "$make_packages" "$scratch/out" 2>&1) || status=$?
[ "$status" -eq 2 ] || { echo "$message"; fail "exit status $status"; }
grep -q 'holds files that make-packages did not make' <<<"$message" || fail "unclear message: $message"
[ "$(ls -A "$scratch/out")" = notes.txt ] && [ "$(cat "$scratch/out/notes.txt")" = "the operator's notes" ] \
  || { ls -la "$scratch/out"; fail "the directory was changed"; }
[ ! -e "$scratch/build" ] || fail "it started building"

# An earlier release, as the mark of the run that made it lists it, with a
# signature and notes the operator added since.
release=$scratch/release
mkdir -p "$release/notes"
printf '%s\n' 0123456789012345678901234567890123456789 orvane-0.9.tar.gz SHA256SUMS >"$release/.made-by-make-packages"
echo "the earlier release" >"$release/orvane-0.9.tar.gz"
echo "its checksums" >"$release/SHA256SUMS"
echo "a signature" >"$release/SHA256SUMS.asc"
echo "the operator's notes" >"$release/notes/README"
before=$(contents "$release")
mkdir "$scratch/bin"
printf '#!/bin/sh\necho "aarch64-linux-gnu-g++: not installed" >&2\nexit 127\n' >"$scratch/bin/aarch64-linux-gnu-g++"
chmod +x "$scratch/bin/aarch64-linux-gnu-g++"
status=0
message=$(PATH=$scratch/bin:$PATH ORVANE_BUILD_ROOT=$scratch/build "$make_packages" "$release" 2>&1) || status=$?
# make-packages names the release tools it lacks and builds nothing: this case
# cannot be made here (the cross compiler it fakes is never one of them).
if missing=$(grep -m 1 '^make-packages: missing' <<<"$message"); then
  echo "SKIPPED: $missing"
  exit 77
fi
[ "$status" -ne 0 ] || { echo "$message"; fail "a build without its cross compiler succeeded"; }
grep -q 'static-arm64' <<<"$message" || { echo "$message"; fail "it did not fail where the cross compiler was needed"; }
[ "$(contents "$release")" = "$before" ] || { diff <(echo "$before") <(contents "$release"); fail "the earlier release was changed"; }
[ "$(ls -A "$scratch")" = "$(printf 'bin\nbuild\nout\nrelease')" ] || { ls -A "$scratch"; fail "a half-made directory was left beside it"; }

# A build whose cpack makes no archive (here one that makes nothing and says it
# did well) fails there too, and the release stays whole.
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cpack"
chmod +x "$scratch/bin/cpack"
status=0
message=$(PATH=$scratch/bin:$PATH ORVANE_BUILD_ROOT=$scratch/build "$make_packages" "$release" 2>&1) || status=$?
[ "$status" -eq 1 ] || { echo "$message"; fail "a build that packed nothing ended with status $status"; }
grep -q 'static-amd64: cpack made no' <<<"$message" || { echo "$message"; fail "it did not say which build packed nothing"; }
[ "$(contents "$release")" = "$before" ] || { diff <(echo "$before") <(contents "$release"); fail "the earlier release was changed"; }
[ "$(ls -A "$scratch")" = "$(printf 'bin\nbuild\nout\nrelease')" ] || { ls -A "$scratch"; fail "a half-made directory was left beside it"; }
echo ok
