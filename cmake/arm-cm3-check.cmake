# Refuses a Cortex-M3 build folder whose compiler or flags are not those of
# cmake/arm-cm3.cmake (a folder configured before a change of the flags, or
# by hand), so that sizes and counts read from it follow the sources.
#   cmake -DBUILD=build/cm3 -P cmake/arm-cm3-check.cmake
if(NOT DEFINED BUILD OR NOT EXISTS "${BUILD}/CMakeCache.txt")
    message(FATAL_ERROR "arm-cm3-check: ${BUILD} is not a configured build folder")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/arm-cm3.cmake)
load_cache("${BUILD}" READ_WITH_PREFIX got_ CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_ASM_FLAGS CMAKE_TOOLCHAIN_FILE)
set(bad "")
foreach(pair "C_FLAGS|${JORVEX_CM3_FLAGS}" "CXX_FLAGS|${JORVEX_CM3_CXX_FLAGS}" "ASM_FLAGS|${JORVEX_CM3_FLAGS}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 var)
    list(GET pair 1 want)
    if(NOT "${got_CMAKE_${var}}" STREQUAL "${want}")
        string(APPEND bad "\n  CMAKE_${var} is \"${got_CMAKE_${var}}\", the toolchain file gives \"${want}\"")
    endif()
endforeach()
get_filename_component(toolchain "${got_CMAKE_TOOLCHAIN_FILE}" NAME)
if(NOT toolchain STREQUAL "arm-cm3.cmake")
    string(APPEND bad "\n  its toolchain file is \"${got_CMAKE_TOOLCHAIN_FILE}\"")
endif()
if(bad)
    message(FATAL_ERROR "arm-cm3-check: ${BUILD} was not configured with the current cmake/arm-cm3.cmake:${bad}\n"
                        "Configure it again (cmake -S . -B ${BUILD} ...) or remove it.")
endif()
