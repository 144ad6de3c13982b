#!/usr/bin/env bash
# Runs each checker over the tree; prints one PASS or FAIL line per checker.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
check() {
  local name=$1; shift
  if "$@"; then
    echo "PASS $name"
  else
    echo "FAIL $name"
    status=1
  fi
}
check eslint bash -c 'cd ui && npx eslint .'
check typecheck bash -c 'cd ui && npx vue-tsc -p tsconfig.json'
check clang-format ./scripts/check-format.sh
exit "$status"
