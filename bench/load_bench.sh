#!/usr/bin/env bash
# Loading one CSV into a private MariaDB, every loader into the same table:
#   c-loop       bare C, one prepared INSERT per row in autocommit (the floor
#                for a row-by-row load)
#   tabulift     Tabulift's table transfer, row by row (the default)
#   fast         Tabulift's table transfer, fast mode
#   load-data    the mariadb client's LOAD DATA LOCAL INFILE
#   pandas       pandas to_sql through SQLAlchemy and PyMySQL
#   csvsql       csvkit's csvsql --insert, on the first 100,000 rows only
#   cli-fast     tabulift-cli load --fast, the whole command (reading the CSV too)
# The C/C++ loaders and pandas read the file into memory first and time the
# inserting; load-data, cli-fast and csvsql are timed as whole commands. Every
# load is checked against the same checksum of the table.
# A row-by-row load is bound by the server's commit rate, which drifts with
# whatever else the machine does; c-loop and tabulift therefore take the file
# in CHUNKS parts, alternating, each into its own table, and their times are
# the sums.
#   bench/load_bench.sh [ROWS [CHUNKS]]      (default 1000000 10)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-1000000}
chunks=${2:-10}
cut_rows=$((rows < 100000 ? rows : 100000))
out="$here/bench/out"; mkdir -p "$out"

