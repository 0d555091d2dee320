# SPDX-License-Identifier: MIT
# cmake -DSEEN=<file> -P check_layers.cmake
#
# Checks one target against its layer. SEEN, written by the build, sets:
#   target      the target's name
#   includes    its include folders as the compiler gets them (those inherited from linked
#               targets included)
#   linked      every target it links, directly or through other targets
#   objects     its object files (empty: the headers it compiled are not checked)
#   ninja       the build tool that recorded each object's headers; binary_dir its build tree
#   never_see   folders none of whose headers it may reach, under any spelling
#   never_link  targets it may not link
#   must_see    folders it must see: shows that inherited folders were resolved at all
# Every breach is one line; any breach fails the check.

cmake_minimum_required(VERSION 3.25)
include(${SEEN})
set(breaches 0)

macro(breach text)
  message("layer breach: ${target} ${text}")
  math(EXPR breaches "${breaches} + 1")
endmacro()

function(normal_path path out)
  cmake_path(SET path NORMALIZE "${path}")
  string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# A folder that holds a forbidden one makes its headers reachable ("source/glpoint.h" through
# the tree's root), and so does one inside it ("rerenderobject.h" through source/object).
foreach(dir IN LISTS includes)
  normal_path("${dir}" dir)
  foreach(forbidden IN LISTS never_see)
    cmake_path(IS_PREFIX forbidden "${dir}" inside)
    cmake_path(IS_PREFIX dir "${forbidden}" holds)
    if(inside OR holds)
      breach("can see ${forbidden} through include folder ${dir}")
    endif()
  endforeach()
endforeach()

foreach(required IN LISTS must_see)
  set(found FALSE)
  foreach(dir IN LISTS includes)
    normal_path("${dir}" dir)
    if(dir STREQUAL required)
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message("${target} does not see ${required}: its include folders were not resolved")
    math(EXPR breaches "${breaches} + 1")
  endif()
endforeach()

foreach(forbidden IN LISTS never_link)
  if(forbidden IN_LIST linked)
    breach("links ${forbidden}")
  endif()
endforeach()

# What the compiler actually read catches the spellings no include folder explains: a path
# relative to the including file ("../source/glpoint.h").
if(objects AND ninja)
  set(relative "")
  foreach(object IN LISTS objects)
    cmake_path(NORMAL_PATH object)
    file(RELATIVE_PATH object "${binary_dir}" "${object}")
    list(APPEND relative "${object}")
  endforeach()
  execute_process(COMMAND "${ninja}" -C "${binary_dir}" -t deps ${relative}
    OUTPUT_VARIABLE deps RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ninja} -t deps failed (${status})")
  endif()
  string(REPLACE ";" "\\;" deps "${deps}")
  string(REPLACE "\n" ";" deps "${deps}")
  set(reported "")
  set(unbuilt "")
  foreach(line IN LISTS deps)
    if(line MATCHES "^([^ ].*): deps not found")
      list(APPEND unbuilt "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ].*): #deps")
      set(object "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^    (.+)$")
      set(header "${CMAKE_MATCH_1}")
      if(NOT IS_ABSOLUTE "${header}")
        set(header "${binary_dir}/${header}")
      endif()
      normal_path("${header}" header)
      foreach(forbidden IN LISTS never_see)
        cmake_path(IS_PREFIX forbidden "${header}" inside)
        if(inside AND NOT header IN_LIST reported)
          list(APPEND reported "${header}")
          breach("reads ${header}, compiling ${object}")
        endif()
      endforeach()
    endif()
  endforeach()
  if(unbuilt)
    list(LENGTH unbuilt count)
    list(GET unbuilt 0 first)
    message("${target}: ${count} object(s) not built, ${first} the first: build before this check")
    math(EXPR breaches "${breaches} + 1")
  endif()
endif()

if(breaches GREATER 0)
  message(FATAL_ERROR "${target}: ${breaches} problem(s) with its layer")
endif()
message("${target} holds its layer")
