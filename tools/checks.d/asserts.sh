#!/bin/sh
# Assertions that state one thing (tools/asserts.py): no assertion joins
# conditions with &&, and none is followed by an if on its own condition
# (JORV_assertOr asserts and refuses in one statement). The finder checks
# itself on its own cases first. Needs python3; without it the check is
# skipped.
set -u
command -v python3 >/dev/null 2>&1 || { echo "asserts: skipped (no python3)"; exit 0; }
python3 tools/asserts.py --self-test || { echo "asserts: the finder fails its own cases (above)"; exit 1; }
python3 tools/asserts.py || { echo "asserts: assertions to split or to make JORV_assertOr (above)"; exit 1; }
echo "asserts: ok"
