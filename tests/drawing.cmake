# The blitter, the explosion, the sprite atlas and the font.
if(ESCADRILLE_TESTS)
  escadrille_add_test(blitter_test SOURCES blitter_test.cpp LIBRARIES escadrille_video)
  escadrille_add_test(atlas_test SOURCES atlas_test.cpp LIBRARIES escadrille_video)
  escadrille_add_test(font_test SOURCES font_test.cpp LIBRARIES escadrille_video)
endif()
