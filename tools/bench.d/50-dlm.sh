# The display list manager's per-frame work (tools/bench-dlm.sh): firmware
# instructions per send interrupt, counted with callgrind.
set -eu
. tools/bench.d/common
mkdir -p build/bench.d
out=build/bench.d/dlm.txt
sh tools/bench-dlm.sh >"$out"
cat "$out"
instr() { awk -v m="$1:" '$1 == m { print $2 }' "$out"; }
for m in si1 si14 rewrite; do
    [ -n "$(instr $m)" ] || { echo "no $m figure in $out" >&2; exit 1; }
done
echo "| display list send interrupt, dispatch to release (1 no-op client / 14 no-op clients) | $X86: $(thousands "$(instr si1)") / $(thousands "$(instr si14)") |"
echo "| display list send interrupt applying 71 queued reload rewrites (1 client) | $X86: $(thousands "$(instr rewrite)") |"
