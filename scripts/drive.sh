#!/usr/bin/env bash
# The random event-stream driver for as long as asked: every mode of the editor under random
# keys, mouse events, pastes, window sizes and quits, in process, with AddressSanitizer and
# UBSan. A failure names its seed and the events before it; the same seed replays them.
#
#   scripts/drive.sh [SECONDS] [SEED] [EVENTS]   (default 60 seconds, a random seed; with EVENTS,
#                                                that many events instead of a time)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQY_SANITIZE=ON >/dev/null
cmake --build "$root/build" -j2 --target qy_tests
echo "drive: seed $seed"
if [ -n "${3:-}" ]; then
  export QY_DRIVE_EVENTS=$3
else
  export QY_DRIVE_SECONDS=$seconds
fi
QY_DRIVE_SEED=$seed exec "$root/build/qy_tests" --gtest_filter='EventDriver.*'
