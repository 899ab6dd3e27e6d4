#!/usr/bin/env bash
# Fast mode's transport: multi-row prepared INSERTs (what it uses) against
# LOAD DATA LOCAL fed from memory by the client's local-infile handler
# (bench/infile_handler_bench.cpp), both over one connection with a commit
# every 10,000 rows, into an empty keyed table of a private MariaDB; best of
# REPEAT, alternating, every load checked against the same checksum.
#   bench/infile_handler_bench.sh [ROWS [REPEAT]]      (default 1000000 3)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-1000000}
repeat=${2:-3}
out="$here/bench/out"; mkdir -p "$out"
cmake --build "$here/build" --target tabulift_load_bench infile_handler_bench -j2 >/dev/null
csv="$out/bench-$rows.csv"
[ -f "$csv" ] || /usr/bin/python3 "$here/bench/generate_csv.py" "$csv" "$rows"
server="$out/infile-bench-mariadb"
"$here/scripts/local-mariadb.sh" start "$server" >/dev/null
trap '"$here/scripts/local-mariadb.sh" stop "$server" >/dev/null' EXIT
# shellcheck disable=SC1091
source "$server/env"
port=$TABULIFT_TEST_MYSQL_PORT user=$TABULIFT_TEST_MYSQL_USER
export TABULIFT_PASSWORD=$TABULIFT_TEST_MYSQL_PASSWORD MYSQL_PWD=$TABULIFT_TEST_MYSQL_PASSWORD
sql() { mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$port" -u"$user" -N -B "$@"; }
fresh() {
  sql -e "DROP DATABASE IF EXISTS bench; CREATE DATABASE bench;
          CREATE TABLE bench.t (id int PRIMARY KEY, amount double, label varchar(255), created datetime, note varchar(255))"
}
checksum() {
  sql bench -e "SELECT COUNT(*), SUM(id), SUM(amount), SUM(CRC32(label)), SUM(CRC32(note)), SUM(note IS NULL), SUM(UNIX_TIMESTAMP(created)) FROM t"
}
declare -A best
want=""
for i in $(seq 1 "$repeat"); do
  for who in inserts handler; do
    fresh
    if [ "$who" = inserts ]; then
      line=$("$here/build/bench/tabulift_load_bench" "$csv" 127.0.0.1 "$port" "$user" bench t --fast --merge --jobs 1)
    else
      line=$("$here/build/bench/infile_handler_bench" "$csv" 127.0.0.1 "$port" "$user" bench t)
    fi
    s=$(sed -n 's/.* rows in \([0-9.]*\) s.*/\1/p' <<<"$line")
    sum=$(checksum)
    [ -n "$want" ] || want=$sum
    [ "$sum" = "$want" ] || { echo "$who: table differs: $sum vs $want"; exit 1; }
    echo "run $i $who: $s s"
    best[$who]=$(awk -v a="${best[$who]:-}" -v b="$s" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
done
awk -v i="${best[inserts]}" -v h="${best[handler]}" -v n="$repeat" -v r="$rows" \
  'BEGIN { printf "%d rows, best of %d: prepared INSERTs %.2f s, local-infile handler %.2f s, handler / INSERTs time %.2f\n", r, n, i, h, h / i }'
