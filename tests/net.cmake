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
if(ESCADRILLE_TESTS)
  add_executable(net_garbage net/net_garbage.cpp)
  target_link_libraries(net_garbage PRIVATE escadrille_net)

  # Each scenario on ports of its own, so that they may run side by side.
  set(net_machines ${CMAKE_CURRENT_SOURCE_DIR}/net/net_machines.sh $<TARGET_FILE_DIR:net_peer>)
  set(net_port 28300)
  foreach(scenario leave spectator version desync garbage gone-at-start)
    add_test(NAME net_${scenario} COMMAND ${net_machines} ${net_port} ${scenario})
    set_tests_properties(net_${scenario} PROPERTIES LABELS net TIMEOUT 300)
    math(EXPR net_port "${net_port} + 10")
  endforeach()
  # 2,000 frames at the game's pace, a minute each (the game itself plays
  # 10,000 below).
  foreach(machines 2 3 4)
    add_test(NAME net_play_${machines}_machines
             COMMAND ${net_machines} ${net_port} play ${machines} 2000)
    set_tests_properties(net_play_${machines}_machines PROPERTIES LABELS net TIMEOUT 300)
    math(EXPR net_port "${net_port} + 10")
  endforeach()
  add_dependencies(net_peer net_relay net_garbage)
endif()

# Escadrille itself without windows, its machines and spectators processes
# that keep real time, so each run has the machine to itself: three machines
# and a spectator with one joiner leaving half-way, then 2, 3 and 4 machines
# for 10,000 frames (five minutes) each, with a spectator coming half-way.
if(ESCADRILLE_TESTS)
  set(net_game ${CMAKE_CURRENT_SOURCE_DIR}/net/net_game.sh $<TARGET_FILE:escadrille>
               $<TARGET_FILE:net_relay> ${ESCADRILLE_PLAY_DIR})
  add_test(NAME net_game_leave COMMAND ${net_game} 28400 leave 1500)
  set_tests_properties(net_game_leave PROPERTIES LABELS net TIMEOUT 300 PROCESSORS 2)
  add_test(NAME net_game_signal COMMAND ${net_game} 28404 signal 1500)
  set_tests_properties(net_game_signal PROPERTIES LABELS net TIMEOUT 120)

  # The game whose world goes astray on one machine (tests/net/astray_step.cpp,
  # wrapped around the step at link time): the machines must stop, name the
  # frame, and each write its demo of the game so far.
  add_executable(escadrille_astray ${PROJECT_SOURCE_DIR}/src/shell/main.cpp net/astray_step.cpp)
  target_link_libraries(escadrille_astray PRIVATE escadrille_online)
  target_compile_definitions(escadrille_astray PRIVATE ESCADRILLE_VERSION="${PROJECT_VERSION}")
  escadrille_use_backend(escadrille_astray sdl)
  target_link_options(escadrille_astray PRIVATE
                      -Wl,--wrap=_ZN10escadrille9StepWorldEjNS_8StepModeE)
  add_test(NAME net_game_desync
           COMMAND ${net_game} 28408 desync 1500 $<TARGET_FILE:escadrille_astray>)
  set_tests_properties(net_game_desync PROPERTIES LABELS net TIMEOUT 300)
  set(net_port 28410)
  foreach(machines 2 3 4)
    add_test(NAME net_game_${machines}_machines COMMAND ${net_game} ${net_port} ${machines} 10000)
    set_tests_properties(net_game_${machines}_machines
                         PROPERTIES LABELS "net;net_long" TIMEOUT 900 PROCESSORS 2)
    math(EXPR net_port "${net_port} + 10")
  endforeach()
endif()
