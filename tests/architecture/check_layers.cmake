# Checks that the program's libraries include one another one way only:
#   platform <- localisation <- colour_engine <- app_shell <- main_window, reports, setup_windows
# An object of a folder's library may read headers of its own folder and of the folders below
# it; a header of a higher folder fails the check. The three window subsystems stand side by
# side and meet only through the application shell, so a header of one read by another fails
# too, and so does a header of the instrument kit read anywhere but in the instrument layer.
# The program's entry point (app_shell/main.cpp), which links every window subsystem in, is
# built into no library and so is not checked.
#
# The includes are not read from the source text: they are every file the compiler read for
# each object, taken from the compiler's own dependency records. A header reached through a
# macro, a comment, a line splice, a digraph, another header of any name, a header outside
# these folders or a link therefore counts like any other. Each file is judged by the folder
# its real path (links resolved) lies in; files outside these folders are passed through.
#
# The program's libraries, after a build:
#   cmake -DROOT=<source tree> -DBUILD_DIR=<build tree> -DOBJECTS=<list> -DTARGETS=<libraries, comma-separated>
#         [-DNINJA=<ninja>] -P check_layers.cmake
#   builds TARGETS first, so that every object and its record are up to date, then reads the
#   record of each object in the list (lines "<folder> <object file>": every object of every
#   library) from ninja's deps log, or with another generator from the depfile <object>.d.
#   An object without a record fails the check, so a list that names nothing, or a build tree
#   whose records are gone, cannot pass.
# A small tree (the tests' fixtures):
#   cmake -DROOT=<tree> -DSOURCES=<sources relative to ROOT, comma-separated> -DCXX=<compiler>
#         -DOUT=<scratch>
#         -P check_layers.cmake
#   compiles each source with -MD (include directory: ROOT) and reads the depfiles written;
#   a source's folder is the first folder of its path.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()
file(REAL_PATH "${ROOT}" root)

set(levels platform 0 localisation 1 colour_engine 2 app_shell 3 main_window 4 reports 4 setup_windows 4)
set(folders platform localisation colour_engine app_shell main_window reports setup_windows)
set(window_subsystems main_window reports setup_windows)
function(level_of folder out)
  list(FIND levels "${folder}" i)
  if(i EQUAL -1)
    set(${out} -1 PARENT_SCOPE)
  else()
    math(EXPR j "${i} + 1")
    list(GET levels ${j} l)
    set(${out} ${l} PARENT_SCOPE)
  endif()
endfunction()

# The instrument kit is reached only through the locked instrument layer; the kit itself and
# the simulated SDK, which stands in for the vendor's library, are the others that see it.
set(kit_users "^(colour_engine/i1cmodul\\.cpp|platform/instrument_kit/.*|platform/instrument_sim/.*)$")

# The path of a file the compiler read, relative to the source tree with every link resolved,
# in ${out}; empty when it lies outside the tree. How the compiler spelled it, when that
# differs beyond "." and "..", in ${out}_as.
function(in_tree path out)
  file(REAL_PATH "${path}" real BASE_DIRECTORY "${compiler_dir}")
  cmake_path(IS_PREFIX root "${real}" NORMALIZE inside)
  set(relative "")
  if(inside AND NOT real STREQUAL root)
    file(RELATIVE_PATH relative "${root}" "${real}")
  endif()
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${compiler_dir}" NORMALIZE OUTPUT_VARIABLE spelled)
  file(RELATIVE_PATH spelled "${ROOT}" "${spelled}")
  set(${out} "${relative}" PARENT_SCOPE)
  if(relative STREQUAL "" OR spelled STREQUAL relative)
    set(${out}_as "" PARENT_SCOPE)
  else()
    set(${out}_as "${spelled}" PARENT_SCOPE)
  endif()
endfunction()

