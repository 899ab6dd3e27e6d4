#!/usr/bin/env bash
# compile_probe.sh pass|fail HEADER COMPILER FLAGS...
# Compiles a source whose only line of interest includes HEADER ("a/B.h" or
# <b.h>), with the include flags of one layer. "pass": it must compile.
# "fail": it must fail because HEADER is not found; any other error proves
# nothing about the layers and fails the test.
set -uo pipefail
expect=$1 header=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
case $header in
  \<*) printf '#include %s\n' "$header" >"$dir/probe.cpp" ;;
  *) printf '#include "%s"\n' "$header" >"$dir/probe.cpp" ;;
esac
printf 'int main() { return 0; }\n' >>"$dir/probe.cpp"
out=$("$@" -fsyntax-only "$dir/probe.cpp" 2>&1)
rc=$?
name=${header#<}
name=${name%>}
case $expect in
  pass)
    ((rc == 0)) && { echo "$header is visible, as it should be"; exit 0; }
    echo "$header should compile here but does not:"; echo "$out"; exit 1 ;;
  fail)
    if ((rc != 0)) && grep -F -- "$name" <<<"$out" | grep -qE 'No such file or directory|file not found'; then
      echo "$header is out of reach, as it should be"; exit 0
    fi
    ((rc == 0)) && echo "$header compiles here, but this layer must not see it" \
      || { echo "the probe failed for another reason than a missing $header:"; echo "$out"; }
    exit 1 ;;
  *) echo "usage: $0 pass|fail HEADER COMPILER FLAGS..." >&2; exit 2 ;;
esac
