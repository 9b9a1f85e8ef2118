# Compiles through ccache where it is installed, so that a build in a fresh
# clone, or after a clean, takes the objects another build of the same
# sources already made. Its cache lives outside the clone (ccache's own
# folder). Paths are hashed relative to the source tree (CCACHE_BASEDIR), and
# without the build folder (CCACHE_NOHASHDIR), so that clones in other folders
# share it; the debug information then names the first clone's folders.
# Only for this project built on its own: a parent project chooses for itself.
if(NOT PROJECT_IS_TOP_LEVEL OR CMAKE_CXX_COMPILER_LAUNCHER)
  return()
endif()
find_program(BASTIONA_CCACHE ccache)
option(BASTIONA_USE_CCACHE "Compile through ccache where it is installed" ON)
if(BASTIONA_CCACHE AND BASTIONA_USE_CCACHE)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${BASTIONA_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
