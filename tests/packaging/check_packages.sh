#!/usr/bin/env bash
# Checks the packages scripts/make-packages made, and runs the programs they hold
# through the end-to-end table (packaged_programs_tests): the ARM ones under
# qemu-user (armel as on an ARMv6 Raspberry Pi), the amd64 package installed with
# dpkg.
#   check_packages.sh PACKAGES-DIR TABLE VERSION WHAT [ARCH]
# WHAT: tarball ARCH | deb ARCH | installed-deb | zip ARCH (x86_64 or x86) | source.
# Exits 77 (the test is skipped) where this machine cannot do it, saying why.
set -euo pipefail
dir=$1 table=$2 version=$3 what=$4 arch=${5:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

# The emulator for an architecture's programs ("" for the machine's own), and where
# the cross C and C++ libraries are that a dynamically linked one of them loads.
emulator_for() {
  case $1 in
    amd64) echo "" ;;
    arm64) echo "$(command -v qemu-aarch64)" ;;
    armhf) echo "$(command -v qemu-arm)" ;;                 # ARMv7, its baseline
    armel) echo "$(command -v qemu-arm) -cpu arm1176" ;;     # ARMv6: Raspberry Pi 1, Zero
  esac
}
libraries_for() {
  case $1 in
    amd64) echo "" ;;
    arm64) echo "-L /usr/aarch64-linux-gnu" ;;
    armhf) echo "-L /usr/arm-linux-gnueabihf" ;;
    armel) echo "-L /usr/arm-linux-gnueabi" ;;
  esac
}

run_table() {  # PROGRAM-DIR RUNNER
  ORVANE_PROGRAM_DIR=$1 ORVANE_PROGRAM_RUNNER=$2 "$table" --gtest_color=no --gtest_brief=1 \
    || fail "the end-to-end table failed for the programs in $1${2:+ (run by $2)}"
}

# The commands on the PATH are relative links to the programs (ROOT BIN-DIR).
check_commands() {
  local program link
  for program in install pervolt; do
    link=$1/$2/orvane-$program
    [ -L "$link" ] || fail "no link $2/orvane-$program"
    [ "$(readlink "$link")" = "../libexec/orvane/$program" ] || fail "$2/orvane-$program -> $(readlink "$link")"
    [ -x "$link" ] || fail "$2/orvane-$program leads to no program"
  done
}

