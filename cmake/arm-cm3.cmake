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
set(JORVEX_CM3_CXX_FLAGS "${JORVEX_CM3_FLAGS} -fno-exceptions -fno-rtti")
# Written into the cache at every configure, not only a new folder's first
# (as *_FLAGS_INIT would be): a build folder configured before a change of
# these flags builds with the current ones after its next configure.
# cmake/arm-cm3-check.cmake refuses a folder whose flags differ.
set(CMAKE_C_FLAGS "${JORVEX_CM3_FLAGS}" CACHE STRING "Cortex-M3 C flags (set by the toolchain file)" FORCE)
set(CMAKE_CXX_FLAGS "${JORVEX_CM3_CXX_FLAGS}" CACHE STRING "Cortex-M3 C++ flags (set by the toolchain file)" FORCE)
set(CMAKE_ASM_FLAGS "${JORVEX_CM3_FLAGS}" CACHE STRING "Cortex-M3 assembler flags (set by the toolchain file)" FORCE)

set(JORVEX_TARGET "cm3" CACHE STRING "host or cm3" FORCE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
