# Cross-compilation for the Cortex-M3 core (Debian's gcc-arm-none-eabi).
#   cmake -S . -B build/cm3 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/arm-cm3.cmake -DJORVEX_TARGET=cm3
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
# The archives hold link-time-optimisation objects: the gcc wrappers give
# them the symbol index the linker needs.
set(CMAKE_AR arm-none-eabi-gcc-ar)
set(CMAKE_RANLIB arm-none-eabi-gcc-ranlib)

# No operating system to link test programs against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Link-time optimisation: the images are optimised whole (the link maps keep
# what only they refer to; see the image and smoke-image link rules).
set(JORVEX_CM3_FLAGS "-mcpu=cortex-m3 -mthumb -Os -ffunction-sections -fdata-sections -flto -flto-partition=one")
set(CMAKE_C_FLAGS_INIT "${JORVEX_CM3_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${JORVEX_CM3_FLAGS} -fno-exceptions -fno-rtti")
set(CMAKE_ASM_FLAGS_INIT "${JORVEX_CM3_FLAGS}")

set(JORVEX_TARGET "cm3" CACHE STRING "host or cm3" FORCE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
