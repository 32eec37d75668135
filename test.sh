#!/usr/bin/env bash
# Builds the test configuration (Debug, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test under CTest, headless. Then runs the kernel extension's suite and the
# race test of the whole road (label "portlatch") once more under ThreadSanitizer, from its
# own build tree that builds only those.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orv_install_packages

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DBUILD_TESTING=ON
cmake --build "$build" -j "$(orv_jobs)"

tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_SANITIZE=OFF \
    -DBUILD_TESTING=ON -DORV_BUILD_BENCH=OFF
cmake --build "$tsan" -j "$(orv_jobs)" --target portlatch_tests

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
(cd "$build" && ctest --output-on-failure -j "$(orv_jobs)" "$@")

# ThreadSanitizer needs a predictable address layout; run without address randomisation
# where the system lets us.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi
echo "== ThreadSanitizer: portlatch"
(cd "$tsan" && "${norandom[@]}" ctest --output-on-failure -j "$(orv_jobs)" -L portlatch "$@")
