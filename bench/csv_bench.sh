#!/usr/bin/env bash
# CSV to SQL dump: Tabulift against sqlite3 (import, then dump as INSERTs) and,
# when it can be installed from npm, DuckDB on one thread, on the same
# generated file. Prints wall time, peak memory and the ratios.
#   bench/csv_bench.sh [ROWS]      (default 1000000)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-1000000}
out="$here/bench/out"; mkdir -p "$out"

need=()
command -v sqlite3 >/dev/null || need+=(sqlite3)
[ -x /usr/bin/time ] || need+=(time)
command -v node >/dev/null || need+=(nodejs npm)
if ((${#need[@]})); then apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; fi
"$here/scripts/setup.sh" >/dev/null

if [ ! -d "$out/node_modules/@duckdb/node-api" ]; then
  (cd "$out" && npm install --silent --no-audit --no-fund @duckdb/node-api >/dev/null 2>&1) || echo "DuckDB not available from npm; skipped" >&2
fi

csv="$out/bench-$rows.csv"
[ -f "$csv" ] || python3 "$here/bench/generate_csv.py" "$csv" "$rows"
size=$(stat -c %s "$csv")
echo "input: $csv, $rows rows, $((size / 1000000)) MB"

# measure NAME CMD...: runs CMD under GNU time; sets WALL_<NAME> and RSS_<NAME> (KB).
measure() {
  local name=$1; shift
  sync; sleep 1
  /usr/bin/time -f '%e %M' -o "$out/time-$name" "$@" >/dev/null 2>"$out/stderr-$name" \
    || { echo "$name failed:"; cat "$out/stderr-$name"; return 1; }
  read -r wall rss < "$out/time-$name"
  printf -v "WALL_$name" %s "$wall"; printf -v "RSS_$name" %s "$rss"
  printf '%-10s %8.2f s  %8d MB peak\n' "$name" "$wall" $((rss / 1024))
}

measure tabulift "$here/build/src/cli/tabulift-cli" dump "$csv" -o "$out/tabulift.sql" --header --create-table
cat > "$out/sqlite.cmds" <<SQL
.import --csv '$csv' t
.output '$out/sqlite.sql'
.dump t
SQL
rm -f "$out/sqlite.sql"
measure sqlite3 sqlite3 :memory: ".read '$out/sqlite.cmds'"
have_duck=0
if [ -d "$out/node_modules/@duckdb/node-api" ]; then
  cp "$here/bench/duckdb_roundtrip.mjs" "$out/"
  measure duckdb node "$out/duckdb_roundtrip.mjs" "$csv" "$out/duckdb.csv" && have_duck=1
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
echo
echo "sqlite3 / tabulift time:  $(ratio "$WALL_sqlite3" "$WALL_tabulift")   (target >= 5x)"
((have_duck)) && echo "duckdb / tabulift time:   $(ratio "$WALL_duckdb" "$WALL_tabulift")   (target >= 4x)"
echo "tabulift peak memory / file size: $(awk -v r="$RSS_tabulift" -v s="$size" 'BEGIN { printf "%.2f", r * 1024 / s }')   (target <= 0.5)"
