# The game's headless tests built to wasm with emscripten and run under node,
# from the same sources as the native ones: what the browser's libc++ and C
# library do differently shows here first. Then every recorded demo verified
# by the very module the page loads, and the page itself in headless Chromium.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
include(GoogleTest)

set(escadrille_node node --no-experimental-fetch)

# Cases that lean on the test machine's system rather than on the game: a
# forked child killed mid-save, standard output or error caught through dup2,
# a FIFO. emscripten has none of them (its output goes straight to node's
# console, its mkfifo makes a plain file); the native suite runs them.
set(escadrille_wasm_skipped
    OpenGraphicsTest.ShortHeapStopsWithError203InTextMode
    FrameLoopTest.MissingPictureStopsWithError2AndGivesEverythingBack
    ScoreTableTest.FaultsLeaveTheOldOrTheNewTableWholeAndNothingElse
    ScoreTableTest.LinksAreSavedThroughAndOwnersKeptWherePermitted
    SaveStepsTest.KilledBeforeEachStep
    DemoTest.ARecordedRunVerifiesFrameByFrame
    DemoTest.VersionOneFilesStillVerify
    DemoTest.DamagedOrMissingFilesEndWithCode2AndNeverPlay
    SettingsTest.AFileThatCannotBeReadIsReportedAndTheDefaultsStand)
list(JOIN escadrille_wasm_skipped ":" escadrille_wasm_filter)

# The tests read and write real files (the play directory, scratch files):
# node's own file system, and the exit code of the run.
function(escadrille_add_wasm_test name)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} gtest gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}"
                                             ESCADRILLE_DEMO_DIR="${PROJECT_SOURCE_DIR}/tests/demos")
  target_link_options(${name} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                                      -sTOTAL_STACK=1048576)
  escadrille_use_backend(${name} headless)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       TEST_PREFIX "wasm." TEST_FILTER "-${escadrille_wasm_filter}"
                       DISCOVERY_TIMEOUT 120)
endfunction()

add_library(headless_game STATIC ${PROJECT_SOURCE_DIR}/tests/headless_game.cpp)
target_link_libraries(headless_game PUBLIC escadrille_shell)
target_include_directories(headless_game PUBLIC ${PROJECT_SOURCE_DIR}/tests)

# test                  what it links (as the native lists link it)
set(escadrille_wasm_tests
    "frame_buffers_test   escadrille_game"
    "blitter_test         escadrille_video"
    "atlas_test           escadrille_video"
    "font_test            escadrille_video"
    "keyboard_test        escadrille_input"
    "gameplay_test        escadrille_game"
    "score_table_test     escadrille_screens"
    "setup_screen_test    escadrille_screens"
    "intro_test           escadrille_shell"
    "pause_screen_test    escadrille_shell"
    "hud_test             escadrille_shell"
    "frame_loop_test      escadrille_shell"
    "command_line_test    escadrille_shell"
    "gameplay_replay_test headless_game"
    "whole_run_test       headless_game"
    "demo_test            headless_game"
    "world_step_test      headless_game"
    "settings_test        escadrille_settings")
foreach(row ${escadrille_wasm_tests})
  string(REGEX MATCHALL "[^ ]+" fields "${row}")
  list(GET fields 0 test)
  list(GET fields 1 library)
  escadrille_add_wasm_test(${test} LIBRARIES ${library})
endforeach()

# Every recorded demo, verified by the page's own module under node: each
# frame's hash as the native game recorded it; and every frame played again
# eight frames later comes out the same.
file(GLOB escadrille_demos CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/demos/*.demo)
foreach(demo ${escadrille_demos})
  get_filename_component(name ${demo} NAME_WE)
  add_test(NAME web.demo_${name}
           COMMAND ${escadrille_node} ${CMAKE_CURRENT_LIST_DIR}/run_module.js
                   ${ESCADRILLE_WEB_SITE_DIR}/escadrille.js --verify ${demo})
  add_test(NAME web.synctest8_${name}
           COMMAND ${escadrille_node} ${CMAKE_CURRENT_LIST_DIR}/run_module.js
                   ${ESCADRILLE_WEB_SITE_DIR}/escadrille.js --synctest 8 ${demo})
  set_tests_properties(web.demo_${name} web.synctest8_${name} PROPERTIES LABELS demos TIMEOUT 300)
endforeach()
