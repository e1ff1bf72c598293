# The game's pictures as the build makes them into the play directory.
if(ESCADRILLE_TESTS)
  escadrille_add_test(pictures_test SOURCES pictures_test.cpp LIBRARIES escadrille_video)
  add_dependencies(pictures_test pictures)
  target_compile_definitions(pictures_test PRIVATE
    ESCADRILLE_PICTURES_DIR="${ESCADRILLE_PLAY_DIR}"
    ESCADRILLE_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
    ESCADRILLE_PICTURE_DECODER="${CMAKE_CURRENT_SOURCE_DIR}/pictures_decode.py"
    ESCADRILLE_MAKE_PICTURES="$<TARGET_FILE:make_pictures>")
endif()
