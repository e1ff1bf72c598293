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

# Demos recorded and played back on the headless machine.
if(ESCADRILLE_TESTS)
  escadrille_add_test(demo_test SOURCES demo_test.cpp LIBRARIES escadrille_shell)
  add_dependencies(demo_test pictures)
  target_compile_definitions(demo_test PRIVATE ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}"
                             ESCADRILLE_DEMO_DIR="${CMAKE_CURRENT_SOURCE_DIR}/demos")
endif()

# libFuzzer target for the demo reader, built from its source with the
# fuzzer's coverage instrumentation.
if(ESCADRILLE_FUZZ)
  add_executable(fuzz_demo fuzz/fuzz_demo.cpp ${PROJECT_SOURCE_DIR}/src/shell/demo.cpp)
  target_compile_options(fuzz_demo PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_demo PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_demo PRIVATE escadrille_platform_api)
  escadrille_use_backend(fuzz_demo headless)
endif()

if(ESCADRILLE_TESTS)
  escadrille_add_test(command_line_test SOURCES command_line_test.cpp LIBRARIES escadrille_shell)
endif()

# The recorded demos are the game's regression fixtures: each must play back
# to the very states it recorded.
if(ESCADRILLE_TESTS)
  file(GLOB escadrille_demos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demos/*.demo)
  foreach(demo ${escadrille_demos})
    get_filename_component(name ${demo} NAME_WE)
    add_test(NAME demo_${name}
             COMMAND $<TARGET_FILE:escadrille> --verify ${demo} --data-dir ${ESCADRILLE_PLAY_DIR})
    set_tests_properties(demo_${name} PROPERTIES LABELS demos TIMEOUT 300)
  endforeach()
endif()
