#!/usr/bin/env bash
# Builds the benchmarks in Release (build-release/, or $BENCH_BUILD_DIR built as
# $BENCH_BUILD_TYPE), runs them and prints each measured ratio beside its target. Every ratio
# compares two timings of one run.
#   ./scripts/bench.sh           full runs (a few minutes on 8 cores)
#   ./scripts/bench.sh --smoke   a few iterations each: checks that they run, not the numbers
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-release}
smoke=0
[[ "${1:-}" == "--smoke" ]] && smoke=1

BUILD_DIR="$build" BUILD_TYPE=${BENCH_BUILD_TYPE:-Release} "$root/scripts/build.sh" -DTENDRIX_BUILD_BENCH=ON >/dev/null
export TENDRIX_BUILD_DIR="$build"
out="$build/bench-results"
mkdir -p "$out"

run() {
    local name=$1
    shift
    local args=(--benchmark_out="$out/$name.json" --benchmark_out_format=json)
    if [[ $smoke == 1 ]]; then
        args+=(--benchmark_min_time=0.01)
    fi
    "$build/bench/$name" "${args[@]}" "$@" >"$out/$name.txt"
}

if [[ $smoke == 1 ]]; then
    # One small case of each, enough to see every ratio computed.
    run bench_deform --benchmark_filter='BM_DeformPointsWithInfluences/points:10000/fields:1/parallel:0|BM_LinearBlendSkinning/points:10000/parallel:0'
    run bench_bind --benchmark_filter='BM_BindPoints/points:10000|BM_DeformPoints/points:10000|BM_DeformThreads/threads:2'
    run bench_spline --benchmark_filter='BM_ClosestParam/segments:4/round:1'
    run bench_rbf --benchmark_filter='BM_RbfSolve/poses:4'
    run bench_deformer_graph
    TENDRIX_THREADS=1 run bench_field_budget --benchmark_filter='BM_WorstFieldSettings/volume'
    run bench_paint_undo
else
    run bench_deform
    run bench_bind
    run bench_spline --benchmark_filter=BM_ClosestParam
    run bench_rbf
    run bench_deformer_graph
    # The deform-field settings' work budget is for one core.
    TENDRIX_THREADS=1 run bench_field_budget
    run bench_paint_undo
fi

# Building a chain joint by joint through the scripting API, in a host session.
chain=(/usr/bin/python3 "$root/bench/chain_bench.py")
[[ $smoke == 1 ]] && chain+=(--smoke)
PYTHONPATH="$build/python" "${chain[@]}" >"$out/chain_bench.txt"

# The scripting layer's weight calls on a 10,000-vertex mesh, in seconds against 1 s each.
weights=(/usr/bin/python3 "$root/bench/weights_bench.py")
[[ $smoke == 1 ]] && weights+=(--smoke)
PYTHONPATH="$build/python" "${weights[@]}" >"$out/weights_bench.txt"

# Memory kept per create-pose-delete cycle of a small rig beside the host's own cycle.
memory=(/usr/bin/python3 "$root/bench/memory_cycle_bench.py")
[[ $smoke == 1 ]] && memory+=(--smoke)
PYTHONPATH="$build/python" "${memory[@]}" >"$out/memory_cycle_bench.txt"

/usr/bin/python3 - "$out" "$smoke" <<'EOF'
import json, os, sys

out, smoke = sys.argv[1], sys.argv[2] == "1"
runs = {}
for name in os.listdir(out):
    if name.endswith(".json"):
        with open(os.path.join(out, name)) as f:
            for b in json.load(f).get("benchmarks", []):
                key = b["name"]
                for suffix in ("/real_time", "/iterations", "/min_time"):
                    key = key.split(suffix)[0]
                runs[key] = b

def value(name, counter):
    b = runs.get(name)
    return None if b is None else b.get(counter)

def time(name):
    b = runs.get(name)
    return None if b is None else b["real_time"]

