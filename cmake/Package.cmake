# The Debian package (cpack -G DEB in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr): everything the project installs, with
# Debian's changelog and copyright file, and the runtime libraries its
# programs link to as dependencies (found by dpkg-shlibdeps). The section and
# the manual pages' compression are settled once the files are staged.
set(CPACK_PACKAGE_NAME bastiona)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Bastiona maintainers <maintainers@bastiona.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "artillery game, with its graphics and sound libraries")
set(CPACK_PACKAGE_DESCRIPTION
  "Bastiona is a small artillery game for the Linux desktop: aim a cannon and
fire past walls at a target, in three levels with changing wind.
.
The package also holds the two libraries the game stands on, for programs of
your own: graphics_lib, a numbered-colour window, shapes, text, events and
bitmaps over Allegro 5; and tonex_lib, MIDI output, sound files and audio
streams over PortMidi, libsndfile and PortAudio. Static libraries, headers,
pkg-config files, CMake packages and the font of text output.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/prepare-package.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What a program built on the libraries needs to compile; a player does without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "g++, pkg-config, liballegro5-dev, liballegro-image5-dev, portaudio19-dev, libsndfile1-dev, libportmidi-dev")

set(debian_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(cmake/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
install(FILES cmake/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${debian_doc} COMPONENT doc)
include(CPack)
