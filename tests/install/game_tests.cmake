# The installed game: its menu, options and manual page. Included from
# tests/CMakeLists.txt.
add_test(NAME install.game
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_game.sh ${PROJECT_BINARY_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/game_check ${PROJECT_VERSION})
set_tests_properties(install.game PROPERTIES LABELS build TIMEOUT 120)