# Nothing lintian reports but what the package's own overrides explain (each with
# its reason, in debian/); experimental checks included, which know 32-bit programs
# built without 64-bit file offsets and times.
check_lintian() {
  command -v lintian >/dev/null || fail "lintian is not installed"
  local tags
  tags=$(lintian --no-cfg --display-info --pedantic --display-experimental "$@" 2>&1 | grep -E '^[EWIXP]: ' || true)
  [ -z "$tags" ] || fail "lintian:"$'\n'"$tags"
}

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
    check_commands "$top" bin
    for program in install pervolt; do
      file=$top/libexec/orvane/$program
      # Fully static: no program interpreter, no shared library.
      if readelf -l "$file" | grep -q INTERP || readelf -d "$file" 2>/dev/null | grep -q NEEDED; then
        fail "$program in $tarball is not fully static"
      fi
      readelf -lW "$file" | grep -q GNU_RELRO || fail "$program in $tarball has no RELRO segment"
      # A static PIE where the C library has one (not 32-bit ARM's).
      case $arch in
        amd64|arm64) readelf -h "$file" | grep -q 'Type: *DYN' || fail "$program in $tarball is no static PIE" ;;
      esac
    done
    # Static programs need no library beside them: the bare emulator runs them.
    run_table "$top/libexec/orvane" "$(emulator_for "$arch")"
    ;;

  deb)
    mapfile -t debs < <(find "$dir" -maxdepth 1 -name "orvane_$version-*_$arch.deb")
    ((${#debs[@]} == 1)) || fail "not one orvane_$version-*_$arch.deb in $dir: ${debs[*]}"
    deb=${debs[0]}
    [ "$(dpkg-deb -f "$deb" Package)" = orvane ] || fail "package name"
    [[ $(dpkg-deb -f "$deb" Version) == "$version"-* ]] || fail "version $(dpkg-deb -f "$deb" Version)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture $(dpkg-deb -f "$deb" Architecture)"
    # The C++ runtime is the distribution's shared one, and a dependency.
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libstdc++6; do
      [[ ", $depends" == *", $library (>= "[0-9]* ]] || fail "Depends lacks $library: $depends"
    done
    dpkg-deb -x "$deb" "$scratch/root"
    for f in usr/libexec/orvane/install usr/libexec/orvane/pervolt usr/share/doc/orvane/copyright \
             usr/share/doc/orvane/changelog.Debian.gz usr/share/doc/orvane/changelog.gz \
             usr/share/man/man1/orvane-install.1.gz usr/share/man/man1/orvane-pervolt.1.gz; do
      [ -e "$scratch/root/$f" ] || fail "$deb lacks /$f"
    done
    check_commands "$scratch/root" usr/bin
    readelf -d "$scratch/root/usr/libexec/orvane/install" | grep -q 'NEEDED.*libstdc++' \
      || fail "the C++ runtime is linked into install"
    grep -q 'Permission is hereby granted, free of charge' "$scratch/root/usr/share/doc/orvane/copyright" \
      || fail "the copyright file lacks the licence"
    zcat "$scratch/root/usr/share/man/man1/orvane-install.1.gz" | grep -q '/usr/libexec/orvane/install' \
      || fail "the manual page does not name /usr/libexec/orvane/install"
    check_lintian "$deb"
    # The packaged programs run with the architecture's own libraries.
    run_table "$scratch/root/usr/libexec/orvane" "$(emulator_for "$arch") $(libraries_for "$arch")"
    ;;

  installed-deb)
    mapfile -t debs < <(find "$dir" -maxdepth 1 -name "orvane_$version-*_amd64.deb")
    ((${#debs[@]} == 1)) || fail "not one orvane_$version-*_amd64.deb in $dir"
    [ "$(id -u)" -eq 0 ] || skip "installing a package with dpkg -i needs root"
    if dpkg-query -W -f='${Status}' orvane 2>/dev/null | grep -q 'install ok installed'; then
      fail "orvane is already installed on this machine; not replacing it (dpkg --purge orvane first)"
    fi
    trap 'dpkg --purge orvane >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
    dpkg -i "${debs[0]}" >/dev/null
    [ -x /usr/libexec/orvane/install ] && [ -x /usr/libexec/orvane/pervolt ] || fail "programs not installed"
    # The commands are found on the PATH, and say so in their usage.
    for program in install pervolt; do
      [ "$(PATH=/usr/bin:/bin command -v "orvane-$program")" = "/usr/bin/orvane-$program" ] \
        || fail "orvane-$program is not on the PATH"
      usage=$("/usr/bin/orvane-$program" --help | head -n 1)
      [[ $usage == "Usage: orvane-$program"* ]] || fail "orvane-$program --help: $usage"
    done
    dpkg -L orvane | grep -qx /usr/share/man/man1/orvane-pervolt.1.gz || fail "the package lists no manual page"
    if grep -qs '^path-exclude=\{0,1\} */usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
      echo "note: this machine's dpkg leaves out manual pages (path-exclude); man not asked"
    else
      [ "$(man -w orvane-pervolt)" = /usr/share/man/man1/orvane-pervolt.1.gz ] || fail "man does not find orvane-pervolt"
    fi
    run_table /usr/libexec/orvane ""
    dpkg --purge orvane >/dev/null
    for path in /usr/libexec/orvane /usr/bin/orvane-install /usr/bin/orvane-pervolt /usr/share/doc/orvane; do
      [ ! -e "$path" ] && [ ! -L "$path" ] || fail "dpkg --purge left $path behind"
    done
    ;;

  zip)
    # 64-bit, or 32-bit (where the high-entropy address space does not apply).
    case $arch in
      x86_64) objdump=x86_64-w64-mingw32-objdump pe_flags="DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT" ;;
      x86) objdump=i686-w64-mingw32-objdump pe_flags="DYNAMIC_BASE NX_COMPAT" ;;
      *) fail "unknown Windows architecture '$arch'" ;;
    esac
    base=orvane-$version-windows-$arch
    zip=$dir/$base.zip
    [ -f "$zip" ] || fail "no $zip"
    listing=$(unzip -Z1 "$zip")
    for f in install.exe pervolt.exe LICENSE CHANGELOG.md; do
      grep -qx "$base/$f" <<<"$listing" || fail "$zip lacks $f"
    done
    # Hardened as the static programs are: the stack protector's and the fortified
    # calls' checks linked in, address-randomised, data not executable.
    unzip -q "$zip" -d "$scratch"
    for program in install pervolt; do
      file=$scratch/$base/$program.exe
      texts=$(strings -a "$file")
      grep -q 'stack smashing detected' <<<"$texts" || fail "$program.exe has no stack protector"
      grep -q 'buffer overflow detected' <<<"$texts" || fail "$program.exe has no fortified calls"
      flags=$("$objdump" -p "$file" | sed -n '/^DllCharacteristics/,/^[^[:space:]]/p')
      for flag in $pe_flags; do
        grep -qw "$flag" <<<"$flags" || fail "$program.exe lacks $flag"
      done
    done
    ;;

  source)
    tarball=$dir/orvane-$version.tar.gz
    [ -f "$tarball" ] || fail "no $tarball"
    listing=$(tar -tzf "$tarball")
    for f in CMakeLists.txt LICENSE CHANGELOG.md README.md scripts/make-packages man/orvane-install.1.in; do
      grep -qx "orvane-$version/$f" <<<"$listing" || fail "$tarball lacks $f"
    done
    if grep -Ev "^orvane-$version/" <<<"$listing" | head -n 3 | grep .; then
      fail "$tarball has files outside orvane-$version/"
    fi
    if grep -E "^orvane-$version/(build[^/]*|\.git|debian)(/|$)" <<<"$listing" | head -n 3 | grep .; then
      fail "$tarball holds build trees, git data or the Debian packaging"
    fi
    # The Debian source package: its orig tarball is this one, it unpacks, and its
    # changelog names this version.
    cmp -s "$tarball" "$dir/orvane_$version.orig.tar.gz" || fail "the orig tarball is not the source tarball"
    mapfile -t dscs < <(find "$dir" -maxdepth 1 -name "orvane_$version-*.dsc")
    ((${#dscs[@]} == 1)) || fail "not one orvane_$version-*.dsc in $dir"
    (cd "$scratch" && dpkg-source --no-check -x "${dscs[0]}" unpacked >/dev/null) || fail "dpkg-source -x failed"
    changelog_version=$(dpkg-parsechangelog -l "$scratch/unpacked/debian/changelog" -S Version)
    [[ $changelog_version == "$version"-* ]] || fail "debian/changelog is for $changelog_version"
    check_lintian "${dscs[0]}"
    ;;

  *) fail "unknown check $what" ;;
esac
echo "ok: $what $arch"
