# The picture loader against SDL_image's PCX decoder (bench/sdl/).
target_sources(escadrille_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pcx_bench.cpp)
target_link_libraries(escadrille_bench PRIVATE escadrille_pcx_baseline)
