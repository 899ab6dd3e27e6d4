#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB and runs every test.
#   scripts/test.sh [--sanitize] [CTEST ARGS...]
# With --sanitize, the same in build-asan/, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (see scripts/setup.sh). Both start the private
# Galera cluster too (TABULIFT_CLUSTER=0: not), so the retry and rollback
# paths of cluster loads also run under the sanitizers.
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
# The cluster group (ctest label "cluster") loads into a private 3-node
# Galera cluster: about 15 s and 400 MB to start. TABULIFT_CLUSTER=0 leaves
# it out, and its tests skip.
# As root its nodes run as the mysql account, which must reach their folder:
# a checkout under a folder only root may enter (mktemp -d makes such) gets
# one under /tmp instead, removed at the end.
cluster_dir="$build/test-cluster"
own_cluster_dir=0
if [ "$(id -u)" -eq 0 ] && ! runuser -u "${RUN_AS:-mysql}" -- test -x "$build" 2>/dev/null; then
  cluster_dir=$(mktemp -d /tmp/tabulift-cluster.XXXXXX)
  chmod 755 "$cluster_dir"
  own_cluster_dir=1
fi
with_cluster=${TABULIFT_CLUSTER:-1}
stop_servers() {
  "$here/scripts/local-mariadb.sh" stop "$server_dir"
  [ "$with_cluster" = 0 ] || "$here/scripts/galera-cluster.sh" stop "$cluster_dir"
  [ "$own_cluster_dir" = 0 ] || rm -rf "$cluster_dir"
}
trap stop_servers EXIT
"$here/scripts/local-mariadb.sh" start "$server_dir"
# shellcheck disable=SC1091
source "$server_dir/env"
export TABULIFT_REQUIRE_MYSQL=1
if [ "$with_cluster" != 0 ]; then
  "$here/scripts/galera-cluster.sh" start "$cluster_dir"
  export TABULIFT_TEST_CLUSTER_ENV="$cluster_dir/env" TABULIFT_REQUIRE_CLUSTER=1
fi
export QT_QPA_PLATFORM=offscreen

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
