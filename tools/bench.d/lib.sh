# Helpers for the figure scripts of tools/bench (sourced).

# 1234567 -> 1,234,567
thousands() {
    echo "$1" | awk '{ s = $1; o = ""; while (length(s) > 3) { o = "," substr(s, length(s) - 2) o; s = substr(s, 1, length(s) - 3) } print s o }'
}

# The Cortex-M3 build (firmware images, emulated-board images), made if needed.
cm3_build() {
    b=${JORVEX_CM3_BUILD:-build/cm3}
    mkdir -p build
    cmake -S . -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-cm3.cmake" -DJORVEX_TARGET=cm3 >&2 &&
        cmake --build "$b" -j"${JORVEX_JOBS:-6}" >&2
}
