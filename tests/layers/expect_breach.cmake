# SPDX-License-Identifier: MIT
# cmake -DSEEN=<file> -DEXPECT=<line> -P expect_breach.cmake
#
# A breach control: runs the layer check (check_layers.cmake) on a deliberately breaching
# copy of a target. Passes only when the check fails and reports EXPECT at the start of a line:
# a check that printed its breaches but let them through fails the control.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSEEN=${SEEN}" -P
  "${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake"
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
message("${out}")
if(NOT status MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "The check let the breach through (exit ${status})")
endif()
string(FIND "\n${out}" "\n${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The check did not report \"${EXPECT}\"")
endif()
message("The check failed on the breach, as it should")
