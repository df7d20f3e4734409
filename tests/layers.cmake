# The client's layers, checked on the sources' #include lines:
#   client/core (the kit included) includes no subsystem folder and not
#   client/mainwin; a subsystem (client/<folder> with sources, other than
#   core and mainwin) does not include client/mainwin.
# Run as: cmake -DSRC=<source dir> -P layers.cmake; fails listing every
# include that breaks a layer.
if(NOT SRC)
  message(FATAL_ERROR "layers.cmake: SRC (the source directory) is not set")
endif()

file(GLOB folders RELATIVE ${SRC}/client ${SRC}/client/*)
set(subsystems)
foreach(f ${folders})
  if(IS_DIRECTORY ${SRC}/client/${f} AND NOT f STREQUAL "core" AND NOT f STREQUAL "mainwin")
    file(GLOB_RECURSE has ${SRC}/client/${f}/*.cpp ${SRC}/client/${f}/*.h)
    if(has)
      list(APPEND subsystems ${f})
    endif()
  endif()
endforeach()

set(broken)
# Checks the includes of every source under client/<folder> against the
# folders it must not include.
function(check_folder folder)
  set(forbidden ${ARGN})
  file(GLOB_RECURSE files ${SRC}/client/${folder}/*.cpp ${SRC}/client/${folder}/*.h ${SRC}/client/${folder}/*.inc)
  if(NOT files)
    message(FATAL_ERROR "layers.cmake: no sources found in client/${folder}")
  endif()
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    get_filename_component(dir ${file} DIRECTORY)
    file(RELATIVE_PATH shown ${SRC} ${file})
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" path "${line}")
      if(NOT path MATCHES "^client/")
        # A path relative to the including file.
        get_filename_component(abs ${dir}/${path} ABSOLUTE)
        file(RELATIVE_PATH path ${SRC} ${abs})
      endif()
      foreach(f ${forbidden})
        if(path MATCHES "^client/${f}/")
          list(APPEND broken "${shown}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(broken ${broken} PARENT_SCOPE)
endfunction()

check_folder(core ${subsystems} mainwin)
foreach(s ${subsystems})
  check_folder(${s} mainwin)
endforeach()

list(LENGTH subsystems n)
if(n EQUAL 0)
  message(FATAL_ERROR "layers.cmake: no subsystem folders found under ${SRC}/client")
endif()
if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Includes across the client's layers (client/core below the subsystems "
                      "${subsystems}, all of them below client/mainwin):\n  ${text}")
endif()
message(STATUS "Layers kept: client/core, ${subsystems}, client/mainwin")
