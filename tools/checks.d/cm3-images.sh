#!/bin/sh
# Checks the firmware images zerb_jorvex_512M and zerb_jorvex_1G (built by the
# Cortex-M3 build in build/cm3) against the memory-map table, from their
# section headers and symbols:
#  - every region starts at the table's address and stays within its region:
#    used <= capacity (up to the next region above it; the table's sizes are
#    those of an earlier build), so none runs into the next; the table's
#    regions do not overlap;
#  - every allocated section lies in a region; the key objects sit where the
#    map puts them (vectors, notify region, descriptor pool, debug log, stack);
#  - the two images differ only where the map says: addresses, and the
#    debug-log objects in .bss (512M) or in their own non-cached section (1G);
#    same sections, sizes and symbols at the same offsets otherwise;
#  - no FILE-based stdio and no allocator of the C library.
# Prints the code, constant, zero-initialised and initialised data sizes.
set -u
build=${JORVEX_CM3_BUILD:-build/cm3}
# Figures only from a build with the toolchain file's current flags.
cmake -DBUILD="$build" -P "$(dirname "$0")/../../cmake/arm-cm3-check.cmake" || exit 1
dir="$build/images"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

for map in 512M 1G; do
    elf="$dir/zerb_jorvex_$map"
    [ -f "$elf" ] || { echo "cm3-images: missing $elf (Cortex-M3 build failed?)"; exit 1; }
    [ -f "$elf.regions" ] || { echo "cm3-images: missing $elf.regions"; exit 1; }
    # name addr size flags (allocated sections only)
    arm-none-eabi-readelf -S -W "$elf" | sed -n 's/^ *\[ *[0-9]*\] //p' |
        awk '$1 != "NULL" && $0 !~ /^ *$/ { print $1, $3, $5, $7, $2 }' >"$tmp/sec.$map"
    arm-none-eabi-nm -S "$elf" >"$tmp/nm.$map"
    # symbols: name value size section-name (defined objects and functions)
    arm-none-eabi-readelf -S -W "$elf" | sed -n 's/^ *\[ *\([0-9]*\)\] \([^ ]*\).*/\1 \2/p' >"$tmp/idx.$map"
    arm-none-eabi-readelf -s -W "$elf" |
        awk -v idx="$tmp/idx.$map" 'BEGIN { while ((getline l < idx) > 0) { split(l, a, " "); nm[a[1]] = a[2] } }
             ($4 == "FUNC" || $4 == "OBJECT") && $7 ~ /^[0-9]+$/ { print $8, $2, $3, nm[$7] }' |
        sort >"$tmp/sym.$map"
done

sec_field() { awk -v n="$2" -v f="$3" '$1 == n { print $f }' "$tmp/sec.$1"; }
sym_addr() { awk -v n="$2" '$NF == n { print $1; exit }' "$tmp/nm.$1"; }
hex2dec() { printf '%d' "0x$1"; }

