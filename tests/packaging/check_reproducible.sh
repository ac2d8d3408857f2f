#!/usr/bin/env bash
# Two runs of scripts/make-packages on one commit make the same files, byte for
# byte: the second run here builds in another directory, so no build path may
# leak into a package either.
#   check_reproducible.sh SOURCE-DIR PACKAGES-DIR
set -euo pipefail
source=$1 dir=$2
made_of=$(cat "$dir/.made-by-make-packages" 2>/dev/null || true)
head=$(git -C "$source" rev-parse HEAD)
[ "$made_of" = "$head" ] || { echo "FAIL: $dir holds packages of ${made_of:-no known commit}, HEAD is $head:" \
                                    "run scripts/make-packages again"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ORVANE_BUILD_ROOT=$scratch/build "$source/scripts/make-packages" "$scratch/dist" >"$scratch/log" 2>&1 \
  || { tail -n 30 "$scratch/log"; echo "FAIL: the second run failed"; exit 1; }
status=0
for file in "$dir"/* "$scratch/dist"/*; do
  name=$(basename "$file")
  if ! cmp -s "$dir/$name" "$scratch/dist/$name"; then
    echo "FAIL: $name differs between the two runs (or is made by one only)"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "ok: $(ls "$dir" | wc -l) files the same"
exit "$status"
