# Finds what graphics_lib stands on: Allegro 5 with its primitives, image and
# font addons, and on X11 Xlib (for a lost X server), as the imported target
# PkgConfig::ALLEGRO. Used by the build and by the installed package config,
# where a missing piece is reported through GRAPHICS_LIB_MISSING rather than
# stopping the caller's configure.
find_package(PkgConfig QUIET)
set(GRAPHICS_LIB_MISSING "")
if(NOT PKG_CONFIG_FOUND)
  set(GRAPHICS_LIB_MISSING "pkg-config (Debian: pkg-config)")
elseif(NOT TARGET PkgConfig::ALLEGRO)
  # Xlib only where the window system is X11.
  set(GRAPHICS_LIB_WINDOW_SYSTEM x11)
  if(WIN32)
    set(GRAPHICS_LIB_WINDOW_SYSTEM "")
  endif()
  pkg_check_modules(ALLEGRO QUIET IMPORTED_TARGET
    allegro-5 allegro_primitives-5 allegro_image-5 allegro_font-5 ${GRAPHICS_LIB_WINDOW_SYSTEM})
  if(NOT ALLEGRO_FOUND)
    set(GRAPHICS_LIB_MISSING
      "Allegro 5 and Xlib through pkg-config (Debian: liballegro5-dev liballegro-image5-dev libx11-dev)")
  endif()
endif()
