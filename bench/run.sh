#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/) and runs them. Not part of the tests.
# Big fixture files go to $SCRAPWELL_BENCH_DIR (default /tmp/scrapwell-bench, several GiB).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench
for bench in $(find build-bench/bench -type f -name '*_bench' -perm -u+x | sort); do
    echo "== $bench"
    "$bench" "$@"
done
