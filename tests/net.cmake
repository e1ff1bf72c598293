# Online play: the packet reader, the rollback session with a toy game, and
# (below) whole machines over real sockets on the loopback.
if(ESCADRILLE_TESTS)
  escadrille_add_test(net_rollback_test SOURCES net_rollback_test.cpp
                      LIBRARIES escadrille_net_protocol)
endif()
if(ESCADRILLE_TESTS)
  escadrille_add_test(net_protocol_test SOURCES net_protocol_test.cpp
                      LIBRARIES escadrille_net_protocol)
endif()

# libFuzzer target for the packet reader.
if(ESCADRILLE_FUZZ)
  escadrille_add_fuzz_target(fuzz_packet fuzz/fuzz_packet.cpp
                             ${PROJECT_SOURCE_DIR}/src/net/protocol.cpp)
endif()
if(ESCADRILLE_TESTS)
  escadrille_add_test(network_test SOURCES network_test.cpp
                      LIBRARIES escadrille_platform_network)
endif()

# Whole machines of the toy game as processes, and the relay that stands for
# a bad network between them on the loopback.
if(ESCADRILLE_TESTS)
  add_executable(net_peer net/net_peer.cpp)
  target_include_directories(net_peer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(net_peer PRIVATE escadrille_net)
  add_executable(net_relay net/net_relay.cpp)
endif()
