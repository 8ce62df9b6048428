#!/bin/bash
# The install and the Debian package: `cmake --install` into a DESTDIR puts the three
# programs into bin/, the two man pages into share/man/man1/ and the README into
# share/doc/viradav/; the installed programs run; the man pages render without a single
# warning (groff -ww, man -l); `cpack -G DEB` makes a package that holds exactly these
# files under /usr and names its library dependencies. Usage: install.sh <builddir>
#
# Fails, never skips, when a tool is missing: CI installs groff, man-db and dpkg-dev.
set -u
BUILD=$(cd "${1:?usage: install.sh <builddir>}" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for tool in cmake cpack groff man dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done

expected="usr/bin/viradav
usr/bin/viradav-hw
usr/bin/viradav-keytest
usr/share/doc/viradav/README.md
usr/share/man/man1/viradav-hw.1
usr/share/man/man1/viradav.1"

# 1. The install into a DESTDIR: these files and no others.
ROOT=$WORK/root
DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 \
  || fail "cmake --install failed: $(cat "$WORK/install.log")"
files=$(cd "$ROOT" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$files"))"
for program in viradav viradav-hw viradav-keytest; do
  [ -x "$ROOT/usr/bin/$program" ] || fail "$program is not executable"
done
cmp -s "$ROOT/usr/share/doc/viradav/README.md" "$SOURCE/README.md" || fail "the README differs"

# 2. The installed programs run, away from the build folder.
version=$(cd "$WORK" && "$ROOT/usr/bin/viradav" --version </dev/null) || fail "viradav --version failed"
grep -qE '^viradav [0-9]+\.[0-9]+\.[0-9]+, ' <<<"$version" || fail "viradav --version: $version"
release=${version#viradav }
release=${release%%,*}
(cd "$WORK" && "$ROOT/usr/bin/viradav-hw" --version) | grep -qF "viradav-hw $release" \
  || fail "viradav-hw --version does not name $release"

# 3. The man pages: the release filled in, no warning from groff or man, the sections there.
for page in viradav viradav-hw; do
  file=$ROOT/usr/share/man/man1/$page.1
  grep -qF "@PROJECT_VERSION@" "$file" && fail "$page.1: the release is not filled in"
  grep -qF "\"viradav $release\"" "$file" || fail "$page.1 does not name release $release"
  warnings=$(groff -man -ww -z "$file" 2>&1) || fail "$page.1: groff failed: $warnings"
  [ -z "$warnings" ] || fail "$page.1: groff warns: $warnings"
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>"$WORK/man.err") \
    || fail "$page.1: man -l failed: $(cat "$WORK/man.err")"
  [ -s "$WORK/man.err" ] && fail "$page.1: man -l warns: $(cat "$WORK/man.err")"
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$page.1 has no $section section"
  done
  # No line is wider than the terminal it was rendered for.
  width=$(LC_ALL=C.UTF-8 wc -L <<<"$text")
  [ "$width" -le 80 ] || fail "$page.1 renders lines $width characters wide"
done

# 4. The Debian package, made away from the build folder: the same files under /usr,
#    the release as its version, the shared libraries it needs as dependencies.
PKG=$WORK/pkg
(cd "$BUILD" && cpack -G DEB -B "$PKG" >"$WORK/cpack.log" 2>&1) \
  || fail "cpack -G DEB failed: $(tail -20 "$WORK/cpack.log")"
deb=$(ls "$PKG"/viradav_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no .deb: $(ls "$PKG")"
contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
[ "$contents" = "$expected" ] || fail "the package holds other files:
$(diff <(echo "$expected") <(echo "$contents"))"
[ "$(dpkg-deb -f "$deb" Package)" = viradav ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$release" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libtinfo6; do
  grep -qF "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
echo "ok"
