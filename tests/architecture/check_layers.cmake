# Checks that includes between the program's folders point one way only:
#   platform <- localisation <- colour_engine <- app_shell <- main_window, reports, setup_windows
# A file may include headers of its own folder and of the folders below it; an include of a
# higher folder fails the check. The three window subsystems stand side by side and meet only
# through the application shell, so an include from one of them into another fails too, and so
# does an include of the instrument kit from anywhere but the instrument layer. The program's
# entry point (app_shell/main.cpp), which links every window subsystem in, is the one file exempt.
#
# Every include form counts: "folder/file.h", <folder/file.h>, "file.h" beside the including
# file and relative paths such as "../folder/file.h". Each is resolved the way the compiler
# finds it (a quoted name first beside the including file, then from the source root, which is
# the project's one include directory) and judged by the folder it lands in.
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(levels platform 0 localisation 1 colour_engine 2 app_shell 3 main_window 4 reports 4 setup_windows 4)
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

# The path, relative to ROOT, of the file that `#include <spelled>` (angle brackets) or
# `#include "spelled"` (quotes) in ${from_dir} reaches. A quoted name that exists beside the
# including file is that file; otherwise the name is taken from the source root. A name that
# leaves the source tree gives an empty result.
function(resolve_include from_dir spelled quoted out)
  set(candidates "")
  if(quoted)
    if(from_dir STREQUAL "")
      list(APPEND candidates "${spelled}")
    else()
      list(APPEND candidates "${from_dir}/${spelled}")
    endif()
  endif()
  list(APPEND candidates "${spelled}")
  set(found "")
  foreach(c ${candidates})
    cmake_path(NORMAL_PATH c)
    if(EXISTS "${ROOT}/${c}" AND NOT IS_DIRECTORY "${ROOT}/${c}")
      set(found "${c}")
      break()
    endif()
  endforeach()
  if(found STREQUAL "")
    # A header that is not there (yet): a relative spelling is taken beside the including
    # file, any other from the source root, as the compiler would look for it.
    if(quoted AND spelled MATCHES "^\\.\\.?/")
      list(GET candidates 0 found)
    else()
      set(found "${spelled}")
    endif()
    cmake_path(NORMAL_PATH found)
  endif()
  if(found MATCHES "^\\.\\./" OR found STREQUAL ".." OR IS_ABSOLUTE "${found}")
    set(found "")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The instrument kit is reached only through the locked instrument layer; the kit itself and
# the simulated SDK, which stands in for the vendor's library, are the others that see it.
set(kit_users "^(colour_engine/i1cmodul\\.(h|cpp)|platform/instrument_kit/.*|platform/instrument_sim/.*)$")

set(violations "")
foreach(folder platform localisation colour_engine app_shell main_window reports setup_windows)
  level_of(${folder} from)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.def)
  list(SORT files)
  foreach(f ${files})
    if(f STREQUAL "app_shell/main.cpp")
      continue()
    endif()
    get_filename_component(from_dir "${f}" DIRECTORY)
    file(STRINGS ${ROOT}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>).*$" "\\1" written "${line}")
      string(SUBSTRING "${written}" 0 1 opening)
      string(LENGTH "${written}" n)
      math(EXPR n "${n} - 2")
      string(SUBSTRING "${written}" 1 ${n} spelled)
      if(opening STREQUAL "\"")
        set(quoted TRUE)
      else()
        set(quoted FALSE)
      endif()
      resolve_include("${from_dir}" "${spelled}" ${quoted} target)
      if(target STREQUAL "")
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" target_folder "${target}")
      level_of("${target_folder}" to)
      if(to EQUAL -1)
        continue()
      endif()
      # How the include is written, when that differs from where it lands.
      set(as "")
      if(NOT written STREQUAL "\"${target}\"")
        set(as " (written #include ${written})")
      endif()
      if(to GREATER from)
        list(APPEND violations "${f} includes ${target}${as}")
      elseif(NOT target_folder STREQUAL folder AND folder IN_LIST window_subsystems
             AND target_folder IN_LIST window_subsystems)
        list(APPEND violations
             "${f} includes ${target}${as}, across the window subsystems, which meet only through the application shell")
      elseif(target MATCHES "^platform/instrument_kit/" AND NOT f MATCHES "${kit_users}")
        list(APPEND violations "${f} includes ${target}, which only the instrument layer may${as}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes that break the layering:\n  ${text}")
endif()
message(STATUS "layers: no include points upwards or across the window subsystems")
