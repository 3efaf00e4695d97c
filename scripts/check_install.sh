#!/usr/bin/env bash
# Installs the program from an existing build tree, as `cmake --install` and as a Debian package,
# and runs what was installed: the help documents must be found under the prefix, the package
# must name a runtime package for every library the program links, and `quillory -p` must print
# an installed example exactly as the build tree's program does. Nothing is rebuilt.
#
#   scripts/check_install.sh BUILD_DIR [E2E_PROGRAM]
#
# E2E_PROGRAM, the end-to-end test program, checks that the installed editor opens its help from
# where it was installed. Exits 77 (a skip for ctest) when cpack or dpkg-deb is missing.
set -euo pipefail

source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
e2e=${2:-}
for tool in cpack dpkg-deb dpkg readelf; do
  command -v "$tool" >/dev/null || { echo "check_install: no $tool, skipped"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillory-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

# The installed editor, started in a terminal, opens Help > Help from under its own prefix.
check_help_found() {
  local program=$1
  [ -n "$e2e" ] || return 0
  QY_E2E_BINARY=$program "$e2e" --gtest_filter='MenusE2E.HelpOpensTheHelpDocument*' \
    >"$scratch/e2e.log" 2>&1 && grep -q '^\[  PASSED  \] 1 test' "$scratch/e2e.log" ||
    { cat "$scratch/e2e.log" >&2; fail "$program did not find its help"; }
}

expected_print=$("$build/quillory" -p "$source/examples/business-letter.txt")
version=$("$build/quillory" --version)

# --- cmake --install with a prefix and DESTDIR ---------------------------------------------------
DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/quillory >/dev/null
root="$scratch/dest/opt/quillory"
for f in bin/quillory share/quillory/help.html share/quillory/whatsnew.html \
         share/man/man1/quillory.1 share/doc/quillory/examples/business-letter.txt; do
  [ -f "$root/$f" ] || fail "cmake --install left out $f"
done
check_help_found "$root/bin/quillory"

# --- the Debian package --------------------------------------------------------------------------
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >cpack.log 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)

# Every library the program links or loads on first use, except the sanitizer runtimes of a
# test build, comes from a package the Depends line names.
while read -r lib; do
  case "$lib" in libasan.so* | libubsan.so* | libtsan.so* | liblsan.so*) continue ;; esac
  path=$(ldd "$build/quillory" | awk -v l="$lib" '$1 == l { print $3 }')
  # awk reads to the end: leaving early would kill ldconfig with SIGPIPE and fail the pipeline.
  [ -n "$path" ] || path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found { print $NF; found = 1 }')
  [ -n "$path" ] || fail "cannot find $lib"
  pkg=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) ||
    fail "no package holds $path"
  pkg=${pkg%%:*}
  [[ ", $depends," == *", $pkg,"* || ", $depends," == *", $pkg ("* ]] ||
    fail "Depends ($depends) lacks $pkg, which holds $lib"
done < <(readelf -d "$build/quillory" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
         cat "$build/libraries-loaded-on-first-use.txt")
for pkg in fonts-dejavu-core; do
  [[ ", $depends," == *", $pkg,"* ]] || fail "Depends lacks $pkg"
done
for pkg in wamerican mythes-en-us; do
  [[ ", $recommends," == *", $pkg,"* ]] || fail "Recommends ($recommends) lacks $pkg"
done

dpkg -x "$deb" "$scratch/root"
installed="$scratch/root/usr/bin/quillory"
[ -x "$installed" ] || fail "the package holds no usr/bin/quillory"
for f in usr/share/quillory/help.html usr/share/quillory/whatsnew.html \
         usr/share/man/man1/quillory.1; do
  [ -f "$scratch/root/$f" ] || fail "the package holds no $f"
done
[ "$("$installed" --version)" = "$version" ] || fail "the packaged program is another version"
[ "$(dpkg-deb -f "$deb" Version)" = "${version#Quillory }" ] || fail "the package's version differs"

printed=$(cd "$scratch/root" &&
          "$installed" -p usr/share/doc/quillory/examples/business-letter.txt) ||
  fail "quillory -p failed from the package"
[ -n "$printed" ] && [ "$printed" = "$expected_print" ] ||
  fail "quillory -p from the package printed something else"
check_help_found "$installed"
echo "check_install: $(basename "$deb") installs and runs"
