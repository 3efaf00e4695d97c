#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every unit and end-to-end test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQY_SANITIZE=ON >/dev/null
cmake --build "$root/build"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
