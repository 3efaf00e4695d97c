#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each in turn for the given number of seconds, starting from its seed inputs in
# fuzz/corpus/<target>/. New inputs collect in build-fuzz/corpus/<target>/, crashing ones in
# build-fuzz/crashes/<target>/. Ends with a table of executions per target; fails when any target
# found a crash, a time-out or a leak.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default: 60 seconds, every target)
#
# Installs clang when it is missing (not needed by the ordinary build and tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null |
     grep -q "install ok installed"; then
  "$root/scripts/setup.sh"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    clang libclang-rt-dev </dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQY_SANITIZE=ON -DQY_FUZZ=ON -DQY_TESTS=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# The targets' scratch files, and anything a crash leaves behind, stay in the build folder.
export TMPDIR="$build/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"

declare -A executions outcome
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  log="$build/fuzz_$t.log"
  echo "fuzz: $t for ${seconds}s"
  set +e
  # One job on one core: the machine's other core stays free.
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$t/" \
    "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$log" 2>&1
  status=$?
  set -e
  executions[$t]=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    outcome[$t]=clean
  else
    outcome[$t]="FAILED (status $status, see $log)"
    failed=1
    grep -m1 -E "ERROR: |fuzz check failed|runtime error" "$log" || true
  fi
done

printf '\n%-16s %14s  %s\n' target executions outcome
for t in "${targets[@]}"; do
  printf '%-16s %14s  %s\n' "$t" "${executions[$t]:-?}" "${outcome[$t]}"
done
exit $failed
