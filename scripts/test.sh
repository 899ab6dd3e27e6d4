#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB and runs every test.
#   scripts/test.sh [--sanitize] [CTEST ARGS...]
# With --sanitize, the same in build-asan/, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (see scripts/setup.sh).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build"
setup=()
if [ "${1:-}" = --sanitize ]; then
  build="$here/build-asan"
  setup=(--sanitize)
  shift
fi
"$here/scripts/setup.sh" "${setup[@]}"

server_dir="$build/test-mariadb"
"$here/scripts/local-mariadb.sh" start "$server_dir"
trap '"$here/scripts/local-mariadb.sh" stop "$server_dir"' EXIT
# shellcheck disable=SC1091
source "$server_dir/env"
export TABULIFT_REQUIRE_MYSQL=1
export QT_QPA_PLATFORM=offscreen

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
