# The whole game on the headless machine, frame after frame: the soak under
# the sanitizers, the heap left alone, replays from a seed, and one whole run
# from the flame splash to the closing picture.
if(ESCADRILLE_TESTS)
  add_library(headless_game STATIC headless_game.cpp)
  target_link_libraries(headless_game PUBLIC escadrille_shell)
  target_include_directories(headless_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  foreach(test gameplay_soak_test gameplay_heap_test gameplay_replay_test whole_run_test)
    escadrille_add_test(${test} SOURCES ${test}.cpp LIBRARIES headless_game)
    add_dependencies(${test} pictures)
    target_compile_definitions(${test} PRIVATE ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}")
  endforeach()
endif()
