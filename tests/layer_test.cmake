# Every #include "<folder>/<file>" of src names a folder that the including part may use:
# its own, or one of a part it links (the lists src/CMakeLists.txt writes into layers.txt
# from the DEPS of each part). A folder of sources that is no part is a failure too.
#   cmake -DSOURCE_DIR=<src> -DLAYERS=<build>/layers.txt -P layer_test.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LAYERS}" lines)
set(known "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^:]+): (.*)$")
    message(FATAL_ERROR "unreadable line of ${LAYERS}: ${line}")
  endif()
  set(folder "${CMAKE_MATCH_1}")
  string(REPLACE " " ";" "allowed_${folder}" "${CMAKE_MATCH_2}")
  list(APPEND known "${folder}")
endforeach()

set(failures "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  if(NOT folder IN_LIST known)
    list(APPEND failures "${source}: ${folder} is not a part of src/CMakeLists.txt")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^#include \"")
  foreach(include IN LISTS includes)
    if(include MATCHES "^#include \"(.+)/[^/]+\"" AND CMAKE_MATCH_1 IN_LIST known)
      set(used "${CMAKE_MATCH_1}")
      if(NOT used IN_LIST "allowed_${folder}")
        string(REPLACE ";" " " allowed "${allowed_${folder}}")
        list(APPEND failures "${source}: ${include} (${folder} may use ${allowed})")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "includes across the floors:\n${failures}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of src include only the parts they may use")
