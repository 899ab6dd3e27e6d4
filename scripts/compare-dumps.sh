#!/usr/bin/env bash
# Dumps every fixture (and any further files given) with two builds of
# tabulift-cli and compares the dumps byte for byte, so that a change meant to
# keep behaviour is seen to keep it.
#   scripts/compare-dumps.sh OLD_CLI NEW_CLI [FILE...]
# OLD_CLI and NEW_CLI are tabulift-cli binaries (or build folders holding
# src/cli/tabulift-cli). Each file is dumped in a few layouts; a dump that
# fails must fail alike (same exit code and message). Exit 0 when every dump
# is identical, 1 otherwise, listing the differences.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli_of() { if [ -d "$1" ]; then echo "$1/src/cli/tabulift-cli"; else echo "$1"; fi; }
old=$(cli_of "${1:?old tabulift-cli or build folder}")
new=$(cli_of "${2:?new tabulift-cli or build folder}")
shift 2
for b in "$old" "$new"; do [ -x "$b" ] || { echo "not a program: $b" >&2; exit 2; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t files < <(find "$here/tests/fixtures" -type f ! -name '*.py' | sort)
files+=("$@")

layouts=(
  "--database fixture --create-table"
  "--create-table --best-types --rows-per-insert 100 --transaction"
)
compared=0 differ=0
for f in "${files[@]}"; do
  for layout in "${layouts[@]}"; do
    for side in old new; do
      bin=$old; [ "$side" = new ] && bin=$new
      # shellcheck disable=SC2086
      (ulimit -f 2000000; timeout 120 "$bin" dump "$f" -o "$work/$side.sql" $layout >"$work/$side.out" 2>&1)
      echo $? >"$work/$side.rc"
      sed -i "s#$work/$side#OUT#g" "$work/$side.out"
    done
    compared=$((compared + 1))
    same=1
    cmp -s "$work/old.rc" "$work/new.rc" && cmp -s "$work/old.out" "$work/new.out" || same=0
    if [ -f "$work/old.sql" ] || [ -f "$work/new.sql" ]; then cmp -s "$work/old.sql" "$work/new.sql" || same=0; fi
    if ((same == 0)); then
      differ=$((differ + 1))
      echo "DIFFERS: ${f#"$here"/} ($layout): exit $(cat "$work/old.rc") -> $(cat "$work/new.rc")"
      diff <(cat "$work/old.out") <(cat "$work/new.out") | head -5
      [ -f "$work/old.sql" ] && [ -f "$work/new.sql" ] && diff "$work/old.sql" "$work/new.sql" | head -6
    fi
    rm -f "$work"/old.* "$work"/new.*
  done
done
echo "$compared dumps compared, $differ differ"
((differ == 0))
