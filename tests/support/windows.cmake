# The test helpers built for Windows, whose programs run under Wine on the
# X server of the Linux side: child processes with CreateProcess, the screen
# through GDI, real input through the X server with xdotool (x_send.sh).

add_library(support_headers INTERFACE)
target_include_directories(support_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})

# x_input.h names keys by their X keysyms: the host's X headers define them,
# and hold nothing else a Windows program could not compile.
set(keysym_dir ${CMAKE_CURRENT_BINARY_DIR}/keysyms)
foreach(header keysym.h keysymdef.h)
  if(NOT EXISTS /usr/include/X11/${header})
    message(FATAL_ERROR "/usr/include/X11/${header} not found (Debian: x11proto-dev)")
  endif()
  file(COPY /usr/include/X11/${header} DESTINATION ${keysym_dir}/X11)
endforeach()

add_library(x_input STATIC x_input_windows.cpp)
target_include_directories(x_input PUBLIC ${keysym_dir})
target_link_libraries(x_input PUBLIC support_headers graphics_lib)
target_compile_definitions(x_input PRIVATE X_SEND_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/x_send.sh")
bastiona_warnings(x_input)

if(NOT BASTIONA_BUILD_TESTS)
  return()
endif()

add_library(test_support STATIC child.cpp child_windows.cpp pixels.cpp pixels_windows.cpp)
target_link_libraries(test_support PUBLIC support_headers graphics_lib GTest::gtest gdi32 psapi)
target_compile_options(test_support PRIVATE -include ${CMAKE_CURRENT_SOURCE_DIR}/windows_compat.h)
bastiona_warnings(test_support)

add_library(recording_portmidi STATIC recording_portmidi.cpp)
target_include_directories(recording_portmidi PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${PORTMIDI_INCLUDE_DIR})
bastiona_warnings(recording_portmidi)
