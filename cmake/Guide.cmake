# The guide (docs/guide) as HTML pages, made with pandoc into one folder that
# needs nothing else, build/guide/ (index.html first): installed into the
# bastiona-dev package's documentation folder (cmake/Package.cmake) and put
# into the Windows zip as doc\ (scripts/build-windows.sh). On by default when
# pandoc is found, but for sanitizer builds, whose tests leave the pages out;
# the package and zip builds ask for it.
find_program(BASTIONA_PANDOC pandoc)
set(guide_default OFF)
if(PROJECT_IS_TOP_LEVEL AND BASTIONA_PANDOC AND NOT BASTIONA_SANITIZE)
  set(guide_default ON)
endif()
option(BASTIONA_BUILD_GUIDE "Make the guide's HTML pages (needs pandoc)" ${guide_default})
if(NOT BASTIONA_BUILD_GUIDE)
  return()
endif()
if(NOT BASTIONA_PANDOC)
  message(FATAL_ERROR "The guide's HTML pages need pandoc (Debian: pandoc); "
                      "-DBASTIONA_BUILD_GUIDE=OFF builds without them")
endif()

set(BASTIONA_GUIDE_HTML ${PROJECT_BINARY_DIR}/guide)
file(GLOB guide_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide/*.md
     ${PROJECT_SOURCE_DIR}/docs/guide/images/*.png ${PROJECT_SOURCE_DIR}/docs/guide/render/*)
set(guide_headers ${PROJECT_SOURCE_DIR}/include/graphics_lib.h
    ${PROJECT_SOURCE_DIR}/include/tonex_lib.h)
add_custom_command(OUTPUT ${BASTIONA_GUIDE_HTML}/index.html
  COMMAND ${CMAKE_COMMAND} -DPANDOC=${BASTIONA_PANDOC} -DGUIDE=${PROJECT_SOURCE_DIR}/docs/guide
          "-DHEADERS=${guide_headers}" -DOUT=${BASTIONA_GUIDE_HTML}
          -P ${PROJECT_SOURCE_DIR}/cmake/render-guide.cmake
  DEPENDS ${guide_sources} ${guide_headers} ${PROJECT_SOURCE_DIR}/cmake/render-guide.cmake
  COMMENT "Writing the guide's HTML pages" VERBATIM)
add_custom_target(guide_html ALL DEPENDS ${BASTIONA_GUIDE_HTML}/index.html)
