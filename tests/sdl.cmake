# The desktop backend: its key translation and its present conversion as unit
# tests, the rule that SDL stays inside src/platform/, and the real window
# driven under a virtual display.
if(ESCADRILLE_TESTS)
  escadrille_add_test(sdl_keys_test SOURCES sdl_keys_test.cpp
                      LIBRARIES escadrille_platform_sdl_keys escadrille_input)
  escadrille_add_test(sdl_present_test SOURCES sdl_present_test.cpp
                      LIBRARIES escadrille_sdl_baselines)
  escadrille_add_test(sdl_tone_test SOURCES sdl_tone_test.cpp
                      LIBRARIES escadrille_platform_sdl_tone)

  # The backend itself in SDL's windowless video driver, its events fed
  # through SDL's own queue.
  add_library(escadrille_sdl_event_feed STATIC sdl/event_feed.cpp)
  target_link_libraries(escadrille_sdl_event_feed PUBLIC escadrille_platform_sdl_keys)
  target_include_directories(escadrille_sdl_event_feed PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(sdl_backend_test sdl_backend_test.cpp)
  target_link_libraries(sdl_backend_test PRIVATE escadrille_input escadrille_sdl_event_feed
                                                 GTest::gtest GTest::gtest_main)
  escadrille_use_backend(sdl_backend_test sdl)
  gtest_discover_tests(sdl_backend_test WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

  add_test(NAME sdl_include_check
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sdl_include_check.sh ${PROJECT_SOURCE_DIR})

  # Preloaded into the game by the window tests, for the leak check's sake.
  add_library(keep_libraries_loaded MODULE e2e/keep_libraries_loaded.cpp)

  # The real game in a window of its own under a virtual display, driven by
  # e2e/NAME.sh with real key events.
  function(escadrille_add_window_test name timeout)
    add_test(NAME ${name}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${name}.sh $<TARGET_FILE:escadrille>
                     ${ESCADRILLE_PLAY_DIR} $<TARGET_FILE:keep_libraries_loaded>)
    set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT ${timeout})
  endfunction()

  escadrille_add_window_test(e2e_window 180)
  escadrille_add_window_test(e2e_gameplay 120)
  escadrille_add_window_test(e2e_desktop 240)
  escadrille_add_window_test(e2e_waits 120)
  escadrille_add_window_test(e2e_whole_run 300)
  # Demos recorded and played back in the real window.
  escadrille_add_window_test(e2e_demo 180)
  # Keys chosen in a settings file, two players at once.
  escadrille_add_window_test(e2e_settings 180)
  # Two windows playing one game online over the loopback.
  escadrille_add_window_test(e2e_online 180)
endif()

# The installed game, from a temporary prefix.
if(ESCADRILLE_TESTS)
  add_test(NAME e2e_install
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_install.sh ${CMAKE_BINARY_DIR}
                   $<TARGET_FILE:keep_libraries_loaded>)
  set_tests_properties(e2e_install PROPERTIES LABELS e2e TIMEOUT 120)

  # The Debian package that `make deb` made, checked, installed, started and
  # removed again on this machine.
  set(ESCADRILLE_PACKAGE_DIR "${PROJECT_SOURCE_DIR}/build/package" CACHE PATH
      "Where the package test finds the package that `make deb` made")
  add_test(NAME e2e_package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/e2e_package.sh
                                    ${ESCADRILLE_PACKAGE_DIR})
  # One apt at a time on a machine: never beside another test that installs.
  set_tests_properties(e2e_package PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77
                                              RESOURCE_LOCK system_packages)
endif()
