#!/usr/bin/env bash
# needed_libs.sh READELF FILE has|lacks PATTERN
# Whether the shared libraries FILE needs (its DT_NEEDED entries) include one
# matching the extended regular expression PATTERN.
set -uo pipefail
readelf=$1 file=$2 expect=$3 pattern=$4
needed=$("$readelf" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') || exit 1
[ -n "$needed" ] || { echo "no shared libraries listed for $file"; exit 1; }
matches=$(grep -E -- "$pattern" <<<"$needed")
case $expect in
  has) [ -n "$matches" ] && { echo "$(basename "$file") needs $matches"; exit 0; } ;;
  lacks) [ -z "$matches" ] && { echo "$(basename "$file") needs nothing matching $pattern"; exit 0; } ;;
  *) echo "usage: $0 READELF FILE has|lacks PATTERN" >&2; exit 2 ;;
esac
echo "$(basename "$file") $expect $pattern, but needs:"; echo "$needed"
exit 1
