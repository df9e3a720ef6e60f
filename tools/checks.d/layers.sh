#!/bin/sh
# The layer rule (README, "Layout"): no source includes a header of a layer
# above its own, nor the register definitions (hal/regs) outside hal/ and sim/
# (tools/layers.py), and no two files of the firmware or the
# simulation call each other in a circle (tools/file_cycles.py, over the host
# build's libraries: the build is made when it is missing, and a failed build
# fails the check).
set -u
status=0
python3 tools/layers.py || { echo "layers: upward or unresolved includes (above)"; status=1; }
build=${JORVEX_LAYERS_BUILD:-build/test}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja >/dev/null || { echo "layers: cannot configure $build"; exit 1; }
fi
cmake --build "$build" -j"${JORVEX_JOBS:-4}" >/dev/null || { echo "layers: cannot build $build"; exit 1; }
out=$(python3 tools/file_cycles.py "$build") || {
    printf '%s\n' "$out" | c++filt
    echo "layers: call cycles between files (above)"
    status=1
}
[ $status -eq 0 ] && echo "layers: ok"
exit $status
