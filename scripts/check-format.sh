#!/usr/bin/env bash
# Fails when a native source file is not laid out as .clang-format says;
# `scripts/check-format.sh --fix` rewrites them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find native \( -name '*.cpp' -o -name '*.h' \) -type f | sort; ls bench/*.cpp)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
