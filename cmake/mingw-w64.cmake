# Cross-builds for 64-bit Windows with MinGW-w64, against the libraries that
# scripts/build-windows.sh builds into build-windows/deps. Programs that CMake
# or CTest runs go through Wine (scripts/wine-run.sh).
#   cmake -S . -B DIR -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#         [-DBASTIONA_WINDOWS_DEPS=FOLDER]   (default: build-windows/deps)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: std::thread and std::mutex need it.
set(BASTIONA_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BASTIONA_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BASTIONA_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${BASTIONA_MINGW_HOST}-windres)

get_filename_component(BASTIONA_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(NOT BASTIONA_WINDOWS_DEPS)
  set(BASTIONA_WINDOWS_DEPS ${BASTIONA_SOURCE_ROOT}/build-windows/deps)
endif()
# try_compile projects read this file again: hand them the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BASTIONA_WINDOWS_DEPS)

# Headers, libraries and packages from the dependencies and the MinGW
# sysroot only; the build's tools from the host.
set(CMAKE_FIND_ROOT_PATH ${BASTIONA_WINDOWS_DEPS} /usr/${BASTIONA_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading only the dependencies' .pc files (which name
# their folders in full).
set(ENV{PKG_CONFIG_LIBDIR} ${BASTIONA_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The dependencies' DLLs, and the compiler's runtime copied beside them.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${BASTIONA_SOURCE_ROOT}/scripts/wine-run.sh --path ${BASTIONA_WINDOWS_DEPS}/bin)
