# Checks that includes between the program's folders point one way only:
#   platform <- localisation <- colour_engine <- app_shell <- main_window, reports, setup_windows
# A file may include headers of its own folder and of the folders below it; an include of a
# higher folder fails the check. The program's entry point (app_shell/main.cpp), which links
# every window subsystem in, is the one file exempt.
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(levels platform 0 localisation 1 colour_engine 2 app_shell 3 main_window 4 reports 4 setup_windows 4)
function(level_of folder out)
  list(FIND levels ${folder} i)
  if(i EQUAL -1)
    set(${out} -1 PARENT_SCOPE)
  else()
    math(EXPR j "${i} + 1")
    list(GET levels ${j} l)
    set(${out} ${l} PARENT_SCOPE)
  endif()
endfunction()

set(violations "")
foreach(folder platform localisation colour_engine app_shell main_window reports setup_windows)
  level_of(${folder} from)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.def)
  foreach(f ${files})
    if(f STREQUAL "app_shell/main.cpp")
      continue()
    endif()
    file(STRINGS ${ROOT}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" target "${line}")
      string(REGEX REPLACE "/.*$" "" target_folder "${target}")
      level_of(${target_folder} to)
      if(to GREATER from)
        list(APPEND violations "${f} includes ${target}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes that point from a lower layer to a higher one:\n  ${text}")
endif()
message(STATUS "layers: no include points upwards")
