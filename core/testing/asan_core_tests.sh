#!/bin/sh
# Builds the core's unit tests with AddressSanitizer (leak checking included) in a build
# directory of their own and runs them. Usage: asan_core_tests.sh [build-dir] [gtest filter]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build-asan"}
filter=${2:-*}

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" \
  -DHALVORSINE_BUILD_SHELL=OFF -DHALVORSINE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target halvorsine_core_tests
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  "$build/core/halvorsine_core_tests" --gtest_filter="$filter"
