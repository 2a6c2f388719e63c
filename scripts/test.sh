#!/usr/bin/env bash
# Builds Tendrix and runs every test: the C++ tests (GoogleTest) and the Python tests (pytest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/scripts/build.sh" "$@"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --no-tests=error
