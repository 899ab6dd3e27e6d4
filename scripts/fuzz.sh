#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 120).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-120}; shift || true
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTABULIFT_FUZZ=ON >/dev/null
cmake --build "$here/build-fuzz" -j"$(nproc)"
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$here"/fuzz/*_fuzzer.cpp; do [ -e "$f" ] && targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  corpus="$here/build-fuzz/corpus/$t"; mkdir -p "$corpus"
  seeds="$here/fuzz/seeds/$t"
  echo "== $t for ${seconds}s" >&2
  "$here/build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -5
done
