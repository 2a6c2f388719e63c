#!/usr/bin/env bash
# Builds the triangle-mesh data reader's fuzz target with clang's libFuzzer and runs it for
# FUZZ_SECONDS (default 20) from the seeds in tests/fuzz. Skipped where clang++ is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}/fuzz
seconds=${FUZZ_SECONDS:-20}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
mkdir -p "$build"
# RapidJSON's internal stack offsets a null pointer before its first allocation, which is
# harmless; that one check stays off so that the others can stop the run.
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize=pointer-overflow \
  -fno-sanitize-recover=undefined \
  -I"$root" -I"$root/core" -I"$root/host/include" \
  "$root/tests/fuzz/fuzz_triangle_reader.cpp" "$root/deform/posespace/TriangleMeshReader.cpp" \
  "$root/host/src/math/MString.cpp" "$root/host/src/session/MGlobal.cpp" \
  -o "$build/fuzz_triangle_reader"
# Work on a copy of the seeds so that the inputs found stay out of the source tree.
rm -rf "$build/corpus" && mkdir -p "$build/corpus"
cp "$root"/tests/fuzz/triangle_reader_seeds/* "$build/corpus/"
cd "$build"
./fuzz_triangle_reader -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -dict="$root/tests/fuzz/triangle_reader.dict" corpus 2>fuzz.log || { tail -n 60 fuzz.log; exit 1; }
grep -E '^Done|stat::number_of_executed_units' fuzz.log || true
