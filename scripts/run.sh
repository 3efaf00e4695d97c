#!/usr/bin/env bash
# Installs what is missing, builds an optimised editor and starts it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQY_TESTS=OFF >/dev/null
cmake --build "$root/build-release" --target quillory
exec "$root/build-release/quillory" "$@"
