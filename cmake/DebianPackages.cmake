# What the project stands on, read from the one place that lists it:
# dependencies.txt (see its top), which scripts/install-deps.sh installs from.
set(BASTIONA_DEPENDENCIES ${CMAKE_CURRENT_LIST_DIR}/../dependencies.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BASTIONA_DEPENDENCIES})
file(STRINGS ${BASTIONA_DEPENDENCIES} BASTIONA_DEPENDENCY_LINES REGEX "^[a-z]")

# bastiona_dependencies(OUT FIELD SET...): FIELD (package, found, windows or
# web) of each line of the sets, in their order, as a CMake list.
function(bastiona_dependencies out field)
  set(index_package 1)
  set(index_found 2)
  set(index_windows 3)
  set(index_web 4)
  set(values "")
  foreach(line IN LISTS BASTIONA_DEPENDENCY_LINES)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 set)
    if(set IN_LIST ARGN)
      list(GET fields ${index_${field}} value)
      list(APPEND values ${value})
    endif()
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

# bastiona_debian_packages(OUT SET...): the Debian packages of the sets.
function(bastiona_debian_packages out)
  bastiona_dependencies(packages package ${ARGN})
  if(NOT packages)
    message(FATAL_ERROR "No set ${ARGN} in ${BASTIONA_DEPENDENCIES}")
  endif()
  list(REMOVE_DUPLICATES packages)
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()

# bastiona_pkg_config_modules(OUT SET): the pkg-config modules a library of
# the set is found with where it is built: on Windows and on the web, those of
# the lines that the cross build stands in for (the others are Linux's alone).
function(bastiona_pkg_config_modules out set)
  bastiona_dependencies(found found ${set})
  if(WIN32)
    bastiona_dependencies(cross windows ${set})
  elseif(EMSCRIPTEN)
    bastiona_dependencies(cross web ${set})
  endif()
  set(modules "")
  foreach(entry IN LISTS found)
    list(POP_FRONT cross used)
    if(entry MATCHES "^module:(.*)" AND NOT used STREQUAL "-")
      string(REPLACE "," ";" names "${CMAKE_MATCH_1}")
      list(APPEND modules ${names})
    endif()
  endforeach()
  set(${out} "${modules}" PARENT_SCOPE)
endfunction()
