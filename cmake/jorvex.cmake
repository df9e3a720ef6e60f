# Build rules shared by every component.
#
#   jorvex_firmware_library(<name> SOURCES ... [DEPS ...])
#       firmware code: builds for the host simulation and for Cortex-M3.
#   jorvex_host_library(<name> SOURCES ... [DEPS ...])
#       simulation-only code (models, host processor); host build only.
#   jorvex_test(<name> SOURCES ... [DEPS ...])
#       a GoogleTest program registered with CTest; host build only.
#   jorvex_tests(SOURCES <test files> [DEPS ...])
#       one such program per file, named after it (test/jorv_utilsQue_test.cpp:
#       jorv_utilsQue_test), all linked with the same libraries: one call per folder
#       (or per set of libraries) lists its tests.
#
# A test source that is not there fails the configuration, on every machine.

set(JORVEX_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

set(JORVEX_WARNINGS -Wall -Wextra -Werror)
# Relative __FILE__ so that messages are the same on every machine.
set(JORVEX_COMMON_FLAGS -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
set(JORVEX_FW_FLAGS -fno-exceptions -fno-rtti)

if(JORVEX_TARGET STREQUAL "host")
    set(JORVEX_HOST TRUE)
    # 32-bit like the target; SSE floating point so that float arithmetic is
    # plain IEEE single precision as on the Cortex-M3.
    set(JORVEX_ARCH_FLAGS -m32 -msse2 -mfpmath=sse -fno-pie)
    add_compile_options(${JORVEX_ARCH_FLAGS})
    add_link_options(-m32 -no-pie)
    if(JORVEX_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()
    if(JORVEX_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            message(FATAL_ERROR "JORVEX_FUZZ needs clang (CC=clang CXX=clang++)")
        endif()
        # Coverage for libFuzzer in every firmware object (not the simulation,
        # tests/fuzz/coverage_ignore.txt); only the fuzz target links it.
        add_compile_options(-fsanitize=fuzzer-no-link
                            -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz/coverage_ignore.txt)
    endif()
    enable_testing()
    include(GoogleTest)
    if(NOT TARGET gtest)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
else()
    set(JORVEX_HOST FALSE)
endif()

# Firmware objects in the host build get their data sections renamed so the
# simulation can restore all firmware data at a power-on reset.
set(JORVEX_FW_LAUNCHER ${JORVEX_ROOT}/tools/fw-objcopy-launcher)

function(jorvex_firmware_library name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${JORVEX_ROOT})
    target_compile_options(${name} PRIVATE ${JORVEX_WARNINGS} ${JORVEX_COMMON_FLAGS}
        $<$<COMPILE_LANGUAGE:CXX>:${JORVEX_FW_FLAGS}>)
    if(A_DEPS)
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
    if(JORVEX_HOST)
        set_target_properties(${name} PROPERTIES
            CXX_COMPILER_LAUNCHER ${JORVEX_FW_LAUNCHER}
            C_COMPILER_LAUNCHER ${JORVEX_FW_LAUNCHER})
    endif()
endfunction()

function(jorvex_host_library name)
    if(NOT JORVEX_HOST)
        return()
    endif()
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${JORVEX_ROOT})
    target_compile_options(${name} PRIVATE ${JORVEX_WARNINGS} ${JORVEX_COMMON_FLAGS})
    if(A_DEPS)
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
endfunction()

function(jorvex_test name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    # A listed test whose file is missing would silently test nothing.
    foreach(src ${A_SOURCES})
        if(NOT IS_ABSOLUTE ${src})
            set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
        endif()
        if(NOT EXISTS ${src})
            message(FATAL_ERROR "test ${name}: missing source ${src}")
        endif()
    endforeach()
    if(NOT JORVEX_HOST)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${JORVEX_ROOT})
    target_compile_options(${name} PRIVATE ${JORVEX_WARNINGS} ${JORVEX_COMMON_FLAGS})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock jx_testmain)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

function(jorvex_tests)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    foreach(src ${A_SOURCES})
        get_filename_component(name ${src} NAME_WE)
        jorvex_test(${name} SOURCES ${src} DEPS ${A_DEPS})
    endforeach()
endfunction()
