# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=<test program> -DFOLDER=<a folder that does not exist> -P check_missing_data.cmake
#
# Runs every test of PROGRAM with the shared test data looked for in FOLDER. Passes when the
# program ends on its own (no crash) and fails (a non-zero exit), some tests fail and every
# failure is the one line that names FOLDER and how to set it, and the tests that need no
# data pass.
cmake_minimum_required(VERSION 3.25)
if(EXISTS "${FOLDER}")
  message(FATAL_ERROR "${FOLDER} exists: this check needs a folder that does not")
endif()
set(ENV{BRUMOVIS_TESTDATA_DIR} "${FOLDER}")
execute_process(COMMAND "${PROGRAM}" OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)

set(problems "")
if(NOT status MATCHES "^[0-9]+$")
  list(APPEND problems "the program did not end on its own: ${status}")
elseif(status EQUAL 0)
  list(APPEND problems "the program passed (exit 0) though it was to fail")
endif()
set(line "the shared test data is not in ${FOLDER}: configure with -DBRUMOVIS_TESTDATA_DIR=<folder>, or set BRUMOVIS_TESTDATA_DIR to it when running the tests")
string(REPLACE "${line}" "" rest "${out}")
string(LENGTH "${out}" all)
string(LENGTH "${rest}" left)
string(LENGTH "${line}" one)
math(EXPR lines "(${all} - ${left}) / ${one}")
string(REGEX MATCHALL ": Failure\n" failures "${out}")
list(LENGTH failures failures)
string(REGEX MATCHALL "\n\\[  FAILED  \\] [^\n]+ \\([0-9]+ ms\\)" failed "${out}")
list(LENGTH failed failed)
if(failed EQUAL 0 OR NOT lines EQUAL failed OR NOT failures EQUAL failed)
  list(APPEND problems
    "${failed} test(s) failed with ${failures} failure(s), ${lines} of them the missing data's line")
endif()
if(NOT out MATCHES "\n\\[  PASSED  \\] [1-9][0-9]* test")
  list(APPEND problems "no test passed")
endif()

if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message("${out}")
  message(FATAL_ERROR "Without the test data, ${PROGRAM}:\n  ${problems}")
endif()
message("${failed} test(s) failed by the missing data's line, as they should; no crash")
