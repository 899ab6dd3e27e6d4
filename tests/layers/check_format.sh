#!/usr/bin/env bash
# check_format.sh SOURCE_ROOT CLANG_FORMAT
# Every C and C++ file of the tree is laid out as .clang-format says. Lists
# the files that differ and how to mend them.
set -uo pipefail
root=${1:?source root}
clang_format=${2:?clang-format}
cd "$root" || exit 1
mapfile -d '' files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
if ((${#files[@]} == 0)); then
  echo "no source file found under $root"; exit 1
fi
# One run over all files; each difference is reported as FILE:LINE:COL: error.
report=$("$clang_format" --dry-run -Werror "${files[@]}" 2>&1)
status=$?
if ((status != 0)); then
  off=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
  echo "files that differ from .clang-format (mend with: clang-format -i FILE):"
  if [ -n "$off" ]; then echo "$off" | sed 's/^/  /'; else echo "$report"; fi
  exit 1
fi
echo "${#files[@]} files laid out as .clang-format says"
