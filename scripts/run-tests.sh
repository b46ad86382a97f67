#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through
# CTest twice: a plain build, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer. Then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
ninja -C build -j"$jobs"
./scripts/isolated.sh ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
ninja -C build-asan -j"$jobs"
./scripts/isolated.sh ctest --test-dir build-asan --output-on-failure -j"$jobs"

./scripts/fuzz.sh 10
