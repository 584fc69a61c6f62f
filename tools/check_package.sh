#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package as a packager would and checks it:
#   - a release build for /usr with Debian's build flags (hardening), into
#     build-package/, and cpack -G DEB;
#   - lintian, which must say no error and no warning (what it says on purpose
#     is overridden in packaging/lintian/ with a reason each), and the
#     metainfo and desktop entry as AppStream reads the package's tree;
#   - an install into a throw-away root with dpkg, the programs and the
#     development files used from there, and the removal, which must leave
#     nothing behind;
#   - when apt's package lists are there, that apt can install the package on
#     a Debian 12 where nothing is installed yet (simulated).
# tools/check_package.sh [--keep]   (--keep: leave the root in build-package/root)
# TAMBORILLO_PACKAGE_MAINTAINER="Name <address>" sets the package's maintainer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
source tools/sound_server.sh
tamborillo_install_packages

build=build-package
step() { printf '\n== %s\n' "$*"; }

step "release build for /usr with Debian's flags"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The package's binaries are stripped: no debug information to build.
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
eval "$(dpkg-buildflags --export=sh)"
maintainer=()
[ -n "${TAMBORILLO_PACKAGE_MAINTAINER:-}" ] && maintainer=(-DTAMBORILLO_PACKAGE_MAINTAINER="$TAMBORILLO_PACKAGE_MAINTAINER")
CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DTAMBORILLO_TESTS=OFF -DTAMBORILLO_BENCH=OFF "${maintainer[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

step "cpack -G DEB"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tamborillo_*.deb)
dpkg-deb --info "$deb"

step "lintian"
# Everything it says, the overridden tags with their reasons too; an error or
# a warning fails. (Its --fail-on would count the overridden ones as well.)
lintian --pedantic --display-info --show-overrides "$deb" >"$build/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$build/lintian.txt" || true
if grep -q '^[EW]: ' "$build/lintian.txt"; then
  echo "lintian reports an error or a warning" >&2
  exit 1
fi

work=$(mktemp -d)
tamborillo_sound_log="$work/pulseaudio.log"
trap 'tamborillo_sound_server_stop; rm -rf "$work"' EXIT
step "AppStream and the desktop entry, in the package's tree"
dpkg-deb --extract "$deb" "$work/tree"
appstreamcli validate-tree --no-net "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/tamborillo.desktop"

step "install into a throw-away root"
# dpkg's database there starts as this machine's, so the package's
# dependencies are checked against Debian 12's own packages (installed here to
# build); none of their files are copied, and no maintainer script runs, as
# the package has none.
root=$PWD/$build/root
rm -rf "$root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
touch "$root/var/lib/dpkg/available"
# Their file lists, empty: dpkg would otherwise warn of each one.
(cd /var/lib/dpkg/info && find . -maxdepth 1 -name '*.list' -printf '%f\0') |
  (cd "$root/var/lib/dpkg/info" && xargs -0 touch)
dpkg_root() { dpkg --root="$root" --force-not-root --log=/dev/null "$@"; }
dpkg_root --install "$deb"
[ "$(dpkg_root --status tamborillo | grep '^Status:')" = "Status: install ok installed" ]
libdir=$(find "$root/usr/lib" -name libQuorvantixPlayer.so.1 -printf '%h\n')
"$root/usr/bin/tamborillo-cli" --version
"$root/usr/bin/tamborillo" --version
"$root/usr/libexec/tamborillo/Tamborillo.dat" --version
man -l "$root/usr/share/man/man1/tamborillo-cli.1.gz" | grep -q 'tamborillo-cli render'
# A host built from the root's development files, by pkg-config and by CMake:
# it runs, and the library reports the project that is not there (with a
# sound server to reach, or it would report that there is no sound output).
tamborillo_sound_server_start
PKG_CONFIG_PATH="$libdir/pkgconfig" cc -std=c99 -Wall -Werror examples/host.c \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs tamborillo-player) -o "$work/host"
cmake -S examples -B "$work/hosts" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/hosts" >/dev/null
for host in "$work/host" "$work/hosts/player-host"; do
  set +e
  LD_LIBRARY_PATH="$libdir" "$host" "$work/missing.Tamborillo" </dev/null 2>"$work/report.txt"
  status=$?
  set -e
  if [ "$status" -ne 1 ] || ! grep -q 'missing.Tamborillo' "$work/report.txt"; then
    echo "the host built from the package did not report the missing project (status $status):" >&2
    cat "$work/report.txt" >&2
    exit 1
  fi
done
echo "the programs and a host built from the root's files run"

step "removal"
dpkg_root --purge tamborillo
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$root/var/lib/dpkg*")
if [ -n "$left" ]; then
  echo "left in the root after the removal:" >&2
  echo "$left" >&2
  exit 1
fi
echo "nothing left"
[ "${1:-}" = "--keep" ] || rm -rf "$root"

step "apt on a Debian 12 with nothing installed (simulated)"
if compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  touch "$work/empty-status"
  apt-get --simulate -o Dir::State::status="$work/empty-status" -o Debug::NoLocking=1 install "./$deb" \
    >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt" >&2; exit 1; }
  grep -c '^Inst' "$work/apt.txt" | sed 's/$/ packages would be installed, tamborillo among them/'
  grep -q '^Inst tamborillo ' "$work/apt.txt"
else
  echo "skipped: apt has no package lists here (apt-get update makes them)"
fi

printf '\nThe package %s passed every check.\n' "$deb"
