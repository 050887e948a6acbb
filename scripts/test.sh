#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#  1. build-sanitize/: the libraries without widgets (store, content, model, settings, rules,
#     data, capture, the paste, search and output logic), their tests under AddressSanitizer and
#     UndefinedBehaviorSanitizer, and short libFuzzer runs (clang);
#  2. build/: the full build in Release, the optimisation the package ships with, and all its
#     tests (its CTest summary is the last thing printed).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh || exit 1

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSCRAPWELL_CORE_ONLY=ON -DSCRAPWELL_SANITIZE=ON -DSCRAPWELL_FUZZ=ON -DSCRAPWELL_BENCH=OFF \
    >/dev/null || exit 1
cmake --build build-sanitize || exit 1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build build || exit 1

echo "== Sanitizer and fuzz tests (build-sanitize)"
(cd build-sanitize && ctest --output-on-failure -j "$(nproc)") || status=1
echo "== All tests (build)"
(cd build && ctest --output-on-failure -j "$(nproc)") || status=1
exit $status
