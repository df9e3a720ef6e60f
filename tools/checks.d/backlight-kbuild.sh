#!/bin/sh
# Builds the ledrix backlight module with kbuild against the installed Debian
# kernel headers (linux-headers-amd64), warnings as errors, out of tree in
# build/backlight-kbuild. Prints the kernel version and module information.
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${BACKLIGHT_KBUILD_DIR:-$ROOT/build/backlight-kbuild}

# The headers of the installed linux-image-amd64 kernel, not of the machine
# this runs on.
kver() {
    if [ -n "${BACKLIGHT_KVER:-}" ]; then echo "$BACKLIGHT_KVER"; return; fi
    dep=$(dpkg-query -W -f='${Depends}' linux-image-amd64 2>/dev/null \
          | sed -n 's/.*linux-image-\([0-9][^ ,]*-amd64\).*/\1/p')
    if [ -n "$dep" ] && [ -d "/usr/src/linux-headers-$dep" ]; then echo "$dep"; return; fi
    ls -d /usr/src/linux-headers-*-amd64 2>/dev/null | sed 's|.*/linux-headers-||' | sort -V | tail -n 1
}
KVER=$(kver)
KDIR=/usr/src/linux-headers-$KVER
if [ -z "$KVER" ] || [ ! -f "$KDIR/Makefile" ]; then
    echo "backlight-kbuild: FAIL: no kernel headers (install linux-headers-amd64)" >&2
    exit 1
fi

rm -rf "$OUT"
mkdir -p "$OUT"
cp "$ROOT/backlight/Kbuild" "$ROOT/backlight/ledrix_drv.c" "$OUT/"
if ! make -s -C "$KDIR" M="$OUT" KCFLAGS=-Werror modules >"$OUT/build.log" 2>&1; then
    cat "$OUT/build.log" >&2
    echo "backlight-kbuild: FAIL: kbuild against $KVER" >&2
    exit 1
fi
if [ -s "$OUT/build.log" ]; then cat "$OUT/build.log"; fi
# Info of the result: name, alias and licence are what user space relies on.
info=$(modinfo "$OUT/ledrix.ko")
echo "$info"
for want in "alias:          i2c:ledrix" "license:        GPL v2" \
            "description:    LCD/Backlight control for LEDRIX" "name:           ledrix" \
            "vermagic:       $KVER "; do
    if ! printf '%s\n' "$info" | grep -qF "$want"; then
        echo "backlight-kbuild: FAIL: modinfo lacks '$want'" >&2
        exit 1
    fi
done
echo "backlight-kbuild: PASS ($KVER)"
