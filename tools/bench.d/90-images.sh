# Sizes of the firmware images (tools/checks.d/cm3-images.sh checks them
# against the memory map and prints them) and the ten biggest contributors
# to their code and constants.
set -eu
. tools/bench.d/common
cm3_build
out=build/bench.d/cm3-images.txt
sh tools/checks.d/cm3-images.sh >"$out"
cat "$out"
# "sizes: code C, constants K, zero-initialised Z (debug log D ...), initialised I, ..."
size() { awk -v m="== zerb_jorvex_$1" -v f="$2" '
    $0 == m { on = 1; next } /^== / { on = 0 }
    on && /sizes:/ { s = $0; sub(".*" f " ", "", s); sub(/[^0-9].*/, "", s); print s; exit }' "$out"; }
c5=$(size 512M code); c1=$(size 1G code)
k5=$(size 512M constants); k1=$(size 1G constants)
z5=$(size 512M zero-initialised); z1=$(size 1G zero-initialised)
d1=$(size 1G "debug log")
i5=$(size 512M initialised); i1=$(size 1G initialised)
echo "> Image sizes (bytes, link-time optimised; both images carry the 4,096-byte boot stack and the 1 MB notify region):"
echo "> "
echo "> | section | \`zerb_jorvex_512M\` | \`zerb_jorvex_1G\` |"
echo "> |---|---|---|"
echo "> | code | $(thousands "$c5") | $(thousands "$c1") |"
echo "> | constants | $(thousands "$k5") | $(thousands "$k1") |"
echo "> | zero-initialised data | $(thousands "$z5") (debug log inside) | $(thousands "$z1") + $(thousands "$d1") debug log in its own non-cached section |"
echo "> | initialised data | $(thousands "$i5") | $(thousands "$i1") |"
echo "> "
echo "> The ten biggest contributors to code and constants (\`zerb_jorvex_512M\`):"
echo "> "
echo "> | symbol | section | bytes |"
echo "> |---|---|---|"
elf=${JORVEX_CM3_BUILD:-build/cm3}/images/zerb_jorvex_512M
# Code and constants by the output section a symbol lies in, not by nm's
# letter: one writable input (a constructor's .init_array entry) makes the
# whole constants section writable, and nm then calls its tables data.
sect() { arm-none-eabi-readelf -S -W "$elf" | awk -v s="$1" '{ for (i = 1; i < NF; i++) if ($i == s) { print $(i + 2), $(i + 4); exit } }'; }
arm-none-eabi-nm -S -C --size-sort -r "$elf" | awk -v text="$(sect .text)" -v cnst="$(sect .const)" '
    function hex(h,    i, v) { h = tolower(h); v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
    function inside(a, r,    f) { split(r, f, " "); return (a >= hex(f[1])) && (a < hex(f[1]) + hex(f[2])) }
    NF >= 4 {
        a = hex($1)
        sec = inside(a, text) ? "code" : (inside(a, cnst) ? "constants" : "")
        if (sec == "") next
        sz = hex($2)
        name = $4; for (i = 5; i <= NF; i++) name = name " " $i
        printf "%d\t%s\t%s\n", sz, sec, name; if (++n == 10) exit }' |
    while IFS='	' read -r sz sec name; do echo "> | \`$name\` | $sec | $(thousands "$sz") |"; done
