# The desktop backend: its key translation and its present conversion as unit
# tests, the rule that SDL stays inside src/platform/, and the real window
# driven under a virtual display.
if(ESCADRILLE_TESTS)
  escadrille_add_test(sdl_keys_test SOURCES sdl_keys_test.cpp
                      LIBRARIES escadrille_platform_sdl_keys escadrille_input)
  escadrille_add_test(sdl_present_test SOURCES sdl_present_test.cpp
                      LIBRARIES escadrille_platform_sdl_present)

  add_test(NAME sdl_include_check
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sdl_include_check.sh ${PROJECT_SOURCE_DIR})

  # Preloaded into the game by the window tests, for the leak check's sake.
  add_library(keep_libraries_loaded MODULE e2e/keep_libraries_loaded.cpp)
  add_test(NAME e2e_window
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_window.sh $<TARGET_FILE:escadrille>
                   ${ESCADRILLE_PLAY_DIR} $<TARGET_FILE:keep_libraries_loaded>)
  set_tests_properties(e2e_window PROPERTIES LABELS e2e TIMEOUT 180)

  add_test(NAME e2e_gameplay
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_gameplay.sh $<TARGET_FILE:escadrille>
                   ${ESCADRILLE_PLAY_DIR} $<TARGET_FILE:keep_libraries_loaded>)
  set_tests_properties(e2e_gameplay PROPERTIES LABELS e2e TIMEOUT 120)

  add_test(NAME e2e_whole_run
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_whole_run.sh $<TARGET_FILE:escadrille>
                   ${ESCADRILLE_PLAY_DIR} $<TARGET_FILE:keep_libraries_loaded>)
  set_tests_properties(e2e_whole_run PROPERTIES LABELS e2e TIMEOUT 300)
endif()

# The installed game, from a temporary prefix.
if(ESCADRILLE_TESTS)
  add_test(NAME e2e_install
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_install.sh ${CMAKE_BINARY_DIR}
                   $<TARGET_FILE:keep_libraries_loaded>)
  set_tests_properties(e2e_install PROPERTIES LABELS e2e TIMEOUT 120)
endif()
