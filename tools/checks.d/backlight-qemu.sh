#!/bin/sh
# Real-kernel test of the ledrix backlight module: boots Debian's kernel
# (linux-image-amd64) under qemu (TCG) with a busybox initramfs, emulates the
# LED driver chip with i2c-stub, declares a "ledrix" device on the stub bus
# and checks the chip's registers and the SMBus writes (through the kernel's
# smbus trace events) for probe, brightness, bl_power, suspend/resume and
# unload. Prints PASS or FAIL; bounded by BACKLIGHT_QEMU_TIMEOUT (240 s).
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=${BACKLIGHT_QEMU_DIR:-$ROOT/build/backlight-qemu}
TIMEOUT=${BACKLIGHT_QEMU_TIMEOUT:-240}
# The board declares the chip; any free 7-bit address serves the stub.
ADDR=0x30

fail() { echo "backlight-qemu: FAIL: $*" >&2; exit 1; }

for tool in qemu-system-x86_64 cpio gzip timeout /bin/busybox; do
    command -v "$tool" >/dev/null 2>&1 || fail "missing $tool (see tools/setup.sh)"
done

# The installed linux-image-amd64 kernel (headers of the same version).
KVER=${BACKLIGHT_KVER:-$(dpkg-query -W -f='${Depends}' linux-image-amd64 2>/dev/null \
      | sed -n 's/.*linux-image-\([0-9][^ ,]*-amd64\).*/\1/p')}
[ -n "$KVER" ] || KVER=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sed 's|.*/vmlinuz-||' | sort -V | tail -n 1)
KERNEL=/boot/vmlinuz-$KVER
MODDIR=/lib/modules/$KVER
[ -r "$KERNEL" ] || fail "no readable $KERNEL (install linux-image-amd64)"
[ -f "$MODDIR/modules.dep" ] || fail "no $MODDIR/modules.dep"

rm -rf "$WORK"
mkdir -p "$WORK/root/bin" "$WORK/root/modules" "$WORK/root/proc" "$WORK/root/sys" \
         "$WORK/root/dev" "$WORK/root/tmp"

BACKLIGHT_KVER=$KVER BACKLIGHT_KBUILD_DIR="$WORK/kbuild" \
    "$ROOT/tools/checks.d/backlight-kbuild.sh" >"$WORK/kbuild.log" 2>&1 \
    || { cat "$WORK/kbuild.log" >&2; fail "module build"; }
cp "$WORK/kbuild/ledrix.ko" "$WORK/root/modules/"

