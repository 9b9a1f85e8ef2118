# Finds what tonex_lib stands on: PortAudio and libsndfile as the imported
# target PkgConfig::TONEX_AUDIO, PortMidi with its PortTime clock as
# PortMidi::PortMidi. Used by the build and by the installed package config,
# where a missing piece is reported through TONEX_LIB_MISSING rather than
# stopping the caller's configure.
find_package(PkgConfig QUIET)
set(TONEX_LIB_MISSING "")
if(NOT PKG_CONFIG_FOUND)
  set(TONEX_LIB_MISSING "pkg-config (Debian: pkg-config)")
elseif(NOT TARGET PkgConfig::TONEX_AUDIO)
  pkg_check_modules(TONEX_AUDIO QUIET IMPORTED_TARGET portaudio-2.0 sndfile)
  if(NOT TONEX_AUDIO_FOUND)
    set(TONEX_LIB_MISSING
      "PortAudio and libsndfile through pkg-config (Debian: portaudio19-dev libsndfile1-dev)")
  endif()
endif()

# PortMidi and its PortTime clock ship no pkg-config file on Debian.
if(NOT TARGET PortMidi::PortMidi)
  find_path(PORTMIDI_INCLUDE_DIR portmidi.h)
  find_library(PORTMIDI_LIBRARY portmidi)
  find_library(PORTTIME_LIBRARY porttime)
  if(NOT PORTMIDI_INCLUDE_DIR OR NOT PORTMIDI_LIBRARY)
    set(TONEX_LIB_MISSING "${TONEX_LIB_MISSING} PortMidi (Debian: libportmidi-dev)")
  else()
    add_library(PortMidi::PortMidi INTERFACE IMPORTED)
    set_target_properties(PortMidi::PortMidi PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${PORTMIDI_INCLUDE_DIR}")
    # Some releases keep PortTime inside libportmidi; link it separately only where it exists.
    target_link_libraries(PortMidi::PortMidi INTERFACE ${PORTMIDI_LIBRARY})
    if(PORTTIME_LIBRARY)
      target_link_libraries(PortMidi::PortMidi INTERFACE ${PORTTIME_LIBRARY})
    endif()
  endif()
endif()
