#!/usr/bin/env bash
# How fast a dump loads through the mariadb client, as users of hosts without
# remote access load it, against a dump of the same table by mariadb-dump:
#   default       tabulift-cli dump, one autocommitted INSERT per row
#   optimized     tabulift-cli dump --rows-per-insert ROWS --transaction
#   mariadb-dump  mariadb-dump of the table the optimized dump made
#                 (extended inserts, its defaults)
# Each dump is loaded into a fresh database RUNS times; the best time counts.
# The default layout is loaded once, on its first CUT rows only (a million
# autocommitted INSERTs take many minutes), and its time scaled up. Every load
# is checked against the same checksum of the table. Prints the times, the
# ratios to mariadb-dump's and each dump's size against the CSV's.
#   bench/dump_load_bench.sh [ROWS [RUNS [CUT]]]    (default 1000000 3 50000)
# ROWS_PER_INSERT (default 1000) sets the optimized dump's statement size.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-1000000}
runs=${2:-3}
cut_rows=${3:-50000}
cut_rows=$((cut_rows < rows ? cut_rows : rows))
per_insert=${ROWS_PER_INSERT:-1000}
out="$here/bench/out"; mkdir -p "$out"
"$here/scripts/setup.sh" >/dev/null
cli="$here/build/src/cli/tabulift-cli"

server="$here/build/bench-mariadb"
"$here/scripts/local-mariadb.sh" start "$server"
trap '"$here/scripts/local-mariadb.sh" stop "$server"' EXIT
# shellcheck disable=SC1091
source "$server/env"
export MYSQL_PWD=$TABULIFT_TEST_MYSQL_PASSWORD
client=(mariadb --no-defaults -h"$TABULIFT_TEST_MYSQL_HOST" -P"$TABULIFT_TEST_MYSQL_PORT" -u"$TABULIFT_TEST_MYSQL_USER"
        --default-character-set=utf8mb4)

csv="$out/bench-$rows.csv"
[ -f "$csv" ] || /usr/bin/python3 "$here/bench/generate_csv.py" "$csv" "$rows"
cut="$out/bench-$rows-head-$cut_rows.csv"
head -n $((cut_rows + 1)) "$csv" >"$cut"
echo "input: $csv, $rows rows, $(($(stat -c %s "$csv") / 1000000)) MB; best of $runs loads each"

default="$out/dump-default-$cut_rows.sql"
optimized="$out/dump-optimized-$rows.sql"
peer="$out/dump-mariadb-dump-$rows.sql"
"$cli" dump "$cut" --header --create-table --table "bench-$rows-head-$cut_rows=t" -o "$default" 2>/dev/null
"$cli" dump "$csv" --header --create-table --table "bench-$rows=t" --rows-per-insert "$per_insert" --transaction \
  -o "$optimized" 2>/dev/null
# A full default dump too, only for its size.
"$cli" dump "$csv" --header --create-table --table "bench-$rows=t" -o "$out/dump-default-$rows.sql" 2>/dev/null

checksum() {
  "${client[@]}" -N -B "$1" -e "SELECT COUNT(*), SUM(id), ROUND(SUM(amount), 2), SUM(CRC32(label)), SUM(CRC32(note)), SUM(note IS NULL), SUM(UNIX_TIMESTAMP(created)) FROM t"
}

# load NAME FILE: one load into a fresh database; the best time is kept.
declare -A best sums
load() {
  local name=$1 file=$2 start end s
  "${client[@]}" -e "DROP DATABASE IF EXISTS b; CREATE DATABASE b"
  start=$(date +%s.%N)
  "${client[@]}" b <"$file"
  end=$(date +%s.%N)
  s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  if [ -z "${best[$name]:-}" ] || awk -v s="$s" -v b="${best[$name]}" 'BEGIN { exit !(s < b) }'; then best[$name]=$s; fi
  sums[$name]=$(checksum b)
}

# mariadb-dump of exactly the table the optimized dump makes.
"${client[@]}" -e "DROP DATABASE IF EXISTS src; CREATE DATABASE src"
"${client[@]}" src <"$optimized"
mariadb-dump --no-defaults -h"$TABULIFT_TEST_MYSQL_HOST" -P"$TABULIFT_TEST_MYSQL_PORT" -u"$TABULIFT_TEST_MYSQL_USER" \
  --default-character-set=utf8mb4 src t >"$peer"
# Alternating, so that a busy spell of the machine hits both.
for ((i = 0; i < runs; i++)); do
  load optimized "$optimized"
  load mariadb-dump "$peer"
done
load default "$default"

[ "${sums[optimized]}" = "${sums[mariadb-dump]}" ] || echo "tables differ: optimized ${sums[optimized]}, mariadb-dump ${sums[mariadb-dump]}"
[ "$(echo "${sums[optimized]}" | cut -f1)" = "$rows" ] || echo "optimized load holds ${sums[optimized]%%	*} rows, not $rows"
[ "$(echo "${sums[default]}" | cut -f1)" = "$cut_rows" ] || echo "default load holds ${sums[default]%%	*} rows, not $cut_rows"

size() { stat -c %s "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
scaled=$(awk -v s="${best[default]}" -v r="$rows" -v c="$cut_rows" 'BEGIN { printf "%.3f", s * r / c }')
printf '%-14s %10s %9s %12s %9s\n' layout "load s" "vs peer" "size MB" "vs CSV"
printf '%-14s %10s %9s %12.1f %9s\n' optimized "${best[optimized]}" "$(ratio "${best[optimized]}" "${best[mariadb-dump]}")" \
  "$(awk -v s="$(size "$optimized")" 'BEGIN { print s / 1e6 }')" "$(ratio "$(size "$optimized")" "$(size "$csv")")"
printf '%-14s %10s %9s %12.1f %9s\n' mariadb-dump "${best[mariadb-dump]}" 1.00 \
  "$(awk -v s="$(size "$peer")" 'BEGIN { print s / 1e6 }')" "$(ratio "$(size "$peer")" "$(size "$csv")")"
printf '%-14s %10s %9s %12.1f %9s   (%s s for %d rows, scaled)\n' default "$scaled" "$(ratio "$scaled" "${best[mariadb-dump]}")" \
  "$(awk -v s="$(size "$out/dump-default-$rows.sql")" 'BEGIN { print s / 1e6 }')" \
  "$(ratio "$(size "$out/dump-default-$rows.sql")" "$(size "$csv")")" "${best[default]}" "$cut_rows"
echo "target: optimized / mariadb-dump <= 1.10"
