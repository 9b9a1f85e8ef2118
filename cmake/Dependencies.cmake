# Finds the libraries that graphics_lib and tonex_lib stand on. Also used by the
# installed package configs, so it must work both in the build and installed.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET
  allegro-5 allegro_primitives-5 allegro_image-5 allegro_font-5 x11)
pkg_check_modules(TONEX_AUDIO REQUIRED IMPORTED_TARGET portaudio-2.0 sndfile)

# PortMidi and its PortTime clock ship no pkg-config file on Debian.
if(NOT TARGET PortMidi::PortMidi)
  find_path(PORTMIDI_INCLUDE_DIR portmidi.h)
  find_library(PORTMIDI_LIBRARY portmidi)
  find_library(PORTTIME_LIBRARY porttime)
  if(NOT PORTMIDI_INCLUDE_DIR OR NOT PORTMIDI_LIBRARY)
    message(FATAL_ERROR "PortMidi not found (Debian: libportmidi-dev)")
  endif()
  add_library(PortMidi::PortMidi INTERFACE IMPORTED)
  set_target_properties(PortMidi::PortMidi PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${PORTMIDI_INCLUDE_DIR}")
  # Some releases keep PortTime inside libportmidi; link it separately only where it exists.
  target_link_libraries(PortMidi::PortMidi INTERFACE ${PORTMIDI_LIBRARY})
  if(PORTTIME_LIBRARY)
    target_link_libraries(PortMidi::PortMidi INTERFACE ${PORTTIME_LIBRARY})
  endif()
endif()