rows = []
def row(what, measured, target, good):
    ok = measured is not None and good(measured)
    shown = "-" if measured is None else "%.2f" % measured
    rows.append((what, shown, target, "ok" if ok else ("missed" if measured is not None else "not run")))

row("deform, 1 field, 1 thread: x LBS loop (100k)",
    value("BM_DeformPointsWithInfluences/points:100000/fields:1/parallel:0", "lbs_ratio")
    or value("BM_DeformPointsWithInfluences/points:10000/fields:1/parallel:0", "lbs_ratio"), "<= 12", lambda v: v <= 12)
one, four = time("BM_DeformPointsWithInfluences/points:100000/fields:1/parallel:0"), \
    time("BM_DeformPointsWithInfluences/points:100000/fields:4/parallel:0")
row("deform, 4 fields over 1 field (1 thread)", four / one if one and four else None, "<= 4.4", lambda v: v <= 4.4)
row("full bind 50k x 2 fields: serial over parallel",
    value("BM_BindPoints/points:50000", "serial_ratio") or value("BM_BindPoints/points:10000", "serial_ratio"),
    ">= 5", lambda v: v >= 5)
for label, bench in (("bind", "BM_BindPoints"), ("deform", "BM_DeformPoints")):
    per = [value("%s/points:%d" % (bench, n), "ns_per_point") for n in (10000, 50000, 200000)]
    per = [p for p in per if p]
    row("%s time per point, 200k over 10k" % label, per[-1] / per[0] if len(per) == 3 else None, "<= 1.3",
        lambda v: v <= 1.3)
for segments, points in ((4, 257), (16, 1025), (64, 4097)):
    for round_ in (0, 1):
        target = 3 if points == 257 else 10
        row("closest param, %d cache points, %s: scan over tree" % (points, "round the curve" if round_ else "in bounds"),
            value("BM_ClosestParam/segments:%d/round:%d" % (segments, round_), "scan_ratio"), ">= %d" % target,
            lambda v, t=target: v >= t)
for poses in (4, 16, 64):
    row("RBF solve, 2000 vertices, %d poses: direct over batched" % poses,
        value("BM_RbfSolve/poses:%d" % poses, "direct_ratio"), ">= 10", lambda v: v >= 10)
row("deformer through the host graph over bare core", value("BM_DeformerThroughTheGraph", "core_ratio"),
    "<= 1.3", lambda v: v <= 1.3)
for label in ("lattice", "relaxation", "volume", "subdivision", "everything"):
    name = "BM_WorstFieldSettings/" + label
    row("field settings at the budget's edge (%s): seconds, 1 core" % label, value(name, "seconds"), "<= 1",
        lambda v: v <= 1)
    row("field settings at the budget's edge (%s): peak MB added" % label, value(name, "peak_MB"), "<= 256",
        lambda v: v <= 256)
stroke = "BM_PaintStrokeMemory"
row("paint stroke, 1,000 dabs over 200 of 20,000 vertices: MB kept", value(stroke, "stroke_MB"), "< 25",
    lambda v: v < 25)
row("the same stroke after flushUndo: MB kept", value(stroke, "flushed_MB"), "< 1", lambda v: v < 1)
for threads in (2, 4, 8):
    row("deform speed-up on %d threads" % threads, value("BM_DeformThreads/threads:%d" % threads, "speedup"),
        "(measured)", lambda v: True)

chain = None
with open(os.path.join(out, "chain_bench.txt")) as f:
    for line in f:
        if line.startswith("end over start"):
            chain = float(line.split()[-1])
row("chain: a joint added at the end, last calls over first", chain, "<= 2", lambda v: v <= 2)

width = max(len(r[0]) for r in rows)
print("%-*s  %9s  %7s  %s" % (width, "ratio", "measured", "target", ""))
for what, shown, target, verdict in rows:
    print("%-*s  %9s  %7s  %s" % (width, what, shown, target, verdict))
if smoke:
    print("(smoke run: too few iterations for the numbers to mean much)")
EOF
cat "$out/weights_bench.txt"
cat "$out/chain_bench.txt"
cat "$out/memory_cycle_bench.txt"
