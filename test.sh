#!/usr/bin/env bash
# Builds and runs every test, in the release preset and under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
for preset in release sanitize; do
  echo "== $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
