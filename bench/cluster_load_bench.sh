#!/usr/bin/env bash
# Fast mode against the server's own bulk loader, into one private MariaDB and
# into a private 3-node Galera cluster (scripts/galera-cluster.sh), in one run:
#   load-data    the mariadb client's LOAD DATA LOCAL INFILE (the whole command)
#   fast-1       Tabulift's fast mode over one connection
#   fast-2/3     the same over two connections (on the cluster two or three
#                nodes of a host list)
#   fast-N       Tabulift's fast mode with its default number of connections
#                (on the cluster spread over the nodes of a host list)
#   cli-fast     tabulift-cli load (default fast mode), the whole command, CSV
#                reading included
#   c-array      (one server) bench/c_array_insert.c: a bare client sending
#                fast mode's arrays and commits with nothing else, the floor
#                of fast mode's transport over one connection
# Each into an empty keyed table (id int PRIMARY KEY), best of REPEAT (the
# loads of a destination taking turns), every
# load checked against the same checksum of the table. fast-1 and fast-N read
# the CSV into memory first and time the transfer only.
# On the cluster each load also gives the replication lag: the time from the
# end of the load until every other node's wsrep_last_committed reached the
# connected node's. Each load also gives the CPU time the servers spent on it
# (all nodes of the cluster, until the lag is over): on a machine whose cores
# the client and the server share, a method's wall time follows it. Last,
# row by row into the cluster (RBR_ROWS rows, once; 0 leaves it out).
# KEYLESS=1: the table has no primary key (id int), for the lag of a cluster
# applying rows of a table without one.
#   bench/cluster_load_bench.sh [ROWS [REPEAT [RBR_ROWS]]]   (default 1000000 3 200000)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-1000000}
repeat=${2:-3}
rbr_rows=${3:-200000}
id_column="id int PRIMARY KEY"
[ "${KEYLESS:-0}" = 1 ] && id_column="id int"
out="$here/bench/out"; mkdir -p "$out"
if [ -x "$here/build/bench/tabulift_load_bench" ]; then
  cmake --build "$here/build" --target tabulift_load_bench tabulift-cli -j2 >/dev/null
else
  "$here/scripts/setup.sh" >/dev/null
fi
loader="$here/build/bench/tabulift_load_bench"
c_array="$out/c_array_insert"
# shellcheck disable=SC2046
cc -O2 -Wall -Wextra -I"$here/bench" "$here/bench/c_array_insert.c" $(pkg-config --cflags --libs libmariadb) -o "$c_array"
cli="$here/build/src/cli/tabulift-cli"

csv="$out/bench-$rows.csv"
[ -f "$csv" ] || /usr/bin/python3 "$here/bench/generate_csv.py" "$csv" "$rows"
rbr_csv="$out/bench-$rows-rbr.csv"
head -n $((rbr_rows + 1)) "$csv" >"$rbr_csv"
echo "input: $csv, $rows rows, $(($(stat -c %s "$csv") / 1000000)) MB; row by row on $rbr_rows rows; table: $id_column"

