#!/usr/bin/env bash
# Fast mode's commit size: the same CSV loaded with a commit every 10,000 rows
# (the default) and every 50,000, best of REPEAT, into a private single server
# and into a private 3-node Galera cluster (scripts/galera-cluster.sh). Prints
# the times and the ratio 10,000 / 50,000 for each.
#   bench/commit_size_bench.sh [ROWS [REPEAT]]      (default 300000 3)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-300000}
repeat=${2:-3}
out="$here/bench/out"; mkdir -p "$out"
"$here/scripts/setup.sh" >/dev/null
loader="$here/build/bench/tabulift_load_bench"
csv="$out/commit_size_$rows.csv"
[ -f "$csv" ] || /usr/bin/python3 "$here/bench/generate_csv.py" "$csv" "$rows"

single="$out/commit-single"
cluster="$out/commit-cluster"
cleanup() {
  "$here/scripts/local-mariadb.sh" stop "$single" || true
  "$here/scripts/galera-cluster.sh" stop "$cluster" || true
}
trap cleanup EXIT

# best_of PORT USER PASSWORD COMMIT: the shortest of $repeat loads, seconds
best_of() {
  local port=$1 user=$2 password=$3 commit=$4 best="" t i
  for i in $(seq 1 "$repeat"); do
    mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$port" -u"$user" -p"$password" \
      -e "DROP DATABASE IF EXISTS bench_commit; CREATE DATABASE bench_commit"
    t=$(TABULIFT_PASSWORD=$password "$loader" "$csv" 127.0.0.1 "$port" "$user" bench_commit "t$i" --fast \
          --rows-per-commit "$commit" | sed -n 's/.* rows in \([0-9.]*\) s.*/\1/p')
    [ -n "$t" ] || { echo "load failed" >&2; exit 1; }
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}

report() {  # report NAME PORT USER PASSWORD
  local small big
  small=$(best_of "$2" "$3" "$4" 10000)
  big=$(best_of "$2" "$3" "$4" 50000)
  awk -v n="$1" -v s="$small" -v b="$big" -v r="$rows" -v k="$repeat" \
    'BEGIN { printf "%-8s %d rows, best of %d: every 10,000 rows %.2f s, every 50,000 rows %.2f s, ratio %.2f\n", n, r, k, s, b, s / b }'
}

"$here/scripts/local-mariadb.sh" start "$single" >/dev/null
# shellcheck disable=SC1091
(source "$single/env" && report single "$TABULIFT_TEST_MYSQL_PORT" "$TABULIFT_TEST_MYSQL_USER" "$TABULIFT_TEST_MYSQL_PASSWORD")
"$here/scripts/local-mariadb.sh" stop "$single"

"$here/scripts/galera-cluster.sh" start "$cluster" 3
# shellcheck disable=SC1091
(source "$cluster/env" && report cluster "$PORT1" "$CLUSTER_USER" "$CLUSTER_PASSWORD")
