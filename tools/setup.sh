#!/bin/sh
# Installs every Debian package the project needs. Idempotent and quick:
# apt-get runs only when a package is missing.
set -eu

PACKAGES="
cmake
ninja-build
g++
g++-multilib
googletest
gcc-arm-none-eabi
libstdc++-arm-none-eabi-newlib
libnewlib-arm-none-eabi
binutils
qemu-system-arm
qemu-system-x86
linux-headers-amd64
linux-image-amd64
busybox-static
cpio
kmod
make
build-essential
bc
python3
valgrind
clang
clang-14
libclang-rt-14-dev
"

missing=""
for p in $PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "setup: installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
