# The installed game (menu, options, manual page), and the package installer
# where it cannot install. Included from tests/CMakeLists.txt.
add_test(NAME install.game
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_game.sh ${PROJECT_BINARY_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/game_check ${PROJECT_VERSION})
add_test(NAME install.packages_check
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_install_deps.sh ${PROJECT_SOURCE_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/packages_check)
set_tests_properties(install.game install.packages_check PROPERTIES LABELS build TIMEOUT 120)