for map in 512M 1G; do
    elf="$dir/zerb_jorvex_$map"
    regions="$elf.regions"
    echo "== zerb_jorvex_$map"
    # The table's own regions do not overlap (children lie inside their parent).
    grep -v '^#' "$regions" | awk -F'|' '
        { idx[NR] = $1; a[NR] = strtonum_($4); s[NR] = $5; p[NR] = $6; name[NR] = $2 }
        function strtonum_(h,   i, c, v) { v = 0; h = tolower(substr(h, 3))
            for (i = 1; i <= length(h); i++) { c = index("0123456789abcdef", substr(h, i, 1)) - 1; v = v * 16 + c }
            return v }
        END {
            for (i = 1; i <= NR; i++) for (j = 1; j <= NR; j++) {
                if (i == j) continue
                if (p[i] != "-" && p[i] == idx[j]) {
                    if (a[i] < a[j] || a[i] + s[i] > a[j] + s[j]) printf "FAIL: %s is not inside %s\n", name[i], name[j]
                    continue
                }
                if (p[j] != "-" && p[j] == idx[i]) continue
                if (i < j && a[i] < a[j] + s[j] && a[j] < a[i] + s[i]) printf "FAIL: regions %s and %s overlap\n", name[i], name[j]
            }
        }' >"$tmp/overlap"
    if [ -s "$tmp/overlap" ]; then cat "$tmp/overlap"; status=1; fi

    grep -v '^#' "$regions" | while IFS='|' read -r idx name sec addr size parent flags cap; do
        want=$(printf '%08x' "$addr")
        used_start=$(sym_addr "$map" "__jorv_used${idx}_start")
        used_end=$(sym_addr "$map" "__jorv_used${idx}_end")
        if [ "$parent" != "-" ] || [ -z "$(sec_field "$map" "$sec" 1)" ]; then
            # Part of another section, or an empty region: its symbols tell.
            if [ -z "$used_start" ]; then
                echo "FAIL: $name: no section $sec and no placement symbols"
                continue
            fi
            got=$used_start
            used=$(( $(hex2dec "$used_end") - $(hex2dec "$used_start") ))
            where="(inside $sec)"
            [ -z "$(sec_field "$map" "$sec" 1)" ] && where="(empty, no section)"
        else
            got=$(sec_field "$map" "$sec" 2)
            used=$(( $(hex2dec "$(sec_field "$map" "$sec" 3)") ))
            where="$sec"
            if [ "$idx" = 6 ]; then
                # initialised data and the boot stack after it
                top=$(sym_addr "$map" __boot_stack_top)
                used=$(( $(hex2dec "$top") - $(hex2dec "$got") ))
                where=".data + .stack"
            fi
        fi
        if [ "$got" != "$want" ]; then
            echo "FAIL: $name starts at 0x$got, the map says 0x$want"
        elif [ -z "$cap" ]; then
            echo "FAIL: $name: no capacity in $regions (stale regions file?)"
        elif [ "$used" -gt "$cap" ]; then
            echo "FAIL: $name takes $used bytes, more than its $cap up to the next region"
        else
            printf '  ok  %-30s 0x%s %9d of %10d bytes (listed %9d)  %s\n' "$name" "$got" "$used" "$cap" "$size" "$where"
        fi
    done >"$tmp/regions.out"
    cat "$tmp/regions.out"
    grep -q '^FAIL' "$tmp/regions.out" && status=1

    # Every allocated section lies in a region of the map (within its capacity).
    awk -F'|' 'NR == FNR { if ($0 !~ /^#/) { n++; lo[n] = $4; sz[n] = $8 } next }
        function h(x,   i, c, v) { v = 0; x = tolower(x); sub(/^0x/, "", x)
            for (i = 1; i <= length(x); i++) { c = index("0123456789abcdef", substr(x, i, 1)) - 1; v = v * 16 + c }
            return v }
        { split($0, f, " ") }
        f[4] ~ /A/ && h(f[3]) > 0 {
            a = h(f[2]); e = a + h(f[3]); ok = 0
            for (i = 1; i <= n; i++) if (a >= h(lo[i]) && e <= h(lo[i]) + sz[i]) ok = 1
            if (!ok) printf "FAIL: section %s (0x%s, 0x%s bytes) lies outside every region\n", f[1], f[2], f[3]
        }' "$regions" "$tmp/sec.$map" >"$tmp/stray"
    if [ -s "$tmp/stray" ]; then cat "$tmp/stray"; status=1; fi

    # Key objects where the map puts them.
    # $3 "opt": the object may be left out of the link (not used yet).
    expect_sym() {
        got=$(sym_addr "$map" "$1")
        if [ -z "$got" ] && [ "${3:-}" = opt ]; then
            echo "  --  $1 not linked in"
            return
        fi
        want=$(grep -v '^#' "$regions" | awk -F'|' -v i="$2" '$1 == i { print $4 }')
        want=$(printf '%08x' "$want")
        if [ "$got" != "$want" ]; then fail "$map: $1 at 0x$got, expected 0x$want"; fi
    }
    expect_sym gTarnosVectors 2
    expect_sym Tarnos_cm3BootStub 0
    expect_sym Tarnos_cm3FaultGate 1
    expect_sym Tarnos_cm3ResetEntry 3
    expect_sym hostNotifyMem 7
    expect_sym gJorvUtilsDescMemPool 8 opt
    expect_sym gRemoteDebug_coreObj 11
    # The page map (with its policy words) is data of the image, applied by its start-up.
    grep -q ' gJorvMemMaps$' "$tmp/nm.$map" || fail "$map: no memory-map/page-map table in the image"
    awk '$NF == "Tarnos_cm3BootHook" && $(NF-1) ~ /^[Tt]$/ { found = 1 } END { exit !found }' "$tmp/nm.$map" ||
        fail "$map: no start-up hook that applies the page map"
    entry=$(arm-none-eabi-readelf -h "$elf" | awk '/Entry point/ { sub(/^0x/, "", $4); print $4 }')
    reset=$(sym_addr "$map" Tarnos_cm3ResetEntry)
    [ $(( 0x$entry & ~1 )) -eq $(( 0x$reset )) ] || fail "$map: entry point 0x$entry is not the boot routine"
    stack=$(awk 'NF == 4 && $4 == "gTarnosBootStack" { print $2 }' "$tmp/nm.$map")
    [ "$(hex2dec "$stack")" -eq 4096 ] || fail "$map: boot stack is 0x$stack bytes, not 4096"
    # The initial stack pointer is the top of that stack (its guard word at the bottom).
    [ $(( 0x$(sym_addr "$map" gTarnosBootStack) + 4096 )) -eq $(( 0x$(sym_addr "$map" __boot_stack_top) )) ] ||
        fail "$map: the boot stack does not end at the initial stack pointer"
    # Standard output goes to the system print: the C library's FILE-based
    # stdio and its allocator stay out of the image.
    for s in __sinit __sfp _fflush_r __smakebuf_r __swsetup_r _vfprintf_r _printf_r _sbrk_r __malloc_free_list; do
        grep -q " $s\$" "$tmp/nm.$map" && fail "$map: the C library's $s is linked in"
    done
    vecs=$(sec_field "$map" .vecs 3)
    [ "$(hex2dec "$vecs")" -eq 320 ] || fail "$map: vector table is 0x$vecs bytes, not 320 (80 entries)"

    text=$(hex2dec "$(sec_field "$map" .text 3)")
    const=$(hex2dec "$(sec_field "$map" .const 3)")
    data=$(hex2dec "$(sec_field "$map" .data 3)")
    bss_common=$(( $(hex2dec "$(sym_addr "$map" __jorv_bss_common_end)") - $(hex2dec "$(sym_addr "$map" __bss_start)") ))
    dbg=$(( $(hex2dec "$(sym_addr "$map" __jorv_used11_end)") - $(hex2dec "$(sym_addr "$map" __jorv_used11_start)") ))
    nc=0
    for i in 7 8 9 10; do
        nc=$(( nc + $(hex2dec "$(sym_addr "$map" "__jorv_used${i}_end")") - $(hex2dec "$(sym_addr "$map" "__jorv_used${i}_start")") ))
    done
    if [ "$map" = 512M ]; then bss=$(( bss_common + dbg )); else bss=$bss_common; fi
    echo "  sizes: code $text, constants $const, zero-initialised $bss (debug log $dbg $( [ "$map" = 512M ] && echo inside || echo separate)), initialised $data, boot stack 4096, non-cached regions $nc"
    echo "$text $const $bss_common $dbg $data" >"$tmp/sizes.$map"
