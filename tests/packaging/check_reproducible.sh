#!/usr/bin/env bash
# Two runs of scripts/make-packages on one commit make the same files, byte for
# byte: the second run here builds in another directory, so no build path may
# leak into a package either. Only the .buildinfo files (the date each build ran)
# and what lists their checksums (the .changes, SHA256SUMS) may differ.
# The second run puts its release into a copy of the first one's directory, to
# which an operator has added a signature and notes, and whose mark lists one
# file more: the files the first run made are replaced, the one listed but no
# longer made is removed, and the operator's stay, each said to be kept.
#   check_reproducible.sh SOURCE-DIR PACKAGES-DIR
set -euo pipefail
source=$1 dir=$2
mark=.made-by-make-packages
made_of=$(head -n 1 "$dir/$mark" 2>/dev/null || true)
head=$(git -C "$source" rev-parse HEAD)
[ "$made_of" = "$head" ] || { echo "FAIL: $dir holds packages of ${made_of:-no known commit}, HEAD is $head:" \
                                    "run scripts/make-packages again"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

second=$scratch/dist
cp -a "$dir" "$second"
mapfile -t made < <(tail -n +2 "$dir/$mark")
((${#made[@]} > 0)) || fail "the mark in $dir lists no file"
# Emptied, so that only a file made again matches the first run's.
for name in "${made[@]}"; do : >"$second/$name"; done
echo "orvane-0.9.tar.gz" >>"$second/$mark"
echo "the earlier release" >"$second/orvane-0.9.tar.gz"
echo "a signature" >"$second/SHA256SUMS.asc"
mkdir "$second/notes"
echo "the operator's notes" >"$second/notes/README"

ORVANE_BUILD_ROOT=$scratch/build "$source/scripts/make-packages" "$second" >"$scratch/log" 2>&1 \
  || { tail -n 30 "$scratch/log"; fail "the second run failed"; }
status=0
for name in "${made[@]}"; do
  case $name in
    *.buildinfo | *.changes) cmp -s /dev/null "$second/$name" && { echo "FAIL: $name was not made again"; status=1; } ;;
    SHA256SUMS)
      grep -Ev '\.(buildinfo|changes)$' "$dir/$name" >"$scratch/first-sums"
      grep -Ev '\.(buildinfo|changes)$' "$second/$name" >"$scratch/second-sums"
      cmp -s "$scratch/first-sums" "$scratch/second-sums" || { echo "FAIL: SHA256SUMS differ"; status=1; } ;;
    *) cmp -s "$dir/$name" "$second/$name" || { echo "FAIL: $name differs between the two runs"; status=1; } ;;
  esac
done
[ "$(tail -n +2 "$second/$mark")" = "$(tail -n +2 "$dir/$mark")" ] \
  || { diff <(tail -n +2 "$dir/$mark") <(tail -n +2 "$second/$mark"); echo "FAIL: the two runs made other files"; status=1; }
(cd "$second" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: SHA256SUMS does not match the files"; status=1; }

[ ! -e "$second/orvane-0.9.tar.gz" ] || { echo "FAIL: a file the previous run made and this one did not stayed"; status=1; }
[ "$(cat "$second/SHA256SUMS.asc")" = "a signature" ] && [ "$(cat "$second/notes/README")" = "the operator's notes" ] \
  || { echo "FAIL: the operator's files were changed"; status=1; }
for name in SHA256SUMS.asc notes; do
  grep -qF "kept $second/$name, which make-packages did not make" "$scratch/log" \
    || { echo "FAIL: it did not say that it kept $name"; status=1; }
done
if compgen -G "$scratch/.dist.new.*" >/dev/null; then echo "FAIL: the directory it made the release in stayed"; status=1; fi
[ "$status" -eq 0 ] && echo "ok: ${#made[@]} files the same"
exit "$status"
