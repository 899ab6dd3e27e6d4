#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (only those missing),
# then configures and builds into build/. Safe to run again.
#   scripts/setup.sh              the normal build, in build/
#   scripts/setup.sh --sanitize   everything but the benchmarks with AddressSanitizer
#                                 and UndefinedBehaviorSanitizer, in build-asan/
#   scripts/setup.sh --packages-only   the packages alone (scripts/package.sh builds what it packs)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  clang-format                         # the layout check of the test suite
  clang libclang-rt-14-dev            # libFuzzer targets
  libgtest-dev libgmock-dev
  libgsf-1-dev libexpat1-dev libglib2.0-dev
  libmariadb-dev mariadb-server mariadb-client
  galera-4 rsync                       # the private Galera cluster of the cluster tests
  openssl                              # the test server's throwaway certificates
  libfreexl-dev                        # test oracle for the .xls reader
  zlib1g-dev                           # gzip-compressed dumps
  libisal-dev                          # fast inflate of .gz input
  libuchardet-dev                      # guesses the encoding of text files that are not UTF-8
  nlohmann-json3-dev                   # saved settings (JSON)
  qt6-base-dev libgl-dev
  fonts-liberation2 fonts-wine         # metric-compatible Arial, Times New Roman, Tahoma
  python3
  librsvg2-bin                         # the icon's PNG sizes, rendered from its SVG
  dpkg-dev lintian                     # the Debian package: dependencies from the libraries, its checks
  desktop-file-utils appstream         # checks of the desktop entry and the AppStream metadata
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "${1:-}" != --packages-only ] || exit 0

build_dir="$here/build"
options=()
if [ "${1:-}" = --sanitize ]; then
  build_dir="$here/build-asan"
  options=(-DTABULIFT_SANITIZE=ON -DTABULIFT_WITH_BENCH=OFF)
fi
build_type=${BUILD_TYPE:-RelWithDebInfo}
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${options[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
