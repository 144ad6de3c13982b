#!/usr/bin/env bash
# Sets up, builds and runs every test tier; ends with one summary line.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh || exit 1
./scripts/build.sh || exit 1
# the program with its update settings pointed at the loopback update server of the app tier
cmake --build build -j"$(nproc)" --target orvane-update-test || exit 1

passed=0
failed=0
status=0
broken=""
logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT

tally() { passed=$((passed + $1)); failed=$((failed + $2)); }

# a tier whose script prints one PASS or FAIL line per check; none is a failure
tally_lines() {
  tally "$(grep -c '^PASS ' "$logdir/$1.log")" "$(grep -c '^FAIL ' "$logdir/$1.log")"
  grep -qE '^(PASS|FAIL) ' "$logdir/$1.log" || tally 0 1
}

tier() {
  local name=$1; shift
  echo "=== $name"
  "$@" 2>&1 | tee "$logdir/$name.log"
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || { status=1; broken+=" $name"; }
  return "$rc"
}

tier lint ./scripts/lint.sh
tally_lines lint

tier native ctest --test-dir build --output-on-failure -j"$(nproc)"
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$logdir/native.log" | tail -1)
if [ -n "$line" ]; then
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  tally $((t - f)) "$f"
else
  tally 0 1
fi

tier unit bash -c 'cd ui && npx vitest run --passWithNoTests'
# vitest may colour its summary even into a pipe
line=$(sed 's/\x1b\[[0-9;]*m//g' "$logdir/unit.log" | grep -E '^ *Tests +[0-9]' | tail -1)
p=$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+')
f=$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+')
if [ -n "$line" ]; then tally "${p:-0}" "${f:-0}"
elif ! grep -q 'No test files found' "$logdir/unit.log"; then tally 0 1
fi

node_tier() {
  local name=$1 dir=$2
  tier "$name" bash -c "cd ui && node --test --test-concurrency=${3:-1} --test-reporter=spec $dir"
  local p f
  p=$(grep -E '^ℹ pass [0-9]+' "$logdir/$name.log" | grep -oE '[0-9]+' | tail -1)
  f=$(grep -E '^ℹ fail [0-9]+' "$logdir/$name.log" | grep -oE '[0-9]+' | tail -1)
  tally "${p:-0}" "${f:-1}"
}
node_tier browser 'tests/e2e/browser/' 4
node_tier app 'tests/e2e/app/' 2

tier fuzz ./scripts/fuzz.sh
tally_lines fuzz

echo
# a tier can fail without a failed test (an unhandled error, a crash)
[ -z "$broken" ] || echo "tiers that exited non-zero:$broken"
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit "$status"
