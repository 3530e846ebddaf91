#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and runs every
# test: the fuzz targets (clang, a fixed number of inputs each), then the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

if ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
  cmake --build build/fuzz --target fuzzers
  (cd build/fuzz && ctest --output-on-failure -j"$jobs")
fi

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DGAME_SANITIZE=ON -DGAME_WERROR=ON -DGAME_BENCH=ON -DGAME_TEST_OPTIMIZE=-O0
cmake --build build/test
cd build/test
ctest --output-on-failure -j"$jobs"
