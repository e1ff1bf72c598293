# The settings file and the names of keys.
if(ESCADRILLE_TESTS)
  escadrille_add_test(settings_test SOURCES settings_test.cpp LIBRARIES escadrille_settings)
endif()