need=()
for p in csvkit python3-pandas python3-pymysql python3-sqlalchemy; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if ((${#need[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
"$here/scripts/setup.sh" >/dev/null

libs=$(pkg-config --cflags --libs libmariadb libgsf-1 expat)
# shellcheck disable=SC2086
cc -O2 -Wall -Wextra -I"$here/bench" "$here/bench/c_insert_loop.c" $libs -o "$out/c_insert_loop"
cp "$here/build/bench/tabulift_load_bench" "$out/tabulift_load_bench"

server="$here/build/bench-mariadb"
"$here/scripts/local-mariadb.sh" start "$server"
trap '"$here/scripts/local-mariadb.sh" stop "$server"' EXIT
# shellcheck disable=SC1091
source "$server/env"
host=$TABULIFT_TEST_MYSQL_HOST port=$TABULIFT_TEST_MYSQL_PORT user=$TABULIFT_TEST_MYSQL_USER
export TABULIFT_PASSWORD=$TABULIFT_TEST_MYSQL_PASSWORD MYSQL_PWD=$TABULIFT_TEST_MYSQL_PASSWORD
sql() { mariadb --no-defaults -h"$host" -P"$port" -u"$user" --local-infile=1 -N -B bench -e "$1"; }
mariadb --no-defaults -h"$host" -P"$port" -u"$user" -e "CREATE DATABASE bench"

csv="$out/bench-$rows.csv"
[ -f "$csv" ] || /usr/bin/python3 "$here/bench/generate_csv.py" "$csv" "$rows"
cut="$out/bench-$rows-cut.csv"
head -n $((cut_rows + 1)) "$csv" > "$cut"
echo "input: $csv, $rows rows, $(($(stat -c %s "$csv") / 1000000)) MB; csvsql on $cut_rows rows"

fresh() { sql "DROP TABLE IF EXISTS t; CREATE TABLE t (id int, amount double, label varchar(255), created datetime, note varchar(255))"; }
checksum() { sql "SELECT COUNT(*), SUM(id), ROUND(SUM(amount), 2), SUM(CRC32(label)), SUM(CRC32(note)), SUM(note IS NULL), SUM(UNIX_TIMESTAMP(created)) FROM t"; }

declare -A secs
# run NAME ROWS CMD...: CMD prints "N rows in S s ..." or is timed whole.
run() {
  local name=$1 n=$2; shift 2
  fresh
  local start end line
  start=$(date +%s.%N)
  line=$("$@" 2>"$out/stderr-$name") || { echo "$name failed:"; cat "$out/stderr-$name"; return 1; }
  end=$(date +%s.%N)
  local s
  if [[ $line =~ rows\ in\ ([0-9.]+)\ s ]]; then s=${BASH_REMATCH[1]}; else s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'); fi
  secs[$name]=$s
  local sum; sum=$(checksum)
  [ "$n" = "$rows" ] && { [ -z "${want:-}" ] && want=$sum; [ "$sum" = "$want" ] || echo "  $name: table differs: $sum vs $want"; }
  [ "$n" = "$cut_rows" ] && { [ -z "${want_cut:-}" ] && want_cut=$sum; [ "$sum" = "$want_cut" ] || echo "  $name: table differs: $sum vs $want_cut"; }
  printf '%-14s %8d rows %9.2f s %10.0f rows/s   %s\n' "$name" "$n" "$s" "$(awk -v n="$n" -v s="$s" 'BEGIN { print n / s }')" "${line#*rows/s)}"
}

load_data() {
  sql "LOAD DATA LOCAL INFILE '$1' INTO TABLE t CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' LINES TERMINATED BY '\r\n' IGNORE 1 LINES (id, amount, label, created, @note) SET note = NULLIF(@note, '')"
}
csvsql_load() {
  csvsql --db "mysql+pymysql://$user:$TABULIFT_PASSWORD@$host:$port/bench?charset=utf8mb4" --tables t --insert --no-create "$1"
}

run load-data "$rows" load_data "$csv"
run fast "$rows" "$out/tabulift_load_bench" "$csv" "$host" "$port" "$user" bench t --fast --merge
run cli-fast "$rows" "$here/build/src/cli/tabulift-cli" load "$csv" --header --host "$host" --port "$port" \
  --user "$user" --database bench --table "bench-$rows=t" --merge --fast
run pandas "$rows" /usr/bin/python3 "$here/bench/pandas_load.py" "$csv" "$host" "$port" "$user" bench t

# Row by row, alternating.
chunk_rows=$(((rows + chunks - 1) / chunks))
rm -f "$out"/chunk-*.csv
# (by lines: the generated file has no line breaks inside fields)
awk -v n="$chunk_rows" -v dir="$out" 'BEGIN { last = -1 } NR == 1 { header = $0; next }
  { c = int((NR - 2) / n)
    if (c != last) { if (f) close(f); f = sprintf("%s/chunk-%03d.csv", dir, c); print header > f; last = c }
    print > f }' "$csv"
sql "DROP TABLE IF EXISTS t_c, t_t; CREATE TABLE t_c (id int, amount double, label varchar(255), created datetime, note varchar(255)); CREATE TABLE t_t LIKE t_c"
secs[c-loop]=0; secs[tabulift]=0
rm -f "$out/parts.log"
seconds_of() { [[ $1 =~ rows\ in\ ([0-9.]+)\ s ]] && echo "${BASH_REMATCH[1]}"; }
i=0
for chunk in "$out"/chunk-*.csv; do
  for who in $( ((i % 2)) && echo "tabulift c-loop" || echo "c-loop tabulift"); do
    if [ "$who" = c-loop ]; then
      line=$("$out/c_insert_loop" "$chunk" "$host" "$port" "$user" bench t_c) || { echo "c-loop failed"; exit 1; }
    else
      line=$("$out/tabulift_load_bench" "$chunk" "$host" "$port" "$user" bench t_t --merge) \
        || { echo "tabulift failed"; exit 1; }
    fi
    part=$(seconds_of "$line")
    secs[$who]=$(awk -v a="${secs[$who]}" -v b="$part" 'BEGIN { print a + b }')
    echo "$i $who $part" >> "$out/parts.log"
  done
  i=$((i + 1))
done
# The commit rate stalls now and then (log flushes, other work on the
# machine); the median of the per-part ratios is what a stall cannot move.
median_ratio=$(awk '{ t[$1, $2] = $3; n = $1 + 1 } END {
  for (k = 0; k < n; k++) r[k] = t[k, "tabulift"] / t[k, "c-loop"]
  asort(r); print (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2 }' "$out/parts.log")
for who in c-loop tabulift; do
  table=t_c; [ "$who" = tabulift ] && table=t_t
  sum=$(sql "SELECT COUNT(*), SUM(id), ROUND(SUM(amount), 2), SUM(CRC32(label)), SUM(CRC32(note)), SUM(note IS NULL), SUM(UNIX_TIMESTAMP(created)) FROM $table")
  [ "$sum" = "$want" ] || echo "  $who: table differs: $sum vs $want"
  printf '%-14s %8d rows %9.2f s %10.0f rows/s   (%d alternating parts)\n' "$who" "$rows" "${secs[$who]}" \
    "$(awk -v n="$rows" -v s="${secs[$who]}" 'BEGIN { print n / s }')" "$i"
done
rm -f "$out"/chunk-*.csv

run load-data-cut "$cut_rows" load_data "$cut"
run fast-cut "$cut_rows" "$out/tabulift_load_bench" "$cut" "$host" "$port" "$user" bench t --fast --merge
run csvsql-cut "$cut_rows" csvsql_load "$cut"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "tabulift row by row / c-loop time: $(ratio "${secs[tabulift]}" "${secs[c-loop]}") in sum, $(printf %.2f "$median_ratio") median of the parts   (target <= 1.2)"
echo "fast / load-data time:             $(ratio "${secs[fast]}" "${secs[load-data]}")   (target <= 1.5)"
echo "cli-fast / load-data time:         $(ratio "${secs[cli-fast]}" "${secs[load-data]}")   (whole command, CSV reading included)"
echo "pandas / fast time:                $(ratio "${secs[pandas]}" "${secs[fast]}")   (target >= 3)"
echo "pandas / cli-fast time:            $(ratio "${secs[pandas]}" "${secs[cli-fast]}")"
echo "csvsql / fast time ($cut_rows rows): $(ratio "${secs[csvsql-cut]}" "${secs[fast-cut]}")"
