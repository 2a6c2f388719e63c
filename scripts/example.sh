#!/usr/bin/env bash
# Builds Tendrix and runs the example scene.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/scripts/build.sh"
"$build/examples/tendrix_example" "${1:-$build/example-output}"
# The rigger's Python session beside it: bind, weights, one OBJ per pose.
PYTHONPATH="$build/python" "$build/host/hostpy" --interactive "$root/examples/rigger_weights.py" "${1:-$build/example-output}/python"
# The same kind of arm built from Python through the scripting API, in a host session.
PYTHONPATH="$build/python" "$build/host/hostpy" "$root/examples/build_arm.py"
