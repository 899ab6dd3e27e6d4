#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB and runs every test.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"

server_dir="$here/build/test-mariadb"
"$here/scripts/local-mariadb.sh" start "$server_dir"
trap '"$here/scripts/local-mariadb.sh" stop "$server_dir"' EXIT
# shellcheck disable=SC1091
source "$server_dir/env"
export TABULIFT_REQUIRE_MYSQL=1
export QT_QPA_PLATFORM=offscreen

cd "$here/build"
ctest --output-on-failure -j"$(nproc)" "$@"
