# The head-up display and the screens around the game. The intro and the
# pause load the game's pictures from the play directory.
if(ESCADRILLE_TESTS)
  escadrille_add_test(hud_test SOURCES hud_test.cpp LIBRARIES escadrille_shell)
  escadrille_add_test(setup_screen_test SOURCES setup_screen_test.cpp
                      LIBRARIES escadrille_screens)
  foreach(test intro_test pause_screen_test)
    escadrille_add_test(${test} SOURCES ${test}.cpp LIBRARIES escadrille_shell)
    add_dependencies(${test} pictures)
    target_compile_definitions(${test} PRIVATE ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}")
  endforeach()
endif()
