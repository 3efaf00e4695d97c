#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; extra arguments go to Google Benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQY_TESTS=OFF -DQY_BENCH=ON >/dev/null
cmake --build "$root/build-bench" --target qy_bench
exec "$root/build-bench/qy_bench" "$@"
