#!/usr/bin/env bash
# Loading one CSV into a private MariaDB, every loader into the same table:
#   c-loop       bare C, one prepared INSERT per row in autocommit (the floor
#                for a row-by-row load)
#   tabulift     Tabulift's table transfer, row by row (the default)
#   fast         Tabulift's table transfer, fast mode
#   load-data    the mariadb client's LOAD DATA LOCAL INFILE
#   pandas       pandas to_sql through SQLAlchemy and PyMySQL
#   csvsql       csvkit's csvsql --insert, on the first 100,000 rows only
# The three C/C++ loaders and pandas read the file into memory first and time
# the inserting; load-data and csvsql are timed as whole commands. Each load
# is checked against the same checksum of the table.
#   bench/load_bench.sh [ROWS]      (default 1000000)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-1000000}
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
# shellcheck disable=SC2086
c++ -O2 -std=c++20 -Wall -Wextra -I"$here/src" -I"$here/bench" "$here/bench/tabulift_load_bench.cpp" \
  "$here/build/src/libtabulift_core.a" $libs -o "$out/tabulift_load_bench"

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
run fast "$rows" "$out/tabulift_load_bench" "$csv" "$host" "$port" "$user" bench t --fast
run pandas "$rows" /usr/bin/python3 "$here/bench/pandas_load.py" "$csv" "$host" "$port" "$user" bench t
run c-loop "$rows" "$out/c_insert_loop" "$csv" "$host" "$port" "$user" bench t
run tabulift "$rows" "$out/tabulift_load_bench" "$csv" "$host" "$port" "$user" bench t
run load-data-cut "$cut_rows" load_data "$cut"
run fast-cut "$cut_rows" "$out/tabulift_load_bench" "$cut" "$host" "$port" "$user" bench t --fast
run csvsql-cut "$cut_rows" csvsql_load "$cut"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "tabulift row by row / c-loop time: $(ratio "${secs[tabulift]}" "${secs[c-loop]}")   (target <= 1.2)"
echo "fast / load-data time:             $(ratio "${secs[fast]}" "${secs[load-data]}")   (target <= 1.5)"
echo "pandas / fast time:                $(ratio "${secs[pandas]}" "${secs[fast]}")   (target >= 3)"
echo "csvsql / fast time ($cut_rows rows): $(ratio "${secs[csvsql-cut]}" "${secs[fast-cut]}")"
