#!/usr/bin/env bash
# Configures build/ (Release) and builds the given targets, or everything when none is given:
#   scripts/build.sh                               the application, tools, tests, benchmarks
#   scripts/build.sh scrapwell scrapwell-cli qdb   the application and its two tools only
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if (($# == 0)); then
    cmake --build build
else
    cmake --build build --target "$@"
fi
