#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for FUZZ_SECONDS (default 150)
# from its corpus in tests/fuzz/corpus/<target>: the triangle-mesh data reader, and the C-ABI
# spline and deform-field entry points (which link the host library of $BUILD_DIR, so run
# this after a build). Skipped where clang++ is missing, except in CI (CI=true), where a
# fuzz step that never ran must not pass.
#
# FUZZ_MERGE=1 folds what a run found into the corpus in the source tree, minimised; commit
# the result when it adds coverage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
build=$build_dir/fuzz
seconds=${FUZZ_SECONDS:-150}
if ! command -v clang++ >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "fuzz: clang++ not found: the fuzz targets cannot be built" >&2
    exit 1
  fi
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
if [ ! -f "$build_dir/host/libhost.so" ]; then
  echo "fuzz: $build_dir/host/libhost.so missing: build the project first"
  exit 1
fi
mkdir -p "$build"
# RapidJSON's internal stack offsets a null pointer before its first allocation, which is
# harmless; that one check stays off so that the others can stop the run.
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize=pointer-overflow
  -fno-sanitize-recover=undefined -I"$root" -I"$root/core" -I"$root/host/include")

clang++ "${flags[@]}" \
  "$root/tests/fuzz/fuzz_triangle_reader.cpp" "$root/deform/posespace/TriangleMeshReader.cpp" \
  "$root/plugin/shell/NumberText.cpp" "$root/host/src/math/MString.cpp" \
  "$root/host/src/session/MGlobal.cpp" -o "$build/fuzz_triangle_reader" &
clang++ "${flags[@]}" -I"$root/tests/core" \
  "$root/tests/fuzz/fuzz_spline_abi.cpp" "$root"/core/*.cpp "$root/deform/field/DeformFieldBuild.cpp" \
  -L"$build_dir/host" -Wl,-rpath,"$build_dir/host" -lhost -ldl \
  -o "$build/fuzz_spline_abi" &
# Each wait on its own line, so that either build failing stops the script here.
wait %1
wait %2

run() {
  local target=$1 max_len=$2 corpus=$root/tests/fuzz/corpus/$1
  shift 2
  # Work on a copy of the corpus so that the inputs found stay out of the source tree.
  rm -rf "$build/$target.corpus" && mkdir -p "$build/$target.corpus"
  cp "$corpus"/* "$build/$target.corpus/"
  echo "fuzz: $target for ${seconds}s from $(ls "$corpus" | wc -l) corpus inputs"
  (cd "$build" && "./fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    "$@" "$target.corpus" 2>"$target.log") || { tail -n 60 "$build/$target.log"; return 1; }
  grep -E '^Done|stat::number_of_executed_units' "$build/$target.log" | sed "s/^/fuzz: $target: /" || true
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    mkdir -p "$build/$target.merged"
    (cd "$build" && "./fuzz_$target" -merge=1 -max_len="$max_len" "$target.merged" "$corpus" \
      "$target.corpus" 2>>"$target.log")
    rm -f "$corpus"/* && cp "$build/$target.merged"/* "$corpus/"
  fi
}
# The two targets run side by side: each fuzzer is one process on one core.
run triangle_reader 4096 -dict="$root/tests/fuzz/triangle_reader.dict" &
reader=$!
run spline_abi 512 &
spline=$!
status=0
wait "$reader" || status=1
wait "$spline" || status=1
exit "$status"
