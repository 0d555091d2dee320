# SPDX-License-Identifier: MIT
# Shared build settings: one warnings target, sanitizer and fuzzer flags, and the
# one-line helpers that add a test executable or a fuzz target.

add_library(brumovis_warnings INTERFACE)
target_compile_options(brumovis_warnings INTERFACE -Wall -Wextra)
if(BRUMOVIS_WERROR)
  target_compile_options(brumovis_warnings INTERFACE -Werror)
endif()

# The vptr check is left out: plug-in classes keep their type information inside the
# module, which the host that calls them cannot (and need not) see. The build compiles at -O1
# (it follows the build type's -O2), as the sanitizers advise: in about two thirds of the time.
if(BRUMOVIS_SANITIZE)
  add_compile_options(-O1)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_library(brumovis_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
  target_link_libraries(brumovis_sanitizer_defaults PRIVATE brumovis_warnings)
endif()

# brumovis_use_sanitizer_defaults(<program>): builds the sanitizer build's default options
# (cmake/sanitizer_defaults.cpp) into a program.
function(brumovis_use_sanitizer_defaults name)
  if(BRUMOVIS_SANITIZE)
    target_link_libraries(${name} PRIVATE brumovis_sanitizer_defaults)
  endif()
endfunction()

# ThreadSanitizer, for the render threads' tests (scripts/test.sh builds only those).
if(BRUMOVIS_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(BRUMOVIS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BRUMOVIS_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# brumovis_add_test(<name> SOURCES ... [LIBS ...])
# One GoogleTest executable per layer; each test case becomes a CTest test.
function(brumovis_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT BRUMOVIS_TESTS)
    return()
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
    brumovis_test_support brumovis_warnings)
  brumovis_use_sanitizer_defaults(${name})
  target_compile_definitions(${name} PRIVATE
    BRUMOVIS_TESTDATA_DIR="${BRUMOVIS_TESTDATA_DIR}"
    BRUMOVIS_BINARY_DIR="${CMAKE_BINARY_DIR}"
    BRUMOVIS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  # Test names start with the executable's name, so `ctest -R <layer>` picks one layer.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# brumovis_add_missing_data_test(<test program>): runs the whole program with the shared test
# data's folder missing (tests/support/test_data.h): it must end without a crash, every test
# that failed must have failed by the line that names the folder, and the others must pass.
function(brumovis_add_missing_data_test name)
  if(NOT TARGET ${name})
    return()
  endif()
  add_test(NAME ${name}.WithoutTestData COMMAND ${CMAKE_COMMAND}
    -DPROGRAM=$<TARGET_FILE:${name}> -DFOLDER=${CMAKE_BINARY_DIR}/no-test-data-here
    -P ${PROJECT_SOURCE_DIR}/cmake/check_missing_data.cmake)
endfunction()

# brumovis_add_fuzzer(<name> SOURCES ... [LIBS ...] [SEEDS dir ...]): only in a
# BRUMOVIS_FUZZ build. Writes fuzzers/run_<name>.sh, which scripts/test.sh runs for a
# bounded time on a scratch corpus seeded from the given folders.
function(brumovis_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT BRUMOVIS_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} brumovis_warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
  list(JOIN ARG_SEEDS " " seeds)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzzers/run_${name}.sh" CONTENT
"#!/usr/bin/env bash
set -eu
corpus=\"${CMAKE_BINARY_DIR}/fuzzers/corpus_${name}\"
mkdir -p \"$corpus\"
exec \"$<TARGET_FILE:${name}>\" -max_total_time=\"\${FUZZ_SECONDS:-60}\" -rss_limit_mb=4096 -timeout=20 -print_final_stats=1 \"$corpus\" ${seeds}
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# brumovis_add_benchmark(<name> SOURCES ... [LIBS ...])
function(brumovis_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark brumovis_warnings)
  target_compile_definitions(${name} PRIVATE BRUMOVIS_TESTDATA_DIR="${BRUMOVIS_TESTDATA_DIR}")
  set_property(GLOBAL APPEND PROPERTY BRUMOVIS_BENCHMARKS ${name})
  # One whose sources name the shared test data reads it: its smoke test needs the folder.
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE)
    file(STRINGS "${source}" uses REGEX "BRUMOVIS_TESTDATA_DIR")
    if(uses)
      set_property(TARGET ${name} PROPERTY BRUMOVIS_READS_TESTDATA ON)
    endif()
  endforeach()
endfunction()
