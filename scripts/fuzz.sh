#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly from its
# seed corpus with a fixed seed; prints one PASS or FAIL line per target.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
cmake -S native/fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build/fuzz -j4 >/dev/null || exit 1
status=0
for target in decode zip_extract; do
  work=$(mktemp -d)
  mkdir "$work/corpus"
  cp native/fuzz/corpus/"$target"/* "$work/corpus"/
  mkdir "$work/tmp"
  if TMPDIR="$work/tmp" ./build/fuzz/"$target"_fuzz -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 \
       -artifact_prefix=build/fuzz/"$target"- "$work/corpus" >build/fuzz/"$target".log 2>&1; then
    echo "PASS $target"
  else
    echo "FAIL $target (see build/fuzz/$target.log)"
    tail -20 build/fuzz/"$target".log
    status=1
  fi
  rm -rf "$work"
done
exit "$status"
