# The window's present conversion against SDL's own paletted blit.
target_sources(escadrille_bench PRIVATE present_bench.cpp)
target_link_libraries(escadrille_bench PRIVATE escadrille_sdl_baselines)
