#!/usr/bin/env bash
# Builds the Debian package build/package/tabulift_VERSION_ARCH.deb and checks it.
#   scripts/package.sh                 installs what is missing, builds in build/ only
#                                      what the package holds (reusing what is built), packs, checks
#   scripts/package.sh --built BUILD   packs and checks a build folder whose programs are built
#                                      (the ctest test Package.Deb)
# The checks: lintian without errors, desktop-file-validate, appstreamcli
# validate, and the package unpacked into a temporary root: every file in
# place, binaries stripped, icons of the size their folder says, the
# dependencies worked out, and the unpacked programs run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "${1:-}" = --built ]; then
  build=$(cd "${2:?usage: scripts/package.sh --built BUILD_DIR}" && pwd)
else
  "$here/scripts/setup.sh" --packages-only
  build="$here/build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  fi
  cmake --build "$build" -j"$(nproc)" --target tabulift tabulift-cli tabulift_data
fi

fail() {
  echo "package check: $*" >&2
  exit 1
}

# Pack. cpack installs into a staging root of its own, strips the binaries
# and runs dpkg-shlibdeps.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
rm -f "$build"/package/tabulift_*.deb
log=$(mktemp)
root=$(mktemp -d)
trap 'rm -rf "$log" "$root"' EXIT
if ! (cd "$build" && cpack -G DEB) >"$log" 2>&1; then
  cat "$log" >&2
  fail "cpack failed"
fi
debs=("$build"/package/tabulift_*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "expected one tabulift_*.deb in $build/package, found: ${debs[*]}"
deb=${debs[0]}

# Lintian's errors fail; its warnings are shown.
lintian_status=0
lintian --fail-on error --display-level ">=warning" "$deb" || lintian_status=$?
[ "$lintian_status" = 0 ] || fail "lintian found errors (above)"

# The control fields.
[ "$(dpkg-deb -f "$deb" Package)" = tabulift ] || fail "package name is not tabulift"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), project $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libmariadb3 libqt6widgets6 libgsf-1-114 libuchardet0; do
  [[ "$depends" == *"$lib "* || "$depends" == *"$lib," || "$depends" == *"$lib" ]] ||
    fail "Depends lacks $lib (dpkg-shlibdeps): $depends"
done

# Every file in place.
dpkg-deb -x "$deb" "$root"
id=io.github.tabulift.Tabulift
expected=(
  usr/bin/tabulift
  usr/bin/tabulift-cli
  usr/share/applications/$id.desktop
  usr/share/metainfo/$id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/man/man1/tabulift.1.gz
  usr/share/doc/tabulift/copyright
  usr/share/doc/tabulift/changelog.gz
)
sizes=(16 22 24 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/$id.png"); done
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
# Nothing else: a file installed by mistake (a test program, a header) shows here.
unexpected=$(cd "$root" && find . -type f -printf '%P\n' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "files not expected in the package: $unexpected"

# Stripped: no symbol table nor debug sections left.
for b in tabulift tabulift-cli; do
  if readelf -S --wide "$root/usr/bin/$b" | grep -qE '\.(symtab|debug_info)\b'; then
    fail "/usr/bin/$b is not stripped"
  fi
done

# Each PNG is as large as the folder it sits in says (width and height from
# its header).
for s in "${sizes[@]}"; do
  png="$root/usr/share/icons/hicolor/${s}x${s}/apps/$id.png"
  read -r w h < <(od -An -j16 -N8 -tu1 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w $h" = "$s $s" ] || fail "${s}x${s} icon is ${w}x${h}"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

# The unpacked programs run: the command line, and the wizard renders its
# pages offscreen.
"$root/usr/bin/tabulift-cli" --help >"$log" || fail "the unpacked tabulift-cli --help failed"
grep -q '^usage: tabulift-cli' "$log" || fail "the unpacked tabulift-cli --help printed no usage"
shots="$root/screenshots"
QT_QPA_PLATFORM=offscreen timeout 120 "$root/usr/bin/tabulift" --screenshots "$shots" >"$log" 2>&1 ||
  { cat "$log" >&2; fail "the unpacked tabulift --screenshots failed"; }
[ -s "$shots/wizard-page-1.png" ] || fail "the unpacked wizard rendered no wizard-page-1.png"

echo "$deb: $(stat -c %s "$deb") bytes, version $version, ${#expected[@]} files checked"
