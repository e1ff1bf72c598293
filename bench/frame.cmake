# One whole frame of a busy world against the two screen copies of a frame.
target_sources(escadrille_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/frame_bench.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/frame_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}")
target_link_libraries(escadrille_bench PRIVATE escadrille_shell)
add_dependencies(escadrille_bench pictures)

# The long recorded demo, played as --timedemo plays it.
target_sources(escadrille_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/demo_bench.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/demo_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS
  "ESCADRILLE_PLAY_DIR=\"${ESCADRILLE_PLAY_DIR}\";ESCADRILLE_DEMO_DIR=\"${PROJECT_SOURCE_DIR}/tests/demos\"")

# Online play: a rollback of eight frames and a frame's packets, against a live frame.
target_sources(escadrille_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net_bench.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/net_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS ESCADRILLE_PLAY_DIR="${ESCADRILLE_PLAY_DIR}")
target_link_libraries(escadrille_bench PRIVATE escadrille_net_protocol)
