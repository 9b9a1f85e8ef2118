# bastiona_keep_gl_driver(TARGET SCOPE): in sanitizer builds, a program that
# opens a window holds the GL driver modules loaded until it exits (see
# keep_gl_driver.cpp), so that LeakSanitizer can name what the drivers keep
# and tests/support/lsan.supp can match it. Does nothing in other builds.
if(BASTIONA_SANITIZE)
  find_file(MESA_DRI_DRIVER swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri)
endif()

function(bastiona_keep_gl_driver target scope)
  if(BASTIONA_SANITIZE AND MESA_DRI_DRIVER)
    target_sources(${target} ${scope} ${PROJECT_SOURCE_DIR}/cmake/keep_gl_driver.cpp)
    target_compile_definitions(${target} ${scope} MESA_DRI_DRIVER="${MESA_DRI_DRIVER}")
    target_link_libraries(${target} ${scope} ${CMAKE_DL_LIBS})
  endif()
endfunction()
