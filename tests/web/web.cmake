# The browser build seen from the native suite: every game source through
# em++, and the page in headless Chromium. The page is built by the web
# preset into ESCADRILLE_WEB_SITE_DIR (make test builds it first).
set(ESCADRILLE_WEB_SITE_DIR ${PROJECT_SOURCE_DIR}/build/web/site CACHE PATH
    "The built page that the browser tests serve")

# Nothing newer than the browser build's libc++ 13 in the game's sources.
add_test(NAME em_syntax_check
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/em_syntax_check.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(em_syntax_check PROPERTIES TIMEOUT 300)

# The browser backend's key table and F12's PNG writer, which need no browser.
add_executable(web_platform_test web/web_platform_test.cpp
                                 ${PROJECT_SOURCE_DIR}/src/platform/web/keys.cpp
                                 ${PROJECT_SOURCE_DIR}/src/platform/web/screen_png_stored.cpp)
target_link_libraries(web_platform_test PRIVATE escadrille_platform_api PkgConfig::SDL2
                                                PkgConfig::PNG GTest::gtest GTest::gtest_main)
gtest_discover_tests(web_platform_test DISCOVERY_TIMEOUT 60)

# The browser build's inih parser, compared with Debian's libinih.
add_executable(ini_parse_test web/ini_parse_test.cpp
                              ${PROJECT_SOURCE_DIR}/src/platform/web/ini_parse_stream.cpp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/web/ini_parse_stream.cpp
                            TARGET_DIRECTORY ini_parse_test
                            PROPERTIES COMPILE_DEFINITIONS ini_parse_stream=web_ini_parse_stream)
pkg_check_modules(INIH REQUIRED IMPORTED_TARGET inih)
target_link_libraries(ini_parse_test PRIVATE PkgConfig::INIH GTest::gtest GTest::gtest_main)
gtest_discover_tests(ini_parse_test DISCOVERY_TIMEOUT 60)

# The native picture of a demo's last frame, for the page to match.
add_executable(last_picture web/last_picture.cpp)
target_link_libraries(last_picture PRIVATE escadrille_shell)
escadrille_use_backend(last_picture headless)

set(escadrille_page_demo ${CMAKE_CURRENT_SOURCE_DIR}/demos/switch-bigger.demo)
set(escadrille_page_picture ${CMAKE_CURRENT_BINARY_DIR}/switch-bigger-last.png)
add_test(NAME web_demo_native_picture
         COMMAND last_picture ${escadrille_page_demo} ${ESCADRILLE_PLAY_DIR}
                 ${escadrille_page_picture})
set_tests_properties(web_demo_native_picture PROPERTIES FIXTURES_SETUP native_picture)

# Each scenario in a browser of its own.
foreach(scenario splash play demo scores)
  add_test(NAME web_page_${scenario}
           COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.js ${scenario}
                   ${ESCADRILLE_WEB_SITE_DIR} ${ESCADRILLE_PLAY_DIR}
                   ${escadrille_page_picture} ${escadrille_page_demo})
  set_tests_properties(web_page_${scenario} PROPERTIES LABELS web TIMEOUT 400)
endforeach()
set_tests_properties(web_page_demo PROPERTIES FIXTURES_REQUIRED native_picture)
# Three games played to their end in real time: 2.5 to 4.5 minutes on a busy machine.
set_tests_properties(web_page_scores PROPERTIES TIMEOUT 900)
