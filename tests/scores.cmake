# The file seam, and the score table with its file.
if(ESCADRILLE_TESTS)
  escadrille_add_test(files_test SOURCES files_test.cpp LIBRARIES escadrille_platform_api)
  escadrille_add_test(score_table_test SOURCES score_table_test.cpp LIBRARIES escadrille_screens)
endif()
