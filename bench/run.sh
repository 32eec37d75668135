#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each of them (or those named on the command line).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
orv_install_packages

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(orv_jobs)"

export QT_QPA_PLATFORM=offscreen
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
    mapfile -t benches < <(find "$build/bench-bin" -maxdepth 1 -type f -executable -name 'bench_*' -printf '%f\n' | sort)
fi
for bench in "${benches[@]}"; do
    echo "== $bench"
    "$build/bench-bin/$bench"
done
