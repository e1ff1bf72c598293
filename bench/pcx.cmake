# The picture loader against SDL_image's PCX decoder. The decoder sits behind a
# plain interface in its own library under src/platform/sdl/, the only place
# SDL may be included.
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)

add_library(escadrille_pcx_baseline STATIC ${PROJECT_SOURCE_DIR}/src/platform/sdl/pcx_baseline.cpp)
target_link_libraries(escadrille_pcx_baseline PUBLIC escadrille_platform_api
                                              PRIVATE PkgConfig::SDL2_IMAGE PkgConfig::SDL2)

target_sources(escadrille_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pcx_bench.cpp)
target_link_libraries(escadrille_bench PRIVATE escadrille_pcx_baseline)
