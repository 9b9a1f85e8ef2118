# The Debian packages, made by cpack -G DEB in a build for the prefix /usr
# (scripts/build-deb.sh makes that build, with Debian's build flags):
#   bastiona      the game (components game and doc); its dependencies are the
#                 runtime libraries the program links to, found by dpkg-shlibdeps
#   bastiona-dev  the libraries for other programs (libraries, libraries_doc):
#                 static libraries, headers, pkg-config and CMake files, the
#                 font, the manual pages, the examples' sources and the guide's
#                 HTML pages (cmake/Guide.cmake); it depends
#                 on the -dev packages a program on the libraries compiles against
# Both recommend FluidSynth and a General MIDI soundfont. Each has its own
# copyright file and changelog. cmake/debian/prepare-package.cmake
# strips the binaries and compresses the manual pages once the files are staged.
set(CPACK_PACKAGE_NAME bastiona)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Bastiona maintainers <maintainers@bastiona.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/prepare-package.cmake)
set(CPACK_BASTIONA_STRIP ${CMAKE_STRIP})
set(CPACK_BASTIONA_OVERRIDES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/bastiona.lintian-overrides)

# The packages are component groups; the examples' programs
# (BASTIONA_INSTALL_EXAMPLES) go into neither.
set(CPACK_COMPONENTS_ALL libraries libraries_doc)
set(CPACK_COMPONENT_LIBRARIES_GROUP dev)
set(CPACK_COMPONENT_LIBRARIES_DOC_GROUP dev)
if(BASTIONA_BUILD_GAME)
  list(APPEND CPACK_COMPONENTS_ALL game doc)
  set(CPACK_COMPONENT_GAME_GROUP bastiona)
  set(CPACK_COMPONENT_DOC_GROUP bastiona)
endif()

set(CPACK_DEBIAN_BASTIONA_PACKAGE_NAME bastiona)
set(CPACK_DEBIAN_BASTIONA_PACKAGE_SHLIBDEPS ON)
# Debian's section games holds only packages whose games lie in /usr/games.
if(BASTIONA_INSTALL_GAMESDIR MATCHES "(^|/)games$")
  set(CPACK_DEBIAN_BASTIONA_PACKAGE_SECTION games)
else()
  set(CPACK_DEBIAN_BASTIONA_PACKAGE_SECTION misc)
endif()
set(CPACK_DEBIAN_BASTIONA_DESCRIPTION
  "artillery game played from the terminal
Bastiona is a small artillery game for the Linux desktop: aim a cannon and
fire past walls at a target, in three levels with changing wind. The menu,
the instructions and the scores are text in the terminal; each game opens a
window beside it, and the keys work in whichever of the two has the focus.
.
Five moments of the game are marked by a note on the first MIDI output;
on Linux the game sends it on to a software synthesizer, one already
running or FluidSynth, which this package recommends.")

# Both recommend what makes the MIDI notes heard on Linux (the set synthesizer
# of dependencies.txt): FluidSynth, and its soundfont or any other package that
# provides a General MIDI one.
bastiona_debian_packages(synthesizer synthesizer)
list(JOIN synthesizer ", " synthesizer)
set(synthesizer "${synthesizer} | sf2-soundfont-gm | sf3-soundfont-gm")
set(CPACK_DEBIAN_BASTIONA_PACKAGE_RECOMMENDS ${synthesizer})
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS ${synthesizer})

set(CPACK_DEBIAN_DEV_PACKAGE_NAME bastiona-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SOURCE bastiona)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
# What a program on the libraries compiles against.
bastiona_debian_packages(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS pkg_config graphics_lib tonex_lib)
list(JOIN CPACK_DEBIAN_DEV_PACKAGE_DEPENDS ", " CPACK_DEBIAN_DEV_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "graphics and sound libraries of the Bastiona game
The two libraries the Bastiona artillery game stands on, for programs of
your own:
.
 * graphics_lib: one window with sixteen numbered colours, outline and filled
   shapes, text in a bitmap font, mouse and keyboard events and bitmaps,
   over Allegro 5;
 * tonex_lib: MIDI output and device selection, sound files read and written
   whole, and audio output streams, over PortMidi, libsndfile and PortAudio.
.
This package holds the static libraries, their headers, pkg-config files,
CMake packages, manual pages and the font of text output, with the sources
of one example program per library feature and a guide in HTML with a
picture of what each drawing call draws.")

# Each package's copyright file and changelog; the -dev package's examples and guide.
configure_file(cmake/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
set(package_docs cmake/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc)
install(FILES ${package_docs} DESTINATION ${doc_dir}/bastiona COMPONENT doc)
install(FILES ${package_docs} DESTINATION ${doc_dir}/bastiona-dev COMPONENT libraries_doc)
file(GLOB example_sources CONFIGURE_DEPENDS examples/*.cpp)
install(FILES ${example_sources} examples/README.md
        DESTINATION ${doc_dir}/bastiona-dev/examples COMPONENT libraries_doc)
install(FILES data/sprite.tga DESTINATION ${doc_dir}/bastiona-dev/examples/data
        COMPONENT libraries_doc)
if(BASTIONA_BUILD_GUIDE)
  set(guide_dir ${doc_dir}/bastiona-dev/guide)
  install(DIRECTORY ${BASTIONA_GUIDE_HTML}/ DESTINATION ${guide_dir} COMPONENT libraries_doc)
  # Registered with doc-base, so that documentation browsers list it.
  set(BASTIONA_GUIDE_INDEX ${CMAKE_INSTALL_PREFIX}/${guide_dir}/index.html)
  set(BASTIONA_GUIDE_FILES ${CMAKE_INSTALL_PREFIX}/${guide_dir}/*.html)
  configure_file(cmake/debian/guide.doc-base.in ${CMAKE_CURRENT_BINARY_DIR}/debian/guide.doc-base
                 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/guide.doc-base
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME bastiona-dev-guide
          COMPONENT libraries_doc)
endif()
include(CPack)
