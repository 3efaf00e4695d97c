#!/usr/bin/env bash
# The soak: builds the AddressSanitizer/UBSan editor and runs it in a pseudo-terminal under
# random terminal bytes for MINUTES (default 10). It fails on any sanitizer report, a hang (no
# output within 5 s of a window-size change) or a resident size that keeps growing, and prints
# the seed; a SEED given again replays the same input (timing aside).
#
#   scripts/soak.sh [MINUTES] [SEED]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQY_SANITIZE=ON >/dev/null
cmake --build "$root/build" -j2 --target quillory qy_soak
exec "$root/build/qy_soak" "${1:-10}" ${2:+"$2"}
