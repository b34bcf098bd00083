# Checks that includes between the program's folders point one way only:
#   platform <- localisation <- colour_engine <- app_shell <- main_window, reports, setup_windows
# A file may include headers of its own folder and of the folders below it; an include of a
# higher folder fails the check, and so does an include of the instrument kit from anywhere
# but the instrument layer. The program's entry point (app_shell/main.cpp), which links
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

# The instrument kit is reached only through the locked instrument layer; the kit itself and
# the simulated SDK, which stands in for the vendor's library, are the others that see it.
set(kit_users "^(colour_engine/i1cmodul\\.(h|cpp)|platform/instrument_kit/.*|platform/instrument_sim/.*)$")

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
      elseif(target MATCHES "^platform/instrument_kit/" AND NOT f MATCHES "${kit_users}")
        list(APPEND violations "${f} includes ${target}, which only the instrument layer may")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes that break the layering:\n  ${text}")
endif()
message(STATUS "layers: no include points upwards")
