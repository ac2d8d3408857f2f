#!/usr/bin/env bash
# A programs-only build needs no test library: with GoogleTest out of sight, the
# tests and benchmarks are left out and the programs build; asking for the tests
# then stops at configure time and says what to install.
#   check_programs_only_build.sh SOURCE-DIR WORK-DIR CXX-COMPILER
set -euo pipefail
source=$1 work=$2 cxx=$3
rm -rf "$work"
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_CXX_COMPILER="$cxx")

log=$(cmake -S "$source" -B "$work/default" -G Ninja "${hidden[@]}" 2>&1) || { echo "$log"; exit 1; }
grep -q 'Tests and benchmarks not built' <<<"$log" || { echo "no word that the tests are left out:"; echo "$log"; exit 1; }
cmake --build "$work/default" -j "$(nproc)" >/dev/null
for program in installer pervolt; do
  [ -x "$work/default/bin/$program" ] || { echo "bin/$program not built"; exit 1; }
done
if [ -e "$work/default/tests" ]; then echo "tests configured without GoogleTest"; exit 1; fi

if log=$(cmake -S "$source" -B "$work/asked" -G Ninja "${hidden[@]}" -DBUILD_TESTING=ON 2>&1); then
  echo "configured with BUILD_TESTING=ON and no GoogleTest"; exit 1
fi
grep -q 'BUILD_TESTING=ON needs GoogleTest and libvterm' <<<"$log" || { echo "unclear message:"; echo "$log"; exit 1; }
grep -q 'apt-get install libgtest-dev libgmock-dev libvterm-dev pkg-config' <<<"$log" \
  || { echo "the message does not say what to install:"; echo "$log"; exit 1; }
rm -rf "$work"
echo ok
