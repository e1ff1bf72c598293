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