# Judges the files one object of ${folder}'s library was built from (${ARGN}, its source first)
# and adds what breaks the layering to `violations`.
function(judge folder)
  level_of(${folder} from)
  set(found "${violations}")
  set(source "")
  foreach(path ${ARGN})
    in_tree("${path}" target)
    if(source STREQUAL "")
      if(target STREQUAL "")
        set(source "${path}")
      else()
        set(source "${target}")
      endif()
    endif()
    if(target STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "/.*$" "" target_folder "${target}")
    level_of("${target_folder}" to)
    if(to EQUAL -1)
      continue()
    endif()
    set(as "")
    if(NOT target_as STREQUAL "")
      set(as " (read as ${target_as})")
    endif()
    if(to GREATER from)
      list(APPEND found "${source} includes ${target}${as}")
    elseif(NOT target_folder STREQUAL folder AND folder IN_LIST window_subsystems
           AND target_folder IN_LIST window_subsystems)
      list(APPEND found
           "${source} includes ${target}${as}, across the window subsystems, which meet only through the application shell")
    elseif(target MATCHES "^platform/instrument_kit/" AND NOT source MATCHES "${kit_users}")
      list(APPEND found "${source} includes ${target}, which only the instrument layer may${as}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(violations "${found}" PARENT_SCOPE)
endfunction()

# The files of the first rule of a depfile (make syntax: "object: source header \ ...").
function(read_depfile file out)
  if(NOT EXISTS "${file}")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(READ "${file}" text)
  string(REPLACE "\\\n" " " text "${text}")
  string(REPLACE "\\ " "<space>" text "${text}")
  string(REPLACE "$$" "$" text "${text}")
  string(REGEX MATCH "^[^\n]*" rule "${text}")
  string(REGEX REPLACE "^[^:]*:[ \t]*" "" rule "${rule}")
  string(REGEX MATCHALL "[^ \t]+" paths "${rule}")
  list(TRANSFORM paths REPLACE "<space>" " ")
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

set(violations "")
set(problems "")
set(judged 0)

if(DEFINED SOURCES)
  # A small tree: compile each source the way the program's build does, with depfiles.
  if(NOT CXX OR NOT OUT)
    message(FATAL_ERROR "CXX and OUT must be set with SOURCES")
  endif()
  string(REPLACE "," ";" SOURCES "${SOURCES}")
  file(REMOVE_RECURSE "${OUT}")
  file(MAKE_DIRECTORY "${OUT}")
  set(compiler_dir "${OUT}")
  foreach(s ${SOURCES})
    string(MAKE_C_IDENTIFIER "${s}" name)
    execute_process(COMMAND "${CXX}" -std=c++20 -I "${ROOT}" -MD -MF "${OUT}/${name}.d"
                            -c "${ROOT}/${s}" -o "${OUT}/${name}.o"
                    WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot compile ${s}:\n${err}")
    endif()
    read_depfile("${OUT}/${name}.d" paths)
    string(REGEX REPLACE "/.*$" "" folder "${s}")
    judge(${folder} ${paths})
    math(EXPR judged "${judged} + 1")
  endforeach()
else()
  if(NOT BUILD_DIR OR NOT OBJECTS OR NOT TARGETS)
    message(FATAL_ERROR "BUILD_DIR, OBJECTS and TARGETS must be set")
  endif()
  string(REPLACE "," ";" TARGETS "${TARGETS}")
  set(compiler_dir "${BUILD_DIR}")   # where ninja runs the compiler
  # Bring the libraries up to date: after a build, every object's record is complete.
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target ${TARGETS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the libraries failed:\n${out}")
  endif()
  file(STRINGS "${OBJECTS}" entries)
  set(listed_folders "")
  set(objects "")
  foreach(entry ${entries})
    string(REGEX MATCH "^([a-z_]+) (.+)$" m "${entry}")
    if(NOT m)
      message(FATAL_ERROR "bad line in ${OBJECTS}: ${entry}")
    endif()
    list(APPEND listed_folders ${CMAKE_MATCH_1})
    file(RELATIVE_PATH o "${BUILD_DIR}" "${CMAKE_MATCH_2}")
    list(APPEND objects "${o}")
    set(folder_of_${o} ${CMAKE_MATCH_1})
  endforeach()
  foreach(folder ${folders})
    if(NOT folder IN_LIST listed_folders)
      list(APPEND problems "no object of the ${folder} library is listed in ${OBJECTS}")
    endif()
  endforeach()

  if(NINJA)
    # One record a block: "<object>: #deps N, deps mtime T (VALID)" and then a line for each
    # file, indented by four spaces; "<object>: deps not found" when there is none.
    execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t deps ${objects}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "ninja -t deps failed: ${err}")
    endif()
    string(REPLACE ";" "\\;" out "${out}")
    string(REPLACE "\n" ";" lines "${out}")
    set(current "")
    set(paths "")
    foreach(line ${lines} "")
      if(line MATCHES "^    (.+)$")
        list(APPEND paths "${CMAKE_MATCH_1}")
        continue()
      endif()
      if(NOT current STREQUAL "")
        judge(${folder_of_${current}} ${paths})
        math(EXPR judged "${judged} + 1")
        set(record_${current} TRUE)
        set(current "")
        set(paths "")
      endif()
      if(line MATCHES "^(.+): #deps [0-9]+, deps mtime [0-9]+ \\(VALID\\)$")
        set(current "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^(.+): ")
        list(APPEND problems "${line}")
      endif()
    endforeach()
  else()
    foreach(o ${objects})
      read_depfile("${BUILD_DIR}/${o}.d" paths)
      if(paths)
        judge(${folder_of_${o}} ${paths})
        math(EXPR judged "${judged} + 1")
        set(record_${o} TRUE)
      endif()
    endforeach()
  endif()
  foreach(o ${objects})
    if(NOT record_${o})
      list(APPEND problems "no up-to-date dependency record of ${o}")
    endif()
  endforeach()
endif()

if(problems OR judged EQUAL 0)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the compiler's dependency records are incomplete (${judged} objects read):\n  ${text}")
endif()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes that break the layering:\n  ${text}")
endif()
message(STATUS "layers: ${judged} objects read; no include points upwards or across the window subsystems")
