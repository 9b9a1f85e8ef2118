# The Debian packages a purpose needs, read from the one place that lists
# them: the lists of scripts/install-deps.sh, which installs them.
set(BASTIONA_PACKAGE_LISTS ${CMAKE_CURRENT_LIST_DIR}/../scripts/install-deps.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BASTIONA_PACKAGE_LISTS})
file(STRINGS ${BASTIONA_PACKAGE_LISTS} BASTIONA_PACKAGE_LIST_LINES)

# bastiona_debian_packages(LIST OUT): the packages of the list LIST=( ... ),
# with those of the lists it takes in, as a CMake list.
function(bastiona_debian_packages list out)
  set(packages "")
  set(inside FALSE)
  foreach(line IN LISTS BASTIONA_PACKAGE_LIST_LINES)
    if(line STREQUAL "${list}=(")
      set(inside TRUE)
    elseif(inside AND line MATCHES "^\\)")
      break()
    elseif(inside AND line MATCHES "^ *\"\\$\\{([a-z_]+)\\[@\\]\\}\"")
      bastiona_debian_packages(${CMAKE_MATCH_1} taken_in)
      list(APPEND packages ${taken_in})
    elseif(inside AND line MATCHES "^ *\"([a-z0-9][a-z0-9.+-]+) ")
      list(APPEND packages ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT packages)
    message(FATAL_ERROR "No list ${list} found in ${BASTIONA_PACKAGE_LISTS}")
  endif()
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()
