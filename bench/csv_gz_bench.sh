#!/usr/bin/env bash
# A gzip-compressed CSV against the same file plain: both dumped to SQL by
# tabulift-cli, best of 3 each. Prints the times and their ratio.
#   bench/csv_gz_bench.sh [ROWS]      (default 1000000)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rows=${1:-1000000}
out="$here/bench/out"; mkdir -p "$out"
cli="$here/build/src/cli/tabulift-cli"
[ -x /usr/bin/time ] || apt-get install -y -qq --no-install-recommends time >/dev/null
[ -x "$cli" ] || "$here/scripts/setup.sh" >/dev/null

csv="$out/bench-$rows.csv"
[ -f "$csv" ] || python3 "$here/bench/generate_csv.py" "$csv" "$rows"
[ "$csv.gz" -nt "$csv" ] || gzip -6 -k -f "$csv"
echo "input: $csv ($(($(stat -c %s "$csv") / 1000000)) MB), $csv.gz ($(($(stat -c %s "$csv.gz") / 1000000)) MB)"

# best FILE: the shortest wall time of three dumps of FILE, in seconds; the
# peak memory of the last in RSS_KB.
best() {
  local b="" t rss
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$out/time-gz" "$cli" dump "$1" -o "$out/gz-bench.sql" --header --create-table \
      >/dev/null 2>"$out/stderr-gz" || { cat "$out/stderr-gz"; return 1; }
    read -r t rss < "$out/time-gz"
    b=$(awk -v a="$t" -v b="$b" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$b $rss"
}

read -r plain plain_rss < <(best "$csv")
read -r gz gz_rss < <(best "$csv.gz")
printf 'plain %8.2f s  %6d MB peak\ngzip  %8.2f s  %6d MB peak\n' "$plain" $((plain_rss / 1024)) "$gz" $((gz_rss / 1024))
echo "gzip / plain time (best of 3): $(awk -v a="$gz" -v b="$plain" 'BEGIN { printf "%.2fx", a / b }')   (target <= 1.5x)"
