# The whole game on the headless machine, frame after frame: the soak under
# the sanitizers, the heap left alone, replays from a seed, one whole run
# from the flame splash to the closing picture, and demos recorded and played
# back; then the command line, and the recorded demos verified.
if(ESCADRILLE_TESTS)
  add_library(headless_game STATIC headless_game.cpp)
  target_link_libraries(headless_game PUBLIC escadrille_shell)
  target_include_directories(headless_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  foreach(test gameplay_soak_test gameplay_heap_test gameplay_replay_test whole_run_test
               demo_test world_step_test)
    escadrille_add_test(${test} SOURCES ${test}.cpp LIBRARIES headless_game)
    add_dependencies(${test} pictures)
    target_compile_definitions(${test} PRIVATE ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}")
  endforeach()
  target_compile_definitions(demo_test PRIVATE
                             ESCADRILLE_DEMO_DIR="${CMAKE_CURRENT_SOURCE_DIR}/demos")

  # The window tests' seed, read from their shared script.
  escadrille_add_test(window_seed_test SOURCES window_seed_test.cpp LIBRARIES headless_game)
  target_compile_definitions(window_seed_test PRIVATE
                             ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}"
                             ESCADRILLE_E2E_LIB="${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_lib.sh")
  add_dependencies(window_seed_test pictures)

  escadrille_add_test(command_line_test SOURCES command_line_test.cpp LIBRARIES escadrille_shell)

  # The recorded demos are the game's regression fixtures: each must play
  # back to the very states it recorded.
  file(GLOB escadrille_demos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demos/*.demo)
  foreach(demo ${escadrille_demos})
    get_filename_component(name ${demo} NAME_WE)
    add_test(NAME demo_${name}
             COMMAND $<TARGET_FILE:escadrille> --verify ${demo} --data-dir ${ESCADRILLE_PLAY_DIR})
    set_tests_properties(demo_${name} PROPERTIES LABELS demos TIMEOUT 300)
  endforeach()
endif()

# libFuzzer target for the demo reader.
if(ESCADRILLE_FUZZ)
  escadrille_add_fuzz_target(fuzz_demo fuzz/fuzz_demo.cpp ${PROJECT_SOURCE_DIR}/src/shell/demo.cpp)
endif()
