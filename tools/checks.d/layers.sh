#!/bin/sh
# The layer rule (README, "Layout"): no source includes a header of a layer
# above its own (tools/layers.py), and no two firmware files call each other
# in a circle (tools/file_cycles.py, over the host build's libraries).
set -u
status=0
python3 tools/layers.py || { echo "layers: upward includes (above)"; status=1; }
if [ -d build/test ]; then
    out=$(python3 tools/file_cycles.py build/test) || {
        printf '%s\n' "$out" | c++filt
        echo "layers: call cycles between files (above)"
        status=1
    }
fi
[ $status -eq 0 ] && echo "layers: ok"
exit $status
