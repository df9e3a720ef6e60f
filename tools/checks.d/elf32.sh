#!/bin/sh
# Every test program is a 32-bit x86 ELF (the firmware's pointers are 32 bits).
set -eu
bad=0
n=0
progs=$(ctest --test-dir build/test --show-only=json-v1 2>/dev/null |
        awk '/"command" *:/ { want = 1; next } want && /"/ { sub(/^[^"]*"/, ""); sub(/".*$/, ""); print; want = 0 }' |
        sort -u)
for f in $progs; do
    [ -f "$f" ] || continue
    case "$f" in
        "$PWD"/build/test/*) ;;
        *) continue ;; # a tool that runs a test (cmake -P ...), not a test program
    esac
    # ELF class byte 1 = 32-bit; e_machine 3 = i386
    class=$(od -An -tu1 -j4 -N1 "$f" | tr -d ' ')
    mach=$(od -An -tu2 -j18 -N2 "$f" | tr -d ' ')
    case "$(od -An -c -N4 "$f" | tr -d ' ')" in
        *ELF*) ;;
        *) continue ;; # a script that runs a test, not a program
    esac
    n=$((n + 1))
    if [ "$class" != 1 ] || [ "$mach" != 3 ]; then
        echo "not a 32-bit x86 ELF: $f"
        bad=1
    fi
done
echo "$n test programs checked"
[ "$n" -gt 0 ] && [ $bad -eq 0 ]