done

echo "== the two images"
# Same sections and sizes, apart from the debug-log section of the 1 GB image
# and the .bss, whose 512 MB form holds the debug log at its fixed place.
for map in 512M 1G; do
    awk '$4 ~ /A/ && $1 != ".bss" && $1 != ".bss:extMemNonCache:remoteDebugCoreShm" { print $1, $3 }' "$tmp/sec.$map" |
        sort >"$tmp/s.$map"
done
cp "$tmp/s.512M" "$tmp/s1"
cp "$tmp/s.1G" "$tmp/s2"
if ! cmp -s "$tmp/s1" "$tmp/s2"; then
    fail "sections differ:"; diff "$tmp/s1" "$tmp/s2" | head -20
fi
cmp -s "$tmp/sizes.512M" "$tmp/sizes.1G" || fail "code/constant/data/bss sizes differ: $(cat "$tmp/sizes.512M") vs $(cat "$tmp/sizes.1G")"
grep -q '^.bss:extMemNonCache:remoteDebugCoreShm ' "$tmp/sec.512M" && fail "512M has a separate debug-log section"
grep -q '^.bss:extMemNonCache:remoteDebugCoreShm ' "$tmp/sec.1G" || fail "1G has no separate debug-log section"
# Symbols: same names, sizes, and offsets within their section (the
# debug-log objects: within their region).
for map in 512M 1G; do
    awk -v secs="$tmp/sec.$map" -v nmf="$tmp/nm.$map" '
        function h(x,   i, c, v) { v = 0; x = tolower(x); sub(/^0x/, "", x)
            for (i = 1; i <= length(x); i++) { c = index("0123456789abcdef", substr(x, i, 1)) - 1; v = v * 16 + c }
            return v }
        BEGIN { while ((getline l < secs) > 0) { split(l, a, " "); base[a[1]] = h(a[2]) }
                while ((getline l < nmf) > 0) { split(l, a, " "); if (a[3] == "__jorv_used11_start" || a[2] == "__jorv_used11_start") dbg = h(a[1]) } }
        {
            s = $4; off = h($2) - base[s]
            if ($1 == "gRemoteDebug_coreObj") { s = "debuglog"; off = h($2) - dbg }
            if (s == ".text" || s == ".const" || s == ".data" || s == ".bss" || s == "debuglog" || s ~ /extMemNonCache/)
                printf "%s %d %s %d\n", $1, $3, (s ~ /remoteDebug/ ? "debuglog" : s), off
        }' "$tmp/sym.$map" | sort >"$tmp/symoff.$map"
done
if ! cmp -s "$tmp/symoff.512M" "$tmp/symoff.1G"; then
    fail "symbols differ in size or offset:"; diff "$tmp/symoff.512M" "$tmp/symoff.1G" | head -20
else
    echo "  ok  $(wc -l <"$tmp/symoff.512M") symbols with the same size and offset in both images"
fi
[ $status -eq 0 ] && echo "cm3-images: ok"
exit $status
