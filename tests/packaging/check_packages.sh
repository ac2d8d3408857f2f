#!/usr/bin/env bash
# Checks the packages scripts/make-packages made, and runs the programs they hold
# through the end-to-end table (packaged_programs_tests): the ARM ones under
# qemu-user, the amd64 package installed with dpkg.
#   check_packages.sh PACKAGES-DIR TABLE VERSION WHAT [ARCH]
# WHAT: tarball ARCH | deb ARCH | installed-deb | zip | source.
# Exits 77 (the test is skipped) where this machine cannot do it, saying why.
set -euo pipefail
dir=$1 table=$2 version=$3 what=$4 arch=${5:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

# The emulator for an architecture, and the cross C library a dynamically linked
# program of it loads.
runner_for() {
  case $1 in
    amd64) echo "" ;;
    arm64) echo "$(command -v qemu-aarch64) -L /usr/aarch64-linux-gnu" ;;
    armhf) echo "$(command -v qemu-arm) -L /usr/arm-linux-gnueabihf" ;;
  esac
}

run_table() {  # PROGRAM-DIR RUNNER
  ORVANE_PROGRAM_DIR=$1 ORVANE_PROGRAM_RUNNER=$2 "$table" --gtest_color=no --gtest_brief=1 \
    || fail "the end-to-end table failed for the programs in $1${2:+ (run by $2)}"
}

# The tags lintian may still report, each explained in the README's packaging notes.
lintian_allowed='spare-manual-page|binary-has-unneeded-section|hardening-no-fortify-functions'

case $what in
  tarball)
    tarball=$dir/orvane-$version-linux-$arch.tar.gz
    [ -f "$tarball" ] || fail "no $tarball"
    tar -xzf "$tarball" -C "$scratch"
    top=$scratch/orvane-$version-linux-$arch
    for f in libexec/orvane/install libexec/orvane/pervolt share/doc/orvane/LICENSE \
             share/man/man1/orvane-install.1.gz share/man/man1/orvane-pervolt.1.gz; do
      [ -e "$top/$f" ] || fail "$tarball lacks $f"
    done
    for program in install pervolt; do
      # Fully static: no program interpreter, no shared library.
      if readelf -l "$top/libexec/orvane/$program" | grep -q INTERP \
         || readelf -d "$top/libexec/orvane/$program" 2>/dev/null | grep -q NEEDED; then
        fail "$program in $tarball is not fully static"
      fi
    done
    # Static programs need no C library beside them: the bare emulator runs them.
    runner=$(runner_for "$arch"); runner=${runner%% -L *}
    run_table "$top/libexec/orvane" "$runner"
    ;;

  deb)
    deb=$dir/orvane_${version}_$arch.deb
    [ -f "$deb" ] || fail "no $deb"
    [ "$(dpkg-deb -f "$deb" Package)" = orvane ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture $(dpkg-deb -f "$deb" Architecture)"
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends =~ ^libc6\ \(\>=\ 2\.[0-9]+\)$ ]] || fail "Depends: $depends"
    dpkg-deb -x "$deb" "$scratch/root"
    for f in usr/libexec/orvane/install usr/libexec/orvane/pervolt usr/share/doc/orvane/copyright \
             usr/share/doc/orvane/changelog.gz usr/share/man/man1/orvane-install.1.gz \
             usr/share/man/man1/orvane-pervolt.1.gz; do
      [ -e "$scratch/root/$f" ] || fail "$deb lacks /$f"
    done
    grep -q 'Permission is hereby granted, free of charge' "$scratch/root/usr/share/doc/orvane/copyright" \
      || fail "the copyright file lacks the licence"
    zcat "$scratch/root/usr/share/man/man1/orvane-install.1.gz" | grep -q '/usr/libexec/orvane/install' \
      || fail "the manual page does not name /usr/libexec/orvane/install"
    if [ "$arch" = amd64 ]; then
      # The computed Depends is what dpkg-shlibdeps finds for the machine's own programs.
      mkdir -p "$scratch/shlibdeps/debian"
      printf 'Source: orvane\n\nPackage: orvane\nArchitecture: any\n' >"$scratch/shlibdeps/debian/control"
      found=$(cd "$scratch/shlibdeps" && dpkg-shlibdeps -O "$scratch/root/usr/libexec/orvane/install" \
                "$scratch/root/usr/libexec/orvane/pervolt" 2>/dev/null)
      [ "$found" = "shlibs:Depends=$depends" ] || fail "Depends $depends, dpkg-shlibdeps finds ${found#*=}"
    fi
    if command -v lintian >/dev/null; then
      tags=$(lintian --no-cfg --info --display-info "$deb" 2>/dev/null | grep -E '^[EWIXP]: ' || true)
      unexplained=$(printf '%s\n' "$tags" | grep -Ev ": ($lintian_allowed)( |$)" | grep -v '^$' || true)
      [ -z "$unexplained" ] || fail "lintian tags not explained in the README:"$'\n'"$unexplained"
    else
      fail "lintian is not installed"
    fi
    # The packaged programs run with the architecture's own C library.
    run_table "$scratch/root/usr/libexec/orvane" "$(runner_for "$arch")"
    ;;

  installed-deb)
    deb=$dir/orvane_${version}_amd64.deb
    [ -f "$deb" ] || fail "no $deb"
    [ "$(id -u)" -eq 0 ] || skip "installing a package with dpkg -i needs root"
    if dpkg-query -W -f='${Status}' orvane 2>/dev/null | grep -q 'install ok installed'; then
      fail "orvane is already installed on this machine; not replacing it (dpkg --purge orvane first)"
    fi
    trap 'dpkg --purge orvane >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
    dpkg -i "$deb" >/dev/null
    [ -x /usr/libexec/orvane/install ] && [ -x /usr/libexec/orvane/pervolt ] || fail "programs not installed"
    dpkg -L orvane | grep -qx /usr/share/man/man1/orvane-pervolt.1.gz || fail "the package lists no manual page"
    if grep -qs '^path-exclude=\{0,1\} */usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
      echo "note: this machine's dpkg leaves out manual pages (path-exclude); man not asked"
    else
      [ "$(man -w orvane-pervolt)" = /usr/share/man/man1/orvane-pervolt.1.gz ] || fail "man does not find orvane-pervolt"
    fi
    run_table /usr/libexec/orvane ""
    dpkg --purge orvane >/dev/null
    [ ! -e /usr/libexec/orvane ] || fail "dpkg --purge left /usr/libexec/orvane behind"
    ;;

  zip)
    zip=$dir/orvane-$version-windows-x86_64.zip
    [ -f "$zip" ] || fail "no $zip"
    listing=$(unzip -Z1 "$zip")
    for f in install.exe pervolt.exe LICENSE CHANGELOG.md; do
      grep -qx "orvane-$version-windows-x86_64/$f" <<<"$listing" || fail "$zip lacks $f"
    done
    ;;

  source)
    tarball=$dir/orvane-$version-source.tar.gz
    [ -f "$tarball" ] || fail "no $tarball"
    listing=$(tar -tzf "$tarball")
    for f in CMakeLists.txt LICENSE CHANGELOG.md README.md scripts/make-packages man/orvane-install.1.in; do
      grep -qx "orvane-$version-source/$f" <<<"$listing" || fail "$tarball lacks $f"
    done
    if grep -E "^orvane-$version-source/(build[^/]*|\.git)(/|$)" <<<"$listing" | head -n 3 | grep .; then
      fail "$tarball holds build trees or git data"
    fi
    ;;

  *) fail "unknown check $what" ;;
esac
echo "ok: $what $arch"
