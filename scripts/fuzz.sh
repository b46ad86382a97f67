#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (both sanitizers) and runs
# each one for the given number of seconds (default 60), starting from its
# seeds in fuzz/corpus/<name>/. New inputs go to a temporary folder, so the
# repository's seeds stay as they are; an input that fails is kept in
# build-fuzz/fuzz/artifacts/<name>/. Every target runs in a network namespace
# of its own (scripts/isolated.sh). Exits non-zero when a target fails.
#   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${RZ_FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DRZ_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
ninja -C "$build" fuzz

status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  name=${name#fuzz_}
  work=$(mktemp -d)
  log="$work.log"
  artifacts="$build/fuzz/artifacts/$name"
  mkdir -p "$artifacts"
  echo "== fuzz_$name: $seconds s"
  if ./scripts/isolated.sh "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$name" \
      >"$log" 2>&1; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
  else
    tail -n 60 "$log"
    echo "fuzz_$name FAILED (inputs in $artifacts)"
    status=1
  fi
  rm -rf "$work" "$log"
done
exit $status
