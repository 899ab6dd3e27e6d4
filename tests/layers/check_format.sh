#!/usr/bin/env bash
# check_format.sh SOURCE_ROOT CLANG_FORMAT
# Every C and C++ file of the tree is laid out as .clang-format says. Lists
# the files that differ and how to mend them.
set -uo pipefail
root=${1:?source root}
clang_format=${2:?clang-format}
cd "$root" || exit 1
off=()
checked=0
while IFS= read -r -d '' f; do
  checked=$((checked + 1))
  "$clang_format" --dry-run -Werror "$f" >/dev/null 2>&1 || off+=("$f")
done < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
if ((checked == 0)); then
  echo "no source file found under $root"; exit 1
fi
if ((${#off[@]})); then
  echo "${#off[@]} of $checked files differ from .clang-format; mend with: clang-format -i FILE"
  printf '  %s\n' "${off[@]}"
  exit 1
fi
echo "$checked files laid out as .clang-format says"
