# The game's rules frame by frame: craft, weapons, shots, enemies, bonuses.
if(ESCADRILLE_TESTS)
  escadrille_add_test(gameplay_test SOURCES gameplay_test.cpp LIBRARIES escadrille_game)
endif()
