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
  # back to the very states it recorded, in this build and in the release
  # build (a fault of the optimiser's shows there), and every frame of each
  # must come out the same when played again one and eight frames later.
  set(ESCADRILLE_RELEASE_GAME "" CACHE FILEPATH
      "The release build's game, whose verification of the demos is a test too")
  # The game run by a test keeps a settings file of its own, apart from the
  # machine's player's.
  set(escadrille_own_settings ENVIRONMENT XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config)
  file(GLOB escadrille_demos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demos/*.demo)
  foreach(demo ${escadrille_demos})
    get_filename_component(name ${demo} NAME_WE)
    add_test(NAME demo_${name}
             COMMAND $<TARGET_FILE:escadrille> --verify ${demo} --data-dir ${ESCADRILLE_PLAY_DIR})
    foreach(rollback 1 8)
      add_test(NAME synctest${rollback}_${name}
               COMMAND $<TARGET_FILE:escadrille> --synctest ${rollback} ${demo}
                       --data-dir ${ESCADRILLE_PLAY_DIR})
    endforeach()
    set_tests_properties(demo_${name} synctest1_${name} synctest8_${name}
                         PROPERTIES LABELS demos TIMEOUT 300 ${escadrille_own_settings})
    if(ESCADRILLE_RELEASE_GAME)
      add_test(NAME release_demo_${name}
               COMMAND ${ESCADRILLE_RELEASE_GAME} --verify ${demo} --data-dir ${ESCADRILLE_PLAY_DIR})
      set_tests_properties(release_demo_${name} PROPERTIES LABELS demos TIMEOUT 300
                                                           ${escadrille_own_settings})
    endif()
  endforeach()

  # A long random game, with new games and pauses, made into a demo and sync
  # tested eight frames back by the release build: 100,000 frames.
  add_executable(random_demo random_demo.cpp)
  target_link_libraries(random_demo PRIVATE headless_game)
  escadrille_use_backend(random_demo headless)
  add_dependencies(random_demo pictures)
  add_test(NAME random_demo_made
           COMMAND random_demo ${CMAKE_CURRENT_BINARY_DIR}/random.demo 100000 20261213
           WORKING_DIRECTORY ${ESCADRILLE_PLAY_DIR})
  set_tests_properties(random_demo_made PROPERTIES FIXTURES_SETUP random_demo TIMEOUT 300)
  if(ESCADRILLE_RELEASE_GAME)
    add_test(NAME release_synctest8_random
             COMMAND ${ESCADRILLE_RELEASE_GAME} --synctest 8 ${CMAKE_CURRENT_BINARY_DIR}/random.demo
                     --data-dir ${ESCADRILLE_PLAY_DIR})
    set_tests_properties(release_synctest8_random PROPERTIES FIXTURES_REQUIRED random_demo
                                                             LABELS demos TIMEOUT 300
                                                             ${escadrille_own_settings})
  endif()
endif()

# libFuzzer target for the demo reader.
if(ESCADRILLE_FUZZ)
  escadrille_add_fuzz_target(fuzz_demo fuzz/fuzz_demo.cpp ${PROJECT_SOURCE_DIR}/src/shell/demo.cpp)
endif()