# Copies a module and the modules it needs, uncompressed, and appends them
# to the load order. modules.dep lists all of a module's dependencies, to be
# loaded from the last one, as modprobe does.
LOADORDER=
copy_module() { # <path in modules dir>
    cn=$(basename "$1"); cn=${cn%%.ko*}
    case " $LOADORDER " in *" $cn "*) return ;; esac
    case "$1" in
        *.xz)  xz -dc "$MODDIR/$1" >"$WORK/root/modules/$cn.ko" ;;
        *.zst) zstd -qdc "$MODDIR/$1" >"$WORK/root/modules/$cn.ko" ;;
        *.gz)  gzip -dc "$MODDIR/$1" >"$WORK/root/modules/$cn.ko" ;;
        *)     cp "$MODDIR/$1" "$WORK/root/modules/$cn.ko" ;;
    esac
    LOADORDER="$LOADORDER $cn"
}
add_module() { # <module name>
    line=$(grep -E "(^|/)$1\.ko(\.xz|\.zst|\.gz)?:" "$MODDIR/modules.dep" | head -n 1)
    [ -n "$line" ] || fail "module $1 not in $MODDIR/modules.dep (built in?)"
    rev=
    for d in ${line#*:}; do rev="$d $rev"; done
    for d in $rev; do copy_module "$d"; done
    copy_module "${line%%:*}"
}
# The backlight class and the I2C core are usually built in; load them if not.
for m in i2c-core backlight; do
    if grep -qE "(^|/)$m\.ko(\.xz|\.zst|\.gz)?:" "$MODDIR/modules.dep"; then add_module "$m"; fi
done
add_module i2c-stub
add_module i2c-dev

cp /bin/busybox "$WORK/root/bin/busybox"
ln -s busybox "$WORK/root/bin/sh"

cat >"$WORK/root/init" <<INIT
#!/bin/sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tracefs tracefs /sys/kernel/tracing 2>/dev/null
ADDR=$ADDR
LOADORDER="$LOADORDER"
INIT
cat >>"$WORK/root/init" <<'INIT'
T=/sys/kernel/tracing
BL=/sys/class/backlight/ledrix-bl
FAILS=0
bad() { echo "LEDRIX-CHECK: FAIL: $*"; FAILS=$((FAILS + 1)); }
ok() { echo "LEDRIX-CHECK: ok: $*"; }
expect() { # what got want
    if [ "$2" = "$3" ]; then ok "$1 = $2"; else bad "$1 = '$2', want '$3'"; fi
}
reg() { i2cget -f -y "$BUS" "$ADDR" "$1" b 2>&1; }
regs() { echo "$(reg 0x00) $(reg 0x0c) $(reg 0x04) $(reg 0x0d)"; }
# The chip writes to the stub's address since the last call, "reg<-value".
writes() {
    sed -n "s/.*smbus_write: i2c-$BUS a=0*${ADDR#0x} f=[0-9a-f]* c=\([0-9a-f]*\) BYTE_DATA l=1 \[\([0-9a-f]*\)\].*/\1<-\2/p" $T/trace | tr '\n' ' ' | sed 's/ $//'
    echo > $T/trace
}

run() {
    for m in $LOADORDER; do
        if [ "$m" = i2c-stub ]; then insmod /modules/$m.ko chip_addr=$ADDR || { bad "insmod $m"; return; }
        else insmod /modules/$m.ko || { bad "insmod $m"; return; }; fi
    done
    BUS=
    for d in /sys/bus/i2c/devices/i2c-*; do
        if [ "$(cat $d/name)" = "SMBus stub driver" ]; then BUS=${d##*/i2c-}; fi
    done
    [ -n "$BUS" ] || { bad "no stub bus"; return; }
    [ -e /dev/i2c-$BUS ] || { bad "no /dev/i2c-$BUS"; return; }
    [ -d $T/events/smbus/smbus_write ] || { bad "no smbus trace events"; return; }

    # Something other than the driver's values, so that every write shows.
    for r in 0x00 0x0c 0x04 0x0d; do i2cset -f -y $BUS $ADDR $r 0x5a b; done
    echo 1 > $T/events/smbus/smbus_write/enable
    echo > $T/trace

    insmod /modules/ledrix.ko || { bad "insmod ledrix"; return; }
    expect "writes at load" "$(writes)" ""
    echo "ledrix $ADDR" > /sys/bus/i2c/devices/i2c-$BUS/new_device
    [ -d $BL ] || { bad "ledrix-bl not registered"; return; }
    expect "probe writes" "$(writes)" "0<-00 c<-21 4<-ff d<-11"
    expect "probe chip" "$(regs)" "0x00 0x21 0xff 0x11"
    expect "max_brightness" "$(cat $BL/max_brightness)" 255
    expect "brightness" "$(cat $BL/brightness)" 255
    expect "actual_brightness" "$(cat $BL/actual_brightness)" 255
    expect "type" "$(cat $BL/type)" raw
    expect "driver" "$(basename $(readlink /sys/bus/i2c/devices/$BUS-00${ADDR#0x}/driver))" ledrix

    echo 128 > $BL/brightness
    expect "brightness 128 writes" "$(writes)" "0<-00 c<-21 4<-80 d<-11"
    expect "brightness 128 chip" "$(regs)" "0x00 0x21 0x80 0x11"
    expect "actual_brightness" "$(cat $BL/actual_brightness)" 128

    echo 256 > $BL/brightness 2>/dev/null && bad "brightness 256 accepted"
    expect "brightness 256 writes" "$(writes)" ""

    echo 0 > $BL/brightness
    expect "brightness 0 writes" "$(writes)" "0<-00 c<-21 4<-00 d<-11"
    echo 128 > $BL/brightness
    writes >/dev/null

    echo 4 > $BL/bl_power
    writes >/dev/null
    expect "bl_power off chip" "$(regs)" "0x00 0x21 0x80 0x11"
    expect "bl_power off actual_brightness" "$(cat $BL/actual_brightness)" 128
    echo 0 > $BL/bl_power
    writes >/dev/null

    # Suspend with the devices test level: devices suspend and resume at once.
    [ -e /sys/module/suspend/parameters/pm_test_delay ] && echo 0 > /sys/module/suspend/parameters/pm_test_delay
    if echo devices > /sys/power/pm_test; then
        if echo freeze > /sys/power/state; then
            expect "suspend/resume writes" "$(writes)" \
                "0<-00 c<-21 4<-00 d<-11 0<-00 c<-21 4<-80 d<-11"
        else
            bad "suspend to idle failed"
        fi
        echo none > /sys/power/pm_test
    else
        bad "no pm_test"
    fi
    expect "resumed chip" "$(regs)" "0x00 0x21 0x80 0x11"
    expect "resumed actual_brightness" "$(cat $BL/actual_brightness)" 128

    rmmod ledrix || { bad "rmmod ledrix"; return; }
    [ -e $BL ] && bad "ledrix-bl still there after unload"
    [ -e $BL ] || ok "ledrix-bl gone"
    expect "unload writes" "$(writes)" ""
    expect "unloaded chip" "$(regs)" "0x00 0x21 0x80 0x11"
    echo 0 > $T/events/smbus/smbus_write/enable
    echo "$ADDR" > /sys/bus/i2c/devices/i2c-$BUS/delete_device

    # An unsigned out-of-tree module taints the kernel; nothing else may show.
    if dmesg | grep -v 'module verification failed' \
             | grep -E 'WARNING|BUG|Oops|invalid backlight|ledrix.*(fail|error)'; then
        bad "kernel log"
    fi
}
run
if [ "$FAILS" -eq 0 ]; then echo "LEDRIX-RESULT: PASS"; else echo "LEDRIX-RESULT: FAIL ($FAILS)"; fi
poweroff -f
INIT
chmod +x "$WORK/root/init"

(cd "$WORK/root" && find . | cpio -o -H newc --quiet | gzip -1) >"$WORK/initramfs.gz"

echo "backlight-qemu: booting $KERNEL"
set +e
timeout --kill-after=10 "$TIMEOUT" qemu-system-x86_64 -accel tcg -m 256M -nographic -no-reboot -net none \
    -kernel "$KERNEL" -initrd "$WORK/initramfs.gz" \
    -append "console=ttyS0 panic=-1 quiet loglevel=4 rdinit=/init" \
    </dev/null >"$WORK/console.log" 2>&1
rc=$?
set -e
tr -d '\r' <"$WORK/console.log" | grep -aE 'LEDRIX-|WARNING|BUG|Oops|Kernel panic' \
    | sed 's/.*\(LEDRIX-\)/\1/' || true
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    fail "qemu did not finish within ${TIMEOUT}s (log: $WORK/console.log)"
fi
if tr -d '\r' <"$WORK/console.log" | grep -aq 'LEDRIX-RESULT: PASS'; then
    echo "backlight-qemu: PASS ($KVER)"
    exit 0
fi
fail "see $WORK/console.log"