single="$out/cluster-bench-single"
cluster="$out/cluster-bench-cluster"
cleanup() {
  "$here/scripts/local-mariadb.sh" stop "$single" >/dev/null 2>&1 || true
  "$here/scripts/galera-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# Set per destination: host port user password, the servers' pids, and for
# the cluster the other nodes' ports.
host=127.0.0.1 port="" user="" password="" others=() servers=()
ticks=$(getconf CLK_TCK)
server_ticks() { local p t=0; for p in "${servers[@]}"; do t=$((t + $(awk '{ print $14 + $15 }' "/proc/$p/stat"))); done; echo "$t"; }
sql() { MYSQL_PWD=$password mariadb --no-defaults --protocol=TCP -h"$host" -P"$port" -u"$user" --local-infile=1 -N -B "$@"; }
sql_on() { local p=$1; shift; MYSQL_PWD=$password mariadb --no-defaults --protocol=TCP -h"$host" -P"$p" -u"$user" -N -B -e "$*"; }
fresh() {
  sql -e "DROP DATABASE IF EXISTS bench; CREATE DATABASE bench;
          CREATE TABLE bench.t ($id_column, amount double, label varchar(255), created datetime, note varchar(255))"
}
checksum() {
  sql bench -e "SELECT COUNT(*), SUM(id), ROUND(SUM(amount), 2), SUM(CRC32(label)), SUM(CRC32(note)), SUM(note IS NULL), SUM(UNIX_TIMESTAMP(created)) FROM t"
}
last_committed() { sql_on "$1" "SHOW STATUS LIKE 'wsrep_last_committed'" | awk '{ print $2 }'; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

load_data() {
  sql bench -e "LOAD DATA LOCAL INFILE '$1' INTO TABLE t CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' LINES TERMINATED BY '\r\n' IGNORE 1 LINES (id, amount, label, created, @note) SET note = NULLIF(@note, '')"
}
fast() {  # fast FILE HOSTS [loader options]
  local file=$1 hosts=$2; shift 2
  TABULIFT_PASSWORD=$password "$loader" "$file" "$hosts" "$port" "$user" bench t --fast --merge "$@"
}
c_array() { TABULIFT_PASSWORD=$password "$c_array" "$1" "$host" "$port" "$user" bench t; }
rbr() { TABULIFT_PASSWORD=$password "$loader" "$1" "$host" "$port" "$user" bench t --merge; }
cli_fast() {
  TABULIFT_PASSWORD=$password "$cli" load "$1" --header --host "$2" --port "$port" --user "$user" \
    --database bench --table "$(basename "$1" .csv)=t" --merge
}

declare -A secs lag cpu
want=""
# once NAME ROWS CMD...: one load into a fresh table; sets $took (the
# loader's own time when it prints one, else the whole command's), $lagged
# and $spent (the servers' CPU seconds).
once() {
  local name=$1 n=$2; shift 2
  fresh
  local start line ticks0
  ticks0=$(server_ticks)
  start=$(now)
  line=$("$@" 2>"$out/stderr-$name") || { echo "$name failed:"; cat "$out/stderr-$name"; exit 1; }
  took=$(since "$start")
  [[ $line =~ rows\ in\ ([0-9.]+)\ s ]] && took=${BASH_REMATCH[1]}
  lagged=""
  if ((${#others[@]})); then
    local target; target=$(last_committed "$port") start=$(now)
    for p in "${others[@]}"; do
      until (($(last_committed "$p") >= target)); do sleep 0.02; done
    done
    lagged=$(since "$start")
  fi
  spent=$(awk -v a="$ticks0" -v b="$(server_ticks)" -v t="$ticks" 'BEGIN { printf "%.2f", (b - a) / t }')
  local sum; sum=$(checksum)
  if [ "$n" = "$rows" ]; then
    [ -n "$want" ] || want=$sum
    [ "$sum" = "$want" ] || { echo "  $name: table differs: $sum vs $want"; exit 1; }
  fi
  if ((${#others[@]})); then
    for p in "${others[@]}"; do
      local there; there=$(sql_on "$p" "SET SESSION wsrep_sync_wait = 15; SELECT COUNT(*) FROM bench.t")
      [ "$there" = "$n" ] || { echo "  $name: node on port $p holds $there rows, not $n"; exit 1; }
    done
  fi
}
# add DEST NAME ROWS CMD...: a load for the next `turns`.
queue=()
add() { queue+=("$(printf '%q ' "$@")"); }
# turns: every load added runs REPEAT times, the loads taking turns so that
# a slow spell of this shared machine falls on all of them alike; the
# shortest time of each, with its lag.
# shellcheck disable=SC2120  # its positional parameters are the entries' words
turns() {
  local entry key
  for _ in $(seq 1 "$repeat"); do
    for entry in "${queue[@]}"; do
      eval "set -- $entry"
      key=$1-$2
      once "$2" "$3" "${@:4}"
      if [ -z "${secs[$key]:-}" ] || awk -v a="$took" -v b="${secs[$key]}" 'BEGIN { exit !(a < b) }'; then
        secs[$key]=$took lag[$key]=$lagged cpu[$key]=$spent
      fi
    done
  done
  for entry in "${queue[@]}"; do
    eval "set -- $entry"
    key=$1-$2
    printf '%-8s %-10s %8d rows  best of %d %8.2f s %9.0f rows/s   server CPU %6.2f s%s\n' "$1" "$2" "$3" "$repeat" \
      "${secs[$key]}" "$(awk -v n="$3" -v s="${secs[$key]}" 'BEGIN { print n / s }')" "${cpu[$key]}" \
      "${lag[$key]:+   replication lag ${lag[$key]} s}"
  done
  queue=()
}

"$here/scripts/local-mariadb.sh" start "$single" >/dev/null
# shellcheck disable=SC1091
source "$single/env"
port=$TABULIFT_TEST_MYSQL_PORT user=$TABULIFT_TEST_MYSQL_USER password=$TABULIFT_TEST_MYSQL_PASSWORD
servers=("$(cat "$single/mysqld.pid")")
add single load-data "$rows" load_data "$csv"
add single fast-1 "$rows" fast "$csv" "$host" --jobs 1
add single fast-2 "$rows" fast "$csv" "$host" --jobs 2
add single fast-N "$rows" fast "$csv" "$host"
add single cli-fast "$rows" cli_fast "$csv" "$host"
add single c-array "$rows" c_array "$csv"
turns
"$here/scripts/local-mariadb.sh" stop "$single" >/dev/null

t0=$(now)
"$here/scripts/galera-cluster.sh" start "$cluster" 3 2>"$out/cluster-start.log"
echo "cluster of 3 ready in $(since "$t0") s"
# shellcheck disable=SC1091
source "$cluster/env"
port=$PORT1 user=$CLUSTER_USER password=$CLUSTER_PASSWORD others=("$PORT2" "$PORT3") servers=("$PID1" "$PID2" "$PID3")
list="$host:$PORT1,$host:$PORT2,$host:$PORT3"
add cluster load-data "$rows" load_data "$csv"
add cluster fast-1 "$rows" fast "$csv" "$list" --jobs 1
add cluster fast-2 "$rows" fast "$csv" "$list" --jobs 2
add cluster fast-3 "$rows" fast "$csv" "$list" --jobs 3
add cluster fast-N "$rows" fast "$csv" "$list"
add cluster cli-fast "$rows" cli_fast "$csv" "$list"
turns
if ((rbr_rows > 0)); then
  once row-by-row "$rbr_rows" rbr "$rbr_csv"
  secs[cluster-rbr]=$took lag[cluster-rbr]=$lagged
  printf '%-8s %-10s %8d rows  once      %8.2f s %9.0f rows/s   replication lag %s s\n' cluster row-by-row "$rbr_rows" \
    "$took" "$(awk -v n="$rbr_rows" -v s="$took" 'BEGIN { print n / s }')" "$lagged"
  once fast-N-part "$rbr_rows" fast "$rbr_csv" "$list"
  secs[cluster-fast-part]=$took
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
for dest in single cluster; do
  target=0.8; [ "$dest" = cluster ] && target=1.0
  echo "$dest: fast-N / load-data time:   $(ratio "${secs[$dest-fast-N]}" "${secs[$dest-load-data]}")   (target <= $target)"
  echo "$dest: fast-1 / load-data time:   $(ratio "${secs[$dest-fast-1]}" "${secs[$dest-load-data]}")"
  echo "$dest: fast-N / load-data server CPU: $(ratio "${cpu[$dest-fast-N]}" "${cpu[$dest-load-data]}")   (the best runs')"
  echo "$dest: fast-N / fast-1 time:      $(ratio "${secs[$dest-fast-N]}" "${secs[$dest-fast-1]}")"
  echo "$dest: fast-2 / fast-1 time:      $(ratio "${secs[$dest-fast-2]}" "${secs[$dest-fast-1]}")"
  echo "$dest: cli-fast / load-data time: $(ratio "${secs[$dest-cli-fast]}" "${secs[$dest-load-data]}")   (whole command, CSV reading included)"
  if [ "$dest" = single ]; then
    echo "single: c-array / load-data time:  $(ratio "${secs[single-c-array]}" "${secs[single-load-data]}")   (a bare client's arrays: the floor over one connection)"
    echo "single: fast-1 / c-array time:     $(ratio "${secs[single-fast-1]}" "${secs[single-c-array]}")"
  fi
done
for name in load-data fast-1 fast-2 fast-3 fast-N cli-fast; do
  echo "cluster: $name replication lag / load time: $(ratio "${lag[cluster-$name]}" "${secs[cluster-$name]}")"
done
echo "cluster: fast-3 / fast-1 time:      $(ratio "${secs[cluster-fast-3]}" "${secs[cluster-fast-1]}")"
if ((rbr_rows > 0)); then
  echo "cluster: row by row / fast-N time on $rbr_rows rows: $(ratio "${secs[cluster-rbr]}" "${secs[cluster-fast-part]}")"
fi
