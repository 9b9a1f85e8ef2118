# Finds what the two libraries stand on, each from the file that its installed
# package config uses too, and stops the build when something is missing.
foreach(lib graphics_lib tonex_lib)
  include(${CMAKE_CURRENT_LIST_DIR}/${lib}-dependencies.cmake)
  string(TOUPPER ${lib} LIB)
  if(${LIB}_MISSING)
    message(FATAL_ERROR "${lib} needs ${${LIB}_MISSING}")
  endif()
endforeach()
