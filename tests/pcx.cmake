# The picture loader and writer. Reference pictures come from an independent
# encoder (Pillow), made at build time; the writer's output is read back by it.
set(ESCADRILLE_SYSTEM_PYTHON /usr/bin/python3)

if(ESCADRILLE_TESTS)
  set(pcx_fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/pcx_fixtures)
  set(pcx_fixture_names gradient noise bands stripes flat sprites)
  set(pcx_fixture_files)
  foreach(name IN LISTS pcx_fixture_names)
    list(APPEND pcx_fixture_files ${pcx_fixture_dir}/${name}.pcx ${pcx_fixture_dir}/${name}.raw)
  endforeach()
  add_custom_command(
    OUTPUT ${pcx_fixture_files}
    COMMAND ${ESCADRILLE_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/make_pcx_fixtures.py
            ${pcx_fixture_dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/make_pcx_fixtures.py
    COMMENT "Writing reference PCX pictures with Pillow"
    VERBATIM)
  add_custom_target(pcx_fixtures DEPENDS ${pcx_fixture_files})

  escadrille_add_test(pcx_test SOURCES pcx_test.cpp LIBRARIES escadrille_video)
  add_dependencies(pcx_test pcx_fixtures)
  list(JOIN pcx_fixture_names "," pcx_fixture_list)
  target_compile_definitions(pcx_test PRIVATE
    ESCADRILLE_PCX_FIXTURES="${pcx_fixture_dir}"
    ESCADRILLE_PCX_FIXTURE_NAMES="${pcx_fixture_list}"
    ESCADRILLE_PYTHON="${ESCADRILLE_SYSTEM_PYTHON}"
    ESCADRILLE_PCX_CHECK="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/check_pcx.py")
endif()

# libFuzzer target: the loader's source is built into it directly, so that it
# carries the fuzzer's coverage instrumentation.
if(ESCADRILLE_FUZZ)
  escadrille_add_fuzz_target(fuzz_pcx fuzz/fuzz_pcx.cpp ${PROJECT_SOURCE_DIR}/src/video/pcx.cpp)
endif()
